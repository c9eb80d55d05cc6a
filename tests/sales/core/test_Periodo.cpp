// The dates a sales list reads from its month and year: the four kinds of choice.
#include <gtest/gtest.h>

#include "frame/data/Globales.h"
#include "sales/core/Periodo.h"

namespace {

TEST(VentasPeriodo, EachChoiceOfYearAndMonthGivesItsDates) {
  struct Caso {
    int ano, mes;
    QDate desde, hasta;
  };
  const Caso casos[] = {
      {2024, 0, QDate(2024, 1, 1), QDate(2024, 12, 31)},
      {2024, 2, QDate(2024, 2, 1), QDate(2024, 2, 29)},  // a leap February
      {2023, 2, QDate(2023, 2, 1), QDate(2023, 2, 28)},
      {2023, 12, QDate(2023, 12, 1), QDate(2023, 12, 31)},
      {0, 5, FechaNula(), FechaNula()},
      {0, 0, FechaNula(), QDate(3000, 1, 1)},
  };
  for (const Caso& c : casos) {
    const Ventas::TPeriodoLista p = Ventas::PeriodoMesAno(c.ano, c.mes);
    EXPECT_EQ(p.desde, c.desde) << c.ano << "/" << c.mes;
    EXPECT_EQ(p.hasta, c.hasta) << c.ano << "/" << c.mes;
  }
  EXPECT_EQ(FechaNula(), QDate(1899, 12, 30));
}

}  // namespace
