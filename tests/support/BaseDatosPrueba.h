#pragma once
// A fresh copy of the template database (the whole schema, built once per test run by the
// "crear_plantilla_bd" CTest fixture) in its own temporary folder, with a connection open on it.
// Test binaries that use it are declared with DB in lentora_add_test.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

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

  // Writes Lentora.ini in the folder with the connection section for this database.
  QString EscribirIni() const;

  // Runs one statement with positional parameters; fails the current test on error.
  QSqlQuery Ejecutar(const QString& sql, const QVariantList& valores = {}) const;
  QVariant Valor(const QString& sql, const QVariantList& valores = {}) const;

  static QString RutaPlantilla();
  static constexpr const char* PasswordAdministrador = "admin";
  static constexpr const char* LoginAdministrador = "admin";

 private:
  QTemporaryDir dir_;
  QString ruta_;
  QString nombre_;
  QString error_;
  bool valida_ = false;
};
