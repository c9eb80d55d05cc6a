// What each control of the surcharge selection offers, given the others.
#include <gtest/gtest.h>

#include "products/Recargos_Seleccion.h"

namespace {

// Two tests drive TSeleccionRecargos directly, setting its public fields or calling CambiarGrupo
// and ElegirProducto, and then ask what it would offer. The first runs a table of selections
// against brands, with a fresh object per row so that nothing carries over. The second keeps one
// object through a sequence, so its expectations depend on the calls made before them.
TEST(RecargosSeleccion, BrandsOfferedFollowSupplierGroupAndCategory) {
  struct Caso { qint64 proveedor; int grupo; qint64 categoria; bool oculta; qint64 prvMarca, prgMarca, prsMarca; bool ofrecida; };
  const Caso casos[] = {
      {7, 1, 0, false, 7, 1, 0, true},
      {7, 1, 0, false, 7, 1, 3, true},    // no category chosen: any category
      {7, 1, 3, false, 7, 1, 3, true},
      {7, 1, 3, false, 7, 1, 0, true},    // a brand of no category serves every one
      {7, 1, 3, false, 7, 1, 4, false},
      {7, 1, 0, true, 7, 1, 0, false},    // hidden
      {7, 1, 0, false, 8, 1, 0, false},   // another supplier's
      {7, 1, 0, false, 7, 2, 0, false},   // another group's
      {0, 1, 0, false, 0, 1, 0, false},   // no supplier chosen: none
  };
  for (const Caso& c : casos) {
    TSeleccionRecargos s;
    s.proveedor = c.proveedor;
    s.grupo = c.grupo;
    s.categoria = c.categoria;
    EXPECT_EQ(s.MarcaOfrecida(c.oculta, c.prvMarca, c.prgMarca, c.prsMarca), c.ofrecida)
        << c.proveedor << " " << c.grupo << " " << c.categoria << " / " << c.prvMarca << " " << c.prgMarca << " " << c.prsMarca;
  }
  TSeleccionRecargos s;
  // A new object has no supplier, which gives a reason text; with supplier 7 the optional is
  // empty.
  ASSERT_TRUE(s.MotivoSinMarcas().has_value());
  EXPECT_EQ(*s.MotivoSinMarcas(), "Debe indicar primero el Proveedor");
  s.proveedor = 7;
  EXPECT_FALSE(s.MotivoSinMarcas().has_value());
}

TEST(RecargosSeleccion, AGroupChangeClearsTheCategoryAndAProductBringsItsOwn) {
  TSeleccionRecargos s;
  s.categoria = 3;
  s.proveedor = 7;
  s.CambiarGrupo(2);
  EXPECT_EQ(s.grupo, 2);
  EXPECT_EQ(s.categoria, 0);
  EXPECT_EQ(s.proveedor, 7);
  // Group 2 is still chosen here, so a category of group 1 is refused, as is one of group 2 passed
  // with true.
  EXPECT_TRUE(s.CategoriaOfrecida(2, false));
  EXPECT_FALSE(s.CategoriaOfrecida(2, true));
  EXPECT_FALSE(s.CategoriaOfrecida(1, false));
  EXPECT_EQ(TSeleccionRecargos::ColumnaSuministro(2), "PRV_CRIS");
  EXPECT_TRUE(s.ProveedorOfrecido(false, 1));
  EXPECT_FALSE(s.ProveedorOfrecido(true, 1));
  EXPECT_FALSE(s.ProveedorOfrecido(false, 0));
  s.CambiarGrupo(8);
  EXPECT_TRUE(TSeleccionRecargos::ColumnaSuministro(8).isEmpty());
  EXPECT_FALSE(s.ProveedorOfrecido(false, 1)) << "no supplier column for that group";
  // Unlike CambiarGrupo, this sets the five fields together: group 8 becomes 5 and the category
  // ends as 9, not cleared.
  s.ElegirProducto(50, 5, 9, 11, 12);
  EXPECT_EQ(s.producto, 50);
  EXPECT_EQ(s.grupo, 5);
  EXPECT_EQ(s.categoria, 9);
  EXPECT_EQ(s.proveedor, 11);
  EXPECT_EQ(s.marca, 12);
}

}  // namespace
