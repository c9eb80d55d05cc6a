// The agenda as the staff use it: appointments typed into their card and read back, the day list
// and the marked days after a save and a deletion, who sees which row, the agenda opening by
// itself after a login, and the month's printout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "customers/Agenda.h"
#include "customers/Agenda_Cita.h"
#include "customers/Agenda_Reglas.h"
#include "customers/Agenda_Tarea.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/admin/Historico.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "platform/Errores.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Fixed keys, so that a test can name a row's owner without reading the key back from the
// database.
constexpr qint64 kAna = 701, kBeto = 702, kCarla = 703;  // Ana and Beto share a shop; Carla works in another
constexpr qint64 kOtraOptica = 201;
constexpr qint64 kCliente = 800;
// Stands in for the real date through HoyAgenda(), so the expected labels, marks and day lists
// hold whenever the tests run.
const QDate kHoy(2026, 3, 10);

// The rows go into the session's own database through `s`, and the agenda is then driven through
// its widgets. The logged-in employee, shop and level are globals: a test that needs another user
// changes them, as the printout test does with NivelSeguridad.
class Agenda : public ::testing::Test {
 protected:
  // Employees, rights and the customer are stored before the session starts. The user globals are
  // assigned after it, so the values here are the ones in force when a test opens its first
  // window.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (?, ?, 'Sucursal', 0)",
                  {kOtraOptica, kOtraOptica});
    Empleado(kAna, "Ana", "Prueba", "ana", 5, optica);
    Empleado(kBeto, "Beto", "Colega", "beto", 2, optica);
    Empleado(kCarla, "Carla", "Lejos", "carla", 5, kOtraOptica);
    // Dora's level 3 gets no AX_SEGURIDAD row below; the login tests use her as the employee who
    // has an appointment but may not consult the agenda.
    Empleado(704, "Dora", "Sinderecho", "dora", 3, optica);
    // Level 2 may consult the agenda; level 3 has no row and may not.
    s.bd.Ejecutar("INSERT INTO AX_SEGURIDAD (SEG_ID, SEG_ACCION, SEG_NIV_ID, SEG_ACCESO_CONSULTAR, SEG_ACCESO_MODIFICAR, "
                  "SEG_ACCESO_ALTA, SEG_ACCESO_ELIMINAR, SEG_ACCESO_IMPRIMIR) VALUES (9001, 'actUtiles_Agenda', 2, 1, 1, 1, 1, 1)");
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT) "
                  "VALUES (?, ?, 'Rosa', 'Vidal', CURRENT_TIMESTAMP)",
                  {kCliente, optica});
    ASSERT_TRUE(s.Iniciar());
    IdEmpleado = kAna;
    NombreEmpleado = QStringLiteral("Ana Prueba");
    IdOptica = optica;
    NivelSeguridad = 5;
    // Kept before the replacement, because TearDown has to put the same function back for whatever
    // runs next in this process.
    hoyAnterior_ = HoyAgenda();
    HoyAgenda() = [] { return kHoy; };
    // With no MDI area the cards open as top-level windows, which is where TearDown looks for
    // them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  // Hooks are restored first, then the windows a test left open are closed.
  // CerrarConfirmando(false, false) is used for cards, while previews and list windows take a
  // plain close().
  void TearDown() override {
    HoyAgenda() = hoyAnterior_;
    AreaMDIFichas() = [] { return AreaMDIPrincipal(); };
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (qobject_cast<TfrxPreview*>(w) || qobject_cast<TfrmGestion*>(w)) w->close();
    }
    // Delivers the pending deleteLater() calls now. Otherwise those windows could outlive the
    // fixture's session `s`, which is destroyed after TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // All employees share the password "clave", stored as its hash; Entrar types the same word in
  // the login dialog.
  void Empleado(qint64 id, const char* nombre, const char* apellidos, const char* login, int nivel, qint64 empresa) {
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN, EPL_PASSWORD, EPL_NIV_ID, "
                  "EPL_OCULTO) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                  {id, empresa, nombre, apellidos, login, HashContrasena(QStringLiteral("clave")), nivel});
  }
  // `dia` is passed as text so that a test can store a day with a time in it, such as "2026-03-10
  // 16:30:00". A time is stored as a date-time on FechaNula(), and a missing time or customer is
  // bound as NULL.
  void Cita(qint64 id, qint64 empleado, qint64 empresa, const QString& dia, int privado, const QString& asunto,
            const QVariant& hora = {}, const QVariant& cliente = {}) {
    s.bd.Ejecutar("INSERT INTO AX_AGENDA_CITAS (ID, ID_EMPRESA, AGC_EPL_ID, AGC_CLI_ID, AGC_ASUNTO, AGC_COMIENZO, "
                  "AGC_HORA_COMIENZO, AGC_PRIVADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, empresa, empleado, cliente, asunto, dia,
                   hora.isNull() ? QVariant() : QVariant(QDateTime(FechaNula(), hora.toTime())), privado});
  }
  // The start is fixed at 1 March, so tasks differ by due date, owner, shop and privacy.
  void Tarea(qint64 id, qint64 empleado, qint64 empresa, int privado, const QString& asunto, const QString& vence) {
    s.bd.Ejecutar("INSERT INTO AX_AGENDA_TAREAS (ID, ID_EMPRESA, AGT_EPL_ID, AGT_ASUNTO, AGT_INICIO, AGT_VENCIMIENTO, "
                  "AGT_PRIVADO) VALUES (?, ?, ?, ?, '2026-03-01', ?, ?)",
                  {id, empresa, empleado, asunto, vence, privado});
  }

  // Returns the first visible widget of the type, or nullptr. Qt promises no order for
  // allWidgets(), so with two visible windows of one type the result could be either; the printout
  // test closes its first preview before looking for the second.
  template <class T>
  static T* Abierta() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  // A failed ASSERT in a helper leaves the helper alone, not the test. The click is then not sent,
  // and the test goes on to its own checks.
  static void Clic(QWidget* w) {
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Types into the edit as the staff do and leaves it with Enter.
  static void Teclear(QWidget* w, const QString& texto) {
    ASSERT_ALCANZABLE(w);
    // Key events depend on focus, and focus needs an active window. Ctrl+A then selects the old
    // text, so the first typed character replaces it.
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : texto) {  // key by key, accented letters too
      // The char overload of keyClick maps ASCII alone. A letter such as 'ó' (code 243) is sent as
      // an unknown key that carries its text, which is what an edit inserts.
      if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Moves the calendar's selection with the arrow keys to `dia`.
  static void IrADia(TfrmAgenda* a, const QDate& dia) {
    // QCalendarWidget handles day navigation in its inner table view, so the keys go there and not
    // to the calendar itself.
    auto* vista = a->calAgenda->findChild<QTableView*>();
    ASSERT_TRUE(vista);
    ASSERT_ALCANZABLE(vista);
    // One key press moves one day: from 10 to 12 March takes two presses of Right. The limit of
    // 400, a little over a year, keeps a selection that does not move from looping for ever; the
    // assertion after the loop then reports it.
    for (int i = 0; i < 400 && a->calAgenda->selectedDate() != dia; ++i)
      QTest::keyClick(vista, a->calAgenda->selectedDate() < dia ? Qt::Key_Right : Qt::Key_Left);
    ASSERT_EQ(a->calAgenda->selectedDate(), dia);
  }
  // Reads the column as the grid displays it, in the model's row order, so tests compare "09:30"
  // and not a date-time. A grid without a model gives an empty list, the same as a grid without
  // rows.
  static QStringList Textos(TGridDatos* g, const QString& campo) {
    QStringList out;
    TModeloGrid* m = g->Modelo();
    const int c = g->Columna(campo);
    for (int r = 0; m && r < m->rowCount(); ++r) out << m->data(m->index(r, c)).toString();
    return out;
  }
  // Compares the cell's background with the calendar's highlight colour. The tests ask about a day
  // other than the selected one, moving the selection away first where needed.
  static bool Marcado(TfrmAgenda* a, const QDate& dia) {
    return a->calAgenda->ColoresCelda(dia).fondo == a->calAgenda->Color_DiaRemarcat_Fondo;
  }
  // `fila` is a position in the displayed rows, and FilaDatos turns it into the data row that
  // SeleccionarFila takes. A text that is not listed gives -1 and stops here, before any row is
  // selected.
  static void Seleccionar(TGridDatos* g, const QString& campo, const QString& texto) {
    const int fila = int(Textos(g, campo).indexOf(texto));
    ASSERT_GE(fila, 0) << texto.toStdString();
    g->SeleccionarFila(g->Modelo()->FilaDatos(g->Modelo()->index(fila, 0)));
  }
  // Needs the pdftotext program on the path; "-" sends its text to standard output. -layout keeps
  // the page's arrangement, so positions in the text can be compared to check the printed order. A
  // second call writes over the same PDF.
  QString TextoPdf(TfrxPreview* v) {
    const QString pdf = s.bd.Carpeta() + "agenda.pdf";
    EXPECT_TRUE(ExportarPDFInforme(v->Informe(), pdf));
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  TSesionPrueba s;
  qint64 optica = 0;
  std::function<QDate()> hoyAnterior_;
};

TEST_F(Agenda, OpensOnTodayWithTheEmployeesNameAndTheMonthLabel) {
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  EXPECT_EQ(a->windowTitle(), "Agenda - Ana Prueba");
  EXPECT_EQ(a->calAgenda->selectedDate(), kHoy);
  EXPECT_EQ(a->calAgenda->firstDayOfWeek(), Qt::Monday);
  EXPECT_EQ(a->lblMes->text(), "Marzo de 2026");
  for (QToolButton* b : {a->btnImprimir, a->btnDisenador}) EXPECT_ALCANZABLE(b);
  // isVisibleTo asks whether the button would show within the agenda, so the answer does not
  // depend on the window itself being on screen.
  EXPECT_FALSE(a->btnGuardar->isVisibleTo(a));
  // From March 2026, one month on gives April 2026 and one year back April 2025: the year step
  // keeps the month.
  Clic(a->btnMesSiguiente);
  EXPECT_EQ(a->lblMes->text(), "Abril de 2026");
  Clic(a->btnAnoAnterior);
  EXPECT_EQ(a->lblMes->text(), "Abril de 2025");
  // A click on the month goes back to today.
  ASSERT_ALCANZABLE(a->lblMes);
  QTest::mouseClick(a->lblMes, Qt::LeftButton);
  EXPECT_EQ(a->calAgenda->selectedDate(), kHoy);
  EXPECT_EQ(a->lblMes->text(), "Marzo de 2026");
  // Each execution of the action opens another window.
  RegistrarVentanasClientes();
  ASSERT_TRUE(HayApertura("actUtiles_Agenda"));
  EXPECT_TRUE(HayFicha("TfrmAgenda_Cita"));
  EXPECT_TRUE(HayFicha("TfrmAgenda_Tarea"));
  EXPECT_TRUE(AbrirVentana("actUtiles_Agenda"));
  // The expected two are `a`, created directly above, and the one AbrirVentana has just opened; an
  // action that reused the open agenda would leave the count at one.
  int agendas = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmAgenda*>(w) && w->isVisible()) ++agendas;
  EXPECT_EQ(agendas, 2);
}

// Follows one appointment all the way: typed into the card, checked in the table, then in the day
// list and the mark, and finally read back by a second card.
TEST_F(Agenda, ANewAppointmentTypedIntoItsCardIsSavedOnTheChosenDayAndListed) {
  TRespondedorPrueba r;
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  IrADia(a, QDate(2026, 3, 12));
  Clic(a->btnCitaNueva);
  auto* c = Abierta<TfrmAgenda_Cita>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), "Cita - Sin Titulo (Añadiendo)");
  EXPECT_EQ(c->cmbEmpleado->currentText(), "Ana Prueba");
  Teclear(c->txtAsunto, "Revisión anual");
  Teclear(c->txtDesde, "930");
  Teclear(c->txtHasta, "10:15");
  Teclear(c->txtUbicacion, "Gabinete 2");
  // The edit rewrites "930" as "09:30" once Enter leaves it, before anything is saved.
  EXPECT_EQ(c->txtDesde->text(), "09:30");
  Clic(c->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();

  // Reads the table directly, so a card and a list that shared the same mistake could not hide it.
  // The employee and shop come from the session, the day from the calendar, and a customer never
  // chosen has to be NULL. The final next() proves that a single row was written.
  QSqlQuery q = s.bd.Ejecutar("SELECT AGC_ASUNTO, AGC_COMIENZO, AGC_HORA_COMIENZO, AGC_HORA_FIN, AGC_UBICACION, AGC_EPL_ID, "
                              "ID_EMPRESA, AGC_PRIVADO, AGC_CLI_ID FROM AX_AGENDA_CITAS");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "Revisión anual");
  EXPECT_EQ(q.value(1).toDateTime(), QDateTime(QDate(2026, 3, 12), QTime(0, 0))) << "the day, without a time of day";
  EXPECT_EQ(q.value(2).toDateTime().time(), QTime(9, 30));
  EXPECT_EQ(q.value(3).toDateTime().time(), QTime(10, 15));
  EXPECT_EQ(q.value(4).toString(), "Gabinete 2");
  EXPECT_EQ(q.value(5).toLongLong(), kAna);
  EXPECT_EQ(q.value(6).toLongLong(), optica);
  EXPECT_EQ(q.value(7).toInt(), 0);
  EXPECT_TRUE(q.value(8).isNull());
  EXPECT_FALSE(q.next());

  // The agenda follows the save: the day's list, and the day marked once another is chosen.
  EXPECT_EQ(Textos(a->gridCitas, "HORA"), QStringList{"09:30"});
  EXPECT_EQ(Textos(a->gridCitas, "ASUNTO"), QStringList{"Revisión anual"});
  IrADia(a, QDate(2026, 3, 11));
  EXPECT_TRUE(Marcado(a, QDate(2026, 3, 12)));
  EXPECT_TRUE(Textos(a->gridCitas, "ASUNTO").isEmpty());

  // Opened again from the day list, the card reads the row back.
  IrADia(a, QDate(2026, 3, 12));
  Seleccionar(a->gridCitas, "ASUNTO", "Revisión anual");
  Clic(a->btnCitaEditar);
  auto* e = Abierta<TfrmAgenda_Cita>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->txtAsunto->text(), "Revisión anual");
  EXPECT_EQ(e->txtHasta->text(), "10:15");
  EXPECT_EQ(e->dtpComienzo->Fecha(), QDate(2026, 3, 12));
}

// Hour 25 does not exist, so the save has to stop with a message that quotes the typed text. The
// card keeps its contents, letting the user correct the time without starting again.
TEST_F(Agenda, AnImpossibleTimeIsRefusedAndNothingIsSaved) {
  TRespondedorPrueba r;
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  Clic(a->btnCitaNueva);
  auto* c = Abierta<TfrmAgenda_Cita>();
  ASSERT_TRUE(c);
  Teclear(c->txtAsunto, "Entrega");
  Teclear(c->txtDesde, "25:10");
  Clic(c->btnGuardar);
  EXPECT_TRUE(r.Contiene("La hora '25:10' no es válida")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS").toInt(), 0);
  EXPECT_EQ(c->txtAsunto->text(), "Entrega") << "what was typed stays";
}

// With three or four digits the last two are the minutes: "930" gives 9:30 and "1745" gives 17:45.
// "24:00" and "10:60" fall outside a clock's range and "12345" has too many digits, so they raise
// ERechazo. Blank text is no error: it means no time and gives a null value.
TEST_F(Agenda, TimesAreReadAsTheStaffTypeThem) {
  struct Caso {
    const char* texto;
    QTime hora;  // invalid: refused
  };
  for (const Caso& c : {Caso{"9", QTime(9, 0)}, Caso{"09:05", QTime(9, 5)}, Caso{"9.30", QTime(9, 30)},
                        Caso{"1745", QTime(17, 45)}, Caso{"930", QTime(9, 30)}, Caso{"24:00", QTime()},
                        Caso{"10:60", QTime()}, Caso{"diez", QTime()}, Caso{"12345", QTime()}}) {
    SCOPED_TRACE(c.texto);
    if (c.hora.isValid()) {
      EXPECT_EQ(HoraDeTexto(QString::fromLatin1(c.texto)), QDateTime(FechaNula(), c.hora));
    } else {
      EXPECT_THROW(HoraDeTexto(QString::fromLatin1(c.texto)), ERechazo);
    }
  }
  EXPECT_TRUE(HoraDeTexto("  ").isNull());
}

// The appointment on 20 March is the control: its mark has to survive, which shows that the
// deletion clears one day and not the whole month.
TEST_F(Agenda, DeletingTheLastAppointmentOfADayRemovesItsMarkAtOnce) {
  Cita(1, kAna, optica, "2026-03-12", 0, "Lentillas", QTime(11, 0));
  Cita(2, kAna, optica, "2026-03-20", 0, "Audiometría", QTime(12, 0));
  TRespondedorPrueba r;
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  EXPECT_TRUE(Marcado(a, QDate(2026, 3, 12)));
  EXPECT_TRUE(Marcado(a, QDate(2026, 3, 20)));
  EXPECT_FALSE(Marcado(a, QDate(2026, 3, 13)));
  IrADia(a, QDate(2026, 3, 12));
  Seleccionar(a->gridCitas, "ASUNTO", "Lentillas");
  // "No" keeps it.
  r.Respuestas({Respuesta::No});
  Clic(a->btnCitaEliminar);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE ID = 1").toInt(), 1);
  r.Respuestas({Respuesta::Si});
  Clic(a->btnCitaEliminar);
  // The question appears twice because the first answer was "No"; the row count after each answer
  // shows which one deleted.
  EXPECT_EQ(r.Textos(), (QStringList{"¿ Desea eliminar esta Cita ?", "¿ Desea eliminar esta Cita ?"}));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE ID = 1").toInt(), 0);
  EXPECT_TRUE(Textos(a->gridCitas, "ASUNTO").isEmpty());
  IrADia(a, QDate(2026, 3, 13));
  EXPECT_FALSE(Marcado(a, QDate(2026, 3, 12))) << "the mark goes with the day's last appointment";
  EXPECT_TRUE(Marcado(a, QDate(2026, 3, 20)));
}

// A row is visible when it is the employee's own, or when it is public and belongs to the current
// shop. The five cases cover both halves of that rule for marks, tasks, day lists and cards.
TEST_F(Agenda, EachEmployeeSeesTheirOwnRowsAndTheShopsPublicOnes) {
  struct Caso {
    const char* que;
    qint64 empleado, empresa;
    int privado;
    int dia;
    bool visible;
  };
  // Each case has its own day, 3 to 7 March, so a mark or a day list points to exactly one row.
  // None falls on the 10th, the day selected at the start.
  const Caso casos[] = {
      {"own private", kAna, optica, 1, 3, true},
      {"colleague's private", kBeto, optica, 1, 4, false},
      {"colleague's public", kBeto, optica, 0, 5, true},
      {"another shop's public", kCarla, kOtraOptica, 0, 6, false},
      {"own, written in another shop", kAna, kOtraOptica, 1, 7, true},
  };
  // The appointment and the task of a case share the key, so below 2 is the colleague's private
  // row and 3 the public one in both tables.
  qint64 id = 1;
  for (const Caso& c : casos) {
    Cita(id, c.empleado, c.empresa, QDate(2026, 3, c.dia).toString(Qt::ISODate), c.privado, QString::fromLatin1(c.que));
    Tarea(id, c.empleado, c.empresa, c.privado, QString::fromLatin1(c.que), QDate(2026, 3, c.dia).toString(Qt::ISODate));
    ++id;
  }
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  const QStringList tareas = Textos(a->gridTareas, "AGT_ASUNTO");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    const QString asunto = QString::fromLatin1(c.que);
    EXPECT_EQ(Marcado(a, QDate(2026, 3, c.dia)), c.visible) << "mark";
    EXPECT_EQ(tareas.contains(asunto), c.visible) << "tasks";
  }
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    IrADia(a, QDate(2026, 3, c.dia));
    EXPECT_EQ(Textos(a->gridCitas, "ASUNTO"), c.visible ? QStringList{QString::fromLatin1(c.que)} : QStringList{})
        << "day list";
  }
  // The tasks by due date, earliest first.
  EXPECT_EQ(tareas, (QStringList{"own private", "colleague's public", "own, written in another shop"}));

  // The cards, opened by key as the history viewers open them, refuse what the lists hide.
  RegistrarVentanasClientes();
  for (const char* clase : {"TfrmAgenda_Cita", "TfrmAgenda_Tarea"}) {
    for (qint64 k : {2, 3}) {
      SCOPED_TRACE(std::string(clase) + " " + std::to_string(k));
      TAperturaFicha ap;
      ap.id = k;
      // Stays null when AbrirFicha throws, so the later comparison with `k == 3` checks the
      // refusal of key 2 and the opening of key 3 together.
      QWidget* ficha = nullptr;
      try {
        ficha = AbrirFicha(QString::fromLatin1(clase), ap);
      } catch (const EFicha& e) {
        EXPECT_TRUE(e.Mensaje().contains("privada de otro empleado")) << e.Mensaje().toStdString();
      }
      EXPECT_EQ(ficha != nullptr, k == 3);
      if (auto* f = qobject_cast<TfrmFicha*>(ficha)) {
        // The edit is found by object name because both card classes pass through this loop as a
        // plain TfrmFicha.
        EXPECT_EQ(f->findChild<TWzEditAvancat*>("txtAsunto")->text(), "colleague's public");
        f->CerrarConfirmando(false, false);
      }
    }
  }
  // The change-history viewers open the rows of both tables through the same cards.
  for (int tabla : {1, 2}) {
    SCOPED_TRACE(tabla);
    EXPECT_THROW(VisualizarHistorico(nullptr, tabla, 2), EFicha) << "a colleague's private row";
    EXPECT_TRUE(VisualizarHistorico(nullptr, tabla, 3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Agenda, TheCustomerChosenInThePickerShowsInBracketsAndEmptyTimesStayEmpty) {
  TRespondedorPrueba r;
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  Clic(a->btnCitaNueva);
  auto* c = Abierta<TfrmAgenda_Cita>();
  ASSERT_TRUE(c);
  Teclear(c->txtAsunto, "Adaptación");
  ASSERT_ALCANZABLE(c->txtCliente);
  QTest::mouseDClick(c->txtCliente, Qt::LeftButton);
  auto* lista = Abierta<TfrmClientes_Gestion>();
  ASSERT_TRUE(lista);
  ASSERT_TRUE(lista->ModoSeleccion());
  // Locate moves the dataset to the customer, and its record number counts from 1 while grid rows
  // count from 0, hence the minus one.
  ASSERT_TRUE(lista->cdsDatos->Locate("ID", kCliente));
  lista->gridResultats->SeleccionarFila(lista->cdsDatos->RecNo() - 1);
  Clic(lista->btnSeleccionar);
  EXPECT_EQ(c->txtCodigoCliente->text(), QString::number(kCliente));
  EXPECT_EQ(c->txtCliente->text(), "Rosa Vidal");
  Clic(c->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT AGC_CLI_ID FROM AX_AGENDA_CITAS").toLongLong(), kCliente);
  // The list joins the customer's name to the subject, while the stored row keeps just the
  // customer's key. The time left empty is shown as blank, not as "00:00".
  EXPECT_EQ(Textos(a->gridCitas, "ASUNTO"), QStringList{"Adaptación (Rosa Vidal)"});
  EXPECT_EQ(Textos(a->gridCitas, "HORA"), QStringList{""});
}

// The two rows test both ends of a day. Comparing the stored value with midnight of the 10th would
// miss 16:30, and a range that included the next midnight would pull the 11th's row into the 10th.
TEST_F(Agenda, AnAppointmentStoredWithATimeOfDayStillShowsOnItsDay) {
  Cita(1, kAna, optica, "2026-03-10 16:30:00", 0, "Con hora en el día", QTime(16, 30));
  Cita(2, kAna, optica, "2026-03-11 00:00:00", 0, "Mañana");
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  EXPECT_EQ(Textos(a->gridCitas, "ASUNTO"), QStringList{"Con hora en el día"});
  EXPECT_EQ(Textos(a->gridCitas, "HORA"), QStringList{"16:30"});
  IrADia(a, QDate(2026, 3, 11));
  EXPECT_EQ(Textos(a->gridCitas, "ASUNTO"), QStringList{"Mañana"});
  EXPECT_TRUE(Marcado(a, QDate(2026, 3, 10)));
  // The count has to follow the same day rule as the list: one for the 10th, despite the stored
  // 16:30.
  EXPECT_EQ(ContarCitasEmpleado(TdmData::NombreConexion, kAna, kHoy), 1);
}

// Rows 1 to 3 have to be printed for an administrator, including Beto's private one. Row 4 tests
// the shop limit and row 5 the month limit.
TEST_F(Agenda, TheAdministratorsPrintoutHasTheMonthIncludingTheShopsPrivateAppointments) {
  Cita(1, kAna, optica, "2026-03-03", 1, "Propia privada", QTime(9, 0));
  Cita(2, kBeto, optica, "2026-03-04", 1, "Privada de Beto", QTime(10, 0));
  Cita(3, kBeto, optica, "2026-03-05", 0, "Pública de Beto", QTime(11, 0), kCliente);
  Cita(4, kCarla, kOtraOptica, "2026-03-06", 0, "De otra óptica");
  Cita(5, kAna, optica, "2026-04-02", 0, "Del mes siguiente");
  TRespondedorPrueba r;
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  Clic(a->btnImprimir);
  auto* v = Abierta<TfrxPreview>();
  ASSERT_TRUE(v) << r.Textos().join('|').toStdString();
  const QString texto = TextoPdf(v);
  for (const char* t : {"Agenda", "Marzo de 2026", "Empleado: Ana Prueba", "Propia privada", "Privada de Beto",
                        "Pública de Beto", "Rosa Vidal", "Beto Colega", "09:00", "martes, 3 de marzo de 2026"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
  for (const char* t : {"De otra óptica", "Del mes siguiente"})
    EXPECT_FALSE(texto.contains(QString::fromUtf8(t))) << t;
  EXPECT_LT(texto.indexOf("Propia privada"), texto.indexOf("Privada de Beto")) << "by day";
  v->close();

  // Below the administrator's level the colleague's private appointment stays out.
  NivelSeguridad = 2;
  // The same agenda window prints again, so the level has to be read when printing and not
  // remembered from when the window was opened.
  Clic(a->btnImprimir);
  v = Abierta<TfrxPreview>();
  ASSERT_TRUE(v);
  const QString otro = TextoPdf(v);
  EXPECT_TRUE(otro.contains("Pública de Beto"));
  EXPECT_FALSE(otro.contains("Privada de Beto"));
}

// The new task is due on the 15th and the stored one on the 25th. It is therefore listed first
// although it was added last, which tells due-date order from insertion order.
TEST_F(Agenda, ATaskTypedIntoItsCardIsListedByDueDateAndDeletedAfterTheQuestion) {
  Tarea(1, kAna, optica, 0, "Pedir lentes", "2026-03-25");
  TRespondedorPrueba r;
  TfrmAgenda* a = TfrmAgenda::CreateAgendaUsuario();
  Clic(a->btnTareaNueva);
  auto* t = Abierta<TfrmAgenda_Tarea>();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->windowTitle(), "Tarea - Sin Titulo (Añadiendo)");
  EXPECT_EQ(t->cmbResponsable->currentText(), "Ana Prueba");
  Teclear(t->txtAsunto, "Llamar al taller");
  ASSERT_ALCANZABLE(t->dtpVencimiento);
  t->dtpVencimiento->setFocus();
  // The date is typed as bare digits, day, month and year: "15032026" is read as 15 March 2026.
  QTest::keyClicks(t->dtpVencimiento, "15032026");
  QTest::keyClick(t->dtpVencimiento, Qt::Key_Return);
  Clic(t->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar("SELECT AGT_EPL_ID, ID_EMPRESA, AGT_VENCIMIENTO, AGT_PRIVADO FROM AX_AGENDA_TAREAS "
                              "WHERE AGT_ASUNTO = 'Llamar al taller'");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), kAna);
  EXPECT_EQ(q.value(1).toLongLong(), optica);
  EXPECT_EQ(q.value(2).toDate(), QDate(2026, 3, 15));
  EXPECT_EQ(q.value(3).toInt(), 0);
  EXPECT_EQ(Textos(a->gridTareas, "AGT_ASUNTO"), (QStringList{"Llamar al taller", "Pedir lentes"}));
  EXPECT_EQ(Textos(a->gridTareas, "AGT_VENCIMIENTO"), (QStringList{"15/03/2026", "25/03/2026"}));

  Seleccionar(a->gridTareas, "AGT_ASUNTO", "Pedir lentes");
  r.Respuestas({Respuesta::Si});
  Clic(a->btnTareaEliminar);
  EXPECT_EQ(r.Textos(), QStringList{"¿ Desea eliminar esta Tarea ?"});
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_AGENDA_TAREAS WHERE ID = 1").toInt(), 0);
  EXPECT_EQ(Textos(a->gridTareas, "AGT_ASUNTO"), QStringList{"Llamar al taller"});
}

// --- after a login --------------------------------------------------------------------------------

class AgendaLogin : public Agenda {
 protected:
  void SetUp() override {
    Agenda::SetUp();
    // A failed assertion in the base SetUp returns from that function alone, so without this check
    // the main window would be built on a session that never started.
    if (HasFatalFailure()) return;
    // Has to come after the base SetUp, which sets a null area. Agendas now open as MDI
    // subwindows, which is where Agendas() looks for them.
    AreaMDIFichas() = [] { return AreaMDIPrincipal(); };
    TIniFile(s.ini).WriteString("Noticias", "Ver", "0");
    principal = new TfrmPrincipal();
    principal->AbrirAgendaSiHayCitas = [] { AbrirAgendaSiHayCitas(); };
  }
  void TearDown() override {
    // The main window goes before the base TearDown and before the session is destroyed. Deleting
    // a null pointer does nothing, so this also holds when SetUp returned early.
    delete principal.data();
    Agenda::TearDown();
  }
  // Builds the answer to the login dialog: it fills in the fields, picks the shop by its key
  // rather than by its position, and returns the dialog's result. Another kind of dialog fails the
  // test and is rejected, so it cannot leave the login waiting.
  static std::function<int(QDialog*)> Entrar(const QString& login, qint64 empresa) {
    return [login, empresa](QDialog* d) {
      auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
      EXPECT_NE(v, nullptr);
      if (!v) return int(QDialog::Rejected);
      v->txtLogin->setText(login);
      v->txtPassword->setText(QStringLiteral("clave"));
      v->cmbOptica->setCurrentIndex(v->cmbOptica->findData(empresa));
      v->btnValidar->click();
      return v->result();
    };
  }
  QStringList Agendas() const {
    // Agendas closed by a change of user may still be waiting for deletion; they are removed first
    // so that they are not listed as open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList t;
    for (QMdiSubWindow* w : principal->MDIArea()->subWindowList())
      if (qobject_cast<TfrmAgenda*>(w->widget())) t << w->widget()->windowTitle();
    return t;
  }
  QPointer<TfrmPrincipal> principal;
};

// The logins run in sequence on one main window, so each step also shows that the previous user's
// agenda is gone. Ana's appointment of the day before must not count as today's.
TEST_F(AgendaLogin, OpensOnlyForOnesOwnAppointmentTodayAndWithTheConsultRight) {
  Cita(1, kBeto, optica, "2026-03-10", 0, "Beto hoy");
  Cita(2, kAna, optica, "2026-03-09", 0, "Ana ayer");
  Cita(3, 704, optica, "2026-03-10", 1, "Dora hoy");
  TRespondedorPrueba r;
  // Ana (administrator) logs in first: only Beto's shared appointment is today.
  r.AlDialogo(Entrar("ana", optica));
  principal->FormCreate();
  ASSERT_TRUE(principal->LoginCorrecto);
  // The first login needs this explicit call after FormCreate; the later ones go through
  // mnuCambiarUsuarioClick, with no separate call here.
  principal->TrasLogin();
  EXPECT_EQ(Agendas(), QStringList{}) << "a colleague's shared appointment does not open it";

  // Beto (level 2 with the right) has one of his own today.
  r.AlDialogo(Entrar("beto", optica));
  principal->mnuCambiarUsuarioClick();
  EXPECT_EQ(IdEmpleado, kBeto);
  EXPECT_EQ(Agendas(), QStringList{"Agenda - Beto Colega"});
  TfrmAgenda* a = nullptr;
  for (QMdiSubWindow* w : principal->MDIArea()->subWindowList())
    if (auto* x = qobject_cast<TfrmAgenda*>(w->widget())) a = x;
  ASSERT_TRUE(a);
  EXPECT_EQ(Textos(a->gridCitas, "ASUNTO"), QStringList{"Beto hoy"});
  EXPECT_TRUE(a->Derechos.Consultar);

  // Dora has one today but her level may not consult the agenda: nothing opens, nothing is said.
  r.AlDialogo(Entrar("dora", optica));
  principal->mnuCambiarUsuarioClick();
  EXPECT_EQ(IdEmpleado, 704);
  EXPECT_EQ(Agendas(), QStringList{});
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();

  // A new appointment of Ana's today opens her agenda at her next login.
  Cita(4, kAna, optica, "2026-03-10", 1, "Ana hoy");
  r.AlDialogo(Entrar("ana", optica));
  principal->mnuCambiarUsuarioClick();
  EXPECT_EQ(Agendas(), QStringList{"Agenda - Ana Prueba"});
}

}  // namespace
