/*
 * Checks on a live test database that the program's roles can use what the schema holds.
 * ObjetosSinPrivilegio lists what a role lacks, and ConcederPrivilegiosRoles, run on the
 * administrator's connection, grants it. The last test goes round the full path: create objects,
 * see them listed and refused, grant, reconnect, and see the same statements work.
 */
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "frame/data/Privilegios.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Joining the list lets a single comparison check both content and order, and a failure prints the
// names.
QString Unir(const QStringList& l) { return l.join(QStringLiteral(" | ")); }

TEST(Privilegios, ANewDatabaseLeavesNothingTheRolesCannotUse) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  for (const char* rol : RolesPrograma) {
    QString error;
    const QStringList faltan = ObjetosSinPrivilegio(bd.Conexion(), QLatin1String(rol), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(faltan.isEmpty()) << rol << ": " << Unir(faltan).toStdString();
  }
}

TEST(Privilegios, ProgramAndFixtureConnectAsTheApplicationAccountUnderItsRole) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  // QSqlDatabase is a handle, so the copies in this list still speak for the fixture's and the
  // data module's own connections.
  for (QSqlDatabase cn : {s.bd.Conexion(), s.data->Cn()}) {
    QSqlQuery q(cn);
    // rdb$database holds exactly one row, which makes it the usual source for selecting context
    // values.
    ASSERT_TRUE(q.exec("select trim(current_user), trim(current_role) from rdb$database") && q.next());
    EXPECT_EQ(q.value(0).toString(), "LENTORA_APP");
    EXPECT_EQ(q.value(1).toString(), "APLICACION");
  }
}

// Objects a later script would add, made without a grant: the check names each one, the
// application account cannot use them, and one grant from the catalogue mends all of them.
TEST(Privilegios, AnObjectWithoutItsGrantIsListedAndRefusedUntilTheCatalogueGrant) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  // Creation order matters: the view reads the table, the procedure raises the exception, and the
  // package body needs its header first.
  bd.EjecutarAdministrador("CREATE EXCEPTION ZZ_RECHAZO 'Rechazado por la prueba'");
  bd.EjecutarAdministrador("CREATE SEQUENCE ZZ_GEN");
  bd.EjecutarAdministrador("CREATE TABLE ZZ_TABLA (ID BIGINT NOT NULL PRIMARY KEY)");
  bd.EjecutarAdministrador("CREATE VIEW ZZ_VISTA AS SELECT ID FROM ZZ_TABLA");
  bd.EjecutarAdministrador("CREATE FUNCTION ZZ_DOBLE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END");
  bd.EjecutarAdministrador("CREATE PROCEDURE ZZ_RECHAZAR AS BEGIN EXCEPTION ZZ_RECHAZO; END");
  bd.EjecutarAdministrador("CREATE PACKAGE ZZ_PAQUETE AS BEGIN FUNCTION UNO RETURNS INTEGER; END");
  bd.EjecutarAdministrador("CREATE PACKAGE BODY ZZ_PAQUETE AS BEGIN FUNCTION UNO RETURNS INTEGER AS BEGIN RETURN 1; END END");

  // The expected order goes by kind of object, not by creation, and each entry ends with the
  // rights that are missing. The package counts as one object; its function UNO is not listed
  // apart.
  const QStringList esperados = {"TABLE ZZ_TABLA (SELECT, INSERT, UPDATE, DELETE, REFERENCES)",
                                 "VIEW ZZ_VISTA (SELECT, INSERT, UPDATE, DELETE, REFERENCES)",
                                 "PROCEDURE ZZ_RECHAZAR (EXECUTE)",
                                 "FUNCTION ZZ_DOBLE (EXECUTE)",
                                 "PACKAGE ZZ_PAQUETE (EXECUTE)",
                                 "EXCEPTION ZZ_RECHAZO (USAGE)",
                                 "SEQUENCE ZZ_GEN (USAGE)"};
  for (const char* rol : RolesPrograma) {
    const QStringList faltan = ObjetosSinPrivilegio(bd.Conexion(), QLatin1String(rol));
    EXPECT_EQ(Unir(faltan), Unir(esperados)) << rol;
  }

  // What the application account meets before the grant.
  struct TUso {
    const char* sql;
    const char* tras;  // what a granted account gets: a value, or the exception's text
  };
  // One statement per object, used twice: before the grant each must be refused, afterwards each
  // must give the text in tras.
  const TUso usos[] = {
      {"select count(*) from ZZ_TABLA", "0"},
      {"select count(*) from ZZ_VISTA", "0"},
      {"select ZZ_DOBLE(21) from rdb$database", "42"},
      {"select ZZ_PAQUETE.UNO() from rdb$database", "1"},
      {"select gen_id(ZZ_GEN, 1) from rdb$database", "1"},
      {"execute procedure ZZ_RECHAZAR", "Rechazado por la prueba"},
  };
  for (const TUso& u : usos) {
    QSqlQuery q(bd.Conexion());
    // Checking the error text as well as the failure tells a refusal from a mistake in the SQL.
    // ZZ_RECHAZAR fails in both rounds, so only its message shows whether it was allowed to run.
    EXPECT_FALSE(q.exec(u.sql)) << u.sql;
    EXPECT_TRUE(q.lastError().databaseText().contains("no permission")) << u.sql << ": " << q.lastError().text().toStdString();
  }

  QString error;
  ASSERT_TRUE(ConcederPrivilegiosRoles(bd.Administrador(), &error)) << error.toStdString();
  for (const char* rol : RolesPrograma) EXPECT_TRUE(ObjetosSinPrivilegio(bd.Conexion(), QLatin1String(rol)).isEmpty()) << rol;
  // An attachment keeps the rights it has already checked: the grant is seen by a new one.
  QSqlDatabase cn = bd.Conexion();
  cn.close();
  ASSERT_TRUE(cn.open()) << cn.lastError().text().toStdString();
  for (const TUso& u : usos) {
    QSqlQuery q(bd.Conexion());
    // ZZ_RECHAZAR ends in its own exception even when granted, so the error text stands in for a
    // value. The sequence gives 1 because the refused call before the grant did not advance it.
    const bool ok = q.exec(u.sql) && q.next();
    const QString obtenido = ok ? q.value(0).toString() : q.lastError().databaseText();
    EXPECT_TRUE(obtenido.contains(QString::fromUtf8(u.tras))) << u.sql << ": " << obtenido.toStdString();
  }
}

}  // namespace
