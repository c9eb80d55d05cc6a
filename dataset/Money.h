#pragma once
// Fixed-point money: four decimals stored in a qint64, so totals never drift the way doubles
// do. Products and quotients keep four decimals (halves to even); cents come only where a
// figure is rounded to two decimals: Round2(), VariantAMoneda, MulDiv. A chained formula that
// ends in cents is worked as one fraction and rounded once (MulDiv, DivRoundHalfEven), since
// rounding each step, even at four decimals, can land a cent off.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <compare>

class Money {
 public:
  static constexpr qint64 Scale = 10000;

  constexpr Money() = default;
  constexpr Money(int units) : raw_(qint64(units) * Scale) {}
  static constexpr Money FromRaw(qint64 raw) { Money m; m.raw_ = raw; return m; }
  static Money FromLargeInt(qint64 units) { return FromRaw(units * Scale); }
  // Accepts "1234.5", "1234,5", "-0,25", "1.234,56" (the last separator is the decimal one
  // when both appear). More than four decimals are rounded half to even.
  static Money FromString(const QString& text, bool* ok = nullptr);
  // For values read through the driver as double: rounded to the nearest 1/10000.
  static Money FromDouble(double value);

  constexpr qint64 Raw() const { return raw_; }
  double ToDouble() const { return double(raw_) / Scale; }
  // Rounded half to even to the given decimals (0..4), "." as decimal separator.
  QString ToString(int decimals = 2, QChar decimalSeparator = QLatin1Char('.')) const;
  // Shortest text that keeps all four decimals ("12.5", "3", "0.0125"), for storing and binding.
  QString ToPlainString() const;

  // The one rounded division of money arithmetic: num / den on 128-bit integers, rounded half
  // to even (den not zero). Formulas over raw values (four decimals) divide once through it.
  static __int128 DivRoundHalfEven(__int128 num, __int128 den);
  // a * b / c rounded once to two decimals, halves to even; throws std::domain_error when c is zero.
  static Money MulDiv(Money a, Money b, Money c);
  // a * b / c rounded once to four decimals, halves to even; throws std::domain_error when c is zero.
  static Money MulDiv4(Money a, Money b, Money c);

  Money Round(int decimals) const;
  Money Round2() const { return Round(2); }
  bool IsZero() const { return raw_ == 0; }

  Money operator-() const { return FromRaw(-raw_); }
  Money operator+(Money o) const { return FromRaw(raw_ + o.raw_); }
  Money operator-(Money o) const { return FromRaw(raw_ - o.raw_); }
  Money& operator+=(Money o) { raw_ += o.raw_; return *this; }
  Money& operator-=(Money o) { raw_ -= o.raw_; return *this; }
  Money operator*(Money o) const;   // rounded to four decimals
  Money operator*(qint64 n) const { return FromRaw(raw_ * n); }  // exact
  Money operator*(int n) const { return *this * qint64(n); }
  Money operator/(Money o) const;   // rounded to four decimals; throws std::domain_error on zero
  Money operator/(qint64 n) const;  // rounded to four decimals; throws std::domain_error on zero
  Money operator/(int n) const { return *this / qint64(n); }
  Money& operator*=(Money o) { return *this = *this * o; }
  Money& operator/=(Money o) { return *this = *this / o; }

  friend constexpr bool operator==(Money a, Money b) { return a.raw_ == b.raw_; }
  friend constexpr std::strong_ordering operator<=>(Money a, Money b) { return a.raw_ <=> b.raw_; }

 private:
  qint64 raw_ = 0;
};

Q_DECLARE_METATYPE(Money)

// A value read from a dataset or a query as money rounded to cents, halves to even: null or
// invalid is 0; text as written ("12,5", "1.234,56", "6.005") read exactly and rounded once;
// whole numbers exactly; other numbers through their shortest decimal text.
Money VariantAMoneda(const QVariant& v);
