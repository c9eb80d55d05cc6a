// The customer list over the database: the search procedure's filters, the list's boxes, the
// merge of two customers and the pickers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QHeaderView>
#include <QToolButton>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QLabel>
#include <QPushButton>

#include "customers/Clientes_Gestion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "report/Preview.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

using Ids = QSet<qint64>;

// Runs the customer list against a database seeded afresh for each test, and checks both the rows
// shown and what reaches the tables. Filters are tested twice: by calling the procedure
// "CLI_Gestion" directly, and by driving the list's boxes, whose values go to it as the same
// twelve parameters. Modal steps need their answers queued in a responder before the click, since
// the click returns only once the dialog has closed. Lists, the rights provider and registered
// callbacks outlive a test body, so they are closed or reset before the session goes.
class ClientesGestion : public ::testing::Test {
 protected:
  // The six customers are spread so that a filter splits them. 101, 201 and 301 are ordinary
  // customers of this shop, 401 belongs to the other shop, 501 is corporate and 601 is hidden.
  // Update ages are 0, 10, 40 and 5 days for 101 to 401: a one-month window drops 301, and a
  // seven-day window keeps just 101 and 401 of these four. Changing an age, shop or name here
  // changes the expected keys of many tests below.
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body, so no test runs its
    // statements on a database that did not open. TearDown still runs afterwards.
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The tests take this lowest key as the shop the session works in: the opening test expects
    // the list preset to IdOptica to show customers stored under this key.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = optica + 100;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL) VALUES (?, ?, 'Sucursal')", {otra, otra});
    // Dates are counted from today's midnight rather than written out, so the one-month and
    // seven-day windows give the same customers whatever day the tests run.
    const QDateTime hoy = QDate::currentDate().startOfDay();
    struct C { qint64 id; const char* nombre; const char* apellidos; const char* telf; const char* movil; const char* cp;
               const char* poblacion; int diasAct; bool otraOptica; int corporativo; int oculto; const char* ref; };
    const C clientes[] = {
        {101, "José", "Núñez García", "93 123 45 67", nullptr, "08001", "Barcelona", 0, false, 0, 0, "R-17"},
        {201, "JOSEFA", "nuñez", nullptr, "600111222", "08002", "Barcelona", -10, false, 0, 0, nullptr},
        {301, "María", "Pérez", "931234567", nullptr, "28001", "Ávila", -40, false, 0, 0, "R-2"},
        {401, "Maria", "Perez Lopez", nullptr, "600 11 12 22", "28001", "avila", -5, true, 0, 0, nullptr},
        {501, "Óptica", "Empresa SA", nullptr, nullptr, "08001", "Barcelona", 0, false, 1, 0, nullptr},
        {601, "José", "Núñez Oculto", nullptr, nullptr, "08001", "Barcelona", 0, false, 0, 1, nullptr},
    };
    for (const C& c : clientes) {
      // A null pointer becomes an invalid QVariant, which Qt binds as NULL, so a customer without
      // a phone has NULL in the column and not an empty text. Reading as UTF-8 keeps the accents
      // that the accent-blind searches depend on.
      auto t = [](const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); };
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_TELF1, CLI_MOVIL, CLI_CP, "
                    "CLI_POBLACION, CLI_FECHA_ACT, CLI_CC_CLIENTE_CORPORATIVO, CLI_OCULTO, CLI_CODIGO_EXTENDIDO) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {c.id, c.otraOptica ? otra : optica, t(c.nombre), t(c.apellidos), t(c.telf), t(c.movil), t(c.cp),
                     t(c.poblacion), hoy.addDays(c.diasAct), c.corporativo, c.oculto, t(c.ref)});
    }
    ASSERT_TRUE(s.Iniciar());
    // The provider is process-wide and not part of the fixture. It is set here and again in
    // TearDown because one merge test replaces it with narrower rights, which would otherwise
    // carry over to the next test.
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // Deferred deletions wait in the event queue after a list is closed. Sending them now destroys
    // the windows while the session member still exists, as members are destroyed only after
    // TearDown returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  }
  // The keys "CLI_Gestion" returns for twelve parameter values, in its order.
  QList<qint64> BuscarEnOrden(const QVariantList& p) {
    // The parameters are positional: 0 shop, 1 kind (0 ordinary, 1 corporate, NULL for both), 2
    // first name, 3 surname, 4 commercial name, 5 a second corporate filter, 6 updated since, 7
    // key, 8 shop's reference, 9 phone, 10 town, 11 postal code. NULL leaves a filter out. The
    // query has no ORDER BY, so the order seen is the one in which the procedure returns its rows.
    QSqlQuery q = s.bd.Ejecutar("SELECT ID FROM \"CLI_Gestion\"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", p);
    QList<qint64> ids;
    while (q.next()) ids << q.value(0).toLongLong();
    return ids;
  }
  // Turning the list into a set drops both order and repeated keys, so a test built on this checks
  // membership alone. Tests for which the order matters, or a customer returned twice would be
  // wrong, use BuscarEnOrden.
  Ids Buscar(const QVariantList& p) {
    const QList<qint64> l = BuscarEnOrden(p);
    return Ids(l.begin(), l.end());
  }
  // The surname box emptied and the text typed into it, then Return, as at the counter.
  static void BuscarApellidos(TfrmClientes_Gestion* l, const QString& texto) {
    // Real key events are sent instead of setText, so the search starts the way the box starts it
    // for a user. Key events reach the box even when the text is empty: then just Delete and
    // Return are sent, and the Return still asks for a new read.
    l->txtApellidos->setFocus();
    l->txtApellidos->selectAll();
    QTest::keyClick(l->txtApellidos, Qt::Key_Delete);
    QTest::keyClicks(l->txtApellidos, texto);
    QTest::keyClick(l->txtApellidos, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Reads the key from column 0 of the dataset, not from the grid, so the result does not depend
  // on the sort shown. Tests about the visible order read the view's model instead.
  static Ids Filas(TfrmGestion* l) {
    Ids ids;
    for (int r = 0; r < l->cdsDatos->RecordCount(); ++r) ids << l->cdsDatos->ValueAt(r, 0).toLongLong();
    return ids;
  }
  // Gives the dataset row holding the key, as SeleccionarFila takes it, or -1 when the list has
  // not read that customer.
  static int Fila(TfrmGestion* l, qint64 id) {
    for (int r = 0; r < l->cdsDatos->RecordCount(); ++r)
      if (l->cdsDatos->ValueAt(r, 0).toLongLong() == id) return r;
    return -1;
  }
  // Customers of this shop updated over a year ago, enough for a read that takes a while.
  void AnadirAntiguos(int n) {
    // The loop runs inside the server as one statement, which avoids n separate inserts. Keys
    // start at 100000, clear of the hand-written ones. The rows are 400 days old, so the preset
    // month leaves them out and a date twenty years back brings them in. Kind and hidden flag are
    // not given, and the reading test below counts these rows as ordinary visible customers.
    s.bd.Ejecutar(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                 "INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT) "
                                 "VALUES (100000 + :I, %2, 'Cliente', 'Antiguo ' || :I, "
                                 "DATEADD(-400 DAY TO CURRENT_TIMESTAMP)); I = I + 1; END END")
                      .arg(n)
                      .arg(optica));
  }
  static void Escribir(QLineEdit* e, const QString& texto) {
    // QLineEdit::setText does not emit editingFinished, the signal sent when a user leaves the box
    // or presses Return. It is emitted by hand so that the filter is applied.
    e->setText(texto);
    emit e->editingFinished();
  }
  // Opens the list with no date and all shops: every visible ordinary customer.
  TfrmClientes_Gestion* ListaCompleta() {
    // The list opens narrowed to the shop and the last month, so both are undone: index 0 of the
    // shop box is "all shops", and the minimum date counts as an empty date. The box is enabled
    // first because tests later move it with the arrow keys, which a disabled widget ignores. With
    // the seeded data this leaves 101, 201, 301 and 401.
    auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
    l->cmbOptica->setEnabled(true);
    l->cmbOptica->setCurrentIndex(0);
    l->dtpFecha->setDate(l->dtpFecha->minimumDate());
    return l;
  }

  TSesionPrueba s;
  qint64 optica = 0, otra = 0;
};

TEST_F(ClientesGestion, TheSearchProcedureMatchesEachFilterIgnoringCaseAccentsAndPhoneSpaces) {
  const QVariant n;
  // Seven days back at midnight: 201 (10 days) and 301 (40 days) fall before it, while 101 (today)
  // and 401 (5 days) stay.
  const QDateTime hace7 = QDate::currentDate().addDays(-7).startOfDay();
  struct Caso { const char* que; QVariantList p; Ids ids; };
  // Phones are compared by their digits: "(600) 111-222" becomes 600111222, which meets 201's
  // "600111222" and 401's "600 11 12 22" alike. Numbers beginning with the digits are looked for
  // first, and the digits inside a number count when none begins so: "4567" begins no number here
  // but ends 931234567, hence 101 and 301. A key does not override the other filters; 401 with
  // this shop gives nothing.
  const Caso casos[] = {
      {"no filter: every visible customer, corporate ones too", {n, n, n, n, n, n, n, n, n, n, n, n}, {101, 201, 301, 401, 501}},
      {"ordinary customers", {n, 0, n, n, n, n, n, n, n, n, n, n}, {101, 201, 301, 401}},
      {"corporate customers", {n, 1, n, n, n, n, n, n, n, n, n, n}, {501}},
      {"first name without accent, other case, as a prefix", {n, 0, "jose", n, n, n, n, n, n, n, n, n}, {101, 201}},
      {"surname with accents in capitals", {n, 0, n, "NÚÑEZ", n, n, n, n, n, n, n, n}, {101, 201}},
      {"partial surname", {n, 0, n, "pere", n, n, n, n, n, n, n, n}, {301, 401}},
      {"surname is a prefix, not anywhere", {n, 0, n, "Garc", n, n, n, n, n, n, n, n}, {}},
      {"first name and surname together", {n, 0, "maría", "perez l", n, n, n, n, n, n, n, n}, {401}},
      {"phone typed with spaces matches stored without", {n, 0, n, n, n, n, n, n, n, "93 12 34", n, n}, {101, 301}},
      {"mobile phone, part of the number", {n, 0, n, n, n, n, n, n, n, "111222", n, n}, {201, 401}},
      {"phone typed with dashes and brackets", {n, 0, n, n, n, n, n, n, n, "(600) 111-222", n, n}, {201, 401}},
      {"leading digits found, the anywhere match not needed", {n, 0, n, n, n, n, n, n, n, "9312", n, n}, {101, 301}},
      {"inner digits when no number begins so", {n, 0, n, n, n, n, n, n, n, "4567", n, n}, {101, 301}},
      {"a phone without digits matches nothing here", {n, 0, n, n, n, n, n, n, n, "abc", n, n}, {}},
      {"postal code", {n, 0, n, n, n, n, n, n, n, n, n, "08001"}, {101}},
      {"postal code prefix", {n, 0, n, n, n, n, n, n, n, n, n, "28"}, {301, 401}},
      {"town without accent", {n, 0, n, n, n, n, n, n, n, n, "AVILA", n}, {301, 401}},
      {"shop", {otra, 0, n, n, n, n, n, n, n, n, n, n}, {401}},
      {"updated on or after the date", {n, 0, n, n, n, n, hace7, n, n, n, n, n}, {101, 401}},
      {"shop and date, as the list opens", {optica, 0, n, n, n, n, hace7, n, n, n, n, n}, {101}},
      {"shop and date, corporate customers", {optica, 1, n, n, n, n, hace7, n, n, n, n, n}, {501}},
      {"shop and date, every kind", {optica, n, n, n, n, n, hace7, n, n, n, n, n}, {101, 501}},
      {"the other shop and date", {otra, 0, n, n, n, n, hace7, n, n, n, n, n}, {401}},
      {"shop, date and a name", {optica, 0, n, "perez", n, n, hace7, n, n, n, n, n}, {}},
      {"key", {n, 0, n, n, n, n, n, 301, n, n, n, n}, {301}},
      {"key with the filters it meets", {optica, 0, "mar", "pérez", n, n, n, 301, "r-2", n, "ávila", "28"}, {301}},
      {"key of another shop's customer", {optica, 0, n, n, n, n, n, 401, n, n, n, n}, {}},
      {"key with a surname it does not have", {n, 0, n, "nuñez", n, n, n, 301, n, n, n, n}, {}},
      {"key updated before the date", {n, 0, n, n, n, n, hace7, 301, n, n, n, n}, {}},
      {"key of a corporate customer in the ordinary list", {n, 0, n, n, n, n, n, 501, n, n, n, n}, {}},
      {"key of a corporate customer", {n, 1, n, n, n, n, n, 501, n, n, n, n}, {501}},
      {"key of a hidden customer", {n, n, n, n, n, n, n, 601, n, n, n, n}, {}},
      {"key with an empty phone", {n, 0, n, n, n, n, n, 101, n, " ", n, n}, {101}},
      {"shop's own reference", {n, 0, n, n, n, n, n, n, "r-1", n, n, n}, {101}},
      {"empty texts do not filter", {n, 0, "", "", "", "", n, n, "", " ", "", ""}, {101, 201, 301, 401}},
      {"a quote is a character", {n, 0, "O'", n, n, n, n, n, n, n, n, n}, {}},
      {"commercial name of the corporate list", {n, 1, n, n, "xyz", n, n, n, n, n, n, n}, {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(Buscar(c.p), c.ids) << c.que;
}

TEST_F(ClientesGestion, OpeningPresetsTheShopAndAMonthBackAndTheBoxesFilterTheRows) {
  auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  EXPECT_EQ(l->dtpFecha->Fecha(), QDate::currentDate().addMonths(-1));
  EXPECT_EQ(l->cmbOptica->currentData().toLongLong(), IdOptica);
  // 301 is missing because its 40 days are more than any month, and 401 because it belongs to the
  // other shop. The corporate 501 and the hidden 601 are left out although both were updated
  // today.
  EXPECT_EQ(Filas(l), (Ids{101, 201})) << "this shop's ordinary customers updated within the month";
  l->dtpFecha->setDate(l->dtpFecha->minimumDate());
  EXPECT_EQ(Filas(l), (Ids{101, 201, 301})) << "an empty date box does not filter";

  l->cmbOptica->setEnabled(true);
  l->cmbOptica->setCurrentIndex(0);
  struct Caso { QLineEdit* caja; const char* texto; Ids ids; };
  // The cases build on each other, since each writes one box and leaves the others as they were;
  // the surname and the phone are therefore emptied before the next box is tried. The scanned
  // label carries the key in twelve digits plus a check digit: with the EAN-13 weights, 1×3 + 0×1
  // + 3×3 = 12, and 8 completes 20. "30a" is no number and leaves the code filter out, so the
  // postal code that follows works alone.
  const Caso casos[] = {
      {l->txtApellidos, "nuñ", {101, 201}},
      {l->txtApellidos, "", {101, 201, 301, 401}},
      {l->txtTelefono, "600 111 222", {201, 401}},
      {l->txtTelefono, "", {101, 201, 301, 401}},
      {l->txtCodigo, "0000000003018", {301}},   // scanned label of 301 (check digit 8)
      {l->txtCodigo, "301", {301}},
      {l->txtCodigo, "30a", {101, 201, 301, 401}},  // no code filter
      {l->txtCP, "28", {301, 401}},
  };
  for (const Caso& c : casos) {
    Escribir(c.caja, QString::fromUtf8(c.texto));
    EXPECT_EQ(Filas(l), c.ids) << c.caja->objectName().toStdString() << " = " << c.texto;
  }
  // Read after the loop, so the postal code "28" is the one text still in force. The kind is 0 and
  // not NULL: this list asks for ordinary customers even with its boxes empty.
  const QVariantList p = l->ParametrosFiltro();
  EXPECT_EQ(p.size(), 12);
  EXPECT_TRUE(p[0].isNull()) << "all shops";
  EXPECT_EQ(p[1].toInt(), 0);
  EXPECT_TRUE(p[4].isNull() && p[5].isNull()) << "the corporate filters stay empty";
  EXPECT_EQ(p[11].toString(), "28");
}

TEST_F(ClientesGestion, EachSearchTypedReadsWhatAnotherUserSavedMeanwhile) {
  auto* l = ListaCompleta();
  // Qt gives keyboard focus only inside the active window, so without this the setFocus calls in
  // BuscarApellidos would have no effect on where focus lies.
  QApplication::setActiveWindow(l->window());
  ASSERT_EQ(Filas(l), (Ids{101, 201, 301, 401}));
  auto buscar = [&](const QString& texto) {
    BuscarApellidos(l, texto);
    return Filas(l);
  };
  // Another user, committed: a new Pérez, one renamed, one hidden.
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT) VALUES (701, ?, 'Ana', "
                "'Pérez Sanz', CURRENT_TIMESTAMP)",
                {optica});
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_APELLIDOS = 'Pereda' WHERE ID = 101");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_OCULTO = 1 WHERE ID = 401");
  // 101 now matches as Pereda, 701 is the new Pérez Sanz and 301 was there before; 401, a Perez
  // Lopez, is gone because it was hidden. Rows kept from the first reading would miss 701 and
  // still show 401.
  EXPECT_EQ(buscar("pere"), (Ids{101, 301, 701}));
  // The next search differs from the last in capitals alone, which the filter ignores. It must
  // still read the database again: 301 no longer has the surname and 701 is hidden, so 101 is
  // left.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_APELLIDOS = 'Nuñez' WHERE ID = 301");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_OCULTO = 1 WHERE ID = 701");
  EXPECT_EQ(buscar("PERE"), (Ids{101}));
  EXPECT_EQ(buscar(""), (Ids{101, 201, 301}));
}

TEST_F(ClientesGestion, AReadOfEveryCustomerShowsItsProgressAndStopsWhenAskedKeepingTheRowsRead) {
  // Large enough for the read to last several timer ticks, so that the progress can appear and the
  // stop can arrive before the last row.
  constexpr int kMuchos = 30000;
  AnadirAntiguos(kMuchos);
  auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  QApplication::setActiveWindow(l->window());
  ASSERT_EQ(Filas(l), (Ids{101, 201}));
  ASSERT_TRUE(l->pnlLectura->isHidden());
  // The user presses "Detener" as soon as the progress shows.
  QStringList avisos;
  QTimer vigia;
  vigia.setInterval(1);
  // The Tab below does not come back until the read ends, so the stop has to come from inside it.
  // This timer can fire then only because the read lets events through while it works.
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    // The progress text is noted once, and that note also prevents a second press. Ticks before
    // the panel appears, or after the stop button has gone, do nothing.
    if (l->pnlLectura->isHidden() || l->btnDetener->isHidden() || !avisos.isEmpty()) return;
    avisos << l->lblLectura->text();
    EXPECT_FALSE(l->pnlFiltros->isEnabled()) << "the boxes wait for the read";
    QTest::mouseClick(l->btnDetener, Qt::LeftButton);
  });
  vigia.start();
  // Every customer of this shop: updated within twenty years.
  l->dtpFecha->setFocus();
  QTest::keyClicks(l->dtpFecha, QDate::currentDate().addYears(-20).toString("dd/MM/yyyy"));
  // Typing the date reads nothing by itself; leaving the box commits it and starts the long read.
  QTest::keyClick(l->dtpFecha, Qt::Key_Tab);
  QApplication::processEvents();
  vigia.stop();
  ASSERT_EQ(avisos.size(), 1) << "the progress was shown";
  EXPECT_TRUE(avisos[0].startsWith(QString::fromUtf8("Leyendo clientes: "))) << avisos[0].toStdString();
  EXPECT_TRUE(l->cdsDatos->FetchStopped());
  // The count is not fixed, since it depends on how far the read got before the tick. The test
  // therefore asks for more than none and fewer than the added rows, and compares the label with
  // this same count, written with the locale's digit grouping.
  const int mostradas = l->cdsDatos->RecordCount();
  EXPECT_GT(mostradas, 0) << "the rows read until the stop stay";
  EXPECT_LT(mostradas, kMuchos);
  EXPECT_FALSE(l->pnlLectura->isHidden());
  EXPECT_TRUE(l->btnDetener->isHidden());
  EXPECT_EQ(l->lblLectura->text(), QString::fromUtf8("Lectura detenida: se muestran los %1 primeros clientes leídos.")
                                       .arg(QLocale().toString(mostradas)));
  EXPECT_TRUE(l->pnlFiltros->isEnabled());

  // Enter in a box reads them all again, to the end this time.
  l->txtApellidos->setFocus();
  // The filter is unchanged and the surname is empty, yet Return starts a full read: a stopped
  // result is not taken as the answer to the same search. The timer no longer runs, so nothing
  // interrupts this one.
  QTest::keyClick(l->txtApellidos, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(l->cdsDatos->FetchStopped());
  // 301 joins the two recent customers because its 40 days lie within twenty years. The other
  // shop's 401, the corporate 501 and the hidden 601 stay out.
  EXPECT_EQ(l->cdsDatos->RecordCount(), kMuchos + 3) << "with 101, 201 and 301 of this shop";
  EXPECT_TRUE(l->pnlLectura->isHidden());
}

TEST_F(ClientesGestion, ClosingTheListWhileItReadsStopsTheReadAndTheWindowGoes) {
  AnadirAntiguos(30000);
  // QPointer turns null when the window is destroyed, which lets the test ask whether the list
  // still exists without touching freed memory.
  QPointer<TfrmClientes_Gestion> l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  QApplication::setActiveWindow(l->window());
  bool cerrada = false;
  QTimer vigia;
  vigia.setInterval(1);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (cerrada || !l || l->pnlLectura->isHidden()) return;
    cerrada = true;
    // Closes the list from within its own read. The read's frames still use the window and its
    // dataset, so the close may stop the read but must leave the deletion for later.
    l->Cerrar();
  });
  vigia.start();
  l->dtpFecha->setFocus();
  QTest::keyClicks(l->dtpFecha, QDate::currentDate().addYears(-20).toString("dd/MM/yyyy"));
  QTest::keyClick(l->dtpFecha, Qt::Key_Tab);
  vigia.stop();
  ASSERT_TRUE(cerrada) << "closed while reading";
  // Checked before any deferred deletion is delivered: the window must have survived the return of
  // its read. The call to sendPostedEvents below then carries out the deletion, and the pointer
  // turns null.
  ASSERT_FALSE(l.isNull()) << "not deleted while its read was on the stack";
  EXPECT_TRUE(l->cdsDatos->FetchStopped());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(l.isNull());
  EXPECT_TRUE(TfrmGestion::ListasAbiertas().empty());
}

TEST_F(ClientesGestion, TheUpdateDateTypedKeyByKeyReloadsOnceWhenComplete) {
  auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  QApplication::setActiveWindow(l->window());
  l->dtpFecha->setFocus();
  QApplication::processEvents();
  // A change of date is what makes the list read again, so the signal count serves as the count of
  // reloads. By default a QDateEdit reports a change as keys are typed, which would read the
  // customers for half-written dates.
  QSignalSpy recargas(l->dtpFecha, &QDateEdit::dateChanged);
  const QDate desde = QDate::currentDate().addYears(-20);
  QTest::keyClicks(l->dtpFecha, desde.toString("dd/MM/yyyy"));
  EXPECT_EQ(recargas.count(), 0) << "nothing is read while the date is being typed";
  QTest::keyClick(l->dtpFecha, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(recargas.count(), 1);
  EXPECT_EQ(l->dtpFecha->Fecha(), desde) << "the value is what the box shows";
  // The inner line edit holds the visible text. Comparing it with the date as typed catches a
  // value that was committed correctly but is shown differently, or the reverse.
  EXPECT_EQ(l->dtpFecha->findChild<QLineEdit*>()->text(), desde.toString("dd/MM/yyyy"));
  EXPECT_EQ(Filas(l), (Ids{101, 201, 301})) << "updated within twenty years, not only the last month";
}

// A list sorted by a header click and narrowed to a shop, then searched again and again: each
// reading shows the shop's rows in the order chosen (Spanish order, capitals and accents aside),
// under the same sort indicator, with the grid's current row the list's current customer.
TEST_F(ClientesGestion, EachSearchOfASortedShopListShowsItsRowsInTheOrderChosen) {
  auto* l = ListaCompleta();
  // Wide enough for the surname header to lie inside the visible part of the grid; the click
  // helper checks this, because a click outside the viewport would sort nothing.
  l->window()->resize(1600, 600);
  QApplication::setActiveWindow(l->window());
  QApplication::processEvents();
  TGridDatos* g = l->gridResultats;
  QHeaderView* cabecera = g->Vista()->header();
  const int col = g->Columna("CLI_APELLIDOS");
  // The click goes to the header's viewport, which is the widget that receives mouse events in a
  // Qt scroll area, at the middle of the section with scrolling taken into account. A failed
  // ASSERT in this lambda leaves the lambda alone and not the test.
  auto pulsarCabecera = [&] {
    const QPoint p(cabecera->sectionViewportPosition(col) + cabecera->sectionSize(col) / 2, cabecera->height() / 2);
    ASSERT_LT(p.x(), cabecera->viewport()->width());
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
  };
  // Walks the box to the wanted shop one arrow key at a time, as a user would, so the list may be
  // read at each shop passed on the way. The number of keys is limited to the number of entries,
  // which ends the loop even if a key does not move the box. An empty QVariant looks up the "all
  // shops" entry.
  auto elegirOptica = [&](const QVariant& id) {
    l->cmbOptica->setFocus();
    const int destino = l->cmbOptica->findData(id);
    ASSERT_GE(destino, 0);
    for (int i = 0; i < l->cmbOptica->count() && l->cmbOptica->currentIndex() != destino; ++i)
      QTest::keyClick(l->cmbOptica, l->cmbOptica->currentIndex() < destino ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
  };
  auto buscar = [&](const QString& texto) { BuscarApellidos(l, texto); };
  // Reads the rows through the view's own model, from top to bottom, which gives the order on
  // screen. The dataset's order could differ from it.
  auto mostrados = [&] {
    QStringList t;
    QAbstractItemModel* m = g->Vista()->model();
    for (int r = 0; r < m->rowCount(); ++r) t << m->index(r, col).data().toString();
    return t;
  };
  pulsarCabecera();
  if (cabecera->sortIndicatorOrder() != Qt::AscendingOrder) pulsarCabecera();  // a layout saved descending
  elegirOptica(QVariant(optica));
  struct Paso { std::function<void()> accion; QStringList filas; Qt::SortOrder orden; };
  // The steps are cumulative: the sort, the shop and the text stay until a later step changes
  // them. The fourth step reverses the order while "n" is still the search, and the fifth must
  // keep that order over a new set of rows. With accents ignored, "Perez Lopez" sorts after
  // "Pérez" because it is longer, so it comes first in descending order.
  const Paso pasos[] = {
      {[] {}, {"nuñez", "Núñez García", "Pérez"}, Qt::AscendingOrder},
      {[&] { buscar("n"); }, {"nuñez", "Núñez García"}, Qt::AscendingOrder},
      {[&] { buscar("N"); }, {"nuñez", "Núñez García"}, Qt::AscendingOrder},
      {pulsarCabecera, {"Núñez García", "nuñez"}, Qt::DescendingOrder},
      {[&] { buscar(""); }, {"Pérez", "Núñez García", "nuñez"}, Qt::DescendingOrder},
      {[&] { elegirOptica(QVariant()); }, {"Perez Lopez", "Pérez", "Núñez García", "nuñez"}, Qt::DescendingOrder},
      {[&] { buscar("p"); }, {"Perez Lopez", "Pérez"}, Qt::DescendingOrder},
  };
  for (size_t k = 0; k < std::size(pasos); ++k) {
    pasos[k].accion();
    EXPECT_EQ(mostrados(), pasos[k].filas) << "step " << k;
    EXPECT_TRUE(cabecera->isSortIndicatorShown()) << "step " << k;
    EXPECT_EQ(cabecera->sortIndicatorSection(), col) << "step " << k;
    EXPECT_EQ(cabecera->sortIndicatorOrder(), pasos[k].orden) << "step " << k;
    // After a new reading the grid could highlight one row while the list acts on another. The ID
    // under the highlighted row is compared with the key that the list's buttons would use.
    const QModelIndex actual = g->Vista()->currentIndex();
    ASSERT_TRUE(actual.isValid()) << "step " << k;
    EXPECT_EQ(g->Vista()->model()->index(actual.row(), g->Columna("ID")).data().toLongLong(), l->ClaveActual().toLongLong())
        << "step " << k;
  }
}

TEST_F(ClientesGestion, EliminarHidesTheCustomerAndTheListIsReadAgain) {
  TRespondedorPrueba r;
  auto* l = ListaCompleta();
  ASSERT_TRUE(Filas(l).contains(201));
  // The row is found by key in a lambda called on the spot, because its position depends on the
  // order of the reading. Its loop variable r hides the responder of the same name, inside the
  // lambda only.
  l->gridResultats->SeleccionarFila([&] {
    for (int r = 0; r < l->cdsDatos->RecordCount(); ++r)
      if (l->cdsDatos->ValueAt(r, 0).toLongLong() == 201) return r;
    return -1;
  }());
  // Fatal on purpose: if the selection had not reached the dataset, the button below would hide
  // some other customer.
  ASSERT_EQ(l->cdsDatos->FieldByName("ID")->AsLargeInt(), 201);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
  // Deleting sets the hidden flag and keeps the row, so the sales and documents that name the
  // customer still find it.
  EXPECT_EQ(s.bd.Valor("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 201").toInt(), 1) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(Filas(l).contains(201)) << "the list no longer shows it";
}

// Text typed past what "CLI_Gestion" takes stops at the parameter's length: the rows are the
// procedure's for the text kept, and no database error reaches the user.
TEST_F(ClientesGestion, TypingPastAParametersLengthStopsAtItAndTheListStillFilters) {
  TRespondedorPrueba r;
  auto* l = ListaCompleta();
  // largo is the length at which the box must stop, matching what the procedure takes for that
  // parameter. A longer text sent to the database would be refused with an error instead of
  // filtering.
  struct Caso { QLineEdit* caja; const char* inicio; int largo; };
  const Caso casos[] = {
      {l->txtNombre, "Jos", 50},       {l->txtApellidos, "Nun", 100}, {l->txtRefOptica, "R-1", 50},
      {l->txtTelefono, "93", 40},      {l->txtPoblacion, "Barc", 100},  {l->txtCP, "08", 10},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caja->objectName().toStdString());
    c.caja->setFocus();
    // Types at least thirty characters more than fit. For the postal code that is "08" and forty
    // x, 42 keys, of which the ten in "08xxxxxxxx" remain. The start must survive: the end is cut,
    // not the beginning.
    QTest::keyClicks(c.caja, QString::fromUtf8(c.inicio) + QString(c.largo + 30, u'x'));
    EXPECT_EQ(c.caja->text().size(), c.largo);
    EXPECT_TRUE(c.caja->text().startsWith(QString::fromUtf8(c.inicio)));
    emit c.caja->editingFinished();
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join(" | ").toStdString();
    EXPECT_TRUE(l->cdsDatos->Active());
    // The list's rows are compared with a direct call using the parameters the list itself built,
    // so the text kept in the box and the text searched for have to agree. Most of these searches
    // find nobody, which is a valid result here.
    EXPECT_EQ(Filas(l), Buscar(l->ParametrosFiltro()));
    // Emptied and applied before the next case; otherwise the x-filled text would keep the list
    // empty and hide what the next box does.
    c.caja->clear();
    emit c.caja->editingFinished();
  }
  // What fits still finds its customer.
  Escribir(l->txtApellidos, QStringLiteral("Núñez García"));
  EXPECT_EQ(Filas(l), (Ids{101}));
}

TEST_F(ClientesGestion, ThePhoneDigitsFollowEveryChangeOfTheNumbers) {
  const QVariant n;
  auto porTelefono = [&](const char* t) { return Buscar({n, 0, n, n, n, n, n, n, n, t, n, n}); };
  // The digits column is given a false '1' on purpose while the other phone changes. It must be
  // worked out again from the number itself, whatever the statement wrote into it.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_TELF2 = '+34 (977) 55-12-12', CLI_TELF1_DIGITOS = '1' WHERE ID = 301");
  // '+34 (977) 55-12-12' loses its signs and spaces but keeps the country code, giving
  // 34977551212. In SQL, joining a NULL gives NULL, so this also shows that both columns are
  // filled.
  EXPECT_EQ(s.bd.Valor("SELECT CLI_TELF1_DIGITOS || '/' || CLI_TELF2_DIGITOS FROM CL_CLIENTES WHERE ID = 301").toString(),
            "931234567/34977551212");
  EXPECT_EQ(porTelefono("34 977 55"), (Ids{301}));
  EXPECT_EQ(porTelefono("977551212"), (Ids{301}));  // inside, after the country code
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_TELF2 = NULL WHERE ID = 301");
  // Removing a number must clear its digits too, or the customer would still be found by a phone
  // it no longer has.
  EXPECT_TRUE(s.bd.Valor("SELECT CLI_TELF2_DIGITOS FROM CL_CLIENTES WHERE ID = 301").isNull());
  EXPECT_EQ(porTelefono("977551212"), Ids{});
}

// The phone search in every layout a person types it, alone and with the other filters: the
// rows and their order. Rows come in the order they were stored, so the customers added here
// are stored out of key order.
TEST_F(ClientesGestion, ThePhoneSearchGivesTheSameRowsInTheSameOrderForEveryLayoutAndFilter) {
  struct N { qint64 id; const char* nombre; const char* apellidos; const char* telf1; const char* telf2;
             const char* movil; bool otraOptica; int diasAct; int corporativo; int oculto; };
  // Stored in the order 703, 702, 701, 704, 705, so sorting by key would be noticed. 701 is hidden
  // but shares numbers with 101 and 201. 704 is corporate and alone begins with 93199. 705's
  // mobile becomes 6116001112, which holds 6001112 inside without beginning with it. 702 has a
  // phone with no digits, "casa madre".
  const N nuevos[] = {
      {703, "José", "Núñez Ruiz", nullptr, "+34 93-555-0101", nullptr, false, 0, 0, 0},
      {702, "Ana", "Gómez", "977 10 10 10", "casa madre", "655-555-0101", true, -3, 0, 0},
      {701, "José", "Oculto", "93 123 45 67", nullptr, "600111222", false, 0, 0, 1},
      {704, "Óptica", "Corporativa SL", "931 99 88 77", nullptr, nullptr, false, 0, 1, 0},
      {705, "Luis", "Ruiz Soler", nullptr, nullptr, "611 600 111 2", false, 0, 0, 0},
  };
  for (const N& c : nuevos) {
    auto t = [](const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); };
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_TELF1, CLI_TELF2, CLI_MOVIL, "
                  "CLI_FECHA_ACT, CLI_CC_CLIENTE_CORPORATIVO, CLI_OCULTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {c.id, c.otraOptica ? otra : optica, t(c.nombre), t(c.apellidos), t(c.telf1), t(c.telf2), t(c.movil),
                   QDate::currentDate().startOfDay().addDays(c.diasAct), c.corporativo, c.oculto});
  }
  const QVariant n;
  // Midnight seven days ago: 702, updated three days ago, stays inside it, as do the customers
  // updated today.
  const QDateTime hace7 = QDate::currentDate().addDays(-7).startOfDay();
  auto filas = [&](const QVariantList& p) { return BuscarEnOrden(p); };
  struct Caso { const char* que; QVariantList p; QList<qint64> ids; };
  // The search inside numbers starts when no row that passes the other filters begins with the
  // digits. "6001112" alone gives 201 and 401, whose numbers begin so, and leaves 705 out. With
  // the surname "ruiz" those two are filtered away, so the inside search runs and finds 705. A
  // text without digits is compared as text, and one made of spaces filters nothing.
  const Caso casos[] = {
      // Seven digits or more
      {"whole number with spaces; the hidden customer left out", {n, 0, n, n, n, n, n, n, n, "93 123 45 67", n, n}, {101, 301}},
      {"whole number without spaces", {n, 0, n, n, n, n, n, n, n, "931234567", n, n}, {101, 301}},
      {"dashes and brackets", {n, 0, n, n, n, n, n, n, n, "(600) 111-222", n, n}, {201, 401}},
      {"leading digits found: a number holding them inside is not added", {n, 0, n, n, n, n, n, n, n, "6001112", n, n}, {201, 401}},
      {"corporate customers too", {n, n, n, n, n, n, n, n, n, "931 9988", n, n}, {704}},
      {"corporate customers only", {n, 1, n, n, n, n, n, n, n, "931998877", n, n}, {704}},
      {"only a corporate number begins so: inside, nobody", {n, 0, n, n, n, n, n, n, n, "9319988", n, n}, {}},
      {"no number begins so: inside, in stored order", {n, 0, n, n, n, n, n, n, n, "555 0101", n, n}, {703, 702}},
      {"inside, after the country prefix", {n, 0, n, n, n, n, n, n, n, "935550101", n, n}, {703}},
      {"nothing matches", {n, 0, n, n, n, n, n, n, n, "12345678901", n, n}, {}},
      {"with the shop", {optica, 0, n, n, n, n, n, n, n, "600 111 2", n, n}, {201}},
      {"with the other shop", {otra, 0, n, n, n, n, n, n, n, "600-111-2", n, n}, {401}},
      {"with the surname, accents and case ignored", {n, 0, n, "NUÑEZ", n, n, n, n, n, "6001112", n, n}, {201}},
      {"with the first name", {n, 0, "maria", n, n, n, n, n, n, "6001112", n, n}, {401}},
      {"with the update date", {n, 0, n, n, n, n, hace7, n, n, "6001112", n, n}, {401}},
      {"with shop and surname", {optica, 0, n, "perez", n, n, n, n, n, "9312345", n, n}, {301}},
      {"with shop, surname and date", {optica, 0, n, "perez", n, n, hace7, n, n, "9312345", n, n}, {}},
      {"the leading rows all filtered out: inside, with the filters", {n, 0, n, "ruiz", n, n, n, n, n, "6001112", n, n}, {705}},
      {"inside, with the shop", {otra, 0, n, n, n, n, n, n, n, "5550101", n, n}, {702}},
      {"with the key", {n, 0, n, n, n, n, n, 301, n, "931234567", n, n}, {301}},
      {"with another key", {n, 0, n, n, n, n, n, 201, n, "931234567", n, n}, {}},
      {"with the postal code", {n, 0, n, n, n, n, n, n, n, "9312345", n, "28"}, {301}},
      {"with the town", {n, 0, n, n, n, n, n, n, n, "9312345", "barc", n}, {101}},
      {"with the shop's reference", {n, 0, n, n, n, n, n, n, "r-2", "9312345", n, n}, {301}},
      // Fewer digits
      {"six digits with the shop", {optica, 0, n, n, n, n, n, n, n, "600 111", n, n}, {201}},
      {"leading digits, partly typed", {n, 0, n, n, n, n, n, n, n, "600 11", n, n}, {201, 401}},
      {"country prefix", {n, 0, n, n, n, n, n, n, n, "+34 93", n, n}, {703}},
      {"an area code", {n, 0, n, n, n, n, n, n, n, "93", n, n}, {101, 301}},
      {"an area code, corporate customers too", {n, n, n, n, n, n, n, n, n, "93", n, n}, {101, 301, 704}},
      {"an area code with the shop and date", {optica, 0, n, n, n, n, hace7, n, n, "93", n, n}, {101}},
      {"short, with the other shop", {otra, 0, n, n, n, n, n, n, n, "6", n, n}, {401, 702}},
      {"short, the leading rows filtered out: inside", {n, 0, n, "ruiz", n, n, n, n, n, "600", n, n}, {705}},
      {"short, filtered out and nothing inside", {n, 0, n, "garcía", n, n, n, n, n, "600", n, n}, {}},
      {"short, with another key", {n, 0, n, n, n, n, n, 201, n, "93", n, n}, {}},
      // No digits
      {"a text without digits, inside, spaces and case ignored", {n, 0, n, n, n, n, n, n, n, "CASA madre", n, n}, {702}},
      {"punctuation only is a text", {n, 0, n, n, n, n, n, n, n, "- -", n, n}, {}},
      {"empty: no filter", {n, 0, n, n, n, n, n, n, n, "", n, n}, {101, 201, 301, 401, 703, 702, 705}},
      {"spaces only: no filter", {n, 0, n, n, n, n, n, n, n, "   ", n, n}, {101, 201, 301, 401, 703, 702, 705}},
      {"no phone, the list's opening filter", {optica, 0, n, n, n, n, hace7, n, n, "", n, n}, {101, 703, 705}},
      {"no phone, the other shop and date", {otra, 0, n, n, n, n, hace7, n, n, n, n, n}, {401, 702}},
  };
  // Lists are compared, not sets, so a wrong order or a customer returned twice fails as well. A
  // failing case does not stop the rest, and its description tells which one it was.
  for (const Caso& c : casos) EXPECT_EQ(filas(c.p), c.ids) << c.que;
}

// The surname searches and the searches without an indexed filter, alone and with every other
// filter: the rows and their order (as stored; the customers added here are stored out of key
// order).
TEST_F(ClientesGestion, TheSurnameAndUnindexedSearchesGiveTheStoredRowsInOrderWithEveryOtherFilter) {
  struct N { qint64 id; const char* nombre; const char* apellidos; bool otraOptica; int diasAct; const char* cp;
             const char* poblacion; const char* ref; int corporativo; int oculto; };
  // Five more surnames that match "nunez" once case and accents are ignored, again stored out of
  // key order. 802 and the hidden 805 belong to the other shop, 804 is corporate, and 806 is 40
  // days old, so a seven-day date drops it. Each therefore leaves the results for a different
  // reason.
  const N nuevos[] = {
      {803, "Ana", "Núñez Sanz", false, 0, "08003", "Girona", "R-9", 0, 0},
      {802, "Luis", "NUÑEZ ABAD", true, -3, "08001", "Barcelona", nullptr, 0, 0},
      {804, "Eva", "Núñez Corp SL", false, 0, nullptr, nullptr, nullptr, 1, 0},
      {805, "Pau", "Núñez Oculto", true, 0, "08001", "Barcelona", nullptr, 0, 1},
      {806, "Rosa", "Nuñez", false, -40, nullptr, nullptr, nullptr, 0, 0},
  };
  for (const N& c : nuevos) {
    auto t = [](const char* v) { return v ? QVariant(QString::fromUtf8(v)) : QVariant(); };
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT, CLI_CP, CLI_POBLACION, "
                  "CLI_CODIGO_EXTENDIDO, CLI_CC_CLIENTE_CORPORATIVO, CLI_OCULTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {c.id, c.otraOptica ? otra : optica, t(c.nombre), t(c.apellidos),
                   QDate::currentDate().startOfDay().addDays(c.diasAct), t(c.cp), t(c.poblacion), t(c.ref), c.corporativo,
                   c.oculto});
  }
  const QVariant n;
  const QDateTime hace7 = QDate::currentDate().addDays(-7).startOfDay();
  auto filas = [&](const QVariantList& p) { return BuscarEnOrden(p); };
  struct Caso { const char* que; QVariantList p; QList<qint64> ids; };
  // Whatever filters are combined, the rows must come in stored order, with 803 before 802, so the
  // way the procedure reaches them must not show. In the date nobody reaches, seven days back plus
  // eight is tomorrow, later than any update stored here.
  const Caso casos[] = {
      // A surname alone
      {"ordinary customers; hidden ones left out", {n, 0, n, "núñez", n, n, n, n, n, n, n, n}, {101, 201, 803, 802, 806}},
      {"every kind", {n, n, n, "NUNEZ", n, n, n, n, n, n, n, n}, {101, 201, 803, 802, 804, 806}},
      {"corporate customers only", {n, 1, n, "nuñez", n, n, n, n, n, n, n, n}, {804}},
      {"one letter", {n, 0, n, "n", n, n, n, n, n, n, n, n}, {101, 201, 803, 802, 806}},
      {"with the town", {n, 0, n, "nunez", n, n, n, n, n, n, "GIRONA", n}, {803}},
      {"with the postal code", {n, 0, n, "nunez", n, n, n, n, n, n, n, "08001"}, {101, 802}},
      {"with the shop's reference", {n, 0, n, "nunez", n, n, n, n, "r-9", n, n, n}, {803}},
      {"with the first name", {n, 0, "ana", "nunez", n, n, n, n, n, n, n, n}, {803}},
      {"with the date", {n, 0, n, "nunez", n, n, hace7, n, n, n, n, n}, {101, 803, 802}},
      {"with a corporate name", {n, n, n, "nunez", "x", n, n, n, n, n, n, n}, {}},
      // With the shop, and with the shop and date
      {"with the shop", {optica, 0, n, "núñez", n, n, n, n, n, n, n, n}, {101, 201, 803, 806}},
      {"with the other shop; its hidden customer left out", {otra, 0, n, "núñez", n, n, n, n, n, n, n, n}, {802}},
      {"with the shop, every kind", {optica, n, n, "núñez", n, n, n, n, n, n, n, n}, {101, 201, 803, 804, 806}},
      {"with the shop and the town", {optica, 0, n, "núñez", n, n, n, n, n, n, "barcelona", n}, {101, 201}},
      {"with the shop and date", {optica, 0, n, "núñez", n, n, hace7, n, n, n, n, n}, {101, 803}},
      {"with the shop and date, every kind", {optica, n, n, "n", n, n, hace7, n, n, n, n, n}, {101, 803, 804}},
      {"with the shop, date and postal code", {optica, 0, n, "nunez", n, n, hace7, n, n, n, n, "08003"}, {803}},
      {"with the other shop and date", {otra, 0, n, "núñez", n, n, hace7, n, n, n, n, n}, {802}},
      {"with the shop and a date nobody reaches", {optica, 0, n, "núñez", n, n, hace7.addDays(8), n, n, n, n, n}, {}},
      // No filter with an index
      {"nothing", {n, n, n, n, n, n, n, n, n, n, n, n}, {101, 201, 301, 401, 501, 803, 802, 804, 806}},
      {"a town", {n, 0, n, n, n, n, n, n, n, n, "Barcelona", n}, {101, 201, 802}},
      {"a town, every kind", {n, n, n, n, n, n, n, n, n, n, "barcelona", n}, {101, 201, 501, 802}},
      {"a postal code prefix", {n, 0, n, n, n, n, n, n, n, n, n, "0800"}, {101, 201, 803, 802}},
      {"a town and a postal code", {n, 0, n, n, n, n, n, n, n, n, "barc", "08002"}, {201}},
      {"a shop's reference", {n, 0, n, n, n, n, n, n, "r-", n, n, n}, {101, 301, 803}},
      // The opening filter
      {"shop and date", {optica, 0, n, n, n, n, hace7, n, n, n, n, n}, {101, 803}},
      {"shop and date, every kind", {optica, n, n, n, n, n, hace7, n, n, n, n, n}, {101, 501, 803, 804}},
  };
  for (const Caso& c : casos) EXPECT_EQ(filas(c.p), c.ids) << c.que;
}

TEST_F(ClientesGestion, MergingMovesEveryRowOfTheOriginAndHidesIt) {
  // 301 will be merged into 201. The rows prepared here cover a sale, a relation on either side, a
  // document and another customer's link, so a table left out of the merge shows up below. Sale 2
  // already belongs to 201 and must be left alone.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_CONCEPTO) VALUES (1, 301, 'Gafas')");
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_CONCEPTO) VALUES (2, 201, 'Lentillas')");
  s.bd.Ejecutar("INSERT INTO AX_TIPOS_PARENTESCOS (PTP_ID, PTP_PARENTESCO) VALUES (1, 'Hijo')");
  s.bd.Ejecutar("INSERT INTO CL_RELACIONES_PARENTALES (PAR_ID, PAR_CLI_ID_A, PAR_CLI_ID_B, PAR_TIPO_RELACION) VALUES (1, 301, 201, 1)");  // between the two
  s.bd.Ejecutar("INSERT INTO CL_RELACIONES_PARENTALES (PAR_ID, PAR_CLI_ID_A, PAR_CLI_ID_B, PAR_TIPO_RELACION) VALUES (2, 401, 301, 1)");
  s.bd.Ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE) VALUES (1, 301, 'receta.pdf')");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = 301 WHERE ID = 101");

  auto* l = ListaCompleta();
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 301));
  TRespondedorPrueba r;
  Ids ofrecidos;
  // Set before the merge starts because the picker is modal. The handler runs while it is open,
  // notes the customers offered, picks 201 and confirms with Return in the grid. The dialog's
  // result goes back to the code that opened it.
  r.AlDialogo([&](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    TClientDataSet* ds = g->DataSet();
    int fila = -1;
    for (int f : g->Modelo()->FilasEnOrden()) {
      ofrecidos << ds->ValueAt(f, 0).toLongLong();
      if (ds->ValueAt(f, 0).toLongLong() == 201) fila = f;
    }
    g->SeleccionarFila(fila);
    QTest::keyClick(g->Vista(), Qt::Key_Return);
    return d->result();
  });
  r.Respuestas({Respuesta::Si});
  l->btnFusionarClick();
  EXPECT_EQ(ofrecidos, (Ids{101, 201, 401})) << "the rows shown, without the selected customer";
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join(" | ").toStdString();
  const QString pregunta = r.Mensajes()[0].texto;
  EXPECT_TRUE(pregunta.contains("¿ Está seguro que desea fusionar estos dos clientes ?"));
  EXPECT_TRUE(pregunta.contains("María Pérez") && pregunta.contains("301")) << pregunta.toStdString();
  EXPECT_TRUE(pregunta.contains("JOSEFA nuñez") && pregunta.contains("201")) << pregunta.toStdString();

  // Two sales: number 1 moved from 301, and number 2 was 201's own.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_CLI_ID = 201").toInt(), 2);
  // Moving relation 1 would have made 201 its own relative, so it is removed. Relation 2 stays and
  // now joins 401 to 201.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CL_RELACIONES_PARENTALES").toInt(), 1) << "the two were related: dropped";
  EXPECT_EQ(s.bd.Valor("SELECT PAR_CLI_ID_B FROM CL_RELACIONES_PARENTALES WHERE PAR_ID = 2").toLongLong(), 201);
  EXPECT_EQ(s.bd.Valor("SELECT DOC_CLI_ID FROM CL_DOCUMENTO WHERE DOC_ID = 1").toLongLong(), 201);
  EXPECT_EQ(s.bd.Valor("SELECT CLI_CC_ID FROM CL_CLIENTES WHERE ID = 101").toLongLong(), 201);
  EXPECT_EQ(s.bd.Valor("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 301").toInt(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT CLI_NOMBRE FROM CL_CLIENTES WHERE ID = 201").toString(), "JOSEFA") << "destination unchanged";
  EXPECT_EQ(Filas(l), (Ids{101, 201, 401})) << "the origin leaves the list";
  // The list is read again after the merge and ends on the kept customer, not on a neighbour of
  // the row that vanished.
  EXPECT_EQ(l->ClaveActual().toLongLong(), 201);
}

TEST_F(ClientesGestion, MergeNeedsTheDeleteRightAndAYesAndARefusedMergeChangesNothing) {
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID) VALUES (1, 301)");
  auto ventasDe301 = [&] { return s.bd.Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_CLI_ID = 301").toInt(); };
  {
    // The rights to view, change and add are granted and the one to delete is not: merging hides a
    // customer, so it asks for the delete right. The refusal comes before the picker, as no dialog
    // answer is prepared.
    ProveedorDerechosAccion() = [] { TDerechos d; d.Consultar = d.Modificar = d.Alta = true; return d; };
    auto* l = ListaCompleta();
    ASSERT_TRUE(l->cdsDatos->Locate("ID", 301));
    TRespondedorPrueba r;
    l->btnFusionarClick();
    EXPECT_EQ(r.Textos(), QStringList{"No tiene Derechos para acceder a esta Opción"});
    // This list was opened under the narrow rights. It is closed and destroyed so that the
    // remaining steps use one opened with full rights.
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  auto* l = ListaCompleta();
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 301));
  // Builds a picker handler for a given customer. The inner lambda copies the key because it runs
  // after this call has returned, when the parameter no longer exists.
  auto elegir = [](qint64 id) {
    return [id](QDialog* d) {
      auto* g = d->findChild<TGridDatos*>("gridDatos");
      for (int f : g->Modelo()->FilasEnOrden())
        if (g->DataSet()->ValueAt(f, 0).toLongLong() == id) g->SeleccionarFila(f);
      QTest::keyClick(g->Vista(), Qt::Key_Return);
      return d->result();
    };
  };
  {
    // Each attempt has its own responder inside its own block, so the message counts start from
    // zero and an unused answer cannot pass to the next attempt.
    TRespondedorPrueba r;
    r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
    l->btnFusionarClick();
    EXPECT_TRUE(r.Mensajes().empty()) << "no choice, no question";
  }
  {
    TRespondedorPrueba r;
    r.AlDialogo(elegir(201));
    r.Respuestas({Respuesta::No});
    l->btnFusionarClick();
  }
  EXPECT_EQ(ventasDe301(), 1);
  // The database refuses: the destination was hidden meanwhile by another workstation.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_OCULTO = 1 WHERE ID = 201");
  {
    TRespondedorPrueba r;
    r.AlDialogo(elegir(201));
    r.Respuestas({Respuesta::Si});
    l->btnFusionarClick();
    // The first message is the question, answered yes, and the second is the refusal from the
    // database. The picker could still offer 201 because the list had read it before it was
    // hidden.
    ASSERT_EQ(r.Mensajes().size(), 2u);
    EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);
    EXPECT_TRUE(r.Mensajes()[1].texto.contains("No se pueden fusionar estos clientes")) << r.Mensajes()[1].texto.toStdString();
  }
  EXPECT_EQ(ventasDe301(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 301").toInt(), 0);
  // A refused merge does not read the list again: 201 is still shown although the database now
  // hides it. It would leave at the next search.
  EXPECT_EQ(Filas(l), (Ids{101, 201, 301, 401})) << "the list keeps its rows";
}

TEST_F(ClientesGestion, PickersReturnTheChosenKeysAndFullNames) {
  QList<qint64> claves;
  QStringList textos;
  auto* t = TfrmGestion::CreateSeleccionTexto<TfrmClientes_Gestion>(nullptr, [&](qint64 k, const QString& n) {
    claves << k;
    textos << n;
  });
  // isVisibleTo asks whether the button would show if the picker did, so the check holds even when
  // the window is not on screen.
  EXPECT_FALSE(t->btnFusionar->isVisibleTo(t));
  t->gridResultats->SeleccionarFila(Fila(t, 201));
  t->btnSeleccionar->click();
  EXPECT_EQ(claves, QList<qint64>{201});
  EXPECT_EQ(textos, QStringList{s.bd.Valor("SELECT CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE ID = 201").toString()});
  EXPECT_FALSE(textos[0].isEmpty());

  // The three pickers add to the same list of keys, so it is emptied between them and each
  // comparison covers one picker.
  claves.clear();
  auto* u = TfrmGestion::CreateSeleccion<TfrmClientes_Gestion>(nullptr, [&](qint64 k) { claves << k; });
  u->gridResultats->SeleccionarFila(Fila(u, 101));
  u->btnSeleccionar->click();
  EXPECT_EQ(claves, QList<qint64>{101});

  claves.clear();
  auto* m = TfrmGestion::CreateSeleccionMultiple<TfrmClientes_Gestion>(nullptr, [&](qint64 k) { claves << k; });
  m->gridResultats->SeleccionarFila(Fila(m, 201));
  // The second argument adds the row to the selection instead of replacing it. The callback is
  // then called once for each selected row, 201 before 101, as they were selected.
  m->gridResultats->SeleccionarFila(Fila(m, 101), true);
  m->btnSeleccionar->click();
  EXPECT_EQ(claves, (QList<qint64>{201, 101}));
}

TEST_F(ClientesGestion, PrintingHandsTheCurrentCustomerAndSortOrderOrListsTheRowsShown) {
  auto* l = ListaCompleta();
  l->txtApellidos->setText("p");
  // setText alone does not start a search, so the filter is applied directly to get the two rows
  // that the listing must contain.
  l->AplicarFiltro();
  ASSERT_EQ(Filas(l), (Ids{301, 401}));
  // Without the customer print dialog: the listing of the rows shown.
  l->btnImprimir->click();
  TfrxPreview* vista = nullptr;
  // The print button gives nothing back, so the preview is looked for among the application's
  // top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrxPreview*>(w)) vista = p;
  ASSERT_NE(vista, nullptr);
  const QString texto = vista->Informe().Textos(0).join('|');
  EXPECT_TRUE(texto.contains("Pérez") && texto.contains("Perez Lopez")) << texto.toStdString();
  EXPECT_FALSE(texto.contains("Núñez")) << "only the rows shown";
  vista->close();

  struct Llamada { qint64 id; TClientDataSet* ds; QString orden, descendente; };
  std::vector<Llamada> llamadas;
  // Once this hook is set, the print button calls it in place of the listing. It gets the current
  // customer, the list's own dataset and the sort column; the last text repeats that column when
  // the order is descending and is empty when it is ascending.
  TfrmClientes_Gestion::ImprimirCliente() = [&](QWidget*, qint64 id, TClientDataSet* ds, const QString& o, const QString& d) {
    llamadas.push_back({id, ds, o, d});
  };
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 401));
  l->OrdenarPor("CLI_APELLIDOS", true);
  l->btnImprimir->click();
  l->OrdenarPor("CLI_NOMBRE", false);
  l->btnImprimir->click();
  // The hook is static and its lambda refers to this test's local variables, so it is cleared
  // before they go out of scope. A later print would otherwise write to memory that no longer
  // exists.
  TfrmClientes_Gestion::ImprimirCliente() = nullptr;
  ASSERT_EQ(llamadas.size(), 2u);
  EXPECT_EQ(llamadas[0].id, l->ClaveActual().toLongLong());
  EXPECT_EQ(llamadas[0].ds, l->cdsDatos);
  EXPECT_EQ(llamadas[0].orden, "CLI_APELLIDOS");
  EXPECT_EQ(llamadas[0].descendente, "CLI_APELLIDOS");
  EXPECT_EQ(llamadas[1].orden, "CLI_NOMBRE");
  EXPECT_EQ(llamadas[1].descendente, "");
}

TEST_F(ClientesGestion, NewAndEditOpenTheCustomerCardThroughTheListsFactory) {
  std::vector<QVariant> abiertas;
  // Replaces the factory that opens the customer card with one that notes the requested key and
  // returns no window, which lets the test see what the list asks for without building a card. It
  // refers to a local list, so it is unregistered after the two clicks.
  RegistrarFicha("TfrmClientes", [&](const TAperturaFicha& a) -> QWidget* {
    abiertas.push_back(a.id);
    return nullptr;
  });
  auto* l = ListaCompleta();
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 201));
  l->btnEditar->click();
  l->btnAlta->click();
  RegistrarFicha("TfrmClientes", nullptr);
  ASSERT_EQ(abiertas.size(), 2u);
  EXPECT_EQ(abiertas[0].toLongLong(), 201);
  // A null key is how the list asks for an empty card; editing passes the key of the current
  // customer, 201.
  EXPECT_TRUE(abiertas[1].isNull()) << "a new customer";
}


TEST_F(ClientesGestion, AMergeThatFailsHalfWayLeavesEveryRowWhereItWas) {
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID) VALUES (1, 301)");
  s.bd.Ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE) VALUES (1, 301, 'receta.pdf')");
  // The documents are moved after the sales: a refusal there must undo the sales too.
  s.bd.Definir("CREATE EXCEPTION TS_RECHAZO 'documento bloqueado'");
  // Makes any change to a document fail, so the merge breaks after it has already moved a sale.
  // Documents can still be inserted, but the one needed here is stored before the trigger exists.
  s.bd.Definir("CREATE TRIGGER TS_DOC_BLOQUEADO FOR CL_DOCUMENTO BEFORE UPDATE AS BEGIN EXCEPTION TS_RECHAZO; END");
  auto* l = ListaCompleta();
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 301));
  TRespondedorPrueba r;
  r.AlDialogo([](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    for (int f : g->Modelo()->FilasEnOrden())
      if (g->DataSet()->ValueAt(f, 0).toLongLong() == 201) g->SeleccionarFila(f);
    QTest::keyClick(g->Vista(), Qt::Key_Return);
    return d->result();
  });
  r.Respuestas({Respuesta::Si});
  l->btnFusionarClick();
  // The text raised inside the trigger reaches the user, so the reason for the refusal is not
  // replaced by a general message.
  EXPECT_TRUE(r.Contiene("documento bloqueado")) << r.Textos().join(" | ").toStdString();
  // The sale had been moved to 201 before the failure, so finding it under 301 shows that the
  // merge is undone as a whole. The hidden flag below must also be 0, or 301 would vanish from the
  // list while still owning its rows.
  EXPECT_EQ(s.bd.Valor("SELECT VTA_CLI_ID FROM VT_VENTAS WHERE ID = 1").toLongLong(), 301);
  EXPECT_EQ(s.bd.Valor("SELECT DOC_CLI_ID FROM CL_DOCUMENTO WHERE DOC_ID = 1").toLongLong(), 301);
  EXPECT_EQ(s.bd.Valor("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 301").toInt(), 0);
  EXPECT_TRUE(Filas(l).contains(301));
}

}  // namespace
