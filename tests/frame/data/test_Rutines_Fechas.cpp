/*
 * Checks the date helpers behind month limits and ages, each through a table of cases walked by a
 * single loop. The month cases cover leap years, century years and dates already at either end.
 * The two tests share no state, so a row can be added to one table without touching the other.
 */
#include <gtest/gtest.h>

#include "frame/data/Rutines.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(Fechas, FirstAndLastDayOfMonth) {
  struct Caso {
    QDate fecha, primero, ultimo;
  } casos[] = {
      {{2024, 2, 15}, {2024, 2, 1}, {2024, 2, 29}},  // leap year
      {{2023, 2, 28}, {2023, 2, 1}, {2023, 2, 28}},
      {{1900, 2, 10}, {1900, 2, 1}, {1900, 2, 28}},  // not a leap year
      {{2000, 2, 1}, {2000, 2, 1}, {2000, 2, 29}},   // leap year
      {{2024, 12, 31}, {2024, 12, 1}, {2024, 12, 31}},
      {{2024, 4, 30}, {2024, 4, 1}, {2024, 4, 30}},
      {{2024, 1, 1}, {2024, 1, 1}, {2024, 1, 31}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(PrimerDiaMes(c.fecha), c.primero) << c.fecha.toString().toStdString();
    EXPECT_EQ(UltimoDiaMes(c.fecha), c.ultimo) << c.fecha.toString().toStdString();
  }
  // A null date has no month to close, so the result must itself be invalid.
  EXPECT_FALSE(UltimoDiaMes(QDate()).isValid());
}

// Days between the dates are divided by 365.25 and the fraction dropped. From 15 June 1980 to 14
// June 2024 there are 16070 days, 43.997 years, so 43; one day more gives exactly 44.
TEST(Fechas, AgeInWholeYearsOf365Point25Days) {
  struct Caso {
    QDate nacimiento, hoy;
    int edad;
  } casos[] = {
      {{1980, 6, 15}, {2024, 6, 15}, 44},
      {{1980, 6, 15}, {2024, 6, 14}, 43},
      {{2000, 2, 29}, {2004, 2, 28}, 3},  // 1460 days / 365.25 = 3.997
      {{2000, 2, 29}, {2004, 2, 29}, 4},
      {{2024, 1, 1}, {2024, 1, 1}, 0},
      {{2030, 1, 1}, {2020, 1, 1}, 10},  // the difference is taken as an absolute value
  };
  for (const auto& c : casos) EXPECT_EQ(CalcularEdad(c.nacimiento, c.hoy), c.edad) << c.nacimiento.toString().toStdString();
}
