#pragma once
// Creating a new database from nothing: the file, the schema scripts, the settings row,
// one shop (site 1) and an administrator employee with the password chosen at creation.
#include <QString>

struct TOpcionesCreacion {
  QString database;                    // "path" (embedded) or "server[/port]:path"
  QString usuario = QStringLiteral("SYSDBA");
  QString password;                    // the database administrator's password (server only)
  QString carpetaSchema;               // folder with the ordered *.sql scripts
  // The login window proposes "Administrador" where nobody has logged in yet.
  QString loginAdministrador = QStringLiteral("Administrador");
  QString passwordAdministrador;       // chosen by whoever creates the database; required
  QString nombreOptica = QStringLiteral("Óptica");
  // A server database also gets the application account (UsuarioAplicacionBD) with the role
  // "APLICACION". Its password: this one, else the one set for this computer
  // (ContrasenaAplicacionIndicada of the program's folder). There must be one, and it is never
  // the installation's (ContrasenaInstalacionBD).
  QString passwordAplicacion;
  // The password was just made for this database. The account belongs to the whole server, so
  // when it exists already other databases use it: changing its password would lock their
  // workstations out, and the creation is refused.
  bool cuentaAplicacionNueva = false;
};

// False with a message naming what failed; a half-made database is removed (dropped on a server).
bool CrearBaseDatos(const TOpcionesCreacion& opciones, QString* error);

// An empty price-list database (no maker's lists yet) from the scripts in `carpetaSchema`,
// without a distribution date: the start finds the file and marks nothing as installed.
bool CrearTarifasVacias(const QString& database, const QString& usuario, const QString& password,
                        const QString& carpetaSchema, QString* error);

// Only the empty database file (CREATE DATABASE through the Firebird client library).
bool CrearFicheroBaseDatos(const QString& database, const QString& usuario, const QString& password, QString* error);
