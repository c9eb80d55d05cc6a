// The change browser, one record's history and the login history over the logs the database
// writes by itself: what real cards leave behind, which line opens which card, the date and type
// filters, and bringing a hidden record back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/forms/Grid.h"
#include "frame/admin/DatosOptica.h"
#include "frame/admin/Historico.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/Traduccion.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Fills the log tables through two connections and then reads the history windows as a user would.
// The fixture adds shop 201 and employee 901, starts the session and stores the employee's key in
// the program connection's context, so changes made there are logged under that name. Statements
// through s.bd run on a separate connection: they prepare rows, write log lines with a chosen
// date, and check what was really stored. Each test then opens a window, clicks rows, and compares
// grid texts, button states or table values. The current employee, the level and the registered
// openers are shared by the whole process, so they are set before each test and put back or
// emptied after it.
constexpr qint64 Ana = 901;

class Historico : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    // This runs before the session starts and before the context names an employee, so the log
    // line for the shop's creation has no author. Tests rely on that: the card's history shows an
    // empty name for it, and the browser, filtered by Ana, leaves it out.
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_SMTP_AUTENTICACION, EMP_OCULTO) "
                  "VALUES (201, 201, 'Zeta', 0, 0)");
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN) "
                  "VALUES (?, 101, 'Ana', 'Pérez', 'ana')", {Ana});
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area to hold them, the windows are found among the application's top-level
    // widgets, which is where Abierta and TearDown look.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // Emptied before registering, so an opener replaced by an earlier test, such as the stubs for
    // cards, cannot answer in this one.
    VaciarAperturas();
    RegistrarVentanasMarco();
    // What a login leaves on the connection: the employee the log triggers name.
    QSqlQuery q(dmData->Cn());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'LENTORA_EPL_ID', %1) FROM RDB$DATABASE").arg(Ana)));
    // The SELECT is there only for the function call inside it. Firebird evaluates the expression
    // as the row is fetched, so next() is part of setting the value. USER_SESSION values last as
    // long as the connection, and later statements in other transactions still see it.
    ASSERT_TRUE(q.next());
    // Both globals are kept before they are overwritten, because TearDown hands these values back
    // to whatever test runs next in the process.
    idEmpleado_ = IdEmpleado;
    nivel_ = NivelSeguridad;
    IdEmpleado = Ana;
    NivelSeguridad = 5;
  }
  void TearDown() override {
    IdEmpleado = idEmpleado_;
    NivelSeguridad = nivel_;
    // topLevelWidgets() returns a list by value, so closing windows does not alter the sequence
    // being walked. Cards are closed with CerrarConfirmando(false, false), the history windows
    // with a plain close().
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (dynamic_cast<TfrmHistorico_Gestion*>(w) || dynamic_cast<TfrmHistorico_Ficha*>(w) ||
               dynamic_cast<TfrmHistorico_Sesiones*>(w))
        w->close();
    }
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // An object released with deleteLater() is destroyed only when this event is delivered, and no
    // event loop runs between tests. Sending it here destroys the windows while the session member
    // s is still alive, since fixture members go after TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // A statement on the program's own connection, so the log names the employee.
  void Programa(const QString& sql) {
    // ASSERT_TRUE inside a helper returns from the helper only: the test is marked as failed but
    // carries on with its next line.
    QSqlQuery q(dmData->Cn());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  template <class T> static T* Abierta() {
    // Null when no window of the type is visible; with several, the last one in the list wins.
    // Asking for visibility skips a window already closed but not yet destroyed.
    T* out = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) out = v;
    return out;
  }
  // A grid without a model counts as zero rows, so the loops over it simply do nothing.
  static int Lineas(TGridDatos* g) { return g->Modelo() ? g->Modelo()->rowCount() : 0; }
  // The column is looked up by field name, so a test does not depend on the order in which the
  // grid shows its columns.
  static QModelIndex Indice(TGridDatos* g, int r, const QString& campo) { return g->Modelo()->index(r, g->Columna(campo)); }
  // The texts of a row as the grid shows them, columns in the order shown.
  static QStringList Fila(TGridDatos* g, int r) {
    QStringList out;
    for (const QString& campo : g->ColumnasVisibles()) out << Indice(g, r, campo).data(Qt::DisplayRole).toString();
    return out;
  }
  static QList<QStringList> Filas(TGridDatos* g) {
    QList<QStringList> out;
    for (int r = 0; r < Lineas(g); ++r) out << Fila(g, r);
    return out;
  }
  // A click on the row, as the user chooses a line.
  static void Pulsar(TGridDatos* g, int r) {
    const QModelIndex i = g->Modelo()->index(r, 0);
    // Scrolled into view first, because a row outside the viewport has no point the mouse could
    // hit.
    g->Vista()->scrollTo(i);
    const QRect rect = g->Vista()->visualRect(i);
    ASSERT_TRUE(rect.isValid()) << "row " << r << " is not shown";
    // The click goes to the viewport, not to the view: item views receive their mouse events
    // there, and visualRect() is given in its coordinates.
    QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(g->FilaActual(), r);
  }
  static void Elegir(QComboBox* c, const QString& texto) {
    // findText() gives -1 for a missing text, and setting that index would clear the combo. The
    // assertion stops before a wrong caption could pass for an empty filter.
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
  }
  // The browser's row of a table and key.
  static int Buscar(TfrmHistorico_Gestion* h, int tabla, qint64 fila) {
    for (int r = 0; r < Lineas(h->gridHistorico); ++r)
      if (h->TablaFila(r) == tabla && h->ClaveFila(r) == fila) return r;
    // Callers must check for -1 before using the result as a row; they do so with ASSERT_GE(r, 0).
    return -1;
  }
  void Log(int tabla, qint64 fila, const char* tipo, const QDateTime& cuando) {
    // Writes the log line directly, without touching the logged table, so the test decides type
    // and date and the row named need not exist. The key comes from the table's generator, so
    // later calls get higher keys. The author is Ana, which keeps the line within the browser's
    // initial employee filter.
    s.bd.Ejecutar("INSERT INTO LO_LOG (LLO_ID, LLO_LTA_ID, LLO_FILA_ID, LLO_TIPUS, LLO_DATA, LLO_EPL_ID) "
                  "VALUES (GEN_ID(LO_LOG_GEN, 1), ?, ?, ?, ?, ?)",
                  {tabla, fila, QString::fromLatin1(tipo), cuando, Ana});
  }
  TSesionPrueba s;
  qint64 idEmpleado_ = 0;
  int nivel_ = 0;
};

// Five logged events are read in two ways. Shop 201 was created by SetUp, renamed through its card
// and hidden by a statement; town 7001 was inserted and deleted. The card's history shows the
// three events of the shop, the browser the four that carry Ana's name.
TEST_F(Historico, ChangesMadeThroughCardsShowTypeEmployeeDateAndTheRow) {
  auto* f = TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, 201);
  f->txtNombreComercial->setFocus();
  // Selects the existing "Zeta", so that the typed text replaces it instead of being added to it.
  QTest::keyClick(f->txtNombreComercial, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f->txtNombreComercial, "Zeta Norte");
  QTest::keyClick(f->txtNombreComercial, Qt::Key_F3);
  // Read through the test's own connection, so it also proves that F3 saved and committed the
  // change.
  ASSERT_EQ(s.bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = 201").toString(), "Zeta Norte");
  Programa("UPDATE AX_EMPRESAS SET EMP_OCULTO = 1 WHERE ID = 201");
  Programa("INSERT INTO AX_CP_POBLACIONES (ID, ID_EMPRESA, CPP_POBLACION, CPP_CP) VALUES (7001, 101, 'Villaprueba', '99999')");
  Programa("DELETE FROM AX_CP_POBLACIONES WHERE ID = 7001");

  // The card's own history: newest first, the hiding counted as a change.
  QAction* historico = f->findChild<QAction*>("mnuHistorico");
  ASSERT_TRUE(historico);
  ASSERT_TRUE(historico->isEnabled());
  historico->trigger();
  auto* hf = Abierta<TfrmHistorico_Ficha>();
  ASSERT_TRUE(hf);
  EXPECT_EQ(hf->txtTabla->text(), "Ópticas");
  EXPECT_EQ(hf->txtFicha->text(), "201");
  const QString hoy = QDate::currentDate().toString("dd/MM/yyyy");
  const auto filas = Filas(hf->gridHistorico);
  // Two changes and the creation. Columns 0, 1 and 2 are the type, the date and the employee; here
  // hiding reads "Mod.", while the browser below calls the same event "Ocultar".
  ASSERT_EQ(filas.size(), 3);
  EXPECT_EQ(filas[0][0], "Mod.");
  EXPECT_EQ(filas[1][0], "Mod.");
  EXPECT_EQ(filas[2][0], "Alta");
  EXPECT_EQ(filas[0][2], "Ana Pérez");
  EXPECT_EQ(filas[2][2], "") << "the row made before anyone logged in names nobody";
  EXPECT_TRUE(filas[0][1].startsWith(hoy));

  // The browser from the menu: the week up to today, this employee's changes.
  ASSERT_TRUE(AbrirVentana("actAux_HistoricoAccesos"));
  auto* h = Abierta<TfrmHistorico_Gestion>();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->txtDesde->date(), QDate::currentDate().addDays(-7));
  EXPECT_EQ(h->txtHasta->date(), QDate::currentDate());
  EXPECT_EQ(h->cmbEmpleado->currentText(), "Ana Pérez");
  QStringList vistas;
  // The first column is dropped, and operation, table, employee and description are joined into
  // one text that can be compared whole.
  for (const QStringList& r : Filas(h->gridHistorico)) vistas << r.mid(1).join('|');
  // Newest first. Even the town's "Alta" line shows 7001 instead of "Villaprueba": the row is gone
  // by the time the list is read, so there is no name left to look up.
  EXPECT_EQ(vistas, (QStringList{"Baja|Poblaciones|Ana Pérez|7001", "Alta|Poblaciones|Ana Pérez|7001",
                                 "Ocultar|Ópticas|Ana Pérez|Zeta Norte", "Modificar|Ópticas|Ana Pérez|Zeta Norte"}))
      << "a deleted row is described by its key";
}

// LTA_FILA_EDICIO says how to get from the logged row to the key of the card: a column name or a
// query taking :ID. LTA_FILA_EDICIO_FORMULARI chooses the card. For table 9001, logged row 101
// gives 101 + 100 = 201, so the card of shop 201 must open. The button has to be disabled whenever
// the card or the key cannot be resolved.
TEST_F(Historico, EachLineOpensTheCardOfItsCatalogueRowOrNothing) {
  // Extra catalogue rows for the cases the shipped catalogue does not have.
  for (const QVariantList& t : {QVariantList{9001, "AX_EMPRESAS", "Líneas de prueba", "ID",
                                             "SELECT CAST(:ID AS BIGINT) + 100 FROM RDB$DATABASE", 6},
                                QVariantList{9002, "AX_NIVELES", "Niveles", "ID", "ID", 45},
                                QVariantList{9003, "VT_MOTIVOS", "Motivos", "ID", "ID", 76},
                                QVariantList{9004, "AX_EMPRESAS", "Desconocida", "ID", "ID", 99},
                                QVariantList{9005, "AX_EMPRESAS", "Sin ficha", "ID", "ID", 0},
                                QVariantList{9006, "AX_EMPRESAS", "Consulta rota", "ID", "SELECT NADA FROM NINGUNA", 6}})
    s.bd.Ejecutar("INSERT INTO LO_TAULES (LTA_ID, LTA_TAULA, LTA_DESCRIPCIO, LTA_CAMP_ID, LTA_FILA_EDICIO, "
                  "LTA_FILA_EDICIO_FORMULARI) VALUES (?, ?, ?, ?, ?, ?)", t);
  QList<TAperturaFicha> seguridad;
  int motivos = 0;
  // The stub keeps the request it was given, to be examined after the click, and returns a plain
  // widget in place of the real card.
  RegistrarFicha("TfrmSeguridad", [&](const TAperturaFicha& a) { seguridad << a; return new QWidget; });
  RegistrarFicha("TfrmEmpleado", nullptr);  // a card whose window is not registered
  RegistrarFicha("TfrmVentas_MotivosDescuento", [&](const TAperturaFicha&) { ++motivos; return new QWidget; });
  // The current time puts every line within the week that the browser shows when it opens.
  const QDateTime ahora = QDateTime::currentDateTime();
  struct Caso {
    const char* nombre;
    int tabla;
    qint64 fila;
    bool habilitado;
    qint64 fichaAbierta;  // the shop card's key, 0 = none
    int seguridad, motivos;
  } casos[] = {
      {"key column: the shop itself", 6, 201, true, 201, 0, 0},
      {"key query: the owning row", 9001, 101, true, 201, 0, 0},
      {"45: access levels, no key", 9002, 3, true, 0, 1, 0},
      {"76: discount reasons, any key", 9003, 8, true, 0, 0, 1},
      {"unknown card number", 9004, 201, false, 0, 0, 0},
      {"card number 0", 9005, 201, false, 0, 0, 0},
      {"key 0", 6, 0, false, 0, 0, 0},
      {"failing key query", 9006, 201, false, 0, 0, 0},
      {"card not registered", 5, Ana, false, 0, 0, 0},
  };
  // Written before the window is shown, so its first reading already includes them and no filter
  // has to be touched.
  for (const Caso& c : casos) Log(c.tabla, c.fila, "U", ahora);
  TRespondedorPrueba r;
  auto* h = new TfrmHistorico_Gestion;
  MostrarVentanaHistorico(h);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Inside the loop this r is the row number and hides the responder of the same name, which is
    // read again after the loop.
    const int r = Buscar(h, c.tabla, c.fila);
    ASSERT_GE(r, 0);
    Pulsar(h->gridHistorico, r);
    EXPECT_EQ(h->bnVisualizar->isEnabled(), c.habilitado);
    // Emptied for each case, so the counts compared below belong to this click alone.
    seguridad.clear();
    motivos = 0;
    // Also clicked when disabled: a disabled button ignores the mouse, so those cases check that
    // nothing at all is opened.
    QTest::mouseClick(h->bnVisualizar, Qt::LeftButton);
    auto* ficha = Abierta<TfrmDatosOptica>();
    EXPECT_EQ(ficha ? ficha->Clave() : 0, c.fichaAbierta);
    if (ficha) ficha->CerrarConfirmando(false, false);
    // Destroys the closed card now, so the next case starts without one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(seguridad.size(), c.seguridad);
    if (!seguridad.isEmpty()) {
      // The logged row has key 3, yet the access levels are opened as a whole: the request carries
      // neither a key nor an owner.
      EXPECT_FALSE(seguridad[0].id.isValid());
      EXPECT_EQ(seguridad[0].propietario, nullptr);
    }
    EXPECT_EQ(motivos, c.motivos);
  }
  // The failing query and the unregistered card must only disable the button; no message may reach
  // the user.
  EXPECT_EQ(r.Textos(), QStringList{});
}

// Every case logs the same shop, 201, under a catalogue number of its own, so only the descriptive
// query differs. A query that fails, gives null or finds no row leaves the key "201": in "no row"
// it looks for 201 + 1000 = 1201. A long text is cut at 100 characters: RPAD makes 150, of which
// "Zeta" and 96 x are shown.
TEST_F(Historico, EachKindOfDescriptiveQueryDescribesItsRowOrLeavesTheKey) {
  // Plain lookups of a text are read inside the browser's query, the rest one table at a time.
  struct Caso {
    int tabla;
    const char* nombre;
    const char* consulta;
    QString descripcion;
  } casos[] = {
      {9201, "plain lookup", "SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = :ID", "Zeta"},
      {9202, "lower case parameter", "select emp_nombre_comercial from ax_empresas where id=:id", "Zeta"},
      {9203, "a number", "SELECT ID + 1 FROM AX_EMPRESAS WHERE ID = :ID", "202"},
      {9204, "quoted text", "SELECT 'Óptica ' || EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = :ID", "Óptica Zeta"},
      {9205, "longer than 100", "SELECT RPAD(EMP_NOMBRE_COMERCIAL, 150, 'x') FROM AX_EMPRESAS WHERE ID = :ID",
       "Zeta" + QString(96, 'x')},
      {9206, "failing query", "SELECT NADA FROM NINGUNA WHERE ID = :ID", "201"},
      {9207, "a null text", "SELECT CAST(NULL AS VARCHAR(10)) FROM AX_EMPRESAS WHERE ID = :ID", "201"},
      {9208, "no row", "SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = :ID + 1000", "201"},
      {9209, "several rows: the first", "SELECT EPL_NOMBRE FROM AX_EMPLEADOS WHERE ID_EMPRESA = :ID", "Igual"},
  };
  // Both employees share the first name "Igual", so the case with several rows has one right
  // answer whichever row the server returns first.
  for (qint64 id : {9301, 9302})
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN) VALUES (?, 201, 'Igual', ?, ?)",
                  {id, QString::number(id), QStringLiteral("igual%1").arg(id)});
  const QDateTime ahora = QDateTime::currentDateTime();
  for (const Caso& c : casos) {
    s.bd.Ejecutar("INSERT INTO LO_TAULES (LTA_ID, LTA_TAULA, LTA_DESCRIPCIO, LTA_CAMP_ID, LTA_FILA_DESCRIPTIVA, LTA_FILA_EDICIO, "
                  "LTA_FILA_EDICIO_FORMULARI) VALUES (?, 'AX_EMPRESAS', ?, 'ID', ?, 'ID', 6)",
                  {c.tabla, QString::fromLatin1(c.nombre), QString::fromUtf8(c.consulta)});
    Log(c.tabla, 201, "U", ahora);
  }
  auto* h = new TfrmHistorico_Gestion;
  MostrarVentanaHistorico(h);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const int r = Buscar(h, c.tabla, 201);
    ASSERT_GE(r, 0);
    // The description is the last visible column of the browser.
    EXPECT_EQ(Fila(h->gridHistorico, r).last(), c.descripcion);
  }
}

TEST_F(Historico, DatesTakeTheWholeLastDayAndEachTypeFiltersItsRows) {
  // Twenty days back keeps the range clear of the lines the triggers write today. If today is the
  // 30th, the range runs from the 7th to the 10th: row 1 at the 7th 00:00 and row 3 at the 10th
  // 23:59:59 are in, row 2 at the 6th 23:59:59 and row 4 at the 11th 00:00 are out.
  const QDate hasta = QDate::currentDate().addDays(-20), desde = hasta.addDays(-3);
  Log(12, 1, "I", QDateTime(desde, QTime(0, 0)));
  Log(12, 2, "D", QDateTime(desde.addDays(-1), QTime(23, 59, 59)));
  Log(12, 3, "U", QDateTime(hasta, QTime(23, 59, 59)));
  Log(12, 4, "H", QDateTime(hasta.addDays(1), QTime(0, 0)));
  Log(12, 5, "H", QDateTime(hasta, QTime(12, 0)));
  Log(12, 6, "D", QDateTime(hasta, QTime(9, 0)));
  auto* h = new TfrmHistorico_Gestion;
  MostrarVentanaHistorico(h);
  h->SeleccionarTabla(12);
  // The start is moved first. The window opens with a start seven days ago, later than the new
  // end, so changing the end first would leave the range reversed for a moment.
  h->txtDesde->setDate(desde);
  h->txtHasta->setDate(hasta);
  struct Caso {
    const char* tipo;
    // Expected keys, newest first: 3 at 23:59:59, 5 at 12:00 and 6 at 09:00 on the last day, then
    // 1 from three days earlier.
    QList<qint64> filas;
  } casos[] = {{"(Todas)", {3, 5, 6, 1}}, {"Altas", {1}}, {"Bajas", {6}}, {"Modificaciones", {3}}, {"Ocultaciones", {5}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    Elegir(h->cmbTipus, _(c.tipo));
    QList<qint64> vistas;
    for (int r = 0; r < Lineas(h->gridHistorico); ++r) {
      vistas << h->ClaveFila(r);
      Pulsar(h->gridHistorico, r);
      // Only a hiding can be undone, so the button must follow the type of each line as it is
      // clicked.
      EXPECT_EQ(h->btnReactivar->isEnabled(), h->TipoFila(r) == "H") << "row " << h->ClaveFila(r);
    }
    EXPECT_EQ(vistas, c.filas);
  }
}

TEST_F(Historico, ReactivationNeedsTheModifyRightAndBringsTheRecordBack) {
  Programa("UPDATE AX_EMPRESAS SET EMP_OCULTO = 1 WHERE ID = 201");
  Servicios().Marco.AbrirHistoricoAccesos(6);
  auto* h = Abierta<TfrmHistorico_Gestion>();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->cmbTabla->currentText(), "Ópticas");
  // The creation of the shop names no employee and stays out, so the single line is the hiding
  // just made.
  ASSERT_EQ(Lineas(h->gridHistorico), 1);
  Pulsar(h->gridHistorico, 0);
  ASSERT_TRUE(h->btnReactivar->isEnabled());
  {
    NivelSeguridad = 3;  // a level without a row for the viewer
    TRespondedorPrueba r;
    QTest::mouseClick(h->btnReactivar, Qt::LeftButton);
    // The right is checked before the question: the refusal is the only text shown, and the row
    // stays hidden.
    EXPECT_EQ(r.Textos(), QStringList{_("No tiene Derechos para acceder a esta Opción")});
    EXPECT_EQ(s.bd.Valor("SELECT EMP_OCULTO FROM AX_EMPRESAS WHERE ID = 201").toInt(), 1);
  }
  {
    NivelSeguridad = 5;
    TRespondedorPrueba r;
    r.Respuestas({Respuesta::No});
    QTest::mouseClick(h->btnReactivar, Qt::LeftButton);
    EXPECT_EQ(s.bd.Valor("SELECT EMP_OCULTO FROM AX_EMPRESAS WHERE ID = 201").toInt(), 1);
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(h->btnReactivar, Qt::LeftButton);
    // One responder covers both clicks: the question answered No, the question answered Si, and
    // the confirmation that only the second produces.
    EXPECT_EQ(r.Textos(), (QStringList{_("¿ Desea reactivar la Ficha seleccionada ?"), _("¿ Desea reactivar la Ficha seleccionada ?"),
                                      _("Ficha reactivada")}));
  }
  EXPECT_EQ(s.bd.Valor("SELECT EMP_OCULTO FROM AX_EMPRESAS WHERE ID = 201").toInt(), 0);
  QStringList ops;
  for (const QStringList& f : Filas(h->gridHistorico)) ops << f[1];
  // Bringing the record back sets the column from 1 to 0, which is itself logged, as a change and
  // not as a hiding.
  EXPECT_EQ(ops, (QStringList{"Modificar", "Ocultar"})) << "the list is read again after the change";
  // A window opened afterwards sees the shop among the active ones.
  auto* sesiones = new TfrmHistorico_Sesiones;
  MostrarVentanaHistorico(sesiones);
  EXPECT_GE(sesiones->cmbOptica->findText("Zeta"), 0);
}

TEST_F(Historico, ReactivationRefusesWhatTheCatalogueCannotBringBack) {
  // A catalogue row whose soft-delete column does not exist: nothing is run, the error is shown.
  s.bd.Ejecutar("INSERT INTO LO_TAULES (LTA_ID, LTA_TAULA, LTA_DESCRIPCIO, LTA_CAMP_ID, LTA_CAMP_OCULTO, LTA_FILA_EDICIO, "
                "LTA_FILA_EDICIO_FORMULARI) VALUES (9101, 'AX_EMPRESAS', 'Rota', 'ID', 'EMP_OCULTO\" = 0 --', 'ID', 6)");
  Programa("UPDATE AX_EMPRESAS SET EMP_OCULTO = 1 WHERE ID = 201");
  // The update above is logged under the shop's own catalogue number. This line ties the same row
  // to 9101 and has type H, which is what enables the button.
  Log(9101, 201, "H", QDateTime::currentDateTime());
  Servicios().Marco.AbrirHistoricoAccesos(9101);
  auto* h = Abierta<TfrmHistorico_Gestion>();
  ASSERT_TRUE(h);
  ASSERT_EQ(Lineas(h->gridHistorico), 1);
  Pulsar(h->gridHistorico, 0);
  TRespondedorPrueba r;
  // The user agrees, so what stops the operation is the catalogue row and not the answer.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(h->btnReactivar, Qt::LeftButton);
  EXPECT_FALSE(r.Contiene(_("Ficha reactivada")));
  EXPECT_TRUE(r.Contiene("no se puede reactivar")) << r.Textos().join("\n").toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT EMP_OCULTO FROM AX_EMPRESAS WHERE ID = 201").toInt(), 1);
  // The column text holds a quote and a comment mark. Both the hidden flag and the name are read
  // back to show that no part of it changed the row.
  EXPECT_EQ(s.bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = 201").toString(), "Zeta");
}

// Three attempts, 60, 30 and 10 seconds old: one success and one failure by Ana, and a failure by
// a login that matches no employee, stored with a null key.
TEST_F(Historico, LoginHistoryTypeFiltersAndFailedRowsInRed) {
  const QDateTime ahora = QDateTime::currentDateTime();
  for (const QVariantList& v : {QVariantList{9001, Ana, ahora.addSecs(-60), 1, 0, "ana"},
                                QVariantList{9101, Ana, ahora.addSecs(-30), 0, 1, "ana"},
                                QVariantList{9201, QVariant(), ahora.addSecs(-10), 0, 1, "nadie"}})
    s.bd.Ejecutar("INSERT INTO LO_SESIONES (LSE_ID, LSE_EMP_ID, LSE_EPL_ID, LSE_INICIO, LSE_ESTACION, LSE_EXITO, LSE_FALLO, "
                  "LSE_LOGIN) VALUES (?, 101, ?, ?, 'caja', ?, ?, ?)", v);
  ASSERT_TRUE(AbrirVentana("actAux_HistoricoSesiones"));
  auto* h = Abierta<TfrmHistorico_Sesiones>();
  ASSERT_TRUE(h);
  // With all employees chosen, the attempt without an employee key is listed too.
  Elegir(h->cmbEmpleado, _("(Todos)"));
  struct Caso {
    const char* tipo;
    QStringList logins;
  } casos[] = {{"(Todos)", {"nadie", "ana", "ana"}}, {"Éxitos", {"ana"}}, {"Fallos", {"nadie", "ana"}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    Elegir(h->cmbTipus, _(c.tipo));
    QStringList logins;
    TGridDatos* g = h->gridResultats;
    EXPECT_EQ(g->ColumnasVisibles(), (QStringList{"EMP_NOMBRE_COMERCIAL", "LSE_INICIO", "EPL_NOMBRE_COMPLETO", "LSE_ESTACION",
                                                  "LSE_EXITO", "LSE_FALLO", "LSE_LOGIN"}));
    for (int r = 0; r < Lineas(g); ++r) {
      // Position 6 is LSE_LOGIN in the column order checked just above.
      logins << Fila(g, r)[6];
      const bool fallo = Indice(g, r, "LSE_FALLO").data(Qt::CheckStateRole).toInt() == Qt::Checked;
      // Exactly one of the two boxes must be ticked in each row; both or neither fails.
      EXPECT_NE(Indice(g, r, "LSE_EXITO").data(Qt::CheckStateRole).toInt() == Qt::Checked, fallo);
      for (const QString& campo : g->ColumnasVisibles()) {
        // The colours are checked in every visible cell, because the whole row has to stand out:
        // white on red for a failure, black on white otherwise.
        EXPECT_EQ(Indice(g, r, campo).data(Qt::BackgroundRole).value<QColor>(), fallo ? QColor(Qt::red) : QColor(Qt::white));
        EXPECT_EQ(Indice(g, r, campo).data(Qt::ForegroundRole).value<QColor>(), fallo ? QColor(Qt::white) : QColor(Qt::black));
      }
    }
    EXPECT_EQ(logins, c.logins);
  }
}

}  // namespace
