// The clock-in records list: its period rule, its year list and its filters driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Empleado_InformeFichado_Gestion.h"
#include "frame/data/Globales.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Day zero of Delphi's TDateTime, used here as "no date": as a start it leaves the period open,
// and as both ends it goes with the warning.
const QDate Nula(1899, 12, 30);

// The day is passed in as hoy, so the results do not depend on when the test runs.
TEST(PeriodoFichado, YearAndMonthGiveTheirPeriod) {
  const QDate hoy(2026, 6, 15);
  struct Caso {
    int ano, mes;
    QDate desde, hasta;
    bool avisar;
  };
  // Month 0 means the whole year, and year 0 with month 0 everything up to today. February ends on
  // the 29th in 2024 and on the 28th in 2023. A month without a year has no period and asks for
  // the warning.
  for (const Caso& c : {Caso{2024, 2, QDate(2024, 2, 1), QDate(2024, 2, 29), false},
                        Caso{2023, 2, QDate(2023, 2, 1), QDate(2023, 2, 28), false},
                        Caso{2025, 12, QDate(2025, 12, 1), QDate(2025, 12, 31), false},
                        Caso{2024, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), false}, Caso{0, 0, Nula, hoy, false},
                        Caso{0, 5, Nula, Nula, true}}) {
    const TPeriodoFichado p = PeriodoFichado(c.ano, c.mes, hoy);
    EXPECT_EQ(p.desde, c.desde) << c.ano << "/" << c.mes;
    EXPECT_EQ(p.hasta, c.hasta) << c.ano << "/" << c.mes;
    EXPECT_EQ(p.avisar, c.avisar) << c.ano << "/" << c.mes;
  }
}

TEST(PeriodoFichado, TheYearsRunFromThisOneDownToTheFirstRecord) {
  const QDate hoy(2026, 6, 15);
  EXPECT_EQ(AnosFichado(QDateTime(QDate(2023, 11, 3), QTime(9, 0)), hoy), (QList<int>{2026, 2025, 2024, 2023}));
  // Midnight of 1 January 2000 counts as no first record, just like an invalid date, and leaves
  // this year alone in the list.
  EXPECT_EQ(AnosFichado(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), hoy), QList<int>{2026});
  EXPECT_EQ(AnosFichado(QDateTime(), hoy), QList<int>{2026});
  // One day later it is a real date: 2026 down to 2000 makes 27 years.
  EXPECT_EQ(AnosFichado(QDateTime(QDate(2000, 1, 2), QTime(0, 0)), hoy).size(), 27);
}

class InformeFichado : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    int id = 1;
    // The instants sit on the edges of February 2024. A filter ending at midnight of the 29th
    // would lose the row at 23:59:59, and one including the next midnight would take in the row of
    // 1 March.
    for (const QDateTime& t : {QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), QDateTime(QDate(2024, 2, 1), QTime(8, 0)),
                               QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                               QDateTime(QDate(2025, 2, 10), QTime(9, 0))})
      s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS_FICHAR (EPF_ID, EPF_EPL_ID, EPF_EPL_NOMBRE_COMPLETO, EPF_EMP_ID, EPF_FECHA_HORA, "
                    "EPF_TIPO) VALUES (?, 1, 'Administrador', 101, ?, 'E')",
                    {id++, t});
    ASSERT_TRUE(s.Iniciar());
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // No event loop is running here to deliver pending deleteLater calls, so they are sent now,
    // while the session still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Chooses an item as a person does: arrow keys from the current item to it.
  static void Elegir(QComboBox* c, const QString& texto) {
    c->setFocus();
    const int destino = c->findText(texto);
    // findText gives -1 for a missing text; the loop below would then press Up at position 0 for
    // ever.
    ASSERT_GE(destino, 0) << texto.toStdString();
    while (c->currentIndex() != destino) QTest::keyClick(c, c->currentIndex() < destino ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(c->currentText(), texto);
  }
  // Keeps the dataset's own row order, so comparing the list checks the sorting as well as the
  // contents.
  static QStringList Fechas(TClientDataSet* ds) {
    QStringList out;
    for (int r = 0; r < ds->RecordCount(); ++r)
      out << ds->ValueAt(r, ds->FieldByName("EPF_FECHA_HORA")->Index()).toDateTime().toString("yyyy-MM-dd hh:mm:ss");
    return out;
  }
  TSesionPrueba s;
};

TEST_F(InformeFichado, TheChosenYearAndMonthListTheirRecordsNewestFirst) {
  TRespondedorPrueba r;
  auto* l = TfrmGestion::MostrarGestion<TfrmInformeFichado>(nullptr);
  ASSERT_NE(l, nullptr);
  l->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(l));
  // From this year down to the first year with records.
  EXPECT_EQ(l->cmbAno->itemText(1), QString::number(QDate::currentDate().year()));
  EXPECT_EQ(l->cmbAno->itemText(l->cmbAno->count() - 1), "2024");
  EXPECT_EQ(l->cmbAno->currentText(), QString::number(QDate::currentDate().year()));

  Elegir(l->cmbAno, "2024");
  // Months sit at the position of their number, which saves spelling the name in the interface's
  // language.
  Elegir(l->cmbMes, l->cmbMes->itemText(2));  // February
  EXPECT_EQ(Fechas(l->cdsDatos), (QStringList{"2024-02-29 23:59:59", "2024-02-01 08:00:00"}));
  Elegir(l->cmbMes, "(Todos)");
  // The four rows of 2024; the fifth belongs to 2025.
  EXPECT_EQ(Fechas(l->cdsDatos).size(), 4);
  Elegir(l->cmbAno, "2025");
  EXPECT_EQ(Fechas(l->cdsDatos), QStringList{"2025-02-10 09:00:00"});
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();

  Elegir(l->cmbAno, "(Todos)");
  EXPECT_EQ(Fechas(l->cdsDatos).size(), 5);
  Elegir(l->cmbMes, l->cmbMes->itemText(2));  // each month passed on the way warns too
  QStringList avisos = r.Textos();
  avisos.removeDuplicates();
  EXPECT_EQ(avisos, QStringList{"Primero debe especificar el año"});
  // The warning also empties the list; the five rows of the previous choice do not stay.
  EXPECT_TRUE(Fechas(l->cdsDatos).isEmpty());
}

}  // namespace
