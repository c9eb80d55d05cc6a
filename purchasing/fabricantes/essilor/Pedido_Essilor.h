#pragma once
// Essilor's "Opsys.bus": one glasses job for the OPSYS ordering program, lines of a record type
// followed by "|"-tagged fields, ending in carriage return and line feed. Numbers are
// zero-padded to their width (unset as zeros), powers use the makers' picture encoding, and a
// field that does not fit or would shift the tags after it stops the file.
#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "purchasing/fabricantes/Pedido_Gafa.h"
#include "purchasing/fabricantes/Pedido_Registro.h"

struct TPedidoEssilor_Cabecera {
  QString Identificador1 = QStringLiteral("XXXXXXXXXXXXXX");
  QString Identificador2 = QStringLiteral("XXXXXXXXXXXXXX");
  std::optional<qint64> Venta;  // VPR_VTA_ID
  QString Cuenta;               // PRV_CUENTA of Essilor
  QString Nombre, Direccion, CodigoPostal, Poblacion;  // the configured shop

  // Throw EFicheroPedido naming the field that does not fit.
  QString Registro00() const;
  QString Registro11() const;
};

struct TPedidoEssilor_Cristal {
  using TSuplemento = std::pair<QString, QString>;  // the maker's code, the name

  bool Derecho = false, Izquierdo = false, Monofocal = false;
  QString Codigo;   // MAR_REF_FABRICANTE
  QString Modelo;   // filled, never written
  QString Marca = QStringLiteral("ESS");
  std::optional<qint64> Diametro;  // hundredths of a millimetre
  std::optional<qint64> Eje;
  std::optional<double> Cilindro, Esfera, Adicion;
  std::optional<qint64> Tipo, Material;
  std::array<TSuplemento, 3> Tratamientos;
  std::array<TSuplemento, 3> Tintes;
  std::array<TSuplemento, 5> Otros;

  // Into the first free slot of its kind (1 treatment, 2 tint, any other: other); false when
  // the kind has no free slot left.
  bool AnadirSuplemento(qint64 tipo, const QString& codigo, const QString& nombre);
  // Throws EFicheroPedido naming the field that does not fit.
  QString Registro() const;
};

// One order lens as the channel reads it.
using TLineaPedidoEssilor = TLineaPedidoGafa;

struct TDatosPedidoEssilor {
  QString cuenta;
  QString nombre, direccion, codigoPostal, poblacion;
  std::vector<TLineaPedidoEssilor> lineas;  // the lines of a sale with a brand, right lens first
};

class TPedidoEssilor {
 public:
  TPedidoEssilor() { Derecho.Derecho = true; Izquierdo.Izquierdo = true; }

  TPedidoEssilor_Cabecera Cabecera;
  TPedidoEssilor_Cristal Derecho, Izquierdo;

  // One glasses job: throws EFicheroPedido, naming the sales or the sale, for lenses of more
  // than one sale, two lenses of one side, or more supplements of a kind than the slots.
  void Rellenar(const TDatosPedidoEssilor& datos);
  // Its lines: 00, the lenses that have a code, 11 and "99|01FIN". Throws EFicheroPedido.
  std::vector<QByteArray> Registros(const TPaginaCodigos& pagina) const;
  // Writes them as the whole content of `fichero`.
  void GuardarFichero(const QString& fichero, const TPaginaCodigos& pagina) const;
};
