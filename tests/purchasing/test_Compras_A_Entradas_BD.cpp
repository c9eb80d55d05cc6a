// A delivery-note line spread over the shops: the shops offered, units typed into the grid,
// the write to the note's session (most units first, 0 for the empty ones), the note's save
// and the stock that follows; a refused write loses nothing; and the procedure's contract.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <map>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_A_Entradas.h"
#include "purchasing/Compras_Albaran.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Fixed ids for the seeded supplier, product, note and note line. Entry ids derive from the
// line's: kAli * 10 + n gives 400101, 400102 and 400103.
constexpr qint64 kSur = 900, kLente = 7000, kAlb = 4001, kAli = 40010;

// Fixture for the window that spreads one note line over the shops. SetUp seeds the permanent CO_
// tables before a note is opened, because the note works on a session copy in the TM_ tables. A
// test then goes through Nota(), Desglose() and Teclear(), and checks three places: the grid
// through Mostrado(), the session rows by the note's Sessio(), and the CO_ tables and stock after
// the note's own save.
class Entradas : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where user settings are files, they go to a temporary directory, so a run neither depends on
    // nor alters those of the person running it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The lowest shop id becomes the note's shop. The other three are offsets from it, so no test
    // depends on the actual number.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Centro' WHERE ID = ?", {optica});
    otra = optica + 9000;
    oculta = optica + 9001;
    cerrada = optica + 9002;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Norte')", {otra});
    // Two hidden shops tell two cases apart: this one gets 4 units of the line below and must be
    // offered, while 'Cerrada' gets none and must stay out of the grid.
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (?, 'Oculta', 1)", {oculta});
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (?, 'Cerrada', 1)", {cerrada});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO) "
                  "VALUES (?, 0, 2, ?, 'Visio 1.5', 'V15')", {kLente, kSur});
    // A saved note: 2 units in the first shop, 4 in the hidden one, and an entry of the other
    // shop marked deleted.
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_NUMERO, ALB_CONCEPTO, ALB_FECHA) "
                  "VALUES (?, ?, ?, 2, 'A-9', 'Stock', CURRENT_DATE)", {kAlb, optica, kSur});
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_PRV_ID, ALI_PRG_ID, ALI_NOMBRE, "
                  "ALI_PVC, ALI_PVP, ALI_IVA) VALUES (?, ?, ?, ?, ?, 2, 'Visio 1.5', 10, 30.25, 21)",
                  {kAli, optica, kAlb, kLente, kSur});
    int n = 0;
    // Shop, units and deleted mark of each entry. The 9 units of 'Norte' carry ALE_OCULTO = 1, so
    // wherever a 9 or a 14 turned up in a sum, the deleted entry would have been counted.
    for (const auto& [emp, uds, borrada] : {std::tuple{optica, 2, 0}, std::tuple{oculta, 4, 0}, std::tuple{otra, 9, 1}})
      s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES, ALE_OCULTO, "
                    "ALE_VALIDAR_STOCK) VALUES (?, ?, ?, ?, ?, ?, 0)", {kAli * 10 + (++n), emp, kAlb, kAli, uds, borrada});
    // The access levels set here, 3 and 4, lie below the 5 given to NivelSeguridad further down.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3, CFG_STOCK_MODIFICAR_NIV_ID = 4, "
                  "CFG_PRODUCTOS_ALTA_NIV_ID = 3, CFG_CIERRE_ALBARANES_COMPRA = 0");
    ASSERT_TRUE(s.Iniciar());
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // With no MDI area to live in, the forms are looked up as top-level windows, which is how
    // Desglose() and TearDown find them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // The breakdown windows go before the notes they were opened from. topLevelWidgets() returns a
    // list of its own, so deleting a window does not disturb the loop over it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmCompras_A_Entradas*>(w)) delete e;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Windows that close with deleteLater() are still alive here. Their deferred deletion is
    // forced now, so that they are gone before modulo_ is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modulo_.reset();
    QLocale::setDefault(previo_);
    NivelSeguridad = nivelPrevio_;
  }
  TfrmCompras_Albaran* Nota() {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, kAlb);
    // The window is made active because the tests send keys to whichever widget has the focus.
    QApplication::setActiveWindow(f);
    return f;
  }
  // The note's "Desglose de Entradas por Óptica" on its first row, clicked.
  TfrmCompras_A_Entradas* Desglose(TfrmCompras_Albaran* f) {
    // The breakdown is opened for the grid's current row, so a row has to be current before the
    // button is clicked.
    f->gridProductos->Vista()->setFocus();
    f->gridProductos->Vista()->setCurrentIndex(f->gridProductos->Modelo()->index(0, 0));
    QApplication::processEvents();
    EXPECT_ALCANZABLE(f->btnDesglose);
    QTest::mouseClick(f->btnDesglose, Qt::LeftButton);
    QApplication::processEvents();
    // The button hands back no pointer, so the window is searched for. The visibility check skips
    // one that is closed but not yet destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmCompras_A_Entradas*>(w); e && e->isVisible()) {
        QApplication::setActiveWindow(e);
        return e;
      }
    ADD_FAILURE() << f->cdsLineas->RecordCount() << " " << r.Textos().join('|').toStdString();
    return nullptr;
  }
  // What the grid shows: shop -> units.
  static std::map<QString, QString> Mostrado(TfrmCompras_A_Entradas* e) {
    // A map keyed by shop name makes the comparisons independent of the grid's row order. It needs
    // distinct names, since a second shop of the same name would overwrite the first.
    std::map<QString, QString> out;
    auto* m = e->gridOpticas->Modelo();
    const int cOptica = e->gridOpticas->Columna("EMP_NOMBRE_COMERCIAL"), cUds = e->gridOpticas->Columna("ALE_UNIDADES");
    for (int i = 0; i < m->rowCount(); ++i) out[m->data(m->index(i, cOptica)).toString()] = m->data(m->index(i, cUds)).toString();
    return out;
  }
  // Row of a shop by its displayed name, or -1 when the grid does not offer it; Teclear() stops on
  // that value.
  static int Fila(TfrmCompras_A_Entradas* e, const QString& optica) {
    auto* m = e->gridOpticas->Modelo();
    const int c = e->gridOpticas->Columna("EMP_NOMBRE_COMERCIAL");
    for (int i = 0; i < m->rowCount(); ++i)
      if (m->data(m->index(i, c)).toString() == optica) return i;
    return -1;
  }
  // Units typed into a shop's cell.
  static void Teclear(TfrmCompras_A_Entradas* e, const QString& optica, const QString& texto) {
    const int fila = Fila(e, optica);
    // A fatal assertion returns from this function only, so the calling test goes on with nothing
    // typed.
    ASSERT_GE(fila, 0) << optica.toStdString();
    auto* v = e->gridOpticas->Vista();
    v->setFocus();
    v->setCurrentIndex(e->gridOpticas->Modelo()->index(fila, e->gridOpticas->Columna("ALE_UNIDADES")));
    QApplication::processEvents();
    // The focus is looked up again for every character: the first key goes to the grid view, and
    // once a cell editor has opened and taken the focus the next ones must go there. The text has
    // to fit Latin-1.
    for (QChar c : texto) {
      QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : v;
      QTest::keyClick(foco, c.toLatin1());
      QApplication::processEvents();
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v, Qt::Key_Return);
    // Several rounds, so that events queued while the value is being committed are handled too
    // before the caller reads the grid.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // A NULL result converts to 0, so a SUM over no rows and a sum of zero read the same here.
  int Valor(const char* sql, const QVariantList& v = {}) { return s.bd.Valor(QString::fromLatin1(sql), v).toInt(); }
  // Stock of the seeded product in one shop. The procedure's name is quoted because Firebird would
  // otherwise fold it to upper case.
  int Stock(const QVariant& emp) { return Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {kLente, emp}); }

  QTemporaryDir ajustes_;
  QLocale previo_;
  int nivelPrevio_ = 0;
  TRespondedorPrueba r;
  TSesionPrueba s;
  std::unique_ptr<TdmTMP> modulo_;
  qint64 optica = 0, otra = 0, oculta = 0, cerrada = 0;
};

// Follows one redistribution from the grid to the stock. The line starts with 2 units in 'Centro'
// and 4 in 'Oculta', and ends with 0, 5 in 'Norte' and 1. The breakdown's save reaches only the
// session; the CO_ tables are checked after the note's own save.
TEST_F(Entradas, LasOpticasSeRepartenYLaNotaGuardaEntradasYStock) {
  auto* f = Nota();
  auto* e = Desglose(f);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->txtProducto->text(), "Visio 1.5");
  // Every active shop; the hidden one only because it holds units of the line; the entry
  // marked deleted is no units of its shop.
  EXPECT_EQ(Mostrado(e), (std::map<QString, QString>{{"Centro", "2"}, {"Norte", ""}, {"Oculta", "4"}}));
  Teclear(e, "Norte", "5");
  Teclear(e, "Centro", "0");
  Teclear(e, "Oculta", "1");
  EXPECT_EQ(Mostrado(e), (std::map<QString, QString>{{"Centro", "0"}, {"Norte", "5"}, {"Oculta", "1"}}));
  // The footer sums what the grid shows.
  EXPECT_EQ(e->gridOpticas->TextoPie("ALE_UNIDADES"), "6");
  ASSERT_ALCANZABLE(e->btnGuardar);
  // The window frees itself once it closes.
  QPointer<TfrmCompras_A_Entradas> vive(e);
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(!vive || !vive->isVisible());
  // The note shows the new entries at once, and its save writes them.
  QStringList filas;
  auto* m = f->gridProductos->Modelo();
  for (int i = 0; i < m->rowCount(); ++i)
    filas << m->data(m->index(i, f->gridProductos->Columna("EMP_NOMBRE_COMERCIAL"))).toString() + "=" +
                 m->data(m->index(i, f->gridProductos->Columna("ALE_UNIDADES"))).toString();
  filas.sort();
  // 'Centro' has no row left because it went to 0. The deleted 9 of 'Norte' is still a row of its
  // own, so the new 5 did not revive or overwrite it. The rows are sorted first because their
  // order is not under test.
  EXPECT_EQ(filas, QStringList({"Norte=5", "Norte=9", "Oculta=1"})) << filas.join(',').toStdString();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // There is no filter on ALE_OCULTO here: the entry set to 0 must be gone from the table, not
  // merely marked deleted.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALI_ID = ? AND ALE_EMP_ID = ?", {kAli, optica}), 0);
  EXPECT_EQ(Valor("SELECT SUM(ALE_UNIDADES) FROM CO_ALI_ENTRADAS WHERE ALE_ALI_ID = ? AND ALE_EMP_ID = ? AND ALE_OCULTO = 0",
                  {kAli, otra}),
            5);
  // The 4 saved units are replaced by 1; adding the new value to the old would give 5.
  EXPECT_EQ(Valor("SELECT SUM(ALE_UNIDADES) FROM CO_ALI_ENTRADAS WHERE ALE_ALI_ID = ? AND ALE_EMP_ID = ?", {kAli, oculta}), 1);
  EXPECT_EQ(Stock(optica), 0);
  // 5 and not 14: the entry marked deleted adds nothing to the stock.
  EXPECT_EQ(Stock(otra), 5);
  EXPECT_EQ(Stock(oculta), 1);
}

// One note serves the three answers, so their order matters. Cancel and No must leave the session
// without live units for 'Norte', and Yes comes last because it writes the 3.
TEST_F(Entradas, CerrarPreguntaYCancelarNoPierdeNada) {
  auto* f = Nota();
  struct Caso { Respuesta respuesta; bool abierta; int norte; };
  const Caso casos[] = {{Respuesta::Cancelar, true, 0}, {Respuesta::No, false, 0}, {Respuesta::Si, false, 3}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(int(c.respuesta));
    auto* e = Desglose(f);
    ASSERT_NE(e, nullptr);
    QPointer<TfrmCompras_A_Entradas> vive(e);
    Teclear(e, "Norte", "3");
    // The answer is queued before the key, because the question comes up while Escape is being
    // handled.
    r.Respuestas({c.respuesta});
    QTest::keyClick(e, Qt::Key_Escape);
    // A closed window may only be scheduled for deletion. Flushing that here lets the QPointer
    // turn null before it is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?"));
    EXPECT_EQ(vive && vive->isVisible(), c.abierta);
    const QString sesion = QString::number(f->tmpLineas->Sessio());
    // The session also holds the deleted 9 of 'Norte', so the mark is filtered out. COALESCE turns
    // "no live entry" into 0.
    EXPECT_EQ(Valor("SELECT COALESCE(SUM(ALE_UNIDADES), 0) FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? AND ALE_EMP_ID = ? "
                    "AND ALE_OCULTO = 0",
                    {sesion, otra}),
              c.norte);
    // After Cancel the window is still open and visible. It must go, or the next Desglose() could
    // pick it up instead of the new one.
    if (vive) delete vive.data();
  }
}

// The breakdown is saved as a whole: when one shop's write fails, the shops already written go
// back to their former units, and the grid keeps what was typed so the user can try again.
TEST_F(Entradas, UnaEscrituraRechazadaNoCambiaNadaYLaVentanaSigue) {
  auto* f = Nota();
  const qint64 sesion = f->tmpLineas->Sessio();
  s.bd.Definir("CREATE EXCEPTION TM_FALLO_PRUEBA 'Fallo provocado por la prueba'");
  // The trigger refuses inserts and lets updates through. It is created after Nota(), since
  // opening the note fills this same table with the note's own entries.
  s.bd.Definir("CREATE TRIGGER TM_FALLO FOR TM_ALI_ENTRADAS BEFORE INSERT AS BEGIN EXCEPTION TM_FALLO_PRUEBA; END");
  auto* e = Desglose(f);
  ASSERT_NE(e, nullptr);
  // The first shop's change comes first and would go through; the new entry is refused.
  Teclear(e, "Centro", "7");
  // Writes go from most units to fewest: 7, then 4, then 1. 'Centro' has an entry to update, while
  // 'Norte' has no live one and needs the refused insert.
  Teclear(e, "Norte", "1");
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(r.Contiene("Fallo provocado por la prueba")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(Mostrado(e)["Norte"], "1");
  EXPECT_EQ(Mostrado(e)["Centro"], "7");
  // Still the 2 that the note was opened with, so the update to 7 was rolled back along with the
  // refused insert.
  EXPECT_EQ(Valor("SELECT SUM(ALE_UNIDADES) FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? AND ALE_EMP_ID = ?", {sesion, optica}), 2);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? AND ALE_EMP_ID = ? AND ALE_OCULTO = 0",
                  {sesion, otra}),
            0);
}

// Checks why the shops are written from most units to fewest. Here 'Norte' gets its 3 before
// 'Centro' drops to 0, so the line has an entry at every moment; the opposite order would leave it
// with none in between.
TEST_F(Entradas, LasOpticasConMasUnidadesVanPrimeroYLaLineaSigue) {
  // Only the first shop holds the line: moving all of it to another shop must not lose the line.
  s.bd.Ejecutar("DELETE FROM CO_ALI_ENTRADAS WHERE ALE_ALI_ID = ? AND ALE_EMP_ID <> ?", {kAli, optica});
  // Opened after the DELETE above, because the note copies the entries into its session when it
  // opens.
  auto* f = Nota();
  auto* e = Desglose(f);
  ASSERT_NE(e, nullptr);
  // 'Oculta' is no longer offered: with its entry gone, nothing brings a hidden shop into the
  // grid.
  EXPECT_EQ(Mostrado(e), (std::map<QString, QString>{{"Centro", "2"}, {"Norte", ""}}));
  Teclear(e, "Centro", "0");
  Teclear(e, "Norte", "3");
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 sesion = f->tmpLineas->Sessio();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TM_ALB_LINEAS WHERE TMP_SESION = ? AND ALI_ID = ?", {sesion, kAli}), 1);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ID = ?", {kAli}), 1);
  EXPECT_EQ(Valor("SELECT SUM(ALE_UNIDADES) FROM CO_ALI_ENTRADAS WHERE ALE_ALI_ID = ?", {kAli}), 3);
  EXPECT_EQ(Stock(otra), 3);
  EXPECT_EQ(Stock(optica), 0);
}

// The procedure as every caller relies on it: one live entry of those units afterwards, or
// none at 0, each change marked to be written back.
TEST_F(Entradas, ContratoDeTM_ALE_Actualizar) {
  // A session and a line made up for this test. No note is opened, so the procedure's effect is
  // seen on its own.
  constexpr qint64 kSesion = 77, kLinea = 501;
  s.bd.Ejecutar("INSERT INTO TM_ALB_LINEAS (TMP_ID, TMP_SESION, TMP_MODIFICADO, ALI_ID, ALI_ALB_ID, ALI_NOMBRE) "
                "VALUES (1, ?, 0, ?, ?, 'L')", {kSesion, kLinea, kAlb});
  // Adds a session entry with TMP_MODIFICADO at 0, so a 1 found later can only come from the
  // procedure. ALE_ID is TMP_ID times ten, for example 110 for 11.
  auto entrada = [&](qint64 tmp, qint64 emp, int uds, int oculto) {
    s.bd.Ejecutar("INSERT INTO TM_ALI_ENTRADAS (TMP_ID, TMP_SESION, TMP_MODIFICADO, ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, "
                  "ALE_UNIDADES, ALE_VALIDAR_STOCK, ALE_OCULTO) VALUES (?, ?, 0, ?, ?, ?, ?, ?, 0, ?)",
                  {tmp, kSesion, tmp * 10, emp, kAlb, kLinea, uds, oculto});
  };
  entrada(11, optica, 2, 0);
  entrada(12, optica, 3, 0);  // two live entries of one shop become one
  entrada(13, otra, 6, 1);    // marked deleted: not the shop's live entry
  entrada(14, cerrada, 1, 0);
  struct Caso { const char* caso; qint64 emp; int unidades; int vivas, suma; };
  // The cases run in this order over the same rows. The first shop goes from 2 + 3 in two entries
  // to a single 4, and the second case turns that 4 into 9.
  const Caso casos[] = {
      {"UnaSolaConLasUnidades", optica, 4, 1, 4}, {"LaMismaCambia", optica, 9, 1, 9},
      {"NuevaJuntoALaBorrada", otra, 2, 1, 2},    {"CeroNoDejaNinguna", cerrada, 0, 0, 0},
      {"CeroSinEntradaNoHaceNada", oculta, 0, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    s.bd.Ejecutar("EXECUTE PROCEDURE TM_ALE_Actualizar(?, ?, ?, ?, ?)", {c.emp, kAlb, kLinea, kSesion, c.unidades});
    // Counts live entries alone, so a 0 passes whether the procedure removes the entry or marks it
    // deleted.
    const QString vivas = "FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? AND ALE_ALI_ID = ? AND ALE_EMP_ID = ? AND ALE_OCULTO = 0";
    EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) " + vivas, {kSesion, kLinea, c.emp}).toInt(), c.vivas);
    EXPECT_EQ(s.bd.Valor("SELECT COALESCE(SUM(ALE_UNIDADES), 0) " + vivas, {kSesion, kLinea, c.emp}).toInt(), c.suma);
    if (c.vivas > 0) {
      // The minimum is 1 only if every live entry of the shop is marked as changed.
      EXPECT_EQ(s.bd.Valor("SELECT MIN(TMP_MODIFICADO) " + vivas, {kSesion, kLinea, c.emp}).toInt(), 1);
      // For 'Norte' the live entry is a new one, so the note's id has to come from the procedure's
      // argument.
      EXPECT_EQ(s.bd.Valor("SELECT MIN(ALE_ALB_ID) " + vivas, {kSesion, kLinea, c.emp}).toLongLong(), kAlb);
    }
  }
  // The entry marked deleted stays as it was.
  EXPECT_EQ(Valor("SELECT ALE_UNIDADES FROM TM_ALI_ENTRADAS WHERE TMP_ID = 13"), 6);
}

}  // namespace
