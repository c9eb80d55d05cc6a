#pragma once
// The price of a catalogue product added to a sale: vouchers, the customer's price list, the
// offer and "N + 1". Pure rules over what was read; the window asks the questions and shows
// the notices, in order.
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dataset/LecturaPreparada.h"
#include "dataset/Money.h"

namespace Ventas {

// A product as the sale reads it (PR_PRODUCTOS with NUM_VENTAS, PVP_PERSONALIZADO and
// PROMOCION_CLIENTE).
struct TProductoVenta {
  QSqlRecord registro;  // every column, for what the line copies
  // A column of `registro` by its exact name (null when it has none), through a hash made with
  // the row: a line copies some forty columns by name, and QSqlRecord looks each up in turn.
  QVariant Columna(const QString& nombre) const;
  bool TieneColumna(const QString& nombre) const { return columnas.contains(nombre); }
  QHash<QString, int> columnas;
  qint64 id = 0;
  int grupo = 0, subgrupo = 0;
  Money pvp, iva, recargo;
  // Vouchers.
  bool unSoloUso = false;
  int numVentas = 0;  // lines that used it (a voucher given back does not count)
  QDate validez;
  qint64 clientePromocion = 0;
  QString nombreClientePromocion;  // "(Venta Directa)" when it has none
  Money porcentajeFijo;
  // Price list, offer, "N + 1".
  Money pvpPersonalizado;
  QDate ofertaDesde, ofertaHasta;
  Money pvpOferta;
  int promocionGenero = 0;
};
// The visible product of that key with the price of the price list `tarifa` (0: none); none
// when there is no such product. Throws EDatabaseError when the query fails.
std::optional<TProductoVenta> LeerProductoVenta(const QSqlDatabase& cn, qint64 idProducto, qint64 tarifa);

// The same read for a document that adds many products: both statements are kept prepared and
// each read runs in a short read-only transaction of its own, so that it sees what others
// committed since and costs no prepare, no reading of the columns' description from the
// catalogue and no wait for the disk. The product's text description is read as text and its
// picture left out. Inside an open transaction scope of the connection (whose writes a read of
// its own would not see), and when a kept read cannot run, the read goes through the driver
// as LeerProductoVenta does.
class TLectorProductoVenta {
 public:
  explicit TLectorProductoVenta(QString conexion);
  ~TLectorProductoVenta();
  TLectorProductoVenta(const TLectorProductoVenta&) = delete;
  TLectorProductoVenta& operator=(const TLectorProductoVenta&) = delete;
  std::optional<TProductoVenta> Leer(qint64 idProducto, qint64 tarifa);
  // "PRD_Stock" of the product in the shop (0 when it has none).
  int Stock(qint64 idProducto, const QVariant& idOptica);
  // The kept reads run in `t` from now on (nullptr: each in a transaction of its own).
  void EnTransaccion(TLecturaPreparada::TTransaccionComun* t);

 private:
  QString conexion_;
  QString sqlProducto_;  // the kept read's text, built at the first product
  std::unique_ptr<TLecturaPreparada> producto_, stock_;
};
// Units of the product in the customer's stored sales dated in [desde, hasta], the sale
// `excluida` left out (an empty date matches nothing).
int UnidadesCompradas(const QSqlDatabase& cn, qint64 idProducto, qint64 cliente, const QDate& desde, const QDate& hasta,
                      qint64 excluida);

// What the sale knows when the product is added.
struct TContextoPrecio {
  qint64 cliente = 0;        // VTA_CLI_ID
  Money totalVenta;          // VTA_IMPORTE_TOTAL now
  int unidadesEnVenta = 0;   // units of this product already in the sale
  QDate hoy;
  // Units the customer bought in the offer's period; asked only for "N + 1".
  std::function<int(const QDate& desde, const QDate& hasta)> unidadesAnteriores;
};

struct TMensajePrecio {
  enum Tipo { Aviso, Pregunta } tipo = Aviso;
  QString texto;  // translated
  bool operator==(const TMensajePrecio&) const = default;
};

struct TPrecioProducto {
  // Before the line: notices and questions in order; a question answered No adds nothing.
  std::vector<TMensajePrecio> antes;
  bool rechazado = false;  // nothing to add (after the notices of `antes`)
  int unidades = 1;
  Money pvpSinSuplementos;  // the unit price at the product's VAT
  Money dto;                // the line discount
  // Notices once the line is priced.
  std::vector<QString> avisos;
};

// The first rule that applies: a percentage voucher (category 62) takes that share of the sale,
// negative; the price list's own price; inside the offer period an offer price becomes a
// discount on the normal price, or "N + 1" gives every (N + 1)th unit; else the retail price.
// A voucher is one unit, refused once used when it is for one use, asked when expired or
// another customer's.
TPrecioProducto PrecioProducto(const TProductoVenta& p, const TContextoPrecio& c, int unidades);

}  // namespace Ventas
