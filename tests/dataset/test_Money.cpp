// Money: text in both decimal separators, four decimals kept by * and /, cents by Round2 and
// MulDiv, halves to even.
#include <gtest/gtest.h>

#include <QVariant>

#include "dataset/Money.h"

// Pins down the arithmetic of Money, whose Raw() is the amount times 10000: parsing, printing, the
// operators, rounding to cents or to four decimals, and conversion from and to QVariant. Most
// expected values are themselves parsed from text, so the other tests lean on the parsing checked
// first. Exact halves go to the even digit, and dividing by zero throws std::domain_error.
TEST(Money, ParsesAndPrints) {
  struct Case { const char* text; qint64 raw; bool ok; };
  // With both separators present the later one marks the decimals, so 1.234,56 and 1,234.56 give
  // the same raw value. Digits beyond the fourth decimal are rounded: 0.00005 is half a raw unit
  // and falls to 0, 0.00015 is one and a half and goes to 2.
  const Case cases[] = {
      {"12,5", 125000, true},      {"12.5", 125000, true},    {"-0,25", -2500, true},
      {"1.234,56", 12345600, true}, {"1,234.56", 12345600, true}, {"0.00005", 0, true},
      {"0.00015", 2, true},         {" 7 ", 70000, true},      {"abc", 0, false},
      {"1,2,3x", 0, false},         {"", 0, false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    Money m = Money::FromString(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    // Only a successful parse has its value checked; for the failing texts the flag alone counts.
    if (c.ok) { EXPECT_EQ(m.Raw(), c.raw) << c.text; }
  }
  EXPECT_EQ(Money::FromString("1234.5").ToString(2), "1234.50");
  // -3.005 is 300.5 cents below zero, an exact half, so it goes to the even 300.
  EXPECT_EQ(Money::FromString("-3.005").ToString(2, QLatin1Char(',')), "-3,00");
  EXPECT_EQ(Money::FromString("12.3400").ToPlainString(), "12.34");
  // The excess far beyond the fourth decimal, typical of binary fractions, disappears when the
  // double is rounded to raw units.
  EXPECT_EQ(Money::FromDouble(12.345600000000001).Raw(), 123456);
}

TEST(Money, KeepsFourDecimalsAfterMultiplyAndDivide) {
  auto m = [](const char* s) { return Money::FromString(s); };
  // 12.5 cents go down to the even 12, and 13.5 cents in the next line go up to the even 14.
  EXPECT_EQ(m("0.125").Round2(), m("0.12"));
  EXPECT_EQ(m("0.135").Round2(), m("0.14"));
  EXPECT_EQ(m("-0.125").Round2(), m("-0.12"));
  // Products and quotients keep four decimals (these used to be cut to cents at each step:
  // 5.02, 5.04, 33.33, 0.02, 0.12); cents come only from Round2.
  EXPECT_EQ(m("10.05") * m("0.5"), m("5.025"));
  EXPECT_EQ((m("10.05") * m("0.5")).Round2(), m("5.02"));  // 5.025 -> even
  EXPECT_EQ(m("10.07") * m("0.5"), m("5.035"));
  EXPECT_EQ(m("19.99") * 3, m("59.97"));
  EXPECT_EQ(m("1.2345") * 3, m("3.7035"));        // whole factors are exact
  EXPECT_EQ(m("100") / 3, m("33.3333"));          // 33.33333...
  EXPECT_EQ(m("200") / 3, m("66.6667"));          // 66.66666...
  EXPECT_EQ(m("0.05") / 2, m("0.025"));
  EXPECT_EQ(m("1") / m("8"), m("0.125"));
  EXPECT_EQ(m("1") / m("32"), m("0.0312"));       // 0.03125 -> even at the fourth
  EXPECT_EQ(m("3") / m("32"), m("0.0938"));       // 0.09375 -> even at the fourth
  EXPECT_EQ(m("0.0001") * m("0.5"), Money());     // 0.00005 -> even (0)
  EXPECT_EQ(m("0.0003") * m("0.5"), m("0.0002")); // 0.00015 -> even
  EXPECT_EQ(m("-0.0003") * m("0.5"), m("-0.0002"));
  EXPECT_EQ(m("0.1") + m("0.2"), m("0.3"));
  // A whole divisor and a Money divisor are separate overloads, so each has its zero checked.
  EXPECT_THROW(m("1") / 0, std::domain_error);
  EXPECT_THROW(m("1") / Money(), std::domain_error);
  // (100 - 12.5) * 45.50 / 100 = 39.8125 exactly; the total to cents is 39.81.
  EXPECT_EQ((m("100") - m("12.5")) * m("45.50") / 100, m("39.8125"));
  EXPECT_LT(m("-1"), m("0.0001"));
}

TEST(Money, TravelsInQVariant) {
  QVariant v = QVariant::fromValue(Money::FromString("3,75"));
  EXPECT_EQ(v.value<Money>(), Money::FromString("3.75"));
  // The text form has a point although the value was parsed with a comma. QVariant can turn a type
  // of its user into text or a double only through registered conversions, which this line and the
  // next exercise.
  EXPECT_EQ(v.toString(), "3.75");
  EXPECT_DOUBLE_EQ(v.toDouble(), 3.75);
}

TEST(Money, MulDivRoundsOnceHalfToEven) {
  auto m = [](const char* s) { return Money::FromString(s); };
  // 10.05 * 112.5 / 100 = 11.30625 -> 11.31; 10.00 * 100.25 / 100 = 10.025 -> 10.02 (even).
  EXPECT_EQ(Money::MulDiv(m("10.05"), m("112.5"), m("100")), m("11.31"));
  EXPECT_EQ(Money::MulDiv(m("10"), m("100.25"), m("100")), m("10.02"));
  // The exact result is 10.035, or 1003.5 cents, which goes up to the even 1004, whereas the
  // 1002.5 cents of the line above go down.
  EXPECT_EQ(Money::MulDiv(m("10"), m("100.35"), m("100")), m("10.04"));
  EXPECT_EQ(Money::MulDiv(m("-10"), m("100.25"), m("100")), m("-10.02"));
  EXPECT_THROW(Money::MulDiv(m("1"), m("1"), Money()), std::domain_error);
  // The same to four decimals: 11.30625 -> 11.3062 (even); 1 * 1 / 3 = 0.3333.
  EXPECT_EQ(Money::MulDiv4(m("10.05"), m("112.5"), m("100")), m("11.3062"));
  EXPECT_EQ(Money::MulDiv4(m("10.05"), m("112.7"), m("100")), m("11.3264"));  // 11.32635 -> even
  EXPECT_EQ(Money::MulDiv4(m("1"), m("1"), m("3")), m("0.3333"));
  EXPECT_EQ(Money::MulDiv4(m("-1"), m("2"), m("3")), m("-0.6667"));
  EXPECT_THROW(Money::MulDiv4(m("1"), m("1"), Money()), std::domain_error);
  // 2.5 takes the even 2, 3.5 the even 4 and -2.5 the even -2, so the sign does not change the
  // rule.
  EXPECT_EQ(Money::DivRoundHalfEven(5, 2), 2);
  EXPECT_EQ(Money::DivRoundHalfEven(7, 2), 4);
  EXPECT_EQ(Money::DivRoundHalfEven(-5, 2), -2);
}

TEST(Money, FromVariants) {
  EXPECT_EQ(VariantAMoneda(QVariant()), Money());
  EXPECT_EQ(VariantAMoneda(QVariant::fromValue(Money::FromString("3,75"))), Money::FromString("3.75"));
  EXPECT_EQ(VariantAMoneda(QVariant(QStringLiteral("1.234,56"))), Money::FromString("1234.56"));
  // Unreadable text becomes zero with no sign of failure; code that must tell it from a real 0
  // needs FromString and its ok flag.
  EXPECT_EQ(VariantAMoneda(QVariant(QStringLiteral("x"))), Money());
  EXPECT_EQ(VariantAMoneda(QVariant(qint64(12))), Money(12));
  EXPECT_EQ(VariantAMoneda(QVariant(2.5)), Money::FromString("2.5"));
}

// Every way in is rounded once to cents, halves to even.
TEST(Money, FromVariantsRoundsToCents) {
  // 1.0050001 lies just above the half and gives 1.01; cutting it to four decimals first would
  // leave 1.0050, an exact half, and give 1.00. A Money inside the variant is rounded too, from
  // 2.345 to 2.34.
  struct Caso { QVariant valor; const char* esperado; } casos[] = {
      {QVariant(QStringLiteral("6.005")), "6.00"},     {QVariant(QStringLiteral("6,015")), "6.02"},
      {QVariant(QStringLiteral("1.0050001")), "1.01"}, {QVariant(QStringLiteral("-2,345")), "-2.34"},
      {QVariant(6.005), "6.00"},                        {QVariant(12.3456), "12.35"},
      {QVariant::fromValue(Money::FromString("2.345")), "2.34"}, {QVariant(QStringLiteral("1.234,565")), "1234.56"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(VariantAMoneda(c.valor), Money::FromString(QString::fromLatin1(c.esperado))) << c.valor.toString().toStdString();
}
