// Two workstations merging customers (and products) at the same time, as a table of pairs
// and interleavings over two connections: whatever the order, no record is left on a hidden
// row, a row is hidden only by a merge that committed, and the later merge fails whole with
// a message instead of a raw lock error.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/DosPuestos.h"

namespace {

// The table, its hidden flag, the merge procedure, and the child table with the column that points
// back. The child names must match the tables created in SetUp.
const TEntidadFusion kClientes{"CL_CLIENTES", "CLI_OCULTO", "CLI_Fusionar", "TS_HIJOS_CLI", "HIJ_CLI_ID"};
const TEntidadFusion kProductos{"PR_PRODUCTOS", "PRD_OCULTO", "PRD_Fusionar", "TS_HIJOS_PRD", "HIJ_PRD_ID"};

constexpr qint64 X = 900001, Y = 900002, Z = 900003;

// Prepares the same three records as customers and as products, with two child rows each, so that
// one table of cases can serve both kinds.
class FusionesConcurrentes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    const qint64 optica = bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // The child tables exist only for this test. Their foreign keys tie each row to a real parent,
    // and the owner of these rows after the merges shows whether anything was left behind.
    bd.Definir("CREATE TABLE TS_HIJOS_CLI (ID BIGINT NOT NULL PRIMARY KEY, HIJ_CLI_ID BIGINT, "
                "CONSTRAINT FK_HIJ_CLI FOREIGN KEY (HIJ_CLI_ID) REFERENCES CL_CLIENTES (ID))");
    bd.Definir("CREATE TABLE TS_HIJOS_PRD (ID BIGINT NOT NULL PRIMARY KEY, HIJ_PRD_ID BIGINT, "
                "CONSTRAINT FK_HIJ_PRD FOREIGN KEY (HIJ_PRD_ID) REFERENCES PR_PRODUCTOS (ID))");
    for (qint64 id : {X, Y, Z}) {
      bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_OCULTO) VALUES (?, ?, ?, 'Prueba', 0)",
                  {id, optica, QStringLiteral("C%1").arg(id)});
      bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_OCULTO) "
                  "VALUES (?, 1, ?, 'M', 10, 0)",
                  {id, QStringLiteral("P%1").arg(id)});
      // Child keys are the parent's id times ten plus n, so X gets 9000011 and 9000012 and Y
      // starts at 9000021, with no clash.
      for (int n = 1; n <= 2; ++n) {
        bd.Ejecutar("INSERT INTO TS_HIJOS_CLI VALUES (?, ?)", {id * 10 + n, id});
        bd.Ejecutar("INSERT INTO TS_HIJOS_PRD VALUES (?, ?)", {id * 10 + n, id});
      }
    }
  }

  TBaseDatosPrueba bd;
};

// Each case gives the first merge, the second merge, how they overlap, and the result expected of
// the second. X->Y hides X and moves its records to Y. After it has finished, Y->X is invalid
// because X is hidden, while Y->Z is done normally. When the two overlap on a shared row, the
// second is told that it is busy, even where it would have been valid on its own.
const std::vector<TCasoFusion> kCasos = {
    {"X->Y and Y->X, the second waits", X, Y, Y, X, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->X, the second read first", X, Y, Y, X, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->X, one after the other", X, Y, Y, X, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Invalida},
    {"X->Y and Y->Z, the second waits", X, Y, Y, Z, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->Z, the second read first", X, Y, Y, Z, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->Z, one after the other", X, Y, Y, Z, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Hecha},
    {"Y->Z and X->Y, the second waits", Y, Z, X, Y, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"Y->Z and X->Y, one after the other", Y, Z, X, Y, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Invalida},
    {"X->Y and X->Z, the second read first", X, Y, X, Z, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
};

// Both kinds of record go through all the cases. A fatal failure inside the helper would otherwise
// only leave the helper; the macro makes it stop the test as well.
TEST_F(FusionesConcurrentes, NoInterleavingOfTwoMergesLeavesRecordsOnAHiddenRowOrHidesBoth) {
  for (const TEntidadFusion* e : {&kClientes, &kProductos})
    ASSERT_NO_FATAL_FAILURE(ProbarFusionesEnDosPuestos(bd, *e, kCasos, {X, Y, Z}));
}

}  // namespace
