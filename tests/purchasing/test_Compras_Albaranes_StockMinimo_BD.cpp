// "Stock Mínimo" of the delivery note, as a person uses it: the window opens beside the note
// without blocking it, the margin is typed, a category or brand may be chosen, and the note
// receives each product of its supplier and group below minimum + margin in its shop with the
// units that bring it there (negative in a return).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Ficha.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Albaranes_StockMinimo.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Lets gtest print QString values as readable text; the overload must be in the namespace of
// QString to be found.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kSur = 900, kNorte = 901;
// Two categories of group 2. One brand belongs to each, which lets a test see the brand list
// shrink when a category is chosen.
constexpr qint64 kProgresivas = 9700, kMonofocales = 9701;
constexpr qint64 kNota = 79;

using Anadidos = std::map<qint64, int>;  // product -> units of its working entry

// Fixture with one saved note, of kSur, group 2 and shop a, and nine products that each try one
// rule of the selection. The lines are added to the open form, so the tests read them from its
// dataset and not from the tables.
class StockMinimo : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    a = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    o = a + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {o});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL')", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA')", {kNorte});
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (?, 2, 'Progresivas Sur')", {kProgresivas});
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (?, 2, 'Monofocales Sur')", {kMonofocales});
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA) VALUES (50, ?, 2, ?, 'Visio')",
                  {kSur, kProgresivas});
    // General has no category, so it must stay on offer whichever category is chosen.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (51, ?, 2, 'General')", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA) VALUES (52, ?, 2, ?, 'Mono')",
                  {kSur, kMonofocales});
    // Hidden, and therefore absent from the brand list the tests expect; Norte is absent because
    // it belongs to the other supplier.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_OCULTO) VALUES (53, ?, 2, 'Retirada', 1)",
                  {kSur});
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (54, ?, 2, 'Norte')", {kNorte});
    // One row of the product table. The stock in the note's shop is entradas less salidas, and the
    // units expected are minimum plus margin less that stock.
    struct Producto {
      qint64 id;
      qint64 prv;
      int grupo;
      QVariant minimo;
      int entradas, salidas;  // at the note's shop
      int otraTienda;         // entered at another shop
      int oculto;
      qint64 marca, categoria;
    };
    // The sums beside the rows are for a margin of 2. Product 1304 would lack 0 + 2 + 1 = 3 units,
    // yet no case expects it: a minimum of 0 counts as having none.
    const Producto productos[] = {
        {1301, kSur, 2, 3, 1, 0, 0, 0, 50, kProgresivas},   // 1 < 3 + 2: 4
        {1302, kSur, 2, 3, 5, 0, 0, 0, 50, kProgresivas},   // 5 is not below 5
        {1303, kSur, 2, QVariant(), 0, 0, 0, 0, 51, 0},     // no minimum
        {1304, kSur, 2, 0, 0, 1, 0, 0, 51, 0},              // minimum 0, stock -1
        {1305, kSur, 2, 3, 0, 0, 0, 1, 51, 0},              // hidden
        {1306, kSur, 2, 3, 1, 0, 10, 0, 52, kMonofocales},  // the other shop's stock is not this one's: 4
        {1307, kNorte, 2, 3, 0, 0, 0, 0, 54, 0},            // another supplier
        {1308, kSur, 2, 3, 5, 1, 0, 0, 51, 0},              // 5 in, 1 out: 4 < 5: 1
        {1309, kSur, 1, 3, 0, 0, 0, 0, 51, 0},              // another group
    };
    // One counter numbers entries and outputs alike, so no movement key is repeated.
    qint64 mov = 1;
    for (const Producto& p : productos) {
      // A category of 0 in the table is stored as null, which is a product without category.
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_PRS_ID, PRD_NOMBRE, "
                    "PRD_STOCK_MINIMO, PRD_OCULTO, PRD_PVC, PRD_PVP, PRD_IVA) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, 10, 20, 21)",
                    {p.id, p.grupo, p.prv, p.marca, p.categoria ? QVariant(p.categoria) : QVariant(),
                     QStringLiteral("Producto %1").arg(p.id), p.minimo, p.oculto});
      auto entrada = [&](qint64 emp, int uds) {
        s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES) "
                      "VALUES (?, ?, ?, CURRENT_TIMESTAMP, ?)", {mov++, emp, p.id, uds});
      };
      // A zero quantity writes no movement, so products such as 1303 have no stock rows at all and
      // must still be handled.
      if (p.entradas) entrada(a, p.entradas);
      if (p.otraTienda) entrada(o, p.otraTienda);
      if (p.salidas)
        s.bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) "
                      "VALUES (?, ?, ?, CURRENT_TIMESTAMP, ?)", {mov++, a, p.id, p.salidas});
    }
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                  "VALUES (?, ?, ?, 2, CURRENT_DATE, 'N-79')", {kNota, a, kSur});
    ASSERT_TRUE(s.Iniciar());
    // Created once the session has started, and released in TearDown only after the windows are
    // gone.
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    RegistrarVentanasCompras();
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Pending deletions are carried out before modulo_ is released, so no form outlives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modulo_.reset();
  }
  TfrmCompras_Albaran* Nota() {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, kNota);
    QApplication::setActiveWindow(f);
    return f;
  }
  // "Stock Mínimo" pressed on the note: the window it opened.
  static TfrmCompras_Albaranes_StockMinimo* Abrir(TfrmCompras_Albaran* f) {
    QApplication::setActiveWindow(f);
    EXPECT_TRUE(f->btnStockMinimo->isVisible() && f->btnStockMinimo->isEnabled());
    QTest::mouseClick(f->btnStockMinimo, Qt::LeftButton);
    QApplication::processEvents();
    // Only a visible window counts, so one already closed and waiting for deletion is passed over.
    // Null means that nothing opened, which one test expects.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<TfrmCompras_Albaranes_StockMinimo*>(w); v && v->isVisible()) return v;
    return nullptr;
  }
  // Types with real keys because setText would bypass the field's validation. The old content is
  // selected and erased first; an empty texto just leaves the field blank.
  static void Teclear(QLineEdit* e, const QString& texto) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
  }
  // Walks to the entry with the arrow keys, so the combo reacts as it does to a user. The text
  // must match an entry exactly, or the helper fails before pressing anything.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    QApplication::processEvents();
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    while (c->currentIndex() < i) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > i) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  static QStringList Textos(QComboBox* c) {
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t;
  }
  // Adds up the units by product, so a product entered twice shows: 1301 added two times would
  // give 8 where 4 is expected. A dataset not yet open counts as no lines.
  static Anadidos Lineas(TfrmCompras_Albaran* f) {
    Anadidos out;
    TClientDataSet* l = f->cdsLineas;
    if (!l->Active()) return out;
    const int cp = l->FieldByName("ALI_PRD_ID")->Index(), cu = l->FieldByName("ALE_UNIDADES")->Index();
    for (int i = 0; i < l->RecordCount(); ++i) out[l->ValueAt(i, cp).toLongLong()] += l->ValueAt(i, cu).toInt();
    return out;
  }

  QTemporaryDir ajustes_;
  TSesionPrueba s;
  std::unique_ptr<TdmTMP> modulo_;
  qint64 a = 0, o = 0;
};

// Each case opens the same note afresh, adds through the window and closes the form, so the
// expected units always start from the stock of the fixture.
TEST_F(StockMinimo, CadaProductoBajoSuMinimoMasElMargenEntraConLasUnidadesQueFaltan) {
  struct Caso {
    const char* nombre;
    const char* margen;  // typed
    const char* categoria;
    const char* marca;
    bool devolucion;
    Anadidos esperados;
  };
  // With margin 2, product 1301 gets 3 + 2 - 1 = 4 and 1308 gets 5 - 4 = 1. With none, 1308 has 4
  // against a minimum of 3 and drops out. In the case with letters the field keeps 25, so 1302
  // gets 28 - 5 = 23.
  const Caso casos[] = {
      {"margen 2", "2", nullptr, nullptr, false, {{1301, 4}, {1306, 4}, {1308, 1}}},
      {"sin margen", "0", nullptr, nullptr, false, {{1301, 2}, {1306, 2}}},
      {"margen vacío", "", nullptr, nullptr, false, {{1301, 2}, {1306, 2}}},
      // Only whole units can be typed: the letters, the sign and the comma are refused.
      {"margen con letras", "-x2,5", nullptr, nullptr, false, {{1301, 27}, {1302, 23}, {1306, 27}, {1308, 24}}},
      {"una categoría", "2", "Progresivas Sur", nullptr, false, {{1301, 4}}},
      {"una marca", "2", nullptr, "Mono", false, {{1306, 4}}},
      {"una devolución", "2", nullptr, nullptr, true, {{1301, -4}, {1306, -4}, {1308, -1}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TRespondedorPrueba r;
    auto* f = Nota();
    // Set before the window adds anything; it turns the same quantities negative.
    f->ModoDevolucion = c.devolucion;
    auto* v = Abrir(f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "Selección de Productos según su Stock Mínimo");
    EXPECT_EQ(v->txtMargen->text(), "0");
    Teclear(v->txtMargen, QString::fromUtf8(c.margen));
    // The category goes before the brand because choosing one rebuilds the list of brands.
    if (c.categoria) Elegir(v->cmbCategoria, QString::fromUtf8(c.categoria));
    if (c.marca) Elegir(v->cmbMarca, QString::fromUtf8(c.marca));
    // Becomes null when the window is destroyed, which tells a deleted window from one that is
    // merely hidden.
    QPointer<QWidget> ventana(v);
    ASSERT_ALCANZABLE(v->btnAnadir);
    QTest::mouseClick(v->btnAnadir, Qt::LeftButton);
    QApplication::processEvents();
    // processEvents does not carry out deletions requested with deleteLater outside an event loop,
    // so they are sent explicitly before checking that the window has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ventana);
    EXPECT_EQ(Lineas(f), c.esperados);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Covers the window around the calculation: what it shows from the note, how the two combos depend
// on each other, and the two ways it ends without adding lines.
TEST_F(StockMinimo, LaVentanaNoBloqueaLaNotaOfreceSusMarcasYSalirNoAnadeNada) {
  auto* f = Nota();
  auto* v = Abrir(f);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Being a child of the note is what makes the window go when the note is closed, as checked at
  // the end.
  EXPECT_EQ(v->parentWidget(), f);
  EXPECT_EQ(v->lblProveedor->text(), f->txtProveedor->text());
  EXPECT_EQ(v->lblProductos->text(), f->cmbProductos->currentText());
  EXPECT_FALSE(v->lblProveedor->text().isEmpty());
  EXPECT_EQ(v->txtMargen->toolTip(), "Margen entre el Stock Mínimo del Producto y el Stock deseado");
  EXPECT_TRUE(Textos(v->cmbCategoria).contains("Progresivas Sur"));
  EXPECT_EQ(v->cmbCategoria->currentText(), "(Todas)");
  // The supplier's visible brands of the group; with a category, those of it or of none.
  EXPECT_EQ(Textos(v->cmbMarca), (QStringList{"(Todas)", "General", "Mono", "Visio"}));
  Elegir(v->cmbCategoria, "Progresivas Sur");
  Elegir(v->cmbMarca, "Visio");
  // Mono belongs to the other category and drops out. General, with no category, and Visio, of the
  // chosen one, remain.
  EXPECT_EQ(Textos(v->cmbMarca), (QStringList{"(Todas)", "General", "Visio"}));
  EXPECT_EQ(v->cmbMarca->currentText(), "Visio");
  QPointer<QWidget> ventana(v);
  ASSERT_ALCANZABLE(v->btnSalir);
  QTest::mouseClick(v->btnSalir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ventana);
  EXPECT_TRUE(Lineas(f).empty());

  // It goes with the note.
  ventana = Abrir(f);
  ASSERT_TRUE(ventana);
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ventana);
}

// A new note has neither supplier nor group. The single message asks for the supplier, so the
// check stops at the first thing lacking and does not go on to the group.
TEST_F(StockMinimo, SinProveedorNiGrupoLaNotaLoPideYNoAbreNada) {
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr);
  EXPECT_EQ(Abrir(f), nullptr);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].texto, "Debe especificar el Proveedor del Albarán");
}

}  // namespace
