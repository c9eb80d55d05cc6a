// The brand list driven like a person: a group pressed, a supplier and a category chosen, a part
// of the name typed (quotes and wildcards literal), and the supplier card associating brands
// picked from it, several at once; the pickers other rooms reach through the service slots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "purchasing/Proveedor_Marca_Gestion.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// The function is inline, so another test file of the same program may hold the same definition
// without a clash at link time.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kSur = 900, kNorte = 901, kOculto = 902;

// Fills the database with suppliers, categories and brands of two groups, a few of them hidden, so
// that each filter has something to keep and something to leave out.
class MarcasLista : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    // This supplier is marked for both lenses and frames, so it has to appear in the supplier
    // combo of either group.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS, PRV_MONT) "
                  "VALUES (?, 0, 'Monturas Norte', 'Norte SA', 1, 1)", {kNorte});
    // Marked for lenses like the others, so its hidden flag is what keeps it out of the combo.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS, PRV_OCULTO) "
                  "VALUES (?, 0, 'Antiguo', 'Antiguo SL', 1, 1)", {kOculto});
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9700, 2, 'Progresivas')");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9701, 2, 'Monofocales')");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_OCULTO) VALUES (9702, 2, 'Vieja', 1)");
    // A category of group 1, which must not be offered while the lens group is pressed.
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9703, 1, 'Metal')");
    const char* marcas[][5] = {
        // id, supplier, group, category, name
        {"50", "900", "2", "9700", "Visio Prog"}, {"51", "900", "2", "9701", "Visio Mono"},
        {"52", "901", "2", "9700", "Norte 100%"}, {"53", "901", "2", "9701", "D'Arte"},
        {"54", "901", "1", "9703", "Aros Visio"}};
    for (auto& m : marcas)
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA) VALUES (?, ?, ?, ?, ?)",
                    {QString(m[0]).toLongLong(), QString(m[1]).toLongLong(), QString(m[2]).toInt(),
                     QString(m[3]).toLongLong(), QString::fromUtf8(m[4])});
    // Its name also begins with "Visio", so it would turn up in the search for "VISIO" if hidden
    // brands were not left out.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_OCULTO) "
                  "VALUES (55, 900, 2, 'Visio Retirada', 1)");
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // Both cards and lists may still be open, and each kind has its own way of closing. The loop
    // walks a copy of the widget list, so closing does not disturb it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* g = qobject_cast<TfrmGestion*>(w)) g->Cerrar();
    }
    // Destroys what was closed above before the next test starts, since no event loop runs in
    // between to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The arrow keys may pass through other entries, and each step can filter the list anew. The
  // tests look at the grid after the last step, when the pending events have been handled.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    while (c->currentIndex() < i) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > i) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  // Types into the name edit and presses Enter.
  static void Buscar(TfrmProveedor_Marca_Gestion* l, const QString& texto) {
    QApplication::setActiveWindow(l->window());
    l->txtMarca->setFocus();
    // Selecting all and deleting also works on an empty edit. With an empty text nothing is typed
    // after it, and Return then searches without a name.
    QTest::keyClick(l->txtMarca, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(l->txtMarca, Qt::Key_Backspace);
    QTest::keyClicks(l->txtMarca, texto);
    QTest::keyClick(l->txtMarca, Qt::Key_Return);
    QApplication::processEvents();
  }
  static QStringList Textos(QComboBox* c) {
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t;
  }
  // Returns a column's texts in the order of the model's rows, without sorting, so a comparison
  // checks the order of the list as well as its contents.
  static QStringList Columna(TGridDatos* g, const char* campo) {
    QStringList out;
    auto* m = g->Modelo();
    for (int i = 0; i < m->rowCount(); ++i) out << m->data(m->index(i, g->Columna(QString::fromLatin1(campo)))).toString();
    return out;
  }
  // Clicks the grid's row showing that brand (Ctrl adds it to the selection).
  static void Fila(TfrmProveedor_Marca_Gestion* l, const QString& marca, bool anadir) {
    TGridDatos* g = l->gridResultats;
    const QStringList marcas = Columna(g, "MAR_MARCA");
    const int r = marcas.indexOf(marca);
    // A brand that is not listed gives -1, for which there is no cell to click.
    ASSERT_GE(r, 0) << marca.toStdString();
    // visualRect() is measured in the coordinates of the viewport, so the click below goes to the
    // viewport and not to the view. The row must be scrolled into sight for the click to reach it.
    const QRect rect = g->Vista()->visualRect(g->Modelo()->index(r, g->Columna("MAR_MARCA")));
    QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, anadir ? Qt::ControlModifier : Qt::NoModifier,
                      rect.center());
    QApplication::processEvents();
  }
  // Gives the first visible brand list or null. The visibility test passes over a list that has
  // been closed but not yet destroyed.
  static TfrmProveedor_Marca_Gestion* ListaAbierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<TfrmProveedor_Marca_Gestion*>(w); l && l->isVisible()) return l;
    return nullptr;
  }
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v).toInt(); }

  QTemporaryDir ajustes_;
  TRespondedorPrueba r;
  TSesionPrueba s;
};

TEST_F(MarcasLista, TheGroupTheSupplierTheCategoryAndTheTypedNameNarrowTheBrands) {
  auto* l = TfrmGestion::MostrarGestion<TfrmProveedor_Marca_Gestion>(nullptr);
  ASSERT_TRUE(l->btnMonturas->isChecked());
  // The list opens on the frames group, where brand 54 is the one brand inserted.
  EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"), QStringList({"Aros Visio"}));
  EXPECT_FALSE(l->btnAlta->isVisible());
  EXPECT_FALSE(l->btnEliminar->isVisible());

  Pulsar(l->btnCristales);
  // Visible suppliers selling lenses, visible categories of the group; sorted by supplier,
  // category, brand; the hidden brand is not listed.
  EXPECT_EQ(l->cmbProveedor->itemText(0), "(Todos)");
  EXPECT_TRUE(Textos(l->cmbProveedor).contains("Lentes Sur"));
  EXPECT_TRUE(Textos(l->cmbProveedor).contains("Monturas Norte"));
  EXPECT_FALSE(Textos(l->cmbProveedor).contains("Antiguo"));
  EXPECT_EQ(l->cmbCategoria->itemText(0), "(Todos)");
  EXPECT_TRUE(Textos(l->cmbCategoria).contains("Monofocales"));
  EXPECT_TRUE(Textos(l->cmbCategoria).contains("Progresivas"));
  EXPECT_FALSE(Textos(l->cmbCategoria).contains("Vieja"));
  EXPECT_FALSE(Textos(l->cmbCategoria).contains("Metal"));
  // "Lentes Sur" sorts before "Monturas Norte", and within each supplier "Monofocales" before
  // "Progresivas". That puts "Visio Mono" before "Visio Prog" and "D'Arte" before "Norte 100%".
  EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"),
            QStringList({"Visio Mono", "Visio Prog", "D'Arte", "Norte 100%"}));
  EXPECT_EQ(Columna(l->gridResultats, "PRV_NOMBRE_COMERCIAL"),
            QStringList({"Lentes Sur", "Lentes Sur", "Monturas Norte", "Monturas Norte"}));

  // The choice takes effect at once, without pressing Enter or a search button.
  Elegir(l->cmbProveedor, "Monturas Norte");
  EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"), QStringList({"D'Arte", "Norte 100%"}));
  // The filters add up: of this supplier's brands 52 and 53, the first alone has category 9700.
  Elegir(l->cmbCategoria, "Progresivas");
  EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"), QStringList({"Norte 100%"}));
  // Releasing the supplier leaves the category in force, so brands 50 and 52 of both suppliers
  // remain.
  Elegir(l->cmbProveedor, "(Todos)");
  EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"), QStringList({"Visio Prog", "Norte 100%"}));
  Elegir(l->cmbCategoria, "(Todos)");

  // The typed part of a name, any letter case; a quote and "%" are letters, no wildcards.
  const std::pair<const char*, QStringList> casos[] = {
      {"VISIO", {"Visio Mono", "Visio Prog"}},
      {"d'a", {"D'Arte"}},
      {"%", {"Norte 100%"}},
      {"_", {}},
      {"", {"Visio Mono", "Visio Prog", "D'Arte", "Norte 100%"}}};
  // The cases run on the same list, each replacing the text of the one before. As a wildcard "_"
  // would match any name, but no brand here contains it; the empty text brings all four back.
  for (const auto& [texto, esperado] : casos) {
    SCOPED_TRACE(texto);
    Buscar(l, QString::fromUtf8(texto));
    EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"), esperado);
  }

  // Another group sets both combos back to "(Todos)" and keeps the typed text.
  Elegir(l->cmbProveedor, "Lentes Sur");
  Buscar(l, "visio");
  Pulsar(l->btnMonturas);
  EXPECT_EQ(l->cmbProveedor->currentText(), "(Todos)");
  EXPECT_TRUE(Textos(l->cmbProveedor).contains("Monturas Norte"));
  // This supplier is marked for lenses alone, so the combo was filled anew for the frames group
  // and not just set back to its first entry.
  EXPECT_FALSE(Textos(l->cmbProveedor).contains("Lentes Sur"));
  EXPECT_TRUE(Textos(l->cmbCategoria).contains("Metal"));
  EXPECT_FALSE(Textos(l->cmbCategoria).contains("Progresivas"));
  // The brand is found because its name contains the "visio" still typed, and because the former
  // supplier no longer restricts the list.
  EXPECT_EQ(Columna(l->gridResultats, "MAR_MARCA"), QStringList({"Aros Visio"}));
}

// Goes from the supplier card to the brand list and back into the table of alternatives. Three
// brands are picked, but the supplier's own and one already associated must add no row.
TEST_F(MarcasLista, TheSupplierCardAssociatesTheBrandsPickedOnThePressedGroupOnceEach) {
  auto* f = TfrmFicha::CreateConId<TfrmProveedor>(nullptr, kSur);
  QApplication::setActiveWindow(f);
  f->pcDatos->setCurrentWidget(f->tsMarcas);
  QApplication::processEvents();
  // The group pressed on the card decides which group the list opens with.
  Pulsar(f->btnCristales);
  Pulsar(f->btnAsociarMarcas);
  TfrmProveedor_Marca_Gestion* l = ListaAbierta();
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->SeleccionMultiple());
  EXPECT_TRUE(l->btnCristales->isChecked()) << "preset to the card's group";
  // A plain click selects this row alone; the two clicks with Ctrl below add theirs to it.
  Fila(l, "D'Arte", false);
  Fila(l, "Norte 100%", true);
  Fila(l, "Visio Mono", true);  // its own brand: no alternative of it
  Pulsar(l->btnSeleccionar);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_PRV_ID = ?", {kSur}), 2);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_PRV_ID = ? AND MPA_MAR_ID IN (52, 53)", {kSur}), 2);
  // Brand 51 belongs to supplier 900 itself, so it is passed over while the other two are still
  // saved.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = 51"), 0);

  // Picked again: still one row each.
  Pulsar(f->btnAsociarMarcas);
  // Each press of the button is followed by a new search for the list, so the pointer from the
  // first pick is not relied on after that list was closed.
  l = ListaAbierta();
  ASSERT_NE(l, nullptr);
  Fila(l, "D'Arte", false);
  Pulsar(l->btnSeleccionar);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_PRV_ID = ?", {kSur}), 2);
}

TEST_F(MarcasLista, TheServiceSlotsHandBackTheChosenKeyAndName) {
  ASSERT_TRUE(bool(Servicios().Compras.ElegirMarca));
  ASSERT_TRUE(bool(Servicios().Compras.ElegirProveedor));
  // The callback writes to these two by reference, so they are declared before the list opens and
  // live until the test ends.
  qint64 id = 0;
  QString texto;
  // The call returns with the list still open. The callback runs later, when the selection is
  // confirmed, which is why the result is checked after the click and not here.
  Servicios().Compras.ElegirMarca(nullptr, [&](qint64 i, const QString& t) { id = i, texto = t; });
  TfrmProveedor_Marca_Gestion* l = ListaAbierta();
  ASSERT_NE(l, nullptr);
  // Brand 52 is in the lens group, and its row is not in the list until that group is pressed.
  Pulsar(l->btnCristales);
  Fila(l, "Norte 100%", false);
  Pulsar(l->btnSeleccionar);
  EXPECT_EQ(id, 52);
  EXPECT_EQ(texto, "Norte 100%");
}

}  // namespace
