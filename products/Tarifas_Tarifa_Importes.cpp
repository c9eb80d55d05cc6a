/*
 * Adds surcharge and supplement to a maker's price, doing the percentages in 128-bit integers so
 * that each is rounded only once.
 */
#include "products/Tarifas_Tarifa_Importes.h"

#include <QString>

#include "dataset/Money.h"

namespace {

// The exact decimal text of n / 10^decimales.
QString TextoExacto(__int128 n, int decimales) {
  const bool negativo = n < 0;
  if (negativo) n = -n;
  QString digitos;
  do {
    digitos.prepend(QChar(char('0' + int(n % 10))));
    n /= 10;
  } while (n > 0);
  while (digitos.size() <= decimales) digitos.prepend(QLatin1Char('0'));
  // The padding above leaves at least one digit before the point: 5 with ten decimals gives
  // "0.0000000005".
  digitos.insert(digitos.size() - decimales, QLatin1Char('.'));
  return negativo ? QLatin1Char('-') + digitos : digitos;
}

}  // namespace

Money PorcentajeRedondeado(Money importe, Money porcentaje) {
  // raw × raw carries 8 decimals; / 100 for the percentage makes 10.
  const __int128 producto = __int128(importe.Raw()) * porcentaje.Raw();
  // For 10 % of 19.99, 199900 × 100000 becomes "1.9990000000", which rounds to 2.00.
  return VariantAMoneda(TextoExacto(producto, 10));
}

TImportesTarifa CalcularImportesTarifa(const std::optional<Money>& pvp, const TRecargoTarifa& recargo,
                                       const TSuplementoTarifa& suplemento) {
  TImportesTarifa r;
  const Money p = pvp.value_or(Money());
  const bool conSuplemento = suplemento.id > 0;
  if (conSuplemento)
    r.suplemento = suplemento.pvp + PorcentajeRedondeado(p, suplemento.porcentaje.value_or(Money()));
  // The supplement is already set here, so it is returned even without a price.
  if (!pvp) return r;
  // Both percentages apply to the maker's price; neither compounds on the other.
  r.precio = p + PorcentajeRedondeado(p, Money(recargo.porcentaje)) + recargo.fijo;
  r.conRecargosSuplementos = *r.precio + (conSuplemento ? *r.suplemento : Money());
  return r;
}
