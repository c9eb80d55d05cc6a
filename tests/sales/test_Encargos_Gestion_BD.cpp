// The job board driven like a person: tabs and their buttons, the shop filter, the marks
// that move a job to the next tab, the level refusals, the job-ready mail on the local SMTP
// server and the CSV export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <set>
#include <tuple>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "report/Preview.h"
#include "sales/Encargos_Gestion.h"
#include "sales/Factura.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Ventas_Gest_Ventas.h"
#include "sales/Ventanas_Ventas.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorSmtp.h"
#include "tests/support/SesionPrueba.h"

namespace {

using TLlamada = std::tuple<QString, qint64, qint64, qint64>;

// Tests work the board through mouse clicks and keys, then check both what it lists and what
// reached the database. Purchasing is replaced by functions that note the call in llamadas and
// open nothing, so a test can check which sale, supplier and group a button asks for. The walk
// through every tab puts the real purchasing windows back.
class Encargos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where native settings are files, they go to a temporary directory. Windows then start
    // without a stored layout and leave the user's own settings alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // The second shop's id is set well apart from the one read above; it exists so that the filter
    // has something to leave out.
    otra = optica + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {otra});
    // These values come back in the job-ready mail: the address as sender, the rest as the closing
    // lines of its body.
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Sol', EMP_E_MAIL = 'tienda@sol.test', "
                  "EMP_TELF_1 = '911222333', EMP_DIRECCION = 'Calle Mayor 1', EMP_CODIGO_POSTAL = '28001', "
                  "EMP_POBLACION = 'Madrid' WHERE ID = ?", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_EMAIL) "
                  "VALUES (500, ?, 'Ana', 'Ruiz', 'ana@cliente.test')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_EMAIL) "
                  "VALUES (501, ?, 'Luis', 'Gil', 'luis@cliente.test')", {optica});
    // Client 502 has no e-mail, unlike 500 and 501: the case in which processing a job must not
    // ask about notifying.
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (502, ?, 'Eva', 'Sanz')", {optica});
    // Sets the level needed for stock work to 4. The tests run at 5, and the refusal test drops to
    // 3, just under it.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_STOCK_MODIFICAR_NIV_ID = 4");
    ASSERT_TRUE(s.Iniciar());
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    dmProductos_Rutinas = rutinas_.get();
    // NivelSeguridad is shared by the whole program, so the earlier value is kept here and put
    // back in TearDown.
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // Emptied before registering, so the windows that can be opened are those of sales, whatever
    // an earlier test left registered.
    VaciarAperturas();
    RegistrarVentanasVentas();
    // A reference to the shared services, not a copy: the assignments below change what the board
    // calls.
    auto& c = Servicios().Compras;
    // A recorded call holds the name, the main id (sale, order or delivery note), the supplier and
    // the group, with 0 where the call has none. These functions keep a pointer to the fixture, so
    // TearDown has to remove them before it is destroyed. Returning nullptr tells the board that
    // no window was opened.
    c.PedirProductosVenta = [this](QWidget*, qint64 v, qint64 p, qint64 g, std::function<void()>) -> QWidget* {
      llamadas.emplace_back("PedirProductosVenta", v, p, g);
      return nullptr;
    };
    c.PedirProductosPendientes = [this](QWidget*, qint64 p, qint64 g, std::function<void()>) -> QWidget* {
      llamadas.emplace_back("PedirProductosPendientes", 0, p, g);
      return nullptr;
    };
    c.RecibirPedido = [this](QWidget*, qint64 ped, std::function<void()>) -> QWidget* {
      llamadas.emplace_back("RecibirPedido", ped, 0, 0);
      return nullptr;
    };
    c.RecibirPedidosPendientes = [this](QWidget*, qint64 p, qint64 g, std::function<void()>) -> QWidget* {
      llamadas.emplace_back("RecibirPedidosPendientes", 0, p, g);
      return nullptr;
    };
    c.DevolverAlbaran = [this](QWidget*, qint64 alb) -> QWidget* {
      llamadas.emplace_back("DevolverAlbaran", alb, 0, 0);
      return nullptr;
    };
  }
  // Windows go first and the modules they may use go last. Cards are closed before lists, then the
  // pending deletions are run, and the services and modules are released after that.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // Objects marked with deleteLater wait for an event loop to destroy them. Running those events
    // here makes the closed windows disappear while the modules are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Empty services replace the recorders, which point to this fixture and would outlive it.
    Servicios().Compras = TServiciosCompras{};
    VaciarAperturas();
    rutinas_.reset();
    modulo_.reset();
    NivelSeguridad = nivelPrevio_;
  }

  // The same amounts as in the other tests, 100 with 60 paid, leave 40 pending. The client
  // defaults to 500, who has an e-mail, and extra runs as a later update, so it can replace any of
  // the inserted values.
  void Venta(qint64 id, qint64 emp, qint64 cliente = 500, const QString& extra = {}) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, "
                  "VTA_A_CTA_IMPORTE) VALUES (?, ?, ?, 1, 1, CURRENT_DATE, 100, 60)", {id, emp, cliente});
    if (!extra.isEmpty()) s.bd.Ejecutar(QString("UPDATE VT_VENTAS SET %1 WHERE ID = ?").arg(extra), {id});
  }
  void Linea(qint64 id, qint64 venta, qint64 prv, int grupo, int pedir = 1) {
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRV_ID, VPR_PRG_ID) "
                  "VALUES (?, ?, ?, ?, ?, ?)", {id, optica, venta, pedir, prv, grupo});
  }
  // Supplier 100, group 1 and the number P-1 are fixed, so the sale line passed in should be of
  // that supplier and group. Calling it again with the same ped adds a line to the same order.
  void Pedido(qint64 ped, qint64 pli, qint64 linea) {
    s.bd.Ejecutar("UPDATE OR INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO) "
                  "VALUES (?, ?, 100, 1, 'P-1') MATCHING (PED_ID)", {ped, optica});
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_VPR_ID, PLI_PRG_ID) VALUES (?, ?, ?, 1)", {pli, ped, linea});
  }
  // The third argument links the delivery note to an order line, not to a sale line, so Pedido has
  // to be called first with that pli.
  void Albaran(qint64 alb, qint64 ali, qint64 pli) {
    s.bd.Ejecutar("UPDATE OR INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID) VALUES (?, ?, 100, 1) "
                  "MATCHING (ALB_ID)", {alb, optica});
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PLI_ID, ALI_UNIDADES) VALUES (?, ?, ?, 1)", {ali, alb, pli});
    // The line's unit enters through its entry: that is what receives the order line.
    s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, ?, ?, ?, 1)",
                  {ali, optica, alb, ali});
  }
  // One job on each tab of the current shop, and one of another shop still to order.
  void Cadena() {
    // Three pairs of supplier and group, (100, 1), (100, 2) and (200, 1), so this one sale fills
    // three rows of the first tab.
    Venta(1, optica); Linea(11, 1, 100, 1); Linea(12, 1, 100, 2); Linea(13, 1, 200, 1);
    Venta(2, optica); Linea(21, 2, 100, 1); Pedido(50, 501, 21);
    Venta(3, optica); Linea(31, 3, 100, 1); Pedido(51, 511, 31); Albaran(70, 701, 511);
    // Sales 4 and 5 have no lines: the processed date alone takes one to Entregar, and the
    // delivery date with 40 pending takes the other to Cobrar.
    Venta(4, optica, 500, "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE");
    Venta(5, optica, 500, "VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE");
    Venta(6, otra); Linea(61, 6, 100, 1);
  }

  // Opens the board by its action name, as the menu would, and returns the first board among the
  // open lists. A test that needs a fresh one must close and destroy the earlier board first.
  // Callers check for nullptr, since a fatal assertion cannot be used here.
  TfrmEncargos_Gestion* Abrir() {
    EXPECT_TRUE(AbrirVentana("actVentas_SeguimientoEncargos"));
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* e = dynamic_cast<TfrmEncargos_Gestion*>(l)) return e;
    return nullptr;
  }
  // Clicks the tab itself instead of setting the index, so the board goes through the same change
  // of tab as with a user. Other tabs are not read until shown, so rows are to be looked at or
  // clicked after this call.
  void Pestana(TfrmEncargos_Gestion* e, int i) {
    QTabBar* bar = e->tabEncargos->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QApplication::processEvents();
  }
  // Sales listed on the active tab, in the dataset's order.
  static std::vector<qint64> Ventas(TfrmEncargos_Gestion* e) {
    std::vector<qint64> v;
    TClientDataSet* ds = e->DatosActivos();
    // A dataset that is not open also gives an empty list, so an empty result does not by itself
    // prove that the tab was read.
    if (!ds->Active()) return v;
    const int c = ds->FieldByName("VTA_ID")->Index();
    // One entry per row, not per sale: sale 1 of Cadena comes back as 1, 1, 1.
    for (int r = 0; r < ds->RecordCount(); ++r) v.push_back(ds->ValueAt(r, c).toLongLong());
    return v;
  }
  // Clicks the row of the sale on the active tab (with Ctrl to add it to the selection).
  // With a supplier, the sale's row of that supplier.
  static void Fila(TfrmEncargos_Gestion* e, qint64 venta, bool anadir = false, qint64 proveedor = 0) {
    TGridDatos* g = e->Grid(e->PestanaActiva());
    TClientDataSet* ds = e->DatosActivos();
    const int c = ds->FieldByName("VTA_ID")->Index();
    // The supplier field is used only when a supplier is given, so tabs without that column can be
    // searched by sale alone.
    TField* prv = ds->FindField("VPR_PRV_ID");
    // The first matching row wins. For sale 1 with supplier 100, which has two rows, that is
    // whichever comes first in the dataset.
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, c).toLongLong() == venta && (!proveedor || ds->ValueAt(r, prv->Index()).toLongLong() == proveedor)) {
        // The dataset's row number is turned into the grid's own index before asking for its
        // rectangle, since the row's place on screen is the view's affair.
        const QRect rect = g->Vista()->visualRect(g->Modelo()->IndiceDeFila(r, g->Columna("VTA_ID")));
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, anadir ? Qt::ControlModifier : Qt::NoModifier,
                          rect.center());
        QApplication::processEvents();
        return;
      }
    // A non-fatal failure: the test goes on with the selection it had, so later errors may follow
    // from this one.
    ADD_FAILURE() << "sale " << venta << " not on the tab";
  }
  static void Pulsar(QToolButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The optional buttons visible on the active tab.
  static std::set<QString> Visibles(TfrmEncargos_Gestion* e) {
    // isVisibleTo asks whether the button would show if the board did, so the result does not
    // depend on the window being on screen. Names are returned in a set to compare without regard
    // to order. Buttons outside this list, such as the print and export ones, are not checked.
    std::set<QString> v;
    for (QToolButton* b : {e->btnPedir, e->btnPedirTodos, e->btnTransferencia, e->btnRecibir, e->btnRecibirTodos,
                           e->btnValidar, e->btnEditar_Pedido, e->btnProcesar, e->btnEditar_Albaran, e->btnDevolver,
                           e->btnEntregar, e->btnCobrar, e->btnImposibleCobrar, e->btnNoSeguimiento})
      if (b->isVisibleTo(e)) v.insert(b->objectName());
    return v;
  }
  // Home picks the first entry of the shop filter, which must be the one for all shops. A
  // keystroke is used so that the board reacts as it does to a user.
  void TodasLasOpticas(TfrmEncargos_Gestion* e) {
    e->cmbOptica->setFocus();
    QTest::keyClick(e->cmbOptica, Qt::Key_Home);
    QApplication::processEvents();
    ASSERT_EQ(e->cmbOptica->currentText(), "(Todas)");
  }

  // Declared first and so destroyed last: the directory stays until the other members are gone.
  QTemporaryDir ajustes_;
  int nivelPrevio_ = 0;
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0, otra = 0;
  // Calls add up over the whole test; clear it between clicks to check one button at a time.
  std::vector<TLlamada> llamadas;
  std::unique_ptr<TdmTMP> modulo_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
};

// Finds the first visible top-level window of type T, or nullptr. The cast accepts derived
// classes, so Ventana<TfrmFicha> finds a card of any kind; with several open, which one comes back
// is not fixed, and a more precise type is needed.
template <class T>
T* Ventana() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<T*>(w); f && f->isVisible()) return f;
  return nullptr;
}

TEST_F(Encargos, EachTabListsItsJobsWithItsButtons) {
  Cadena();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->windowTitle(), QString::fromUtf8("Gestión de Encargos"));
  // The filter starts on the session's shop, which is why sale 6 is missing until all shops are
  // chosen.
  EXPECT_EQ(e->cmbOptica->currentData().toLongLong(), optica);
  EXPECT_EQ(e->PestanaActiva(), 0);
  struct Caso {
    int pestana;
    const char* caption;
    std::vector<qint64> ventas;
    std::set<QString> botones;
  };
  // Expected sales are given per row, with buttons as a full set: an extra visible button fails
  // the case as much as a missing one.
  const Caso casos[] = {
      {0, "Pedir", {1, 1, 1}, {"btnPedir", "btnPedirTodos", "btnNoSeguimiento"}},
      {1, "Recepción", {2}, {"btnRecibir", "btnRecibirTodos", "btnEditar_Pedido", "btnNoSeguimiento"}},
      {2, "Taller", {3}, {"btnProcesar", "btnEditar_Albaran", "btnDevolver", "btnNoSeguimiento"}},
      {3, "Entregar", {4}, {"btnEditar_Albaran", "btnDevolver", "btnEntregar"}},
      {4, "Cobrar", {5}, {"btnCobrar", "btnImposibleCobrar"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caption);
    Pestana(e, c.pestana);
    EXPECT_EQ(e->tabEncargos->tabText(c.pestana), QString::fromUtf8(c.caption));
    EXPECT_EQ(Ventas(e), c.ventas);
    EXPECT_EQ(Visibles(e), c.botones);
    // The footer counts rows, so the first tab says "Encargos 3" although its three rows belong to
    // one sale.
    EXPECT_EQ(e->Cuenta(c.pestana), QString("Encargos %1").arg(c.ventas.size()));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e->Datos(i)->Active(), i == c.pestana);  // only the tab shown is read
  }
  // All shops: the other shop's job, and the transfer buttons, shown and off until transfers exist.
  Pestana(e, 0);
  TodasLasOpticas(e);
  EXPECT_EQ(Ventas(e), (std::vector<qint64>{1, 1, 1, 6}));
  EXPECT_TRUE(e->btnTransferencia->isVisibleTo(e));
  EXPECT_FALSE(e->btnTransferencia->isEnabled());
  Pestana(e, 1);
  EXPECT_TRUE(e->btnValidar->isVisibleTo(e));
  EXPECT_FALSE(e->btnValidar->isEnabled());
}

TEST_F(Encargos, OrderingAndReceivingOpenOneWindowPerSupplierAndGroup) {
  Cadena();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  // A single row is clicked, yet the order button must cover the whole sale: the three calls
  // expected below are one for each supplier and group of sale 1.
  Fila(e, 1);
  Pulsar(e->btnPedir);
  // Compared as a set because the order in which the windows are asked for does not matter here.
  std::set<TLlamada> pedidos(llamadas.begin(), llamadas.end());
  EXPECT_EQ(pedidos, (std::set<TLlamada>{{"PedirProductosVenta", 1, 100, 1}, {"PedirProductosVenta", 1, 100, 2},
                                         {"PedirProductosVenta", 1, 200, 1}}));
  // Everything pending from the row's supplier, in every shop.
  llamadas.clear();
  // Now the supplier of the clicked row decides. Supplier 100 has pending lines in groups 1 and 2,
  // hence two calls, and 200 is left out. The sale is passed as 0, since the request is not tied
  // to one.
  Fila(e, 1, false, 100);
  Pulsar(e->btnPedirTodos);
  pedidos = std::set<TLlamada>(llamadas.begin(), llamadas.end());
  EXPECT_EQ(pedidos, (std::set<TLlamada>{{"PedirProductosPendientes", 0, 100, 1}, {"PedirProductosPendientes", 0, 100, 2}}));
  llamadas.clear();
  Fila(e, 1, false, 200);
  Pulsar(e->btnPedirTodos);
  EXPECT_EQ(llamadas, (std::vector<TLlamada>{{"PedirProductosPendientes", 0, 200, 1}}));
  llamadas.clear();
  Pestana(e, 1);
  Fila(e, 2);
  // Both buttons act on the same selected row: the first asks for its order, 50, and the second
  // for whatever is pending from supplier 100 in group 1.
  Pulsar(e->btnRecibir);
  Pulsar(e->btnRecibirTodos);
  EXPECT_EQ(llamadas, (std::vector<TLlamada>{{"RecibirPedido", 50, 0, 0}, {"RecibirPedidosPendientes", 0, 100, 1}}));
  llamadas.clear();
  Pestana(e, 2);
  Fila(e, 3);
  r.Respuestas({});
  Pulsar(e->btnDevolver);
  EXPECT_EQ(llamadas, (std::vector<TLlamada>{{"DevolverAlbaran", 70, 0, 0}}));
}

TEST_F(Encargos, BelowTheStockLevelOrderingReceivingAndReturningAreRefused) {
  Cadena();
  // One below the 4 configured in SetUp, and set before the board opens.
  NivelSeguridad = 3;
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  struct Caso {
    int pestana;
    qint64 venta;
    // A pointer to member lets one loop press different buttons of the same board.
    QToolButton* TfrmEncargos_Gestion::*boton;
    const char* mensaje;
  };
  const Caso casos[] = {
      {0, 1, &TfrmEncargos_Gestion::btnPedir, "No tiene permisos para hacer Pedidos"},
      {0, 1, &TfrmEncargos_Gestion::btnPedirTodos, "No tiene permisos para hacer Pedidos"},
      {1, 2, &TfrmEncargos_Gestion::btnRecibir, "No tiene permisos para hacer Albaranes"},
      {1, 2, &TfrmEncargos_Gestion::btnRecibirTodos, "No tiene permisos para hacer Albaranes"},
      {2, 3, &TfrmEncargos_Gestion::btnDevolver, "No tiene permisos para hacer Albaranes"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    Pestana(e, c.pestana);
    Fila(e, c.venta);
    const size_t antes = r.Mensajes().size();
    Pulsar(e->*c.boton);
    // Exactly one new message per click, compared with the count taken before it, so a message
    // from an earlier case cannot satisfy this one.
    ASSERT_EQ(r.Mensajes().size(), antes + 1);
    EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8(c.mensaje));
  }
  EXPECT_TRUE(llamadas.empty());
  // Skipping the follow-up needs no stock level.
  Pestana(e, 0);
  Fila(e, 1);
  // Accepts the confirmation. The mark is on the sale, so its three rows leave the tab together.
  r.Respuestas({Respuesta::Si});
  Pulsar(e->btnNoSeguimiento);
  EXPECT_EQ(s.bd.Valor("SELECT VTA_ENCARGO_NO_SEGUIMIENTO FROM VT_VENTAS WHERE ID = 1").toInt(), 1);
  EXPECT_TRUE(Ventas(e).empty());
}

// The marks change the sale: they need the board's right to change, whatever the level.
TEST_F(Encargos, WithoutTheRightToChangeNoMarkIsWritten) {
  Venta(1, optica); Linea(11, 1, 100, 1);
  // A sale with no lines has nothing to order or receive, so it starts in the workshop tab.
  Venta(3, optica);
  Venta(4, optica, 500, "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE");
  Venta(5, optica, 500, "VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE");
  const TProveedorDerechos previo = ProveedorDerechosAccion();
  // Grants every right except the one to change. The board takes its rights while opening, so the
  // provider can be put back straight after Abrir and the refusals below still hold. It is put
  // back before the assertion, which could otherwise leave the next tests without the right.
  ProveedorDerechosAccion() = [] {
    TDerechos d = TDerechos::Todos();
    d.Modificar = false;
    return d;
  };
  TfrmEncargos_Gestion* e = Abrir();
  ProveedorDerechosAccion() = previo;
  ASSERT_NE(e, nullptr);
  struct Caso {
    int pestana;
    qint64 venta;
    QToolButton* TfrmEncargos_Gestion::*boton;
  };
  const Caso casos[] = {{0, 1, &TfrmEncargos_Gestion::btnNoSeguimiento},
                        {2, 3, &TfrmEncargos_Gestion::btnProcesar},
                        {3, 4, &TfrmEncargos_Gestion::btnEntregar},
                        {4, 5, &TfrmEncargos_Gestion::btnImposibleCobrar}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pestana);
    Pestana(e, c.pestana);
    Fila(e, c.venta);
    const size_t antes = r.Mensajes().size();
    Pulsar(e->*c.boton);
    ASSERT_EQ(r.Mensajes().size(), antes + 1);
    EXPECT_EQ(r.Mensajes().back().texto, "No tiene permisos para Modificar");
    // The row is still there after the refusal; the queries at the end check that the database was
    // not changed either.
    EXPECT_EQ(Ventas(e), std::vector<qint64>{c.venta});
  }
  EXPECT_EQ(s.bd.Valor("SELECT VTA_ENCARGO_NO_SEGUIMIENTO FROM VT_VENTAS WHERE ID = 1").toInt(), 0);
  EXPECT_TRUE(s.bd.Valor("SELECT VTA_ENCARGO_FECHA_PROCESADO FROM VT_VENTAS WHERE ID = 3").isNull());
  EXPECT_TRUE(s.bd.Valor("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = 4").isNull());
  EXPECT_EQ(s.bd.Valor("SELECT VTA_IMPOSIBLE_COBRAR FROM VT_VENTAS WHERE ID = 5").toInt(), 0);
}

TEST_F(Encargos, ProcessingThreeJobsWhenTheMailFailsOnTheSecond) {
  TServidorSmtp servidor;
  // This shop's mail goes to the local server, which keeps what it receives.
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_SERVIDOR = '127.0.0.1', EMP_SMTP_PUERTO = ? WHERE ID = ?",
                {servidor.Puerto(), optica});
  // The other shop points to a port where the test's server is not listening, so the mail of sale
  // 2 fails while those of sales 1 and 3 can arrive.
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_SERVIDOR = '127.0.0.1', EMP_SMTP_PUERTO = ?, EMP_E_MAIL = 'otra@sol.test' "
                "WHERE ID = ?", {TServidorSmtp::PuertoLibre(), otra});
  Venta(1, optica, 500);
  Venta(2, otra, 501);
  Venta(3, optica, 501);
  Venta(4, optica, 502);  // no e-mail: nothing asked
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  // Sale 2 is of the other shop, so the four jobs can be selected together only with the filter on
  // all shops.
  TodasLasOpticas(e);
  Pestana(e, 2);
  ASSERT_EQ(Ventas(e).size(), 4u);
  Fila(e, 1);
  Fila(e, 2, true);
  Fila(e, 3, true);
  Fila(e, 4, true);
  // Four answers: one to mark the jobs as processed and one for each of the three sales whose
  // client has an e-mail.
  r.Respuestas({Respuesta::Si, Respuesta::Si, Respuesta::Si, Respuesta::Si});
  Pulsar(e->btnProcesar);
  // All four are marked, including the one whose mail fails: the mark does not depend on the
  // notice.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE").toInt(), 4);
  QStringList preguntas, errores;
  for (const auto& m : r.Mensajes()) {
    if (m.tipo == TipoMensaje::Confirmar) preguntas << m.texto;
    if (m.tipo == TipoMensaje::Error) errores << m.texto;
  }
  // Luis Gil is asked about twice because the question goes by sale, and sales 2 and 3 are both
  // his.
  EXPECT_EQ(preguntas, (QStringList{QString::fromUtf8("¿ Desea anotar esta/s Gafas como Procesadas ?"),
                                    QString::fromUtf8("¿ Desea notificar por e-Mail a Ana Ruiz que tiene listo su encargo ?"),
                                    QString::fromUtf8("¿ Desea notificar por e-Mail a Luis Gil que tiene listo su encargo ?"),
                                    QString::fromUtf8("¿ Desea notificar por e-Mail a Luis Gil que tiene listo su encargo ?")}));
  // Fatal, since the next line reads the first element.
  ASSERT_EQ(errores.size(), 1) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(errores[0].contains("No se ha podido enviar el e-Mail.")) << errores[0].toStdString();
  // Two mails arrive, for sales 1 and 3: the failure in the middle must not stop the ones after
  // it.
  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].para, "ana@cliente.test");
  EXPECT_EQ(rec[1].para, "luis@cliente.test");
  EXPECT_EQ(rec[0].de, "tienda@sol.test");
  EXPECT_EQ(rec[0].asunto, "Encargo disponible");
  // Split on either kind of line ending, so the comparison is about the text of the lines and the
  // blank ones between them.
  EXPECT_EQ(rec[0].cuerpo.trimmed().split(QRegularExpression("\r?\n")),
            (QStringList{"Querido Cliente", "",
                         QString::fromUtf8("En cuanto lo desee puede pasar a recoger su Encargo, con nº de Ticket : 1"), "",
                         QString::fromUtf8("Óptica Sol"), QString::fromUtf8("Teléfono : 911222333"), "Calle Mayor 1",
                         "28001 Madrid"}));
  // The list was read again: the jobs wait for delivery now.
  EXPECT_TRUE(Ventas(e).empty());
  Pestana(e, 3);
  EXPECT_EQ(Ventas(e).size(), 4u);
}

// One job walked through every tab with the real order, delivery-note and sale windows.
TEST_F(Encargos, OneJobWalkedThroughEveryTab) {
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                "VALUES (900, 0, 'Lentes Sur', 'Lentes Sur SL', 1)");
  Venta(1, optica);
  // Fuller than the line Linea writes, with name, units, prices and tax, because here the real
  // order window is filled from it.
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRV_ID, VPR_PRG_ID, VPR_NOMBRE, "
                "VPR_UNIDADES, VPR_PVO, VPR_PVP, VPR_IVA) VALUES (11, ?, 1, 1, 900, 2, 'Lente Sur 1.5', 1, 10, 50, 21)", {optica});
  // The recorders are removed first and the real purchasing windows are registered after, so the
  // buttons below open actual forms.
  Servicios().Compras = TServiciosCompras{};
  RegistrarVentanasCompras();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  // Visits the five tabs and returns those with rows, then goes back to the tab that was active. A
  // job listed on two tabs at once would show up as two numbers, so comparing with a single one
  // checks that it has also left the previous tab.
  auto enPestanas = [&] {
    std::vector<int> v;
    const int activa = e->PestanaActiva();
    for (int i = 0; i < 5; ++i) {
      Pestana(e, i);
      if (!Ventas(e).empty()) v.push_back(i);
    }
    Pestana(e, activa);
    return v;
  };
  EXPECT_EQ(enPestanas(), std::vector<int>{0});

  // Ordered: the order window opens filled from the sale, the user saves it there.
  Pestana(e, 0);
  Fila(e, 1);
  Pulsar(e->btnPedir);
  auto* pedido = Ventana<TfrmCompras_Pedidos>();
  ASSERT_NE(pedido, nullptr);
  QTest::mouseClick(pedido->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_VPR_ID = 11").toInt(), 1) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(Ventas(e).empty()) << "the order's save reads the list again";
  pedido->CerrarConfirmando(false, false);
  EXPECT_EQ(enPestanas(), std::vector<int>{1});

  // Received: the delivery-note window opens on the order.
  Pestana(e, 1);
  Fila(e, 1);
  Pulsar(e->btnRecibir);
  auto* albaran = Ventana<TfrmCompras_Albaran>();
  ASSERT_NE(albaran, nullptr);
  albaran->txtNumero->setFocus();
  QTest::keyClicks(albaran->txtNumero, "A-1");
  QTest::mouseClick(albaran->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_ALB_LINEAS A JOIN CO_PED_LINEAS L ON L.PLI_ID = A.ALI_PLI_ID "
                       "WHERE L.PLI_VPR_ID = 11").toInt(), 1) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(Ventas(e).empty());
  albaran->CerrarConfirmando(false, false);
  EXPECT_EQ(enPestanas(), std::vector<int>{2});

  // Processed, then delivered (the sale opens), then collected.
  Pestana(e, 2);
  Fila(e, 1);
  r.Respuestas({Respuesta::Si});
  Pulsar(e->btnProcesar);
  EXPECT_EQ(enPestanas(), std::vector<int>{3});
  Pestana(e, 3);
  Fila(e, 1);
  // One click does two things: it opens the sale and writes the delivery date, which moves the job
  // to the last tab because 40 is still pending.
  Pulsar(e->btnEntregar);
  EXPECT_NE(Ventana<TfrmFicha>(), nullptr);
  EXPECT_EQ(enPestanas(), std::vector<int>{4});
  Pestana(e, 4);
  Fila(e, 1);
  Pulsar(e->btnCobrar);
  s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, ?, 1, 'Caja')", {optica});
  // The payment is inserted directly, not through the window. Its 40 equals the pending amount, so
  // the sale drops to 0 and leaves the last tab.
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 1, 1, 40)");
  EXPECT_TRUE(enPestanas().empty());
}

TEST_F(Encargos, DeliveringAndGivingUpMoveTheJobOn) {
  Venta(4, optica, 500, "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE");
  Venta(5, optica, 500, "VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE");
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  Pestana(e, 3);
  Fila(e, 4);
  Pulsar(e->btnEntregar);
  EXPECT_FALSE(s.bd.Valor("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = 4").isNull());
  EXPECT_TRUE(Ventas(e).empty());
  bool venta = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("TfrmVentas") && w->isVisible()) venta = true;
  EXPECT_TRUE(venta);
  Pestana(e, 4);
  // Sale 4 has joined sale 5, both delivered with 40 pending; this order also fixes the row number
  // used for the double click.
  EXPECT_EQ(Ventas(e), (std::vector<qint64>{4, 5}));
  // A double click on a row opens its sale too.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
  QApplication::processEvents();
  // Makes sure that no card is left open, or the one found after the double click might be the old
  // one.
  ASSERT_EQ(Ventana<TfrmFicha>(), nullptr);
  {
    TGridDatos* g = e->gridPte_Cobrar;
    // Row 1 counts from 0, so it is the second of the list, sale 5.
    const QRect rect = g->Vista()->visualRect(g->Modelo()->IndiceDeFila(1, g->Columna("VTA_ID")));
    QTest::mouseDClick(g->Vista()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
  }
  auto* abierta = Ventana<TfrmFicha>();
  ASSERT_NE(abierta, nullptr);
  EXPECT_EQ(abierta->Clave(), 5);
  Fila(e, 5);
  r.Respuestas({Respuesta::Si});
  Pulsar(e->btnImposibleCobrar);
  EXPECT_EQ(s.bd.Valor("SELECT VTA_IMPOSIBLE_COBRAR FROM VT_VENTAS WHERE ID = 5").toInt(), 1);
  EXPECT_EQ(Ventas(e), (std::vector<qint64>{4}));
}

// The sale's one line invoiced for 100.00 and the invoice paid in full from its own card: the
// sale owes nothing, so it leaves the tab of jobs to collect and its card opens at 0.00.
TEST_F(Encargos, AnInvoicePaidInFullLeavesItsSaleWithNothingToCollect) {
  s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
  // The session started before this account existed, so the list of accounts held in memory has to
  // be read again for the payment form to find it.
  dmData->Lookup("cdsCuentas")->Refresh();
  // Nothing paid on account, so the sale starts with its whole 100 pending.
  Venta(7, optica, 500, "VTA_A_CTA_IMPORTE = 0, VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE");
  // The amounts fit together: 100 / 1.21 is 82.64 of base, and the 17.36 left is the tax used in
  // the invoice.
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, VPR_IVA) VALUES (71, ?, 7, 'Montura', 1, 100, 100, 82.64, 21)",
                {optica});
  s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO, FAC_NOMBRE, "
                "FAC_IMPORTE_TOTAL, FAC_IMPORTE_BASE, FAC_IMPORTE_IVA) "
                "VALUES (70, ?, 500, CURRENT_TIMESTAMP, 'F-070', 'Ana Ruiz', 100, 82.64, 17.36)",
                {optica});
  s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IVA, "
                "FLI_IMPORTE_TOTAL, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA) VALUES (701, 70, 71, 'Montura', 1, 21, 100, 82.64, 17.36)");
  // Reads the amount as text with its decimals, so 0.00 is compared exactly and not as a rounded
  // number.
  auto pendiente = [&](qint64 venta) {
    return s.bd.Valor("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {venta}).toString();
  };
  ASSERT_EQ(pendiente(7), "100.00");
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  Pestana(e, 4);
  EXPECT_EQ(Ventas(e), (std::vector<qint64>{7}));
  // Closed and destroyed so that the later Abrir gives a new board that reads its lists from the
  // start.
  e->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  auto* f = qobject_cast<TfrmFactura*>(AbrirFicha("TfrmFactura", {nullptr, 70, {}, {}, nullptr}));
  ASSERT_NE(f, nullptr);
  Pulsar(f->btnCobro_Nuevo);
  auto* c = Ventana<TfrmVentas_Cobro>();
  ASSERT_NE(c, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(c->cdsDatos->FieldByName("VPA_IMPORTE")->AsMoney(), Money(100)) << "the invoice's pending amount";
  Pulsar(c->btnGuardar);
  // The payment is found by its invoice. The sale's pending amount, checked next, has to drop
  // without a payment entered on the sale itself.
  ASSERT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE VPA_FAC_ID = 70").toInt(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(pendiente(7), "0.00");
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmFicha*>(w)) x->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  e = Abrir();
  ASSERT_NE(e, nullptr);
  Pestana(e, 4);
  EXPECT_TRUE(Ventas(e).empty());
  auto* v = qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, 7, {}, {}, nullptr}));
  ASSERT_NE(v, nullptr);
  // The expected text is built with the same default locale, so the test does not depend on the
  // decimal sign of the machine.
  EXPECT_EQ(Control<QLineEdit>(v, "txtImportePendiente")->text(), QLocale().toString(0.0, 'f', 2) + QString::fromUtf8(" €"));
}

// The sale cards on screen.
std::vector<TfrmVentas*> CartasVenta() {
  // Hidden cards are left out, so comparing the result with a single pointer proves that no second
  // one is on screen.
  std::vector<TfrmVentas*> v;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmVentas*>(w); f && f->isVisible()) v.push_back(f);
  return v;
}

// The sales list's edit on one sale, as from the menu.
TfrmVentas* EditarDesdeLista(qint64 venta) {
  EXPECT_TRUE(AbrirVentana("actVentas_Ventas"));
  TfrmVentas_Gest_Ventas* l = nullptr;
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if (auto* x = dynamic_cast<TfrmVentas_Gest_Ventas*>(g)) l = x;
  // The null check comes first, so Locate is not called without a list. It also places the list on
  // the sale that the edit button will act on.
  if (!l || !l->cdsDatos->Locate("ID", venta)) {
    ADD_FAILURE() << "sale " << venta << " not in the sales list";
    return nullptr;
  }
  // The list is brought to the front first. If the edit then fails to raise a card, the active
  // window is not a sale card and the function returns nullptr.
  l->activateWindow();
  QApplication::processEvents();
  EXPECT_TRUE(l->btnEditar->isVisible() && l->btnEditar->isEnabled());
  QTest::mouseClick(l->btnEditar, Qt::LeftButton);
  QApplication::processEvents();
  return qobject_cast<TfrmVentas*>(QApplication::activeWindow());
}

// The sale card's concept box.
QLineEdit* Concepto(TfrmVentas* f) {
  auto* e = f->findChild<QLineEdit*>("txtConcepto");
  EXPECT_NE(e, nullptr);
  return e;
}

// End goes first so that the text is added after what the box already holds. The keys change the
// card and leave the database as it was.
void Teclear(QLineEdit* e, const QString& texto) {
  e->setFocus();
  QTest::keyClick(e, Qt::Key_End);
  QTest::keyClicks(e, texto);
  QApplication::processEvents();
}

// A sale left open with typing in it, then the board's button on the same sale: the board's action
// goes on in that card, which comes to the front with the typing; nothing is saved until the card
// is, and its save keeps the board's mark and reaches the board.
TEST_F(Encargos, ABoardButtonOnASaleAlreadyOpenGoesOnInThatCard) {
  s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, ?, 1, 'Caja')", {optica});
  dmData->Lookup("cdsCuentas")->Refresh();
  Venta(4, optica, 500, "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE, VTA_A_CTA_CUE_ID = 1");
  Venta(5, optica, 500, "VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE, VTA_A_CTA_CUE_ID = 1");
  // entrega and cobro say what the button must do besides raising the card; recarga says whether
  // the card's save makes the board read its list again.
  struct Caso {
    const char* boton;
    int pestana;
    qint64 venta;
    QToolButton* TfrmEncargos_Gestion::*pulsar;
    bool entrega, cobro, recarga;
  };
  const Caso casos[] = {
      {"Entregar", 3, 4, &TfrmEncargos_Gestion::btnEntregar, true, false, false},
      {"Cobrar", 4, 5, &TfrmEncargos_Gestion::btnCobrar, false, true, true},
      {"Editar encargo", 3, 4, &TfrmEncargos_Gestion::btnEditar_Encargo, false, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton);
    // Cases share sale 4 and all add sale 8, so the delivery date, the text and that extra sale
    // are undone at the start of each turn. Without this the third case would not find sale 4 on
    // the delivery tab.
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_ENCARGO_FECHA_ENTREGA = NULL, VTA_CONCEPTO = NULL WHERE ID = 4");
    s.bd.Ejecutar("DELETE FROM VT_VENTAS WHERE ID = 8");
    TfrmVentas* carta = EditarDesdeLista(c.venta);
    ASSERT_NE(carta, nullptr);
    Teclear(Concepto(carta), "Recoge su hermana");

    TfrmEncargos_Gestion* e = Abrir();
    ASSERT_NE(e, nullptr);
    Pestana(e, c.pestana);
    Fila(e, c.venta);
    e->activateWindow();
    QApplication::processEvents();
    // The board must be in front before the click, or finding the card active afterwards would
    // prove nothing.
    ASSERT_NE(QApplication::activeWindow(), carta);
    const size_t mensajes = r.Mensajes().size();
    QToolButton* b = e->*c.pulsar;
    ASSERT_TRUE(b->isVisible() && b->isEnabled());
    Pulsar(b);

    // Compared by pointer: it must be the very card opened from the sales list, not another one
    // showing the same sale.
    EXPECT_EQ(CartasVenta(), std::vector<TfrmVentas*>{carta}) << "no second card on the same sale";
    EXPECT_EQ(Concepto(carta)->text(), "Recoge su hermana");
    EXPECT_TRUE(carta->HayCambios());
    EXPECT_TRUE(s.bd.Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {c.venta}).isNull()) << "nothing saved yet";
    EXPECT_EQ(r.Mensajes().size(), mensajes) << r.Textos().join("|").toStdString();
    if (c.cobro) {
      auto* cobro = Ventana<TfrmVentas_Cobro>();
      ASSERT_NE(cobro, nullptr) << r.Textos().join("|").toStdString();
      // The payment window hangs from the card that was already open, so it works on that card
      // with its unsaved typing.
      EXPECT_EQ(cobro->parentWidget(), carta) << "the payment is the open card's";
      EXPECT_EQ(QApplication::activeWindow(), cobro);
      cobro->CerrarConfirmando(false, false);
      QApplication::processEvents();
    } else {
      EXPECT_EQ(QApplication::activeWindow(), carta);
    }
    if (c.entrega) {
      // The delivery date is in the database before the card is saved, while the typed text is
      // not: the button writes its own mark separately.
      EXPECT_EQ(s.bd.Valor("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = 4").toDate(), QDate::currentDate());
      // The open card must take in the new date too. Its own save comes later, and the date has to
      // survive it.
      EXPECT_EQ(carta->cdsDatos->FieldByName("VTA_ENCARGO_FECHA_ENTREGA")->Value().toDate(), QDate::currentDate())
          << "the card shows the delivery";
    }

    // A job that reaches the tab meanwhile shows once the board hears of the card's save.
    Venta(8, optica, 501, c.pestana == 3 ? "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE" : "VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE");
    QTest::mouseClick(carta->btnGuardar, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(s.bd.Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {c.venta}).toString(), "Recoge su hermana")
        << r.Textos().join("|").toStdString();
    if (c.entrega) {
      EXPECT_EQ(s.bd.Valor("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = 4").toDate(), QDate::currentDate())
          << "the card's save keeps the board's mark";
    }
    EXPECT_FALSE(carta->HayCambios());
    const std::vector<qint64> listadas = Ventas(e);
    // Sale 8 was added behind the board's back, so it is listed only if the card's save made the
    // board read again: 1 for Cobrar and Editar encargo, 0 for Entregar.
    EXPECT_EQ(std::count(listadas.begin(), listadas.end(), 8), c.recarga ? 1 : 0);

    // Leaves no card or list open, so the next turn begins with new windows instead of finding
    // those of this one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The card the board opened, reached again from the sales list: the same card; another sale
// still gets a card of its own, from either.
TEST_F(Encargos, TheSalesListReachesTheCardTheBoardOpenedAndAnotherSaleOpensItsOwn) {
  Venta(4, optica, 500, "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE");
  Venta(7, optica, 501, "VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE");
  Venta(9, optica, 502);
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  Pestana(e, 3);
  Fila(e, 4);
  Pulsar(e->btnEditar_Encargo);
  const std::vector<TfrmVentas*> abiertas = CartasVenta();
  ASSERT_EQ(abiertas.size(), 1u);
  TfrmVentas* carta = abiertas[0];
  EXPECT_EQ(carta->Clave(), 4);
  Teclear(Concepto(carta), "Con estuche");

  // The same pointer, not just the same sale: the list must find the card that the board opened.
  EXPECT_EQ(EditarDesdeLista(4), carta);
  EXPECT_EQ(CartasVenta(), std::vector<TfrmVentas*>{carta});
  EXPECT_EQ(Concepto(carta)->text(), "Con estuche");

  // This local hides the fixture's shop id of the same name for the rest of the test.
  TfrmVentas* otra = EditarDesdeLista(9);
  ASSERT_NE(otra, nullptr);
  EXPECT_NE(otra, carta);
  EXPECT_EQ(otra->Clave(), 9);
  e->activateWindow();
  QApplication::processEvents();
  Fila(e, 7);
  Pulsar(e->btnEntregar);
  // Three cards: sale 4 from the board, 9 from the sales list and 7 from the board again. The
  // delivery button must not take over a card that shows another sale.
  EXPECT_EQ(CartasVenta().size(), 3u);
  auto* activa = qobject_cast<TfrmVentas*>(QApplication::activeWindow());
  ASSERT_NE(activa, nullptr);
  EXPECT_EQ(activa->Clave(), 7);
  EXPECT_NE(activa, carta);
  EXPECT_NE(activa, otra);
  EXPECT_EQ(Concepto(carta)->text(), "Con estuche");
}

TEST_F(Encargos, EachTabPrintsItsOwnTemplate) {
  Cadena();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  // In tab order, since the loop uses one index for the title and for the tab.
  const char* const titulos[] = {"Encargos Pendientes de Pedir", "Encargos Pendientes de Recepción",
                                 "Encargos Pendientes de Taller", "Encargos Pendientes de Entregar",
                                 "Encargos Pendientes de Cobrar"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(titulos[i]);
    Pestana(e, i);
    // Previews stay as children of the board, so each print must add one to those already there,
    // and the last is taken as the new one.
    const auto antes = e->findChildren<TfrxPreview*>().size();
    Pulsar(e->btnImprimir);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    const auto vistas = e->findChildren<TfrxPreview*>();
    ASSERT_EQ(vistas.size(), antes + 1);
    const QString texto = vistas.back()->Informe().Textos(0).join('|');
    EXPECT_TRUE(texto.contains(QString::fromUtf8(titulos[i]))) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Ana Ruiz")) << texto.toStdString();
    // The printed total must match the rows listed on the tab: 3 on the first and 1 on the others.
    EXPECT_TRUE(texto.contains(QString("Encargos %1").arg(Ventas(e).size()))) << texto.toStdString();
  }
  EXPECT_EQ(e->cdsPte_Pedir->IndexFieldNames(), "PRV_NOMBRE_COMERCIAL;VTA_FECHA");
}

// Each grid keeps its layout under its own key; a stored layout keeps the footer.
TEST_F(Encargos, LayoutsAreKeptPerTab) {
  Cadena();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  Pestana(e, 1);
  // A change on one tab only, so the second opening can show that the layout came back to the
  // right grid.
  e->gridPte_Recibir->MostrarColumna("PED_FECHA", false);
  // The stored layout is looked for once the board has been closed and destroyed, which also makes
  // the next Abrir build a new one.
  e->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  {
    QSettings ajustes(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
    // The first tab's grid was not changed, yet its layout must be stored too, under a key of its
    // own.
    for (const char* clave : {"Encargos/Pedir", "Encargos/Recepcion"})
      EXPECT_FALSE(ajustes.allKeys().filter(QString::fromLatin1(clave) + "/").isEmpty()) << clave;
  }
  e = Abrir();
  ASSERT_NE(e, nullptr);
  // Checked on both tabs because reading a stored layout back must not cost the grid its footer
  // count.
  EXPECT_EQ(e->Cuenta(0), "Encargos 3");
  Pestana(e, 1);
  EXPECT_FALSE(e->gridPte_Recibir->ColumnaVisible("PED_FECHA"));
  EXPECT_TRUE(e->gridPte_Recibir->ColumnaVisible("PED_NUMERO"));
  EXPECT_EQ(e->Cuenta(1), "Encargos 1");
}

TEST_F(Encargos, ExportWritesTheActiveListAsCsv) {
  Cadena();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  Pestana(e, 1);
  QTemporaryDir d;
  // Given without an extension: the file is looked for below with .csv added.
  const QString fichero = d.filePath("recepcion");
  // Set before the click, because the dialog has to be answered while the export waits for it. A
  // file dialog gets the path and is accepted; any other dialog is rejected.
  r.AlDialogo([&](QDialog* dlg) {
    auto* f = qobject_cast<QFileDialog*>(dlg);
    if (!f) return int(QDialog::Rejected);
    f->selectFile(fichero);
    return int(QDialog::Accepted);
  });
  Pulsar(e->btnExcel);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("Exportación finalizada"))) << r.Textos().join('|').toStdString();
  QFile f(fichero + ".csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString csv = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(csv.contains("P-1")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("Ana Ruiz")) << csv.toStdString();
}

}  // namespace

namespace {

// Every tab names its columns in words, keeps the keys out of sight, and its footer's count is
// read whole (the column it stands under is as wide as it).
TEST_F(Encargos, EachTabShowsCaptionsAndAWholeCount) {
  Cadena();
  TfrmEncargos_Gestion* e = Abrir();
  ASSERT_NE(e, nullptr);
  // Matches raw database names: capitals and digits in parts joined by underscores. VTA_FECHA
  // matches, while "Fecha" and "e-Mail" do not.
  const QRegularExpression columna(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
  const struct {
    int pestana;
    QStringList rotulos;  // some of what the tab shows
  } casos[] = {{0, {"Nº Venta", "Fecha", "Proveedor", "Cliente", "Pendiente", "Total"}},
               {1, {"Nº Pedido", "Fecha Pedido", "Proveedor"}},
               {2, {"Cliente", "e-Mail", "Móvil"}},
               {3, {"Nº Talón", "Procesado", "Entrega"}},
               {4, {"Tipo de Venta", "Teléfono", "Empleado"}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pestana);
    Pestana(e, c.pestana);
    TGridDatos* g = e->Grid(c.pestana);
    QHeaderView* h = g->Vista()->header();
    QStringList vistos;
    // Hidden sections are skipped, so a key column may keep its raw name as long as it stays out
    // of sight.
    for (int i = 0; i < h->count(); ++i)
      if (!h->isSectionHidden(i)) vistos << h->model()->headerData(i, Qt::Horizontal).toString();
    for (const QString& v : vistos) EXPECT_FALSE(columna.match(v).hasMatch()) << v.toStdString();
    // The loop variable hides the fixture's r inside this line.
    for (const QString& r : c.rotulos) EXPECT_TRUE(vistos.contains(r)) << r.toStdString();
    const QString cuenta = e->Cuenta(c.pestana);
    EXPECT_TRUE(cuenta.startsWith("Encargos ")) << cuenta.toStdString();
    const int col = g->Columna("CLI_NOMBRE_COMPLETO");
    ASSERT_GE(col, 0);
    // The width less 4 pixels must hold the whole text in the grid's font: a column of 100 leaves
    // 96 for the count.
    EXPECT_GE(h->sectionSize(col) - 4, g->fontMetrics().horizontalAdvance(cuenta));
  }
}

}  // namespace
