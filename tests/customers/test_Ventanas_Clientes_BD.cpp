/*
 * Inserts one customer, starts the session, registers the windows, opens the list by its action
 * name and then opens a card from the list by key. Each step needs the one before it, so the
 * ASSERT checks stop the test before a missing window is dereferenced. The register of openings is
 * emptied before and after.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Ventanas_Clientes.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Ficha.h"
#include "tests/support/SesionPrueba.h"

namespace {
// Returns the first visible top-level window of type T, or null when there is none; hidden ones
// are skipped.
template <class T>
T* Abierta() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) return v;
  return nullptr;
}
}  // namespace

TEST(VentanasClientes, ActionsOpenTheListAndTheListOpensTheCustomerCard) {
  TSesionPrueba s;
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT) VALUES (901, 101, 'Ana', 'Pérez', CURRENT_TIMESTAMP)");
  ASSERT_TRUE(s.Iniciar());
  // With a null MDI area the card is expected as a top-level window, which is where Abierta looks.
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  VaciarAperturas();
  RegistrarVentanasClientes();
  EXPECT_TRUE(HayApertura("actClientes_Nuevo"));
  EXPECT_TRUE(HayFicha("TfrmClientes"));
  EXPECT_TRUE(HayFicha("TfrmClientes_Optometria"));
  EXPECT_TRUE(HayFicha("TfrmClientes_Audiometria"));
  ASSERT_TRUE(AbrirVentana("actClientes_Gestion"));
  TfrmClientes_Gestion* lista = nullptr;
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
    if (auto* c = dynamic_cast<TfrmClientes_Gestion*>(l)) lista = c;
  ASSERT_NE(lista, nullptr);
  EXPECT_EQ(lista->cdsDatos->RecordCount(), 1);
  EXPECT_TRUE(bool(lista->ClaseFicha));
  EXPECT_TRUE(lista->btnEditar->isEnabled());
  lista->EditarFicha(901);
  TfrmClientes* ficha = Abierta<TfrmClientes>();
  ASSERT_NE(ficha, nullptr);
  EXPECT_EQ(ficha->Clave(), 901);
  EXPECT_EQ(ficha->cdsDatos->FieldByName("CLI_NOMBRE_COMPLETO")->AsString(), "Ana Pérez");
  ficha->CerrarConfirmando(false, false);
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
  // Runs pending deferred deletions while the session still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VaciarAperturas();
}
