/*
 * Converts a variant of any type to Money rounded to cents. Integers and Money values take direct
 * routes, while floating point and everything else pass through text, so rounding works on decimal
 * digits. Null or unreadable input gives a default Money, not an error.
 */
#include "products/Productos_Moneda.h"

#include <QRegularExpression>

namespace {

// "[-+]digits[.,]digits" read exactly and rounded once to cents.
Money TextoAMoneda(QString s) {
  s = s.trimmed();
  if (s.isEmpty()) return Money();
  bool negativo = false;
  if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
    negativo = s[0] == QLatin1Char('-');
    s.remove(0, 1);
  }
  // Only the first separator splits the number; a second one stays in the fraction and fails the
  // digit check, so "1.234,56" gives a default Money.
  const int sep = s.indexOf(QRegularExpression(QStringLiteral("[.,]")));
  const QString entera = sep < 0 ? s : s.left(sep);
  const QString fraccion = sep < 0 ? QString() : s.mid(sep + 1);
  auto digitos = [](const QString& t) {
    for (QChar c : t)
      if (!c.isDigit() || c.unicode() > '9') return false;
    return true;
  };
  if ((entera.isEmpty() && fraccion.isEmpty()) || !digitos(entera) || !digitos(fraccion) || entera.size() > 14)
    return Money();
  __int128 centimos = 0;
  for (QChar c : entera) centimos = centimos * 10 + (c.unicode() - '0');
  // Missing decimals count as zeros: "3,5" becomes 350 cents.
  for (int i = 0; i < 2; ++i) centimos = centimos * 10 + (i < fraccion.size() ? fraccion[i].unicode() - '0' : 0);
  // What lies beyond the cents decides: above half up, half exactly to the even cent.
  const QString resto = fraccion.mid(2);
  if (!resto.isEmpty()) {
    const int primero = resto[0].unicode() - '0';
    const bool masDeMedio = primero > 5 || (primero == 5 && resto.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]"))));
    const bool medio = primero == 5 && !masDeMedio;
    // "2.345" stays at 234 cents, "2.355" goes to 236 and "2.3451" to 235. The sign is applied
    // afterwards, so negatives round symmetrically.
    if (masDeMedio || (medio && centimos % 2 != 0)) ++centimos;
  }
  const qint64 raw = qint64(centimos) * (Money::Scale / 100);
  return Money::FromRaw(negativo ? -raw : raw);
}

}  // namespace

Money VariantAMoneda(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return Money();
  if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>().Round2();
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
      return Money::FromLargeInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      // Fixed notation avoids exponents, which the parser refuses, and eight decimals hide binary
      // noise: 2.675 is read as exactly half a cent and gives 2.68.
      return TextoAMoneda(QString::number(v.toDouble(), 'f', 8));
    default:
      return TextoAMoneda(v.toString());
  }
}
