/*
 * Does money arithmetic on scaled integers and turns text, variants and doubles into money and
 * back. Products and quotients are formed in 128 bits and rounded by DivRoundHalfEven, which Round
 * and ToString share. Text goes through LeerDecimal, which works digit by digit; VariantAMoneda
 * asks it for two decimals and FromString for four. Input that cannot be read gives zero, while a
 * money operation with a zero divisor throws.
 */
#include "dataset/Money.h"

#include <QVariant>
#include <cmath>
#include <stdexcept>

namespace {

const qint64 kPow10[] = {1, 10, 100, 1000, 10000};

// Converters so that QVariant::toString()/toDouble() work on money values (display, sorting).
[[maybe_unused]] const bool kRegistered = [] {
  QMetaType::registerConverter<Money, QString>([](const Money& m) { return m.ToPlainString(); });
  QMetaType::registerConverter<Money, double>([](const Money& m) { return m.ToDouble(); });
  QMetaType::registerConverter<QString, Money>([](const QString& s) { return Money::FromString(s); });
  QMetaType::registerConverter<double, Money>([](double d) { return Money::FromDouble(d); });
  return true;
}();

}  // namespace

__int128 Money::DivRoundHalfEven(__int128 num, __int128 den) {
  if (den < 0) { num = -num; den = -den; }
  __int128 q = num / den;
  __int128 r = num % den;
  if (r < 0) r = -r;
  const __int128 twice = r * 2;
  // The quotient was cut towards zero, so rounding moves it away from zero; the sign comes from
  // num because q may be 0 (-7 / 10 gives q = 0, then -1). On a tie only an odd q moves: 25 / 10
  // stays 2, 35 / 10 becomes 4.
  if (twice > den || (twice == den && (q % 2 != 0))) q += (num < 0) ? -1 : 1;
  return q;
}

// With 10, 1 and 3: 100000 * 10000 / (30000 * 100) rounds to 333 cents, and the last * 100 makes
// it raw 33300, that is 3.33.
Money Money::MulDiv(Money a, Money b, Money c) {
  if (c.raw_ == 0) throw std::domain_error("Money::MulDiv by zero");
  // raw(a) * raw(b) / raw(c) is the result in raw units; one more factor 100 gives cents.
  return FromRaw(qint64(DivRoundHalfEven(__int128(a.raw_) * b.raw_, __int128(c.raw_) * 100)) * 100);
}

Money Money::MulDiv4(Money a, Money b, Money c) {
  if (c.raw_ == 0) throw std::domain_error("Money::MulDiv4 by zero");
  return FromRaw(qint64(DivRoundHalfEven(__int128(a.raw_) * b.raw_, __int128(c.raw_))));
}

namespace {

// TEXT read exactly and rounded once to DECIMALS places (halves to even), as raw units of 1/Scale.
// The last '.' or ',' is the decimal separator; the other may only group thousands.
bool LeerDecimal(const QString& text, int decimals, qint64* raw) {
  QString s = text.trimmed();
  s.remove(QLatin1Char(' '));
  if (s.isEmpty()) return false;
  bool negative = false;
  if (s.startsWith(QLatin1Char('-'))) { negative = true; s = s.mid(1); }
  else if (s.startsWith(QLatin1Char('+'))) s = s.mid(1);
  int lastDot = s.lastIndexOf(QLatin1Char('.'));
  int lastComma = s.lastIndexOf(QLatin1Char(','));
  int sep = qMax(lastDot, lastComma);
  QString intPart = sep >= 0 ? s.left(sep) : s;
  QString fracPart = sep >= 0 ? s.mid(sep + 1) : QString();
  // In "1.234,56" the comma comes last, so dots are dropped from the whole part. A repeated
  // separator such as "1,234,567" leaves a comma there and fails the digit check below.
  QChar other = (sep == lastDot) ? QLatin1Char(',') : QLatin1Char('.');
  if (sep >= 0) intPart.remove(other);
  if (intPart.isEmpty() && fracPart.isEmpty()) return false;
  for (QChar c : intPart) if (!c.isDigit()) return false;
  for (QChar c : fracPart) if (!c.isDigit()) return false;
  // Fourteen digits times Scale stay under 10^18, which fits in qint64.
  if (intPart.size() > 14) return false;
  __int128 units = 0;
  for (QChar c : intPart) units = units * 10 + c.digitValue();
  __int128 frac = 0, fracDen = 1;
  for (QChar c : fracPart) {
    // Stops after 31 decimals, so that frac * scaled still fits in 128 bits.
    if (fracDen > __int128(1) << 100) break;
    frac = frac * 10 + c.digitValue();
    fracDen *= 10;
  }
  __int128 step = 1;
  for (int i = decimals; i < 4; ++i) step *= 10;
  const __int128 scaled = Money::Scale / step;
  __int128 q = frac * scaled / fracDen, r = frac * scaled % fracDen;
  // For "6.005" at two decimals, scaled is 100 and 5 * 100 / 1000 leaves q = 0 with a tie, so the
  // result is 6.00. q alone decides even or odd because units * scaled is even for the two and
  // four decimals used here.
  if (2 * r > fracDen || (2 * r == fracDen && (q % 2) != 0)) ++q;
  __int128 v = (units * scaled + q) * step;
  if (negative) v = -v;
  *raw = qint64(v);
  return true;
}

}  // namespace

Money VariantAMoneda(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return Money();
  const int tipo = v.typeId();
  if (tipo == qMetaTypeId<Money>()) return v.value<Money>().Round2();
  qint64 raw = 0;
  switch (tipo) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      return Money::FromLargeInt(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) return Money();
      // The shortest text that reads back as D, so 6.005 stored as a double rounds as 6.005.
      return LeerDecimal(QString::number(d, 'g', 15), 2, &raw) ? Money::FromRaw(raw) : Money();
    }
    default: {
      if (LeerDecimal(v.toString(), 2, &raw)) return Money::FromRaw(raw);
      bool ok = false;
      const double d = v.toDouble(&ok);
      return ok && std::isfinite(d) && LeerDecimal(QString::number(d, 'g', 15), 2, &raw) ? Money::FromRaw(raw) : Money();
    }
  }
}

Money Money::FromString(const QString& text, bool* ok) {
  qint64 raw = 0;
  const bool leido = LeerDecimal(text, 4, &raw);
  if (ok) *ok = leido;
  return leido ? FromRaw(raw) : Money();
}

Money Money::FromDouble(double value) {
  if (!std::isfinite(value)) return Money();
  // llround takes halves away from zero, unlike the half-to-even division used elsewhere.
  return FromRaw(qint64(std::llround(value * Scale)));
}

Money Money::Round(int decimals) const {
  decimals = qBound(0, decimals, 4);
  qint64 step = kPow10[4 - decimals];
  return FromRaw(DivRoundHalfEven(raw_, step) * step);
}

QString Money::ToString(int decimals, QChar decimalSeparator) const {
  decimals = qBound(0, decimals, 4);
  qint64 scaled = DivRoundHalfEven(raw_, kPow10[4 - decimals]);
  // Taken after rounding, so -0.001 at two decimals gives "0.00" with no minus.
  bool negative = scaled < 0;
  quint64 a = negative ? quint64(-scaled) : quint64(scaled);
  quint64 den = quint64(kPow10[decimals]);
  QString out = QString::number(a / den);
  if (decimals > 0)
    out += decimalSeparator + QStringLiteral("%1").arg(a % den, decimals, 10, QLatin1Char('0'));
  return negative ? QLatin1Char('-') + out : out;
}

QString Money::ToPlainString() const {
  QString s = ToString(4);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    // The point stops the zero trimming, so "10.0000" ends as "10" and not "1".
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return s;
}

Money Money::operator*(Money o) const {
  // raw*raw is in 1/10^8; back to 1/10^4 in one rounding step.
  return FromRaw(qint64(DivRoundHalfEven(__int128(raw_) * o.raw_, Scale)));
}

Money Money::operator/(Money o) const {
  if (o.raw_ == 0) throw std::domain_error("Money division by zero");
  // Scaling the dividend first keeps four decimals: 1 / 3 is 10000 * 10000 / 30000, raw 3333.
  return FromRaw(qint64(DivRoundHalfEven(__int128(raw_) * Scale, o.raw_)));
}

Money Money::operator/(qint64 n) const {
  if (n == 0) throw std::domain_error("Money division by zero");
  return FromRaw(qint64(DivRoundHalfEven(__int128(raw_), n)));
}
