/*
 * Works out a sale's figures on Money's raw integers: the divisions written out here widen their
 * products to 128 bits and round once, so an amount does not pick up a second rounding error.
 * ImportesLinea is the formula that DesglosarVenta's discount search tries its candidates on, and
 * SinIva takes the VAT out of the totals. DesglosarVenta fixes the sale's total first through
 * CalcularTotales and then splits it, so that the shares add up to what the customer pays. No
 * state is kept between calls. The last functions turn typed text into amounts and amounts into
 * text.
 */
#include "sales/core/Ventas_Calculos.h"

#include <QStringList>

#include <algorithm>

#include "dataset/TextoNumero.h"
#include "sales/core/Constantes.h"

namespace Ventas {

namespace {
const Money kCien(100);

constexpr qint64 kCienPorCien = 100000000;  // 100 % in millionths of a point
// Raw units in one cent: with four decimals kept, 10000 / 100 = 100. Dividing by it gives whole
// cents and multiplying goes back to raw.
constexpr qint64 kCentimo = Money::Scale / 100;

// n / d in cents, rounded once.
Money Centimos(__int128 n, __int128 d) { return Money::FromRaw(qint64(Money::DivRoundHalfEven(n, d)) * kCentimo); }
}  // namespace

TDescuento TDescuento::Combinado(Money linea, Money venta) {
  // (100 − a) × (100 − b) / 100 with both in raw units (1/10^4 of a point): the product is in
  // 1/10^8, so / 100 and × 10^6 for millionths is / 10^4, rounded once.
  const __int128 resto = __int128((kCien - linea).Raw()) * (kCien - venta).Raw();
  // 10 % and 5 %: 900000 × 950000 / 10^4 = 85500000 is what remains, so the result is 14500000,
  // that is 14.5 %.
  return {kCienPorCien - qint64(Money::DivRoundHalfEven(resto, __int128(Money::Scale) * Money::Scale / 10000))};
}

QString TDescuento::Texto() const {
  // The sign is taken off first, because the integer part of −0.5 is 0 and would lose it. 14500000
  // reads "14.500000".
  const qint64 a = millonesimas < 0 ? -millonesimas : millonesimas;
  return QStringLiteral("%1%2.%3")
      .arg(millonesimas < 0 ? QStringLiteral("-") : QString())
      .arg(a / 1000000)
      .arg(a % 1000000, 6, 10, QLatin1Char('0'));
}

Money SinIva(Money importe, Money iva) {
  // A rate of −100 makes the divisor zero, and the amount is then given back as it came. Otherwise
  // 121.00 at 21 % gives 100.00.
  const Money divisor = iva + kCien;
  return divisor.IsZero() ? importe : Money::MulDiv(importe, kCien, divisor);
}

// Three units at 10.00 with 10 % off and 21 % VAT give total 27.00, base 22.31, VAT 4.69 and
// discount 3.00.
TImportes ImportesLinea(qint64 unidades, Money precio, TDescuento dto, Money iva) {
  TImportes r;
  // units × raw price × (10^8 − m) / 10^8 is the total in raw units; in cents one more 100.
  r.total = Centimos(__int128(unidades) * precio.Raw() * (kCienPorCien - dto.millonesimas),
                     __int128(kCienPorCien) * kCentimo);
  r.base = SinIva(r.total, iva);
  // VAT and discount come by subtraction from the rounded total, not by divisions of their own, so
  // base + VAT is exactly the total.
  r.iva = r.total - r.base;
  r.descuento = precio * unidades - r.total;
  return r;
}

TImportesLinea CalcularLinea(int unidades, Money pvp, Money dto, Money iva) {
  const TImportes l = ImportesLinea(unidades, pvp, TDescuento::De(dto), iva);
  return {l.total, l.base};
}

namespace {
// The discount that gives a line the total wanted by the line formula: the combined one when
// it does, else the nearest six-decimal one that does.
TDescuento DescuentoParaTotal(const TLineaVenta& l, Money dtoVenta, Money total) {
  const TDescuento combinado = TDescuento::Combinado(l.dto, dtoVenta);
  if (ImportesLinea(l.unidades, l.pvp, combinado, l.iva).total == total) return combinado;
  const __int128 bruto = __int128(l.unidades) * l.pvp.Raw();
  // A line with no gross value has no quotient to solve for, so the combined discount stands.
  if (bruto == 0) return combinado;
  // 100 − total × 100 / gross, in millionths; then the neighbours, as the rounding may land a
  // millionth off.
  const qint64 m = kCienPorCien - qint64(Money::DivRoundHalfEven(__int128(total.Raw()) * kCienPorCien, bruto));
  // The exact quotient is tried first, then its neighbours by distance. A candidate counts only if
  // the line formula gives back the very same total; when the five fail, the combined discount is
  // returned.
  for (qint64 paso : {0, 1, -1, 2, -2}) {
    const TDescuento d{m + paso};
    if (ImportesLinea(l.unidades, l.pvp, d, l.iva).total == total) return d;
  }
  return combinado;
}
}  // namespace

TDesgloseVenta DesglosarVenta(const std::vector<TLineaVenta>& lineas, Money dto) {
  TDesgloseVenta d;
  Money sumaTotal;
  for (const TLineaVenta& l : lineas) sumaTotal += l.total.Round2();
  // Only the total is wanted here, hence the empty base: the sale's base is summed from the lines
  // at the end.
  d.total = CalcularTotales(Money(), sumaTotal, dto).total;
  d.dtoImporte = sumaTotal.Round2() - d.total;
  d.lineas.reserve(lineas.size());
  if (dto.IsZero()) {
    for (const TLineaVenta& l : lineas) {
      // The line's stored figures rule, as the sale's sums take them.
      TImportes i;
      i.total = l.total.Round2();
      i.base = l.base.Round2();
      i.iva = i.total - i.base;
      i.descuento = l.pvp * l.unidades - i.total;
      d.lineas.push_back({i, TDescuento::De(l.dto)});
    }
  } else {
    // Each share in whole cents by floor, with what is left of it in units of 1/(100 × 10^4)
    // of a cent.
    const __int128 factor = (kCien - dto).Raw(), den = __int128(kCien.Raw());
    // Example with two lines of 0.05 under 10 %: each has 5 × 900000 / 1000000 = 4 cents with
    // 500000 left over. The shares make 8 cents and the total is 0.09, so one cent is missing and
    // the line with the lower id gets it.
    std::vector<qint64> centimos(lineas.size());
    std::vector<__int128> restos(lineas.size());
    qint64 repartidos = 0;
    for (size_t i = 0; i < lineas.size(); ++i) {
      const __int128 n = __int128(lineas[i].total.Round2().Raw() / kCentimo) * factor;
      __int128 q = n / den, r = n % den;
      // C++ division truncates towards zero. For a negative line this moves it down to the floor:
      // −4.5 cents becomes −5 with half a cent left, so missing cents are added and not taken
      // away.
      if (r < 0) { r += den; --q; }
      centimos[i] = qint64(q);
      restos[i] = r;
      repartidos += qint64(q);
    }
    // Floors never exceed the exact shares and each falls short by less than a cent, so this lies
    // between 0 and the number of lines: one pass over the order is enough.
    qint64 faltan = d.total.Raw() / kCentimo - repartidos;
    std::vector<size_t> orden(lineas.size());
    for (size_t i = 0; i < orden.size(); ++i) orden[i] = i;
    std::sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
      return restos[a] != restos[b] ? restos[a] > restos[b] : lineas[a].id < lineas[b].id;
    });
    for (size_t k = 0; k < orden.size() && faltan > 0; ++k, --faltan) ++centimos[orden[k]];
    for (size_t i = 0; i < lineas.size(); ++i) {
      const TLineaVenta& l = lineas[i];
      TImportes li;
      li.total = Money::FromRaw(centimos[i] * kCentimo);
      li.base = SinIva(li.total, l.iva);
      li.iva = li.total - li.base;
      li.descuento = l.pvp * l.unidades - li.total;
      // The invoice line recomputes its total from its discount, so the discount is fitted to the
      // share after the cents have been dealt out, not before.
      d.lineas.push_back({li, DescuentoParaTotal(l, dto, li.total)});
    }
  }
  for (const TLineaDescontada& l : d.lineas) d.base += l.importes.base;
  // Taken as the difference once the line bases are added up, so the sale's base and VAT also make
  // its total exactly.
  d.iva = d.total - d.base;
  return d;
}

TTotalesVenta CalcularTotales(Money sumaBase, Money sumaTotal, Money dto) {
  const Money sb = sumaBase.Round2(), st = sumaTotal.Round2();
  TTotalesVenta t;
  t.base = Money::MulDiv(kCien - dto, sb, kCien);
  t.total = Money::MulDiv(kCien - dto, st, kCien);
  t.iva = t.total - t.base;
  t.dtoImporte = st - t.total;
  return t;
}

TPagosVenta CalcularPagos(Money total, Money cobros, Money pagosFactura, Money aCuenta) {
  const Money pagado = cobros + pagosFactura + aCuenta;
  // Paying more than the total gives a negative pending amount; it is not cut off at zero.
  return {pagado, total - pagado};
}

Money Porcentaje(Money a, Money b) {
  if (b.IsZero()) return {};
  // raw(a) × 100 / raw(b) is the percentage; in raw units one more factor Scale.
  return Money::FromRaw(qint64(Money::DivRoundHalfEven(__int128(a.Raw()) * 100 * Money::Scale, b.Raw())));
}

bool OfertaVigente(const QDate& desde, const QDate& hasta, const QDate& hoy) {
  // An invalid date means that side is open, and both the first and the last day are inside the
  // offer.
  return (!desde.isValid() || desde <= hoy) && (!hasta.isValid() || hoy <= hasta);
}

std::optional<Money> DescuentoOferta(Money pvp, Money pvpOferta) {
  if (pvp <= Money() || pvpOferta <= Money()) return std::nullopt;
  // From 20.00 down to 15.00 gives 25 %. An offer price above the normal one gives a negative
  // discount.
  return Porcentaje(pvp - pvpOferta, pvp);
}

TPromocionN1 PromocionN1(int n, int anteriores, int enVenta) {
  if (n <= 0) return {};
  // The position of this unit in a cycle of n + 1. With n = 2, positions 1 and 2 leave 2 and 1
  // missing, and position 3 gives remainder 0: the gift.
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

Money DescuentoCompensadoVale(Money dtoVenta) {
  if (dtoVenta == kCien) return {};
  // 100 − 10000 / (100 − dto), to four decimals.
  const Money cociente = Money::FromRaw(
      qint64(Money::DivRoundHalfEven(__int128(10000) * Money::Scale * Money::Scale, (kCien - dtoVenta).Raw())));
  // For a 20 % sale discount, 10000 / 80 = 125 and the line gets −25 %: raised to 125 % and then
  // cut by 20 %, the voucher keeps its value. A 100 % discount would divide by zero and is turned
  // away above.
  return kCien - cociente;
}

std::optional<std::vector<Money>> RepartirPrecioGafas(Money precioGafas, const std::vector<Money>& brutos) {
  __int128 suma = 0;
  for (Money b : brutos) suma += b.Raw();
  // With no gross value there is no proportion to share by, and the division below would be by
  // zero.
  if (suma == 0) return std::nullopt;
  std::vector<Money> partes;
  partes.reserve(brutos.size());
  // price × gross / sum in raw units, then to cents in the same division: one rounding.
  const qint64 centimo = Money::Scale / 100;
  for (Money b : brutos)
    partes.push_back(Money::FromRaw(
        qint64(Money::DivRoundHalfEven(__int128(precioGafas.Raw()) * b.Raw(), suma * centimo)) * centimo));
  return partes;
}

Money MoverIva(Money pvp, Money ivaDesde, Money ivaHasta) {
  if ((ivaDesde + kCien).IsZero()) return pvp;
  // (hasta + 100) × (pvp × 100 / (desde + 100)) / 100 is pvp × (hasta + 100) / (desde + 100),
  // rounded once to cents: rounding the price without VAT first would land a cent off for
  // about a quarter of the prices.
  return Money::MulDiv(pvp, ivaHasta + kCien, ivaDesde + kCien);
}

std::optional<QString> ConceptoAutomatico(int tipoVenta, const QStringList& modelos) {
  QString palabra;
  switch (tipoVenta) {
    case kTipoAudifonos: palabra = QStringLiteral("Audífonos"); break;
    case kTipoOtros: palabra = QStringLiteral("Otros"); break;
    case kTipoReparaciones: palabra = QStringLiteral("Reparaciones"); break;
    case kTipoVentaDirecta: palabra = QStringLiteral("Venta Directa"); break;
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
  QString n = grupo == kGrupoCristales ? nombre + sep + proveedor : proveedor + sep + marca + sep + nombre;
  // A height of exactly 0 counts as not given and adds nothing to the name.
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

QString TextoEuros(Money importe) { return TextoNumero(importe.Round2().ToDouble(), 'f', 2) + QStringLiteral(" €"); }

std::optional<Money> LeerImporte(const QString& texto) {
  QString t = texto.trimmed();
  if (t.endsWith(QChar(0x20AC))) t.chop(1);
  t.remove(QLatin1Char(' '));
  QString signo;
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    // The sign is set aside so that the grouping checks below see digits and separators alone; it
    // is put back for the conversion.
    signo = t.left(1);
    t = t.mid(1);
  }
  if (t.isEmpty()) return std::nullopt;
  QStringList partes;
  QString actual;
  for (QChar c : t) {
    if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      partes << actual;
      actual.clear();
    } else if (c.isDigit()) {
      actual += c;
    } else {
      return std::nullopt;
    }
  }
  partes << actual;
  QString decimales;
  // "1.234" keeps both parts, as three digits after the separator mean a group, while "1,234,56"
  // gives up "56" as decimals and leaves "1" and "234".
  if (partes.size() > 1 && partes.back().size() <= 2) {
    decimales = partes.takeLast();  // "12," while typing is 12
  }
  // What is left before the decimals: digits, or groups of three after a first of one to three.
  if (partes.size() > 1) {
    // A grouped number cannot start with nothing or a lone zero: "0.123" is refused instead of
    // being read as 123.
    if (partes.front().isEmpty() || partes.front().size() > 3 || partes.front() == QLatin1String("0")) return std::nullopt;
    for (qsizetype i = 1; i < partes.size(); ++i)
      if (partes[i].size() != 3) return std::nullopt;
  }
  const QString enteros = partes.join(QString());
  // Catches a lone separator. ",5" passes, and gets its leading zero below.
  if (enteros.isEmpty() && decimales.isEmpty()) return std::nullopt;
  bool ok = false;
  const Money m = Money::FromString(signo + (enteros.isEmpty() ? QStringLiteral("0") : enteros) +
                                        (decimales.isEmpty() ? QString() : QLatin1Char('.') + decimales),
                                    &ok);
  if (!ok) return std::nullopt;
  return m;
}

QString FormatoMiles(Money importe, QChar miles, QChar decimal) {
  const QString plano = importe.Round2().ToString(2, QLatin1Char('.'));
  // The sign must not count as a digit when grouping, or "-123" would come out as "-.123".
  const bool negativo = plano.startsWith(QLatin1Char('-'));
  const QString sinSigno = negativo ? plano.mid(1) : plano;
  const int punto = sinSigno.indexOf(QLatin1Char('.'));
  const QString entero = sinSigno.left(punto), decimales = sinSigno.mid(punto + 1);
  QString agrupado;
  for (int i = 0; i < entero.size(); ++i) {
    // A separator goes where the digits still to come are a multiple of three: in "1234" after the
    // 1, with three left.
    if (i > 0 && (entero.size() - i) % 3 == 0) agrupado += miles;
    agrupado += entero[i];
  }
  return (negativo ? QStringLiteral("-") : QString()) + agrupado + decimal + decimales;
}

QByteArray TextoVisor(const QString& nombreOptica, const QString& importeRotulo, Money total, QChar miles,
                      QChar decimal) {
  QByteArray b(1, char(12));
  // The name is cut to 20 characters before conversion; in Latin-1 each character is one byte.
  b += nombreOptica.left(20).toLatin1();
  b += char(10);
  b += char(13);
  b += (importeRotulo + FormatoMiles(total, miles, decimal) + QStringLiteral(" Eu")).toLatin1();
  return b;
}

}  // namespace Ventas
