/*
 * Compares sales between two years and works out profits, averages and shares, plus the texts and
 * colours that show them. Each function depends on its arguments alone; even today's date is
 * passed in. Divisors are tested for zero first, giving 0 or an empty text.
 */
#include "results/core/Estadisticas_Calculos.h"

namespace Estadisticas {

Money Beneficio(Money pvp, Money pvo, Money dtoPvo) { return pvp - (pvo - dtoPvo); }

qint64 Entero(Money m) { return qint64(Money::DivRoundHalfEven(m.Raw(), Money::Scale)); }

// Rounding first can move the result: 10.5 and 11.5 become 10 and 12, so 2.
qint64 Diferencia(Money pvp1, Money pvp2) { return Entero(pvp2) - Entero(pvp1); }

qint64 DiferenciaPorcentaje(Money pvp1, Money pvp2) {
  if (pvp1.IsZero()) return 0;
  // Widened to 128 bits so that × 100 can't overflow.
  return qint64(Money::DivRoundHalfEven(__int128(pvp2.Raw() - pvp1.Raw()) * 100, pvp1.Raw()));
}

Money PorcentajeAnual(const std::vector<TMesVentas>& meses) {
  Money t1, t2;
  for (const TMesVentas& m : meses) {
    t1 += m.pvp1;
    t2 += m.pvp2;
  }
  if (t1.IsZero() || t2.IsZero()) return Money();
  return Money::MulDiv(t2 - t1, Money(100), t1);
}

QDate FinAFecha(int ano, QDate hoy) {
  QDate d(ano, hoy.month(), hoy.day());
  // Only 29 February can fail, so one day back is enough: 2023 gets the 28th.
  return d.isValid() ? d : QDate(ano, hoy.month(), hoy.day() - 1);
}

static QString ConComa(Money m) { return m.ToString(2, QLatin1Char(',')); }

QString TextoPorcentajeAFecha(Money total1, Money total2) {
  if (total1.IsZero()) return {};
  return ConComa(Money::MulDiv(total2, Money(100), total1) - Money(100));
}

TColores ColoresCifra(const QString& texto) {
  // Goes by the text alone, so an empty one gets lime too.
  if (texto.startsWith(QLatin1Char('-'))) return {QColor(Qt::red), QColor(Qt::white)};
  return {QColor(0, 255, 0), QColor(Qt::black)};
}

Money ImporteMedio(Money importe, Money unidades) {
  if (unidades.IsZero()) return Money();
  // Units are Money as well; multiplying by 1 restores the scale that cancels in the division.
  return Money::MulDiv(importe, Money(1), unidades);
}

qint64 Porcentaje(Money parte, Money total) {
  if (total.IsZero()) return 0;
  return qint64(Money::DivRoundHalfEven(__int128(parte.Raw()) * 100, total.Raw()));
}

Money PorcentajeCentesimas(Money parte, Money total) {
  if (total.IsZero()) return Money();
  return Money::MulDiv(parte, Money(100), total);
}

int AnoDeIndice(int indice) { return 2100 - indice; }
int IndiceDeAno(int ano) { return 2100 - ano; }
// The padding keeps inner zeros: 2024 gives "2.024", not "2.24".
QString TextoAno(int ano) { return QStringLiteral("%1.%2").arg(ano / 1000).arg(ano % 1000, 3, 10, QLatin1Char('0')); }

}  // namespace Estadisticas
