/*
 * Turns counted coins and typed text into exact amounts and derives the closing figures of a cash
 * count from them. Counted or typed cash plus cards gives the total, which is then taken from the
 * estimate (opening + in − out) to give the difference. Nothing here keeps state, so the caller
 * carries each result on to the next step.
 */
#include "results/core/Caja_Cuadre_Calculo.h"

Money CuadreEfectivoContado(const std::array<int, 15>& cantidades) {
  qint64 centimos = 0;
  // Widened before the product: 50000 notes of 50000 cents would already overflow an int.
  for (size_t i = 0; i < cantidades.size(); ++i) centimos += qint64(cantidades[i]) * CuadreValoresCentimos[i];
  return Money::FromRaw(centimos * (Money::Scale / 100));
}

Money CuadreEfectivo(Money contado, Money tecleado) { return contado.IsZero() ? tecleado : contado; }
Money CuadreTotalCaja(Money efectivo, Money tarjetas) { return efectivo + tarjetas; }
Money CuadreCajaEstimada(Money apertura, Money entradas, Money salidas) { return apertura + entradas - salidas; }
// Positive when money is missing: estimated 100, counted 90 gives 10.
Money CuadreDiferencia(Money estimada, Money total) { return estimada - total; }
Money CuadreImporteCierre(Money estimada, Money ingresar) { return estimada - ingresar; }
bool CuadreFaltaCuentaIngreso(Money ingresar, bool hayCuenta) { return !ingresar.IsZero() && !hayCuenta; }
bool CuadreEscribeIngreso(Money ingresar) { return ingresar > Money(); }

Money CuadreLeerImporte(const QString& texto, bool* ok) {
  QString t = texto.trimmed();
  t.remove(QChar(0x20AC)).remove(QLatin1Char(' '));
  if (ok) *ok = true;
  if (t.isEmpty() || t == QLatin1String("-")) return Money();
  // The decimal comma is the last one; dots before it group thousands.
  const int coma = t.lastIndexOf(QLatin1Char(','));
  QString entera = coma < 0 ? t : t.left(coma);
  const QString decimales = coma < 0 ? QString() : t.mid(coma + 1);
  entera.remove(QLatin1Char('.'));
  bool bien = false;
  const Money m = Money::FromString(decimales.isEmpty() ? entera : entera + QLatin1Char('.') + decimales, &bien);
  // "1,2,3" splits at its last comma, and the one left in the whole part gets it refused here.
  if (!bien || entera.contains(QLatin1Char(',')) || decimales.contains(QLatin1Char('.')) || decimales.size() > 2) {
    if (ok) *ok = false;
    return Money();
  }
  return m;
}

QString CuadreTextoImporte(Money m) {
  const qint64 centimos = m.Round2().Raw() / (Money::Scale / 100);
  const qint64 abs = centimos < 0 ? -centimos : centimos;
  QString entero = QString::number(abs / 100);
  // Goes from the right so earlier dots don't shift later positions: 1234567 becomes 1234.567,
  // then 1.234.567.
  for (int i = entero.size() - 3; i > 0; i -= 3) entero.insert(i, QLatin1Char('.'));
  // The sign comes from the cents, since -0,50 has a whole part of 0 that can't carry it.
  return (centimos < 0 ? QStringLiteral("-") : QString()) + entero + QLatin1Char(',') +
         QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}
