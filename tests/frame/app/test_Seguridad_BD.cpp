// Access rights: the checks by level and action, the capture and hand-over of an action's
// rights, pending and forced rights, the rights writes and the hiding of menu entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Checks access rights against a test database, from the stored rows up to the menu entries a user
// sees. The fixture opens a session, creates the main window, writes four rows for pairs of action
// and level, and reloads the rights. Tests pick the user's level through the global NivelSeguridad
// and then ask the check functions, the main window or the pending card rights. What the window
// captures and what is pending for a card are each consumed by the first read, so the order of
// calls matters throughout.
class Seguridad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sesion.Iniciar());
    principal = new TfrmPrincipal();
    // Rows written as the rights editor writes them.
    Actualiza("actClientes_Gestion", 2, {1, 0, 1, 0, 0, 0});
    Actualiza("actClientes_Gestion", 3, {1, 1, 1, 1, 1, 1});
    Actualiza("actClientes_Gestion#Ventas", 2, {1, 0, 0, 0, 1, 0});
    Actualiza("actProductos", 4, {0, 0, 0, 0, 1, 0});
    // The rows went in by plain SQL, so the session's data object has to reread them before any
    // check.
    data->RefrescarSeguridad();
    // Takes and drops card rights left pending by an earlier test in the same process; the pending
    // rights test starts by expecting none.
    TomarDerechosFicha(nullptr);
  }
  // The window goes before the session, whose destructor runs later with the fixture's members. If
  // the window is already gone the QPointer is null and the delete does nothing.
  void TearDown() override { delete principal.data(); }
  // The six values follow the order of TDerechos: Consultar, Modificar, Alta, Eliminar, Imprimir,
  // CambioOptica. So {1, 0, 1, 0, 0, 0} grants consulting and adding only.
  void Actualiza(const QString& accion, int nivel, std::array<int, 6> v) {
    bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza(?, ?, ?, ?, ?, ?, ?, ?)", {accion, nivel, v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  // Passes false to each check so that refusals raise no message, and gathers the answers in field
  // order to compare them with one expected value.
  static TDerechos Checks(const QString& accion) {
    return {TieneDerechoConsultar(accion, false), TieneDerechoModificar(accion, false), TieneDerechoAlta(accion, false),
            TieneDerechoEliminar(accion, false),  TieneDerechoImprimir(accion, false),  TieneDerechoCambioOptica(accion, false)};
  }
  TSesionPrueba sesion;
  // These references bind to members of sesion, so sesion must stay declared above them.
  TBaseDatosPrueba& bd = sesion.bd;
  std::unique_ptr<TdmData>& data = sesion.data;
  QPointer<TfrmPrincipal> principal;
};

const TDerechos Ninguno{};
const TDerechos Todos = TDerechos::Todos();

TEST_F(Seguridad, RightsByLevelAndActionName) {
  struct Caso {
    int nivel;
    const char* accion;
    TDerechos esperado;
  } casos[] = {
      {1, "actClientes_Gestion", Ninguno},  // level 1 never, even with a row
      {2, "actClientes_Gestion", {true, false, true, false, false, false}},
      {3, "actClientes_Gestion", Todos},
      {4, "actClientes_Gestion", Ninguno},  // no row for the level
      {5, "actClientes_Gestion", Todos},
      {5, "actNoExiste", Todos},            // level 5 without looking at the table
      {2, "actNoExiste", Ninguno},
      {2, "actClientes_Gestion#Ventas", {true, false, false, false, true, false}},
      {2, "actClientes_Gestion#ventas", Ninguno},  // exact match, case included
      {2, "actClientes_Gestion#Facturas", Ninguno},
      {4, "actProductos", {false, false, false, false, true, false}},
      {3, "actProductos", Ninguno},
  };
  for (const Caso& c : casos) {
    NivelSeguridad = c.nivel;
    // The same expectation is tried by two routes: the checks, which go by the global level, and
    // LeerDerechos, which is given the level.
    EXPECT_EQ(Checks(c.accion), c.esperado) << c.nivel << " " << c.accion;
    EXPECT_EQ(LeerDerechos(c.accion, c.nivel), c.esperado) << c.nivel << " " << c.accion;
  }
}

TEST_F(Seguridad, ARefusalWarnsOnlyWhenAsked) {
  NivelSeguridad = 2;
  TRespondedorPrueba r;
  EXPECT_FALSE(TieneDerechoModificar("actClientes_Gestion", false));
  EXPECT_TRUE(r.Textos().isEmpty());
  EXPECT_TRUE(TieneDerechoConsultar("actClientes_Gestion", true));
  EXPECT_TRUE(r.Textos().isEmpty());
  EXPECT_FALSE(TieneDerechoEliminar("actClientes_Gestion", true));
  // Comparing the whole list also proves that the refusal warned exactly once.
  EXPECT_EQ(r.Textos(), QStringList{"No tiene Derechos para acceder a esta Opción"});
}

TEST_F(Seguridad, UpdatingRightsRewritesTheRowOfThePair) {
  // Flips all six flags of the stored {1, 0, 1, 0, 0, 0}, so any value left from the old row would
  // show.
  Actualiza("actClientes_Gestion", 2, {0, 1, 0, 1, 0, 1});
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM AX_SEGURIDAD WHERE SEG_ACCION = 'actClientes_Gestion' AND SEG_NIV_ID = 2").toInt(), 1);
  // Still the four rows of SetUp: the write replaced one and added none.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM AX_SEGURIDAD").toInt(), 4);
  data->RefrescarSeguridad();
  EXPECT_EQ(LeerDerechos("actClientes_Gestion", 2), (TDerechos{false, true, false, true, false, true}));
  EXPECT_EQ(LeerDerechos("actClientes_Gestion", 3), Todos);
}

TEST_F(Seguridad, ExecutedActionRightsAreHandedOverOnce) {
  NivelSeguridad = 2;
  QAction a(principal);
  // The object name is the key by which the action's rights are looked up.
  a.setObjectName("actClientes_Gestion");
  TDerechos vistoPorElManejador;
  principal->ConectarAccion(&a, [&] {
    // The capture runs before the action's own handler.
    vistoPorElManejador = principal->DerechosAccion();
  });
  a.trigger();
  EXPECT_EQ(principal->AccionEjecutada(), "actClientes_Gestion");
  EXPECT_EQ(vistoPorElManejador, (TDerechos{true, false, true, false, false, false}));
  TDerechos d;
  principal->ObtenerDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
  EXPECT_EQ(d, (TDerechos{true, false, true, false, false, false}));
  EXPECT_TRUE(principal->AccionEjecutada().isEmpty());
  principal->ObtenerDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
  // The second read overwrites d with refusals; it does not leave the earlier rights in place.
  EXPECT_EQ(d, Ninguno);
  // Levels 5 and 1 ignore what was captured.
  for (auto [nivel, esperado] : {std::pair{5, Todos}, std::pair{1, Ninguno}}) {
    // Captures at level 2, then changes the level before reading, so the result can only come from
    // the level at the time of the read.
    NivelSeguridad = 2;
    a.trigger();
    NivelSeguridad = nivel;
    principal->ObtenerDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
    EXPECT_EQ(d, esperado) << nivel;
  }
}

TEST_F(Seguridad, ForcedRightsAreUsedOnceThenCleared) {
  // Level 4 has a row for actProductos, and unlike levels 1 and 5 it does not override what was
  // stored.
  NivelSeguridad = 4;
  ForzarDerechosAccion("actProductos");
  EXPECT_EQ(principal->AccionEjecutada(), "<Derechos Forzados>");
  TDerechos d;
  principal->ObtenerDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
  EXPECT_EQ(d, (TDerechos{false, false, false, false, true, false}));
  principal->ObtenerDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
  EXPECT_EQ(d, Ninguno);

  principal->ForzarDerechos(true, true, false, false, true, true);
  principal->ObtenerDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
  EXPECT_EQ(d, (TDerechos{true, true, false, false, true, true}));
}

TEST_F(Seguridad, PendingCardRightsFromSubRightOrForcedAreTakenOnce) {
  NivelSeguridad = 2;
  TDerechos d;
  EXPECT_FALSE(TomarDerechosFicha(&d));
  CargarDerechosAccion("actClientes_Gestion#Ventas");
  // The return value tells whether anything was pending, which d alone cannot: rights that are
  // pending but all refused also give true.
  ASSERT_TRUE(TomarDerechosFicha(&d));
  EXPECT_EQ(d, (TDerechos{true, false, false, false, true, false}));
  EXPECT_FALSE(TomarDerechosFicha(&d));
  CargarDerechosAccion("actClientes_Gestion#Audiometrias");  // no row: pending, all refused
  ASSERT_TRUE(TomarDerechosFicha(&d));
  EXPECT_EQ(d, Ninguno);
  NivelSeguridad = 5;
  CargarDerechosAccion("actClientes_Gestion#Audiometrias");
  ASSERT_TRUE(TomarDerechosFicha(&d));
  EXPECT_EQ(d, Todos);
  ForzarDerechosFicha(false, true, false, true, false, false);
  ASSERT_TRUE(TomarDerechosFicha(&d));
  EXPECT_EQ(d, (TDerechos{false, true, false, true, false, false}));
}

TEST_F(Seguridad, MenuEntriesWithoutConsultRightAreHidden) {
  NivelSeguridad = 2;
  QMenu raiz;
  QMenu* clientes = raiz.addMenu("Clientes");
  QAction* gestion = clientes->addAction("Gestión");
  gestion->setObjectName("actClientes_Gestion");
  QAction* desactivada = clientes->addAction("Otra");
  desactivada->setObjectName("actClientes_Gestion#Ventas");
  desactivada->setEnabled(false);  // a disabled entry is hidden even with the right
  QMenu* productos = raiz.addMenu("Productos");
  QAction* prod = productos->addAction("Productos");
  prod->setObjectName("actProductos");
  QAction* salir = raiz.addAction("Salir");
  salir->setObjectName("actSalir");
  // No row exists for actSalir, so without this property the entry would be hidden at level 2.
  salir->setProperty("SinDerechos", true);
  for (QAction* a : raiz.actions()) TfrmEmpleadoValidar::OcultarMenuSinDerechos(a);
  EXPECT_TRUE(gestion->isVisible());
  EXPECT_FALSE(desactivada->isVisible());
  EXPECT_TRUE(clientes->menuAction()->isVisible());
  EXPECT_FALSE(prod->isVisible());
  EXPECT_FALSE(productos->menuAction()->isVisible());  // no visible sub-entry left
  EXPECT_TRUE(salir->isVisible());

  QToolBar barra;
  barra.addAction(gestion);
  barra.addAction(prod);
  // The menu pass hid this action, which the tool bar shares. It is shown again so that the check
  // below depends on the tool bar pass alone.
  prod->setVisible(true);
  TfrmEmpleadoValidar::OcultarBotonesSinDerechos(&barra);
  EXPECT_TRUE(gestion->isVisible());
  EXPECT_FALSE(prod->isVisible());
}

}  // namespace
