// The expense invoice's rules against cases worked by hand: the state from its dates with a
// fixed today, a slot's amount from its rate, and the totals of the slots.
#include <gtest/gtest.h>

#include "purchasing/core/Compras_Facturas_Gastos_Reglas.h"

using namespace FacturasGastos;

namespace {

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

TEST(FacturasGastosReglas, ElEstadoSaleDeLasFechas) {
  const QDate hoy(2026, 6, 15);
  struct Caso {
    int antes;
    QDate vencimiento, pago;
    int esperado;
  };
  const Caso casos[] = {
      {kEstadoPendiente, hoy.addDays(1), QDate(), kEstadoNoVencida},
      {kEstadoPendiente, hoy.addDays(1), hoy, kEstadoPagada},
      {kEstadoNoVencida, hoy.addDays(-1), QDate(), kEstadoPendiente},
      {kEstadoPendiente, hoy.addDays(-1), hoy.addDays(-3), kEstadoPagada},
      // Due today and unpaid: the state stays as it was.
      {kEstadoNoVencida, hoy, QDate(), kEstadoNoVencida},
      {kEstadoPendiente, hoy, QDate(), kEstadoPendiente},
      {kEstadoPagada, hoy, QDate(), kEstadoPagada},
      // No due date counts as past.
      {kEstadoNoVencida, QDate(), QDate(), kEstadoPendiente},
      {kEstadoPendiente, QDate(), hoy, kEstadoPagada},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(EstadoGasto(c.antes, c.vencimiento, c.pago, hoy), c.esperado)
        << c.vencimiento.toString(Qt::ISODate).toStdString() << " " << c.pago.toString(Qt::ISODate).toStdString();
}

TEST(FacturasGastosReglas, UnaRanuraSoloSeCalculaMientrasNoTieneImporte) {
  struct Caso {
    std::optional<Money> base, tasa, importe, esperado;
  };
  const Caso casos[] = {
      {M("100"), M("21"), std::nullopt, M("21.00")},
      // An amount already there stays, whatever the new rate.
      {M("100"), M("10"), M("21"), std::nullopt},
      {M("100"), M("10"), std::nullopt, M("10.00")},
      {std::nullopt, M("21"), std::nullopt, std::nullopt},
      {M("100"), std::nullopt, std::nullopt, std::nullopt},
      // 33.33 × 5.2 / 100 = 1.73316 -> 1.73; 0.50 × 5 / 100 = 0.025, a tie: to even
      {M("33.33"), M("5.2"), std::nullopt, M("1.73")},
      {M("0.50"), M("5"), std::nullopt, M("0.02")},
  };
  for (const Caso& c : casos) EXPECT_EQ(ImporteRanura(c.base, c.tasa, c.importe), c.esperado);
}

TEST(FacturasGastosReglas, LosTotalesSumanLasCuatroRanuras) {
  // 100 at 21 % with 5.2 % surcharge and 50 at 10 %.
  const TTotalesGasto t = TotalesGasto({TRanura{M("100"), M("21.00"), M("5.20")}, TRanura{M("50"), M("5.00"), std::nullopt},
                                        TRanura{}, TRanura{}});
  EXPECT_EQ(t, (TTotalesGasto{M("150.00"), M("31.20"), M("181.20")}));
  EXPECT_EQ(TotalesGasto({}), (TTotalesGasto{}));
}

}  // namespace
