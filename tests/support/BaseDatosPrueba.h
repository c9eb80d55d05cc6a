#pragma once
// A fresh copy of the template database (the whole schema, built once per test run by the
// "crear_plantilla_bd" CTest fixture) in its own temporary folder, with a connection open on it
// as the program connects: the application account under the role "APLICACION", so a missing
// grant fails the test. The database administrator's connection (`Administrador()`) is only for
// what a fixture must do beyond the program's rights (DDL).
// Test binaries that use it are declared with DB in lentora_add_test.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class TServidorFirebird;
struct TParametrosConexion;

class TBaseDatosPrueba {
 public:
  TBaseDatosPrueba();
  ~TBaseDatosPrueba();
  TBaseDatosPrueba(const TBaseDatosPrueba&) = delete;
  TBaseDatosPrueba& operator=(const TBaseDatosPrueba&) = delete;

  bool Valida() const { return valida_; }
  const QString& Error() const { return error_; }
  QString Carpeta() const { return dir_.path() + '/'; }
  const QString& Ruta() const { return ruta_; }
  const QString& NombreConexion() const { return nombre_; }
  QSqlDatabase Conexion() const { return QSqlDatabase::database(nombre_, false); }
  // A second connection as the database administrator, opened at the first call.
  QSqlDatabase Administrador() const;

  // Writes Lentora.ini in the folder with the connection section for this database.
  QString EscribirIni() const;

  // Runs one statement with positional parameters; fails the current test on error.
  QSqlQuery Ejecutar(const QString& sql, const QVariantList& valores = {}) const;
  QVariant Valor(const QString& sql, const QVariantList& valores = {}) const;
  // The same on the administrator's connection, committed at once.
  QSqlQuery EjecutarAdministrador(const QString& sql, const QVariantList& valores = {}) const;
  // The same on any open connection, such as one a fixture opened on a server.
  static QSqlQuery EjecutarEn(QSqlDatabase cn, const QString& sql, const QVariantList& valores = {});
  // A fixture's DDL (CREATE, ALTER, SET GENERATOR...): run as the administrator, then the
  // program's roles are granted what it made, as a new database grants its schema.
  void Definir(const QString& sql) const;

  static QString RutaPlantilla();
  // The template copied into `carpeta` as Optica.fdb and served by `servidor` (started here),
  // with the workstations' account: `puesto` gets what a workstation connects with, and
  // `administrador` (when not empty) is opened as the SYSDBA connection the fixture fills the
  // database through. The file's path, or empty with the reason in *error.
  static QString EnServidor(TServidorFirebird& servidor, const QTemporaryDir& carpeta, const QString& administrador,
                            TParametrosConexion* puesto, QString* error);
  // What a workstation of `servidor` has before its data module starts, as the program finds it:
  // Lentora.ini in `carpeta` naming `fichero` on the server, the application account's password
  // in LENTORA_APP_PASSWORD (the caller unsets it), and the session's globals reset with the
  // program's version.
  static void PrepararPuesto(const TServidorFirebird& servidor, const QTemporaryDir& carpeta, const QString& fichero,
                             const TParametrosConexion& puesto);
  // The session's globals reset and the program's version set, as a program starts.
  static void ReiniciarSesion();
  // The rows the open transaction of `cn` has read so far (by index and in full), from the
  // server's monitoring tables; -1, failing the test, when they cannot be read.
  static qint64 FilasLeidas(QSqlDatabase cn);
  static constexpr const char* PasswordAdministrador = "admin";
  static constexpr const char* LoginAdministrador = "admin";

 private:
  QTemporaryDir dir_;
  QString ruta_;
  QString nombre_;
  mutable QString nombreAdministrador_;
  QString error_;
  bool valida_ = false;
};
