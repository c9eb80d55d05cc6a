// A lens brand's stock matrix driven like a person: the brand card's "Stock", availability
// toggled by clicks and "Activar Todo", prices typed into cells and set by "Col", "Fila" and
// "Tabla", the products and prices in the database after the save, a stock correction as a
// manual movement, a failing cell that writes nothing, and the delivery note's lens entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "purchasing/Compras_A_Lentes_Stock.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Proveedor_Marca_Stock.h"
#include "purchasing/Ventanas_Compras.h"
#include "report/Preview.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Works the lens stock matrix through its own widgets and then checks both the cells and the
// database rows. SetUp creates one brand whose range gives 15 cells; each test adds the lenses it
// needs with Lente, opens the window, finds cells by their powers with Celda, and clicks or types.
// Edits stay in the window until btnGuardar is pressed, so the tests read cells before the save
// and tables after it. The last tests enter units from a delivery note, where stock changes when
// the note itself is saved.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace QString
// belongs to.
QT_END_NAMESPACE

namespace {

constexpr qint64 kProveedor = 900, kMarca = 9500, kEmpleado = 9001;

class StockLentes : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // Taken before any assertion can end SetUp, because TearDown restores it even after a failed
    // start.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kProveedor});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    // New lenses of group 2 are expected to carry this rate, which the creation test reads back
    // from PRD_IVA.
    s.bd.EjecutarAdministrador("UPDATE PR_GRUPOS SET PRG_IVA = 21 WHERE ID = 2");
    // Spheres -0.50 .. +0.50 (five rows) by cylinders 0 .. -0.50 (three columns).
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO, "
                  "MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA) "
                  "VALUES (?, ?, 2, 'Orma Stock', 15, 40, 0.5, -0.5, -0.5, 0)",
                  {kMarca, kProveedor});
    // Runs before the session starts so that a derived fixture can change settings first. SetUp is
    // called on the complete object, so the override is reached.
    AntesDeIniciar();
    ASSERT_TRUE(s.Iniciar());
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    IdEmpleado = kEmpleado;
    // Set for each test because the level is a global and one test lowers it.
    NivelSeguridad = 5;
    RegistrarVentanasCompras();
    // Without an MDI area the windows are top-level, and the tests find them by walking
    // topLevelWidgets().
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Closed windows may only be queued for deletion. Delivering those events here destroys them
    // while the data module still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // modulo_ is declared before s, so leaving it to the destructor would end the session first
    // and the module after it.
    modulo_.reset();
    IdEmpleado = 0;
    QLocale::setDefault(previo_);
  }

  // A stock lens of the brand already in the catalogue, kept or not by the shop.
  qint64 Lente(qint64 id, const char* esfera, const char* cilindro, const char* pvp, int disponible) {
    // Cost is fixed at 15, so tests tell lenses apart by price. Powers and price go in as text
    // with a decimal point, whatever the locale.
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_PVC, PRD_PVP, "
                  "PRD_CRIS_ESFERA, PRD_CRIS_CILINDRO) VALUES (?, ?, 2, ?, ?, 'Lente', 15, ?, ?, ?)",
                  {id, optica, kProveedor, kMarca, QString::fromLatin1(pvp), QString::fromLatin1(esfera),
                   QString::fromLatin1(cilindro)});
    // A lens that is not kept still gets a row, with 0. That differs from a cell with no product
    // at all, although both show "O".
    s.bd.Ejecutar("INSERT INTO PR_CRIS_STOCK_EMPRESA (CSE_PRD_ID, CSE_EMP_ID, CSE_DISPONIBLE) VALUES (?, ?, ?)",
                  {id, optica, disponible});
    // The key is handed back so that stock queries can name the lens later.
    return id;
  }

  TfrmProveedor_Marca_Stock* Abrir() {
    auto* f = TfrmProveedor_Marca_Stock::CreateMarca(nullptr, kMarca);
    // CreateMarca gives null when it refuses the brand's range, so callers assert the result
    // before using it.
    if (f) QApplication::setActiveWindow(f);
    return f;
  }
  static QModelIndex Celda(TfrmStock_Lentes* f, const char* esfera, const char* cilindro) {
    // Powers are compared as whole hundredths, "-0.25" being -25, which avoids comparing
    // fractions. The leading :: is needed because the fixture has the same name as the namespace
    // that holds Centesimas.
    const int e = ::StockLentes::Centesimas(Money::FromString(QString::fromLatin1(esfera)));
    const int c = ::StockLentes::Centesimas(Money::FromString(QString::fromLatin1(cilindro)));
    int fila = -1, col = -1;
    for (int i = 0; i < f->Matriz.Filas(); ++i)
      if (f->Matriz.Esferas()[size_t(i)] == e) fila = i;
    for (int i = 0; i < f->Matriz.Columnas(); ++i)
      if (f->Matriz.Cilindros()[size_t(i)] == c) col = i;
    // Not fatal, because a function that returns a value cannot use ASSERT.
    EXPECT_GE(fila, 0) << esfera;
    EXPECT_GE(col, 0) << cilindro;
    // The model has group title rows among the spheres and the sphere titles in column 0, so
    // matrix positions must be converted. Sphere 0.25 with cylinder -0.25 is model row 5, below
    // both titles, and column 2. Ask for the index again after the view changes, since a
    // QModelIndex is not meant to be stored.
    return f->Modelo->index(f->Modelo->FilaModelo(fila), col + 1);
  }
  static void Clic(TfrmStock_Lentes* f, const QModelIndex& i) {
    ASSERT_ALCANZABLE(f->gridStock);
    // visualRect gives a useful point only once the cell is inside the viewport, so scrolling
    // comes first.
    f->gridStock->scrollTo(i);
    QTest::mouseClick(f->gridStock->viewport(), Qt::LeftButton, {}, f->gridStock->visualRect(i).center());
    QApplication::processEvents();
  }
  static QLineEdit* Editor(TfrmStock_Lentes* f) {
    // Only a visible editor counts, as a closed one can remain a child of the grid until its
    // deferred delete runs. Null means that no cell is being edited, which tests use to show that
    // a cell refuses typing.
    for (QLineEdit* x : f->gridStock->findChildren<QLineEdit*>("txtCelda"))
      if (x->isVisible()) return x;
    return nullptr;
  }
  // Clicks the cell and types into its editor, then Enter.
  static void Teclear(TfrmStock_Lentes* f, const QModelIndex& i, const QString& texto) {
    Clic(f, i);
    QLineEdit* e = Editor(f);
    if (!e) {
      // A click on the current cell opens its editor once no double click can follow.
      QTest::qWait(QApplication::doubleClickInterval() + 100);
      e = Editor(f);
    }
    ASSERT_NE(e, nullptr) << "no editor opened";
    // Selecting all and erasing first makes the typed text replace the old value instead of being
    // added to it.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
    // Enter commits the edit; the cell's text is read only after this.
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Valor(TfrmStock_Lentes* f, const QString& texto) {
    ASSERT_ALCANZABLE(f->txtValor);
    f->txtValor->setFocus();
    f->txtValor->selectAll();
    // An empty text leaves the box empty, which the apply buttons take as an order to erase.
    // Typing key by key also puts the text through the box's input filter, which setText would
    // bypass.
    QTest::keyClick(f->txtValor, Qt::Key_Backspace);
    QTest::keyClicks(f->txtValor, texto);
  }
  static QToolButton* Boton(QWidget* f, const char* nombre) {
    auto* b = f->findChild<QToolButton*>(QString::fromLatin1(nombre));
    // Reports a missing button by name and goes on, as ASSERT is not allowed in a function that
    // returns a pointer.
    EXPECT_NE(b, nullptr) << nombre;
    return b;
  }
  static QString Texto(TfrmStock_Lentes*, const QModelIndex& i) { return i.data(Qt::DisplayRole).toString(); }
  // Every row of a cell column as shown, top to bottom, with the group titles.
  static QStringList Columna(TfrmStock_Lentes* f, int col) {
    QStringList t;
    for (int r = 0; r < f->Modelo->rowCount(); ++r) t << f->Modelo->index(r, col).data().toString();
    return t;
  }
  // "esfera cilindro pvc pvp" of the brand's products, in order.
  QStringList Productos() {
    // Sorted by sphere and then cylinder, both ascending, so expected lists start at the most
    // negative powers.
    QSqlQuery q = s.bd.Ejecutar("SELECT PRD_CRIS_ESFERA, PRD_CRIS_CILINDRO, PRD_PVC, PRD_PVP FROM PR_PRODUCTOS "
                                "WHERE PRD_MAR_ID = ? ORDER BY PRD_CRIS_ESFERA, PRD_CRIS_CILINDRO", {kMarca});
    QStringList r;
    // Null is spelled out to tell an erased price from a price of 0. QString::number writes a
    // decimal point in any locale, so these texts differ from the cells, which use a comma.
    auto t = [](const QVariant& v, int d) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'f', d); };
    while (q.next()) r << t(q.value(0), 2) + " " + t(q.value(1), 2) + " " + t(q.value(2), 2) + " " + t(q.value(3), 2);
    return r;
  }

  // What the data module must find at its start (the settings row).
  virtual void AntesDeIniciar() {}

  QTemporaryDir ajustes_;
  QLocale previo_;
  std::unique_ptr<TdmTMP> modulo_;
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0;
};

TEST_F(StockLentes, LaFichaDeLaMarcaAbreLaMatrizEnDisponibilidad) {
  auto* marca = TfrmFicha::CreateConId<TfrmProveedor_Marca_Lentes>(nullptr, kMarca);
  QApplication::setActiveWindow(marca);
  Pulsar(marca->btnStock);
  TfrmProveedor_Marca_Stock* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmProveedor_Marca_Stock*>(w)) f = x;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Lentes en Stock");
  EXPECT_TRUE(Boton(f, "btnDisponibilidad")->isChecked());
  ASSERT_ALCANZABLE(Boton(f, "btnActivarTodo"));
  EXPECT_EQ(f->lblBanda->text(), "Cilindro Negativo");
  // Column 0 holds the sphere titles; the cylinders follow from 0 towards the negative end.
  QStringList titulos;
  for (int c = 0; c < f->Modelo->columnCount(); ++c) titulos << f->Modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(titulos, (QStringList{"Esfera", "+0,00", "-0,25", "-0,50"}));
  // Rows grouped by the sphere's sign; nothing kept yet.
  EXPECT_EQ(Columna(f, 0), (QStringList{"Negativa (-)", "- 0,50", "- 0,25", "- 0,00", "Positiva (+)", "+ 0,25", "+ 0,50"}));
  // "O" marks a lens not kept and "X" one kept. The two empty texts belong to the group title
  // rows.
  EXPECT_EQ(Columna(f, 1), (QStringList{"", "O", "O", "O", "", "O", "O"}));
  // Not kept: light grey.
  EXPECT_EQ(Celda(f, "0.25", "-0.25").data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE8, 0xE8, 0xE8));
}

TEST_F(StockLentes, UnaMarcaSinRangoCompletoNoAbreNada) {
  // One missing end is enough for the range to count as undefined.
  s.bd.Ejecutar("UPDATE PR_MARCAS SET MAR_CRIS_ESF_HASTA = NULL WHERE ID = ?", {kMarca});
  auto* marca = TfrmFicha::CreateConId<TfrmProveedor_Marca_Lentes>(nullptr, kMarca);
  QApplication::setActiveWindow(marca);
  Pulsar(marca->btnStock);
  EXPECT_EQ(r.Textos(), QStringList{"Antes de crear los productos en Stock hay que definir su Rango de potencias"});
  // TfrmStock_Lentes is the base of the matrix windows, so this covers the brand's window too.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmStock_Lentes*>(w), nullptr);
}

TEST_F(StockLentes, UnCilindroQueLaMatrizNoMuestraSeRechazaAlAbrir) {
  // The cylinder range now runs from -6 to 0, further than the matrix can show.
  s.bd.Ejecutar("UPDATE PR_MARCAS SET MAR_CRIS_CIL_DESDE = -6 WHERE ID = ?", {kMarca});
  EXPECT_EQ(TfrmProveedor_Marca_Stock::CreateMarca(nullptr, kMarca), nullptr);
  ASSERT_EQ(r.Textos().size(), 1);
  EXPECT_TRUE(r.Textos().front().contains("-6,00")) << r.Textos().front().toStdString();
  // A refused window may still be waiting for deletion and would be listed among the top-level
  // widgets, so pending deletes are delivered first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmStock_Lentes*>(w), nullptr);
}

TEST_F(StockLentes, DisponibilidadYPreciosTecleadosCreanLosProductos) {
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  // A click keeps one lens; "Activar Todo" keeps all; a click leaves one out again.
  Clic(f, Celda(f, "0.25", "-0.25"));
  EXPECT_EQ(Texto(f, Celda(f, "0.25", "-0.25")), "X");
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "-0.25")), "O");
  Pulsar(f->btnActivarTodo);
  // This cell stays out for the rest of the test and must not become a product.
  Clic(f, Celda(f, "-0.50", "-0.50"));
  EXPECT_EQ(Texto(f, Celda(f, "-0.50", "-0.50")), "O");
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "0")), "X");
  // Kept cells: white or light yellow by the parity of the whole dioptres.
  EXPECT_EQ(Celda(f, "0.50", "0").data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));

  Pulsar(Boton(f, "btnPVP"));
  EXPECT_FALSE(f->btnActivarTodo->isVisible());
  EXPECT_EQ(Texto(f, Celda(f, "0", "-0.25")), "40,00");  // the brand's fixed price
  Teclear(f, Celda(f, "0", "-0.25"), "55,5");
  // The typed "55,5" is shown with two decimals.
  EXPECT_EQ(Texto(f, Celda(f, "0", "-0.25")), "55,50");
  // The cell not kept takes no typing.
  Clic(f, Celda(f, "-0.50", "-0.50"));
  EXPECT_EQ(Editor(f), nullptr);

  // "Col" on the -0.50 column: every kept cell of it.
  Pulsar(Boton(f, "btnCoste"));
  // The click makes the cell current, and the current cell decides which column "Col" fills.
  Clic(f, Celda(f, "0.25", "-0.50"));
  Valor(f, "20");
  Pulsar(f->btnAplicarColumna);
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "-0.50")), "20,00");
  // The neighbouring column keeps the brand's cost of 15, so only the chosen one was filled.
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "-0.25")), "15,00");
  // "Fila" on sphere +0.50.
  Clic(f, Celda(f, "0.50", "0"));
  Valor(f, "18,75");
  Pulsar(f->btnAplicarFila);
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "0")), "18,75");
  // Row and column cross here: the cell got 20 from "Col" and then 18.75 from "Fila", and the
  // later one stands. The next check shows 20 kept in another row of that column.
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "-0.50")), "18,75");
  EXPECT_EQ(Texto(f, Celda(f, "0.25", "-0.50")), "20,00");

  Pulsar(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  // 15 cells, one not kept and never written: 14 products. Cost 15 and price 40 from the brand,
  // the typed and applied values where given.
  EXPECT_EQ(Productos(), (QStringList{
                             "-0.50 -0.25 15.00 40.00", "-0.50 0.00 15.00 40.00",
                             "-0.25 -0.50 20.00 40.00", "-0.25 -0.25 15.00 40.00", "-0.25 0.00 15.00 40.00",
                             "0.00 -0.50 20.00 40.00", "0.00 -0.25 15.00 55.50", "0.00 0.00 15.00 40.00",
                             "0.25 -0.50 20.00 40.00", "0.25 -0.25 15.00 40.00", "0.25 0.00 15.00 40.00",
                             "0.50 -0.50 18.75 40.00", "0.50 -0.25 18.75 40.00", "0.50 0.00 18.75 40.00",
                         }));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_STOCK_EMPRESA WHERE CSE_EMP_ID = ? AND CSE_DISPONIBLE = 1", {optica}).toInt(),
            14);
  // Each is a lens of the brand's supplier and group, named with its powers and the brand.
  QSqlQuery q = s.bd.Ejecutar("SELECT PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_IVA FROM PR_PRODUCTOS WHERE PRD_MAR_ID = ? "
                              "AND PRD_CRIS_ESFERA = 0.25 AND PRD_CRIS_CILINDRO = -0.5", {kMarca});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 2);
  EXPECT_EQ(q.value(1).toLongLong(), kProveedor);
  EXPECT_TRUE(q.value(2).toString().contains("+0,25  -0,50 ")) << q.value(2).toString().toStdString();
  EXPECT_TRUE(q.value(2).toString().endsWith("Orma Stock")) << q.value(2).toString().toStdString();
  EXPECT_EQ(q.value(3).toDouble(), 21.0);
  // Creating lenses and setting prices must not move stock, so both movement tables stay empty.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_ENTRADAS").toInt() + s.bd.Valor("SELECT COUNT(*) FROM PR_SALIDAS").toInt(), 0);
}

TEST_F(StockLentes, TablaConValorVacioBorraCadaCeldaDisponible) {
  Lente(7007, "0", "0", "30", 1);
  Lente(7008, "0", "-0.25", "31", 1);
  Lente(7009, "0.25", "0", "32", 0);
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(Boton(f, "btnPVP"));
  EXPECT_EQ(Texto(f, Celda(f, "0", "-0.25")), "31,00");
  // Empty is a valid value here and means erase, not zero.
  Valor(f, "");
  Pulsar(f->btnAplicarTabla);
  EXPECT_EQ(Texto(f, Celda(f, "0", "-0.25")), "");
  // This lens is not kept by the shop, so "Tabla" passes over it and its price of 32 survives.
  EXPECT_EQ(Texto(f, Celda(f, "0.25", "0")), "32,00");
  Pulsar(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  // Only the changed cells were written: no product created for the others.
  EXPECT_EQ(Productos(), (QStringList{"0.00 -0.25 15.00 null", "0.00 0.00 15.00 null", "0.25 0.00 15.00 32.00"}));
}

TEST_F(StockLentes, LaCajaDeValorSoloTomaNumeros) {
  Lente(7007, "0", "0", "30", 1);
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(Boton(f, "btnPVP"));
  // Letters are dropped as they are typed, while digits and the comma stay.
  Valor(f, "12a,5x");
  EXPECT_EQ(f->txtValor->text(), "12,5");
  // A lone minus can be typed, as the start of a negative number, but is no number by itself. It
  // must be refused and not treated as empty, which would have erased the 30 checked below.
  Valor(f, "-");
  Pulsar(f->btnAplicarTabla);
  EXPECT_EQ(r.Textos(), QStringList{"El valor debe ser un número, o quedar vacío para borrar."});
  EXPECT_EQ(Texto(f, Celda(f, "0", "0")), "30,00");
  // Stock is not set in bulk.
  Pulsar(Boton(f, "btnStock"));
  EXPECT_FALSE(f->btnAplicarTabla->isEnabled());
  EXPECT_FALSE(f->txtValor->isEnabled());
}

TEST_F(StockLentes, UnStockCorregidoEsUnMovimientoManual) {
  const qint64 p = Lente(7007, "0", "0", "30", 1);
  const qint64 q = Lente(7008, "0.25", "0", "30", 1);
  // The starting stock is dated two days back, so it comes before the corrections made by the
  // save.
  s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES, PEN_DESCRIPCION) "
                "VALUES (1, ?, ?, CURRENT_TIMESTAMP - 2, 5, 'Inicial')", {optica, p});
  s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES, PEN_DESCRIPCION) "
                "VALUES (2, ?, ?, CURRENT_TIMESTAMP - 2, 4, 'Inicial')", {optica, q});
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(Boton(f, "btnStock"));
  EXPECT_EQ(Texto(f, Celda(f, "0", "0")), "5");
  // The typed figure is the stock wanted, not the difference: 5 to 8 needs an entry of 3, and 4 to
  // 1 an exit of 3.
  Teclear(f, Celda(f, "0", "0"), "8");
  Teclear(f, Celda(f, "0.25", "0"), "1");
  Pulsar(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {p, optica}).toInt(), 8);
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {q, optica}).toInt(), 1);
  // The breakdown explains both: an entry of 3 and an exit of 3 by the employee.
  EXPECT_EQ(s.bd.Valor("SELECT LIST(ENTRADA_SALIDA || TIPO || ':' || UNIDADES, ' ') FROM \"PRD_DesgloseStocks\"(?, ?) "
                       "WHERE ID <> 1", {p, optica}).toString(), "E1:3");
  EXPECT_EQ(s.bd.Valor("SELECT LIST(ENTRADA_SALIDA || TIPO || ':' || UNIDADES, ' ') FROM \"PRD_DesgloseStocks\"(?, ?) "
                       "WHERE ID <> 2", {q, optica}).toString(), "S2:3");
  // Keys 1 and 2 are the starting entries, so a higher one can only come from the correction.
  EXPECT_EQ(s.bd.Valor("SELECT PEN_EPL_ID FROM PR_ENTRADAS WHERE PEN_ID > 2").toLongLong(), kEmpleado);
  EXPECT_EQ(s.bd.Valor("SELECT PSA_EPL_ID FROM PR_SALIDAS").toLongLong(), kEmpleado);
}

class StockLentesSinNivel : public StockLentes {
  // Stock editing now asks for level 5. It is set in this hook because the settings row must be in
  // place when the session starts.
  void AntesDeIniciar() override { s.bd.EjecutarAdministrador("UPDATE AX_CONFIG SET CFG_STOCK_MODIFICAR_NIV_ID = 5"); }
};

TEST_F(StockLentesSinNivel, ElStockNoSeEdita) {
  Lente(7007, "0", "0", "30", 1);
  // Lowered after SetUp, which sets 5, and before the window is opened.
  NivelSeguridad = 3;
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(Boton(f, "btnStock"));
  Clic(f, Celda(f, "0", "0"));
  EXPECT_EQ(Editor(f), nullptr);
  // The flag is checked as well as the click, so the refusal comes from the model and not from a
  // click that missed.
  EXPECT_FALSE(f->Modelo->flags(Celda(f, "0", "0")) & Qt::ItemIsEditable);
  // Prices still are.
  Pulsar(Boton(f, "btnPVP"));
  EXPECT_TRUE(f->Modelo->flags(Celda(f, "0", "0")) & Qt::ItemIsEditable);
}

TEST_F(StockLentes, UnaCeldaQueFallaNoEscribeNadaYLosCambiosSeQuedan) {
  Lente(7007, "0", "0", "30", 1);
  Lente(7008, "0.25", "0", "30", 1);
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'fallo de prueba'");
  // The trigger stands in for a write that fails midway: the price 34 is refused while 33 would be
  // accepted.
  s.bd.Definir("CREATE TRIGGER PRUEBA_FALLO_PRD FOR PR_PRODUCTOS BEFORE UPDATE AS BEGIN "
               "IF (NEW.PRD_PVP = 34) THEN EXCEPTION PRUEBA_FALLO; END");
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(Boton(f, "btnPVP"));
  Teclear(f, Celda(f, "0", "0"), "33");
  Teclear(f, Celda(f, "0.25", "0"), "34");
  Pulsar(Boton(f, "btnDisponibilidad"));
  // Adds thirteen new lenses to the two price edits, so the failing save has both inserts and
  // updates to undo.
  Pulsar(f->btnActivarTodo);
  Pulsar(f->btnGuardar);
  ASSERT_EQ(r.Textos().size(), 1);
  EXPECT_TRUE(r.Textos().front().contains("no se ha guardado ninguna celda")) << r.Textos().front().toStdString();
  // Nothing written: prices, products and availability as before.
  EXPECT_EQ(Productos(), (QStringList{"0.00 0.00 15.00 30.00", "0.25 0.00 15.00 30.00"}));
  // Just the two rows that Lente wrote; none of the newly activated cells left one behind.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_STOCK_EMPRESA").toInt(), 2);
  // The window stays open with the edits.
  ASSERT_TRUE(f->isVisible());
  // The edits are still pending, so the save can be repeated without typing them again.
  EXPECT_TRUE(f->HayCambios());
  EXPECT_EQ(Texto(f, Celda(f, "0.50", "-0.50")), "X");
  Pulsar(Boton(f, "btnPVP"));
  EXPECT_EQ(Texto(f, Celda(f, "0", "0")), "33,00");
  // With the refused price put right, the same save writes everything once.
  Teclear(f, Celda(f, "0.25", "0"), "35");
  Pulsar(f->btnGuardar);
  // The count is still 1, the message of the failed save, so the second save raised none.
  EXPECT_EQ(r.Textos().size(), 1) << r.Textos().join(" | ").toStdString();
  // One product for each of the 15 cells: the first attempt left nothing that could now be
  // duplicated.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_MAR_ID = ?", {kMarca}).toInt(), 15);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_STOCK_EMPRESA WHERE CSE_DISPONIBLE = 1").toInt(), 15);
  EXPECT_EQ(s.bd.Valor("SELECT PRD_PVP FROM PR_PRODUCTOS WHERE ID = 7007").toDouble(), 33.0);
  EXPECT_EQ(s.bd.Valor("SELECT PRD_PVP FROM PR_PRODUCTOS WHERE ID = 7008").toDouble(), 35.0);
}

TEST_F(StockLentes, TrasponerMuestraLaMismaLente) {
  Lente(7007, "0.50", "-0.50", "30", 1);
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  // Transposing adds the cylinder to the sphere and changes the cylinder's sign; the lens itself
  // is the same.
  Pulsar(f->btnTrasponer);
  EXPECT_EQ(f->lblBanda->text(), "Cilindro Positivo");
  // Sphere +0.50 cylinder -0.50 reads as sphere 0 cylinder +0.50.
  EXPECT_EQ(Texto(f, Celda(f, "0", "0.50")), "X");
  // Spheres -1.00 .. +0.50; a cell outside the brand's spheres does not toggle.
  EXPECT_EQ(f->Matriz.Esferas().front(), -100);
  Clic(f, Celda(f, "-1.00", "0"));
  EXPECT_EQ(Texto(f, Celda(f, "-1.00", "0")), "O");
  Clic(f, Celda(f, "-0.50", "0.25"));  // sphere -0.25 cylinder -0.25
  Pulsar(Boton(f, "btnPVP"));
  // Shown at 0 and +0.50, this cell is lens 7007, stored as +0.50 and -0.50. The price must reach
  // that product and not create a second one.
  Teclear(f, Celda(f, "0", "0.50"), "44");
  Pulsar(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  // Both lenses are stored with negative cylinders although they were edited in the positive view.
  // The new one is -0.50 + 0.25 = -0.25 with cylinder -0.25.
  EXPECT_EQ(Productos(), (QStringList{"-0.25 -0.25 15.00 40.00", "0.50 -0.50 15.00 44.00"}));
}

TEST_F(StockLentes, LaImpresionMuestraLaMatrizConSusTitulos) {
  Lente(7007, "0.50", "-0.25", "30", 1);
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(f->btnImprimir);
  TfrxPreview* vista = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TfrxPreview*>(w)) vista = v;
  ASSERT_NE(vista, nullptr);
  EXPECT_EQ(vista->windowTitle(), "Lentes en Stock");
  const QStringList t = vista->Informe().Textos(0);
  // Caption, brand, the selection's label; the band, the columns and the rows as shown.
  ASSERT_GE(t.size(), 8);
  EXPECT_EQ(t.mid(0, 4), (QStringList{"Lentes en Stock", "Orma Stock", "Disponibilidad", "Cilindro Negativo"}));
  EXPECT_EQ(t.mid(4, 4), (QStringList{"Esfera", "+0,00", "-0,25", "-0,50"}));
  // Row titles have a space after the sign and column titles have none, so this finds the row. Its
  // three cells follow in column order.
  const int fila = int(t.indexOf("+ 0,50"));
  ASSERT_GE(fila, 0);
  EXPECT_EQ(t.mid(fila, 4), (QStringList{"+ 0,50", "O", "X", "O"}));
  EXPECT_TRUE(t.contains("Positiva (+)"));
  // Closed here because TearDown closes TfrmFicha windows only; the deferred delete is delivered
  // there.
  vista->close();
  vista->deleteLater();
}

// Merging two stock lenses both kept by the shop: the destination keeps its own row, the merge
// goes through; a row the destination lacks moves to it.
TEST_F(StockLentes, FusionarDosLentesDelStockNoChoca) {
  // Source 7008 and destination 7007 each have a row for the same shop, with different values, so
  // the result shows which one survived.
  Lente(7007, "0", "0", "30", 0);
  Lente(7008, "0", "0", "30", 1);
  Lente(7009, "0.25", "0", "30", 1);
  // 7017 gets no availability row, so the merge has to bring over the one of 7009.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_CRIS_ESFERA, PRD_CRIS_CILINDRO) "
                "VALUES (7017, ?, 2, ?, 'Lente', 0.25, 0)", {optica, kMarca});
  // The first argument is the lens that disappears and the second the one that stays.
  s.bd.Ejecutar("EXECUTE PROCEDURE PRD_Fusionar(7008, 7007)");
  s.bd.Ejecutar("EXECUTE PROCEDURE PRD_Fusionar(7009, 7017)");
  EXPECT_EQ(s.bd.Valor("SELECT CSE_DISPONIBLE FROM PR_CRIS_STOCK_EMPRESA WHERE CSE_PRD_ID = 7007 AND CSE_EMP_ID = ?", {optica})
                .toInt(), 0);
  EXPECT_EQ(s.bd.Valor("SELECT CSE_DISPONIBLE FROM PR_CRIS_STOCK_EMPRESA WHERE CSE_PRD_ID = 7017 AND CSE_EMP_ID = ?", {optica})
                .toInt(), 1);
  // The matrix reads the visible products only.
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  // Each of the two powers now has two products. Reading the merged one as well could turn this
  // cell into "X".
  EXPECT_EQ(Texto(f, Celda(f, "0", "0")), "O");
  EXPECT_EQ(Texto(f, Celda(f, "0.25", "0")), "X");
}

// --- the delivery note's lens entry ------------------------------------------------------------

class StockLentesAlbaran : public StockLentes {};

TEST_F(StockLentesAlbaran, SinFilasSeEligeEntreLasMarcasConRangoDelProveedor) {
  auto* alb = TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr);
  QApplication::setActiveWindow(alb);
  alb->cdsDatos->FieldByName("ALB_PRV_ID")->SetValue(kProveedor);
  alb->cdsDatos->FieldByName("ALB_PRG_ID")->SetValue(2);
  QApplication::processEvents();
  // Only visible windows count, as a closed one can linger until it is deleted. The cast on the
  // null gives both returns the same type, which the lambda's deduced result needs.
  auto abierta = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmCompras_A_Lentes_Stock*>(w); x && x->isVisible()) return x;
    return static_cast<TfrmCompras_A_Lentes_Stock*>(nullptr);
  };
  // One brand with its range: it opens at once.
  Pulsar(alb->btnStockLentes);
  ASSERT_NE(abierta(), nullptr);
  EXPECT_EQ(abierta()->lblMarca->text(), "Orma Stock");
  abierta()->CerrarConfirmando(false, false);
  // Removes the closed window at once, so the next search can only find a new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Two: the pick list; a hidden one and one without range are not offered.
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, "
                "MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA, MAR_OCULTO) VALUES "
                "(9501, ?, 2, 'Alfa Stock', 0, 1, -1, 0, 0)", {kProveedor});
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, "
                "MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA, MAR_OCULTO) VALUES "
                "(9502, ?, 2, 'Oculta', 0, 1, -1, 0, 1)", {kProveedor});
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (9503, ?, 2, 'Sin rango')", {kProveedor});
  QStringList ofrecidas;
  // Set before the click because the list is answered while Pulsar is still running. The lambda
  // fills ofrecidas by reference.
  r.AlDialogo([&](QDialog* d) {
    auto* l = d->findChild<QListWidget*>("lstMarcas");
    EXPECT_NE(l, nullptr);
    if (!l) return int(QDialog::Rejected);
    EXPECT_EQ(d->windowTitle(), "Seleccione la Lente a introducir en Stock");
    for (int i = 0; i < l->count(); ++i) ofrecidas << l->item(i)->text();
    l->setCurrentRow(0);
    return int(QDialog::Accepted);
  });
  Pulsar(alb->btnStockLentes);
  // Listed by name: Alfa Stock comes first although its key, 9501, is the higher one.
  EXPECT_EQ(ofrecidas, (QStringList{"Alfa Stock", "Orma Stock"}));
  ASSERT_NE(abierta(), nullptr);
  EXPECT_EQ(abierta()->lblMarca->text(), "Alfa Stock");
  abierta()->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // None: said so, nothing opens.
  s.bd.Ejecutar("UPDATE PR_MARCAS SET MAR_CRIS_ESF_DESDE = NULL WHERE ID IN (?, 9501)", {kMarca});
  Pulsar(alb->btnStockLentes);
  EXPECT_EQ(r.Textos(), QStringList{"El Proveedor seleccionado no tiene definidos Cristales para guardar en Stock"});
  EXPECT_EQ(abierta(), nullptr);
}

TEST_F(StockLentesAlbaran, LasUnidadesEntranEnElAlbaranYSuStock) {
  const qint64 p = Lente(7007, "0", "0", "30", 1);
  const qint64 q = Lente(7008, "0.25", "-0.25", "30", 1);
  Lente(7009, "0.50", "0", "30", 0);
  auto* alb = TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr);
  QApplication::setActiveWindow(alb);
  alb->cdsDatos->FieldByName("ALB_PRV_ID")->SetValue(kProveedor);
  alb->cdsDatos->FieldByName("ALB_PRG_ID")->SetValue(2);
  QApplication::processEvents();
  Pulsar(alb->btnStockLentes);
  TfrmCompras_A_Lentes_Stock* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmCompras_A_Lentes_Stock*>(w)) f = x;
  ASSERT_NE(f, nullptr) << r.Textos().join(" | ").toStdString();
  QApplication::setActiveWindow(f);
  EXPECT_TRUE(Boton(f, "btnEntradas")->isChecked());
  // Stock is shown but not edited.
  Pulsar(Boton(f, "btnStock"));
  EXPECT_FALSE(f->Modelo->flags(Celda(f, "0", "0")) & Qt::ItemIsEditable);
  Pulsar(Boton(f, "btnEntradas"));
  Teclear(f, Celda(f, "0", "0"), "3");
  Teclear(f, Celda(f, "0.25", "-0.25"), "2");
  // The lens the shop does not keep takes no units.
  EXPECT_FALSE(f->Modelo->flags(Celda(f, "0.50", "0")) & Qt::ItemIsEditable);
  Pulsar(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  // In the note's working copies, shown in its grid.
  EXPECT_EQ(s.bd.Valor("SELECT LIST(L.ALI_PRD_ID || ':' || E.ALE_UNIDADES, ' ') FROM (SELECT * FROM TM_ALI_ENTRADAS "
                       "ORDER BY TMP_ID) E JOIN TM_ALB_LINEAS L ON L.ALI_ID = E.ALE_ALI_ID AND L.TMP_SESION = E.TMP_SESION "
                       "WHERE E.TMP_SESION = ?", {alb->tmpLineas->Sessio()}).toString(),
            "7007:3 7008:2");
  EXPECT_EQ(alb->cdsLineas->RecordCount(), 2);
  // Nothing in stock until the note is saved.
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {p, optica}).toInt(), 0);
  QApplication::setActiveWindow(alb);
  // This second save turns the working rows into stock. The matrix window's own save only filled
  // the note.
  Pulsar(alb->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {p, optica}).toInt(), 3);
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {q, optica}).toInt(), 2);

  // Opened again from the note's row: the units are the note's, a change replaces them.
  Pulsar(alb->btnStockLentes);
  // Cleared so that the pointer to the earlier window cannot pass for a new one.
  f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmCompras_A_Lentes_Stock*>(w); x && x->isVisible()) f = x;
  ASSERT_NE(f, nullptr);
  QApplication::setActiveWindow(f);
  EXPECT_EQ(Texto(f, Celda(f, "0", "0")), "3");
  Pulsar(Boton(f, "btnStock"));
  EXPECT_EQ(Texto(f, Celda(f, "0", "0")), "3");
  Pulsar(Boton(f, "btnEntradas"));
  // The note already put 3 in stock, so typing 1 must leave 1 and not 4. Saving the note again
  // replaces the earlier entry, and the untouched lens keeps its 2.
  Teclear(f, Celda(f, "0", "0"), "1");
  Pulsar(f->btnGuardar);
  QApplication::setActiveWindow(alb);
  Pulsar(alb->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{});
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {p, optica}).toInt(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {q, optica}).toInt(), 2);
}

}  // namespace
