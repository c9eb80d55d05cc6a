// The brand cards driven like a person: the lens range's cylinder typed in either sign and saved
// in order, the "+" key ignored, a brand's prices worked with its category's VAT, a duplicate,
// the alternative suppliers, and the supplier card's brand buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/forms/Grid.h"
#include "purchasing/Proveedor_CristalesSuplemento.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Proveedor_Marca_Informacion.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Google Test finds PrintTo by argument-dependent lookup, so it has to be in the namespace QString
// belongs to. With it a failed comparison prints readable text instead of a sequence of
// characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The keys of the rows SetUp inserts. Some tests expect the supplier as the text "900", so a
// change of kSur has to be carried into those expected lists too.
constexpr qint64 kSur = 900, kNorte = 901, kCategoria = 9100;

// Each test gets a fresh fixture: two lens suppliers, a category with its own VAT, a started
// session and a Spanish locale. The helpers send key and mouse events instead of setting values,
// so the cards' input handling runs as it does for a user.
class Marcas : public ::testing::Test {
 protected:
  void SetUp() override {
    // User settings go to the temporary folder before the session is started, so what the cards
    // keep there does not mix with the settings of whoever runs the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // QLocale() copies the current default, which TearDown puts back. The tests type and compare
    // decimals with a comma, such as "0,50", and would depend on the machine's locale without the
    // Spanish default.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Norte', 'Lentes Norte SA', 1)", {kNorte});
    // The group's 21 % differs from the 10 % of the category inserted next, so a computed price
    // shows which of the two rates was used.
    s.bd.EjecutarAdministrador("UPDATE PR_GRUPOS SET PRG_IVA = 21 WHERE ID = 2");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (?, 2, 'Reducido', 10)",
                  {kCategoria});
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    // No MDI area is handed out to the cards. The tests that open a card through a button, and
    // TearDown, look for it among the application's top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // topLevelWidgets() returns a list of its own, so closing cards while walking it does not
    // disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Widgets released with deleteLater() go when their deferred delete event is delivered, and no
    // event loop runs between tests. Delivering those events here destroys the cards while the
    // session still exists and keeps them out of the next test's search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
  }
  // Opens an unsaved lens card for group 2 and supplier kSur. The window is made active because Qt
  // gives keyboard focus to widgets of the active window.
  TfrmProveedor_Marca_Lentes* NuevaLente() {
    auto* f = TfrmProveedor_Marca::CreateNueva<TfrmProveedor_Marca_Lentes>(nullptr, nullptr, nullptr, 2, kSur);
    QApplication::setActiveWindow(f);
    return f;
  }
  // Replaces the text of an edit key by key and leaves the focus in it, for callers that go on to
  // press another key there. A failed assertion in this helper ends the helper, not the test that
  // called it.
  static void Teclas(QLineEdit* e, const QString& texto) {
    ASSERT_ALCANZABLE(e);
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    // The cursor goes behind the last character so that Backspace can remove all of them. The loop
    // looks at the text after each key because its length may change when the edit gains focus and
    // drops its format.
    QTest::keyClick(e, Qt::Key_End);
    while (!e->text().isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
  }
  // Tab takes the focus away, and that is when the typed value is turned to its sign, formatted or
  // used for a calculation. Tests that check the result of an entry use this helper rather than
  // Teclas.
  static void TeclasYSalir(QLineEdit* e, const QString& texto) {
    Teclas(e, texto);
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
  }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Walks to the entry with the arrow keys, as a user would. QComboBox emits its activated signal
  // for user actions but not for setCurrentIndex(), so a handler tied to that signal would be
  // missed by setting the index.
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    const int i = c->findText(texto);
    // findText() gives -1 for a missing entry. The loop pressing Up could not reach that index and
    // would not end, so the helper stops here.
    ASSERT_GE(i, 0) << texto.toStdString();
    while (c->currentIndex() < i) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > i) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  // Reads one stored brand as text, in the order of the columns given. Column names cannot be
  // bound as parameters, so they are put into the statement and must be constants of the test; the
  // key is bound.
  QStringList Fila(qint64 id, const char* columnas) {
    QSqlQuery q = s.bd.Ejecutar(QStringLiteral("SELECT %1 FROM PR_MARCAS WHERE ID = ?").arg(QString::fromLatin1(columnas)),
                                {id});
    QStringList r;
    // A missing row gives an empty list, which differs from the expected lists and so fails the
    // comparison.
    if (!q.next()) return r;
    // NULL is written as "null" to tell it apart from an empty text or a zero.
    for (int i = 0; i < q.record().count(); ++i) r << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
    return r;
  }

  // Members are destroyed in reverse order: the session first, then the responder, and the
  // settings folder last.
  QTemporaryDir ajustes_;
  QLocale previo_;
  TRespondedorPrueba r;
  TSesionPrueba s;
};

TEST_F(Marcas, UnCilindroTecleadoEnNegativoSeGuardaNegativoYOrdenado) {
  auto* f = NuevaLente();
  ASSERT_TRUE(f->rbCilindroNegativo->isChecked());
  // The apostrophe and the percent sign must come back unchanged from the database, which the row
  // comparison after saving checks.
  TeclasYSalir(f->txtMarca, "Gama O'Neill 100%");
  TeclasYSalir(f->txtCilDesde, "0,50");
  // A new card starts in negative mode, so 0,50 becomes -0.5 on leaving the edit and is shown with
  // two decimals and a space behind its sign.
  EXPECT_EQ(f->txtCilDesde->text(), "- 0,50");
  TeclasYSalir(f->txtCilHasta, "2");
  EXPECT_EQ(f->txtCilHasta->text(), "- 2,00");
  // "+" is no key of these edits
  TeclasYSalir(f->txtEsfDesde, "+1,25");
  // The "+" shown here comes from the format of a positive value, not from the key typed.
  EXPECT_EQ(f->txtEsfDesde->text(), "+ 1,25");
  TeclasYSalir(f->txtEsfHasta, "-4");
  EXPECT_EQ(f->txtEsfHasta->text(), "- 4,00");
  Pulsar(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  ASSERT_GT(id, 0);
  // Both ranges were typed upper bound first. The cylinder held -0.5 to -2 and is stored as -2 to
  // -0.5; the sphere held 1.25 to -4 and is stored as -4 to 1.25.
  EXPECT_EQ(Fila(id, "MAR_MARCA, MAR_PRV_ID, MAR_PRG_ID, MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA, MAR_CRIS_ESF_DESDE, "
                     "MAR_CRIS_ESF_HASTA"),
            (QStringList{"Gama O'Neill 100%", "900", "2", "-2", "-0.5", "-4", "1.25"}));
  // The card shows the order that was saved, not the order that was typed.
  EXPECT_EQ(f->txtCilDesde->text(), "- 2,00");
  // while typing the value shows without its format
  QApplication::setActiveWindow(f);
  f->txtCilHasta->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(f->txtCilHasta->text(), "-0,5");

  // to positive: both bounds change sign and are put in order
  Pulsar(f->rbCilindroPositivo);
  // The bounds -2 and -0.5 turn into 2 and 0.5, then change places, so the lower edit shows 0.5
  // before anything is saved.
  EXPECT_EQ(f->txtCilDesde->text(), "+ 0,50");
  Pulsar(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Fila(id, "MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA"), (QStringList{"0.5", "2"}));
  f->CerrarConfirmando(false, false);

  // reopened, the sign is read from the stored bounds; a negative typed in positive mode turns
  auto* g = TfrmFicha::CreateConId<TfrmProveedor_Marca_Lentes>(nullptr, id);
  QApplication::setActiveWindow(g);
  // The stored bounds are 0.5 and 2: the smaller is not negative and the larger is above zero,
  // which selects the positive mode.
  EXPECT_TRUE(g->rbCilindroPositivo->isChecked());
  TeclasYSalir(g->txtCilHasta, "-3");
  EXPECT_EQ(g->txtCilHasta->text(), "+ 3,00");
  Pulsar(g->btnGuardar);
  EXPECT_EQ(Fila(id, "MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA"), (QStringList{"0.5", "3"}));
}

TEST_F(Marcas, ElImporteVaciadoSeCalculaConElIvaDeLaCategoriaOElDelGrupo) {
  struct Caso {
    bool categoria;
    const char* texto;  // 220 x 10000 / (200 x (100 + VAT)): 100 with 10 %, 90.909.. with 21 %
    // Money::FromRaw counts ten-thousandths, so 909100 is 90.91. The stored cost is therefore the
    // amount rounded to two decimals, not 90.9091.
    Money coste;
  };
  for (const Caso c : {Caso{true, "100", Money(100)}, Caso{false, "90,91", Money::FromRaw(909100)}}) {
    SCOPED_TRACE(c.categoria);
    auto* f = NuevaLente();
    TeclasYSalir(f->txtMarca, "Gama");
    // Without this choice the brand has no category and the group's 21 % applies.
    if (c.categoria) Elegir(f->cmbCategoria, "Reducido");
    TeclasYSalir(f->txtMargen, "100");
    TeclasYSalir(f->txtPVP, "220");
    // all three there: nothing is recomputed
    EXPECT_EQ(f->cdsDatos->FieldByName("MAR_PVC_FIJO")->AsMoney(), Money());
    // An emptied cost is what starts the calculation. It differs from the zero of a new card,
    // which counts as a value and left the three amounts alone above.
    TeclasYSalir(f->txtPVC, "");
    EXPECT_EQ(f->txtPVC->text(), QString::fromLatin1(c.texto));
    Pulsar(f->btnGuardar);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    EXPECT_EQ(VariantAMoneda(s.bd.Valor("SELECT MAR_PVC_FIJO FROM PR_MARCAS WHERE ID = ?", {f->Clave()})), c.coste);
    f->CerrarConfirmando(false, false);
  }
}

// Saves a brand, duplicates it on the same card and compares the two stored rows. The name has to
// be given anew, and the cylinder range is not carried over.
TEST_F(Marcas, UnDuplicadoLlevaLasColumnasYPideNombre) {
  auto* f = NuevaLente();
  TeclasYSalir(f->txtMarca, "Original");
  Elegir(f->cmbCategoria, "Reducido");
  TeclasYSalir(f->txtDtoCompra, "5");
  TeclasYSalir(f->txtMargen, "80");
  TeclasYSalir(f->txtPVP, "99,5");
  TeclasYSalir(f->txtPVC, "30");
  TeclasYSalir(f->txtDtoVta2, "3");
  TeclasYSalir(f->txtIndice, "1,6");
  TeclasYSalir(f->txtAbbe, "42");
  // Gives the original a cylinder bound, so that the null expected in the copy shows the column
  // was left out and not merely empty in both.
  TeclasYSalir(f->txtCilDesde, "1");
  Pulsar(f->btnGuardar);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 original = f->Clave();

  Pulsar(f->btnDuplicar);
  EXPECT_EQ(f->txtMarca->text(), "");
  Pulsar(f->btnGuardar);
  // The save is refused with one message, and the card stays open with the duplicate's data so
  // that a name can still be typed.
  ASSERT_EQ(r.Textos(), QStringList{"Debe especificar el Nombre de la Marca"});
  TeclasYSalir(f->txtMarca, "Copia");
  Pulsar(f->btnGuardar);
  // The responder keeps the messages it has gathered, so a size of one means that the second save
  // added none.
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  const qint64 copia = f->Clave();
  // A different key shows that the duplicate was inserted as a row of its own instead of
  // overwriting the original.
  ASSERT_NE(copia, original);
  const char* columnas =
      "MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_DTO_COMPRA, MAR_MARGEN_COMERCIAL, MAR_PVC_FIJO, MAR_PVP_FIJO, "
      "MAR_DTO_VTA_2, MAR_CRIS_INDICE, MAR_CRIS_ABBE, MAR_CRIS_DENSIDAD";
  EXPECT_EQ(Fila(copia, columnas), Fila(original, columnas));
  // The density was left untouched on the original, so null here also shows that an empty number
  // is not copied as zero.
  EXPECT_EQ(Fila(copia, "MAR_MARCA, MAR_CRIS_DENSIDAD, MAR_CRIS_CIL_DESDE"), (QStringList{"Copia", "null", "null"}));
}

TEST_F(Marcas, UnProveedorAlternativoRepetidoOElPropioSeRechazan) {
  auto* f = NuevaLente();
  TeclasYSalir(f->txtMarca, "Gama");
  // The brand's own supplier cannot be its alternative as well. This refusal and the repeated
  // supplier's below account for the two messages expected.
  EXPECT_FALSE(f->AnadirProveedorAlternativo(kSur, "Lentes Sur"));
  EXPECT_TRUE(f->AnadirProveedorAlternativo(kNorte, "Lentes Norte"));
  EXPECT_FALSE(f->AnadirProveedorAlternativo(kNorte, "Lentes Norte"));
  EXPECT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(f->gridAlternativos->Modelo()->rowCount(), 1);
  Pulsar(f->btnGuardar);
  // Still two messages: saving the card with its one accepted alternative raises no other.
  EXPECT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = ? AND MPA_PRV_ID = ?",
                       {id, kNorte}).toInt(), 1);
  // the key comes from the generator by the data module's rule, as the supplier card's
  EXPECT_EQ(s.bd.Valor("SELECT MOD(MPA_ID, 100) - (SELECT CFG_RUB_ID FROM AX_CONFIG) FROM PR_MAR_PRV_ALTERNATIVO "
                       "WHERE MPA_MAR_ID = ?", {id}).toInt(), 0);
}

TEST_F(Marcas, LaFichaDelProveedorAbreLaMarcaNuevaYLaElegida) {
  auto* p = TfrmFicha::CreateConId<TfrmProveedor>(nullptr, kSur);
  QApplication::setActiveWindow(p);
  // The tab is brought to the front first, because the buttons on it must be reachable before
  // Pulsar may click them.
  p->pcDatos->setCurrentWidget(p->tsMarcas);
  Pulsar(p->btnCristales);
  Pulsar(p->btnMarca_Nueva);
  TfrmProveedor_Marca_Lentes* f = nullptr;
  // The button hands back no pointer, so the new card is looked for among the visible top-level
  // windows by its type.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<TfrmProveedor_Marca_Lentes*>(w); m && m->isVisible()) f = m;
  ASSERT_NE(f, nullptr);
  QApplication::setActiveWindow(f);
  TeclasYSalir(f->txtMarca, "Nueva de Sur");
  Pulsar(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // Nothing but the name was typed; the supplier and the group were passed on by the supplier card
  // and its pressed group button.
  EXPECT_EQ(Fila(f->Clave(), "MAR_PRV_ID, MAR_PRG_ID"), (QStringList{"900", "2"}));
  // saved, the supplier's brand list shows it
  EXPECT_EQ(p->cdsMarcas->RecordCount(), 1);
}

}  // namespace

namespace {

// With the supplements shown, the same button for a new brand opens a supplement card instead,
// already tied to the supplier.
TEST_F(Marcas, LaFichaDelProveedorAbreElSuplementoNuevoConSuProveedor) {
  auto* p = TfrmFicha::CreateConId<TfrmProveedor>(nullptr, kSur);
  QApplication::setActiveWindow(p);
  p->pcDatos->setCurrentWidget(p->tsMarcas);
  Pulsar(p->btnCristales);
  Pulsar(p->btnVerSuplementos);
  Pulsar(p->btnMarca_Nueva);
  TfrmProveedor_CristalesSuplemento* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<TfrmProveedor_CristalesSuplemento*>(w); m && m->isVisible()) f = m;
  ASSERT_NE(f, nullptr);
  QApplication::setActiveWindow(f);
  TeclasYSalir(f->txtSuplemento, "Antirreflejo 50%");
  TeclasYSalir(f->txtPVO, "12,5");
  TeclasYSalir(f->txtPVP, "30");
  Pulsar(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar("SELECT SUP_PRV_ID, SUP_SUPLEMENTO, SUP_PVO, SUP_PVP FROM PR_CRIS_SUPLEMENTOS WHERE SUP_ID = ?",
                              {f->Clave()});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), kSur);
  EXPECT_EQ(q.value(1).toString(), "Antirreflejo 50%");
  // 12,5 typed is 125000 ten-thousandths.
  EXPECT_EQ(VariantAMoneda(q.value(2)), Money::FromRaw(125000));
  EXPECT_EQ(VariantAMoneda(q.value(3)), Money(30));
  // The supplier card's own data set has taken in the saved supplement without being reopened.
  EXPECT_EQ(p->cdsSuplementos->RecordCount(), 1);
}

}  // namespace

namespace {

TEST_F(Marcas, LaBusquedaDeMarcasTomaComillasYPorcentajesComoLetras) {
  const char* nombres[] = {"O'Neill 100%", "ONeill 1000", "Visión 100", "o'neill 100% oculta"};
  qint64 id = 9500;
  // The keys run from 9501 to 9504 and the last brand is inserted as hidden. A braced list is
  // evaluated from left to right, so the key is already raised when it is compared with 9504.
  for (const char* n : nombres)
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_OCULTO) VALUES (?, ?, 2, ?, ?)",
                  {++id, kSur, QString::fromUtf8(n), id == 9504 ? 1 : 0});
  ASSERT_TRUE(AbrirVentana("actProductos_InformacionMarca"));
  TfrmProveedor_Marca_Informacion* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<TfrmProveedor_Marca_Informacion*>(w); m && m->isVisible()) f = m;
  ASSERT_NE(f, nullptr);
  QApplication::setActiveWindow(f);
  struct Caso {
    const char* texto;
    QStringList marcas;
  };
  // A percent sign taken as a wildcard would bring up all the visible brands instead of one.
  // Letter case is ignored, and the hidden brand stays out although its name fits all four texts.
  const Caso casos[] = {
      {"'neill 100%", {"O'Neill 100%"}},
      {"%", {"O'Neill 100%"}},
      {"100", {"O'Neill 100%", "ONeill 1000", "Visión 100"}},
      {"neill", {"O'Neill 100%", "ONeill 1000"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    // Teclas is used because the focus has to stay in the edit for Return to start the search.
    Teclas(f->txtBuscar, QString::fromUtf8(c.texto));
    QTest::keyClick(f->txtBuscar, Qt::Key_Return);
    QApplication::processEvents();
    QStringList vistas;
    auto* m = f->gridMarcas->Modelo();
    for (int i = 0; i < m->rowCount(); ++i) vistas << m->data(m->index(i, f->gridMarcas->Columna("MAR_MARCA"))).toString();
    // Sorted so that the comparison does not depend on the grid's order; the expected lists must
    // be written in sorted order as well.
    vistas.sort();
    EXPECT_EQ(vistas, c.marcas);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

}  // namespace
