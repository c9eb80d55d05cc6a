// The customer card's appointment page: the appointments of the customer the employee may see,
// added for today with the customer given, opened, and deleted, through the page's buttons.
#include "customers/Agenda_Cita.h"
#include "customers/Agenda_Reglas.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

// Employee ids. SetUp inserts a row for each and makes kAna the current employee, so kBeto stands
// for a colleague whose appointments she may or may not see.
constexpr qint64 kAna = 701, kBeto = 702;
// A fixed day for the agenda, so the date expected for a new appointment can be written out as
// 10/03/2026 whatever day the tests run.
const QDate kHoy(2026, 3, 10);

class ClientesCitas : public TClientesPrueba {
 protected:
  // The base SetUp runs first because the inserts below use its database and its shop id, optica.
  void SetUp() override {
    TClientesPrueba::SetUp();
    // Both employees get the surname Prueba, which is why the list is expected to show "Ana
    // Prueba" and "Beto Prueba" as full names.
    for (auto [id, nombre] : {std::pair{kAna, "Ana"}, std::pair{kBeto, "Beto"}})
      s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) "
                    "VALUES (?, ?, ?, 'Prueba', 0)",
                    {id, optica, nombre});
    // IdEmpleado, IdOptica and the function behind HoyAgenda() are shared beyond this fixture.
    // Their old values are kept before they are overwritten, and TearDown puts them back so that
    // later tests don't inherit Ana or the fixed day.
    empleadoPrevio_ = IdEmpleado;
    opticaPrevia_ = IdOptica;
    IdEmpleado = kAna;
    IdOptica = optica;
    hoyPrevio_ = HoyAgenda();
    HoyAgenda() = [] { return kHoy; };
    Cliente(101, "Pere", "Roca");
    Cliente(102, "Otra", "Persona");
  }
  void TearDown() override {
    TClientesPrueba::TearDown();
    HoyAgenda() = hoyPrevio_;
    IdEmpleado = empleadoPrevio_;
    IdOptica = opticaPrevia_;
  }
  // Inserts one half-hour appointment. The day and the hours go in separate columns: the day at
  // midnight in AGC_COMIENZO, and the hours attached to the date FechaNula() gives. A start of
  // 9:30 ends at 10:00, since 1800 seconds are added. QTime wraps at midnight, so a start after
  // 23:30 would give an end earlier than its start.
  void Cita(qint64 id, qint64 empleado, qint64 cliente, const QDate& dia, const QTime& hora, const char* asunto,
            int privado = 0) {
    s.bd.Ejecutar("INSERT INTO AX_AGENDA_CITAS (ID, ID_EMPRESA, AGC_EPL_ID, AGC_CLI_ID, AGC_ASUNTO, AGC_COMIENZO, "
                  "AGC_HORA_COMIENZO, AGC_HORA_FIN, AGC_UBICACION, AGC_PRIVADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Gabinete', ?)",
                  {id, optica, empleado, cliente, asunto, QDateTime(dia, QTime(0, 0)), QDateTime(FechaNula(), hora),
                   QDateTime(FechaNula(), hora.addSecs(1800)), privado});
  }
  // Opens the card of customer 101 and turns to the appointments page. The tests insert their
  // appointments before calling this, so the rows are there when the page reads them. Pending
  // events are processed before returning, so the tests click on a window that has handled its
  // page change.
  TfrmClientes* AbrirCitas() {
    auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
    QApplication::setActiveWindow(f);
    f->pgcClientes->setCurrentWidget(f->Pagina("Citas"));
    QApplication::processEvents();
    return f;
  }
  // The texts of one column of the list, in its order.
  static QStringList Columna(TfrmClientes* f, const char* campo) {
    QStringList t;
    TModeloGrid* m = f->grdCitas->Modelo();
    // The column is found by field name, so the tests don't depend on the order of the columns.
    // data() without a role gives the display text, so dates and hours are compared as the user
    // reads them.
    const int c = f->grdCitas->Columna(campo);
    for (int r = 0; r < m->rowCount(); ++r) t << m->index(r, c).data().toString();
    return t;
  }
  // Finds the appointment window among the application's top-level widgets, since the button click
  // doesn't hand it back. Hidden windows are skipped, because a closed one may still exist.
  // Returns null when none is showing, which callers must check before use.
  static TfrmAgenda_Cita* CitaAbierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmAgenda_Cita*>(w); c && c->isVisible()) return c;
    return nullptr;
  }
  qint64 empleadoPrevio_ = 0, opticaPrevia_ = 0;
  std::function<QDate()> hoyPrevio_;
};

TEST_F(ClientesCitas, TheListHoldsTheCustomersAppointmentsTheEmployeeMaySeeNewestFirst) {
  // Five rows to tell the rules apart. Number 3 is a colleague's but not private, so it is listed;
  // 4 is a colleague's and private, so it is left out; 5 belongs to another customer. Numbers 2
  // and 3 share a day, so the later hour, 16:00, must come before 10:00, giving the order 2, 3, 1.
  Cita(1, kAna, 101, QDate(2026, 3, 2), QTime(9, 30), "Revisión");
  Cita(2, kAna, 101, QDate(2026, 3, 9), QTime(16, 0), "Entrega gafas");
  Cita(3, kBeto, 101, QDate(2026, 3, 9), QTime(10, 0), "Control lentillas");
  Cita(4, kBeto, 101, QDate(2026, 3, 8), QTime(10, 0), "Privada de Beto", 1);
  Cita(5, kAna, 102, QDate(2026, 3, 9), QTime(12, 0), "De otra persona");
  TfrmClientes* f = AbrirCitas();
  EXPECT_EQ(Columna(f, "AGC_ASUNTO"), (QStringList{"Entrega gafas", "Control lentillas", QString::fromUtf8("Revisión")}));
  EXPECT_EQ(Columna(f, "AGC_COMIENZO"), (QStringList{"09/03/2026", "09/03/2026", "02/03/2026"}));
  EXPECT_EQ(Columna(f, "AGC_HORA_COMIENZO"), (QStringList{"16:00", "10:00", "09:30"}));
  EXPECT_EQ(Columna(f, "AGC_HORA_FIN"), (QStringList{"16:30", "10:30", "10:00"}));
  EXPECT_EQ(Columna(f, "EPL_NOMBRE_COMPLETO"), (QStringList{"Ana Prueba", "Beto Prueba", "Ana Prueba"}));
  EXPECT_EQ(Columna(f, "AGC_UBICACION"), (QStringList{"Gabinete", "Gabinete", "Gabinete"}));
  // With appointments in the list, the page's tab is expected to have red text.
  const int i = f->pgcClientes->indexOf(f->Pagina("Citas"));
  EXPECT_EQ(f->pgcClientes->tabBar()->tabTextColor(i), QColor(Qt::red));
}

TEST_F(ClientesCitas, ANewAppointmentIsForTodayAndNamesTheCustomer) {
  TfrmClientes* f = AbrirCitas();
  ASSERT_ALCANZABLE(f->btnNuevaCita);
  QTest::mouseClick(f->btnNuevaCita, Qt::LeftButton);
  TfrmAgenda_Cita* c = CitaAbierta();
  // On failure the texts of the messages shown so far are printed, which tells why the window
  // didn't open.
  ASSERT_NE(c, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(c->txtCliente->text(), "Pere Roca");
  EXPECT_EQ(c->dtpComienzo->text(), "10/03/2026");
  QApplication::setActiveWindow(c);
  Escribir(c->txtAsunto, "Adaptación");
  ASSERT_ALCANZABLE(c->btnGuardar);
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  // The count is 1 only if customer, employee, day and subject were all stored as expected in a
  // single row. The employee is Ana because she is the current one.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE AGC_CLI_ID = 101 AND AGC_EPL_ID = ? "
                  "AND AGC_COMIENZO = '2026-03-10' AND AGC_ASUNTO = ?",
                  {kAna, QString::fromUtf8("Adaptación")})
                .toInt(),
            1)
      << r.Textos().join('|').toStdString();
  EXPECT_EQ(Columna(f, "AGC_ASUNTO"), QStringList{QString::fromUtf8("Adaptación")}) << "the list is read again";
}

TEST_F(ClientesCitas, TheChosenAppointmentOpensAndItsChangeShowsInTheList) {
  Cita(1, kAna, 101, QDate(2026, 3, 2), QTime(9, 30), "Revisión");
  TfrmClientes* f = AbrirCitas();
  f->grdCitas->SeleccionarFila(0);
  ASSERT_ALCANZABLE(f->btnEditarCita);
  QTest::mouseClick(f->btnEditarCita, Qt::LeftButton);
  TfrmAgenda_Cita* c = CitaAbierta();
  ASSERT_NE(c, nullptr) << r.Textos().join('|').toStdString();
  // The window must hold the key of the selected row, not a new appointment.
  EXPECT_EQ(c->Clave(), 1);
  QApplication::setActiveWindow(c);
  Escribir(c->txtAsunto, "Revisión anual");
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT AGC_ASUNTO FROM AX_AGENDA_CITAS WHERE ID = 1").toString(), QString::fromUtf8("Revisión anual"));
  EXPECT_EQ(Columna(f, "AGC_ASUNTO"), QStringList{QString::fromUtf8("Revisión anual")});
}

TEST_F(ClientesCitas, DeletingAsksAndRemovesTheAppointmentAtOnce) {
  Cita(1, kAna, 101, QDate(2026, 3, 2), QTime(9, 30), "Revisión");
  Cita(2, kAna, 101, QDate(2026, 3, 9), QTime(16, 0), "Entrega gafas");
  TfrmClientes* f = AbrirCitas();
  // The list runs from newest to oldest, so row 1 is the appointment of 2 March, with ID 1,
  // although it was inserted first.
  f->grdCitas->SeleccionarFila(1);
  ASSERT_ALCANZABLE(f->btnEliminarCita);
  // The answer is set before the click because the question is asked while the click is being
  // handled. After No, both rows must remain.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnEliminarCita, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE AGC_CLI_ID = 101").toInt(), 2);
  r.Respuestas({Respuesta::Si});
  // The row isn't selected again, so this also checks that refusing leaves the selection in place.
  QTest::mouseClick(f->btnEliminarCita, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("¿ Desea eliminar la Cita seleccionada ?")));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE ID = 1").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE ID = 2").toInt(), 1);
  EXPECT_EQ(Columna(f, "AGC_ASUNTO"), QStringList{"Entrega gafas"});
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsBrowse) << "the customer is not put into edit";
}

TEST_F(ClientesCitas, WithoutTheModifyRightAppointmentsAreNotDeleted) {
  Cita(1, kAna, 101, QDate(2026, 3, 2), QTime(9, 30), "Revisión");
  // The rights are replaced before the card is opened, so that it opens under them. Only Consultar
  // is switched on here.
  ProveedorDerechosFicha() = [] {
    TDerechos d;
    d.Consultar = true;
    return d;
  };
  TfrmClientes* f = AbrirCitas();
  EXPECT_FALSE(f->btnEliminarCita->isEnabled());
  // Opening an appointment stays possible without the right to modify; only deletion is blocked.
  EXPECT_TRUE(f->btnEditarCita->isEnabled());
}

}  // namespace
