#pragma once
// A private Firebird SuperServer for tests: its own root folder (configuration, security
// database with a SYSDBA password chosen at random for this run, lock folder), listening only
// on 127.0.0.1 at a free port. Stopped when the object goes.
//
//   TServidorFirebird srv;
//   QString error;
//   ASSERT_TRUE(srv.Iniciar(&error)) << error.toStdString();
//   srv.Database("/tmp/x/y.fdb");   // "localhost/<port>:/tmp/x/y.fdb"
//   TParametrosConexion puesto;      // what a workstation connects with
//   ASSERT_TRUE(srv.PrepararPuesto("/tmp/x/y.fdb", &puesto, &error)) << error.toStdString();
//
// The server runs as the test's own user, so database files must go to a folder it can write.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "frame/data/Conexion.h"

class TServidorFirebird {
 public:
  TServidorFirebird();
  ~TServidorFirebird();
  TServidorFirebird(const TServidorFirebird&) = delete;
  TServidorFirebird& operator=(const TServidorFirebird&) = delete;

  // Prepares the private root and starts the server; waits (bounded) until it accepts
  // connections. False with a message that includes the server's output.
  bool Iniciar(QString* error);
  // Stops the server (terminate, then kill after a bounded wait). Called by the destructor.
  void Detener();
  // Starts a stopped server again on the same port, password and databases: a restart as the
  // clients see it. False with a message when it does not come up.
  bool Reanudar(QString* error);

  bool EnMarcha() const;
  quint16 Puerto() const { return puerto_; }
  QString Usuario() const { return QStringLiteral("SYSDBA"); }
  QString Password() const { return password_; }
  // "localhost/<port>:<rutaFichero>"
  QString Database(const QString& rutaFichero) const;
  // The database administrator's parameters for a file on this server: only to create and
  // fill a fixture database, and for the administrator's own tools.
  TParametrosConexion Administrador(const QString& rutaFichero) const;
  // Gives this server the workstations' account as a new shop's database gets it: the
  // application account with a password chosen at random for this server (a database copied
  // from the template already grants it the role). `puesto` gets what a workstation connects
  // with: that account, its password and the role "APLICACION". False with a message.
  bool PrepararPuesto(const QString& rutaFichero, TParametrosConexion* puesto, QString* error);
  // The application account's password, empty until PrepararPuesto.
  QString PasswordAplicacion() const { return passwordAplicacion_; }
  // The private root folder (the server's FIREBIRD).
  QString Raiz() const { return raiz_.path(); }

 private:
  bool PrepararRaiz(QString* error);
  bool PrepararSeguridad(QString* error);
  bool Arrancar(QString* error);
  QProcessEnvironment Entorno() const;
  QString SinPassword(QString texto) const;

  QTemporaryDir raiz_;
  QString password_;
  QString passwordAplicacion_;
  quint16 puerto_ = 0;
  std::unique_ptr<QProcess> proceso_;
  qint64 inicioLog_ = -1;
};
