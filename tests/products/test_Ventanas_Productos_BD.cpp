// The product windows as the rest of the program reaches them: by action and by card key.
#include "frame/data/Aperturas.h"
#include "products/Productos_Comprados.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_GestionStock.h"
#include "products/Productos_Vendidos.h"
#include "products/Productos_Solicitudes.h"
#include "products/Productos_T.h"
#include "products/Productos_Transferencias.h"
#include "products/Productos_Transferencias_Gestion.h"
#include "products/Ventanas_Productos.h"
#include "tests/products/ProductosPrueba.h"

namespace {

using VentanasProductos = TProductosPrueba;

// The second argument of Producto is the group, and it decides the card: the product of group 2
// must open as a lens card and that of group 4 as a hearing aid card, both under the same card
// name "TfrmProductos".
TEST_F(VentanasProductos, TheActionOpensTheListAndAKeyOpensTheCardOfItsGroup) {
  Producto(8001, 2);
  Producto(8002, 4);
  Arrancar();
  // The registry of windows outlives a single test, so it is emptied before registering and again
  // at the end; otherwise entries would carry over to the next test.
  VaciarAperturas();
  RegistrarVentanasProductos();
  ASSERT_TRUE(AbrirVentana("actProductos_Gestion"));
  ASSERT_EQ(TfrmGestion::ListasAbiertas().size(), 1);
  EXPECT_NE(dynamic_cast<TfrmProductos_Gestion*>(TfrmGestion::ListasAbiertas().first()), nullptr);
  TAperturaFicha a;
  a.id = 8001;
  EXPECT_NE(dynamic_cast<TfrmProductos_T_Lentes*>(AbrirFicha("TfrmProductos", a)), nullptr);
  a.id = 8002;
  EXPECT_NE(dynamic_cast<TfrmProductos_T_Audifonos*>(AbrirFicha("TfrmProductos", a)), nullptr);
  // A key with no product gives a null card instead of an empty one.
  a.id = 99999;
  EXPECT_EQ(AbrirFicha("TfrmProductos", a), nullptr);
  VaciarAperturas();
}

}  // namespace

namespace {

TEST_F(VentanasProductos, TransfersOpenByActionAndByKeyAndTheJobBoardHasItsService) {
  Arrancar();
  // The transfer must exist before its card is asked for by key; Clave then proves that the card
  // loaded 77.
  s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN) VALUES (77, '2026-03-02', ?)", {optica});
  VaciarAperturas();
  RegistrarVentanasProductos();
  ASSERT_TRUE(AbrirVentana("actProductos_Transferencias"));
  ASSERT_EQ(TfrmGestion::ListasAbiertas().size(), 1);
  EXPECT_NE(dynamic_cast<TfrmProductos_Transferencias_Gestion*>(TfrmGestion::ListasAbiertas().first()), nullptr);
  TAperturaFicha a;
  a.id = 77;
  auto* f = dynamic_cast<TfrmProductos_Transferencias*>(AbrirFicha("TfrmProductos_Transferencias", a));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Clave(), 77);
  // The service is a callable, and converting it to bool tells whether one has been set.
  EXPECT_TRUE(Servicios().Productos.TransferirEncargo);
  ASSERT_TRUE(AbrirVentana("actProductos_Solicitudes"));
  bool lista = false;
  // The transfers list is still open here, so the requests list is searched for among the open
  // ones instead of being taken as the first.
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) lista = lista || dynamic_cast<TfrmSolicitudes_Gestion*>(l);
  EXPECT_TRUE(lista);
  EXPECT_TRUE(HayFicha("TfrmSolicitudes"));
  VaciarAperturas();
  // The services are shared by the whole program; resetting them keeps this test's registration
  // out of later ones.
  Servicios() = TServicios{};
}

}  // namespace

namespace {

TEST_F(VentanasProductos, TheStockQueryAndTheBoughtAndSoldListsOpenByTheirActionsOnceEach) {
  Arrancar();
  VaciarAperturas();
  RegistrarVentanasProductos();
  // The argument is a null pointer that carries just a type: decltype turns it into the target of
  // the cast, and the lists for which the cast succeeds are counted.
  const auto cuenta = [](auto* tipo) {
    int n = 0;
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) n += dynamic_cast<decltype(tipo)>(l) != nullptr;
    return n;
  };
  // The second round asks for windows already open. The action must still succeed and each count
  // stay at 1, so an open list is reused instead of duplicated.
  for (int vez = 0; vez < 2; ++vez) {
    for (const char* a : {"actProductos_Stocks", "actProductos_Comprados", "actProductos_Vendidos"}) ASSERT_TRUE(AbrirVentana(a)) << a;
    EXPECT_EQ(cuenta(static_cast<TfrmProductos_GestionStock*>(nullptr)), 1);
    EXPECT_EQ(cuenta(static_cast<TfrmProductos_Comprados*>(nullptr)), 1);
    EXPECT_EQ(cuenta(static_cast<TfrmProductos_Vendidos*>(nullptr)), 1);
  }
  VaciarAperturas();
}

}  // namespace
