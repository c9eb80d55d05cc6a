#pragma once
// Indo's order file: one X01 header record per sale and one X02 record per lens, fixed-width,
// mailed to Indo's order mailbox.
#include <QChar>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "purchasing/fabricantes/Pedido_Registro.h"

// One order line as the order window reads it, with its sale line and brand when it has them.
struct TLineaPedidoIndo {
  qint64 id = 0;                         // PLI_ID
  QString nombre;                        // PLI_NOMBRE: names the line when it is left out
  std::optional<qint64> venta;           // VPR_VTA_ID; none when the line comes from no sale line
  std::optional<QString> refFabricante;  // MAR_REF_FABRICANTE; none when the line has no brand
  QString suplemento;                    // PLI_SUPLEMENTO
  bool derecho = false;                  // PLI_DERECHO = 1
  std::optional<qint64> diametro;        // PLI_CRIS_DIAMETRO
  std::optional<qint64> eje;             // PLI_CRIS_EJE
  std::optional<double> cilindro;        // PLI_CRIS_CILINDRO
  std::optional<double> esfera;          // PLI_CRIS_ESFERA
  std::optional<double> adicion;         // PLI_CRIS_ADICION
};

struct TDatosPedidoIndo {
  qint64 pedId = 0;                      // PED_ID
  QString cuenta;                        // PRV_CUENTA of supplier 100: the shop's account at Indo
  std::vector<TLineaPedidoIndo> lineas;  // by sale, right lens first
};

class TPedidoIndo_Cabecera {
 public:
  explicit TPedidoIndo_Cabecera(const QDateTime& creada) : Fecha(creada) {}

  QString Referencia;  // the sale number
  QDateTime Fecha;     // creation date and time
  QString Cuenta1;
  QString Cuenta2;
  int NumeroLentes = 0;
  QString Suplemento;
  QString Version = QStringLiteral("V100");

  // X01. Throws EFicheroPedido naming the field that does not fit.
  QByteArray Registro(const TPaginaCodigos& pagina) const;
};

class TPedidoIndo_Cristal {
 public:
  QChar Lado = u' ';  // "D" right, "I" left
  QString Codigo;     // the brand's maker reference
  std::optional<qint64> Diametro;
  std::optional<qint64> Eje;
  std::optional<double> Cilindro;
  std::optional<double> Esfera;
  std::optional<double> Adicion;

  // X02. Throws EFicheroPedido naming the field that does not fit.
  QByteArray Registro(const TPaginaCodigos& pagina) const;
};

// The lenses of one sale.
class TPedidoIndo {
 public:
  TPedidoIndo(qint64 venta, const QDateTime& creada) : Venta(venta), Cabecera(creada) {}

  qint64 Venta;
  TPedidoIndo_Cabecera Cabecera;
  std::optional<TPedidoIndo_Cristal> Derecho;
  std::optional<TPedidoIndo_Cristal> Izquierdo;
  // "D" or "I" when a second lens of that side came: one record per side cannot tell Indo both.
  QChar LadoRepetido;
  std::vector<qint64> Lineas;  // the order lines it carries

  // Its X01 and X02 records, right lens first. Throws EFicheroPedido naming the field.
  std::vector<QByteArray> Registros(const TPaginaCodigos& pagina) const;
};

struct TFicheroIndo {
  QString fichero;     // full path of the written file
  int ventas = 0;      // sales written
  int rechazadas = 0;  // sales left out because a record could not be written
  std::vector<qint64> lineasEnviadas;  // the order lines of the sales written
};

class TPedidosIndo {
 public:
  // `reloj` dates the headers and names the file; `avisos` hears of every line or sale left out.
  TPedidosIndo(TReloj reloj, TAvisos avisos) : reloj_(std::move(reloj)), avisos_(std::move(avisos)) {}

  // One item per sale, in the order the sales first appear. Lines with no sale line or no brand
  // are left out and named in one warning.
  void Rellenar(const TDatosPedidoIndo& datos);
  const std::vector<TPedidoIndo>& Items() const { return items_; }

  // "P" + now as "yyyymmdd-HHmm" + "(" + PED_ID + ").txt".
  static QString NombreFichero(const QDateTime& ahora, qint64 pedId);

  // Writes the file into `carpeta` under NombreFichero, replacing one of that name. A sale whose
  // records do not fit is left out whole; one warning names every such sale with its field
  // and what to do. Throws
  // EFicheroPedido when the file cannot be written.
  TFicheroIndo GuardarFichero(const QString& carpeta, const TPaginaCodigos& pagina) const;

 private:
  TReloj reloj_;
  TAvisos avisos_;
  qint64 pedId_ = 0;
  std::vector<TPedidoIndo> items_;
};
