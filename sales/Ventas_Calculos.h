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

struct TImportesLinea {
  Money total, base;
  bool operator==(const TImportesLinea&) const = default;
};
// total = units × price × (100 − discount) / 100; base = total × 100 / (VAT + 100).
TImportesLinea CalcularLinea(int unidades, Money pvp, Money dto, Money iva);

struct TTotalesVenta {
  Money base, total, iva, dtoImporte;
  bool operator==(const TTotalesVenta&) const = default;
};
// The document's totals from the sums of its lines (each rounded to cents first) and the
// sale discount.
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

// An amount with thousands grouped and the given separators ("1.234,50").
QString FormatoMiles(Money importe, QChar miles, QChar decimal);
// What the customer display receives for a total: clear, the shop's name (20 characters),
// line break, the amount.
QByteArray TextoVisor(const QString& nombreOptica, const QString& importeRotulo, Money total, QChar miles,
                      QChar decimal);

}  // namespace Ventas
