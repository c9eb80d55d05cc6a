/*
 * Works out the figures of a sale and the texts shown with them, keeping no state between calls.
 * Line amounts from CalcularLinea are summed by the caller and given to CalcularTotales, whose
 * total can then go to CalcularPagos. Products are formed before the division, in __int128 where
 * raw values are divided here, so that rounding comes last. Divisors that may be zero are tested
 * first and answered with a plain value or nullopt.
 */
#include "sales/Ventas_Calculos.h"

namespace Ventas {

namespace {
const Money kCien(100);
}

TImportesLinea CalcularLinea(int unidades, Money pvp, Money dto, Money iva) {
  // Each figure is one fraction rounded once to cents.
  TImportesLinea r;
  // Two units at 60.50 with 10 % off give 121.00 × 90 / 100 = 108.90; at 21 % VAT the base is then
  // 108.90 × 100 / 121 = 90.00.
  r.total = Money::MulDiv(pvp * unidades, kCien - dto, kCien);
  const Money divisor = iva + kCien;
  r.base = divisor.IsZero() ? Money() : Money::MulDiv(r.total, kCien, divisor);
  return r;
}

TTotalesVenta CalcularTotales(Money sumaBase, Money sumaTotal, Money dto) {
  const Money sb = sumaBase.Round2(), st = sumaTotal.Round2();
  TTotalesVenta t;
  t.base = Money::MulDiv(kCien - dto, sb, kCien);
  t.total = Money::MulDiv(kCien - dto, st, kCien);
  // VAT and discount are differences, so base + iva gives total and total + dtoImporte gives st
  // exactly. Sums of 100.00 and 121.00 at 10 % off yield 90.00, 108.90, 18.90 and 12.10.
  t.iva = t.total - t.base;
  t.dtoImporte = st - t.total;
  return t;
}

TPagosVenta CalcularPagos(Money total, Money cobros, Money pagosFactura, Money aCuenta) {
  const Money pagado = cobros + pagosFactura + aCuenta;
  return {pagado, total - pagado};
}

Money Porcentaje(Money a, Money b) {
  if (b.IsZero()) return {};
  // raw(a) × 100 / raw(b) is the percentage; in raw units one more factor Scale.
  return Money::FromRaw(qint64(Money::DivRoundHalfEven(__int128(a.Raw()) * 100 * Money::Scale, b.Raw())));
}

bool OfertaVigente(const QDate& desde, const QDate& hasta, const QDate& hoy) {
  return (!desde.isValid() || desde <= hoy) && (!hasta.isValid() || hoy <= hasta);
}

std::optional<Money> DescuentoOferta(Money pvp, Money pvpOferta) {
  // An offer dearer than the normal price still passes and gives a negative discount: 120 against
  // 100 is -20.
  if (pvp <= Money() || pvpOferta <= Money()) return std::nullopt;
  return Porcentaje(pvp - pvpOferta, pvp);
}

TPromocionN1 PromocionN1(int n, int anteriores, int enVenta) {
  // Also keeps n = -1 from making the modulo below divide by zero.
  if (n <= 0) return {};
  // Place of the unit being added in a cycle of n + 1, where 0 is the gift. With n = 3, two bought
  // before and one in the sale, 4 % 4 = 0. For the very first unit r is 1 and faltan 3, the gift
  // itself counted.
  const int r = (anteriores + enVenta + 1) % (n + 1);
  if (r == 0) return {true, 0};
  return {false, n - r + 1};
}

QString MensajePromocionN1(int n, const TPromocionN1& p) {
  if (p.regalo) return QStringLiteral("Este producto está en promoción.\nPromoción: %1 + 1").arg(n);
  return QStringLiteral("Este producto esta en promoción, le faltan %1 para regalarle un producto.").arg(p.faltan);
}

// A unit price, kept in cents.
Money PrecioValePorcentaje(Money porcentaje, Money totalVenta) { return Money::MulDiv(porcentaje, -totalVenta, kCien); }

// At a 20 % sale discount this is 100 − 10000 / 80 = -25: a voucher of 10.00 is raised to 12.50,
// and the sale discount brings it back to 10.00.
Money DescuentoCompensadoVale(Money dtoVenta) {
  if (dtoVenta == kCien) return {};
  // 100 − 10000 / (100 − dto), to four decimals.
  const Money cociente = Money::FromRaw(
      qint64(Money::DivRoundHalfEven(__int128(10000) * Money::Scale * Money::Scale, (kCien - dtoVenta).Raw())));
  return kCien - cociente;
}

std::optional<std::vector<Money>> RepartirPrecioGafas(Money precioGafas, const std::vector<Money>& brutos) {
  __int128 suma = 0;
  for (Money b : brutos) suma += b.Raw();
  if (suma == 0) return std::nullopt;
  std::vector<Money> partes;
  partes.reserve(brutos.size());
  // price × gross / sum in raw units, then to cents in the same division: one rounding.
  const qint64 centimo = Money::Scale / 100;
  // Dividing by suma × centimo yields whole cents, and the last factor turns them back into raw
  // units. 100.00 over three equal lines gives 33.33 each, one cent short.
  for (Money b : brutos)
    partes.push_back(Money::FromRaw(
        qint64(Money::DivRoundHalfEven(__int128(precioGafas.Raw()) * b.Raw(), suma * centimo)) * centimo));
  return partes;
}

Money MoverIva(Money pvp, Money ivaDesde, Money ivaHasta) {
  // A rate of -100 would divide by zero, so the price stays as it is. Otherwise 121.00 moved from
  // 21 % to 10 % is 121 × 110 / 121 = 110.00.
  if ((ivaDesde + kCien).IsZero()) return pvp;
  // (hasta + 100) × (pvp × 100 / (desde + 100)) / 100 is pvp × (hasta + 100) / (desde + 100),
  // rounded once to cents: rounding the price without VAT first would land a cent off for
  // about a quarter of the prices.
  return Money::MulDiv(pvp, ivaHasta + kCien, ivaDesde + kCien);
}

std::optional<QString> ConceptoAutomatico(int tipoVenta, const QStringList& modelos) {
  QString palabra;
  switch (tipoVenta) {
    case 3: palabra = QStringLiteral("Audífonos"); break;
    case 4: palabra = QStringLiteral("Otros"); break;
    case 5: palabra = QStringLiteral("Reparaciones"); break;
    case 6: palabra = QStringLiteral("Venta Directa"); break;
    default: return std::nullopt;
  }
  QString c = palabra;
  for (int i = 0; i < modelos.size(); ++i) {
    if (i > 0) c += QLatin1Char(',');
    c += QLatin1Char(' ') + modelos[i];
  }
  return c;
}

QString NombreProducto(int grupo, const QString& nombre, const QString& proveedor, const QString& marca,
                       double alturaCristal, double alturaLD, double alturaLI) {
  const QString sep = QStringLiteral(" || ");
  QString n = grupo == 2 ? nombre + sep + proveedor : proveedor + sep + marca + sep + nombre;
  if (alturaCristal != 0) n += QStringLiteral(" || H : ") + QString::number(alturaCristal) + QStringLiteral(" mm.");
  if (alturaLD != 0) n += QStringLiteral(" || H.LD : ") + QString::number(alturaLD) + QStringLiteral(" mm.");
  if (alturaLI != 0) n += QStringLiteral(" || H.LI : ") + QString::number(alturaLI) + QStringLiteral(" mm.");
  return n;
}

QString LineaFactura(int descGenerica, int descOptico, const QString& generico, const QString& descripcion,
                     const QString& nombre) {
  if (descGenerica == 1) return generico;
  if (descOptico == 1) return descripcion;
  return nombre;
}

Money PvpTotal(int unidades, Money pvp) { return pvp * unidades; }

QString FormatoMiles(Money importe, QChar miles, QChar decimal) {
  const QString plano = importe.Round2().ToString(2, QLatin1Char('.'));
  const bool negativo = plano.startsWith(QLatin1Char('-'));
  // The sign is set aside so that it is not counted as a digit: -123.00 would otherwise start
  // "-.123".
  const QString sinSigno = negativo ? plano.mid(1) : plano;
  const int punto = sinSigno.indexOf(QLatin1Char('.'));
  const QString entero = sinSigno.left(punto), decimales = sinSigno.mid(punto + 1);
  QString agrupado;
  for (int i = 0; i < entero.size(); ++i) {
    if (i > 0 && (entero.size() - i) % 3 == 0) agrupado += miles;
    agrupado += entero[i];
  }
  return (negativo ? QStringLiteral("-") : QString()) + agrupado + decimal + decimales;
}

QByteArray TextoVisor(const QString& nombreOptica, const QString& importeRotulo, Money total, QChar miles,
                      QChar decimal) {
  QByteArray b(1, char(12));
  b += nombreOptica.left(20).toLatin1();
  b += char(10);
  b += char(13);
  b += (importeRotulo + FormatoMiles(total, miles, decimal) + QStringLiteral(" Eu")).toLatin1();
  return b;
}

}  // namespace Ventas
