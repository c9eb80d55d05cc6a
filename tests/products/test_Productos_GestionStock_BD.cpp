// The stock query as a person uses it: three suppliers with two brands each, frames, lenses and
// hearing aids in two shops; ranges typed into each page give the rows and footers worked out
// by hand below, a brand row opens the products behind it, an empty result opens nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QLocale>
#include <QTimer>
#include <QDialog>
#include <QTreeView>
#include <QPointer>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_GestionStock.h"
#include "products/Productos_GestionStock_Detallado.h"
#include "report/Preview.h"
#include "products/Productos_T.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Literals such as "Audífono" hold UTF-8 bytes, so both typed texts and expected texts are decoded
// as UTF-8 before they are compared.
QString S(const char* s) { return QString::fromUtf8(s); }

// SetUp fills the database, Arrancar then starts the session, and the static helpers drive an open
// list by mouse and keyboard. The tests build the list themselves because some of them change the
// configuration or the security level first.
class ProductosGestionStock : public ::testing::Test {
 protected:
  // All stock comes from the entries and exits inserted here; the expected figures in the tests
  // are sums over these rows, so a change to one row changes several of them.
  void SetUp() override {
    previo_ = NumerosDelPrograma();
    // A fatal failure here makes the framework skip the test body, while TearDown still runs.
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // Shop a is the existing one with the lowest ID. Shop b is derived from it, so the two IDs
    // differ whatever a is.
    a = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    b = a + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Centro')", {b});
    const std::pair<int, const char*> proveedores[] = {{9101, "Alfa"}, {9102, "Beta"}, {9103, "Gamma"}};
    for (const auto& [id, n] : proveedores)
      s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                    "PRV_AUDI, PRV_OTRO) VALUES (?, ?, ?, 1, 1, 1, 1, 1)",
                    {id, n, n});
    const std::tuple<int, int, const char*> marcas[] = {{9201, 9101, "A1"}, {9202, 9101, "A2"}, {9203, 9102, "B1"},
                                                        {9204, 9102, "B2"}, {9205, 9103, "G1"}, {9206, 9103, "G2"}};
    for (const auto& [id, prv, n] : marcas)
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (?, ?, 1, ?)", {id, prv, n});
    // Frames: key, supplier, brand, eye size, bridge, sale and cost price.
    struct M { int id, prv; QVariant mar; int frente, puente; double pvp, pvc; };
    // mar is a QVariant so that frame 5 can bind an empty one, stored as NULL: a frame with a
    // supplier but no brand.
    const M monturas[] = {{1, 9101, 9201, 50, 18, 100, 40}, {2, 9101, 9201, 54, 20, 150, 60}, {3, 9101, 9202, 48, 16, 80, 30},
                          {4, 9102, 9203, 52, 18, 200, 90}, {5, 9102, {}, 50, 18, 60, 20},    {6, 9103, 9205, 56, 20, 120, 50}};
    for (const M& m : monturas)
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_MONT_FRENTE, "
                    "PRD_MONT_PUENTE, PRD_PVP, PRD_PVC) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)",
                    {m.id, m.prv, m.mar, QStringLiteral("Montura %1").arg(m.id), m.frente, m.puente, m.pvp, m.pvc});
    // Lenses: sphere, cylinder.
    struct C { int id, prv, mar; double esfera, cilindro, pvp, pvc; };
    // The spheres lie on both sides of zero, so a range ending at 0 separates 7 and 9 from 8.
    const C cristales[] = {{7, 9103, 9206, -2, -0.5, 30, 10}, {8, 9103, 9206, 1.25, 0, 40, 15}, {9, 9102, 9204, -4, -1, 50, 20}};
    for (const C& c : cristales)
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_CRIS_ESFERA, "
                    "PRD_CRIS_CILINDRO, PRD_PVP, PRD_PVC) VALUES (?, 2, ?, ?, ?, ?, ?, ?, ?)",
                    {c.id, c.prv, c.mar, QStringLiteral("Cristal %1").arg(c.id), c.esfera, c.cilindro, c.pvp, c.pvc});
    // Hearing aids: gain.
    for (const auto& [id, gan] : {std::pair{10, 40}, std::pair{11, 60}})
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_AUDI_GAN_MAXIMA, "
                    "PRD_PVP, PRD_PVC) VALUES (?, 4, 9103, 9205, ?, ?, 900, 400)",
                    {id, QStringLiteral("Audífono %1").arg(id), gan});
    // Entries and exits: product, shop, date, units (negative an exit).
    const std::tuple<int, qint64, const char*, int> movimientos[] = {
        {1, a, "2026-01-10", 3}, {1, b, "2026-01-10", 1}, {2, a, "2026-01-10", 2}, {2, a, "2026-02-20", -1},
        {3, a, "2026-03-01", 1}, {4, b, "2026-01-10", 4}, {5, a, "2026-01-10", 2}, {6, a, "2026-01-10", 1},
        {6, a, "2026-01-11", -1}, {7, a, "2026-01-10", 5}, {8, a, "2026-01-10", 3}, {9, a, "2026-01-10", 2},
        {10, a, "2026-01-10", 1}, {11, a, "2026-01-10", 1}};
    // One counter numbers both tables, so each has gaps: the fourth movement, the exit of product
    // 2, is saved as exit 4 with 1 unit, its sign turned positive.
    int id = 1;
    for (const auto& [prd, emp, fecha, u] : movimientos) {
      if (u > 0)
        s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                      {id++, emp, prd, QString::fromLatin1(fecha), u});
      else
        s.bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                      {id++, emp, prd, QString::fromLatin1(fecha), -u});
    }
  }
  // Kept apart from SetUp so that a test can write configuration before the session starts. It
  // sets NivelSeguridad to 5, so a test that needs another level must set it after this call.
  void Arrancar() {
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area to hold them, the product cards are looked for among the top-level widgets,
    // both in TearDown and in the test that opens one.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    NivelSeguridad = 5;  // may look at every shop
  }
  // Windows are closed here, while the session member s still exists; it is destroyed only after
  // TearDown.
  void TearDown() override {
    QLocale::setDefault(previo_);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->deleteLater();
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // deleteLater only posts an event, and no event loop runs between tests, so the pending
    // deletions are carried out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The rows as "Proveedor|Marca|Stock|Importe Venta|Importe Compra" (the last only when read).
  static QStringList Filas(TfrmGestion* l) {
    QStringList r;
    TClientDataSet* d = l->cdsDatos;
    // A closed dataset gives the same empty list as an open one without rows.
    if (!d->Active()) return r;
    for (d->First(); !d->Eof(); d->Next()) {
      QStringList c;
      // A field the dataset lacks is skipped, while a blank value keeps its place. So a detail row
      // reads "4|100,00|Montura 1", without supplier or brand, and a row with no brand reads
      // "Beta||2|...".
      for (const char* n : {"PROVEEDOR", "MARCA", "STOCK", "PVP", "PVC", "NOMBRE"})
        if (TField* f = d->FindField(QString::fromLatin1(n))) c << l->gridResultats->TextoValorCelda(f, f->Value());
      r << c.join('|');
    }
    // Walking the rows moves the list's cursor. Going back to the first row is what lets a
    // following Editar open that row.
    d->First();
    return r;
  }
  static QString Pie(TfrmGestion* l) {
    QStringList c;
    for (const char* n : {"MARCA", "STOCK", "PVP", "PVC"}) c << l->gridResultats->TextoPie(QString::fromLatin1(n));
    return c.join('|');
  }
  // Types into a range field and waits for the list to read once.
  static void Teclear(TfrmProductos_GestionStock* l, const char* campo, const QString& texto) {
    // An unknown field name gives a null pointer from the map, which the next assertion reports by
    // name.
    QLineEdit* e = l->Rangos.value(QString::fromLatin1(campo));
    ASSERT_NE(e, nullptr) << campo;
    ASSERT_ALCANZABLE(e);
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    // Selecting everything first makes the typed text replace the old bound instead of being added
    // to it; an empty text deletes the selection.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    else QTest::keyClicks(e, texto);
    const int antes = l->Lecturas();
    // The wait lets events run, so the reload timer can fire. If the typing did not start the
    // timer, it ends at once.
    QTRY_VERIFY_WITH_TIMEOUT(!l->tmrRecarga->isActive(), 3000);
    QApplication::processEvents();
    (void)antes;
  }
  // The date is typed over the old one and Tab leaves the field. There is no wait on the reload
  // timer here, so the rows must be current once the pending events are processed.
  static void Fecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d, texto);
    QTest::keyClick(d, Qt::Key_Tab);
    QApplication::processEvents();
  }
  static void Pagina(TfrmProductos_GestionStock* l, int i) {
    QTabBar* barra = l->pgcGrupos->tabBar();
    ASSERT_ALCANZABLE(barra);
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
    ASSERT_EQ(l->pgcGrupos->currentIndex(), i);
  }
  // An empty QVariant chooses the entry for every shop. The arrow keys move one entry at a time,
  // so the list may pass through other shops on the way.
  static void Optica(QComboBox* c, const QVariant& optica) {
    ASSERT_ALCANZABLE(c);
    c->setFocus();
    const int destino = c->findData(optica);
    // Stops a missing entry here: with a target of -1 the second loop would keep pressing Up at
    // index 0 and never end.
    ASSERT_GE(destino, 0);
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
  }
  // Opens the current row by the button when it is enabled, otherwise by Return on the grid.
  static void Editar(TfrmGestion* l) {
    if (l->btnEditar->isEnabled()) {
      QTest::mouseClick(l->btnEditar, Qt::LeftButton);
    } else {
      l->gridResultats->Vista()->setFocus();
      QTest::keyClick(l->gridResultats->Vista(), Qt::Key_Return);
    }
  }
  // Returns the first open detail whose parent is l, or null. When a second detail is open, the
  // caller has to search for it separately.
  TfrmProductos_GestionStock_Detallado* Detalle(TfrmProductos_GestionStock* l) {
    for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
      if (auto* d = qobject_cast<TfrmProductos_GestionStock_Detallado*>(g); d && d->parentWidget() == l) return d;
    return nullptr;
  }
  // Asks the database function directly, giving a figure that does not pass through the list. An
  // empty emp is bound as NULL and counts both shops.
  int StockProducto(int prd, const QVariant& emp) {
    return s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {prd, emp}).toInt();
  }

  QLocale previo_;
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 a = 0, b = 0;
};

// One list serves the whole test and its filters accumulate: every shop stays chosen to the end,
// and the date of 15/02/2026 still applies on the lens and hearing aid pages.
TEST_F(ProductosGestionStock, RangesTypedIntoEachPageGiveTheRowsAndFootersWorkedByHand) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_GestionStock>(nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->pgcGrupos->currentIndex(), 0);
  // The first rows below count every movement up to the last, of 01/03/2026, so they hold for a
  // current date from that day on.
  EXPECT_EQ(l->datFecha->date(), QDate::currentDate());
  EXPECT_FALSE(l->btnAlta->isVisible());
  EXPECT_FALSE(l->btnEliminar->isVisible());
  // Today's frames at the shop: A1 = 3 of 1 + (2 − 1) of 2; the brandless frame of Beta; 6 is sold out.
  // A1: 3 × 100 + 1 × 150 = 450, 3 × 40 + 1 × 60 = 180.
  EXPECT_EQ(Filas(l), QStringList({"Alfa|A1|4|450,00|180,00", "Alfa|A2|1|80,00|30,00", "Beta||2|120,00|40,00"}));
  // Stock 4 + 1 + 2 = 7, sale 450 + 80 + 120 = 650, cost 180 + 30 + 40 = 250. The brand column's
  // footer counts rows, so the brandless one is included.
  EXPECT_EQ(Pie(l), S("3 Marcas|7|650,00|250,00"));
  // The rows above belong to this shop alone: frame 1 counted 3 units, without the one held in b.
  ASSERT_EQ(IdOptica, a);
  const int lecturas = l->Lecturas();
  EXPECT_EQ(lecturas, 1) << "opening reads once";

  // Every shop: 1 adds the unit of the other shop, and Beta's B1 is all there.
  // Purchase value 220 + 30 + 40 + 360 = 650.
  Optica(l->cmbOptica, QVariant());
  // A1 is now 4 × 100 + 1 × 150 = 550 and 4 × 40 + 1 × 60 = 220; B1 is 4 × 200 = 800 and 4 × 90 =
  // 360. The brandless row sorts before B1.
  EXPECT_EQ(Filas(l), QStringList({"Alfa|A1|5|550,00|220,00", "Alfa|A2|1|80,00|30,00", "Beta||2|120,00|40,00",
                                   "Beta|B1|4|800,00|360,00"}));
  EXPECT_EQ(Pie(l), S("4 Marcas|12|1.550,00|650,00"));

  // Eye size 50 to 52, both bounds inclusive: 1 (50), 4 (52), 5 (50); not 2 (54) nor 3 (48).
  const int antesRangos = l->Lecturas();
  Teclear(l, "MONT_FRENTE_DESDE", S("50"));
  Teclear(l, "MONT_FRENTE_HASTA", S("52"));
  // A1 keeps only frame 1, 4 × 100 = 400 and 4 × 40 = 160; A2 has no frame left in the range and
  // loses its row.
  EXPECT_EQ(Filas(l), QStringList({"Alfa|A1|4|400,00|160,00", "Beta||2|120,00|40,00", "Beta|B1|4|800,00|360,00"}));
  // The typing of "52" read once, after its pause, not at each key.
  EXPECT_EQ(l->Lecturas(), antesRangos + 2);

  // Sale price from 100: 1 (100) and 4 (200); with the box cleared a cost range from 50: 4 (90).
  Teclear(l, "MONT_PRECIO_DESDE", S("100"));
  EXPECT_EQ(Filas(l), QStringList({"Alfa|A1|4|400,00|160,00", "Beta|B1|4|800,00|360,00"}));
  ASSERT_ALCANZABLE(l->chkPrecioMonturas);
  l->chkPrecioMonturas->setFocus();
  QTest::keyClick(l->chkPrecioMonturas, Qt::Key_Space);
  EXPECT_EQ(l->grpPrecioMonturas->title(), S("Precio de Coste "));
  Teclear(l, "MONT_PRECIO_DESDE", S("50"));
  // The eye size range is still in force. Frame 2 costs 60 and would pass this one, but its eye
  // size of 54 keeps it out.
  EXPECT_EQ(Filas(l), QStringList({"Beta|B1|4|800,00|360,00"}));
  EXPECT_EQ(l->grpPrecioOtros->title(), S("Precio de Venta ")) << "the other page's box is its own";
  for (const char* c : {"MONT_FRENTE_DESDE", "MONT_FRENTE_HASTA", "MONT_PRECIO_DESDE"}) Teclear(l, c, QString());

  // At 15/02/2026: 2's exit (20/02) and 3's entry (01/03) have not happened yet.
  Fecha(l->datFecha, S("15/02/2026"));
  // A1 is 4 × 100 + 2 × 150 = 700 and 4 × 40 + 2 × 60 = 280. A2 has no row, since its only entry
  // comes later. This needs the eye size range cleared, or frame 2 would be missing.
  EXPECT_EQ(Filas(l), QStringList({"Alfa|A1|6|700,00|280,00", "Beta||2|120,00|40,00", "Beta|B1|4|800,00|360,00"}));

  // Lenses: "-" alone is no limit, up to 0 gives 7 (−2) and 9 (−4); from "-2.5" (typed with a point) only 7.
  Pagina(l, 1);
  // B2 is 2 × 50 = 100 and 2 × 20 = 40. G2 joins lenses 7 and 8: 5 × 30 + 3 × 40 = 270 and 5 × 10
  // + 3 × 15 = 95.
  EXPECT_EQ(Filas(l), QStringList({"Beta|B2|2|100,00|40,00", "Gamma|G2|8|270,00|95,00"}));
  Teclear(l, "CRIS_ESFERA_DESDE", S("-"));
  Teclear(l, "CRIS_ESFERA_HASTA", S("0"));
  EXPECT_EQ(Filas(l), QStringList({"Beta|B2|2|100,00|40,00", "Gamma|G2|5|150,00|50,00"}));
  Teclear(l, "CRIS_ESFERA_DESDE", S("-2.5"));
  EXPECT_EQ(l->Rangos.value(S("CRIS_ESFERA_DESDE"))->text(), S("-2,5"));
  EXPECT_EQ(Filas(l), QStringList({"Gamma|G2|5|150,00|50,00"}));
  // A letter is not taken: the field keeps its number and nothing reads again.
  const int antes = l->Lecturas();
  // Teclear selects the "0" before typing, so a letter that was accepted would replace it.
  Teclear(l, "CRIS_ESFERA_HASTA", S("x"));
  EXPECT_EQ(l->Rangos.value(S("CRIS_ESFERA_HASTA"))->text(), S("0"));
  EXPECT_EQ(l->Lecturas(), antes);

  // Hearing aids from a gain of 50: only 11.
  Pagina(l, 3);
  Teclear(l, "AUDI_GAN_DESDE", S("50"));
  // Both hearing aids are of brand G1 with one unit each, so without the range this row would show
  // 2 units and 1.800,00.
  EXPECT_EQ(Filas(l), QStringList({"Gamma|G1|1|900,00|400,00"}));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

// Every shop is chosen first, so the detail must take over that choice: product 1 reaches 4 units
// only with 3 from a and 1 from b.
TEST_F(ProductosGestionStock, ABrandRowOpensItsProductsWhoseStockAddsUpToIt) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_GestionStock>(nullptr);
  Optica(l->cmbOptica, QVariant());
  ASSERT_EQ(Filas(l).value(0), S("Alfa|A1|5|550,00|220,00"));
  // The print is titled with the group and the date.
  ASSERT_ALCANZABLE(l->btnImprimir);
  QTest::mouseClick(l->btnImprimir, Qt::LeftButton);
  EXPECT_EQ(l->TituloImpresion, S("Stock Monturas a ") + QDate::currentDate().toString(S("dd/MM/yyyy")));
  const QStringList impreso = l->PrepararListado().Textos(0);
  // The list is searched for a whole entry, so the title has to be printed as a text of its own.
  EXPECT_TRUE(impreso.contains(l->TituloImpresion)) << impreso.join('|').toStdString();
  Editar(l);
  auto* d = Detalle(l);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->txtProveedor->text(), S("Alfa"));
  EXPECT_EQ(d->txtMarca->text(), S("A1"));
  EXPECT_TRUE(d->txtMarca->isReadOnly());
  EXPECT_FALSE(d->cmbOptica->isVisible());
  // The detail shows the price of one unit, 100 and 150, where the brand row shows units times
  // price.
  EXPECT_EQ(Filas(d), QStringList({"4|100,00|Montura 1", "1|150,00|Montura 2"}));
  // The brand's 5 = the detail's rows = "PRD_Stock" over its products.
  EXPECT_EQ(d->gridResultats->TextoPie(S("STOCK")), S("5"));
  EXPECT_EQ(StockProducto(1, {}) + StockProducto(2, {}), 5);
  // A product of the detail opens its card.
  Editar(d);
  TfrmProductos_T_Monturas* ficha = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmProductos_T_Monturas*>(w)) ficha = f;
  ASSERT_NE(ficha, nullptr);
  // Filas left the detail on its first row, so the card must be that of product 1.
  EXPECT_EQ(ficha->Clave(), 1);

  // The brandless row: an empty "Marca" and Beta's frame without brand.
  QTreeView* vista = l->gridResultats->Vista();
  // Rows count from 0, so 2 is the third: A1, A2, then Beta without brand. The two checks after
  // the click prove that the dataset's cursor followed it.
  QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(l->gridResultats->Modelo()->IndiceDeFila(2)).center());
  ASSERT_EQ(l->cdsDatos->FieldByName(S("MARCA"))->AsString(), QString());
  ASSERT_EQ(l->cdsDatos->FieldByName(S("PROVEEDOR"))->AsString(), S("Beta"));
  Editar(l);
  TfrmProductos_GestionStock_Detallado* sinMarca = nullptr;
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if (auto* x = qobject_cast<TfrmProductos_GestionStock_Detallado*>(g); x && x != d) sinMarca = x;
  ASSERT_NE(sinMarca, nullptr);
  EXPECT_EQ(sinMarca->txtMarca->text(), QString());
  EXPECT_EQ(sinMarca->txtProveedor->text(), S("Beta"));
  // Beta's frame 4 has brand B1 and must not appear: an empty brand means products without one,
  // not all of the supplier's products.
  EXPECT_EQ(Filas(sinMarca), QStringList({"2|60,00|Montura 5"}));

  // The details close with the query.
  QPointer<QWidget> p1(d), p2(sinMarca);
  l->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(p1.isNull());
  EXPECT_TRUE(p2.isNull());
}

TEST_F(ProductosGestionStock, AnEmptyResultOpensNothing) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_GestionStock>(nullptr);
  // The widest bridge among the frames is 20, so a range from 99 leaves none.
  Teclear(l, "MONT_PUENTE_DESDE", S("99"));
  ASSERT_TRUE(Filas(l).isEmpty());
  EXPECT_EQ(Pie(l), S("0 Marcas|0|0,00|0,00"));
  EXPECT_FALSE(l->btnEditar->isEnabled());
  // Return and a double click are tried directly because they can reach the grid even when the
  // button is disabled.
  l->gridResultats->Vista()->setFocus();
  QTest::keyClick(l->gridResultats->Vista(), Qt::Key_Return);
  QTest::mouseDClick(l->gridResultats->Vista()->viewport(), Qt::LeftButton);
  EXPECT_EQ(Detalle(l), nullptr);
}

// The configuration asks for level 5 to see costs, and the user is lowered to 2 after Arrancar,
// which would otherwise put the level back to 5.
TEST_F(ProductosGestionStock, BelowTheCostLevelNoPurchaseValueAndNoCostRange) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 5");
  Arrancar();
  NivelSeguridad = 2;
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_GestionStock>(nullptr);
  // The field is missing from the data itself, not just hidden in the grid, which is why the row
  // below has four parts instead of five.
  EXPECT_EQ(l->cdsDatos->FindField(S("PVC")), nullptr);
  EXPECT_EQ(l->gridResultats->Columna(S("PVC")), -1);
  EXPECT_EQ(Filas(l).value(0), S("Alfa|A1|4|450,00"));
  EXPECT_FALSE(l->chkPrecioMonturas->isVisible());
  // The column chooser offers no cost column.
  QStringList ofrecidas;
  // The answer is registered before the dialog opens. It notes the columns on offer and rejects,
  // so no layout change is accepted.
  r.AlDialogo([&ofrecidas](QDialog* dlg) {
    if (auto* lista = dlg->findChild<QListWidget*>(S("lstColumnas")))
      for (int i = 0; i < lista->count(); ++i) ofrecidas << lista->item(i)->text();
    return int(QDialog::Rejected);
  });
  l->gridResultats->PersonalizarColumnas();
  // This also proves that the dialog appeared; with an empty list the next check would pass
  // without testing anything.
  EXPECT_TRUE(ofrecidas.contains(S("Importe Venta"))) << ofrecidas.join('|').toStdString();
  EXPECT_FALSE(ofrecidas.contains(S("Importe Compra")));
  // Sale price from 100 stays a sale range.
  Teclear(l, "MONT_PRECIO_DESDE", S("100"));
  // Frames 1 and 2 sell at 100 and 150 and stay. No frame costs more than 90, so the same 100 read
  // as a cost range would leave the list empty.
  EXPECT_EQ(Filas(l), QStringList({"Alfa|A1|4|450,00"}));
}

}  // namespace
