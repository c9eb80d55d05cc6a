/*
 * Checks how database files are created and how SQL scripts are run against them. TBaseDatosPrueba
 * supplies a finished database to the tests that query one, and they stop at once if it is not
 * valid. The other tests call the creation functions on paths in a temporary folder and look at
 * the return value, the error text and the file left on disk. Together they hold creation to one
 * rule: a failed run leaves no new file, and an existing file is not overwritten.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "frame/data/Contrasenas.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/ScriptSQL.h"
#include "tests/support/BaseDatosPrueba.h"
#include "Version.h"

TEST(CrearBBDD, NewDatabaseHasSettingsRowShopAndAdministrator) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  QSqlQuery q = bd.Ejecutar("select CFG_VER_VERSION, CFG_VER_SUBVERSION, CFG_VER_REVISION, CFG_RUB_ID, "
                            "CFG_MAX_UBICACIONS, CFG_ACTUALIZANDO, CFG_EMP_ID from AX_CONFIG");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), LENTORA_VERSION_MAJOR);
  EXPECT_EQ(q.value(1).toInt(), LENTORA_VERSION_MINOR);
  EXPECT_EQ(q.value(2).toInt(), LENTORA_VERSION_PATCH);
  EXPECT_EQ(q.value(3).toInt(), 1);
  EXPECT_EQ(q.value(4).toInt(), 100);
  EXPECT_EQ(q.value(5).toInt(), 0);
  // Read before the next call to q.next(), which moves the query off the row.
  const qint64 optica = q.value(6).toLongLong();
  EXPECT_FALSE(q.next()) << "exactly one settings row";
  EXPECT_EQ(bd.Valor("select count(*) from AX_EMPRESAS where ID = ?", {optica}).toInt(), 1);

  QSqlQuery e = bd.Ejecutar("select EPL_NIV_ID, EPL_PASSWORD from AX_EMPLEADOS where EPL_LOGIN = ?",
                            {TBaseDatosPrueba::LoginAdministrador});
  ASSERT_TRUE(e.next());
  // Level 5 is the one NivelPermite lets through whatever the threshold.
  EXPECT_EQ(e.value(0).toInt(), 5);
  const QString hash = e.value(1).toString();
  EXPECT_NE(hash, TBaseDatosPrueba::PasswordAdministrador) << "never stored in clear";
  EXPECT_TRUE(VerificarContrasena(hash, TBaseDatosPrueba::PasswordAdministrador));
  EXPECT_FALSE(VerificarContrasena(hash, "otra"));

  for (const char* rol : {"APLICACION", "ACTUALIZACION"})
    EXPECT_EQ(bd.Valor("select count(*) from rdb$roles where rdb$role_name = ?", {rol}).toInt(), 1) << rol;
}

TEST(CrearBBDD, RefusesExistingFileAndMissingPasswordAndLeavesNoHalfFile) {
  QTemporaryDir dir;
  // The same options serve three attempts. Before each one the earlier cause of failure is put
  // right and a new one set, so each refusal has a single cause.
  TOpcionesCreacion o;
  o.database = dir.filePath("x.fdb");
  o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
  QString error;
  EXPECT_FALSE(CrearBaseDatos(o, &error));  // no administrator password
  EXPECT_FALSE(QFile::exists(o.database));

  o.passwordAdministrador = "x";
  o.carpetaSchema = dir.filePath("vacia");  // no scripts: fails after the file was made
  EXPECT_FALSE(CrearBaseDatos(o, &error));
  EXPECT_FALSE(QFile::exists(o.database)) << "half-made database removed";

  // An empty file is enough, because its existence alone must stop the creation. The good schema
  // folder is restored first, and the text "ya existe" confirms which check refused.
  QFile f(o.database);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
  EXPECT_FALSE(CrearBaseDatos(o, &error));
  EXPECT_TRUE(error.contains("ya existe"));
}

TEST(ScriptSQL, FailingStatementIsReportedWithItsLineAndRolledBack) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  const QString script =
      "CREATE TABLE T_PRUEBA (ID INTEGER);\n"
      "COMMIT;\n"
      "INSERT INTO T_PRUEBA VALUES (1);\n"
      "-- a comment with a ; inside\n"
      "INSERT INTO T_PRUEBA VALUES ('no es un número');\n";
  QString error;
  // Scripts are run by the database administrator (the support tool, the translation).
  EXPECT_FALSE(TScriptSQL::Ejecutar(bd.Administrador(), script, &error, "prueba.sql"));
  EXPECT_TRUE(error.contains("prueba.sql")) << error.toStdString();
  EXPECT_TRUE(error.contains("línea 5")) << error.toStdString();
  QSqlQuery q = bd.EjecutarAdministrador("select count(*) from T_PRUEBA");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 0) << "the open transaction was rolled back";
}

TEST(CrearBBDD, EmptyPriceListIsUndatedAndAnExistingOneIsKept) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("TARIFAS.DAT");
  QString error;
  ASSERT_TRUE(CrearTarifasVacias(ruta, "SYSDBA", "", LENTORA_SOURCE_DIR "/schema_tarifas", &error)) << error.toStdString();
  {
    // The inner block destroys the query and this handle before removeDatabase, since Qt requires
    // that no copy of a connection is in use when it is removed.
    QSqlDatabase cn = QSqlDatabase::addDatabase("QIBASE", "tarifas_prueba");
    cn.setDatabaseName(ruta);
    cn.setUserName("SYSDBA");
    ASSERT_TRUE(cn.open());
    QSqlQuery q(cn);
    ASSERT_TRUE(q.exec("select count(*), max(CFG_FECHA_DISTRIBUCION) from AX_CONFIG") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(q.value(1).isNull()) << "an empty file must not count as a distribution";
    q.finish();
    cn.close();
  }
  QSqlDatabase::removeDatabase("tarifas_prueba");
  const auto antes = QFileInfo(ruta).lastModified();
  // Finding the file already there counts as success, so the unchanged modification time is what
  // shows that nothing was written.
  EXPECT_TRUE(CrearTarifasVacias(ruta, "SYSDBA", "", LENTORA_SOURCE_DIR "/schema_tarifas", &error));
  EXPECT_EQ(QFileInfo(ruta).lastModified(), antes) << "a distributed file is never replaced";
}
