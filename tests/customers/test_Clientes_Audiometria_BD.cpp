// The audiometry card as the audiologist uses it: thresholds typed into the grid's cells and
// read back from the database, the hearing-loss boxes, the audiograms read from their series and
// from the picture they draw, the prints with both audiograms, and the customer card's page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include "customers/Clientes_V_Audiometria.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Rutines_Ventanas.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// Lets googletest print QString values as text. It has to be in QString's namespace to be found,
// and it matters here because loss texts and cell values are compared throughout.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Fixed keys let the tests bind and compare rows directly, without first asking the database which
// key a row was given.
constexpr qint64 kCliente = 811;
constexpr qint64 kAudioprotesista = 9301;
constexpr qint64 kAudiometria = 4401;

// Grid rows and the columns of 1 kHz and 2 kHz.
constexpr int kOdVa = 0, kOdVo = 1, kOiVa = 2, kOiVo = 3;
// A column number is also the point's x position in the audiogram: column 0 is 125 Hz, 2 is 500
// Hz, 4 is 1 kHz and 6 is 2 kHz. The expected point lists below rely on this.
constexpr int k1000 = 4, k2000 = 6;

// Gives each test a customer, an audiologist and a visit interval. A test then starts from Nueva
// or from Guardada followed by Abrir, works through the typing helpers, and checks cells, curves
// or columns.
class Audiometria : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    InstalarGanchosInforme();
    Cliente(kCliente, "Rosa", "Pons");
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Joan', 'Mas', 0)",
                  {kAudioprotesista, optica});
    // The employees are held in a shared dataset, so it is read again after the INSERT; otherwise
    // a card could not show the new audiologist's name.
    dmData->cdsEmpleados->Refresh();
    // The current employee is a global, and a new audiometry takes it as its audiologist. TearDown
    // sets it back to 0 so that it does not reach other fixtures.
    IdEmpleado = kAudioprotesista;
    QString error;
    // The next visit is worked out from this setting: with 6, an audiometry dated today proposes
    // the same day six months on.
    ASSERT_TRUE(dmData->Config().Escribir("CFG_INTERVALO_AUDIOMETRIAS", 6, &error)) << error.toStdString();
  }
  void TearDown() override {
    // Previews are windows of their own and stay open after the card that made them. They are
    // closed before the base fixture ends, and so that Vista does not find one from an earlier
    // test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
    Liberados();
    TClientesPrueba::TearDown();
    IdEmpleado = 0;
  }
  // A stored audiometry: right ear 45 air / 10 bone at 1 kHz, left ear 30 air / 30 bone, and the
  // left air curve at 500 and 2000 Hz; every other threshold empty.
  void Guardada() {
    // The question marks are bound in order, with the thresholds written as figures between them.
    // The stored loss texts agree with the 1 kHz values, so a test can tell a recalculated text
    // from an untouched one.
    s.bd.Ejecutar("INSERT INTO CL_AUDIOMETRIAS (ID, ID_EMPRESA, AUD_CLI_ID, AUD_EPL_ID, AUD_FECHA, AUD_PROXIMA_VISITA, "
                  "AUD_OD_VA_1000, AUD_OD_VO_1000, AUD_OI_VA_1000, AUD_OI_VO_1000, AUD_OI_VA_500, AUD_OI_VA_2000, "
                  "AUD_OD_TIPO_HIPOACUSIA, AUD_OI_TIPO_HIPOACUSIA, AUD_OBSERVACIONES) "
                  "VALUES (?, ?, ?, ?, ?, ?, 45, 10, 30, 30, 20, 35, ?, ?, 'Acúfenos en el oído izquierdo')",
                  {kAudiometria, optica, kCliente, kAudioprotesista, QDateTime(QDate(2026, 11, 3), QTime(0, 0)),
                   QDateTime(QDate(2027, 5, 3), QTime(0, 0)), QString::fromUtf8("Transmisión Moderada (a 1K 45 dB)"),
                   QString::fromUtf8("Mixta Moderada (a 1K 30 dB)")});
  }
  static TfrmClientes_Audiometria* Nueva() {
    auto* f = TfrmClientes_Audiometria::CreateNuevaParaCliente(nullptr, kCliente, nullptr, nullptr);
    // Key events need an active window with focus, and a new card does not become active by itself
    // on every platform plugin.
    if (f) QApplication::setActiveWindow(f);
    return f;
  }
  TfrmClientes_Audiometria* Abrir() {
    // The callback counts saves, so a test can check that the opener was told, and how many times.
    auto* f = TfrmClientes_Audiometria::CreateExistente(nullptr, kAudiometria, [this] { ++guardados; }, nullptr);
    if (f) QApplication::setActiveWindow(f);
    return f;
  }
  // Opens the cell's editor with a double click, types over what it holds and leaves with Enter.
  static void TeclearCelda(TfrmClientes_Audiometria* f, int fila, int columna, const QString& texto) {
    QTableView* g = f->grdUmbrales;
    ASSERT_ALCANZABLE(g);
    QApplication::setActiveWindow(f);
    // The cell's rectangle is in viewport coordinates, which is why the clicks below go to the
    // viewport and not to the table itself.
    const QRect r = g->visualRect(g->model()->index(fila, columna));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QLineEdit* e = nullptr;  // closed editors linger until deleted
    for (QLineEdit* x : g->findChildren<QLineEdit*>("edtUmbral"))
      if (x->isVisible()) e = x;
    ASSERT_NE(e, nullptr) << "no editor opened";
    // Selecting everything first makes the typed text replace the old value; without it "60" typed
    // over 35 could end up joined to it.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // With an empty text there is nothing to type over the selection, so the old value has to be
    // deleted by a key of its own.
    if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
    Pulsar(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
    // Redraws and the closing of the editor may be queued as events; they run here, so the caller
    // can check the result at once.
    QApplication::processEvents();
  }
  static QString Celda(TfrmClientes_Audiometria* f, int fila, int columna) {
    return f->grdUmbrales->model()->index(fila, columna).data().toString();
  }
  // The loss text is read from the edit box, which can differ from the column until the card is
  // saved.
  static QString Caja(TfrmClientes_Audiometria* f, TOido o) {
    auto* e = f->findChild<QLineEdit*>(o == TOido::Derecho ? "txtAUD_OD_TIPO_HIPOACUSIA" : "txtAUD_OI_TIPO_HIPOACUSIA");
    EXPECT_NE(e, nullptr);
    // EXPECT does not leave the function, so a missing box still reaches this line and must not be
    // dereferenced.
    return e ? e->text() : QString();
  }
  static QList<QPointF> Puntos(TfrmClientes_Audiometria* f, TOido o, TVia v) { return f->Curva(o, v)->points(); }
  // A click sent by the test library would reach a widget the user cannot get at, so reachability
  // is asserted first.
  static void Clic(QWidget* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The text is matched exactly, including the trailing space of "Diseñar Nueva Ficha ". A missing
  // entry is recorded as a failure and returned as null, which the callers must check before
  // triggering it.
  static QAction* Entrada(QMenu* m, const QString& texto) {
    for (QAction* a : m->actions())
      if (a->text() == texto) return a;
    ADD_FAILURE() << texto.toStdString();
    return nullptr;
  }
  // Hidden previews are skipped because a closed one can still exist until its deferred deletion
  // has run. Null means that no report is on show.
  static TfrxPreview* Vista() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) return p;
    return nullptr;
  }
  // A column name cannot be bound as a parameter, so it is placed in the text; the key is bound as
  // usual. This reads the stored row, not the open card.
  QVariant Columna(const char* c) {
    return Valor(QStringLiteral("SELECT %1 FROM CL_AUDIOMETRIAS WHERE ID = ?").arg(QString::fromLatin1(c)), {kAudiometria});
  }
  int guardados = 0;
};

// The four curves' redraws, counted by the replacement each one signals.
struct TEspias {
  // Create it once the card is open: a load draws the four curves too, and the counts are meant to
  // cover later changes alone. The card must outlive it.
  explicit TEspias(TfrmClientes_Audiometria* f)
      : odVa(f->Curva(TOido::Derecho, TVia::Aerea), &QXYSeries::pointsReplaced),
        odVo(f->Curva(TOido::Derecho, TVia::Osea), &QXYSeries::pointsReplaced),
        oiVa(f->Curva(TOido::Izquierdo, TVia::Aerea), &QXYSeries::pointsReplaced),
        oiVo(f->Curva(TOido::Izquierdo, TVia::Osea), &QXYSeries::pointsReplaced) {}
  // The order is right air, right bone, left air, left bone, so {0, 0, 1, 0} means that the left
  // air curve was redrawn once.
  std::array<qsizetype, 4> Cuentas() const { return {odVa.count(), odVo.count(), oiVa.count(), oiVo.count()}; }
  // Starts a new count between two changes in the same test, so the second expectation need not
  // include the first one's redraws.
  void Limpiar() {
    for (QSignalSpy* s : {&odVa, &odVo, &oiVa, &oiVo}) s->clear();
  }
  QSignalSpy odVa, odVo, oiVa, oiVo;
};

TEST_F(Audiometria, ANewOneTakesTheCustomerTheAudiologistTodayAndTheNextVisit) {
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->windowTitle().startsWith(QString::fromUtf8("Audiometría"))) << f->windowTitle().toStdString();
  EXPECT_EQ(f->TablaHistorico, 11);
  const QDate hoy = QDate::currentDate();
  EXPECT_EQ(f->findChild<TWzDataAvancat*>("dteAUD_FECHA")->Fecha(), hoy);
  // Six calendar months on, as the settings row says.
  EXPECT_EQ(f->findChild<TWzDataAvancat*>("dteAUD_PROXIMA_VISITA")->Fecha(), hoy.addMonths(6));
  // The name comes from the employees' list through the key taken from IdEmpleado, which shows
  // that the lookup as well as the key is in place.
  EXPECT_EQ(f->findChild<QComboBox*>("lkpAUD_EPL_ID")->currentText(), QStringLiteral("Joan Mas"));
  // The bands are drawn, the curves are empty: nothing was measured yet.
  for (TOido o : {TOido::Derecho, TOido::Izquierdo}) {
    // The bands belong to the chart and not to the measurement, so they are there before the first
    // threshold is typed.
    EXPECT_EQ(f->Audiograma(o).bandas.size(), 5u);
    EXPECT_TRUE(Puntos(f, o, TVia::Aerea).isEmpty());
    EXPECT_TRUE(Puntos(f, o, TVia::Osea).isEmpty());
  }
  for (int c = 0; c < kFrecuenciasAudiometria; ++c) EXPECT_EQ(Celda(f, kOdVa, c), QString());

  // A single value at 2 kHz is enough to save. It leaves 1 kHz empty, and that is why the loss
  // type must stay null further down.
  TeclearCelda(f, kOdVa, k2000, "40");
  Clic(f->btnGuardar);
  const qint64 id = f->Clave();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Valor("SELECT AUD_CLI_ID FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).toLongLong(), kCliente);
  EXPECT_EQ(Valor("SELECT AUD_EPL_ID FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).toLongLong(), kAudioprotesista);
  EXPECT_EQ(Valor("SELECT AUD_FECHA FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).toDate(), hoy);
  EXPECT_EQ(Valor("SELECT AUD_PROXIMA_VISITA FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).toDate(), hoy.addMonths(6));
  EXPECT_EQ(Valor("SELECT AUD_OD_VA_2000 FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).toInt(), 40);
  // Nothing else was measured, nor classified.
  EXPECT_TRUE(Valor("SELECT AUD_OD_VA_1000 FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).isNull());
  EXPECT_TRUE(Valor("SELECT AUD_OD_TIPO_HIPOACUSIA FROM CL_AUDIOMETRIAS WHERE ID = ?", {id}).isNull());
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Audiometria, ThresholdsTypedIntoTheCellsAreSavedClassifiedAndReadBack) {
  Guardada();
  // The right ear's 1 kHz pair and its text are emptied, so the text expected after the typing can
  // come from nothing but the typed values.
  s.bd.Ejecutar("UPDATE CL_AUDIOMETRIAS SET AUD_OD_VA_1000 = NULL, AUD_OD_VO_1000 = NULL, AUD_OD_TIPO_HIPOACUSIA = NULL "
                "WHERE ID = ?",
                {kAudiometria});
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  TeclearCelda(f, kOdVa, k1000, "45");
  TeclearCelda(f, kOdVo, k1000, "10");
  // Negative thresholds are valid down to -10, so the editor has to accept the minus sign. Column
  // 0 is stored as AUD_OD_VA_125.
  TeclearCelda(f, kOdVa, 0, "-5");
  // Typed over: the new value replaces the stored one; an emptied cell clears it.
  TeclearCelda(f, kOiVa, k2000, "60");
  TeclearCelda(f, kOiVa, 2, "");
  EXPECT_EQ(Caja(f, TOido::Derecho), QString::fromUtf8("Transmisión Moderada (a 1K 45 dB)"));
  Clic(f->btnGuardar);
  // The opener's callback runs once for the save, not once for each cell that was changed.
  EXPECT_EQ(guardados, 1);
  EXPECT_EQ(Columna("AUD_OD_VA_1000").toInt(), 45);
  EXPECT_EQ(Columna("AUD_OD_VO_1000").toInt(), 10);
  EXPECT_EQ(Columna("AUD_OD_VA_125").toInt(), -5);
  EXPECT_EQ(Columna("AUD_OI_VA_2000").toInt(), 60);
  // An emptied cell is stored as null and not as 0, which would be a real threshold and would be
  // drawn as a point.
  EXPECT_TRUE(Columna("AUD_OI_VA_500").isNull());
  EXPECT_EQ(Columna("AUD_OD_TIPO_HIPOACUSIA").toString(), QString::fromUtf8("Transmisión Moderada (a 1K 45 dB)"));
  f->CerrarConfirmando(false, false);
  Liberados();

  // The card is opened afresh so that the checks below read what the database gave back.
  auto* g = Abrir();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Celda(g, kOdVa, k1000), QStringLiteral("45"));
  EXPECT_EQ(Celda(g, kOdVo, k1000), QStringLiteral("10"));
  EXPECT_EQ(Celda(g, kOdVa, 0), QStringLiteral("-5"));
  EXPECT_EQ(Celda(g, kOiVa, 2), QString());
  EXPECT_EQ(Celda(g, kOiVa, k2000), QStringLiteral("60"));
  EXPECT_EQ(Caja(g, TOido::Derecho), QString::fromUtf8("Transmisión Moderada (a 1K 45 dB)"));
  // A load draws the four curves: one point per measured frequency, at its position.
  EXPECT_EQ(Puntos(g, TOido::Derecho, TVia::Aerea), (QList<QPointF>{{0, -5}, {k1000, 45}}));
  EXPECT_EQ(Puntos(g, TOido::Derecho, TVia::Osea), (QList<QPointF>{{k1000, 10}}));
  // The 500 Hz point is missing from the curve because its cell was emptied; the line goes from 1
  // kHz to 2 kHz with 30 and the new 60.
  EXPECT_EQ(Puntos(g, TOido::Izquierdo, TVia::Aerea), (QList<QPointF>{{k1000, 30}, {k2000, 60}}));
  EXPECT_EQ(Puntos(g, TOido::Izquierdo, TVia::Osea), (QList<QPointF>{{k1000, 30}}));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Audiometria, AThresholdOutOfRangeIsRefusedAndChangesNothing) {
  Guardada();
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  // One value lies above the top limit of 120, and the next is the first whole number under the
  // bottom limit of -10. Each must give its own message.
  TeclearCelda(f, kOiVa, k2000, "130");
  TeclearCelda(f, kOiVa, k2000, "-11");
  EXPECT_EQ(r.Textos().size(), 2);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("entre -10 y 120"))) << r.Textos().join("|").toStdString();
  // The cell shows the stored 35 again, and the next check adds that a refused value does not
  // leave the card marked as changed.
  EXPECT_EQ(Celda(f, kOiVa, k2000), QStringLiteral("35"));
  EXPECT_FALSE(f->HayCambios());
  // The editor takes no letters at all.
  TeclearCelda(f, kOiVa, k2000, "5a0");
  // The letter is dropped and the digits around it are kept, so "5a0" arrives as 50, a value
  // within range that is then accepted.
  EXPECT_EQ(Celda(f, kOiVa, k2000), QStringLiteral("50"));
}

// Without the modify right the cells open no editor: the grid changes nothing.
TEST_F(Audiometria, WithoutTheModifyRightTheCellsStayAsStored) {
  Guardada();
  // The rights are forced before the card is opened, because the card takes them on opening.
  ForzarDerechosFicha(true, false, false, false, true, false);
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  QTableView* g = f->grdUmbrales;
  ASSERT_ALCANZABLE(g);
  const QRect celda = g->visualRect(g->model()->index(kOiVa, k2000));
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celda.center());
  // A key press is another way in which a table view can start editing, so it is tried as well as
  // the double click.
  QTest::keyClick(g, Qt::Key_7);
  // The loop also passes when no editor was ever created; what matters is that none is visible.
  for (QLineEdit* e : g->findChildren<QLineEdit*>("edtUmbral")) EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Celda(f, kOiVa, k2000), QStringLiteral("35"));
  EXPECT_FALSE(f->HayCambios());
}

TEST_F(Audiometria, ALeftChangeAt2kRedrawsOnlyTheLeftAirCurveAndKeepsBothTypes) {
  Guardada();
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  TEspias espias(f);
  TeclearCelda(f, kOiVa, k2000, "55");
  // One change at 2 kHz gives one redraw of its own curve. A card that redrew everything would
  // give {1, 1, 1, 1}.
  EXPECT_EQ(espias.Cuentas(), (std::array<qsizetype, 4>{0, 0, 1, 0}));
  // A redraw replaces the whole curve, so the points that did not change must still be there: 20
  // at 500 Hz and 30 at 1 kHz.
  EXPECT_EQ(Puntos(f, TOido::Izquierdo, TVia::Aerea), (QList<QPointF>{{2, 20}, {k1000, 30}, {k2000, 55}}));
  EXPECT_EQ(Caja(f, TOido::Derecho), QString::fromUtf8("Transmisión Moderada (a 1K 45 dB)"));
  EXPECT_EQ(Caja(f, TOido::Izquierdo), QString::fromUtf8("Mixta Moderada (a 1K 30 dB)"));

  // A 1 kHz change reclassifies that ear and redraws both its curves, and only those.
  espias.Limpiar();
  // Bone goes from 10 to 40 with air still at 45, so the gap between them falls from 35 to 5 dB
  // and the type passes from "Transmisión" to "Mixta".
  TeclearCelda(f, kOdVo, k1000, "40");
  // Both right curves are redrawn although just the bone value changed, which sets a 1 kHz change
  // apart from one at another frequency.
  EXPECT_EQ(espias.Cuentas(), (std::array<qsizetype, 4>{1, 1, 0, 0}));
  EXPECT_EQ(Caja(f, TOido::Derecho), QString::fromUtf8("Mixta Moderada (a 1K 45 dB)"));
  EXPECT_EQ(Caja(f, TOido::Izquierdo), QString::fromUtf8("Mixta Moderada (a 1K 30 dB)"));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Audiometria, ATypedLossTextSurvivesUntilA1kThresholdOfThatEarChanges) {
  Guardada();
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  auto* caja = f->findChild<QLineEdit*>("txtAUD_OI_TIPO_HIPOACUSIA");
  ASSERT_ALCANZABLE(caja);
  Teclear(caja, QString::fromUtf8("Revisar con el otorrino"));
  const QString tecleado = QString::fromUtf8("Revisar con el otorrino");
  // A threshold at 2 kHz is not used for the proposal, so the typed text of the same ear must
  // survive it.
  TeclearCelda(f, kOiVa, k2000, "70");
  EXPECT_EQ(Caja(f, TOido::Izquierdo), tecleado);
  TeclearCelda(f, kOdVa, k1000, "50");  // the other ear
  EXPECT_EQ(Caja(f, TOido::Izquierdo), tecleado);
  // The right ear did get a new proposal: 45 dB was "Moderada" and 50 dB is "Severa", with bone
  // still at 10.
  EXPECT_EQ(Caja(f, TOido::Derecho), QString::fromUtf8("Transmisión Severa (a 1K 50 dB)"));
  Clic(f->btnGuardar);
  // The save keeps the audiologist's own words; it does not work the type out again.
  EXPECT_EQ(Columna("AUD_OI_TIPO_HIPOACUSIA").toString(), tecleado);
  // Bone above air at 1 kHz: the proposal replaces the typed text.
  TeclearCelda(f, kOiVa, k1000, "25");
  // Air is now 25 and bone 30. The text gives 30 dB, the higher of the two, and the type becomes
  // "Percepción".
  EXPECT_EQ(Caja(f, TOido::Izquierdo), QString::fromUtf8("Percepción Moderada (a 1K 30 dB)"));
}

TEST_F(Audiometria, TheAudiogramsHoldTheBandsAxesAndLegendOfTheDesign) {
  Guardada();
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  // Expected height of each band at the eleven frequency positions, in the order in which the
  // series are added. The index b of the loop below picks the band, its colour and its place in
  // the legend.
  const std::pair<const char*, std::array<double, 11>> bandas[] = {
      {"20", {0, 0, 0, 0, 0, 0, 0, 4.5, 9, 13.5, 18}},
      {"40", {8, 8, 8, 8, 8, 9, 10, 15, 21, 24, 27}},
      {"60", {17, 17, 17, 18, 20, 24, 28, 34, 40, 45, 50}},
      {"80", {21, 23, 25.5, 28, 30.5, 33, 36, 48, 59, 63.5, 68}},
      {"Normal", {120, 120, 40, 40, 40, 40, 120, 120, 120, 120, 120}}};
  // Colours by band index, darker from "20" to "80"; "Normal" repeats the colour of the first
  // band. The left ear's list follows the same pattern in red.
  const QColor derecho[] = {{128, 255, 255}, {0, 225, 225}, {0, 174, 174}, {0, 106, 106}, {128, 255, 255}};
  const QColor izquierdo[] = {{255, 128, 128}, {255, 55, 55}, {191, 0, 0}, {91, 0, 0}, {255, 128, 128}};
  for (TOido o : {TOido::Derecho, TOido::Izquierdo}) {
    SCOPED_TRACE(o == TOido::Derecho ? "right" : "left");
    const auto& a = f->Audiograma(o);
    ASSERT_ALCANZABLE(a.vista);
    // Seven series: the bands, then air and bone.
    const QList<QAbstractSeries*> series = a.grafico->series();
    // The position in this list matters: 0 to 4 are the bands, 5 is the air curve and 6 the bone
    // curve. A series added in another order would break the checks by index below.
    ASSERT_EQ(series.size(), 7);
    for (int b = 0; b < 5; ++b) {
      SCOPED_TRACE(bandas[b].first);
      auto* area = qobject_cast<QAreaSeries*>(series[b]);
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(area->name(), QString::fromLatin1(bandas[b].first));
      EXPECT_EQ(area->brush().color(), (o == TOido::Derecho ? derecho : izquierdo)[b]);
      // The band's line at each of the eleven positions (a step holds until the next one).
      for (int i = 0; i < 11; ++i) {
        // A stepped line has two points at the position where it changes, the old height and the
        // new one. The loop keeps the last, and an empty optional tells a missing position from a
        // height of 0.
        std::optional<double> v;
        for (const QPointF& p : area->upperSeries()->points())
          if (p.x() == i) v = p.y();  // the last point at a position is the value from there on
        ASSERT_TRUE(v.has_value()) << i;
        EXPECT_EQ(*v, bandas[b].second[size_t(i)]) << i;
      }
      const QList<QLegendMarker*> marcas = a.grafico->legend()->markers(area);
      ASSERT_EQ(marcas.size(), 1);
      // "Normal", with index 4, stays out of the legend, while the other four bands are shown in
      // it.
      EXPECT_EQ(marcas[0]->isVisible(), b < 4);
    }
    EXPECT_EQ(series[5], f->Curva(o, TVia::Aerea));
    EXPECT_EQ(series[6], f->Curva(o, TVia::Osea));
    EXPECT_EQ(series[5]->name(), QString::fromUtf8("Vía Aérea"));
    EXPECT_EQ(series[6]->name(), QString::fromUtf8("Vía Ósea"));
    // The right ear is drawn in red over bluish bands and the left in blue over reddish ones, so
    // the curve stands out from its background. The pixel search in the next test depends on this.
    const QColor curva = o == TOido::Derecho ? QColor(Qt::red) : QColor(Qt::blue);
    for (QLineSeries* c : {f->Curva(o, TVia::Aerea), f->Curva(o, TVia::Osea)}) {
      EXPECT_EQ(c->pen().color(), curva);
      EXPECT_EQ(c->pen().width(), 2);
      // The marker is a picture set on the series; a null image would mean plain lines, and a
      // curve with a single point would then be invisible.
      EXPECT_FALSE(c->lightMarker().isNull());
    }
    EXPECT_EQ(a.grafico->legend()->alignment(), Qt::AlignBottom);
    EXPECT_TRUE(a.grafico->title().isEmpty());
    EXPECT_EQ(a.vista->rubberBand(), QChartView::NoRubberBand);
    auto* y = qobject_cast<QValueAxis*>(a.grafico->axes(Qt::Vertical).value(0));
    ASSERT_NE(y, nullptr);
    // The axis runs downwards, so a greater loss is drawn lower.
    EXPECT_TRUE(y->isReverse());
    EXPECT_EQ(y->min(), -10);
    EXPECT_EQ(y->max(), 120);
    // From -10 to 120 there are 130 dB, and 14 ticks leave 13 intervals of 10 dB.
    EXPECT_EQ(y->tickCount(), 14);
    auto* x = qobject_cast<QCategoryAxis*>(a.grafico->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->categoriesLabels(), EtiquetasFrecuencias());
    // Each label's category ends at its own index, the same x that the curve points use, so the 1
    // kHz label lies at position 4 together with its value.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(x->endValue(EtiquetasFrecuencias()[i]), i);
  }
  // Each ear's curves point by point: an empty threshold draws nothing.
  EXPECT_EQ(Puntos(f, TOido::Derecho, TVia::Aerea), (QList<QPointF>{{k1000, 45}}));
  EXPECT_EQ(Puntos(f, TOido::Izquierdo, TVia::Aerea), (QList<QPointF>{{2, 20}, {k1000, 30}, {k2000, 35}}));
}

// The audiogram as drawn: the right ear's red marker at 2 kHz, found in the picture of the chart.
TEST_F(Audiometria, AHigherThresholdIsDrawnLowerInTheAudiogram) {
  // A new audiometry has no other thresholds, so the red found in the picture belongs to the one
  // typed value and its average gives the marker's position.
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  const auto& a = f->Audiograma(TOido::Derecho);
  // Returns the average image row of the marker's red pixels, or -1 when there are none. It takes
  // a new picture on each call, so it must be called after the threshold has been typed.
  auto alturaRoja = [&]() -> double {
    QApplication::processEvents();
    const QImage img = GraficoABitmap(a.vista).toImage();
    // The plot area is in scene coordinates and is converted to those of the view. Clipping it to
    // the image keeps pixelColor within bounds, and leaving out the legend avoids its red samples.
    const QRect zona = a.vista->mapFromScene(a.grafico->plotArea()).boundingRect() & img.rect();
    double suma = 0, n = 0, sumaX = 0;
    for (int yy = zona.top(); yy <= zona.bottom(); ++yy)
      for (int xx = zona.left(); xx <= zona.right(); ++xx) {
        const QColor c = img.pixelColor(xx, yy);
        // Only a nearly pure red passes. The right ear's bands have at most 128 of red, so they
        // are left out, as are the blended pixels at the marker's edge.
        if (c.red() > 200 && c.green() < 70 && c.blue() < 70) {
          suma += yy;
          sumaX += xx;
          ++n;
        }
      }
    EXPECT_GT(n, 10) << "no marker drawn";
    // The expectation above does not stop the function, so this avoids dividing by zero below.
    if (n == 0) return -1;
    // It stands at the 2 kHz position.
    const QPointF donde = a.vista->mapFromScene(a.grafico->mapToPosition(QPointF(k2000, 0), f->Curva(TOido::Derecho, TVia::Aerea)));
    // The average column is compared with where the chart itself places 2 kHz, allowing 3 pixels
    // for rounding and the marker's shape.
    EXPECT_NEAR(sumaX / n, donde.x(), 3);
    return suma / n;
  };
  TeclearCelda(f, kOdVa, k2000, "10");
  const double alto = alturaRoja();
  TeclearCelda(f, kOdVa, k2000, "90");
  // Image rows count downwards, so the marker for 90 dB must have a larger row number than the one
  // for 10 dB.
  const double bajo = alturaRoja();
  // 80 dB apart on an axis of 130: well over half the plot's height lower.
  EXPECT_GT(bajo - alto, 0.5 * a.grafico->plotArea().height() * 80 / 130);
}

TEST_F(Audiometria, ThePrintHoldsBothAudiogramsAndTheRecordStaysWithoutPictures) {
  Guardada();
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  ASSERT_ALCANZABLE(f->btnImprimir);
  ASSERT_ALCANZABLE(f->btnDisenador);
  // The two buttons open menus, so the test checks that the menus are attached before it triggers
  // their entries directly.
  ASSERT_EQ(f->btnImprimir->menu(), f->mnuImprimir);
  ASSERT_EQ(f->btnDisenador->menu(), f->mnuDisenadores);
  QStringList entradas, disenos;
  for (QAction* x : f->mnuImprimir->actions()) entradas << x->text();
  for (QAction* x : f->mnuDisenadores->actions()) disenos << x->text();
  EXPECT_EQ(entradas, (QStringList{QString::fromUtf8("Ficha Audiometría"), QStringLiteral("Nueva Ficha")}));
  EXPECT_EQ(disenos, (QStringList{QString::fromUtf8("Diseñar Audiometría"), QStringLiteral("Diseñar Nueva Ficha ")}));

  // A change typed before printing is saved first, after asking.
  TeclearCelda(f, kOdVo, k2000, "25");
  r.Respuestas({Respuesta::Si});
  QAction* ficha = Entrada(f->mnuImprimir, QString::fromUtf8("Ficha Audiometría"));
  ASSERT_NE(ficha, nullptr);
  EXPECT_ALCANZABLE(ficha);
  ficha->trigger();
  QApplication::processEvents();
  // The value is in the database although the save button was not pressed; the yes to the question
  // did it.
  EXPECT_EQ(Columna("AUD_OD_VO_2000").toInt(), 25);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  // Both pictures at the size of the charts they were taken from.
  for (const auto& [objeto, oido] : {std::pair{"GraficoDerecho", TOido::Derecho}, std::pair{"GraficoIzquierdo", TOido::Izquierdo}}) {
    const auto elementos = v->Informe().Elementos(0, QString::fromLatin1(objeto));
    ASSERT_EQ(elementos.size(), 1u) << objeto;
    EXPECT_FALSE(elementos[0]->imagen.isNull()) << objeto;
    // The chart is captured again and the sizes compared, which shows that each picture was taken
    // from its own view and not scaled on the way into the report.
    EXPECT_EQ(elementos[0]->imagen.size(), GraficoABitmap(f->Audiograma(oido).vista).size()) << objeto;
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath("audiometria.pdf");
  ASSERT_TRUE(v->Guardar(pdf));
  QProcess p;
  // The text is read from the saved PDF with an outside tool, so the check covers what a reader of
  // the document would find. The final dash sends the output to the pipe.
  p.start("pdftotext", {"-layout", pdf, "-"});
  // This is false as well when the program cannot be started, so a machine without the tool fails
  // here and not at the comparison of texts.
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* visto : {"Audiometría", "Rosa Pons", "Joan Mas", "03/11/2026", "03/05/2027",
                            "Transmisión Moderada (a 1K 45 dB)", "Mixta Moderada (a 1K 30 dB)", "Acúfenos en el oído izquierdo"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
  QProcess imagenes;
  imagenes.start("pdfimages", {"-list", pdf});
  ASSERT_TRUE(imagenes.waitForFinished(20000));
  // Empty lines are dropped so that the final line break does not count as a picture.
  const QStringList lineas = QString::fromUtf8(imagenes.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // A header of two lines, then one line per picture.
  EXPECT_GE(lineas.size() - 2, 2) << lineas.join('\n').toStdString();

  // The pictures lived in the print's row only: the card has nothing to save and the row, read
  // again, holds none.
  EXPECT_FALSE(f->HayCambios());
  // The key is set before opening because the query needs its parameter. The row is read again, so
  // a picture kept from printing cannot hide in memory.
  f->cdsAudiometria->ParamByName("AUD_ID").SetValue(kAudiometria);
  f->cdsAudiometria->Open();
  EXPECT_TRUE(f->cdsAudiometria->FieldByName("Grafico_DER")->IsNull());
  EXPECT_TRUE(f->cdsAudiometria->FieldByName("Grafico_IZQ")->IsNull());
  f->cdsAudiometria->Close();
  EXPECT_EQ(r.Textos().size(), 1) << r.Textos().join("|").toStdString();  // the save's question
}

TEST_F(Audiometria, TheSheetPrintsAndAMissingTemplateIsShown) {
  Guardada();
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  QAction* hoja = Entrada(f->mnuImprimir, QStringLiteral("Nueva Ficha"));
  ASSERT_NE(hoja, nullptr);
  hoja->trigger();
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  // The sheet has both chart objects too, one of each on its first page.
  EXPECT_EQ(v->Informe().Elementos(0, "GraficoDerecho").size(), 1u);
  EXPECT_EQ(v->Informe().Elementos(0, "GraficoIzquierdo").size(), 1u);
  EXPECT_TRUE(v->Informe().Textos(0).join('|').contains(QStringLiteral("Rosa Pons")));
  // The first preview is closed so that a later call to Vista can find nothing but a preview made
  // without the template.
  v->close();
  Liberados();

  // Without the template the user is told; nothing is shown.
  const QString plantilla = CarpetaInformes() + QStringLiteral("/Cliente_Audiometria_Ficha.frf");
  const QString aparte = plantilla + QStringLiteral(".aparte");
  // The template is moved aside in the real reports folder, which the other tests use as well, so
  // it must come back whatever happens here.
  ASSERT_TRUE(QFile::rename(plantilla, aparte));
  // The destructor renames the file back even when an ASSERT leaves the test early. The guard is
  // created after the rename has succeeded, so there is something to return.
  struct TDevolver {
    QString de, a;
    ~TDevolver() { QFile::rename(de, a); }
  } devolver{aparte, plantilla};
  hoja->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Vista(), nullptr);
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join("|").toStdString();
  // The message names the template, so the user knows which report is missing.
  EXPECT_TRUE(r.Mensajes()[0].texto.contains(QStringLiteral("Cliente_Audiometria_Ficha"))) << r.Textos().join("|").toStdString();
}

// Each designer entry saves a new audiometry first, then opens the designer on its template.
TEST_F(Audiometria, EachDesignerEntrySavesFirstAndOpensItsTemplate) {
  // The menu texts must be written exactly as in the menu, trailing space included, because
  // Entrada compares them whole.
  const std::pair<const char*, const char*> entradas[] = {{"Diseñar Audiometría", "Cliente_Audiometria.frf"},
                                                          {"Diseñar Nueva Ficha ", "Cliente_Audiometria_Ficha.frf"}};
  for (const auto& [entrada, plantilla] : entradas) {
    SCOPED_TRACE(entrada);
    auto* f = Nueva();
    ASSERT_NE(f, nullptr);
    TeclearCelda(f, kOdVa, k1000, "20");
    QAction* a = Entrada(f->mnuDisenadores, QString::fromUtf8(entrada));
    ASSERT_NE(a, nullptr);
    ASSERT_ALCANZABLE(a);
    // The yes is queued before the trigger, since the save question appears inside it. Without a
    // saved row the card has no key, which is what the check on Clave looks for.
    r.Respuestas({Respuesta::Si});
    a->trigger();
    QApplication::processEvents();
    ASSERT_GT(f->Clave(), 0);
    EXPECT_EQ(Valor("SELECT AUD_OD_VA_1000 FROM CL_AUDIOMETRIAS WHERE ID = ?", {f->Clave()}).toInt(), 20);
    QStringList abiertos;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrxDesigner*>(w); d && d->isVisible()) {
        abiertos << QFileInfo(d->Fichero()).fileName();
        // Each designer found is closed so that the next pass counts its own alone; the comparison
        // below then demands exactly one, on the right template.
        w->close();
      }
    EXPECT_EQ(abiertos, QStringList{QString::fromLatin1(plantilla)});
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

// The customer card's page: a new audiometry for the customer, the saved one listed, opened
// again with Enter on its row, and deleted after the question.
TEST_F(Audiometria, TheCustomerCardAddsListsOpensAndDeletesAudiometries) {
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  QApplication::setActiveWindow(c);
  QTabBar* pestanas = c->pgcClientes->tabBar();
  int pagina = -1;
  // The page is looked up by its title because its index depends on the order of the tabs. The -1
  // left by a failed search is caught by the assertion.
  for (int i = 0; i < pestanas->count(); ++i)
    if (pestanas->tabText(i) == QString::fromUtf8("Audiometrías")) pagina = i;
  ASSERT_GE(pagina, 0);
  QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(pagina).center());
  Clic(c->btnNuevaAudiometria);
  TfrmClientes_Audiometria* a = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Audiometria*>(w); x && x->isVisible()) a = x;
  ASSERT_NE(a, nullptr);
  // The new card already knows its customer, passed on by the customer card; nothing is typed to
  // choose one.
  EXPECT_EQ(a->IdCliente, kCliente);
  // Air 35 and bone 5 at 1 kHz are a gap of 30 dB, which gives the "Transmisión Moderada (a 1K 35
  // dB)" expected in the list after the save.
  TeclearCelda(a, kOiVa, k1000, "35");
  TeclearCelda(a, kOiVo, k1000, "5");
  Clic(a->btnGuardar);
  const qint64 id = a->Clave();
  ASSERT_GT(id, 0);
  a->CerrarConfirmando(false, false);
  Liberados();
  // The list was read again after the save.
  ASSERT_EQ(c->cdsAudiometrias->RecordCount(), 1);
  EXPECT_EQ(c->cdsAudiometrias->FieldByName("AUD_OI_TIPO_HIPOACUSIA")->AsString(),
            QString::fromUtf8("Transmisión Moderada (a 1K 35 dB)"));
  // The page's tab is now red because it has content, without the customer card being opened
  // again.
  EXPECT_EQ(c->pgcClientes->tabBar()->tabTextColor(pagina), QColor(Qt::red));

  ASSERT_ALCANZABLE(c->grdAudiometrias->Vista());
  // The row is selected first because Enter acts on the current row.
  c->grdAudiometrias->SeleccionarFila(0);
  QTest::keyClick(c->grdAudiometrias->Vista(), Qt::Key_Return);
  TfrmClientes_Audiometria* b = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Audiometria*>(w); x && x->isVisible()) b = x;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Clave(), id);
  // The opened card moves through the same dataset that the customer card lists, not a copy of it.
  EXPECT_EQ(b->DatosNavegacion, c->cdsAudiometrias);
  EXPECT_EQ(Celda(b, kOiVa, k1000), QStringLiteral("35"));
  b->CerrarConfirmando(false, false);
  Liberados();

  // The answer is queued before the click. The deletion takes effect at once: both the table and
  // the list are empty afterwards, with no save of the customer card.
  r.Respuestas({Respuesta::Si});
  Clic(c->btnEliminarAudiometria);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Está seguro que desea eliminar esta Audiometría ?")});
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_AUDIOMETRIAS WHERE AUD_CLI_ID = ?", {kCliente}).toInt(), 0);
  EXPECT_EQ(c->cdsAudiometrias->RecordCount(), 0);
}

}  // namespace
