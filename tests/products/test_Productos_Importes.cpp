// The price triangle: cost, margin and sale price with VAT.
#include <gtest/gtest.h>

#include "products/core/Productos_Importes.h"
#include "tests/products/FuentePrueba.h"

#include <cmath>

namespace {

using OM = std::optional<Money>;
using OD = std::optional<double>;
// Amounts are optional so that an empty box and a box holding 0 stay different: the first can be
// calculated, the second counts as filled in.
OM M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }
const OM Vacio;

// The three amounts go in, the function says which one it calculated, and the Esperado fields hold
// all three as they must be afterwards.
struct Caso {
  const char* nombre;
  OM iva, pvc, pvp;
  OD margen;
  TImporteCalculado calculado;
  OM pvcEsperado, pvpEsperado;
  OD margenEsperado;
};

TEST(CalcularImportsProducteTest, FillsTheOneEmptyAmount) {
  // The rule is sale = cost x (1 + margin/100) x (1 + VAT/100), so 10 x 2 x 1.21 = 24.20. Solved
  // for the cost, 100 / (1.30 x 1.21) = 63.572, stored as 63.57. A half cent goes to the even
  // side: 0.25 / 2 = 0.125 gives 0.12. A margin or VAT of -100 makes the divisor zero and is
  // refused.
  const Caso casos[] = {
      {"sale price", M("21"), M("10"), Vacio, 100, TImporteCalculado::Venta, M("10"), M("24.20"), 100},
      {"cost", M("21"), Vacio, M("24.20"), 100, TImporteCalculado::Coste, M("10"), M("24.20"), 100},
      {"margin", M("21"), M("10"), M("24.20"), std::nullopt, TImporteCalculado::Margen, M("10"), M("24.20"), 100},
      {"sale rounded to cents", M("21"), M("9.99"), Vacio, 35, TImporteCalculado::Venta, M("9.99"), M("16.32"), 35},
      {"cost rounded to cents", M("21"), Vacio, M("100"), 30, TImporteCalculado::Coste, M("63.57"), M("100"), 30},
      {"cost rounded half to even", Vacio, Vacio, M("0.25"), 100, TImporteCalculado::Coste, M("0.12"), M("0.25"), 100},
      {"margin not rounded", M("21"), M("10"), M("25"), std::nullopt, TImporteCalculado::Margen, M("10"), M("25"),
       25.0 * 10000 / 1210 - 100},
      {"empty VAT is 0 %", Vacio, M("10"), Vacio, 50, TImporteCalculado::Venta, M("10"), M("15"), 50},
      {"all present, inconsistent", M("21"), M("10"), M("99"), 5, TImporteCalculado::Ninguno, M("10"), M("99"), 5},
      {"sale price 0", M("21"), Vacio, M("0"), 30, TImporteCalculado::Ninguno, Vacio, M("0"), 30},
      {"cost 0", M("21"), M("0"), Vacio, 30, TImporteCalculado::Ninguno, M("0"), Vacio, 30},
      {"margin 0 derives no price", M("21"), M("10"), Vacio, 0, TImporteCalculado::Ninguno, M("10"), Vacio, 0},
      {"cost first: both prices empty", M("21"), Vacio, Vacio, 30, TImporteCalculado::Ninguno, Vacio, Vacio, 30},
      {"margin -100 refused", M("21"), Vacio, M("10"), -100, TImporteCalculado::Rechazado, Vacio, M("10"), -100},
      {"VAT -100 refused for cost", M("-100"), Vacio, M("10"), 30, TImporteCalculado::Rechazado, Vacio, M("10"), 30},
      {"VAT -100 refused for margin", M("-100"), M("5"), M("10"), std::nullopt, TImporteCalculado::Rechazado, M("5"),
       M("10"), std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The function writes into its arguments, so each row works on copies. Rows that calculate
    // nothing must get back exactly what they put in.
    OM pvc = c.pvc, pvp = c.pvp;
    OD margen = c.margen;
    const TResultadoImportes r = CalcularImportsProducte(c.iva, pvc, pvp, margen);
    EXPECT_EQ(r.calculado, c.calculado);
    // An error text comes with a refusal and with nothing else. Having nothing to calculate is not
    // an error.
    EXPECT_EQ(r.error.isEmpty(), c.calculado != TImporteCalculado::Rechazado);
    EXPECT_EQ(pvc, c.pvcEsperado) << (pvc ? pvc->ToString(4).toStdString() : "empty");
    EXPECT_EQ(pvp, c.pvpEsperado) << (pvp ? pvp->ToString(4).toStdString() : "empty");
    ASSERT_EQ(margen.has_value(), c.margenEsperado.has_value());
    // The margin is not rounded to cents, so it is compared within a small tolerance: 25 / 12.10
    // gives about 106.61 %.
    if (margen) { EXPECT_NEAR(*margen, *c.margenEsperado, 1e-9); }
  }
}

TEST(CalcularImportsProducteTest, LargeAmountsKeepTheirCents) {
  // The sale price starts empty, which makes it the amount to calculate. The result has eleven
  // digits and must still be right in the last one.
  OM pvc = M("123456789.99"), pvp;
  OD margen = 35;
  CalcularImportsProducte(M("21"), pvc, pvp, margen);
  // 123456789.99 x 135 x 121 / 10000 = 201666666.448665
  EXPECT_EQ(pvp, M("201666666.45"));
}

TEST(AplicarPreusMarcaTest, TakesTheBrandsPricesOrLeavesTheOutputs) {
  TFuentePrueba f;
  // The brand's three values are stored as an amount, a number and a text in turn, and each must
  // be read correctly.
  f.Fila("cdsMarcas", 1, "MAR_PVC_FIJO", QVariant::fromValue(*M("12.5")));
  f.Fila("cdsMarcas", 1, "MAR_PVP_FIJO", 30.25);
  f.Fila("cdsMarcas", 1, "MAR_MARGEN_COMERCIAL", QStringLiteral("40.00"));
  // A brand that exists with null prices is still found and gives zeros, unlike a brand that does
  // not exist.
  f.Fila("cdsMarcas", 2, "MAR_PVC_FIJO", QVariant());
  f.Fila("cdsMarcas", 2, "MAR_PVP_FIJO", QVariant());
  f.Fila("cdsMarcas", 2, "MAR_MARGEN_COMERCIAL", QVariant());
  struct CasoMarca { qint64 marca; bool encontrada; Money pvc, pvp; int margen; };
  const CasoMarca casos[] = {
      {1, true, *M("12.5"), *M("30.25"), 40},
      {2, true, Money(), Money(), 0},
      {3, false, Money(7), Money(8), 9},  // untouched
  };
  for (const CasoMarca& c : casos) {
    // The outputs start at 7, 8 and 9, values no brand here has, so both overwriting with zeros
    // and leaving them alone can be seen.
    Money pvc(7), pvp(8);
    int margen = 9;
    EXPECT_EQ(AplicarPreusMarca(f, c.marca, M("21"), pvc, pvp, margen), c.encontrada) << c.marca;
    EXPECT_EQ(pvc, c.pvc) << c.marca;
    EXPECT_EQ(pvp, c.pvp) << c.marca;
    EXPECT_EQ(margen, c.margen) << c.marca;
  }
}

}  // namespace
