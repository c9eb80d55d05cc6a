// The price table's arithmetic: what the surcharged grid shows and what a choice on it returns.
#include <gtest/gtest.h>

#include "dataset/Money.h"
#include "products/Tarifas_Tarifa_Importes.h"

namespace {

// A null text becomes "no amount", which is different from zero. The tables use it for a missing
// price, percentage or supplement; columns dereferenced with * must therefore hold a text.
std::optional<Money> M(const char* s) {
  if (!s) return std::nullopt;
  return Money::FromString(QString::fromLatin1(s));
}

// Checks three results of one calculation: the total shown, the price returned and the supplement
// returned. When a price and a supplement exist, the first is the sum of the other two.
TEST(ImportesTarifa, ShownAndReturnedAmounts) {
  struct Caso {
    const char* pvp; int recargo; const char* fijo; qint64 sxp; const char* sxpPvp; const char* sxpPct;
    const char* mostrado; const char* precio; const char* suplemento; const char* porque;
  };
  // Each percentage is rounded before adding. For 0.25 with 10 % twice, each 0.025 becomes 0.02,
  // so the price is 0.27, the supplement 0.02 and the total 0.29; rounding the sum 0.30 at the end
  // would differ. Without a price the supplement keeps its fixed 12.00, as there is nothing to
  // take 5 % of.
  const Caso casos[] = {
      {"60", 10, "1.50", 7, "12", "5", "82.50", "67.50", "15.00", "the worked example"},
      {"60", 10, "1.50", -1, "0", nullptr, "67.50", "67.50", nullptr, "(ninguno): no supplement terms, none returned"},
      {"60", 0, "0", -1, "0", nullptr, "60.00", "60.00", nullptr, "no surcharge: the maker's price"},
      {"45.3333", 0, "0", -1, "0", nullptr, "45.3333", "45.3333", nullptr, "the price itself is not rounded"},
      {"60.05", 10, "0", -1, "0", nullptr, "66.05", "66.05", nullptr, "a surcharge of 6.005 rounds half to even"},
      {"0.25", 10, "0", 3, "0", "10", "0.29", "0.27", "0.02", "2.5 cents to the even 2, both terms"},
      {nullptr, 10, "1.50", 7, "12", "5", nullptr, nullptr, "12.00", "an empty price: nothing shown, no price"},
      {"60", 10, "1.50", 7, "12", nullptr, "79.50", "67.50", "12.00", "a supplement without percentage"},
      {"-20", 10, "0", -1, "0", nullptr, "-22.00", "-22.00", nullptr, "a negative price"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    // The key -1 marks "no supplement", and its result is then empty instead of 0.00.
    TSuplementoTarifa s{c.sxp, *M(c.sxpPvp), M(c.sxpPct)};
    const TImportesTarifa r = CalcularImportesTarifa(M(c.pvp), {c.recargo, *M(c.fijo)}, s);
    EXPECT_EQ(r.conRecargosSuplementos, M(c.mostrado));
    EXPECT_EQ(r.precio, M(c.precio));
    EXPECT_EQ(r.suplemento, M(c.suplemento));
  }
}

TEST(ImportesTarifa, PercentageIsRoundedOnceToTheCent) {
  struct Caso { const char* importe; const char* pct; const char* esperado; };
  // Exact halves go to the even cent and the sign does not alter that: -6.005 gives -6.00, just as
  // 6.005 gives 6.00.
  const Caso casos[] = {
      {"60.05", "10", "6.00"},     // 6.005: half, to the even cent
      {"60.15", "10", "6.02"},     // 6.015: half, to the even cent
      {"10.1495", "10", "1.01"},   // 1.01495: rounding to 4 decimals first would give 1.02
      {"33.3333", "15", "5.00"},   // 4.999995
      {"-60.05", "10", "-6.00"},
      {"100", "0", "0.00"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(PorcentajeRedondeado(*M(c.importe), *M(c.pct)), *M(c.esperado)) << c.importe << " x " << c.pct;
}

TEST(ImportesTarifa, VariantAMonedaRoundsToCentsHalfToEven) {
  // An empty variant counts as zero, and so does text that is not a number, as the last check
  // shows.
  EXPECT_EQ(VariantAMoneda(QVariant()), Money());
  EXPECT_EQ(VariantAMoneda(QStringLiteral("6.005")), *M("6.00"));
  // A decimal comma is read like a point.
  EXPECT_EQ(VariantAMoneda(QStringLiteral("6,015")), *M("6.02"));
  // The excess over the half is in the seventh decimal. Cutting to four decimals first would leave
  // 1.0050, which goes to the even 1.00.
  EXPECT_EQ(VariantAMoneda(QStringLiteral("1.0050001")), *M("1.01"));
  EXPECT_EQ(VariantAMoneda(QVariant::fromValue(*M("2.345"))), *M("2.34"));
  EXPECT_EQ(VariantAMoneda(7), *M("7"));
  EXPECT_EQ(VariantAMoneda(QStringLiteral("abc")), Money());
}

}  // namespace
