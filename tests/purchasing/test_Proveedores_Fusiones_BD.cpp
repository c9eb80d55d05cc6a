// Two workstations merging suppliers (and brands) at the same time, as a table of pairs and
// interleavings over two connections: whatever the order, no row is left on a hidden supplier or
// brand, a row is hidden only by a merge that committed (so never both of a crossed pair), and
// the later merge fails whole with a message instead of a raw lock error.
#include <gtest/gtest.h>

#include <QSqlDatabase>

#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/DosPuestos.h"

namespace {

struct Entidad {
  const char* tabla;
  const char* oculto;
  const char* procedimiento;
  const char* hijos;  // a table made here whose rows name the supplier or brand
  const char* columna;
};
const Entidad kProveedores{"PR_PROVEEDORES", "PRV_OCULTO", "PRV_Fusionar", "TS_HIJOS_PRV", "HIJ_PRV_ID"};
const Entidad kMarcas{"PR_MARCAS", "MAR_OCULTO", "MAR_Fusionar", "TS_HIJOS_MAR", "HIJ_MAR_ID"};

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

  int Ocultos(const Entidad& e) {
    return bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID IN (%2, %3, %4) AND %5 = 1")
                        .arg(e.tabla).arg(X).arg(Y).arg(Z).arg(e.oculto))
        .toInt();
  }
  int HijosDeOcultos(const Entidad& e) {
    return bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 H JOIN %2 P ON P.ID = H.%3 WHERE P.%4 = 1")
                        .arg(e.hijos, e.tabla, e.columna, e.oculto))
        .toInt();
  }

  TBaseDatosPrueba bd;
};

struct Caso {
  const char* nombre;
  qint64 origenA, destinoA, origenB, destinoB;
  TOrdenDosPuestos orden;
  TSegundaFusion segunda;
};

const Caso kCasos[] = {
    {"X->Y and Y->X, the second waits", X, Y, Y, X, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->X, the second read first", X, Y, Y, X, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->X, one after the other", X, Y, Y, X, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Invalida},
    {"X->Y and Y->Z, the second waits", X, Y, Y, Z, TOrdenDosPuestos::EsperaAlPrimero, TSegundaFusion::Ocupada},
    {"X->Y and Y->Z, one after the other", X, Y, Y, Z, TOrdenDosPuestos::DespuesDelPrimero, TSegundaFusion::Hecha},
    {"X->Y and X->Z, the second read first", X, Y, X, Z, TOrdenDosPuestos::EmpiezaAntesDelPrimero, TSegundaFusion::Ocupada},
};

TEST_F(FusionesProveedores, NoInterleavingOfTwoMergesLeavesRowsOnAHiddenOneOrHidesBoth) {
  for (const Entidad* e : {&kProveedores, &kMarcas}) {
    for (const Caso& c : kCasos) {
      SCOPED_TRACE(std::string(e->tabla) + ": " + c.nombre);
      bd.Ejecutar(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE ID IN (%3, %4, %5)").arg(e->tabla, e->oculto).arg(X).arg(Y).arg(Z));
      bd.Ejecutar(QStringLiteral("UPDATE %1 SET %2 = ID / 10").arg(e->hijos, e->columna));

      TFusionesDosPuestos r;
      ASSERT_NO_FATAL_FAILURE(FusionarEnDosPuestos(bd.Conexion(), e->procedimiento, {c.origenA, c.destinoA},
                                                   {c.origenB, c.destinoB}, c.orden, &r));
      EXPECT_TRUE(r.primera) << r.errorPrimera.toStdString();
      ComprobarSegundaFusion(r, c.segunda);
      EXPECT_EQ(Ocultos(*e), int(r.primera) + int(r.segunda));
      EXPECT_EQ(HijosDeOcultos(*e), 0);
    }
  }
}

}  // namespace
