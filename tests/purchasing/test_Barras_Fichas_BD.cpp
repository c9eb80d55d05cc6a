// Every record card built so far, opened as the staff open it: the toolbar shows the buttons
// the card's design gives it (print and designer where the card prints), each reachable with
// the rights, and the rights hide save, delete, print and designer again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>
#include <functional>

#include "customers/Agenda.h"
#include "customers/Agenda_Cita.h"
#include "customers/Agenda_Tarea.h"
#include "customers/Anomalias.h"
#include "customers/Clientes.h"
#include "customers/Clientes_Corporativos.h"
#include "customers/Clientes_Imprimir.h"
#include "customers/CC_Albaran.h"
#include "customers/CC_Clientes.h"
#include "customers/CC_Factura.h"
#include "customers/Clientes_V_Audiometria.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Queratometria.h"
#include "customers/Oftalmologos.h"
#include "frame/admin/Conversor.h"
#include "frame/admin/CP_Provincias.h"
#include "frame/admin/CP_Callejero.h"
#include "frame/admin/CP_Poblaciones.h"
#include "frame/admin/DatosOptica.h"
#include "frame/admin/Empleado.h"
#include "frame/admin/SAT_Consultas.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Ficha.h"
#include "marketing/ventanas/EMails_Nuevo.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Clientes.h"
#include "marketing/ventanas/Promocion_Personalizada.h"
#include "marketing/ventanas/SMS_Historico.h"
#include "products/Productos.h"
#include "products/Productos_Imprimir.h"
#include "products/Productos_Rutinas.h"
#include "products/Recargo.h"
#include "products/Recargos_Gestion.h"
#include "purchasing/Compras_A_Lentes_Stock.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Acreedores.h"
#include "purchasing/Compras_Facturas.h"
#include "purchasing/Compras_Facturas_Gastos.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Proveedor_CristalesSuplemento.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Proveedor_Marca_Stock.h"
#include "purchasing/Proveedores.h"
#include "results/CajaEntidades_Transferencias.h"
#include "results/CajasEntidades_ES.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/Cajas.h"
#include "results/Cubos.h"
#include "results/Entidades.h"
#include "results/Estadisticas.h"
#include "results/Ventas_Diario.h"
#include "sales/Factura.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Ventas_Facturar.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Ids of rows that SetUp inserts. They are constants at this level because the openers in Casos
// capture nothing and cannot reach the fixture's members.
constexpr qint64 kCliente = 800;
constexpr qint64 kCaja = 601, kVenta = 7001;
// The brand that both lens stock matrices open.
constexpr qint64 kMarcaStock = 9500;

// Prepares what the cards expect to find when they open: a session over a test database, a few
// rows to work on, and the process-wide objects and settings that they read. TearDown closes
// whatever card a failed test left open and then undoes the globals, in that order, so that no
// card outlives what it may use.
class BarrasFichas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The lowest shop id owns the rows below and is the one handed to each opener. The cards that
    // need a shop, such as the shop's own card, open on it.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // The client goes in before the sale, which refers to it. The print, examination and sale
    // cards open for this client.
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Ana', 'Ruiz')",
                  {kCliente, optica});
    // The till that the cash movement, transfer, daily and cash count cards open on.
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 1, 'Caja A')",
                  {kCaja, optica});
    // Marked as a sale and not as a quotation. The collection card opens on it.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA, VTA_PRESUPUESTO) "
                  "VALUES (?, ?, ?, CURRENT_DATE, 1, 0)",
                  {kVenta, optica, kCliente});
    // The matrices take a brand with a range of powers. This one is narrow, spheres from -1 to 1
    // and cylinders from -1 to 0, which keeps them small.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRG_ID, MAR_MARCA, MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, MAR_CRIS_CIL_DESDE, "
                  "MAR_CRIS_CIL_HASTA) VALUES (?, 2, 'Gama', -1, 1, -1, 0)",
                  {kMarcaStock});
    ASSERT_TRUE(s.Iniciar());
    // The working copies of the purchase documents and the product routines they call.
    temporales_ = std::make_unique<TdmTMP>(nullptr);
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    // The global is a plain pointer to an object that the fixture owns. It has to be set before a
    // card is opened and cleared before the object is freed.
    dmProductos_Rutinas = rutinas_.get();
    // The level is shared by the whole process, so the earlier value is kept for TearDown to put
    // back.
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // No MDI area is offered to the cards. TearDown accordingly looks for leftover ones among the
    // top-level windows.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // A failed assertion leaves the test body before its card is closed, so the leftovers are
    // closed here. The list of windows is a copy, so closing one does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Objects released with deleteLater wait for an event loop, and none runs here. Sending the
    // deferred deletions by hand destroys the cards now, while the modules freed below still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NivelSeguridad = nivelPrevio_;
    // Cleared before the object goes, so that the global never points to freed memory.
    dmProductos_Rutinas = nullptr;
    // The modules are released in the reverse order of their creation.
    rutinas_.reset();
    temporales_.reset();
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
  int nivelPrevio_ = 0;
  // Held by pointer so that the module is created inside SetUp, after the session has started, and
  // freed in TearDown, not along with the fixture's other members.
  std::unique_ptr<TdmTMP> temporales_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
};

// One card to check: a label, the way to open it, and the five buttons its toolbar should show.
// The flags are given by position, in the order new, save, delete, print, designer.
struct TCaso {
  // Used for the trace of a failure. It is not compared with the class that the opener creates, so
  // a wrong name here would mislead without failing.
  const char* ficha;
  // Receives the shop's id, which most cards ignore. It runs when the test calls it and not when
  // the table is built, so the rows and modules of SetUp are already there.
  std::function<TfrmFicha*(qint64 optica)> abrir;
  // What the card's design shows with every right.
  bool nou, guardar, borrar, imprimir, disenador;
};

// The table of expectations; a new card is covered by adding a row. For example, false, true,
// true, false, false for the shop's card means no new button, save and delete shown, and neither
// print nor designer. These are the buttons with full rights, and the test itself works out what
// remains with fewer.
const std::vector<TCaso>& Casos() {
  // Built once, on the first call, and kept until the program ends. The openers must therefore not
  // hold on to anything that belongs to a single test.
  static const std::vector<TCaso> c = {
      // Cards of one row: new, save and delete; no report of their own.
      {"TfrmCP_Provincias", [](qint64) { return TfrmFicha::CreateNueva<TfrmCP_Provincias>(nullptr); }, true, true, true,
       false, false},
      {"TfrmCP_Poblaciones", [](qint64) { return TfrmFicha::CreateNueva<TfrmCP_Poblaciones>(nullptr); }, true, true,
       true, false, false},
      {"TfrmCP_Callejero", [](qint64) { return TfrmFicha::CreateNueva<TfrmCP_Callejero>(nullptr); }, true, true, true,
       false, false},
      {"TfrmClientes_Corporativos", [](qint64) { return TfrmFicha::CreateNueva<TfrmClientes_Corporativos>(nullptr); },
       true, true, true, false, false},
      {"TfrmCC_Cliente", [](qint64) { return TfrmCC_Cliente::CreateEmpresa(nullptr, nullptr, nullptr); }, true, true,
       true, false, false},
      {"TfrmCC_Albaran", [](qint64) { return TfrmFicha::CreateNueva<TfrmCC_Albaran>(nullptr); }, true, true, true, false,
       false},
      {"TfrmCC_Factura", [](qint64) { return TfrmFicha::CreateNueva<TfrmCC_Factura>(nullptr); }, true, true, true, false,
       false},
      // The shops come with the installation: no new one.
      {"TfrmDatosOptica", [](qint64 o) { return TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, o); }, false, true,
       true, false, false},
      {"TfrmEmpleado", [](qint64) { return TfrmFicha::CreateNueva<TfrmEmpleado>(nullptr); }, true, true, true, false,
       false},
      // Its lists print from their own tabs.
      {"TfrmOftalmologo", [](qint64) { return TfrmFicha::CreateNueva<TfrmOftalmologo>(nullptr); }, true, true, true,
       false, false},
      {"TfrmProductos", [](qint64) { return TfrmFicha::CreateNueva<TfrmProductos>(nullptr); }, true, true, true, false,
       false},
      {"TfrmEntidades", [](qint64) { return TfrmFicha::CreateNueva<TfrmEntidades>(nullptr); }, true, true, true, false,
       false},
      {"TfrmCaja", [](qint64) { return TfrmFicha::CreateNueva<TfrmCaja>(nullptr); }, true, true, true, false, false},
      {"TfrmCajasEntidades_ES",
       [](qint64) { return TfrmCajasEntidades_ES::CreateEntradaCaja(nullptr, kCaja, nullptr, nullptr); }, true, true, true,
       false, false},
      {"TfrmCajaEntidades_Transferencias",
       [](qint64) { return TfrmCajaEntidades_Transferencias::CreateCaja(nullptr, kCaja, QVariant(), nullptr, nullptr); },
       true, true, true, false, false},
      {"TfrmProveedor", [](qint64) { return TfrmFicha::CreateNueva<TfrmProveedor>(nullptr); }, true, true, true, false,
       false},
      {"TfrmContacto", [](qint64) { return TfrmFicha::CreateNueva<TfrmContacto>(nullptr); }, true, true, true, false,
       false},
      {"TfrmDireccion", [](qint64) { return TfrmFicha::CreateNueva<TfrmDireccion>(nullptr); }, true, true, true, false,
       false},
      {"TfrmProveedor_Marca", [](qint64) { return TfrmFicha::CreateNueva<TfrmProveedor_Marca>(nullptr); }, true, true,
       true, false, false},
      {"TfrmProveedor_CristalesSuplemento",
       [](qint64) { return TfrmFicha::CreateNueva<TfrmProveedor_CristalesSuplemento>(nullptr); }, true, true, true,
       false, false},
      {"TfrmProveedor_Marca_Lentes",
       [](qint64) { return TfrmFicha::CreateNueva<TfrmProveedor_Marca_Lentes>(nullptr); }, true, true, true, false,
       false},
      // Cards that print: the print button, and the designer where they print a template.
      {"TfrmClientes", [](qint64) { return TfrmFicha::CreateNueva<TfrmClientes>(nullptr); }, true, true, true, true,
       false},
      {"TfrmClientes_Imprimir",
       [](qint64) { return TfrmClientes_Imprimir::CreateCliente(nullptr, kCliente, nullptr, QString(), QString()); },
       false, false, false, true, true},
      {"TfrmClientes_Optometria",
       [](qint64) { return TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, kCliente, nullptr, nullptr); }, true,
       true, true, true, true},
      {"TfrmClientes_Queratometria",
       [](qint64) { return TfrmClientes_Queratometria::CreateNuevaParaCliente(nullptr, kCliente, nullptr, nullptr); },
       true, true, true, true, true},
      {"TfrmClientes_Audiometria",
       [](qint64) { return TfrmClientes_Audiometria::CreateNuevaParaCliente(nullptr, kCliente, nullptr, nullptr); }, true,
       true, true, true, true},
      {"TfrmAnomalia", [](qint64) { return TfrmFicha::CreateNueva<TfrmAnomalia>(nullptr); }, true, true, true, true, true},
      {"TfrmVentas",
       [](qint64) { return TfrmVentas::CreateVenta(nullptr, 1, QVariant(kCliente), nullptr, nullptr, -1, -1); }, true,
       true, true, true, true},
      {"TfrmFactura", [](qint64) { return TfrmFicha::CreateNueva<TfrmFactura>(nullptr); }, true, true, true, true, true},
      {"TfrmVentas_Cobro",
       [](qint64) {
         // The sale has to exist already, which SetUp sees to. This card prints but has no
         // designer, so its last flag is false.
         return TfrmVentas_Cobro::CreateCobroVenta(nullptr, kVenta, Money(1000), "Cobro de Venta", nullptr, nullptr);
       },
       true, true, true, true, false},
      {"TfrmCompras_Pedidos", [](qint64) { return TfrmFicha::CreateNueva<TfrmCompras_Pedidos>(nullptr); }, true, true,
       true, true, true},
      {"TfrmCompras_Albaran", [](qint64) { return TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr); }, true, true,
       true, true, true},
      {"TfrmCompras_Facturas", [](qint64) { return TfrmFicha::CreateNueva<TfrmCompras_Facturas>(nullptr); }, true, true,
       true, false, false},
      {"TfrmCompras_Facturas_Gastos",
       [](qint64) { return TfrmFicha::CreateNueva<TfrmCompras_Facturas_Gastos>(nullptr); }, true, true, true, false,
       false},
      {"TfrmAcreedores", [](qint64) { return TfrmFicha::CreateNueva<TfrmAcreedores>(nullptr); }, true, true, true, false,
       false},
      // The till's day: the record buttons hidden, the print shown; the cash count keeps its save.
      {"TfrmCaja_Diario",
       [](qint64 o) {
         // One of the cards that use the shop they are given. The day is today's, so the row does
         // not depend on a fixed date.
         return TfrmCaja_Diario::CreateDiario(nullptr, kCaja, "Caja A", QDate::currentDate(), o, "Óptica", Money(0),
                                              Money(0), {});
       },
       false, false, false, true, false},
      {"TfrmCaja_Cuadre",
       [](qint64) { return TfrmCaja_Cuadre::CreateCuadre(nullptr, kCaja, "Caja A", QDate::currentDate(), {}); }, false,
       true, false, true, false},
      {"TfrmAgenda_Cita", [](qint64) { return TfrmFicha::CreateNueva<TfrmAgenda_Cita>(nullptr); }, true, true, true,
       false, false},
      {"TfrmAgenda_Tarea", [](qint64) { return TfrmFicha::CreateNueva<TfrmAgenda_Tarea>(nullptr); }, true, true, true,
       false, false},
      // The agenda: lists without a row of their own; it prints the month from its template.
      {"TfrmAgenda", [](qint64) { return TfrmAgenda::CreateAgendaUsuario(); }, false, false, false, true, true},
      // The product listings: bound to no row, they print and design their templates.
      {"TfrmProductos_Imprimir",
       [](qint64) { return TfrmProductos_Imprimir::Abrir(nullptr, TFiltrosImpresionProductos{}); }, false, false,
       false, true, true},
      // Tools bound to no row: the exit button only.
      {"TfrmConversor", [](qint64) { return TfrmFicha::Create<TfrmConversor>(nullptr); }, false, false, false, false,
       false},
      {"TfrmSMS_Historico", [](qint64) { return TfrmFicha::Create<TfrmSMS_Historico>(nullptr); }, false, false, false,
       false, false},
      {"TfrmRecargos_Gestion", [](qint64) { return TfrmFicha::Create<TfrmRecargos_Gestion>(nullptr); }, false, false,
       false, false, false},
      {"TfrmRecargo", [](qint64) { return TfrmFicha::Create<TfrmRecargo>(nullptr); }, false, false, false, false, false},
      {"TfrmVentas_Facturar", [](qint64) { return TfrmFicha::Create<TfrmVentas_Facturar>(nullptr); }, false, false, false,
       false, false},
      {"TfrmEMails_Nuevo", [](qint64) { return TfrmEMails_Nuevo::CreateNuevo(nullptr); }, false, false, false, false,
       false},
      // The statistics print their grid and chart; the journal prints and designs its template;
      // the sales by employee and the cubes print nothing.
      {"TfrmEstadistica_Ventas", [](qint64) { return TfrmFicha::Create<TfrmEstadistica_Ventas>(nullptr); }, false, false,
       false, true, false},
      {"TfrmEstadistica", [](qint64) { return TfrmFicha::Create<TfrmEstadistica>(nullptr); }, false, false, false, true,
       false},
      {"TfrmEsadisticas_Ventas_Mensuales",
       [](qint64) { return TfrmFicha::Create<TfrmEsadisticas_Ventas_Mensuales>(nullptr); }, false, false, false, true, false},
      {"TfrmEstadistica_Ventas_Cobros", [](qint64) { return TfrmFicha::Create<TfrmEstadistica_Ventas_Cobros>(nullptr); },
       false, false, false, true, false},
      {"TfrmVentas_Diario", [](qint64) { return TfrmFicha::Create<TfrmVentas_Diario>(nullptr); }, false, false, false, true,
       true},
      {"TfrmEmpleado_Ventas", [](qint64) { return TfrmFicha::Create<TfrmEmpleado_Ventas>(nullptr); }, false, false, false,
       false, false},
      {"TfrmCubo_Ventas", [](qint64) { return TfrmFicha::Create<TfrmCubo_Ventas>(nullptr); }, false, false, false, false,
       false},
      {"TfrmCubo_Compras", [](qint64) { return TfrmFicha::Create<TfrmCubo_Compras>(nullptr); }, false, false, false, false,
       false},
      {"TfrmPromocion_Personalizada", [](qint64) { return TfrmFicha::CreateNueva<TfrmPromocion_Personalizada>(nullptr); },
       true, true, true, false, false},
      {"TfrmMailings", [](qint64) { return TfrmMailings::CreateGeneral(nullptr, nullptr, nullptr); }, true, true, true, false,
       false},
      {"TfrmMailings_Clientes", [](qint64) { return TfrmMailings_Clientes::CreateMailing(nullptr, 0, nullptr); }, false, true,
       false, true, true},
      // The lens stock matrices: save and print only.
      {"TfrmProveedor_Marca_Stock", [](qint64) { return TfrmProveedor_Marca_Stock::CreateMarca(nullptr, kMarcaStock); },
       false, true, false, true, false},
      {"TfrmCompras_A_Lentes_Stock",
       [](qint64 o) { return TfrmCompras_A_Lentes_Stock::CreateAlbaran(nullptr, nullptr, kMarcaStock, o, 0, 1); }, false,
       true, false, true, false},
      // The console opens only for the technical-service account.
      {"TfrmSAT_Consultas",
       [](qint64) {
         // The employee id is -1 while the card is being created and goes back to its earlier
         // value on leaving the lambda, also if the creation throws. The following cards thus open
         // as the ordinary employee.
         QScopedValueRollback<qint64> tecnico(IdEmpleado, -1);
         return TfrmFicha::Create<TfrmSAT_Consultas>(nullptr);
       },
       false, false, false, false, false},
  };
  return c;
}

// Opens each card twice, with every right and then with consult and add alone, and compares the
// buttons that can be reached with the table. Each card is closed and destroyed before the next
// one opens, so that the rights and windows of one case do not mix with those of another.
TEST_F(BarrasFichas, EachCardShowsItsToolbarWithTheRightsAndHidesItWithout) {
  // A set of rights: its name for the trace, and whether the rights beyond consulting and adding
  // are granted.
  struct TDerechosCaso {
    const char* nombre;
    bool todos;
  };
  for (const TDerechosCaso d : {TDerechosCaso{"every right", true}, TDerechosCaso{"consult and add only", false}}) {
    for (const TCaso& c : Casos()) {
      // The same checks run for all the cards, so a line number alone would not tell which one
      // failed. The trace adds the card and the rights to each failure in this turn.
      SCOPED_TRACE(std::string(c.ficha) + ", " + d.nombre);
      // Consult and add: the cards here open new rows.
      ForzarDerechosFicha(true, d.todos, true, d.todos, d.todos, d.todos);
      // Starts as null so that an opener that throws is caught by the assertion after the try
      // block.
      TfrmFicha* f = nullptr;
      try {
        f = c.abrir(optica);
      } catch (const std::exception& e) {
        // Records the text of the error, which the null check below could not give.
        ADD_FAILURE() << e.what();
      }
      // Stops the whole test, not just this turn: the cards after one that fails to open are not
      // checked in that run.
      ASSERT_NE(f, nullptr);
      // Focus and shortcuts work in the active window, so the card is made active before its
      // buttons are tried.
      QApplication::setActiveWindow(f);
      // The exit button has no flag in the table because it must be reachable on each card under
      // both sets of rights.
      EXPECT_ALCANZABLE(f->btnSortir);
      // Not combined with the rights, unlike the four below, because adding is granted in both
      // cases.
      EXPECT_EQ(Alcanzable(f->btnNou), c.nou);
      // The button needs both the card's design and the right. The cash count has save set to
      // true, so it is expected with every right (true and true) and not with consult and add
      // (true and false).
      EXPECT_EQ(Alcanzable(f->btnGuardar), c.guardar && d.todos);
      EXPECT_EQ(Alcanzable(f->btnBorrar), c.borrar && d.todos);
      EXPECT_EQ(Alcanzable(f->btnImprimir), c.imprimir && d.todos);
      EXPECT_EQ(Alcanzable(f->btnDisenador), c.disenador && d.todos);
      if (!d.todos) {
        // Hidden, not merely disabled: a key or a menu cannot reach them.
        EXPECT_TRUE(f->btnGuardar->isHidden());
        EXPECT_TRUE(f->btnBorrar->isHidden());
        EXPECT_TRUE(f->btnImprimir->isHidden());
        EXPECT_TRUE(f->btnDisenador->isHidden());
      }
      // A card's print menu is reached through its button.
      if (QMenu* m = f->btnImprimir->menu(); m && d.todos)
        for (QAction* a : m->actions())
          if (a->isVisible() && a->isEnabled()) {
            // Entries that the card has hidden or disabled are passed over; those it offers must
            // really be reachable. This is checked with every right, since otherwise the print
            // button that opens the menu is hidden.
            EXPECT_ALCANZABLE(a) << a->text().toStdString();
          }
      f->CerrarConfirmando(false, false);
      // Closing may leave the deletion pending, and no event loop runs between turns. Without this
      // the closed cards would pile up through the two passes over the table.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Checked once, after both passes: opening or closing a card must not have raised a message. The
  // texts are printed if one did.
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

}  // namespace
