// The ODBC layer over a SQLite file: bound parameters taken literally, the key of the row just
// inserted even when another row was added after it, and a transaction rolled back whole.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/BasesAccess.h"

using Plataforma::EAccess;
using Plataforma::TBaseAccess;
using Plataforma::TTransaccionAccess;

TEST(Access, KeysOfTheInsertItselfAndTransactionsThatRollBackWhole) {
  QTemporaryDir d;
  const QString f = CrearMultiLab(d.path());
  TBaseAccess bd(f, ConexionAccessPrueba());
  // Another writer's row lands after ours inside the same statement: a trigger stands in for it.
  bd.Ejecutar("CREATE TRIGGER OTRO AFTER INSERT ON JOB WHEN NEW.JOB_Alias <> 'otro' BEGIN "
              "INSERT INTO JOB (JOB_Alias) VALUES ('otro'); END");
  const qint64 id = bd.Insertar("INSERT INTO JOB (JOB_Alias) VALUES (?)", {"Vta. 1'; DROP TABLE JOB; --"});
  EXPECT_EQ(bd.Valor("SELECT JOB_Alias FROM JOB WHERE JOB_Id = ?", {id}).toString(), "Vta. 1'; DROP TABLE JOB; --");
  EXPECT_LT(id, bd.Valor("SELECT MAX(JOB_Id) FROM JOB").toLongLong());
  {
    TTransaccionAccess t(bd);
    bd.Insertar("INSERT INTO JOB (JOB_Alias) VALUES (?)", {"deshecho"});
    EXPECT_THROW(bd.Ejecutar("INSERT INTO NO_EXISTE VALUES (1)"), EAccess);
  }
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM JOB WHERE JOB_Alias = 'deshecho'").toInt(), 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM JOB").toInt(), 2);
}

TEST(Access, AFileThatCannotBeOpenedIsAClearError) {
  try {
    TBaseAccess bd("/nonexistent/folder/x.mdb", ConexionAccessPrueba());
    FAIL() << "opened";
  } catch (const EAccess& e) {
    EXPECT_TRUE(e.Mensaje().startsWith("No se ha podido abrir la base de datos")) << e.Mensaje().toStdString();
  }
}
