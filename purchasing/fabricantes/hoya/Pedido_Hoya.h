#pragma once
// Hoya's ordering program Hoyalog: each sale of an order becomes a new order (a page) in its
// Access database "NHTran.mdb", with one lens row, one power row and eight instruction rows a
// side; lens identifiers come from its master database "NHMast.mdb". Each page is written in one
// transaction; a lens code the master does not know stops the send before anything is written.
#include <QString>
#include <optional>
#include <vector>

#include "platform/Access.h"
#include "purchasing/fabricantes/Pedido_Registro.h"

struct TPedidoHoya_Instruccion {
  QString texto;
  std::optional<int> valor;  // never set
};

struct TPedidoHoya_Cristal {
  std::optional<qint64> eje;
  std::optional<double> cilindro, esfera, adicion;
  QString notas, codigo, color, tratamiento;
  std::vector<TPedidoHoya_Instruccion> instrucciones;
};

struct TPedidoHoya_Cabecera {
  QString facturacion, envio, paciente, referencia;
};

struct TPedidoHoya {
  qint64 venta = 0;
  TPedidoHoya_Cabecera cabecera;
  std::optional<TPedidoHoya_Cristal> derecho, izquierdo;
};

// One order lens as the channel reads it.
struct TLentePedidoHoya {
  qint64 venta = 0, cliente = 0;      // VPR_VTA_ID, VTA_CLI_ID
  QString codigo;                     // MAR_LIBRE_1: Hoya's lens code
  bool derecho = false;               // PLI_DERECHO = 1
  std::optional<qint64> diametro, eje;
  std::optional<double> cilindro, esfera, adicion;
};

class TPedidosHoya {
 public:
  // One order per sale, in the order the sales come; the lens of each side. Throws
  // EFicheroPedido naming the sale that brings two lenses of one side.
  void Rellenar(const QString& cuenta, const std::vector<TLentePedidoHoya>& lentes);
  const std::vector<TPedidoHoya>& Pedidos() const { return pedidos_; }

 private:
  std::vector<TPedidoHoya> pedidos_;
};

// The power texts as Hoyalog shows them, with a fixed ",": the sphere in six characters ("- 2,50",
// "-12,00"), the cylinder "+0,75"/"-0,75", the addition "2,00"; unset as an empty text.
QString EsferaHoya(std::optional<double> v);
QString CilindroHoya(std::optional<double> v);
QString AdicionHoya(std::optional<double> v);
// "ED" and the diameter as a whole number of at least two digits ("ED70").
QString DiametroHoya(qint64 diametro);

class TdmPedido_Hoya {
 public:
  // `directorio`: Hoyalog's folder ([HOYALOG] Directorio).
  TdmPedido_Hoya(QString directorio, Plataforma::TConexionAccess conexion)
      : directorio_(std::move(directorio)), conexion_(std::move(conexion)) {}

  static QString FicheroPedidos(const QString& directorio);  // <dir>/Hoyalog/DB/NHTran.mdb
  static QString FicheroLentes(const QString& directorio);   // <dir>/Hoyalog/DB/NHMast.mdb

  // Writes every order, each after the highest page present, one transaction each. Throws
  // EFicheroPedido naming the codes the master lacks (nothing written), Plataforma::EAccess when a
  // database fails (the order being written is undone; those before it stay). Returns the pages.
  std::vector<qint64> EnviarPedidos(const TPedidosHoya& pedidos);

 private:
  struct TIds {
    int gid = 0, sid = 0, bid = 0;
  };
  void EnviarCristal(Plataforma::TBaseAccess& bd, const TPedidoHoya_Cristal& c, qint64 pagina, int lado, const TIds& ids);

  QString directorio_;
  Plataforma::TConexionAccess conexion_;
};
