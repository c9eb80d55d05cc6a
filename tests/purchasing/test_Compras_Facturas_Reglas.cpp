// The supplier invoice's arithmetic against figures worked by hand: a line's base and total,
// the totals with both discounts and the breakdown by rate pair, the due dates of each kind of
// payment form and the state a save writes.
#include <gtest/gtest.h>

#include "purchasing/core/Compras_Facturas_Reglas.h"

using namespace FacturasCompra;

namespace {

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

TEST(FacturasCompraReglas, LaLineaRedondeaBaseYTotalUnaVezCadaUno) {
  struct Caso {
    qint64 unidades;
    const char *precio, *dto, *iva, *re, *base, *total;
  };
  const Caso casos[] = {
      // 2 × 10 × 95 / 100 = 19.00; 19 × 121 / 100 = 22.99
      {2, "10", "5", "21", "0", "19.00", "22.99"},
      // 3 × 12.345 × 90 / 100 = 33.3315 -> 33.33; 33.33 × 121 / 100 = 40.3293 -> 40.33
      {3, "12.345", "10", "21", "0", "33.33", "40.33"},
      // 0.125 is a tie: halves go to even
      {1, "0.125", "0", "0", "0", "0.12", "0.12"},
      // 10 × (10 + 100 + 5.2) / 100 = 11.52
      {1, "10", "0", "10", "5.2", "10.00", "11.52"},
      // a returned unit is negative
      {-1, "30", "0", "21", "0", "-30.00", "-36.30"},
  };
  for (const Caso& c : casos) {
    const TImportesLinea r = ImportesLinea(c.unidades, M(c.precio), M(c.dto), M(c.iva), M(c.re));
    EXPECT_EQ(r.base, M(c.base)) << c.precio;
    EXPECT_EQ(r.total, M(c.total)) << c.precio;
  }
}

TEST(FacturasCompraReglas, LosDescuentosSeAplicanALaBaseYAlTotalConIva) {
  // Base 100 and total 121 with 5 % commercial and 2 % prompt-payment discount.
  const TTotales t = CalcularTotales({{M("100"), M("121"), M("21"), M("0")}}, M("5"), M("2"));
  EXPECT_EQ(t.dto, M("8.47"));  // 7 × 121 / 100
  EXPECT_EQ(t.base, M("93.00"));
  EXPECT_EQ(t.iva, M("19.53"));
  EXPECT_EQ(t.recargo, M("0"));
  EXPECT_EQ(t.total, M("112.53"));
  ASSERT_EQ(t.desglose.size(), 1u);
  EXPECT_EQ(t.desglose[0], (TTipo{M("21"), M("0"), M("93.00"), M("19.53"), M("0")}));
}

TEST(FacturasCompraReglas, ElDesgloseTieneUnaFilaPorParDeTipos) {
  const TLinea a{M("100"), M("121"), M("21"), M("0")};
  const TLinea b{M("50"), M("60.50"), M("21"), M("0")};
  const TLinea c{M("200"), M("230.40"), M("10"), M("5.2")};
  const TTotales t = CalcularTotales({a, b, c}, M("0"), M("0"));
  ASSERT_EQ(t.desglose.size(), 2u);
  EXPECT_EQ(t.desglose[0], (TTipo{M("21"), M("0"), M("150.00"), M("31.50"), M("0")}));
  EXPECT_EQ(t.desglose[1], (TTipo{M("10"), M("5.2"), M("200.00"), M("20.00"), M("10.40")}));
  EXPECT_EQ(t.base, M("350.00"));
  EXPECT_EQ(t.iva, M("51.50"));
  EXPECT_EQ(t.recargo, M("10.40"));
  EXPECT_EQ(t.total, M("411.90"));

  const TTotales sinC = CalcularTotales({a, b}, M("0"), M("0"));
  ASSERT_EQ(sinC.desglose.size(), 1u);
  EXPECT_EQ(sinC.total, M("181.50"));
}

TEST(FacturasCompraReglas, LaBaseEsLaSumaDeLasBasesDelDesglose) {
  // 3 % of discount on bases 0.50 and 0.50 at two rates: each share is 0.485 -> 0.48 (to
  // even), so the declared bases add 0.96 while 97 % of the sum would be 0.97.
  const TTotales t = CalcularTotales({{M("0.50"), M("0.61"), M("21"), M("0")}, {M("0.50"), M("0.55"), M("10"), M("0")}},
                                     M("3"), M("0"));
  ASSERT_EQ(t.desglose.size(), 2u);
  EXPECT_EQ(t.desglose[0].base + t.desglose[1].base, t.base);
  EXPECT_EQ(t.base, M("0.96"));
  EXPECT_EQ(t.total, t.base + t.iva + t.recargo);
}

TEST(FacturasCompraReglas, VencimientosDeCadaFormaDePago) {
  struct Caso {
    qint64 forma;
    std::optional<int> plazos;
    QDate fecha;
    const char* total;
    std::vector<TVencimiento> esperados;
  };
  const QDate viernes(2026, 1, 2);
  const Caso casos[] = {
      {7, 3, QDate(2026, 3, 10), "100",
       {{QDate(2026, 4, 10), M("33.33")}, {QDate(2026, 5, 10), M("33.33")}, {QDate(2026, 6, 10), M("33.34")}}},
      // Each instalment from the invoice date; a day beyond the month's end is its last day.
      {7, 3, QDate(2026, 1, 31), "100",
       {{QDate(2026, 2, 28), M("33.33")}, {QDate(2026, 3, 31), M("33.33")}, {QDate(2026, 4, 30), M("33.34")}}},
      {kFormaContado, 1, viernes, "55.10", {{viernes, M("55.10")}}},
      // The first Friday strictly after the date.
      {kFormaProximoViernes, 1, viernes, "20", {{QDate(2026, 1, 9), M("20")}}},
      {kFormaProximoViernes, 1, QDate(2026, 1, 3), "20", {{QDate(2026, 1, 9), M("20")}}},
      {kFormaProximoViernes, 1, QDate(2026, 1, 8), "20", {{QDate(2026, 1, 9), M("20")}}},
      // No instalments: one due date on the invoice date.
      {8, 0, viernes, "12", {{viernes, M("12")}}},
      {8, std::nullopt, viernes, "12", {{viernes, M("12")}}},
      // A credit: the last takes the rest.
      {7, 2, viernes, "-0.05", {{QDate(2026, 2, 2), M("-0.02")}, {QDate(2026, 3, 2), M("-0.03")}}},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(CalcularVencimientos(c.forma, c.plazos, c.fecha, M(c.total)), c.esperados)
        << c.forma << " " << c.fecha.toString(Qt::ISODate).toStdString();
}

TEST(FacturasCompraReglas, ElEstadoSigueALosVencimientos) {
  struct Caso {
    int estado;
    const char* total;
    std::vector<TEstadoVencimiento> vencimientos;
    int esperado;
  };
  const Caso casos[] = {
      {kEstadoPendiente, "100", {{M("100"), true}}, kEstadoPagada},
      {kEstadoPendiente, "100", {{M("50"), true}, {M("50"), false}}, kEstadoPendiente},
      {kEstadoPagada, "100", {{M("100"), false}}, kEstadoPendiente},
      // Paid but no longer adding up to the total.
      {kEstadoPagada, "120", {{M("100"), true}}, kEstadoPendiente},
      {kEstadoPendiente, "0", {}, kEstadoPagada},
      {kEstadoPendiente, "100", {}, kEstadoPendiente},
      {kEstadoDevuelta, "100", {{M("100"), true}}, kEstadoDevuelta},
  };
  for (const Caso& c : casos) EXPECT_EQ(EstadoAlGuardar(c.estado, M(c.total), c.vencimientos), c.esperado) << c.total;
}

}  // namespace
