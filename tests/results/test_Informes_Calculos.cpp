/*
 * Checks three groups of report calculations against tables of worked cases: the split of a till
 * movement into income and expense columns, the earliest date a user may ask for, and the texts of
 * a prescription. The first two groups work on fixed input and touch no shared state. The third
 * depends on the process-wide default locale, so it sets the Spanish one and puts the former one
 * back at its end.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "results/core/Informes_Calculos.h"

using namespace Informes;

namespace {
Money D(const char* t) { return Money::FromString(QString::fromLatin1(t)); }
}  // namespace

// A till movement's collection and payment land in one column by payment form.
TEST(InformesCalculos, DesgloseDeCajaPorFormaDePago) {
  // Form 1 goes to cash and form 3 to cards; form 2 and a null form both fall to the others.
  // Payments have just two columns, cash or not.
  struct Caso {
    QVariant forma;
    const char *cobro, *pago;
    const char *efectivo, *tarjetas, *otros, *gastosEfectivo, *gastosOtros;
  } casos[] = {
      {QVariant(qlonglong(1)), "25.50", "0", "25.50", "0", "0", "0", "0"},
      {QVariant(qlonglong(1)), "0", "12.00", "0", "0", "0", "12.00", "0"},
      {QVariant(qlonglong(3)), "40.00", "0", "0", "40.00", "0", "0", "0"},
      // A payment made by card is an expense of the other forms, not of cash.
      {QVariant(qlonglong(3)), "0", "9.99", "0", "0", "0", "0", "9.99"},
      {QVariant(qlonglong(2)), "70.00", "5.00", "0", "0", "70.00", "0", "5.00"},
      // Entries, exits and transfers carry no form.
      {QVariant(), "15.00", "3.00", "0", "0", "15.00", "0", "3.00"},
  };
  for (const Caso& c : casos) {
    const TDesgloseCaja d = DesglosarMovimiento(c.forma, D(c.cobro), D(c.pago));
    SCOPED_TRACE(c.forma.toString().toStdString() + " " + c.cobro + " " + c.pago);
    EXPECT_EQ(d.Efectivo, D(c.efectivo));
    EXPECT_EQ(d.Tarjetas, D(c.tarjetas));
    EXPECT_EQ(d.Otros, D(c.otros));
    EXPECT_EQ(d.GastosEfectivo, D(c.gastosEfectivo));
    EXPECT_EQ(d.GastosOtros, D(c.gastosOtros));
  }
}

TEST(InformesCalculos, MargenDeFechasPorNivel) {
  // A fixed today makes the limit a known date: 10 March less a margin of 3 gives 7 March, and an
  // earlier date is raised to it.
  const QDate hoy(2025, 3, 10);
  struct Caso {
    QDate fecha;
    int nivel, margen;
    QDate esperada;
  } casos[] = {
      {QDate(2025, 2, 28), 3, 3, QDate(2025, 3, 7)},   // ten days back: three days back
      {QDate(2025, 2, 28), 5, 3, QDate(2025, 2, 28)},  // the administrator keeps it
      {QDate(2025, 3, 7), 3, 3, QDate(2025, 3, 7)},    // on the limit
      {QDate(2025, 3, 9), 3, 3, QDate(2025, 3, 9)},
      {QDate(2025, 3, 12), 1, 3, QDate(2025, 3, 12)},  // later dates are left alone
      {QDate(2025, 2, 28), 3, 0, QDate(2025, 2, 28)},  // no margin
      {QDate(2025, 2, 28), 3, -2, QDate(2025, 2, 28)},
      {QDate(2025, 3, 1), 4, 1, QDate(2025, 3, 9)},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(FechaConMargen(c.fecha, hoy, c.nivel, c.margen), c.esperada)
        << c.fecha.toString(Qt::ISODate).toStdString() << " nivel " << c.nivel << " margen " << c.margen;
}

TEST(InformesCalculos, TextosDeLaPrescripcion) {
  const QLocale anterior;
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  EXPECT_EQ(GraduadoPor(QString(), QStringLiteral("Ana Arce")), QStringLiteral("Ana Arce"));
  EXPECT_EQ(GraduadoPor(QStringLiteral("  "), QStringLiteral("Ana Arce")), QStringLiteral("Ana Arce"));
  EXPECT_EQ(GraduadoPor(QStringLiteral("Dr. Pérez"), QStringLiteral("Ana Arce")), QStringLiteral("Dr. Pérez"));
  // The sign stands apart from the figure, zero takes a plus, text with a decimal point is read as
  // a number, and a null double gives an empty text rather than zero.
  const std::pair<QVariant, const char*> dioptrias[] = {
      {QVariant(1.25), "+ 1,25"}, {QVariant(-0.5), "- 0,50"}, {QVariant(0.0), "+ 0,00"},
      {QVariant(-12.75), "- 12,75"}, {QVariant(QStringLiteral("2.5")), "+ 2,50"}, {QVariant(QMetaType::fromType<double>()), ""}};
  for (const auto& [valor, texto] : dioptrias) EXPECT_EQ(TextoDioptria(valor), QString::fromUtf8(texto)) << texto;
  EXPECT_EQ(TextoEje(QVariant(90)), QStringLiteral("90"));
  EXPECT_EQ(TextoEje(QVariant(QMetaType::fromType<int>())), QString());
  // The checks above are EXPECTs, which do not stop the test, so a failed one still gets here.
  QLocale::setDefault(anterior);
}
