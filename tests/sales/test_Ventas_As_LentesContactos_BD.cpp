// The contact-lens assistant driven like the optician on a real database with a small maker's
// price list: it opens from the sales document, takes the latest keratometry's fitted lenses,
// lenses typed with supplier and brand and priced from the list, the copy to the other eye, the
// same lens in stock, the category's edits, the three ways of finishing and the electronic order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "frame/forms/WzControles.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_LentesContactos.h"
#include "sales/Ventas_TipoProducto.h"
#include "tests/support/Alcanzable.h"
#include "tests/sales/AsistentesPrueba.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Drives the contact-lens assistant through its own buttons, edits and keys against a database
// that the fixture seeds with a maker's list, brands, catalogue products and two customers. A test
// usually opens a sale, takes the assistant that opened with it, works on the right or left eye,
// and then reads the datasets behind the windows or the rows saved. Answers to questions and
// choices in search windows are queued in the responder, so they must be set before the click or
// key that brings the question up. The sale, the assistant and the current lens order share data,
// which is why many checks look at more than one of them.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// PrintTo has to live in the namespace of QString, since GoogleTest finds it by argument-dependent
// lookup; with it a failed comparison prints the text in quotes.
QT_END_NAMESPACE

namespace {

using namespace AsistentesPrueba;

// The ids are fixed so that the seeded rows and the expectations name the same records. Others
// appear as plain numbers in the tests: keratometries 700 and 701, products 3101 to 3103, and list
// rows 1 to 6.
constexpr qint64 kCliente = 501;      // latest keratometry with a fitted lens for both eyes
constexpr qint64 kClienteOpt = 502;   // optometry only
constexpr qint64 kCooper = 1200;      // seeded contact-lens maker, set here for electronic orders
constexpr qint64 kPropio = 700;       // a supplier of our own
constexpr qint64 kToric = 8001;       // Cooper's toric brand, priced from the list
constexpr qint64 kFija = 8002;        // Cooper's brand with a fixed cost
constexpr qint64 kEsferica = 8003;    // our own spherical brand
// Expected amounts are written as decimal text and compared as Money, not as doubles.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

// GoogleTest builds a new fixture object for each test, so the session, the responder and the shop
// id start afresh. What lives outside the object, such as the global IdOptica or
// IvaPorTipoCliente, does not, and a test that changes it has to put it back.
class AsistenteLentillas : public ::testing::Test {
 protected:
  // All rows are written before Iniciar runs at the end. A test that later changes a table already
  // loaded by the session has to refresh it, as some do with the tills, the invoicing types and
  // the settings. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    auto& bd = s.bd;
    optica = bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = 0, CFG_PEDIR_PRODUCTOS_NO_STOCK = 1");
    Cliente(bd, optica, kCliente, "Soler");
    Cliente(bd, optica, kClienteOpt, "Vidal");
    Personal(bd, optica);
    bd.Ejecutar("INSERT INTO AX_INTERVALOS (INT_ID, INT_INTERVALO) VALUES (1, 'Mensual')");
    // Only this supplier is switched on for orders from the assistant here; the tests that expect
    // the electronic order question sell its lenses.
    bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_PEDIR_DESDE_ASISTENTE = 1 WHERE ID = ?", {kCooper});
    bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_LENT) "
                "VALUES (?, 0, 'Lentes Propias', 'Lentes Propias SL', 1)",
                {kPropio});
    // The last two flags are toric and multifocal, and they decide which edits an eye shows.
    // Category 30 is toric only, 31 is neither and 32 is both, so 31 is the one that clears axis,
    // cylinder and addition.
    const char* categoria =
        "INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_LENT_TORICA, PRS_LENT_MULTIFOCAL) "
        "VALUES (?, 3, ?, 21, ?, ?)";
    bd.Ejecutar(categoria, {30, QString::fromUtf8("Tórica"), 1, 0});
    bd.Ejecutar(categoria, {31, QString::fromUtf8("Esférica"), 0, 0});
    bd.Ejecutar(categoria, {32, QString::fromUtf8("Multifocal tórica"), 1, 1});
    const char* marca =
        "INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) "
        "VALUES (?, ?, 3, ?, ?, ?, ?)";
    // This brand belongs to category 32, while the keratometry below fits it under category 30. A
    // line typed by hand therefore ends in 32, taken from the brand.
    bd.Ejecutar(marca, {kToric, kCooper, 32, "Biofinity Toric", 0, 0});
    // The fixed price of 39.90 differs from the 30 of the brand's list row, so a test can tell
    // which of the two reached the line.
    bd.Ejecutar(marca, {kFija, kCooper, 31, "Proclear", 12, 39.9});
    bd.Ejecutar(marca, {kEsferica, kPropio, 31, "Propia", 0, 0});
    // The maker's list: toric rows of axis 90 and 180 for sphere −2, one without cylinder, and
    // two spherical rows for sphere −3 (a pick list).
    const char* fila =
        "INSERT INTO PR_LENT_PRODUCTOS (LEN_ID, LEN_PRV_ID, LEN_MAR_ID, LEN_NOMBRE, LEN_REF_FABRICANTE, LEN_CODIGO_BARRAS, "
        "LEN_FAMILIA, LEN_UNIDADES, LEN_EJE, LEN_CILINDRO, LEN_ESFERA, LEN_CURVA_BASE, LEN_DIAMETRO, LEN_INT_ID, "
        "LEN_PVP) VALUES (?, ?, ?, ?, ?, ?, 'BFT', 6, ?, ?, ?, 8.7, 14.5, ?, ?)";
    // An empty QVariant is bound as NULL, which makes a list row without axis, cylinder or
    // interval rather than one with zeros.
    const QVariant nada;
    bd.Ejecutar(fila, {1, kCooper, kToric, "Biofinity Toric 90", "REF-90", "84100090", 90, -1.25, -2, 1, 25.5});
    bd.Ejecutar(fila, {2, kCooper, kToric, "Biofinity Toric 180", "REF-180", "84100180", 180, -1.25, -2, 1, 26});
    bd.Ejecutar(fila, {3, kCooper, kToric, "Biofinity Toric sin cil.", "REF-0", "84100000", nada, nada, -1, nada, 19});
    // Rows 4 and 5 carry the same powers and differ in name, codes and price, so a search for
    // sphere -3 cannot settle on one by itself.
    bd.Ejecutar(fila, {4, kCooper, kToric, "Biofinity A", "REF-A", "84100301", nada, nada, -3, 1, 21});
    bd.Ejecutar(fila, {5, kCooper, kToric, "Biofinity B", "REF-B", "84100302", nada, nada, -3, 1, 22});
    bd.Ejecutar(fila, {6, kCooper, kFija, "Proclear 1 day", "REF-P", "84200000", nada, nada, -2, nada, 30});
    // The latest keratometry of kCliente fits brand kToric on both eyes; an older one fits nothing.
    bd.Ejecutar("INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_FECHA) VALUES (700, ?, ?, ?)",
                {optica, kCliente, QDateTime(QDate::currentDate().addDays(-60), QTime(10, 0))});
    // Keratometry 701 is dated today and 700 sixty days ago, so 701 is the latest. Its fitted
    // powers (QUE_PRD_) differ on purpose from the prescription's (QUE_OPT_): the right sphere is
    // -2.00 against -1.50. The base curve, 8.6, also differs from the list's 8.7, which shows
    // later whose value the line keeps. Only the right eye has a replacement, of 3.
    bd.Ejecutar(
        "INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_FECHA, QUE_OFT_ID, QUE_OD_RADIO_H, QUE_OD_RADIO_V, "
        "QUE_OD_POT_H, QUE_OD_EJE_H, QUE_OD_POT_V, QUE_OD_EJE_V, QUE_OI_RADIO_H, QUE_OI_RADIO_V, QUE_OI_POT_H, QUE_OI_EJE_H, "
        "QUE_OI_POT_V, QUE_OI_EJE_V, QUE_OPT_OD_EJE, QUE_OPT_OD_CILINDRO, QUE_OPT_OD_ESFERA, QUE_OPT_OI_EJE, "
        "QUE_OPT_OI_CILINDRO, QUE_OPT_OI_ESFERA, "
        "QUE_PRD_OD_PRV_ID, QUE_PRD_OD_MAR_ID, QUE_PRD_OD_PRS_ID, QUE_PRD_OD_EJE, QUE_PRD_OD_CILINDRO, QUE_PRD_OD_ESFERA, "
        "QUE_PRD_OD_CURVA_BASE, QUE_PRD_OD_DIAMETRO, QUE_PRD_OD_REPOSICION_CANTIDAD, QUE_PRD_OD_REPOSICION_TIPO, "
        "QUE_PRD_OI_PRV_ID, QUE_PRD_OI_MAR_ID, QUE_PRD_OI_PRS_ID, QUE_PRD_OI_EJE, QUE_PRD_OI_CILINDRO, QUE_PRD_OI_ESFERA, "
        "QUE_PRD_OI_CURVA_BASE, QUE_PRD_OI_DIAMETRO) "
        "VALUES (701, ?, ?, ?, 7, 7.80, 7.66, 43.00, 180, 44.50, 90, 7.70, 7.70, 44.75, 10, 44.25, 100, "
        "170, -0.75, -1.50, 10, -0.50, -2.50, "
        "?, ?, 30, 90, -1.25, -2.00, 8.6, 14.2, 3, 1, ?, ?, 30, 180, -1.25, -2.00, 8.6, 14.2)",
        {optica, kCliente, QDateTime(QDate::currentDate(), QTime(9, 0)), kCooper, kToric, kCooper, kToric});
    // Catalogue products of the fitted lens: 3102 has the most stock of the right eye's.
    Producto(3101, kToric, 90, -1.25, -2, 2);
    // Same brand and powers as 3101, with five units against two, so the stock decides between
    // them. 3103 has axis 180 and matches the left eye alone.
    Producto(3102, kToric, 90, -1.25, -2, 5);
    Producto(3103, kToric, 180, -1.25, -2, 1);
    // kClienteOpt: one optometry, no keratometry.
    bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_OD_EJE, OPT_OD_CILINDRO, OPT_OD_LEJOS, "
                "OPT_OD_ADICION, OPT_OI_EJE, OPT_OI_CILINDRO, OPT_OI_LEJOS, OPT_OI_ADICION) "
                "VALUES (602, ?, ?, ?, 90, -1.25, -2, 1.5, 180, -0.75, -4, 1.5)",
                {optica, kClienteOpt, QDateTime(QDate::currentDate(), QTime(10, 0))});
    // Comes last so that the session starts on the seeded data.
    ASSERT_TRUE(Iniciar(s));
  }
  // The purchasing services are reached through a global and would otherwise carry over into the
  // next test, so they are set back to a default value once Cerrar has run.
  void TearDown() override {
    Cerrar();
    Servicios().Compras = TServiciosCompras{};
  }
  // A product of group 3 of supplier Cooper with `stock` units in the shop.
  void Producto(qint64 id, qint64 marca, int eje, double cil, double esf, int stock) {
    // Whatever the brand, the product gets supplier kCooper, category 30 and a price of 24. That
    // price differs from the list's 25.50 and 26, so an amount tells whether it came from the
    // catalogue or from the list.
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, "
                  "PRD_MODELO, PRD_PVP, PRD_IVA, PRD_LENT_EJE, PRD_LENT_CILINDRO, PRD_LENT_ESFERA, PRD_LENT_DIAMETRO, "
                  "PRD_LENT_CURVA_BASE) VALUES (?, ?, 3, 30, ?, ?, ?, ?, 24, 21, ?, ?, ?, 14.2, 8.6)",
                  {id, optica, kCooper, marca, QString("Lentilla %1").arg(id), QString("L-%1").arg(id), eje, cil, esf});
    if (stock == 0) return;
    // Stock is created by a transfer into the shop, not by a figure on the product. The product's
    // id serves again as the id of the transfer and of its line, so each product needs its own id
    // and can be stocked just once this way.
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_DESTINO) VALUES (?, CURRENT_TIMESTAMP, ?)",
                  {id, optica});
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_DESTINO) "
                  "VALUES (?, ?, ?, ?, 0)",
                  {id, id, id, stock});
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }

  // A contact-lens sale of the customer, with its assistant open.
  TfrmVentas* Venta(QVariant cliente = kCliente) {
    // The namespace has to be named: inside the class, Venta alone would find this one-argument
    // member and hide the helper.
    return AsistentesPrueba::Venta(2, cliente);
  }
  // The next search window chooses the row whose `clave` is `id`; `visto` gets its title.
  void ElegirEnBusqueda(const char* clave, qint64 id, QString* visto = nullptr, int* filas = nullptr) {
    // The handler is only queued here and runs when the window opens, during a later click or key.
    // The pointers in visto and filas must still be valid by then, so callers pass locals that
    // outlive that step.
    r.AlDialogo([clave, id, visto, filas](QDialog* d) {
      auto* b = static_cast<TfrmBuscarFitxa*>(d);
      TClientDataSet* datos = b->gridDatos->DataSet();
      if (visto) *visto = d->windowTitle();
      if (filas) *filas = datos->RecordCount();
      // An id that is not among the rows leaves the selection as it was, and the window is
      // accepted all the same. A wrong id therefore shows up in the caller's later checks, not
      // here.
      for (int i = 0; i < datos->RecordCount(); ++i)
        if (datos->ValueAt(i, datos->FieldByName(clave)->Index()).toLongLong() == id) b->gridDatos->SeleccionarFila(i);
      QTest::mouseClick(b->btnAceptar, Qt::LeftButton);
      return d->result();
    });
  }
  // The window is made active first because a widget gets keyboard focus only in the active
  // window. The events are then processed so that work queued by the key is done before the caller
  // looks.
  static void Enter(QWidget* w) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  static int Filas(TClientDataSet* ds) { return ds->RecordCount(); }
  // A line just typed is still being inserted and not yet posted, so the insert state counts as a
  // line as well.
  static bool HayLinea(TClientDataSet* ds) { return !ds->IsEmpty() || ds->State() == TDataSetState::dsInsert; }
  static double Real(TClientDataSet* ds, const char* c) { return ds->FieldByName(c)->AsFloat(); }

  // Members are destroyed in reverse order, so the responder goes before the session that it was
  // declared after.
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

// Follows one sale from opening to the saved rows. The assistant must choose keratometry 701, turn
// its two fitted lenses into lines, complete these from the maker's list, add up the order and
// hand everything to the sale.
TEST_F(AsistenteLentillas, ANewOrderTakesTheLatestKeratometrysFittedLensesForBothEyes) {
  TfrmVentas* v = Venta();
  ASSERT_NE(v, nullptr);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(a->windowTitle(), "Asistente de Ventas de Lentes de Contacto");
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_QUE_ID")->AsLargeInt(), 701);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OFT_ID")->AsLargeInt(), 7) << "the keratometry's prescriber";
  EXPECT_TRUE(a->grpQueratometria->title().startsWith(QString::fromUtf8("Ultima Queratometría - ")));
  const QString coma = QLocale().decimalPoint();
  // (7.80 + 7.66) / 2 = 7.73; 43 vs 44.50 (to 44): vertical axis 90, −1.50 + 0.50.
  EXPECT_EQ(a->txtOD_KMedio->text(), "+ 7" + coma + "73");
  EXPECT_EQ(a->txtOD_AstCornea->text(), "- 1" + coma + "00");
  // 44.75 (to 45) vs 44.25: horizontal axis 10, −0.50 − 0.50.
  EXPECT_EQ(a->txtOI_AstCornea->text(), "- 1" + coma + "00");

  ASSERT_EQ(Filas(a->cdsLentillasOD), 1) << r.Textos().join("|").toStdString();
  ASSERT_EQ(Filas(a->cdsLentillasOI), 1);
  TClientDataSet* od = a->cdsLentillasOD;
  TClientDataSet* oi = a->cdsLentillasOI;
  EXPECT_EQ(od->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3102) << "the product with most stock";
  EXPECT_EQ(oi->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3103) << "the only product of axis 180";
  EXPECT_EQ(od->FieldByName("VPR_LENT_EJE")->AsInteger(), 90) << "the fitted powers, not the prescription's";
  EXPECT_EQ(Real(od, "VPR_LENT_ESFERA"), -2);
  // The list's row of that axis: its model, codes, replacement and price.
  EXPECT_EQ(Texto(od, "VPR_MODELO"), "Biofinity Toric 90");
  EXPECT_EQ(Texto(od, "VPR_REF_FABRICANTE"), "84100090") << "the maker's order files read the bar code here";
  EXPECT_EQ(Texto(od, "VPR_LENT_REFERENCIA"), "REF-90");
  EXPECT_EQ(Texto(od, "VPR_LENT_FAMILIA"), "BFT");
  EXPECT_EQ(od->FieldByName("VPR_LENT_UNIDADES")->AsInteger(), 6);
  EXPECT_EQ(od->FieldByName("VPR_LENT_REPOSICION_CANTIDAD")->AsInteger(), 3) << "the fitted lens's, written after the list";
  EXPECT_EQ(od->FieldByName("VPR_LENT_REPOSICION_INTERVALO")->AsInteger(), 1);
  // The list's curve replaces the fitted 8.6, whereas the replacement quantity above stays with
  // the fitted lens. The two come from different sources, so the order in which they are written
  // matters.
  EXPECT_EQ(Real(od, "VPR_LENT_CURVA_BASE"), 8.7);
  EXPECT_EQ(Dinero(od, "VPR_PVP"), M("25.50"));
  EXPECT_EQ(Texto(oi, "VPR_MODELO"), "Biofinity Toric 180");
  EXPECT_EQ(Dinero(oi, "VPR_PVP"), M("26.00"));
  EXPECT_EQ(od->FieldByName("ID_EMPRESA")->AsLargeInt(), v->cdsDatos->FieldByName("ID_EMPRESA")->AsLargeInt());
  // The order's price is the sum of both eyes: 25.50 + 26.00 = 51.50.
  EXPECT_EQ(Dinero(a->cdsLentillas, "LEN_PVP"), M("51.50"));
  EXPECT_EQ(a->txtImporteTotal->text(), "51" + coma + "50");
  EXPECT_FALSE(r.Contiene("Producto no encontrado")) << "looked up once, with the fitted powers";

  // Finished: the sale carries both lines and the concept, and saves them.
  QTest::mouseClick(a->btnGuardarLentillas, Qt::LeftButton);
  // Windows closed with deleteLater are destroyed only when their deferred delete event is
  // delivered, and processEvents may not do that here. Sending it by hand makes sure the assistant
  // is gone before the sale is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CONCEPTO")->AsString(), "Lentes de Contacto Biofinity Toric 90");
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("51.50"));
  r.Respuestas({Respuesta::No});  // no electronic order
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 id = v->cdsDatos->FieldByName("ID")->AsLargeInt();
  // The join makes the count depend on three things at once: the line belongs to the sale, it
  // points to a saved lens order, and that order carries the total of 51.50. Two means that both
  // eyes pass.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS P JOIN VT_LENTILLAS L ON L.LEN_ID = P.VPR_LEN_ID "
                  "WHERE P.VPR_VTA_ID = ? AND L.LEN_PVP = 51.50",
                  {id}).toInt(),
            2) << r.Textos().join("|").toStdString();
}

// The sale is created with keratometry 700 already named. That one has no fitted lens while the
// newer 701 has two, so an assistant that went to the latest would fill both eyes and replace the
// id.
TEST_F(AsistenteLentillas, ASaleThatNamesItsExaminationsOnlyShowsThem) {
  TfrmVentas* v = TfrmVentas::CreateVenta(nullptr, 2, kCliente, {}, nullptr, -1, 700);
  QApplication::processEvents();
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_QUE_ID")->AsLargeInt(), 700);
  EXPECT_EQ(Filas(a->cdsLentillasOD), 0);
  EXPECT_EQ(Filas(a->cdsLentillasOI), 0);
}

// Builds a right lens by hand for a customer without keratometry. Each step adds what the list
// search needs: supplier, then brand with its category, then a changed sphere. Together they cover
// the three results of a search, which are one row, several rows and none.
TEST_F(AsistenteLentillas, ALensTypedWithSupplierAndBrandIsPricedFromTheListAndSeveralRowsAreChosenFrom) {
  Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  a->show();
  EXPECT_EQ(Filas(a->cdsLentillasOD), 0);
  // Supplier with Enter in the empty edit, brand with a double click.
  ASSERT_ALCANZABLE(a->OD.txtIdProveedor);
  QString titulo;
  ElegirEnBusqueda("ID", kCooper, &titulo);
  // The session's shop is another one now: a typed line still takes the sale's.
  const qint64 sesion = IdOptica;
  // The session's shop is changed only around the key press and put back at once, because the
  // searches after it are meant to run in the real one.
  IdOptica = optica + 1000;
  Enter(a->OD.txtIdProveedor);
  IdOptica = sesion;
  EXPECT_EQ(titulo, "Buscar Proveedor");
  TClientDataSet* od = a->cdsLentillasOD;
  EXPECT_EQ(od->FieldByName("ID_EMPRESA")->AsLargeInt(), optica);
  // The line exists but is not posted yet, so its values are read from the record being inserted.
  ASSERT_TRUE(a->cdsLentillasOD->State() == TDataSetState::dsInsert) << r.Textos().join("|").toStdString();
  EXPECT_EQ(od->FieldByName("VPR_PRV_ID")->AsLargeInt(), kCooper);
  EXPECT_EQ(a->OD.txtProveedor->text(), "CooperVision");
  // The optometry's powers, far sphere: axis 90, cylinder −1.25, sphere −2.
  EXPECT_EQ(od->FieldByName("VPR_LENT_EJE")->AsInteger(), 90);
  EXPECT_EQ(Real(od, "VPR_LENT_ESFERA"), -2);
  int filas = 0;
  ElegirEnBusqueda("ID", kToric, &titulo, &filas);
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  EXPECT_EQ(titulo, "Buscar Marca");
  EXPECT_EQ(filas, 2) << "Cooper's contact-lens brands";
  EXPECT_EQ(od->FieldByName("VPR_MAR_ID")->AsLargeInt(), kToric);
  // The optometry gives axis 90, cylinder -1.25 and sphere -2, which in this brand is list row 1
  // and no other; the brand is the last piece that the search was missing.
  EXPECT_EQ(od->FieldByName("VPR_PRS_ID")->AsLargeInt(), 32) << "the brand's category";
  EXPECT_EQ(Texto(od, "VPR_MODELO"), "Biofinity Toric 90");
  EXPECT_EQ(Dinero(od, "VPR_PVP"), M("25.50"));
  EXPECT_EQ(od->FieldByName("VPR_LENT_REPOSICION_CANTIDAD")->AsInteger(), 1) << "the list's interval sets the quantity to 1";
  EXPECT_EQ(a->OD.txtNombreMarca->text(), "Biofinity Toric");

  // Sphere −3: both rows without axis nor cylinder fit the toric line, so the list asks.
  ElegirEnBusqueda("LEN_ID", 5, &titulo, &filas);
  // The pick list is answered by LEN_ID, as its rows come from the maker's list and not from the
  // catalogue. Row 5 is chosen, so the price becomes 22 and not the 21 of row 4.
  Teclear(a->OD.txtEsfera, "-3");
  EXPECT_EQ(titulo, "Seleccione Producto");
  EXPECT_EQ(filas, 2);
  EXPECT_EQ(Texto(od, "VPR_MODELO"), "Biofinity B");
  EXPECT_EQ(Dinero(od, "VPR_PVP"), M("22.00"));
  // The left eye is empty, so the order costs the same as its one lens.
  EXPECT_EQ(Dinero(a->cdsLentillas, "LEN_PVP"), M("22.00"));
  // The typed "+" is dropped; no row of sphere +1: the maker's warning, the brand's name, the price kept.
  const qsizetype antes = r.Textos().size();
  Teclear(a->OD.txtEsfera, "+1");
  EXPECT_EQ(Real(od, "VPR_LENT_ESFERA"), 1);
  // Fatal on purpose: without a new message, last() would compare one left from an earlier step.
  ASSERT_GT(r.Textos().size(), antes);
  EXPECT_EQ(r.Textos().last(), "Producto no encontrado en la Tarifa del Fabricante");
  EXPECT_EQ(Texto(od, "VPR_MODELO"), "Biofinity Toric");
  EXPECT_EQ(Dinero(od, "VPR_PVP"), M("22.00"));
  const QString coma = QLocale().decimalPoint();
  EXPECT_EQ(a->OD.txtEsfera->text(), "+ 1" + coma + "00");
}

// Uses both eyes of one assistant for two kinds of supplier. The left takes a brand with a fixed
// price from a maker with a list, and the right a supplier with no list rows, where a failed
// search must stay silent.
TEST_F(AsistenteLentillas, AFixedCostBrandSellsAtItsFixedPriceAndAnotherSupplierIsNotWarned) {
  Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  ElegirEnBusqueda("ID", kCooper);
  QTest::mouseDClick(a->OI.txtIdProveedor, Qt::LeftButton);
  ElegirEnBusqueda("ID", kFija);
  // The brand brings category 31, which is neither toric nor multifocal, so the 180 and -0.75 from
  // the optometry must go. Row 6 has no axis or cylinder and fits once the sphere is -2.
  QTest::mouseDClick(a->OI.txtMarca, Qt::LeftButton);
  TClientDataSet* oi = a->cdsLentillasOI;
  // The spherical category clears the optometry's axis and cylinder; sphere −4 has no row.
  EXPECT_TRUE(oi->FieldByName("VPR_LENT_EJE")->IsNull());
  Teclear(a->OI.txtEsfera, "-2");
  EXPECT_EQ(Texto(oi, "VPR_MODELO"), "Proclear 1 day");
  EXPECT_EQ(Dinero(oi, "VPR_PVP"), M("39.90")) << "the fixed price, not the list's 30";
  EXPECT_EQ(oi->FieldByName("VPR_LENT_REPOSICION_CANTIDAD")->IsNull(), true) << "a row without interval leaves it";

  // Our own supplier has no list: nothing said, the price stays.
  ElegirEnBusqueda("ID", kPropio);
  QTest::mouseDClick(a->OD.txtIdProveedor, Qt::LeftButton);
  ElegirEnBusqueda("ID", kEsferica);
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  // The number of messages is noted before the sphere is typed; if it is unchanged afterwards, the
  // supplier without a list caused no warning.
  const qsizetype antes = r.Textos().size();
  Teclear(a->OD.txtEsfera, "-1");
  EXPECT_EQ(r.Textos().size(), antes) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Texto(a->cdsLentillasOD, "VPR_MODELO"), "Propia");
}

// Starts from a line with axis, cylinder and addition filled in, changes the category to 31, then
// empties it. Both the stored values and the visible edits are checked, since hiding an edit alone
// would leave its value in the line to be saved.
TEST_F(AsistenteLentillas, ACategoryNeitherToricNorMultifocalClearsAndHidesItsEdits) {
  Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  ElegirEnBusqueda("ID", kCooper);
  QTest::mouseDClick(a->OD.txtIdProveedor, Qt::LeftButton);
  TClientDataSet* od = a->cdsLentillasOD;
  EXPECT_EQ(od->FieldByName("VPR_LENT_ADICION")->AsFloat(), 1.5);
  a->show();
  // isHidden tells whether the edit itself was hidden, apart from whether its parents are on
  // screen.
  EXPECT_FALSE(a->OD.txtEje->isHidden());
  EXPECT_FALSE(a->OD.txtAdicion->isHidden());
  ASSERT_ALCANZABLE(a->OD.cmbCategoria);
  a->OD.cmbCategoria->setCurrentIndex(a->OD.cmbCategoria->findText(QString::fromUtf8("Esférica")));
  QApplication::processEvents();
  EXPECT_EQ(od->FieldByName("VPR_PRS_ID")->AsLargeInt(), 31);
  for (const char* c : {"VPR_LENT_EJE", "VPR_LENT_CILINDRO", "VPR_LENT_ADICION"}) EXPECT_TRUE(od->FieldByName(c)->IsNull()) << c;
  EXPECT_TRUE(a->OD.txtEje->isHidden());
  EXPECT_TRUE(a->OD.lblEje->isHidden());
  EXPECT_TRUE(a->OD.txtCilindro->isHidden());
  EXPECT_TRUE(a->OD.txtAdicion->isHidden());
  EXPECT_FALSE(a->OD.txtEsfera->isHidden());
  EXPECT_FALSE(a->OI.txtEje->isHidden()) << "the other eye keeps its edits";
  EXPECT_EQ(Dinero(od, "VPR_IVA"), M("21")) << "the category's rate";
  // An emptied category shows every edit again.
  a->OD.cmbCategoria->setCurrentIndex(-1);
  QApplication::processEvents();
  EXPECT_TRUE(od->FieldByName("VPR_PRS_ID")->IsNull());
  EXPECT_FALSE(a->OD.txtEje->isHidden());
  EXPECT_FALSE(a->OD.txtAdicion->isHidden());
}

// The copy takes supplier and brand from the right lens but the powers from the left optometry.
// That leads first to a search without a match and then, after the powers are corrected, to list
// row 2.
TEST_F(AsistenteLentillas, CopyingTheRightLensToTheLeftKeepsTheLeftPowersAndPricesThem) {
  Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  ElegirEnBusqueda("ID", kCooper);
  QTest::mouseDClick(a->OD.txtIdProveedor, Qt::LeftButton);
  ElegirEnBusqueda("ID", kToric);
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  ASSERT_EQ(Dinero(a->cdsLentillasOD, "VPR_PVP"), M("25.50"));
  // The left optometry: axis 180, cylinder −0.75, sphere −4: no row of the list fits.
  QTest::mouseClick(a->OD.btnCopiar, Qt::LeftButton);
  // The line may still be in insertion after the copy, so HayLinea is asked and not the record
  // count.
  TClientDataSet* oi = a->cdsLentillasOI;
  ASSERT_TRUE(HayLinea(oi));
  EXPECT_EQ(oi->FieldByName("VPR_MAR_ID")->AsLargeInt(), kToric);
  EXPECT_EQ(oi->FieldByName("VPR_LENT_EJE")->AsInteger(), 180);
  EXPECT_EQ(Real(oi, "VPR_LENT_CILINDRO"), -0.75);
  EXPECT_EQ(Real(oi, "VPR_LENT_ESFERA"), -4);
  // With no matching row the model falls back to the brand's name, as for a lens typed by hand.
  EXPECT_EQ(Texto(oi, "VPR_MODELO"), "Biofinity Toric") << r.Textos().join("|").toStdString();
  EXPECT_EQ(r.Textos().last(), "Producto no encontrado en la Tarifa del Fabricante");
  // Typed to the list's powers, the left lens takes its row.
  Teclear(a->OI.txtCilindro, "-1,25");
  // Cylinder -1.25 alone still finds nothing, because the sphere is -4 until this point. With -2
  // the line matches axis 180 in row 2 and costs 26.00, which added to the right's 25.50 gives
  // 51.50.
  Teclear(a->OI.txtEsfera, "-2");
  EXPECT_EQ(Texto(oi, "VPR_MODELO"), "Biofinity Toric 180");
  EXPECT_EQ(Dinero(a->cdsLentillas, "LEN_PVP"), M("51.50"));
  // Copying again asks before replacing; No keeps the left lens.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(a->OD.btnCopiar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea sustituir la Lente de Contacto Izquierda actual, por la Derecha ?"));
  EXPECT_EQ(Texto(oi, "VPR_MODELO"), "Biofinity Toric 180");
  EXPECT_TRUE(HayLinea(oi));
}

// Covers how a stocked product for the left eye is found and placed, with and without a line
// already there. The first case must stay first: the later ones hide two products in the database,
// and nothing shows them again.
TEST_F(AsistenteLentillas, TheSameLensInStockWithOneNoneAndSeveralRows) {
  // The right lens fitted by the keratometry (Cooper, kToric); the left eye's fitted sphere is −2,
  // so products of sphere −2.75 to −1.25 with stock count. 3101, 3102 and 3103 all fit.
  struct Caso {
    const char* caso;
    bool soloUna;         // 3101 and 3103 hidden: one row
    bool lineaIzquierda;  // the left eye keeps its fitted line
    std::vector<Respuesta> respuestas;
    qint64 esperado;  // left product afterwards; -1: the left line as it was
  } casos[] = {
      {"several rows: the one picked", false, false, {}, 3103},
      {"one row", true, false, {}, 3102},
      {"a present left line is asked about: No keeps it", true, true, {Respuesta::No}, -1},
      {"a present left line is asked about: Yes replaces it", true, true, {Respuesta::Si}, 3102},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    // Hiding 3101 and 3103 leaves 3102 as the single match, so no pick list opens and none is
    // queued.
    if (c.soloUna) s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OCULTO = 1 WHERE ID IN (3101, 3103)");
    TfrmVentas* v = Venta();
    auto* a = Abierta<TfrmVentas_As_LentesContactos>();
    ASSERT_NE(a, nullptr);
    a->show();
    // The keratometry fills both eyes on opening. For an empty left eye its line is excluded
    // first, which asks for a confirmation.
    if (!c.lineaIzquierda) {
      r.Respuestas({Respuesta::Si});
      QTest::mouseClick(a->OI.btnExcluir, Qt::LeftButton);
      ASSERT_EQ(Filas(a->cdsLentillasOI), 0);
    }
    // The line's own id is kept, not its product, so that "No" can be shown to leave the very same
    // line and not a similar new one.
    const qint64 antes = Filas(a->cdsLentillasOI) ? a->cdsLentillasOI->FieldByName("ID_LINEA")->AsLargeInt() : 0;
    int filas = 0;
    if (!c.soloUna) ElegirEnBusqueda("ID", c.esperado, nullptr, &filas);
    for (Respuesta x : c.respuestas) r.Respuestas({x});
    ASSERT_ALCANZABLE(a->OD.btnCopiarProducto);
    QTest::mouseClick(a->OD.btnCopiarProducto, Qt::LeftButton);
    if (!c.soloUna) {
      EXPECT_EQ(filas, 3);
    }
    ASSERT_EQ(Filas(a->cdsLentillasOI), 1) << "never two lines for one eye" << r.Textos().join("|").toStdString();
    if (c.esperado == -1) {
      EXPECT_EQ(a->cdsLentillasOI->FieldByName("ID_LINEA")->AsLargeInt(), antes);
    } else {
      EXPECT_EQ(a->cdsLentillasOI->FieldByName("VPR_PRD_ID")->AsLargeInt(), c.esperado);
      EXPECT_EQ(a->cdsLentillasOI->FieldByName("VPR_IZQUIERDO")->AsInteger(), 1);
      // The new line must hang from the order on screen, or the order's price and its saved lines
      // would miss it.
      EXPECT_EQ(a->cdsLentillasOI->FieldByName("VPR_LEN_ID")->AsLargeInt(), a->IdLentillas);
    }
    // The assistant is closed before the sale it works for, and both are destroyed, so the next
    // case does not meet windows from this one.
    a->CerrarConfirmando(false, false);
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The left optometry does have a sphere, -4, but this search goes by the fitted sphere of a
// keratometry, which this customer lacks. The message appears and the left eye stays empty.
TEST_F(AsistenteLentillas, NoLensInStockForTheOtherEyeWithoutAFittedSphere) {
  // The sale without keratometry: nothing is sought by an empty sphere.
  Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  ElegirEnBusqueda("ID", kCooper);
  QTest::mouseDClick(a->OD.txtIdProveedor, Qt::LeftButton);
  ElegirEnBusqueda("ID", kToric);
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  QTest::mouseClick(a->OD.btnCopiarProducto, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "No existe este Producto en Stock");
  EXPECT_EQ(Filas(a->cdsLentillasOI), 0);
}

// Closing the assistant asks what to do with its work. Cancel keeps it open with both lines, No
// takes away the lines and the new order, and Yes leaves them in the sale. In all three the sale
// stays open with its own comment.
TEST_F(AsistenteLentillas, FinishingWithYesNoAndCancel) {
  RegistrarVentanasCompras();
  struct Caso {
    Respuesta respuesta;
    bool asistenteAbierto;
    int lineas;  // lines of the sale once answered
  } casos[] = {{Respuesta::Cancelar, true, 2}, {Respuesta::No, false, 0}, {Respuesta::Si, false, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(int(c.respuesta));
    TfrmVentas* v = Venta();
    // The sale's own pending change, made before the assistant opened, stays after No.
    v->cdsDatos->FieldByName("VTA_ENCARGO_COMENTARIOS")->SetValue("Recoger el lunes");
    auto* a = Abierta<TfrmVentas_As_LentesContactos>();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Filas(a->cdsLentillasOD), 1);
    // Gives the assistant an edit of its own, apart from the comment typed in the sale, so that
    // the two can be told apart after a No.
    Teclear(a->OD.txtDescripcion, "Con estuche");
    // Yes goes on to the electronic order, answered No.
    if (c.respuesta == Respuesta::Si) r.Respuestas({c.respuesta, Respuesta::No});
    else r.Respuestas({c.respuesta});
    // Becomes null when the window is destroyed. After the close the raw pointer may be dangling,
    // so a is used again only if this one is still set.
    QPointer<TfrmVentas_As_LentesContactos> vivo(a);
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bool(vivo), c.asistenteAbierto);
    EXPECT_EQ(v->Documento().Lineas()->RecordCount(), c.lineas);
    EXPECT_TRUE(v->isVisible()) << "the sale stays open";
    EXPECT_EQ(v->cdsDatos->FieldByName("VTA_ENCARGO_COMENTARIOS")->AsString(), "Recoger el lunes");
    if (c.respuesta == Respuesta::No) {
      EXPECT_EQ(v->Documento().Lentillas()->RecordCount(), 0) << "the new order goes too";
      EXPECT_TRUE(v->cdsDatos->FieldByName("VTA_QUE_ID")->IsNull() ||
                  v->cdsDatos->FieldByName("VTA_QUE_ID")->AsLargeInt() == 0);
      // The text stops before the accented letter, so a plain character literal is enough to look
      // for it.
      EXPECT_FALSE(r.Contiene("pedido electr"));
    }
    if (c.respuesta == Respuesta::Si) {
      EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("51.50"));
      EXPECT_TRUE(r.Contiene(QString::fromUtf8("¿ Desea enviar un pedido electrónico automáticamente a CooperVision ?")));
    }
    // Only Cancel leaves the assistant alive; it is closed here before its sale.
    if (vivo) a->CerrarConfirmando(false, false);
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The first order has two lenses and the second one, all from kCooper. The question must come once
// per supplier and not per order or line, and a single purchase order must then receive the three
// lines.
TEST_F(AsistenteLentillas, TwoOrdersOfOneSupplierAskOnceAndYesSavesTheSaleAndFillsThePurchaseOrder) {
  RegistrarVentanasCompras();
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Filas(a->cdsLentillasOD), 1);
  // A second order, its right lens typed of the same supplier.
  r.Respuestas({Respuesta::Si});
  a->show();
  QApplication::setActiveWindow(a);
  // F2 asks before adding an order; the Yes queued above answers it.
  QTest::keyClick(a, Qt::Key_F2);
  EXPECT_EQ(a->cdsLentillas->RecordCount(), 2);
  EXPECT_EQ(Filas(a->cdsLentillasOD), 0) << "the new order shows its own lines";
  ElegirEnBusqueda("ID", kCooper);
  QTest::mouseDClick(a->OD.txtIdProveedor, Qt::LeftButton);
  ElegirEnBusqueda("ID", kFija);
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  // Sphere -2 completes the match with list row 6, and the brand's fixed 39.90 is then the price
  // to expect.
  Teclear(a->OD.txtEsfera, "-2");
  ASSERT_EQ(Dinero(a->cdsLentillasOD, "VPR_PVP"), M("39.90"));
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->btnGuardarLentillas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Counts all messages so far that speak of an electronic order, so a second question would make
  // it two.
  EXPECT_EQ(r.Textos().filter(QString::fromUtf8("pedido electrónico")).size(), 1) << r.Textos().join("|").toStdString();
  // Saved: three lines; the order holds them, unsaved and open for the optician.
  const qint64 id = v->cdsDatos->FieldByName("ID")->AsLargeInt();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}).toInt(), 3);
  EXPECT_EQ(Valor("SELECT VTA_VENTA FROM VT_VENTAS WHERE ID = ?", {id}).toInt(), 1);
  // The sale has to be saved before anything is ordered, because the purchase lines refer to sale
  // lines by id.
  EXPECT_FALSE(v->HayCambios());
  auto* pedido = Abierta<TfrmCompras_Pedidos>();
  ASSERT_NE(pedido, nullptr);
  EXPECT_EQ(pedido->cdsLineas->RecordCount(), 3);
  EXPECT_EQ(pedido->cdsDatos->FieldByName("PED_PRV_ID")->AsLargeInt(), kCooper);
  QTest::mouseClick(pedido->btnGuardar, Qt::LeftButton);
  // After the purchase order is saved, its lines point back to the sale through PLI_VPR_ID.
  // Reaching three proves that each of the sale's lines was carried over with its link.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_PED_LINEAS L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ?",
                  {id}).toInt(),
            3) << r.Textos().join("|").toStdString();
}

// The optician says Yes to the order, but the sale cannot be saved because it has an amount on
// account and no account to put it in. The order must then not go ahead, as its lines would refer
// to a sale that is not stored.
TEST_F(AsistenteLentillas, ARefusedSaveOfTheSaleOrdersNothing) {
  RegistrarVentanasCompras();
  // The shop's tills withdrawn: the new sale takes no account.
  s.bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1");
  // The tills were loaded when the session started; without this refresh the sale would still find
  // an account.
  dmData->Lookup("cdsCuentas")->Refresh();
  TfrmVentas* v = Venta();
  // An amount on account without an account: the sale refuses to save.
  Teclear(Control<TWzEditAvancat>(v, "txtACuenta"), "50");
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->btnGuardarLentillas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("pedido electrónico"))) << r.Textos().join("|").toStdString();
  // The question was asked and accepted, so a missing purchase window comes from the refused save
  // and not from a No.
  EXPECT_EQ(Abierta<TfrmCompras_Pedidos>(), nullptr);
  EXPECT_TRUE(v->HayCambios()) << "the sale keeps what was typed";
}

// The list price includes the category's 21 %. When the tax comes from the sale's invoicing type,
// the price is converted so that the net amount stays the same, and the line also takes that
// type's rate and surcharge.
TEST_F(AsistenteLentillas, ByTheInvoicingTypesTaxAListPriceMovesToThatTax) {
  s.bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_IVA, FTP_REC_EQ) VALUES (77, 'Reducido', 10, 1)");
  // Type 77 is added after the session has started, so the lookup has to be read again before the
  // sale can use it.
  dmData->Lookup("cdsTiposFacturacion")->Refresh();
  TfrmVentas* v = Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  Poner(v->cdsDatos, "VTA_FAC_FTP_ID", 77);
  // A global setting, switched on only while the lens is chosen and off again before the checks,
  // so that a failed check cannot leave it on for other tests.
  IvaPorTipoCliente = true;
  ElegirEnBusqueda("ID", kCooper);
  QTest::mouseDClick(a->OD.txtIdProveedor, Qt::LeftButton);
  ElegirEnBusqueda("ID", kToric);
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  IvaPorTipoCliente = false;
  // 25.50 at the category's 21 % moved to 10 %: 25.50 × 110 / 121 = 23.18.
  EXPECT_EQ(Dinero(a->cdsLentillasOD, "VPR_PVP"), M("23.18"));
  EXPECT_EQ(Dinero(a->cdsLentillasOD, "VPR_IVA"), M("10"));
  EXPECT_EQ(Dinero(a->cdsLentillasOD, "VPR_REC_EQ"), M("1"));
}

// Adding a catalogue lens to an occupied eye first asks whether to remove the present one. No must
// leave the line and open nothing; Yes opens the product list, where 3101 is chosen to differ from
// the 3102 that the assistant had picked.
TEST_F(AsistenteLentillas, ACatalogueLensReplacesTheEyesLineOnlyWhenAskedAndPricesTheOrder) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  a->show();
  ASSERT_EQ(Filas(a->cdsLentillasOD), 1);
  const qint64 linea = a->cdsLentillasOD->FieldByName("ID_LINEA")->AsLargeInt();
  r.Respuestas({Respuesta::No});
  ASSERT_ALCANZABLE(a->OD.btnAnadir);
  QTest::mouseClick(a->OD.btnAnadir, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea eliminar la Lente de Contacto Derecha actual ?"));
  EXPECT_EQ(Abierta<TfrmProductos_Gestion>(), nullptr);
  EXPECT_EQ(a->cdsLentillasOD->FieldByName("ID_LINEA")->AsLargeInt(), linea);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->OD.btnAnadir, Qt::LeftButton);
  auto* l = Abierta<TfrmProductos_Gestion>();
  ASSERT_NE(l, nullptr);
  // Stays -1 if product 3101 is not listed. The ASSERT below then stops the test before a wrong
  // row is selected, and prints how many rows there were.
  int fila = -1;
  for (int i = 0; i < l->cdsDatos->RecordCount(); ++i)
    if (l->cdsDatos->ValueAt(i, 0).toLongLong() == 3101) fila = i;
  ASSERT_GE(fila, 0) << l->cdsDatos->RecordCount();
  l->gridResultats->SeleccionarFila(fila);
  l->btnSeleccionar->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Filas(a->cdsLentillasOD), 1) << r.Textos().join("|").toStdString();
  // The chosen product has replaced 3102, and the count above shows that it did not come in as a
  // second line.
  EXPECT_EQ(a->cdsLentillasOD->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3101);
  EXPECT_EQ(a->cdsLentillasOD->FieldByName("VPR_LEN_ID")->AsLargeInt(), a->IdLentillas);
  // The product's 24.00 and the left lens's 26.00.
  EXPECT_EQ(Dinero(a->cdsLentillas, "LEN_PVP"), M("50.00"));
}

// Sells a lens by its code to the left eye of a customer for whom the assistant opens with no
// lines, so whatever appears comes from the code.
TEST_F(AsistenteLentillas, ABarCodeAddsTheLensWithItsUnitsToTheEye) {
  Venta(kClienteOpt);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  a->show();
  r.AlDialogo([](QDialog* d) {
    auto* e = static_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
    e->txtDada->setFocus();
    // The product was seeded without a bar code; its id is typed and is accepted as the code.
    QTest::keyClicks(e->txtDada, "3103");
    QTest::keyClick(e->txtDada, Qt::Key_Return);
    return d->result();
  });
  ASSERT_ALCANZABLE(a->OI.btnCodigoBarras);
  QTest::mouseClick(a->OI.btnCodigoBarras, Qt::LeftButton);
  ASSERT_EQ(Filas(a->cdsLentillasOI), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(a->cdsLentillasOI->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3103);
  EXPECT_EQ(a->cdsLentillasOI->FieldByName("VPR_IZQUIERDO")->AsInteger(), 1);
  EXPECT_EQ(Filas(a->cdsLentillasOD), 0);
  // One unit at the catalogue price of 24, not the list's 26 for the same axis.
  EXPECT_EQ(Dinero(a->cdsLentillas, "LEN_PVP"), M("24.00"));
}

// Each order shows only its own lines, so the counts for both eyes tell which one is on screen.
// The first has both eyes, the second only the left, and the third none, which is why it is
// dropped on moving away.
TEST_F(AsistenteLentillas, OrdersOfOneSaleAreWalkedAndAnOrderWithoutLensesIsDroppedOnMoving) {
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr);
  a->show();
  const qint64 primera = a->IdLentillas;
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->btnAnadirLentillas, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea añadir otras Lentillas a la Venta ?"));
  EXPECT_NE(a->IdLentillas, primera);
  EXPECT_EQ(Filas(a->cdsLentillasOD), 0);
  ElegirEnBusqueda("ID", kCooper);
  // Choosing a supplier starts a line, which is enough to keep this second order when the optician
  // moves to another.
  QTest::mouseDClick(a->OI.txtIdProveedor, Qt::LeftButton);
  const qint64 segunda = a->IdLentillas;
  QTest::mouseClick(a->btnPrimero, Qt::LeftButton);
  EXPECT_EQ(a->IdLentillas, primera);
  EXPECT_EQ(Filas(a->cdsLentillasOD), 1);
  EXPECT_EQ(Filas(a->cdsLentillasOI), 1);
  QTest::mouseClick(a->btnUltimo, Qt::LeftButton);
  EXPECT_EQ(a->IdLentillas, segunda);
  EXPECT_EQ(Filas(a->cdsLentillasOD), 0);
  EXPECT_EQ(Filas(a->cdsLentillasOI), 1);
  // A third order left without lenses goes when the optician moves away.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->btnAnadirLentillas, Qt::LeftButton);
  // The empty order counts while it is on screen; only leaving it brings the number back to two,
  // in the assistant and in the sale's document.
  EXPECT_EQ(a->cdsLentillas->RecordCount(), 3);
  QTest::mouseClick(a->btnAnteriorLentillas, Qt::LeftButton);
  EXPECT_EQ(a->cdsLentillas->RecordCount(), 2);
  EXPECT_EQ(v->Documento().Lentillas()->RecordCount(), 2);
}

// Setting 0 puts the axis first and 1 the sphere first. The same order is expected in the edits of
// both eyes and in the text that describes the optometry.
TEST_F(AsistenteLentillas, ThePowerEditsFollowTheSettingsOrder) {
  for (int formato : {0, 1}) {
    SCOPED_TRACE(formato);
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FORMATO_ESF_CIL_EJE = ?", {formato});
    // The settings were read when the session started, so the changed row has to be loaded before
    // the next assistant is built.
    dmData->Config().Refrescar();
    TfrmVentas* v = Venta(kClienteOpt);
    auto* a = Abierta<TfrmVentas_As_LentesContactos>();
    ASSERT_NE(a, nullptr);
    a->show();
    QApplication::processEvents();
    for (auto* p : {&a->OD, &a->OI}) {
      EXPECT_EQ(p->txtEsfera->x() < p->txtEje->x(), formato == 1);
      EXPECT_LT(p->txtEje->x(), p->lblEje->x()) << "the degree sign follows the axis";
      // The cylinder must not be last in either order, so it is compared with whichever of axis
      // and sphere lies further right.
      EXPECT_LT(p->txtCilindro->x(), std::max(p->txtEje->x(), p->txtEsfera->x()));
    }
    const QString texto = a->lblOD_Optometria->text();
    EXPECT_EQ(texto.indexOf("ESFERA") < texto.indexOf("EJE"), formato == 1) << texto.toStdString();
    a->CerrarConfirmando(false, false);
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The sale is opened with type 4, which does not start the contact-lens assistant by itself, so
// the way in is the sale's button for a new product and the question about its kind.
TEST_F(AsistenteLentillas, TheSalesNewProductButtonOpensTheAssistantForContactLenses) {
  TfrmVentas* v = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  QApplication::processEvents();
  ASSERT_EQ(Abierta<TfrmVentas_As_LentesContactos>(), nullptr);
  // Queued before the click, since the window that asks for the kind of product opens while the
  // click is being handled.
  r.AlDialogo([](QDialog* d) {
    auto* t = static_cast<TfrmVentas_TipoProducto*>(d);
    QTest::mouseClick(t->btnLentillas, Qt::LeftButton);
    return d->result();
  });
  ASSERT_ALCANZABLE(Control<QToolButton>(v, "btnProd_Nuevo"));
  QTest::mouseClick(Control<QToolButton>(v, "btnProd_Nuevo"), Qt::LeftButton);
  auto* a = Abierta<TfrmVentas_As_LentesContactos>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  // Reached this way, the assistant still takes the customer's latest keratometry and fills the
  // right eye.
  EXPECT_EQ(Filas(a->cdsLentillasOD), 1);
}

}  // namespace
