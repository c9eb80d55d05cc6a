#pragma once
// The arithmetic of a sale: lines, totals, what is paid and pending, offers, "N + 1"
// promotions, vouchers, the sale discount and the customer display. Each amount is worked as
// one fraction and rounded once to cents (halves to even); percentages that are computed from
// amounts keep four decimals.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "dataset/Money.h"

namespace Ventas {

// A discount percentage to six decimals, as an invoice line keeps it; a sale's discounts keep
// four and convert exactly.
struct TDescuento {
  qint64 millonesimas = 0;  // millionths of a percentage point: 100 % is 10^8
  static TDescuento De(Money porcentaje) { return {porcentaje.Raw() * (1000000 / Money::Scale)}; }
  // The discount of a sale line under the sale's own: 100 − (100 − linea) × (100 − venta) / 100,
  // to six decimals (halves to even).
  static TDescuento Combinado(Money linea, Money venta);
  // As a stored NUMERIC(15,6) reads.
  QString Texto() const;
  bool operator==(const TDescuento&) const = default;
};

// The one line formula of every sale and invoice line (the sale, its line editors, the
// assistants, the invoice window): total = units × price × (100 − discount) / 100 and
// base = total × 100 / (VAT + 100), each rounded once to cents; VAT = total − base;
// discount = units × price − total. A VAT rate of −100 % leaves the base at the total.
struct TImportes {
  Money total, base, iva, descuento;
  bool operator==(const TImportes&) const = default;
};
TImportes ImportesLinea(qint64 unidades, Money precio, TDescuento dto, Money iva);
// A price without its VAT, to the cent (the same division as a line's base).
Money SinIva(Money importe, Money iva);

struct TImportesLinea {
  Money total, base;
  bool operator==(const TImportesLinea&) const = default;
};
// The line formula above with a sale line's four-decimal discount.
TImportesLinea CalcularLinea(int unidades, Money pvp, Money dto, Money iva);

// A sale line as its totals see it.
struct TLineaVenta {
  qint64 unidades = 0;
  Money pvp, dto, iva;  // unit price, line discount, VAT rate
  Money total, base;    // the line's own figures as stored, before the sale discount
  qint64 id = 0;        // ID_LINEA: the lower takes a cent first on a tie
};
// A sale line under the sale discount: what the sale charges for it and what its invoice line
// carries (the discount that gives that total by the line formula).
struct TLineaDescontada {
  TImportes importes;
  TDescuento dto;
  bool operator==(const TLineaDescontada&) const = default;
};
struct TDesgloseVenta {
  Money base, total, iva, dtoImporte;  // as TTotalesVenta
  std::vector<TLineaDescontada> lineas;
};
// The sale's totals and each line under the sale discount, worked the same way by the sale and
// by its invoice (VTA_LineasAFacturar in the database mirrors it):
// - total = (100 − dto) × Σ line totals / 100, rounded once (the figure the customer pays);
// - each line's share of it is its total × (100 − dto) / 100 to the cent; the cents the shares
//   miss go one each to the lines with the largest fractions left (the lower ID_LINEA on a tie), so
//   the shares add up to the total;
// - each line's base is its share × 100 / (VAT + 100) to the cent, and the sale's base is the
//   sum of them: the invoice's base by VAT rate adds up to the sale's base;
// - the invoice line's discount is the combined one when the line formula gives the share with
//   it, else the six-decimal discount that gives it.
// Without a sale discount every line keeps its own figures (and the totals are TTotalesVenta's).
TDesgloseVenta DesglosarVenta(const std::vector<TLineaVenta>& lineas, Money dto);

struct TTotalesVenta {
  Money base, total, iva, dtoImporte;
  bool operator==(const TTotalesVenta&) const = default;
};
// The document's totals from the sums of its lines (each rounded to cents first) and the
// sale discount, the base taken off the sum of the bases (DesglosarVenta works it by line).
TTotalesVenta CalcularTotales(Money sumaBase, Money sumaTotal, Money dto);

struct TPagosVenta {
  Money pagado, pendiente;
  bool operator==(const TPagosVenta&) const = default;
};
TPagosVenta CalcularPagos(Money total, Money cobros, Money pagosFactura, Money aCuenta);

// a × 100 / b rounded to four decimals; 0 when b is 0.
Money Porcentaje(Money a, Money b);

// Whether an offer applies today: from its first day when set, to its last day when set.
bool OfertaVigente(const QDate& desde, const QDate& hasta, const QDate& hoy);
// The offer price as a discount on the normal price; nothing without a normal price.
std::optional<Money> DescuentoOferta(Money pvp, Money pvpOferta);

// "N + 1": `anteriores` units bought in the period, `enVenta` already in this sale.
struct TPromocionN1 {
  bool regalo = false;  // this unit is the gift
  int faltan = 0;       // units still missing for the gift
  bool operator==(const TPromocionN1&) const = default;
};
TPromocionN1 PromocionN1(int n, int anteriores, int enVenta);
QString MensajePromocionN1(int n, const TPromocionN1& p);

// The unit price of a percentage voucher over the document's total (negative).
Money PrecioValePorcentaje(Money porcentaje, Money totalVenta);
// The line discount that keeps a voucher's full value under the sale discount.
Money DescuentoCompensadoVale(Money dtoVenta);
// A pair's price shared out over its lines in proportion to what each is worth before any
// discount (units × price), each share to the cent (halves to even); nothing when the lines
// are worth nothing. The shares may miss the price by the cents of rounding: the caller lets
// the last line take the rest.
std::optional<std::vector<Money>> RepartirPrecioGafas(Money precioGafas, const std::vector<Money>& brutos);
// A price with VAT moved from one rate to another, rounded once to cents.
Money MoverIva(Money pvp, Money ivaDesde, Money ivaHasta);

// The automatic concept of document types 3 to 6 from the models of its lines; nothing for
// the other types.
std::optional<QString> ConceptoAutomatico(int tipoVenta, const QStringList& modelos);

// Calculated fields of a line.
QString NombreProducto(int grupo, const QString& nombre, const QString& proveedor, const QString& marca,
                       double alturaCristal, double alturaLD, double alturaLI);
QString LineaFactura(int descGenerica, int descOptico, const QString& generico, const QString& descripcion,
                     const QString& nombre);
Money PvpTotal(int unidades, Money pvp);

// An amount to the cent as the sale shows it, in the program's locale: "1.234,50 €".
QString TextoEuros(Money importe);
// An amount as typed in Spain: "1.234,56", "1234,56", "12.5", "1.234" (grouped: an amount has
// no third decimal), also with each point typed as a comma ("1,234,56", the keypad's point) and a
// trailing "€". The last separator followed by one or two digits is the decimal one; every other
// one must group three digits. Nothing when the text is no amount.
std::optional<Money> LeerImporte(const QString& texto);
// The largest amount a box takes, either sign.
inline constexpr qint64 kImporteMaximo = 1000000000;
// An amount with thousands grouped and the given separators ("1.234,50").
QString FormatoMiles(Money importe, QChar miles, QChar decimal);
// What the customer display receives for a total: clear, the shop's name (20 characters),
// line break, the amount.
QByteArray TextoVisor(const QString& nombreOptica, const QString& importeRotulo, Money total, QChar miles,
                      QChar decimal);

}  // namespace Ventas
