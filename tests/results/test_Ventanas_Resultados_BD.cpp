// The till and bank windows from the main window: their actions follow the registration, and
// a user whose level may not change records can open the banks but cancel or reactivate nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "results/CajasEntidades_ES.h"
#include "results/Entidades.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Fixture for the tests below. The session is a member and outlives TearDown, so the main window
// is destroyed while the database it was built over still exists. Registration is left to the
// tests, because the first one needs the actions still disabled.
class VentanasResultados : public ::testing::Test {
 protected:
  void SetUp() override {
    VaciarAperturas();
    ASSERT_TRUE(sesion.bd.Valida()) << sesion.bd.Error().toStdString();
    // The seeded rows hang from the company with the smallest ID, read from the database, so no
    // company number is fixed here. Bank 501 starts visible and owns account 801; bank 511 starts
    // hidden, ready for the reactivation attempt.
    const qint64 optica = sesion.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    sesion.bd.Ejecutar("INSERT INTO CX_ENTIDADES (ENT_ID, ENT_EMP_ID, ENT_ENTIDAD, ENT_OCULTO) VALUES (501, ?, 'Banco Norte', 0)", {optica});
    sesion.bd.Ejecutar("INSERT INTO CX_ENTIDADES (ENT_ID, ENT_EMP_ID, ENT_ENTIDAD, ENT_OCULTO) VALUES (511, ?, 'Banco Este', 1)", {optica});
    sesion.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_ENT_ID, CUE_CAJA, CUE_ALIAS) VALUES (801, ?, 501, 0, 'Norte')", {optica});
    ASSERT_TRUE(sesion.Iniciar());
    principal = new TfrmPrincipal();
    NivelSeguridad = 2;
    IdEmpleado = 7;
  }
  // Lists are closed first, then the window goes, and the registrations are emptied last so the
  // next test starts unregistered. If SetUp stopped at an assertion, the pointer is still null and
  // deleting it does nothing.
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    delete principal.data();
    // No event loop runs between tests, so objects waiting on deleteLater are destroyed here by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // toInt turns NULL into 0, so an account whose CUE_OCULTO was left unset by the insert and one
  // holding 0 compare alike.
  int Valor(const char* sql) { return sesion.bd.Valor(sql).toInt(); }

  TSesionPrueba sesion;
  QPointer<TfrmPrincipal> principal;
};

// The same list is walked before and after registering: the first pass proves that the actions
// start disabled, so the second can credit the registration.
TEST_F(VentanasResultados, ActionsAreEnabledOnceRegistered) {
  const char* const acciones[] = {"actResCajas_Gestion",           "actResEntidades_Gestion",
                                  "actResCajas_OtrasEntradas",     "actResCajas_OtrasSalidas",
                                  "actResEntidades_OtrasEntradas", "actResEntidades_OtrasSalidas",
                                  "actResCajas_Transferencias",    "actRestEntidades_Transferencias",
                                  "actVentas_Ingreso",             "actCompras_Gasto",
                                  "actResEstadisticas_Ventas",     "actResEstadisticas",
                                  "actResEstadisticas_Ventas_Mensuales", "actResEstadisticas_Ventas_Cobros",
                                  "actResultados_DiarioVentas",    "actResEstadisticas_Ventas_Vendedor",
                                  "actResultadosCubo_Ventas",      "actResultadosCubo_Compras",
                                  "actResultados_Previsiones",     "actResultados_TraspasoContable"};
  for (const char* a : acciones) {
    SCOPED_TRACE(a);
    EXPECT_FALSE(principal->Accion(a)->isEnabled());
  }
  RegistrarVentanasResultados();
  for (const char* a : acciones) {
    SCOPED_TRACE(a);
    EXPECT_TRUE(principal->Accion(a)->isEnabled());
  }
  for (const char* f : {"TfrmEntidades", "TfrmCajasEntidades_ES", "TfrmCajaEntidades_Transferencias"}) EXPECT_TRUE(HayFicha(f)) << f;
}

TEST_F(VentanasResultados, IngresoAndGastoOpenATillEntryAndExit) {
  RegistrarVentanasResultados();
  // Raised from the fixture's 2 before the window is shown and the actions are triggered.
  NivelSeguridad = 5;
  TRespondedorPrueba r;
  principal->show();
  QApplication::processEvents();
  // Both actions open the same class of form, so the caption is what tells an entry from an exit.
  for (auto [accion, titulo] : {std::pair{"actVentas_Ingreso", "Caja - Entradas"}, std::pair{"actCompras_Gasto", "Caja - Salidas"}}) {
    SCOPED_TRACE(accion);
    ASSERT_ALCANZABLE(principal->Accion(accion));
    principal->Accion(accion)->trigger();
    QApplication::processEvents();
    TfrmCajasEntidades_ES* f = nullptr;
    for (auto* c : principal->findChildren<TfrmCajasEntidades_ES*>())
      if (c->TituloFicha == QString::fromUtf8(titulo)) f = c;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Modo(), TModoCuentas::Caja);
    // Closed inside the loop, so the second action does not start with the first form still open.
    f->CerrarConfirmando(false, false);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(VentanasResultados, WithoutTheModifyRightNothingIsCancelledOrReactivated) {
  RegistrarVentanasResultados();
  // Consult, add and delete; no modify.
  sesion.bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza('actResEntidades_Gestion', 2, 1, 0, 1, 1, 0, 0)");
  // The procedure changes the rights in the database; this refresh comes before the list is
  // opened, which then reports Modificar as false.
  sesion.data->RefrescarSeguridad();
  TRespondedorPrueba r;
  principal->Accion("actResEntidades_Gestion")->trigger();
  QApplication::processEvents();
  TfrmEntidades_Gestion* l = nullptr;
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if (auto* e = dynamic_cast<TfrmEntidades_Gestion*>(g)) l = e;
  ASSERT_NE(l, nullptr);
  ASSERT_FALSE(l->ObtenerDerechos().Modificar);
  l->cmbOptica->setCurrentIndex(0);
  ASSERT_TRUE(l->cdsDatos->Locate("ENT_ID", 511));
  // Exactly one message is expected, and the hidden flag must stay 1: the refusal has to come
  // before any write.
  QTest::mouseClick(l->btnActivar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"No tiene permisos para Modificar"});
  EXPECT_EQ(Valor("SELECT ENT_OCULTO FROM CX_ENTIDADES WHERE ENT_ID = 511"), 1);

  // Moves to the bank that owns account 801, so the form opened next has an account to act upon.
  ASSERT_TRUE(l->cdsDatos->Locate("ENT_ID", 501));
  QTest::mouseClick(l->btnEditar, Qt::LeftButton);
  TfrmEntidades* f = nullptr;
  for (auto* c : principal->findChildren<TfrmEntidades*>()) f = c;
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->Derechos.Modificar);
  for (QToolButton* b : {f->btnCuenta_Eliminar, f->btnCuenta_Reactivar}) {
    SCOPED_TRACE(b->objectName().toStdString());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(r.Textos().last(), "No tiene permisos para Modificar");
    EXPECT_EQ(Valor("SELECT CUE_OCULTO FROM CX_CUENTAS WHERE CUE_ID = 801"), 0);
  }
  // One refusal from the list and one from each of the two account buttons: 1 + 2 = 3. A repeated
  // or additional message would break the count.
  EXPECT_EQ(r.Textos().size(), 3);
  f->CerrarConfirmando(false, false);
}

}  // namespace
