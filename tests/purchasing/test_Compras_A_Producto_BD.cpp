// The delivery note's entry editors typed into like a person: each group's editor, a new entry
// written to the note's session and then with the note's save, "Total Unidades", the check of the
// model, and a refused write that loses nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "products/Tarifas.h"
#include "purchasing/Compras_A_Producto.h"
#include "purchasing/Compras_Albaran.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Fixed ids for the seeded supplier, brand, product, note and note line, in that order.
constexpr qint64 kNorte = 901, kSola = 31, kLente = 7000, kAlb = 4001, kAli = 40010;

// Fixture for the editors that add or change one entry of a delivery note. SetUp seeds a saved
// frames note with one line and two entries, one of them marked deleted. Tests open the note with
// Nota() and an editor with Abrir(), or create one directly with NuevaEntrada(), and type with
// Teclear(). Data passes from the editor's datasets to the note's session when the editor saves,
// and from there to the CO_ tables when the note saves; Sesion() shows whether the first step
// happened.
class EntradaAlbaran : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    // Spanish conventions are needed by the expected texts, which use a decimal comma, as in
    // "21,78". TearDown puts the previous locale back.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = optica + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Norte')", {otra});
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Centro' WHERE ID = ?", {optica});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS) "
                  "VALUES (?, 0, 'Norte', 'Monturas Norte SA', 1, 1)", {kNorte});
    // The same VAT goes to each product group, so the editors can be expected to start at 21
    // whichever group they are opened for.
    s.bd.Ejecutar("UPDATE PR_GRUPOS SET PRG_IVA = 21, PRG_REC_EQ = 5.2");
    // The brand has neither fixed prices nor a margin of its own, so a line that uses it falls
    // back on the default margin of 80 configured below.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, ID_EMPRESA, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO, "
                  "MAR_MARGEN_COMERCIAL, MAR_DTO_COMPRA, MAR_OCULTO) VALUES (?, 0, ?, 1, 'Sola', 0, 0, 0, 0, 0)",
                  {kSola, kNorte});
    // A saved frames note: 2 units in this shop and 9 in the other marked deleted.
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO) "
                  "VALUES (?, 0, 1, ?, 'Clásica', 'C1')", {kLente, kNorte});
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_NUMERO, ALB_CONCEPTO, ALB_FECHA) "
                  "VALUES (?, ?, ?, 1, 'A-9', 'Stock', CURRENT_DATE)", {kAlb, optica, kNorte});
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_PRV_ID, ALI_PRG_ID, ALI_NOMBRE, "
                  "ALI_MODELO, ALI_PVC, ALI_PVP, ALI_IVA) VALUES (?, ?, ?, ?, ?, 1, 'Clásica', 'C1', 10, 30.25, 21)",
                  {kAli, optica, kAlb, kLente, kNorte});
    int n = 0;
    // Shop, units and deleted mark. The session therefore starts with two entries and one line,
    // the pair (2, 1) that many tests expect to find untouched.
    for (const auto& [emp, uds, borrada] : {std::tuple{optica, 2, 0}, std::tuple{otra, 9, 1}})
      s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES, ALE_OCULTO, "
                    "ALE_VALIDAR_STOCK) VALUES (?, ?, ?, ?, ?, ?, 0)", {kAli * 10 + (++n), emp, kAlb, kAli, uds, borrada});
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3, CFG_STOCK_MODIFICAR_NIV_ID = 4, "
                  "CFG_PRODUCTOS_ALTA_NIV_ID = 3, CFG_CIERRE_ALBARANES_COMPRA = 0, CFG_MARGEN_POR_DEFECTO = 80");
    ASSERT_TRUE(s.Iniciar());
    // Created once the session has started, and released in TearDown after the windows have been
    // destroyed.
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // With no MDI area the forms are found as top-level windows, as Abrir() and TearDown expect.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // Editors are closed before the notes they write to. The arguments skip both the saving and
    // the question, so a half-typed entry cannot block the end of a test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmCompras_A_Producto*>(w)) e->CerrarConfirmando(false, false);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Forces the deletions that closing the windows left pending, so that no form outlives
    // modulo_.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modulo_.reset();
    QLocale::setDefault(previo_);
    NivelSeguridad = nivelPrevio_;
  }
  TfrmCompras_Albaran* Nota() {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, kAlb);
    QApplication::setActiveWindow(f);
    return f;
  }
  // The editor a click on one of the note's buttons opened.
  TfrmCompras_A_Producto* Abrir(QToolButton* b) {
    EXPECT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
    // The click returns no pointer, so the editor is searched for among the visible windows;
    // closed ones that still await deletion are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmCompras_A_Producto*>(w); e && e->isVisible()) {
        QApplication::setActiveWindow(e);
        return e;
      }
    // An editor that does not appear is often explained by a message, so the texts of the dialogs
    // shown go into the failure.
    ADD_FAILURE() << r.Textos().join('|').toStdString();
    return nullptr;
  }
  // Replaces what an edit shows by `texto`, as typed, and leaves it with Return.
  static void Teclear(QLineEdit* e, const QString& texto) {
    ASSERT_ALCANZABLE(e);
    e->setFocus();
    QApplication::processEvents();
    // Selecting everything and pressing Backspace empties the edit, which also makes an empty
    // `texto` work: the field is then left blank, as when the sale price is cleared to be
    // recomputed.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!texto.isEmpty()) QTest::keyClicks(e, texto);
    // Return is what makes the form take the value, so prices, brand names and product offers can
    // be checked right after the call.
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // NULL or no row converts to 0.
  int Cuenta(const char* sql, const QVariantList& v = {}) { return s.bd.Valor(QString::fromLatin1(sql), v).toInt(); }
  // What the note's session holds: entries and lines.
  std::pair<int, int> Sesion(TfrmCompras_Albaran* f) {
    // Both counts include entries marked deleted. A note just opened gives (2, 1), and one new
    // product written by an editor gives (3, 2).
    const qint64 sesion = f->tmpLineas->Sessio();
    return {Cuenta("SELECT COUNT(*) FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ?", {sesion}),
            Cuenta("SELECT COUNT(*) FROM TM_ALB_LINEAS WHERE TMP_SESION = ?", {sesion})};
  }

  QTemporaryDir ajustes_;
  QLocale previo_;
  int nivelPrevio_ = 0;
  TRespondedorPrueba r;
  TSesionPrueba s;
  std::unique_ptr<TdmTMP> modulo_;
  qint64 optica = 0, otra = 0;
};

// Asks for an editor for each group and for the numbers just outside the range, 0 and 6, which
// must give a null pointer and no window. The entry is opened for 'Norte' and not for the note's
// own shop, so the shop shown has to come from the argument.
TEST_F(EntradaAlbaran, CadaGrupoAbreSuEditorConUnaUnidadEnLaOpticaDelAlbaran) {
  struct Caso { int grupo; const char* titulo; };
  const Caso casos[] = {{1, "Albaranes - Monturas"}, {2, "Albaranes - Lentes Oftálmicas"},
                        {3, "Albaranes - Lentes de Contacto"}, {4, "Albaranes - Audífonos"},
                        {5, "Albaranes - Otros Productos"}, {0, nullptr}, {6, nullptr}};
  auto* f = Nota();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    TfrmCompras_A_Producto* e = TfrmCompras_A_Producto::NuevaEntrada(f, f->tmpLineas->Sessio(), kAlb, otra, c.grupo,
                                                                      kNorte, nullptr, f->cdsLineas);
    if (!c.titulo) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    // The suffix marks an entry that is still being added; an editor opened on an existing row
    // shows the title without it.
    EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.titulo) + " (Añadiendo)");
    EXPECT_EQ(e->cdsDatos->FieldByName("ALE_UNIDADES")->AsInteger(), 1);
    EXPECT_EQ(e->cdsDatos->FieldByName("ALE_EMP_ID")->AsLargeInt(), otra);
    EXPECT_EQ(e->txtOptica->text(), "Norte");
    EXPECT_EQ(e->cdsLinea->FieldByName("ALI_PRG_ID")->AsInteger(), c.grupo);
    EXPECT_EQ(e->cdsLinea->FieldByName("ALI_PRV_ID")->AsLargeInt(), kNorte);
    EXPECT_EQ(e->cdsLinea->FieldByName("ALI_ALB_ID")->AsLargeInt(), kAlb);
    // The group's VAT until a category gives its own.
    EXPECT_DOUBLE_EQ(e->cdsLinea->FieldByName("ALI_IVA")->AsFloat(), 21.0);
    // The entry already points to its line although neither is written, so the line's id must be
    // assigned when the editor opens and not when it saves.
    EXPECT_EQ(e->cdsDatos->FieldByName("ALE_ALI_ID")->Value(), e->cdsLinea->FieldByName("ALI_ID")->Value());
    // The control exists for groups 2 to 4 only. Code that uses it for any group has to check for
    // null first.
    EXPECT_EQ(e->Pagina.chkDerecho != nullptr, c.grupo >= 2 && c.grupo <= 4);
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also depend
    // on the window. An entry that was never saved has nothing to delete.
    EXPECT_TRUE(e->btnBorrar->isHidden());
    e->CerrarConfirmando(false, false);
  }
  // Nothing was written: a new entry and its line live in the editor until it saves.
  EXPECT_EQ(Sesion(f), std::make_pair(2, 1));
}

// Follows a new frame through both saves. The editor's save writes the line and its entry to the
// session, marked as changed, and the note's save then copies them to the CO_ tables. Along the
// way it checks what a brand fills in and how the sale price is derived from cost, margin and VAT.
TEST_F(EntradaAlbaran, NuevaMonturaTecleadaLlegaALaSesionYConElAlbaranALasTablas) {
  auto* f = Nota();
  auto* e = Abrir(f->btnProducto_Nuevo);
  ASSERT_NE(e, nullptr);
  // Just the seeded brand, which belongs to this supplier and to group 1.
  EXPECT_EQ(e->cdsMarcas->RecordCount(), 1);
  Teclear(e->txtIdMarca, QString::number(kSola));
  // Leaving the id field with a known brand number brings up its name.
  EXPECT_EQ(e->txtMarca->text(), "Sola");
  // A brand without fixed prices: cost and sale 0, the default margin.
  EXPECT_EQ(e->txtPvc->text(), "0,00");
  EXPECT_EQ(e->txtPvp->text(), "0,00");
  EXPECT_EQ(e->txtMargen->text(), "80");
  // The cost has to be there first, because clearing the sale price next recomputes it from this
  // value.
  Teclear(e->txtPvc, "10");
  // Sale price cleared, recomputed: 10 x (100 + 80) x (100 + 21) / 10000 = 21.78.
  Teclear(e->txtPvp, "");
  EXPECT_EQ(e->txtPvp->text(), "21,78");
  Teclear(e->txtModelo, "Aviador");
  Teclear(e->Pagina.txtColor, "Oro");
  Teclear(e->txtUnidades, "3");
  Clic(e->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(e->txtTotalUnidades->text(), "3");
  const qint64 sesion = f->tmpLineas->Sessio();
  // Read while the editor is still open; the checks after the note's save need the id once the
  // window may have been freed.
  const qint64 ali = e->cdsLinea->FieldByName("ALI_ID")->AsLargeInt();
  {
    // The join returns a row only if both the entry and its line were written and point to each
    // other within this session. The block ends the query before the note saves.
    QSqlQuery q = s.bd.Ejecutar("SELECT E.ALE_UNIDADES, E.ALE_EMP_ID, E.ALE_ALB_ID, E.TMP_MODIFICADO, L.TMP_MODIFICADO, "
                                "L.ALI_NOMBRE FROM TM_ALI_ENTRADAS E JOIN TM_ALB_LINEAS L ON L.TMP_SESION = E.TMP_SESION "
                                "AND L.ALI_ID = E.ALE_ALI_ID WHERE E.TMP_SESION = ? AND E.ALE_ALI_ID = ?", {sesion, ali});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toLongLong(), optica);
    EXPECT_EQ(q.value(2).toLongLong(), kAlb);
    // Entry and line each carry their own changed mark, here and on the next line, and both must
    // be 1.
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 1);
    // The name was never typed: it is built from other fields, the model among them.
    EXPECT_TRUE(q.value(5).toString().contains("Aviador")) << q.value(5).toString().toStdString();
  }
  // The note's grid shows the new row.
  EXPECT_EQ(f->cdsLineas->RecordCount(), 3);
  e->close();
  QApplication::processEvents();
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar("SELECT L.ALI_MAR_ID, L.ALI_PVC, L.ALI_PVP, L.ALI_MARGEN_COMERCIAL, L.ALI_IVA, L.ALI_MODELO, "
                              "L.ALI_MONT_COLOR, E.ALE_UNIDADES, E.ALE_EMP_ID FROM CO_ALB_LINEAS L JOIN CO_ALI_ENTRADAS E "
                              "ON E.ALE_ALI_ID = L.ALI_ID WHERE L.ALI_ID = ?", {ali});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), kSola);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 10.0);
  // The price computed in the editor arrives unchanged in the permanent table.
  EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 21.78);
  EXPECT_EQ(q.value(3).toInt(), 80);
  EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 21.0);
  EXPECT_EQ(q.value(5).toString(), "Aviador");
  EXPECT_EQ(q.value(6).toString(), "Oro");
  EXPECT_EQ(q.value(7).toInt(), 3);
  EXPECT_EQ(q.value(8).toLongLong(), optica);
  // One row and no more: the line was saved once, with a single entry.
  EXPECT_FALSE(q.next());
}

// Opens the editor on a saved line whose entries differ in state: 2 live units and 9 marked
// deleted. The total has to follow the live ones, both when the editor opens and after its units
// are changed and saved.
TEST_F(EntradaAlbaran, TotalUnidadesDejaFueraLasEntradasBorradas) {
  auto* f = Nota();
  f->gridProductos->Vista()->setFocus();
  // The edit button works on the grid's current row, so one is made current first.
  f->gridProductos->Vista()->setCurrentIndex(f->gridProductos->Modelo()->index(0, 0));
  QApplication::processEvents();
  auto* e = Abrir(f->btnProducto_Editar);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->windowTitle(), "Albaranes - Monturas");
  EXPECT_EQ(e->txtModelo->text(), "C1");
  // 2 live units; the 9 marked deleted hold none, as the note's grid shows.
  EXPECT_EQ(e->txtTotalUnidades->text(), "2");
  Teclear(e->txtUnidades, "5");
  Clic(e->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // The new value replaces the old one: 5, where adding it to the saved units would give 7 and
  // counting the deleted entry would give 14.
  EXPECT_EQ(e->txtTotalUnidades->text(), "5");
  // Editing changed the existing entry in place, so no row was added to the session.
  EXPECT_EQ(Sesion(f), std::make_pair(2, 1));
}

// Answering Yes to the closing question means saving, and a save that fails its check must also
// stop the closing. The model is left empty on purpose; the colour is typed so that there is a
// change to ask about and a text that could be lost.
TEST_F(EntradaAlbaran, CerrarConSiSinModeloDejaElEditorAbiertoConSuMensaje) {
  auto* f = Nota();
  auto* e = Abrir(f->btnProducto_Nuevo);
  ASSERT_NE(e, nullptr);
  // Closing may free the window, so the pointer is tested before anything is read through `e`.
  QPointer<TfrmCompras_A_Producto> vivo(e);
  Teclear(e->Pagina.txtColor, "Oro");
  // Queued before the key, since the question is asked while Escape is being handled.
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(e, Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_TRUE(vivo);
  EXPECT_TRUE(e->isVisible());
  EXPECT_TRUE(r.Contiene("Debe introducir el Modelo")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(e->Pagina.txtColor->text(), "Oro");
  // The check comes before any write: neither the line nor its entry reached the session.
  EXPECT_EQ(Sesion(f), std::make_pair(2, 1));
}

// Runs the same failed save twice, refusing a different table each time. With the line refused
// nothing is written at all. With the entry refused the line has already gone in, so keeping the
// session at one line proves that both writes are undone together.
TEST_F(EntradaAlbaran, EscrituraRechazadaDejaElEditorAbiertoYLaSesionIgual) {
  // The note's own copy is made first; only the editor's write is refused, of the line or of
  // the entry (written after the line: the line must not stay behind).
  auto* f = Nota();
  // Taken before any failure, to compare the note's grid with it after each refused save.
  const int filas = f->cdsLineas->RecordCount();
  s.bd.Definir("CREATE EXCEPTION E_PRUEBA_LINEA 'Escritura rechazada'");
  for (const char* tabla : {"TM_ALB_LINEAS", "TM_ALI_ENTRADAS"}) {
    SCOPED_TRACE(tabla);
    // Created after the note has filled its session, so the trigger catches the editor's inserts
    // and not the note's own copy.
    s.bd.Definir(QString("CREATE TRIGGER T_PRUEBA FOR %1 BEFORE INSERT AS BEGIN EXCEPTION E_PRUEBA_LINEA; END").arg(tabla));
    auto* e = Abrir(f->btnProducto_Nuevo);
    ASSERT_NE(e, nullptr);
    QPointer<TfrmCompras_A_Producto> vivo(e);
    Teclear(e->txtModelo, "Aviador");
    r.Respuestas({Respuesta::Si});
    QTest::keyClick(e, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(vivo);
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos")) << r.Textos().join('|').toStdString();
    EXPECT_TRUE(r.Contiene("Escritura rechazada")) << r.Textos().join('|').toStdString();
    // What was typed survives the failure, so the user can save again without retyping.
    EXPECT_EQ(e->txtModelo->text(), "Aviador");
    // Neither the entry nor its line reached the session; the note shows what it showed.
    EXPECT_EQ(Sesion(f), std::make_pair(2, 1));
    EXPECT_EQ(f->cdsLineas->RecordCount(), filas);
    // Closed without saving, so the next round starts with no other editor open for Abrir() to
    // find.
    e->CerrarConfirmando(false, false);
    QApplication::processEvents();
    // The next round creates a trigger of the same name for the other table, so this one has to go
    // first.
    s.bd.Definir("DROP TRIGGER T_PRUEBA");
  }
}

// Prices an ophthalmic lens from the manufacturer's tariff, looked up again each time a power is
// typed. Two tariff rows share the sphere range and differ in the cylinder, so the cylinder picks
// the price and the sphere decides whether there is one.
TEST_F(EntradaAlbaran, LaLenteSeTarificaAlTeclearEsferaYCilindro) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_TARIFICAR_PROPIAS = 0, CFG_TARIFICAR_FABRICANTE = 1");
  s.bd.Ejecutar("INSERT INTO PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) VALUES (1, 'Stock')");
  // The fixed prices 12 and 40 are there to be overridden: if either showed up in the editor, the
  // tariff would not have been applied.
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, ID_EMPRESA, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO, "
                "MAR_OCULTO) VALUES (9002, 0, ?, 2, 'Fabricante', 12, 40, 0)", {kNorte});
  // Parameters are the id, the cylinder range, and the cost and sale prices. Sphere -6 to 6 and
  // diameter 65 are the same for both rows.
  const char* fila = "INSERT INTO PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
                     "TAR_ESF_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP) VALUES (?, 9002, 1, ?, ?, -6, 6, '65', "
                     "'65', ?, ?)";
  // Cylinder ranges run from the value nearest zero to the most negative: 0 to -2 costs 18 and
  // sells at 45, and -2.25 to -4 costs 30 and sells at 80.
  s.bd.Ejecutar(fila, {1, 0, -2, 18, 45});
  s.bd.Ejecutar(fila, {2, -2.25, -4, 30, 80});
  // Started again because the configuration was changed after SetUp had already started the
  // session.
  s.Iniciar();
  TdmTarifas tarifas;
  auto* f = Nota();
  // Opened directly for group 2, since the saved note is a frames note and its button would open
  // the frames editor.
  auto* e = TfrmCompras_A_Producto::NuevaEntrada(f, f->tmpLineas->Sessio(), kAlb, optica, 2, kNorte, nullptr, f->cdsLineas);
  ASSERT_NE(e, nullptr);
  QApplication::setActiveWindow(e);
  // The brand's fixed prices give way to the tariff of the powers (none typed: 0 and 0).
  Teclear(e->txtIdMarca, "9002");
  EXPECT_EQ(e->txtPvc->text(), "18,00");
  EXPECT_EQ(e->txtPvp->text(), "45,00");
  EXPECT_EQ(e->cdsLinea->FieldByName("ALI_CRIS_DIA_TARIFA")->AsString(), "65");
  struct Caso { QLineEdit* edit; const char* texto; const char* pvc; const char* pvp; };
  // Each case builds on the powers left by the ones before. Cylinder -3 selects the 30 and 80 row,
  // sphere 9 falls outside -6 to 6 and clears both prices, sphere 1 brings them back because the
  // cylinder is still -3, and cylinder -1 moves to the 18 and 45 row.
  const Caso casos[] = {
      {e->Pagina.txtCilindro, "-3", "30,00", "80,00"},
      {e->Pagina.txtEsfera, "2", "30,00", "80,00"},
      // No tariff for this power: nothing to charge, nothing to pay.
      {e->Pagina.txtEsfera, "9", "0,00", "0,00"},
      {e->Pagina.txtEsfera, "1", "30,00", "80,00"},
      {e->Pagina.txtCilindro, "-1", "18,00", "45,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    Teclear(c.edit, c.texto);
    EXPECT_EQ(e->txtPvc->text(), c.pvc);
    EXPECT_EQ(e->txtPvp->text(), c.pvp);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

// While a new line is typed, existing products that match its model or reference are offered. The
// model matches by its beginning and the reference as a whole. The texts hold characters that mean
// something in SQL, a percent sign and a quote, and must be compared literally.
TEST_F(EntradaAlbaran, ReferenciaOModeloDeProductosDelProveedorLosOfrecenTalCualSeTeclean) {
  // Parameters are the id, supplier, name, model, manufacturer's reference and hidden mark; the
  // group is always 1, frames.
  const char* producto = "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, "
                         "PRD_REF_FABRICANTE, PRD_OCULTO) VALUES (?, 0, 1, ?, ?, ?, ?, ?)";
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                "VALUES (902, 0, 'Otro', 'Otro SA')");
  s.bd.Ejecutar(producto, {7101, kNorte, "Rebajada", "50%Off", "O'Neil-1", 0});
  // The near twin of the product above: "50%" taken as a pattern would also match the model "500",
  // and "ONeil-1" differs from "O'Neil-1" by the quote alone.
  s.bd.Ejecutar(producto, {7102, kNorte, "Quinientos", "500", "ONeil-1", 0});
  s.bd.Ejecutar(producto, {7103, kNorte, "Retirada", "C1 vieja", "R-1", 1});
  s.bd.Ejecutar(producto, {7104, 902, "De otro", "C1 otra", "R-2", 0});
  // `modelo` chooses the field typed into, the model or the manufacturer's reference. An empty
  // `ofrecidos` means that no dialog may appear.
  struct Caso { bool modelo; const char* texto; QStringList ofrecidos; };
  const Caso casos[] = {
      {true, "C", {"Clásica"}},            // neither the hidden product nor another supplier's
      {true, "50%", {"Rebajada"}},          // "%" is a character, not "anything"
      {true, "5", {"Quinientos", "Rebajada"}},
      {false, "O'Neil-1", {"Rebajada"}},    // a quote too; the reference is matched whole
      {false, "O'Neil", {}},
      {true, "Z", {}},
  };
  auto* f = Nota();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    auto* e = Abrir(f->btnProducto_Nuevo);
    ASSERT_NE(e, nullptr);
    QStringList ofrecidos;
    bool titulo = false;
    // Offered only when something matches: any other dialog fails the test.
    if (!c.ofrecidos.isEmpty()) r.AlDialogo([&](QDialog* d) {
      // The cast is unchecked, so it relies on the product search being the dialog that opens at
      // this point. The handler runs while Teclear() is still in progress, and the lists it fills
      // by reference are locals of this round.
      auto* b = static_cast<TfrmBuscarFitxa*>(d);
      titulo = d->windowTitle().startsWith("Seleccione el Producto si ya existe");
      auto* m = b->gridDatos->Modelo();
      const int col = b->gridDatos->Columna("PRD_NOMBRE");
      for (int i = 0; i < m->rowCount(); ++i) ofrecidos << m->data(m->index(i, col)).toString();
      // Declining the offer is the case under test; the next test accepts it.
      QTest::mouseClick(b->btnCancelar, Qt::LeftButton);
      return d->result();
    });
    Teclear(c.modelo ? e->txtModelo : e->txtRefFabricante, QString::fromUtf8(c.texto));
    QApplication::processEvents();
    // The lists are compared in order, so the two matches for "5" must also come sorted as
    // 'Quinientos', 'Rebajada'.
    EXPECT_EQ(ofrecidos, c.ofrecidos);
    EXPECT_EQ(titulo, !c.ofrecidos.isEmpty());
    // Declined: the typed line stays as it was, still new.
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ((c.modelo ? e->txtModelo : e->txtRefFabricante)->text(), QString::fromUtf8(c.texto));
    // Still an insert: the refused offer did not turn the new line into an edit of an existing
    // product.
    EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
    e->CerrarConfirmando(false, false);
    QApplication::processEvents();
  }
  // Six offers and declines later, the note's session holds just what it was opened with.
  EXPECT_EQ(Sesion(f), std::make_pair(2, 1));
}

// Accepting an offered product drops the entry being typed, writes a row for the chosen product to
// the session and opens an editor on that row. It runs once for a normal note and once for a
// return, where the single unit counts as -1.
TEST_F(EntradaAlbaran, ElegirElProductoExistenteSustituyeElEditorPorSuFila) {
  struct Caso { bool devolucion; int unidades; };
  for (const Caso& c : {Caso{false, 1}, Caso{true, -1}}) {
    SCOPED_TRACE(c.devolucion);
    auto* f = Nota();
    // Set before the editor is opened, so that the new entry is created under the mode being
    // tested.
    f->ModoDevolucion = c.devolucion;
    auto* e = Abrir(f->btnProducto_Nuevo);
    ASSERT_NE(e, nullptr);
    QPointer<TfrmCompras_A_Producto> viejo(e);
    r.AlDialogo([&](QDialog* d) {
      auto* b = static_cast<TfrmBuscarFitxa*>(d);
      // The first row is the seeded product, the one whose model matches "C1" here.
      b->gridDatos->SeleccionarFila(0);
      QTest::mouseClick(b->btnAceptar, Qt::LeftButton);
      return d->result();
    });
    Teclear(e->txtModelo, "C1");
    QApplication::processEvents();
    // The old editor is released through a deferred deletion, which has to be delivered before its
    // QPointer can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(viejo);
    TfrmCompras_A_Producto* nuevo = nullptr;
    // The replacement is a different window that no call returns, so it is looked up as the
    // visible editor.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmCompras_A_Producto*>(w); x && x->isVisible()) nuevo = x;
    ASSERT_NE(nuevo, nullptr);
    // No "(Añadiendo)" in the title: the row is already in the session and is now being edited.
    EXPECT_EQ(nuevo->windowTitle(), "Albaranes - Monturas");
    EXPECT_EQ(nuevo->cdsLinea->FieldByName("ALI_PRD_ID")->AsLargeInt(), kLente);
    EXPECT_EQ(nuevo->txtUnidades->text(), QString::number(c.unidades));
    // The session holds the product's new row and nothing of the abandoned entry.
    EXPECT_EQ(Sesion(f), std::make_pair(3, 2));
    // The join ties the entry to a line of the chosen product in this session, and the units must
    // carry the sign of the mode: 1 or -1.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TM_ALI_ENTRADAS E JOIN TM_ALB_LINEAS L ON L.TMP_SESION = E.TMP_SESION AND "
                     "L.ALI_ID = E.ALE_ALI_ID WHERE E.TMP_SESION = ? AND L.ALI_PRD_ID = ? AND E.ALE_UNIDADES = ?",
                     {f->tmpLineas->Sessio(), kLente, c.unidades}),
              1);
    // Editing a row never offers (a dialog here fails the test).
    Teclear(nuevo->txtModelo, "C");
    QApplication::processEvents();
    // Editor and note are both closed and destroyed here, so the second round works on a fresh
    // note and session and not on the rows written by the first.
    nuevo->CerrarConfirmando(false, false);
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Duplicating first saves the entry being edited and then turns the editor into a new line with
// the same data. The link to the product and the offer do not come along, and the units restart at
// 1. Saving a copy that nobody has altered asks for confirmation first.
TEST_F(EntradaAlbaran, DuplicarCopiaLaLineaSinProductoNiOfertaYPreguntaSiNadaCambia) {
  auto* f = Nota();
  f->gridProductos->Vista()->setFocus();
  f->gridProductos->Vista()->setCurrentIndex(f->gridProductos->Modelo()->index(0, 0));
  QApplication::processEvents();
  auto* e = Abrir(f->btnProducto_Editar);
  ASSERT_NE(e, nullptr);
  // An offer and a number of units are typed but not saved. Both belong to the original, and the
  // copy must show neither.
  Teclear(e->txtOferta, "25");
  Teclear(e->txtUnidades, "4");
  Clic(e->btnDuplicar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  ASSERT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  EXPECT_TRUE(e->Duplicando);
  struct Caso { const char* campo; QVariant esperado; };
  // An empty QVariant means that the copy must not carry the field over; the others must equal the
  // original's values.
  const Caso casos[] = {
      {"ALI_MODELO", QString("C1")}, {"ALI_PVC", 10.0}, {"ALI_PVP", 30.25}, {"ALI_IVA", 21.0}, {"ALI_PRV_ID", kNorte},
      {"ALI_PRD_ID", QVariant()}, {"ALI_OFERTA_PVP", QVariant()}, {"ALI_PLI_ID", QVariant()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    TField* campo = e->cdsLinea->FieldByName(c.campo);
    // The empty case is tested first and accepts NULL or 0, as either one means "none". Text is
    // compared as text and the rest as numbers, which is exact for the supplier's id too.
    if (c.esperado.isNull()) EXPECT_TRUE(campo->IsNull() || campo->AsLargeInt() == 0) << campo->AsString().toStdString();
    else if (c.esperado.typeId() == QMetaType::QString) EXPECT_EQ(campo->AsString(), c.esperado.toString());
    else EXPECT_DOUBLE_EQ(campo->AsFloat(), c.esperado.toDouble());
  }
  EXPECT_EQ(e->txtUnidades->text(), "1");
  // The copy has a line id of its own, so saving it could not overwrite the original line.
  EXPECT_NE(e->cdsLinea->FieldByName("ALI_ID")->AsLargeInt(), kAli);
  // The first entry kept its offer and units.
  EXPECT_EQ(Cuenta("SELECT ALE_UNIDADES FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? AND ALE_ALI_ID = ? AND ALE_OCULTO = 0",
                   {f->tmpLineas->Sessio(), kAli}),
            4);
  // Nothing changed since: asked; "no" keeps the copy unsaved in the editor.
  r.Respuestas({Respuesta::No});
  // Nothing has been typed since the duplication, so the save has to stop at the question queued
  // above.
  Clic(e->btnGuardar);
  EXPECT_TRUE(r.Contiene("Ha duplicado un Producto sin realizar ningún cambio")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  // The copy's line and entry are in the editor only; the session still has the note's two entries
  // and one line.
  EXPECT_EQ(Sesion(f), std::make_pair(2, 1));
}

}  // namespace
