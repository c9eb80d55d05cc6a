// The corporate proforma invoice's arithmetic against figures worked by hand: a line's base and
// total, the overall discount and the breakdown by rate pair, and the due dates of a term.
#include <gtest/gtest.h>

#include "customers/CC_Factura_Reglas.h"

using namespace FacturasCC;

namespace {

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

TEST(FacturasCCReglas, LaLineaRedondeaBaseYTotalUnaVezCadaUno) {
  struct Caso {
    qint64 unidades;
    const char *precio, *dto, *iva, *re, *base, *total;
  };
  const Caso casos[] = {
      // 2 × 10 × 95 / 100 = 19.00; 19 × 121 / 100 = 22.99
      {2, "10", "5", "21", "0", "19.00", "22.99"},
      // 3 × 12.35 × 90 / 100 = 33.345 -> 33.34 (halves to even); 33.34 × 121 / 100 = 40.3414 -> 40.34
      {3, "12.35", "10", "21", "0", "33.34", "40.34"},
      // a surcharge with decimals keeps them: 100 × 126.2 / 100
      {1, "100", "0", "21", "5.2", "100.00", "126.20"},
      // a returned unit is negative
      {-1, "30", "0", "21", "0", "-30.00", "-36.30"},
      // a discount with decimals: 1 × 80 × 87.5 / 100 = 70; 70 × 1.1 = 77
      {1, "80", "12.5", "10", "0", "70.00", "77.00"},
  };
  for (const Caso& c : casos) {
    const TImportesLinea r = ImportesLinea(c.unidades, M(c.precio), M(c.dto), M(c.iva), M(c.re));
    EXPECT_EQ(r.base, M(c.base)) << c.precio;
    EXPECT_EQ(r.total, M(c.total)) << c.precio;
  }
}

TEST(FacturasCCReglas, ElDescuentoSeTomaSobreLosTotalesConImpuestos) {
  const TTotales t = CalcularTotales({{M("100"), M("121"), M("21"), M("0")}}, M("10"));
  EXPECT_EQ(t.dto, M("12.10"));
  EXPECT_EQ(t.base, M("90.00"));
  EXPECT_EQ(t.iva, M("18.90"));
  EXPECT_EQ(t.recargo, M("0"));
  EXPECT_EQ(t.total, M("108.90"));
  ASSERT_EQ(t.desglose.size(), 1u);
  EXPECT_EQ(t.desglose[0], (TTipo{M("21"), M("0"), M("90.00"), M("18.90"), M("0")}));
}

TEST(FacturasCCReglas, ElDesgloseTieneUnaFilaPorParDeTiposYPierdeLaQueYaNoSeUsa) {
  const TLinea a{M("100"), M("121"), M("21"), M("0")};
  const TLinea b{M("50"), M("60.50"), M("21"), M("0")};
  const TLinea c{M("100"), M("126.20"), M("21"), M("5.2")};
  const TTotales t = CalcularTotales({a, b, c}, M("0"));
  ASSERT_EQ(t.desglose.size(), 2u);
  EXPECT_EQ(t.desglose[0], (TTipo{M("21"), M("0"), M("150.00"), M("31.50"), M("0")}));
  // 5.2 % of 100.00 is 5.20
  EXPECT_EQ(t.desglose[1], (TTipo{M("21"), M("5.2"), M("100.00"), M("21.00"), M("5.20")}));
  EXPECT_EQ(t.base, M("250.00"));
  EXPECT_EQ(t.iva, M("52.50"));
  EXPECT_EQ(t.recargo, M("5.20"));
  EXPECT_EQ(t.total, M("307.70"));

  const TTotales sin = CalcularTotales({a, b}, M("0"));
  ASSERT_EQ(sin.desglose.size(), 1u);
  EXPECT_EQ(sin.recargo, M("0"));
  EXPECT_EQ(sin.total, M("181.50"));
}

TEST(FacturasCCReglas, LaBaseEsLaSumaDelDesgloseAunqueRedondearLaSumaDieraOtra) {
  // Three lines of base 10.05 and total 12.16 with 10 %: each share 9.045 -> 9.04, 27.12 in all,
  // where 90 % of 30.15 would be 27.135 -> 27.14.
  const TLinea l{M("10.05"), M("12.16"), M("21"), M("0")};
  const TTotales t = CalcularTotales({l, l, l}, M("10"));
  ASSERT_EQ(t.desglose.size(), 1u);
  EXPECT_EQ(t.desglose[0].base, M("27.12"));
  EXPECT_EQ(t.base, M("27.12"));
  EXPECT_EQ(t.iva, M("5.70"));     // 27.12 × 21 / 100 = 5.6952
  EXPECT_EQ(t.total, M("32.82"));  // what the breakdown adds up to
  EXPECT_EQ(t.dto, M("3.65"));     // 10 % of 36.48 = 3.648
}

TEST(FacturasCCReglas, LosVencimientosReparten) {
  struct Caso {
    qint64 forma;
    int plazos;
    QDate fecha;
    const char* total;
    std::vector<TVencimiento> esperados;
  };
  const QDate enero(2026, 1, 31);
  const Caso casos[] = {
      // the end of the shorter months
      {3, 3, enero, "100", {{QDate(2026, 2, 28), M("33.33")}, {QDate(2026, 3, 31), M("33.33")},
                            {QDate(2026, 4, 30), M("33.34")}}},
      // term 1: every instalment on the invoice date
      {kFormaContado, 3, enero, "100", {{enero, M("33.33")}, {enero, M("33.33")}, {enero, M("33.34")}}},
      // 100.01 / 2 = 50.005 -> 50.00, the last takes the rest
      {2, 2, QDate(2026, 5, 15), "100.01", {{QDate(2026, 6, 15), M("50.00")}, {QDate(2026, 7, 15), M("50.01")}}},
      {2, 1, QDate(2026, 5, 15), "80", {{QDate(2026, 6, 15), M("80")}}},
      // a term without instalments gives none
      {2, 0, QDate(2026, 5, 15), "80", {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(CalcularVencimientos(c.forma, c.plazos, c.fecha, M(c.total)), c.esperados)
      << c.forma << " " << c.plazos << " " << c.total;
}

}  // namespace
