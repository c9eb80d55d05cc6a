// A database just made by the creation command sells on its first day: the examination's sale
// button opens a sale, the lens without stock waits to be ordered, the amount on account goes
// into the shop's till without choosing one, and the invoice takes the year's series.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "sales/Encargos_Gestion.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas.h"
#include "tests/sales/VentanaVentaPrueba.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// PrintTo sits in the namespace of QString so that GoogleTest finds it by argument-dependent
// lookup. With it, a failed EXPECT_EQ on two strings shows quoted text instead of GoogleTest's
// generic dump of the object.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Both ids are set by hand in the inserts, so later queries can name the customer and the lens
// without reading generated keys back.
constexpr qint64 kCliente = 501;
constexpr qint64 kLente = 3101;

// SetUp seeds the rows and the global state the windows read, the helpers drive those windows as a
// user would, and TearDown closes them before the modules go. Window actions are checked mostly by
// querying the database afterwards, so a test passes only if the values were really stored.
class PrimeraVenta : public ::testing::Test {
 protected:
  void SetUp() override {
    // setPath affects only QSettings objects created later, so it comes before the session starts
    // and before any window opens.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The lowest company id is the shop for the whole test; each seeded row carries it.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // What the shop types in before its first sale: a customer, the examination and a lens
    // of the catalogue made to order by a lens maker of the first-day rows (supplier 100).
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    // The right eye gets cylinder -1 and the left -0.5. The second test expects that -1 to turn up
    // in the right lens, so the two must change together.
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_OD_CILINDRO, OPT_OD_LEJOS, "
                  "OPT_OI_CILINDRO, OPT_OI_LEJOS) VALUES (7001, ?, ?, ?, -1, 0.5, -0.5, 1)",
                  {optica, kCliente, QDateTime(QDate::currentDate(), QTime(10, 0))});
    // The figures come back in the assertions: 55 as the price and invoice total, 25 as the cost,
    // supplier 100 and group 2 as the board's filter. No stock row is added, which is what makes
    // the lens one to order.
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_PVC, "
                  "PRD_IVA) VALUES (?, ?, 2, 100, 'Lente Pedido', 'L-1', 55, 25, 21)",
                  {kLente, optica});
    // A fatal failure here leaves SetUp at once and skips the test body, but TearDown still runs,
    // with both module pointers still null.
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area, the record windows are looked for among the top-level widgets, which is
    // where the helpers and TearDown search.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPLEADOS").toLongLong();
    NivelSeguridad = 5;
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    // The global only borrows the pointer. rutinas_ owns the module, which must outlive the
    // windows that use it.
    dmProductos_Rutinas = rutinas_.get();
    RegistrarVentanasVentas();
    RegistrarVentanasCompras();
    RegistrarVentanasProductos();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // No event loop is running to carry out deleteLater, so the pending deletions are forced here,
    // while the modules the windows may use still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // These hooks and globals outlive the fixture, so they are put back for the next test.
    Servicios().Compras = TServiciosCompras{};
    VaciarAperturas();
    rutinas_.reset();
    modulo_.reset();
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // Pending events are handled first, so a window that has just been asked to open can appear. The
  // first visible window of type T is returned, or null; a hidden one does not count.
  template <class T>
  static T* Abierta() {
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }

  // The sale of the examination, opened by its button; the assistant it opens, when asked.
  TfrmVentas* VentaDeLaOptometria() {
    auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
    if (!c) return nullptr;
    // The customer has a single examination, so row 0 is the one with id 7001.
    c->grdOptometrias->SeleccionarFila(0);
    QTest::keyClick(c->grdOptometrias->Vista(), Qt::Key_Return);
    auto* o = Abierta<TfrmClientes_Optometria>();
    if (!o) return nullptr;
    // EXPECT is used because an ASSERT macro needs a function returning void; failures that must
    // stop the test are reported as null instead.
    EXPECT_TRUE(o->btnVentaGafas->isVisible() && o->btnVentaGafas->isEnabled());
    QTest::mouseClick(o->btnVentaGafas, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfrmVentas* v = nullptr;
    // Unlike Abierta, this search accepts a hidden sale, which is why the tests call show() before
    // working on it. If there were several, the last one found would win.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmVentas*>(w)) v = x;
    return v;
  }
  static void Pestana(TfrmEncargos_Gestion* e, int i) {
    QTabBar* bar = e->tabEncargos->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QApplication::processEvents();
  }
  // Clicks the sale's row on the board's active tab; false when the tab does not hold it.
  static bool Fila(TfrmEncargos_Gestion* e, qint64 venta) {
    // The grid and the dataset both belong to the active tab, so Pestana must have selected the
    // right one before this is called. A dataset that is not open counts as not holding the sale.
    TGridDatos* g = e->Grid(e->PestanaActiva());
    TClientDataSet* ds = e->DatosActivos();
    if (!ds->Active()) return false;
    const int c = ds->FieldByName("VTA_ID")->Index();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, c).toLongLong() == venta) {
        // The dataset row is turned into a model index, then into a rectangle. visualRect answers
        // in viewport coordinates, so the click goes to the viewport and not to the view itself.
        const QRect rect = g->Vista()->visualRect(g->Modelo()->IndiceDeFila(r, g->Columna("VTA_ID")));
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
        return true;
      }
    return false;
  }

  // Members are destroyed in reverse order, so the settings directory, declared first, is removed
  // last, after the session has ended.
  QTemporaryDir ajustes_;
  TSesionPrueba s;
  // The message texts gathered here are appended to many assertions, so a failure shows what the
  // program told the user.
  TRespondedorPrueba r;
  qint64 optica = 0;
  std::unique_ptr<TdmTMP> modulo_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
};

TEST_F(PrimeraVenta, FromTheExaminationASaleIsMadeItsLensWaitsToBeOrderedAndItIsPaidAndInvoiced) {
  TfrmVentas* v = VentaDeLaOptometria();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_PRESUPUESTO")->AsInteger(), 0) << "a sale, not a quotation";
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_VENTA")->AsInteger(), 1);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), 7001);
  // The assistant opened for the pair is not needed for this lens alone.
  if (auto* a = Abierta<TfrmVentas_As_Gafas>()) {
    a->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ASSERT_NE(v->AnadirProducto(kLente, 1), nullptr) << r.Textos().join("|").toStdString();
  // Post ends the edit of the new line before the payment is typed and the sale is saved.
  v->Documento().Lineas()->Post();
  v->show();
  // 50 is less than the price of 55, so this is a part payment and the sale keeps 5 outstanding.
  Teclear(Control<TWzEditAvancat>(v, "txtACuenta"), "50");
  EXPECT_EQ(Control<TWzLookupComboAvancat>(v, "cmbCuenta")->currentText(), "Caja Principal") << "the shop's till, nothing to choose";
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 venta = v->Clave();
  ASSERT_GT(venta, 0) << r.Textos().join("|").toStdString();
  // The join also demands that the account belong to the sale's own company. With a till of
  // another shop, or none, no row comes back and the comparison fails.
  EXPECT_EQ(Valor("SELECT C.CUE_ALIAS || ' ' || CAST(V.VTA_A_CTA_IMPORTE AS VARCHAR(20)) FROM VT_VENTAS V "
                  "JOIN CX_CUENTAS C ON C.CUE_ID = V.VTA_A_CTA_CUE_ID WHERE V.ID = ? AND C.CUE_EMP_ID = V.ID_EMPRESA",
                  {venta}).toString(),
            "Caja Principal 50.00")
      << r.Textos().join("|").toStdString();
  // Without stock the lens is to be ordered: the job board's "Pedir" holds it under its maker.
  EXPECT_EQ(Valor("SELECT VPR_PEDIR FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PRD_ID = ?", {venta, kLente}).toInt(), 1);
  // Supplier and group are those of the seeded product. A count of exactly 1 rules out a job that
  // is missing as well as one listed twice.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_Encargos_PtePedir(?) WHERE VTA_ID = ? AND VPR_PRV_ID = 100 AND VPR_PRG_ID = 2",
                  {optica, venta}).toInt(),
            1);

  // The first invoice of the year in the year's series.
  r.Respuestas({Respuesta::Si});
  FacturarEnLaVenta(v);
  // With no invoice MAX is null, and COALESCE turns it into -1, so the next check fails clearly.
  const qint64 factura = Valor("SELECT COALESCE(MAX(FAC_ID), -1) FROM VT_FACTURA").toLongLong();
  ASSERT_GT(factura, 0) << r.Textos().join("|").toStdString();
  // The number is F, the current year, a slash and five digits: in 2030 it would be F2030/00001.
  EXPECT_EQ(Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(),
            QString("F%1/00001").arg(QDate::currentDate().year()));
  // The total is the full 55: the 50 already paid is not taken off, and the 21 of PRD_IVA is not
  // added on top.
  EXPECT_EQ(Valor("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(),
            "55.00");
}

// The lens chosen in the assistant and repriced by a typed power keeps its catalogue price
// and cost; the job waits on the board's first tab, whose order and delivery note carry
// that cost.
TEST_F(PrimeraVenta, TheAssistantsCatalogueLensReachesTheOrderAndTheDeliveryNoteAtItsCost) {
  TfrmVentas* v = VentaDeLaOptometria();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  // The assistant may already have opened with the sale; otherwise its button is used, so both
  // ways lead to the same window.
  if (!a) {
    QToolButton* asistente = Control<QToolButton>(v, "btnAsistente");
    ASSERT_ALCANZABLE(asistente);
    QTest::mouseClick(asistente, Qt::LeftButton);
    a = Abierta<TfrmVentas_As_Gafas>();
  }
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  QTest::mouseClick(a->OD.btnAnadir, Qt::LeftButton);
  auto* l = Abierta<TfrmProductos_Gestion>();
  ASSERT_NE(l, nullptr);
  // The lens has neither stock nor powers: the optician clears those filters and seeks it.
  if (l->chkStock->isChecked()) l->chkStock->click();
  for (QLineEdit* e : {l->txtCilDesde, l->txtCilHasta, l->txtEsfDesde, l->txtEsfHasta}) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
  }
  // Keyboard focus takes effect only in the active window, so the list is activated before the
  // model is typed.
  QApplication::setActiveWindow(l);
  l->txtModelo->setFocus();
  QTest::keyClicks(l->txtModelo, "L-1");
  QTest::keyClick(l->txtModelo, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  l->gridResultats->SeleccionarFila(0);
  l->btnSeleccionar->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TClientDataSet* od = a->cdsLentesOD;
  ASSERT_EQ(od->RecordCount(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(od->FieldByName("VPR_CRIS_CILINDRO")->AsFloat(), -1) << "the examination's prescription";
  // Typing a new cylinder makes the assistant price the lens again. The power must change from -1
  // to -2 while price 55 and cost 25 stay as in the catalogue.
  Teclear(a->OD.txtCilindro, "-2");
  EXPECT_EQ(od->FieldByName("VPR_CRIS_CILINDRO")->AsFloat(), -2);
  EXPECT_EQ(od->FieldByName("VPR_PVP_SIN_SUPLEMENTOS")->AsMoney(), Money(55));
  EXPECT_EQ(od->FieldByName("VPR_PVO")->AsMoney(), Money(25));
  QTest::mouseClick(a->btnGuardarGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The assistant being gone shows that it accepted the pair; had it stayed open, the messages
  // would say why.
  ASSERT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr) << r.Textos().join("|").toStdString();
  v->show();
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 venta = v->Clave();
  ASSERT_GT(venta, 0) << r.Textos().join("|").toStdString();
  // One string checks three things on the saved line: cost 25.00, total 55.00 and the mark 1 for
  // ordering.
  EXPECT_EQ(Valor("SELECT CAST(VPR_PVO AS VARCHAR(20)) || ' ' || CAST(VPR_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || VPR_PEDIR "
                  "FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PRD_ID = ?",
                  {venta, kLente}).toString(),
            "25.00 55.00 1");

  // The board's "Pedir" tab holds the job; its order and then its delivery note are saved.
  ASSERT_TRUE(AbrirVentana("actVentas_SeguimientoEncargos"));
  TfrmEncargos_Gestion* e = nullptr;
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if (auto* x = dynamic_cast<TfrmEncargos_Gestion*>(g)) e = x;
  ASSERT_NE(e, nullptr);
  Pestana(e, 0);
  EXPECT_EQ(e->tabEncargos->tabText(0), "Pedir");
  ASSERT_TRUE(Fila(e, venta));
  QTest::mouseClick(e->btnPedir, Qt::LeftButton);
  auto* pedido = Abierta<TfrmCompras_Pedidos>();
  ASSERT_NE(pedido, nullptr) << r.Textos().join("|").toStdString();
  QTest::mouseClick(pedido->btnGuardar, Qt::LeftButton);
  // The order line points to its sale line through PLI_VPR_ID, so this also proves that the two
  // are linked.
  EXPECT_EQ(Valor("SELECT CAST(L.PLI_PVC AS VARCHAR(20)) FROM CO_PED_LINEAS L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ?",
                  {venta}).toString(),
            "25.00")
      << r.Textos().join("|").toStdString();
  pedido->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Once its order is saved the job is looked for on the second tab, where it can be received.
  Pestana(e, 1);
  ASSERT_TRUE(Fila(e, venta));
  QTest::mouseClick(e->btnRecibir, Qt::LeftButton);
  auto* albaran = Abierta<TfrmCompras_Albaran>();
  ASSERT_NE(albaran, nullptr) << r.Textos().join("|").toStdString();
  QApplication::setActiveWindow(albaran);
  albaran->txtNumero->setFocus();
  QTest::keyClicks(albaran->txtNumero, "A-1");
  QTest::mouseClick(albaran->btnGuardar, Qt::LeftButton);
  // The path runs from delivery line to order line to sale line. A missing link at either step
  // gives no row, so the cost of 25.00 is found only if the whole chain was stored.
  EXPECT_EQ(Valor("SELECT CAST(A.ALI_PVC AS VARCHAR(20)) FROM CO_ALB_LINEAS A JOIN CO_PED_LINEAS L ON L.PLI_ID = A.ALI_PLI_ID "
                  "JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID WHERE P.VPR_VTA_ID = ?",
                  {venta}).toString(),
            "25.00")
      << r.Textos().join("|").toStdString();
}

}  // namespace
