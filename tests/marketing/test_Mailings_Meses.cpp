// The five recall months a recall list offers: the months after today's, across a year's end,
// with the description a new recall of the list's kind takes.
#include <gtest/gtest.h>

#include <QDate>

#include "marketing/Mailings_Meses.h"
#include "marketing/Mailings_Seleccion.h"

using namespace Mailings;

namespace {
// Writes the months as "11/2025 12/2025", so a whole sequence fits in one comparison and a failure
// shows all of it.
QString Meses(const std::vector<TMesPendiente>& m) {
  QStringList t;
  for (const TMesPendiente& x : m) t << QStringLiteral("%1/%2").arg(x.mes).arg(x.ano);
  return t.join(QLatin1Char(' '));
}
}  // namespace

TEST(MailingsMeses, TheFiveMonthsAfterTodays) {
  struct Caso {
    const char* porque;
    QDate hoy;
    const char* meses;
  } casos[] = {
      {"mid-year", QDate(2025, 3, 15), "4/2025 5/2025 6/2025 7/2025 8/2025"},
      {"the year wraps", QDate(2025, 10, 1), "11/2025 12/2025 1/2026 2/2026 3/2026"},
      {"December: all next year", QDate(2025, 12, 31), "1/2026 2/2026 3/2026 4/2026 5/2026"},
      {"the 31st skips no short month", QDate(2025, 1, 31), "2/2025 3/2025 4/2025 5/2025 6/2025"},
      {"a leap day", QDate(2024, 2, 29), "3/2024 4/2024 5/2024 6/2024 7/2024"},
  };
  // Only the months are compared here, with one kind of list; the descriptions have their own
  // test.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(Meses(MesesPendientes(c.hoy, kControlOptometrico)), QString::fromLatin1(c.meses));
  }
}

TEST(MailingsMeses, EachMonthIsDescribedAsTheListsKindNamesIt) {
  const auto optometricos = MesesPendientes(QDate(2025, 3, 15), kControlOptometrico);
  ASSERT_EQ(optometricos.size(), 5u);
  // TMesPendiente takes the year before the month, the reverse of the text that Meses writes.
  EXPECT_EQ(optometricos.front(), (TMesPendiente{2025, 4, QStringLiteral("Control Optométrico Abril del 2.025")}));
  EXPECT_EQ(optometricos.back().descripcion, QStringLiteral("Control Optométrico Agosto del 2.025"));
  const auto lentes = MesesPendientes(QDate(2025, 10, 20), kControlLC);
  ASSERT_EQ(lentes.size(), 5u);
  // Counting from October, index 0 is November, 1 is December and 2 is January, so both the year
  // field and the description must have moved on to 2026.
  EXPECT_EQ(lentes[2], (TMesPendiente{2026, 1, QStringLiteral("Control L.C. Enero del 2.026")}));
  // An invalid date gives no months at all rather than five counted from nowhere.
  EXPECT_TRUE(MesesPendientes(QDate(), kControlLC).empty());
}
