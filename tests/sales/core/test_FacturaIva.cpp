// The invoices' common breakdown and instalments against figures worked by hand.
#include <gtest/gtest.h>

#include "sales/core/FacturaIva.h"

using namespace FacturaIva;

namespace {

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

TEST(FacturaIva, ElDesgloseRedondeaLaParteDeCadaLineaYSumaLoRedondeado) {
  struct Caso {
    const char* que;
    std::vector<TLinea> lineas;
    const char* dto;
    std::vector<TTipo> desglose;
    const char *importeDto, *base, *iva, *recargo, *total;
  };
  const Caso casos[] = {
      // Each 0.05 × 90 / 100 = 0.045 -> 0.04 (halves to even), so the base is 0.08, not
      // 0.10 × 0.9 = 0.09; VAT 0.08 × 21 % = 0.0168 -> 0.02; discount 10 % of 0.12 = 0.012 -> 0.01.
      {"parte por linea",
       {{M("0.05"), M("0.06"), M("21"), M("0")}, {M("0.05"), M("0.06"), M("21"), M("0")}},
       "10",
       {{M("21"), M("0"), M("0.08"), M("0.02"), M("0")}},
       "0.01", "0.08", "0.02", "0", "0.10"},
      // Same VAT, other surcharge: two rows in order of first appearance; 10 % of 21.69 = 2.169
      // -> 2.17; 5.05 × 0.9 = 4.545 -> 4.54, VAT 0.454 -> 0.45; 9.00 + 3.00 (2.997) = 12.00, VAT 2.52.
      {"dos tipos",
       {{M("10.00"), M("12.10"), M("21"), M("0")},
        {M("5.05"), M("5.56"), M("10"), M("0")},
        {M("3.33"), M("4.03"), M("21"), M("0")}},
       "10",
       {{M("21"), M("0"), M("12.00"), M("2.52"), M("0")}, {M("10"), M("0"), M("4.54"), M("0.45"), M("0")}},
       "2.17", "16.54", "2.97", "0", "19.51"},
      // A surcharge splits a rate: 100 at 21 + 5.2 and 50 at 21 alone.
      {"recargo",
       {{M("100"), M("126.20"), M("21"), M("5.2")}, {M("50"), M("60.50"), M("21"), M("0")}},
       "0",
       {{M("21"), M("5.2"), M("100"), M("21"), M("5.20")}, {M("21"), M("0"), M("50"), M("10.50"), M("0")}},
       "0", "150", "31.50", "5.20", "186.70"},
      {"sin lineas", {}, "15", {}, "0", "0", "0", "0", "0"},
  };
  for (const Caso& c : casos) {
    const TTotales t = CalcularTotales(c.lineas, M(c.dto));
    EXPECT_EQ(t.desglose, c.desglose) << c.que;
    EXPECT_EQ(t.dto, M(c.importeDto)) << c.que;
    EXPECT_EQ(t.base, M(c.base)) << c.que;
    EXPECT_EQ(t.iva, M(c.iva)) << c.que;
    EXPECT_EQ(t.recargo, M(c.recargo)) << c.que;
    EXPECT_EQ(t.total, M(c.total)) << c.que;
  }
}

TEST(FacturaIva, LosPlazosCaenCadaMesYElUltimoSeLlevaElResto) {
  struct Caso {
    int plazos;
    QDate fecha;
    const char* total;
    std::vector<TVencimiento> esperado;
  };
  const Caso casos[] = {
      // 100 / 3 = 33.33; the last takes 33.34; a 31st falls on each month's last day.
      {3, QDate(2026, 1, 31), "100",
       {{QDate(2026, 2, 28), M("33.33")}, {QDate(2026, 3, 31), M("33.33")}, {QDate(2026, 4, 30), M("33.34")}}},
      // 0.01 / 2 = 0.005 -> 0.00 (halves to even): the last takes the cent; a leap February.
      {2, QDate(2024, 1, 31), "0.01", {{QDate(2024, 2, 29), M("0")}, {QDate(2024, 3, 31), M("0.01")}}},
      // A negative total splits the same way: -10 / 4 = -2.50.
      {4, QDate(2026, 11, 15), "-10",
       {{QDate(2026, 12, 15), M("-2.50")},
        {QDate(2027, 1, 15), M("-2.50")},
        {QDate(2027, 2, 15), M("-2.50")},
        {QDate(2027, 3, 15), M("-2.50")}}},
      {0, QDate(2026, 5, 1), "50", {}},
      {-1, QDate(2026, 5, 1), "50", {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(PlazosMensuales(c.plazos, c.fecha, M(c.total)), c.esperado) << c.plazos;
}

}  // namespace
