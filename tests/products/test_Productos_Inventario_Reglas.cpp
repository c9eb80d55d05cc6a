// The corrections that make the book stock equal the count: which products, how many units,
// which direction, in which order.
#include <gtest/gtest.h>

#include "products/Productos_Inventario_Reglas.h"

namespace {

Inventario::TRecuento R(qint64 producto, int contado, int stock) {
  Inventario::TRecuento r;
  r.producto = producto;
  r.contado = contado;
  r.stock = stock;
  return r;
}

TEST(InventarioReglas, EachDifferenceIsOneCorrectionEntriesFirstLargestFirst) {
  struct Caso {
    const char* nombre;
    int contado, stock;
    int unidades;  // 0: no correction
    bool entrada;
  };
  const Caso casos[] = {
      {"not counted, stock 3", 0, 3, 3, false}, {"counted 5, stock -2", 5, -2, 7, true},
      {"counted as the book", 4, 4, 0, false},  {"counted 1, stock 0", 1, 0, 1, true},
      {"counted 2, stock 10", 2, 10, 8, false}, {"not counted, none", 0, 0, 0, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto r = Inventario::Correcciones({R(1, c.contado, c.stock)});
    if (c.unidades == 0) {
      EXPECT_TRUE(r.empty());
      continue;
    }
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].unidades, c.unidades);
    EXPECT_EQ(r[0].entrada, c.entrada);
  }
  // Order: entries (7, 1) then exits (8, 3), each largest first.
  const auto r = Inventario::Correcciones({R(10, 0, 3), R(11, 5, -2), R(12, 1, 0), R(13, 2, 10), R(14, 4, 4)});
  std::vector<std::pair<qint64, int>> orden;
  for (const auto& k : r) orden.push_back({k.producto, k.entrada ? k.unidades : -k.unidades});
  EXPECT_EQ(orden, (std::vector<std::pair<qint64, int>>{{11, 7}, {12, 1}, {13, -8}, {10, -3}}));
}

}  // namespace
