// Default period and query parameters of the report windows.
#include <gtest/gtest.h>

#include "report/Periodo.h"

// Fixed days are passed in place of the clock, and the result must run from the first to the last
// day of the month before. 15 March 2023 gives 1 to 28 February, while in 2024 February ends on
// the 29th. 10 January 2024 steps back over the year to December 2023, and 31 March must not carry
// its day number into February.
TEST(Periodo, MesAnteriorCompleto) {
  struct Caso {
    QDate hoy, desde, hasta;
  };
  const Caso casos[] = {
      {QDate(2023, 3, 15), QDate(2023, 2, 1), QDate(2023, 2, 28)},
      {QDate(2024, 3, 15), QDate(2024, 2, 1), QDate(2024, 2, 29)},
      {QDate(2024, 1, 10), QDate(2023, 12, 1), QDate(2023, 12, 31)},
      {QDate(2024, 3, 31), QDate(2024, 2, 1), QDate(2024, 2, 29)},
      {QDate(2024, 5, 1), QDate(2024, 4, 1), QDate(2024, 4, 30)},
  };
  for (const Caso& c : casos) {
    const TPeriodoInforme p = PeriodoPorDefecto(c.hoy);
    // The day goes into the failure text, as the loop alone would not tell which row failed.
    EXPECT_EQ(p.desde, c.desde) << c.hoy.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(p.hasta, c.hasta) << c.hoy.toString(Qt::ISODate).toStdString();
  }
}

// Both limits become date-times at midnight, so HASTA is the start of its day.
TEST(Periodo, ParametrosYVariables) {
  const auto todas = DatosPeriodoInforme(QVariant(), "(Todas)", QDate(2024, 2, 1), QDate(2024, 2, 29), true);
  EXPECT_TRUE(todas.parametros["EMP_ID"].isNull());
  EXPECT_EQ(todas.variables["Empresa"].toString(), "(Todas)");
  EXPECT_EQ(todas.parametros["DESDE"].toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
  EXPECT_EQ(todas.parametros["HASTA"].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));

  // With the end date hidden the report covers exactly the start date.
  const auto dia = DatosPeriodoInforme(qint64(301), "Centro", QDate(2024, 6, 3), QDate(2024, 6, 30), false);
  EXPECT_EQ(dia.parametros["EMP_ID"].toLongLong(), 301);
  EXPECT_EQ(dia.parametros["HASTA"].toDateTime(), QDateTime(QDate(2024, 6, 3), QTime(0, 0)));
  EXPECT_EQ(dia.variables["Hasta"].toDate(), QDate(2024, 6, 3));
}
