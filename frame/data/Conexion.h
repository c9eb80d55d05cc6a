#pragma once
// Connection parameters of section "Conexion" of Lentora.ini and opening a Firebird
// connection through Qt's QIBASE driver. A "Database" value without a server part
// opens the file in-process (embedded); "server:path" and "server/port:path" reach a server.
#include <QSqlDatabase>
#include <QString>

class TIniFile;

struct TParametrosConexion {
  QString database;          // as written in the file
  QString usuario = QStringLiteral("SYSDBA");
  QString password;          // never logged or shown
  QString charset = QStringLiteral("UTF8");
  QString rol;               // forced by the caller
  int dialecto = 3;
  QString driver = QStringLiteral("Interbase");  // "DriverName"

  // True when `database` names a server ("host:path", "host/port:path"); a Windows drive
  // letter ("C:\...") is not a server.
  bool EsRemota() const;
  // "host" or "host/port", empty when embedded.
  QString Servidor() const;
  // The file part of `database`.
  QString Fichero() const;
  // Same server and parameters, another file in the same folder (the price-list database).
  TParametrosConexion ConFicheroHermano(const QString& nombreFichero) const;
};

TParametrosConexion LeerParametrosConexion(const TIniFile& ini);
// What the program connects with: the file's parameters under the role "APLICACION" whatever
// the file says and, where the file names the database administrator or nobody, as the
// application account (its password from ContrasenaAplicacionBD on a server). Embedded too:
// Firebird applies the same privileges there to any account but the administrator.
TParametrosConexion ParametrosPrograma(const TIniFile& ini);
// The keys whose value the Firebird client cannot give ("DriverName" other than "Interbase",
// "SQLDialect" other than 3): false with a message naming the key and its value.
bool ParametrosConexionValidos(const TParametrosConexion& p, QString* error);

// Opens (adding or reusing) the named connection. The role is always the one in `p.rol`.
// On failure returns false with the driver's message in `error` (without the password).
bool AbrirConexion(const QString& nombreConexion, const TParametrosConexion& p, QString* error);

// Why an open failed, from the driver's text, in words the user can act on: the file is not
// there, the account or its password is refused, or the server cannot be reached. Any other
// failure gives the driver's text. Never includes the password.
QString MotivoFalloConexion(const TParametrosConexion& p, const QString& errorDriver);

// True when the driver's text says an open connection is gone (the server stopped or
// restarted, the network dropped): nothing on it works until it is opened again.
bool EsConexionPerdida(const QString& errorDriver);
