// Two workstations merging suppliers (and brands) at the same time, as a table of pairs and
// interleavings over two connections: whatever the order, no row is left on a hidden supplier or
// brand, a row is hidden only by a merge that committed (so never both of a crossed pair), and
// the later merge fails whole with a message instead of a raw lock error.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/DosPuestos.h"

namespace {

const TEntidadFusion kProveedores{"PR_PROVEEDORES", "PRV_OCULTO", "PRV_Fusionar", "TS_HIJOS_PRV", "HIJ_PRV_ID"};
const TEntidadFusion kMarcas{"PR_MARCAS", "MAR_OCULTO", "MAR_Fusionar", "TS_HIJOS_MAR", "HIJ_MAR_ID"};

constexpr qint64 X = 900001, Y = 900002, Z = 900003;

class FusionesProveedores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Definir("CREATE TABLE TS_HIJOS_PRV (ID BIGINT NOT NULL PRIMARY KEY, HIJ_PRV_ID BIGINT, "
               "CONSTRAINT FK_HIJ_PRV FOREIGN KEY (HIJ_PRV_ID) REFERENCES PR_PROVEEDORES (ID))");
    bd.Definir("CREATE TABLE TS_HIJOS_MAR (ID BIGINT NOT NULL PRIMARY KEY, HIJ_MAR_ID BIGINT, "
               "CONSTRAINT FK_HIJ_MAR FOREIGN KEY (HIJ_MAR_ID) REFERENCES PR_MARCAS (ID))");
    for (qint64 id : {X, Y, Z}) {
      bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (?, 0, ?, ?)",
                  {id, QStringLiteral("P%1").arg(id), QStringLiteral("P%1").arg(id)});
      bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (?, ?, 1, ?)",
                  {id, X, QStringLiteral("M%1").arg(id)});
      for (int n = 1; n <= 2; ++n) {
        bd.Ejecutar("INSERT INTO TS_HIJOS_PRV VALUES (?, ?)", {id * 10 + n, id});
        bd.Ejecutar("INSERT INTO TS_HIJOS_MAR VALUES (?, ?)", {id * 10 + n, id});
      }
    }
  }

  TBaseDatosPrueba bd;
};

const std::vector<TCasoFusion> kCasos = {
    {"X->Y and Y->X, the second waits", X, Y, Y, X, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->X, the second read first", X, Y, Y, X, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->X, one after the other", X, Y, Y, X, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Invalida},
    {"X->Y and Y->Z, the second waits", X, Y, Y, Z, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->Z, one after the other", X, Y, Y, Z, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Hecha},
    {"X->Y and X->Z, the second read first", X, Y, X, Z, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
};

TEST_F(FusionesProveedores, NoInterleavingOfTwoMergesLeavesRowsOnAHiddenOneOrHidesBoth) {
  for (const TEntidadFusion* e : {&kProveedores, &kMarcas})
    ASSERT_NO_FATAL_FAILURE(ProbarFusionesEnDosPuestos(bd, *e, kCasos, {X, Y, Z}));
}

}  // namespace
