// The bought and the sold products of March 2026 at the shop, as the lists show them over a
// fixture of delivery notes (one with a purchase discount), a return to the supplier, sales (one
// with a sale discount), a cancelled sale and its return, a quotation, manual exits and the
// month before; every figure below is worked out by hand from the lists' definitions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>
#include "report/Preview.h"

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_Comprados.h"
#include "products/Productos_Vendidos.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "products/Imprimir_Etiquetas.h"
#include <QLineEdit>
#include <QRadioButton>
#include "products/Productos_T.h"
#include <QTreeView>
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Runs the bought and sold lists against a real database and compares their rows, footers, labels
// and prints with fixed figures. SetUp writes the purchases, sales and manual movements before the
// program starts; each test then calls Arrancar, opens a list, types the period of March and reads
// the grid's text through Filas and Pies. Changes to the configuration table come before Arrancar,
// and changes to the user's level after it, because Arrancar sets the level to 5. The tests drive
// the filters with keys and clicks, so the lists' own handlers do the reading.
QString S(const char* s) { return QString::fromUtf8(s); }

class ProductosRelacion : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown makes this the default locale again. The expected texts depend on the number format
    // in force during the test, with a decimal comma.
    previo_ = NumerosDelPrograma();
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // Takes the lowest shop the database already has; the second shop gets a key 9000 higher, so
    // the two cannot coincide.
    a = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    b = a + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Centro')", {b});
    for (const auto& [id, n] : {std::pair{9101, "Alfa"}, std::pair{9102, "Beta"}})
      s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                    "PRV_AUDI, PRV_OTRO) VALUES (?, ?, ?, 1, 1, 1, 1, 1)",
                    {id, n, n});
    for (const auto& [id, prv, n] : {std::tuple{9201, 9101, "A1"}, std::tuple{9203, 9102, "B1"}})
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (?, ?, 1, ?)", {id, prv, n});
    struct P { int id, prv, mar; double pvc, pvp; };
    // Key, supplier, brand, cost and price. The cost and price here are the card's and differ from
    // what the notes and discounted sales give, so a list that confused the two would show it:
    // product 3 costs 20 on its card and 9 in its March note.
    for (const P& p : {P{1, 9101, 9201, 40, 100}, P{2, 9101, 9201, 60, 150}, P{3, 9102, 9203, 20, 50},
                       P{4, 9102, 9203, 30, 80}, P{5, 9101, 9201, 25, 70}})
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_PVC, PRD_PVP, "
                    "PRD_MONT_FRENTE, PRD_MODELO) VALUES (?, 1, ?, ?, ?, ?, ?, 50, ?)",
                    {p.id, p.prv, p.mar, QStringLiteral("Montura %1").arg(p.id), p.pvc, p.pvp, QStringLiteral("M%1").arg(p.id)});
    // Delivery notes: key, date, supplier, lines (product, units, cost, purchase discount).
    Albaran(1, "2026-03-05", 9101, {{1, 4, 40, 10}, {2, 2, 60, 0}});
    // Same product as the first note at another cost, so the real cost has to be an average
    // weighted by units.
    Albaran(2, "2026-03-20", 9101, {{1, 2, 45, 0}});
    // The cost is the 40 of the first note less its 10 %, so the return takes away exactly what
    // one of those units cost.
    Albaran(3, "2026-03-25", 9101, {{1, -1, 36, 0}});  // a return to the supplier
    // Outside the period: these units count in the stock but not among those bought in March. For
    // product 4 it is the only entry, and so the date of its last one.
    Albaran(4, "2026-02-10", 9102, {{3, 5, 20, 0}, {4, 3, 30, 0}, {5, 1, 25, 0}});
    Albaran(5, "2026-03-12", 9102, {{3, 2, 18, 50}});
    // Sales: key, date, shop, sale discount, flags, lines (product, units, total, base).
    Venta(1, "2026-03-08", a, 0, 1, 0, 0, {{1, 2, 200, 165.29}});
    // The line amounts are stored before the sale's discount; the list has to apply it. Product 1
    // brings 100 − 10 = 90 and product 3 brings 50 − 5 = 45.
    Venta(2, "2026-03-15", a, 10, 1, 0, 0, {{1, 1, 100, 82.64}, {3, 1, 50, 41.32}});
    Venta(3, "2026-03-18", a, 0, 1, 0, 1, {{2, 1, 150, 123.97}});    // cancelled ...
    // Both rows carry the cancelled flag and their units add up to zero, so product 2 keeps its
    // stock of 2. The date still shows as its last sale, 18/03/2026, with 0 sold.
    Venta(4, "2026-03-18", a, 0, 1, 0, 1, {{2, -1, -150, -123.97}}); // ... by its return
    // Were it taken for a sale, product 3 would show 4 sold instead of 1.
    Venta(5, "2026-03-10", a, 0, 0, 1, 0, {{3, 3, 150, 123.97}});    // a quotation
    // Sells the only unit of product 5, which leaves its stock at 0 and keeps it out of the sold
    // list even when stock is included.
    Venta(6, "2026-02-20", a, 0, 1, 0, 0, {{5, 1, 70, 57.85}, {3, 1, 50, 41.32}});  // the month before
    Venta(7, "2026-03-09", b, 0, 1, 0, 0, {{1, 1, 100, 82.64}});      // the other shop
    // Gives the other shop 2 units of product 1; with its sale of one, that shop adds 1 to the
    // stock when every shop is chosen.
    s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES) VALUES (1, ?, 1, '2026-01-01', 2)", {b});
    // A manual exit lowers the stock without being a sale: product 4 goes from 3 to 2 and still
    // has nothing sold.
    s.bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) VALUES (1, ?, 4, '2026-03-22', 1)", {a});
    s.bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) VALUES (2, ?, 1, '2026-03-28', 1)", {a});
  }
  struct L { int prd, unidades; double pvc, dto; };
  // Writes a delivery note of the first shop, header first and then its lines. Each line also gets
  // an entry for its full number of units under the same key, so nothing is left pending. A
  // negative number of units makes it a return.
  void Albaran(int id, const char* fecha, int prv, std::initializer_list<L> lineas) {
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA) VALUES (?, ?, ?, 1, ?)",
                  {id, a, prv, QString::fromLatin1(fecha)});
    for (const L& l : lineas) {
      // The counter runs across notes, not within one, because the line key must be unique in the
      // whole table.
      const int li = ++lineas_;
      s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_UNIDADES, ALI_PVC, ALI_DTO_COMPRA) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {li, a, id, l.prd, l.unidades, l.pvc, l.dto});
      s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                    {li, a, id, li, l.unidades});
    }
  }
  struct V { int prd, unidades; double total, base; };
  // Writes a sale with its lines. The unit price is the line's total divided by its units, so
  // units may be negative but never zero: −150 / −1 gives 150 for the return. Total and base are
  // stored as passed, and the caller keeps them in step with the 21 % tax: 200 / 1.21 = 165.29.
  void Venta(int id, const char* fecha, qint64 emp, double dto, int venta, int presupuesto, int anulada,
             std::initializer_list<V> lineas) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_DTO, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {id, emp, QString::fromLatin1(fecha), dto, venta, presupuesto, anulada});
    for (const V& l : lineas)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
                    "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, ?, ?, ?, ?, 21, ?, ?)",
                    {++ventas_, emp, id, l.prd, l.unidades, l.total / l.unidades, l.total, l.base});
  }
  // Kept apart from SetUp so that a test can still change the configuration rows before the
  // session starts. A test that needs a lower level sets it afterwards, before opening a list.
  void Arrancar() {
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    NivelSeguridad = 5;
  }
  void TearDown() override {
    QLocale::setDefault(previo_);
    // Deletion is deferred because the loop walks a copy of the window list, and deleting one at
    // once could leave a dangling pointer further on.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->deleteLater();
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // No event loop is running here, so the deferred deletions must be carried out by hand, and
    // last, once the previews, lists and cards have been told to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Types a date as a user would. The window is made active first because the keys need a focused
  // field, Ctrl+A makes the text replace the old date instead of joining it, and Tab leaves the
  // field so that the date is taken.
  static void Fecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d, texto);
    QTest::keyClick(d, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // The period of March 2026, typed.
  static void Marzo(TfrmProductos_Relacion* l) {
    Fecha(l->datDesde, S("01/03/2026"));
    Fecha(l->datHasta, S("31/03/2026"));
    // Stops here if a date was not accepted; otherwise each later figure would fail for a reason
    // hard to see.
    ASSERT_EQ(l->datDesde->date(), QDate(2026, 3, 1));
    ASSERT_EQ(l->datHasta->date(), QDate(2026, 3, 31));
  }
  // The rows as the grid shows the named columns, "|"-joined.
  static QStringList Filas(TfrmGestion* l, const QStringList& columnas) {
    QStringList r;
    TClientDataSet* d = l->cdsDatos;
    // A list that has not been read gives no rows instead of failing on the closed data set.
    if (!d->Active()) return r;
    for (d->First(); !d->Eof(); d->Next()) {
      QStringList c;
      for (const QString& n : columnas) {
        TField* f = d->FindField(n);
        // The grid formats the value, so decimals and dates are compared as the user sees them. A
        // column the data set lacks shows as "?", which points at the missing name in the failure
        // text.
        c << (f ? l->gridResultats->TextoValorCelda(f, f->Value()) : S("?"));
      }
      r << c.join('|');
    }
    // The loop leaves the cursor past the end; going back to the first row gives later steps a
    // current record.
    d->First();
    return r;
  }
  static QString Pies(TfrmGestion* l, const QStringList& columnas) {
    QStringList c;
    for (const QString& n : columnas) c << l->gridResultats->TextoPie(n);
    return c.join('|');
  }
  // Reaches the entry with arrow keys, so each step on the way fires the combo's change as it does
  // for a user. A test that counts reads must take its starting value after this call.
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    c->setFocus();
    const int destino = c->findText(texto);
    // A text not found gives −1, which the Up key can never reach, so the loop below would not
    // end.
    ASSERT_GE(destino, 0) << texto.toStdString();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
  }

  QLocale previo_;
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 a = 0, b = 0;
  // Each test gets a new fixture object, so the line keys start again from 1.
  int lineas_ = 0, ventas_ = 0;
};

// The order matters: Filas joins the values in this order and the expected rows follow it. PVO and
// PVP come from the card; the two _REAL columns are averages per unit of what was paid and
// charged.
const QStringList kComprados = {"PROVEEDOR", "PRODUCTO",  "COMPRADOS", "PVO",           "PVO_REAL",     "PVP",
                                "PVP_REAL",  "STOCK",     "VENDIDOS",  "ULTIMA_COMPRA", "ULTIMA_VENTA"};
const QStringList kTotalesComprados = {"TOTAL_PVO", "TOTAL_PVO_REAL", "TOTAL_PVP", "TOTAL_PVP_REAL"};

// Beyond the amounts, this fixes which movements count: returns lower the units bought, a
// cancelled sale and its return cancel out, and the stock includes movements from any date.
TEST_F(ProductosRelacion, TheBoughtListOfMarchAgainstTheFiguresWorkedByHand) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_Comprados>(nullptr);
  ASSERT_NE(l, nullptr);
  // It opens on frames and the whole previous month.
  const QDate hoy = QDate::currentDate();
  // Starting from the first of the month keeps the subtraction valid on days such as the 31st, and
  // in January it goes back to December of the year before.
  const QDate mes = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
  EXPECT_TRUE(l->btnGrupos[0]->isChecked());
  EXPECT_EQ(l->datDesde->date(), mes);
  EXPECT_EQ(l->datHasta->date(), QDate(mes.year(), mes.month(), mes.daysInMonth()));
  EXPECT_FALSE(l->btnAlta->isVisible());
  EXPECT_FALSE(l->btnEliminar->isVisible());
  EXPECT_TRUE(l->btnExcel->isVisible());
  EXPECT_EQ(l->Lecturas(), 1) << "opening reads once";
  // Each date typed reads once.
  Marzo(l);
  // One read on opening and one for each of the two dates; a higher count would mean a field
  // triggers the query twice.
  EXPECT_EQ(l->Lecturas(), 3);
  // 1: notes +4 at 40 less 10 % (36), +2 at 45, the return −1 at 36: 5 bought for 144 + 90 − 36 = 198,
  //    39,60 each; sold 2 for 200 and 1 for 100 less 10 % (90): 290 / 3 = 96,67; stock 4 + 2 − 1 − 3 − 1 = 1.
  // 2: 2 bought at 60; its sale was cancelled by its return, so none sold and no real sale price.
  // 3: 2 bought at 18 less 50 % (9); sold 1 for 50 less 10 % (45); stock 5 − 1 + 2 − 1 = 5. The
  //    quotation and February's sale are no sales of March.
  EXPECT_EQ(Filas(l, kComprados),
            QStringList({"Alfa|Montura 1|5|40,00|39,60|100,00|96,67|1|3|25/03/2026|15/03/2026",
                         "Alfa|Montura 2|2|60,00|60,00|150,00||2|0|05/03/2026|18/03/2026",
                         "Beta|Montura 3|2|20,00|9,00|50,00|45,00|5|1|12/03/2026|15/03/2026"}));
  // Totals: units × price; the real cost is what the units cost (198; 120; 18).
  EXPECT_EQ(Filas(l, kTotalesComprados),
            QStringList({"200,00|198,00|500,00|483,35", "120,00|120,00|300,00|0,00", "40,00|18,00|100,00|90,00"}));
  // Under the price columns the footer adds the TOTAL_ columns, not the unit prices: 200 + 120 +
  // 40 = 360 for PVO. The 573,35 is 483,35 + 0 + 90, where 483,35 is 5 bought × 96,67, so the
  // average is rounded before it is multiplied.
  EXPECT_EQ(Pies(l, {"PRODUCTO", "COMPRADOS", "PVO", "PVO_REAL", "PVP", "PVP_REAL", "STOCK", "VENDIDOS"}),
            S("3 Productos|9|360,00|336,00|900,00|573,35|8|4"));

  // Every shop: the other shop's sale of 1 counts too (290 + 100 = 390 over 4 = 97,50), and its stock.
  ASSERT_ALCANZABLE(l->cmbOptica);
  // The first entry is the one for every shop, so the Up key is pressed until index 0.
  l->cmbOptica->setFocus();
  while (l->cmbOptica->currentIndex() > 0) QTest::keyClick(l->cmbOptica, Qt::Key_Up);
  // Stock is 1 here plus 2 − 1 in the other shop. The last sale stays on 15/03 because the other
  // shop sold on the 9th.
  EXPECT_EQ(Filas(l, kComprados).value(0), S("Alfa|Montura 1|5|40,00|39,60|100,00|97,50|2|4|25/03/2026|15/03/2026"));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

// The labels come from the rows on the list, so the period must be typed first. With false there
// are 5 + 2 + 2 = 9 labels, in the order of the list.
TEST_F(ProductosRelacion, TheBoughtListsLabelsAreOnePerUnitOrOnePerProduct) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_Comprados>(nullptr);
  Marzo(l);
  TClientDataSet etiquetas;
  l->PrepararEtiquetas(etiquetas, false);
  QStringList codigos;
  for (etiquetas.First(); !etiquetas.Eof(); etiquetas.Next())
    codigos << etiquetas.FieldByName(S("CODIGO"))->AsString() + ":" + etiquetas.FieldByName(S("MARCA"))->AsString() + ":" +
                   etiquetas.FieldByName(S("PVP"))->AsString();
  EXPECT_EQ(codigos, QStringList({"1:A1:100", "1:A1:100", "1:A1:100", "1:A1:100", "1:A1:100", "2:A1:150", "2:A1:150",
                                  "3:B1:50", "3:B1:50"}));
  // Reuses the same data set: the 3 codes expected show that the call replaces the earlier 9
  // labels instead of adding to them.
  l->PrepararEtiquetas(etiquetas, true);
  codigos.clear();
  for (etiquetas.First(); !etiquetas.Eof(); etiquetas.Next()) codigos << etiquetas.FieldByName(S("CODIGO"))->AsString();
  EXPECT_EQ(codigos, QStringList({"1", "2", "3"}));
  // The print flow puts the skipped positions ahead: two blank labels, then the first product.
  AnteponerEtiquetasVacias(etiquetas, 2);
  // A blank label carries the code 0, which tells it from a product in this check.
  codigos.clear();
  for (etiquetas.First(); !etiquetas.Eof(); etiquetas.Next()) codigos << etiquetas.FieldByName(S("CODIGO"))->AsString();
  EXPECT_EQ(codigos, QStringList({"0", "0", "1", "2", "3"}));
}

const QStringList kVendidos = {"PROVEEDOR", "PRODUCTO", "STOCK",    "VENDIDOS",     "OTRAS_SALIDAS", "PVO",
                               "PVO_REAL",  "PVP",      "PVP_REAL", "ULTIMA_VENTA", "ULTIMA_ENTRADA", "BENEFICIO"};

// The profit is the tax-free base after the sale's discount, less the units sold at their real
// cost; the PVO footer, however, uses the card's cost. A product is listed for its net sales in
// the period, so the manual exit of product 4 alone does not bring it in.
TEST_F(ProductosRelacion, TheSoldListOfMarchAgainstTheFiguresWorkedByHand) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr);
  ASSERT_NE(l, nullptr);
  Marzo(l);
  // 1: 3 sold; bases 165,29 and 82,64 less 10 % (74,38): 239,67 − 3 × 39,60 = 120,87; one manual exit;
  //    last entry the note of 20/03 (the return of 25/03 is no entry).
  // 3: 1 sold; base 41,32 less 10 % (37,19) − 9,00 = 28,19.
  // 2 is not listed: its sale was given back in March.
  EXPECT_EQ(Filas(l, kVendidos),
            QStringList({"Alfa|Montura 1|1|3|1|40,00|39,60|100,00|96,67|15/03/2026|20/03/2026|120,87",
                         "Beta|Montura 3|5|1|0|20,00|9,00|50,00|45,00|15/03/2026|12/03/2026|28,19"}));
  // Footers of PVC, PVP, PVP Venta: units sold × price (3 × 40 + 20; 3 × 100 + 50; 3 × 96,67 + 45).
  EXPECT_EQ(Pies(l, {"PRODUCTO", "STOCK", "VENDIDOS", "OTRAS_SALIDAS", "PVO", "PVP", "PVP_REAL", "BENEFICIO"}),
            S("2 Productos|6|4|1|140,00|350,00|335,01|149,06"));

  // With the stock: 2 (stock 2, cost of its March note; the sale given back on 18/03 is its last entry) and
  // 4 (stock 3 − 1 exit, no March note: its card's cost).
  const int antes = l->Lecturas();
  ASSERT_ALCANZABLE(l->chkIncluirStock);
  l->chkIncluirStock->setFocus();
  QTest::keyClick(l->chkIncluirStock, Qt::Key_Space);
  // Ticking the box reads once and unticking it once more, so the list never shows rows from the
  // other setting.
  EXPECT_EQ(l->Lecturas(), antes + 1);
  EXPECT_EQ(Filas(l, kVendidos),
            QStringList({"Alfa|Montura 1|1|3|1|40,00|39,60|100,00|96,67|15/03/2026|20/03/2026|120,87",
                         "Alfa|Montura 2|2|0|0|60,00|60,00|150,00||18/03/2026|18/03/2026|0,00",
                         "Beta|Montura 3|5|1|0|20,00|9,00|50,00|45,00|15/03/2026|12/03/2026|28,19",
                         "Beta|Montura 4|2|0|1|30,00|30,00|80,00|||10/02/2026|0,00"}));
  QTest::keyClick(l->chkIncluirStock, Qt::Key_Space);
  EXPECT_EQ(l->Lecturas(), antes + 2);
  EXPECT_EQ(Filas(l, kVendidos).size(), 2);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(ProductosRelacion, ChangingTheGroupEmptiesTheThreeCombosAndReadsOnce) {
  Arrancar();
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr);
  Marzo(l);
  Elegir(l->cmbProveedor, S("Beta"));
  // The brands are Beta's now.
  QStringList marcas;
  // The entry for no brand chosen stays first, and A1 is gone because it belongs to the other
  // supplier.
  for (int i = 0; i < l->cmbMarca->count(); ++i) marcas << l->cmbMarca->itemText(i);
  EXPECT_EQ(marcas, QStringList({"(Todas)", "B1"}));
  Elegir(l->cmbMarca, S("B1"));
  EXPECT_EQ(Filas(l, {"PRODUCTO"}), QStringList({"Montura 3"}));
  // Taken after the period and the two choices, which cause reads of their own.
  const int antes = l->Lecturas();
  ASSERT_ALCANZABLE(l->btnGrupos[1]);
  QTest::mouseClick(l->btnGrupos[1], Qt::LeftButton);
  EXPECT_TRUE(l->btnGrupos[1]->isChecked());
  // Three combos go back to their first entry, yet there is one read: their changes must not each
  // start a query while the group is being switched.
  EXPECT_EQ(l->Lecturas(), antes + 1);
  for (QComboBox* c : {l->cmbCategoria, l->cmbProveedor, l->cmbMarca}) EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
  EXPECT_EQ(l->cdsDatos->ParamByName(S("PRG_ID")).AsInteger(), 2);
  // The fixture's products all belong to group 1, so group 2 has to be empty, whatever the
  // supplier and brand were.
  EXPECT_TRUE(Filas(l, {"PRODUCTO"}).isEmpty());
  EXPECT_EQ(l->NombreGrupo(), S("Cristales"));
}

// Viewing costs needs level 5 and the user has 2. The cost fields must be missing from the data
// set itself, not merely hidden, or the column chooser could offer them again.
TEST_F(ProductosRelacion, BelowTheCostLevelNoCostColumnInEitherList) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 5");
  Arrancar();
  NivelSeguridad = 2;
  auto* c = TfrmGestion::MostrarGestion<TfrmProductos_Comprados>(nullptr);
  auto* v = TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr);
  for (TfrmGestion* l : {static_cast<TfrmGestion*>(c), static_cast<TfrmGestion*>(v)}) {
    for (const char* campo : {"PVO", "PVO_REAL", "TOTAL_PVO", "TOTAL_PVO_REAL", "TOTAL_COSTE", "BENEFICIO"})
      EXPECT_EQ(l->cdsDatos->FindField(S(campo)), nullptr) << campo;
    QStringList ofrecidas;
    // The handler must be in place before the chooser opens. It notes the titles offered and
    // rejects the dialog, so the layout stays as it was; it is set again for each list because it
    // refers to that turn's own variable.
    r.AlDialogo([&ofrecidas](QDialog* dlg) {
      if (auto* lista = dlg->findChild<QListWidget*>(S("lstColumnas")))
        for (int i = 0; i < lista->count(); ++i) ofrecidas << lista->item(i)->text();
      return int(QDialog::Rejected);
    });
    l->gridResultats->PersonalizarColumnas();
    // Also proves that the chooser was opened and read; with an empty list the three checks that
    // follow would pass for nothing.
    EXPECT_TRUE(ofrecidas.contains(S("PVP"))) << ofrecidas.join('|').toStdString();
    for (const char* t : {"PVC", "PVC Real", "Beneficio"}) EXPECT_FALSE(ofrecidas.contains(S(t))) << t;
  }
  // The labels keep their record, without the cost.
  Marzo(c);
  TClientDataSet etiquetas;
  c->PrepararEtiquetas(etiquetas, true);
  // Without a record the cost would be null anyway and the next check would say nothing.
  ASSERT_FALSE(etiquetas.IsEmpty());
  EXPECT_TRUE(etiquetas.FieldByName(S("COSTE"))->IsNull());
}

}  // namespace

namespace {

// The first page must carry the filters as well as the figures. One list prints through its menu
// entry and the other through its button, and each keeps its own preview.
TEST_F(ProductosRelacion, BothListsPrintTheirTemplateWithTheChoicesAndTheTotals) {
  Arrancar();
  auto* c = TfrmGestion::MostrarGestion<TfrmProductos_Comprados>(nullptr);
  Marzo(c);
  Elegir(c->cmbProveedor, S("Alfa"));
  ASSERT_ALCANZABLE(c->mnuImprimirRelacion);
  c->mnuImprimirRelacion->trigger();
  ASSERT_FALSE(c->Vista.isNull()) << r.Textos().join('|').toStdString();
  // Joins the texts of the first page, so the checks look for contents and do not depend on their
  // position.
  const QString comprados = c->Vista->Informe().Textos(0).join('|');
  for (const char* t : {"Relación de Productos Comprados", "Grupo: Monturas", "Proveedor: Alfa", "Marca: ",
                        "Desde 01/03/2026 hasta 31/03/2026", "Montura 1", "Montura 2", "2 Productos", "25/03/2026"})
    EXPECT_TRUE(comprados.contains(S(t))) << t << " in " << comprados.toStdString();
  // The real cost of the two: 198 + 120.
  EXPECT_TRUE(comprados.contains(S("318,00"))) << comprados.toStdString();

  // The supplier picked in the bought list does not carry over: this one prints Montura 3, which
  // is Beta's.
  auto* v = TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr);
  Marzo(v);
  ASSERT_ALCANZABLE(v->btnImprimir);
  QTest::mouseClick(v->btnImprimir, Qt::LeftButton);
  ASSERT_FALSE(v->Vista.isNull()) << r.Textos().join('|').toStdString();
  const QString vendidos = v->Vista->Informe().Textos(0).join('|');
  for (const char* t : {"Relación de Productos Vendidos", "Grupo: Monturas", "Montura 1", "Montura 3", "149,06", "335,01"})
    EXPECT_TRUE(vendidos.contains(S(t))) << t << " in " << vendidos.toStdString();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(ProductosRelacion, BelowTheCostLevelThePrintsShowNoCost) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 5");
  Arrancar();
  NivelSeguridad = 2;
  auto* v = TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr);
  Marzo(v);
  QTest::mouseClick(v->btnImprimir, Qt::LeftButton);
  ASSERT_FALSE(v->Vista.isNull()) << r.Textos().join('|').toStdString();
  const QString vendidos = v->Vista->Informe().Textos(0).join('|');
  // Shows that the page was really filled, which gives the absences below their meaning. Those are
  // the real cost, the profit of product 1, the total profit and the total cost.
  EXPECT_TRUE(vendidos.contains(S("335,01"))) << vendidos.toStdString();
  for (const char* t : {"39,60", "120,87", "149,06", "140,00"}) EXPECT_FALSE(vendidos.contains(S(t))) << t;
}

}  // namespace

namespace {

TEST_F(ProductosRelacion, EditOpensTheProductsCardOfItsGroup) {
  Arrancar();
  auto* v = TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr);
  Marzo(v);
  QTreeView* vista = v->gridResultats->Vista();
  // Row numbers start at 0, so this is the second row. The click goes to the viewport because that
  // is the widget that receives the mouse in a Qt view and the one visualRect refers to.
  QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(v->gridResultats->Modelo()->IndiceDeFila(1)).center());
  // Confirms that the click moved the data set's cursor, since the card is opened for the current
  // record.
  ASSERT_EQ(v->cdsDatos->FieldByName(S("PRODUCTO"))->AsString(), S("Montura 3"));
  ASSERT_ALCANZABLE(v->btnEditar);
  QTest::mouseClick(v->btnEditar, Qt::LeftButton);
  // The type matters as much as the key: the product belongs to group 1, whose card is the one for
  // frames.
  TfrmProductos_T_Monturas* ficha = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmProductos_T_Monturas*>(w)) ficha = f;
  ASSERT_NE(ficha, nullptr);
  EXPECT_EQ(ficha->Clave(), 3);
}

}  // namespace

namespace {

// Follows the whole path from the menu to the preview: the handler fills in and accepts the size
// dialog, and the labels are then read from the printed pages.
TEST_F(ProductosRelacion, TheLabelsMenuPrintsOneLabelPerUnitBoughtAfterTheSkippedPositions) {
  Arrancar();
  auto* c = TfrmGestion::MostrarGestion<TfrmProductos_Comprados>(nullptr);
  Marzo(c);
  bool cerrado = false;
  r.AlDialogo([&cerrado](QDialog* d) {
    auto* dlg = qobject_cast<TfrmImprimir_Etiquetas_AmbTamany*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    // Tells a dialog that closed by itself after printing from one that was still open, for which
    // the handler has to answer Rejected.
    QObject::connect(dlg, &QDialog::finished, [&cerrado] { cerrado = true; });
    dlg->show();
    QApplication::setActiveWindow(dlg);
    // Start at the second position of the first row: one position skipped.
    dlg->txtColumna->setFocus();
    QTest::keyClick(dlg->txtColumna, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg->txtColumna, S("2"));
    // Clicks near the left edge, on the button's mark, because a wide radio button does not react
    // on the empty space to the right of its text.
    QTest::mouseClick(dlg->rbMiniA, Qt::LeftButton, {}, QPoint(5, dlg->rbMiniA->height() / 2));
    auto* b = dlg->findChild<QToolButton*>(S("btnImprimir"));
    EXPECT_NE(b, nullptr);
    if (!b) return int(QDialog::Rejected);
    // An expectation and not an assertion, because gtest's fatal assertions need a function
    // returning void and this lambda returns the dialog's result.
    EXPECT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    return cerrado ? dlg->result() : int(QDialog::Rejected);
  });
  ASSERT_ALCANZABLE(c->mnuEtiquetas);
  c->mnuEtiquetas->trigger();
  ASSERT_TRUE(cerrado);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  TfrxPreview* vista = nullptr;
  // Only a visible preview counts, so one that is hidden is not taken for this print.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TfrxPreview*>(w); v && v->isVisible()) vista = v;
  ASSERT_NE(vista, nullptr);
  QStringList textos;
  // The labels may run over several pages, so the texts are gathered in page order. Each position
  // gives two texts, and the skipped one gives two empty ones: 10 positions, 20 texts.
  for (int p = 0; p < int(vista->Informe().paginas.size()); ++p) textos += vista->Informe().Textos(p);
  // The small label prints price and model: one blank position, then 5 of 1, 2 of 2, 2 of 3.
  EXPECT_EQ(textos, QStringList({"", "", "100,00", "M1", "100,00", "M1", "100,00", "M1", "100,00", "M1", "100,00", "M1",
                                 "150,00", "M2", "150,00", "M2", "50,00", "M3", "50,00", "M3"}));
}

}  // namespace
