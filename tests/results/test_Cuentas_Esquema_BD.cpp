// Tills, bank accounts and banks in the database: cancelled and reactivated, never deleted.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "tests/support/BaseDatosPrueba.h"

namespace {

// Checks with plain SQL the rules that the database itself keeps for accounts and banks. SetUp,
// which gtest runs before each test, inserts bank 5, till 1 and account 2 of that bank, and the
// tests address those rows by id. Statements expected to fail go through Rechazo, which hands back
// the database's error text; the others use the Ejecutar and Valor helpers of the shared bd
// member.
class CuentasEsquema : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO CX_ENTIDADES (ENT_ID, ENT_EMP_ID, ENT_ENTIDAD, ENT_CODIGO) VALUES (5, 1, 'Banco', '0049')");
    bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, 1, 1, 'Caja')");
    bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_ENT_ID, CUE_CAJA, CUE_ALIAS) VALUES (2, 1, 5, 0, 'Banco')");
  }
  // An empty result means the statement was accepted, and its change then stands.
  QString Rechazo(const QString& sql) {
    QSqlQuery q(bd.Conexion());
    if (q.exec(sql)) return {};
    return q.lastError().text();
  }
  TBaseDatosPrueba bd;
};

TEST_F(CuentasEsquema, DeletingATillAnAccountOrABankIsRefusedWithTheReason) {
  struct Caso {
    const char* sql;
    const char* motivo;
    const char* cuenta;
  };
  // The bank query adds 1 so that the single bank of SetUp gives 1 + 1 = 2 and meets the same
  // floor as the two accounts.
  const Caso casos[] = {
      {"DELETE FROM CX_CUENTAS WHERE CUE_ID = 1", "Una Cuenta no se puede eliminar", "SELECT COUNT(*) FROM CX_CUENTAS"},
      {"DELETE FROM CX_CUENTAS WHERE CUE_ID = 2", "Una Cuenta no se puede eliminar", "SELECT COUNT(*) FROM CX_CUENTAS"},
      {"DELETE FROM CX_ENTIDADES WHERE ENT_ID = 5", "Una Entidad no se puede eliminar",
       "SELECT COUNT(*) + 1 FROM CX_ENTIDADES"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const int antes = bd.Valor(c.cuenta).toInt();
    EXPECT_GE(antes, 2);
    // The streamed Rechazo runs the DELETE again, but gtest evaluates it only when the check has
    // failed.
    EXPECT_TRUE(Rechazo(c.sql).contains(QString::fromUtf8(c.motivo))) << Rechazo(c.sql).toStdString();
    EXPECT_EQ(bd.Valor(c.cuenta).toInt(), antes);
  }
}

TEST_F(CuentasEsquema, CancelAndReactivateAreARoundTrip) {
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1 WHERE CUE_ID = 2");
    bd.Ejecutar("UPDATE CX_ENTIDADES SET ENT_OCULTO = 1 WHERE ENT_ID = 5");
    // The join pairs account 2 with bank 5, so 2 means that both flags are 1.
    EXPECT_EQ(bd.Valor("SELECT CUE_OCULTO + ENT_OCULTO FROM CX_CUENTAS JOIN CX_ENTIDADES ON ENT_ID = CUE_ENT_ID").toInt(), 2);
    bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 0 WHERE CUE_ID = 2");
    bd.Ejecutar("UPDATE CX_ENTIDADES SET ENT_OCULTO = 0 WHERE ENT_ID = 5");
    EXPECT_EQ(bd.Valor("SELECT CUE_OCULTO + ENT_OCULTO FROM CX_CUENTAS JOIN CX_ENTIDADES ON ENT_ID = CUE_ENT_ID").toInt(), 0);
  }
}

TEST_F(CuentasEsquema, AnAccountNamesAnExistingBankAndNewRowsStartActive) {
  // Bank 999 does not exist; the refused insert leaves id 3 free for the accepted one below.
  EXPECT_FALSE(Rechazo("INSERT INTO CX_CUENTAS (CUE_ID, CUE_ENT_ID, CUE_CAJA) VALUES (3, 999, 0)").isEmpty());
  bd.Ejecutar("INSERT INTO CX_ENTIDADES (ENT_ID) VALUES (6)");
  bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_ENT_ID) VALUES (3, 6)");
  EXPECT_EQ(bd.Valor("SELECT ENT_OCULTO FROM CX_ENTIDADES WHERE ENT_ID = 6").toInt(), 0);
  EXPECT_EQ(bd.Valor("SELECT CUE_OCULTO FROM CX_CUENTAS WHERE CUE_ID = 3").toInt(), 0);
}

TEST_F(CuentasEsquema, KeyProceduresReturnIncreasingValues) {
  for (const char* p : {"CX_ENTIDADES_AutoInc", "CX_CUENTAS_AutoInc"}) {
    SCOPED_TRACE(p);
    const QString sql = QString("EXECUTE PROCEDURE %1").arg(p);
    const qint64 primero = bd.Valor(sql).toLongLong();
    EXPECT_GT(primero, 0);
    EXPECT_GT(bd.Valor(sql).toLongLong(), primero);
  }
}

}  // namespace
