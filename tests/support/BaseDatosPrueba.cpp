/*
 * Gives a test its own copy of the template database, either as a local file or behind a test
 * server, and runs SQL on it. A local fixture copies the file and opens the application's
 * connection in its constructor; the administrator's connection is added on first use, and the
 * destructor closes both. The query helpers all end in one routine that turns an SQL error into a
 * test failure. For a server, the database is copied and served first, and then the workstation's
 * settings and session globals are put in place.
 */
#include "tests/support/BaseDatosPrueba.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QUuid>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Privilegios.h"
#include "tests/support/ServidorFirebird.h"
#include "Version.h"

QString TBaseDatosPrueba::RutaPlantilla() { return QStringLiteral(LENTORA_PLANTILLA_BD); }

QString TBaseDatosPrueba::EnServidor(TServidorFirebird& servidor, const QTemporaryDir& carpeta, const QString& administrador,
                                     TParametrosConexion* puesto, QString* error) {
  if (!carpeta.isValid()) {
    *error = QStringLiteral("No hay carpeta temporal");
    return {};
  }
  if (!servidor.Iniciar(error)) return {};
  const QString fichero = carpeta.filePath(QStringLiteral("Optica.fdb"));
  if (!QFile::copy(RutaPlantilla(), fichero)) {
    *error = QStringLiteral("No se encuentra la plantilla ") + RutaPlantilla();
    return {};
  }
  // QFile::copy carries the template's permissions over, so a read-only template would give a copy
  // that cannot be written.
  QFile::setPermissions(fichero, QFile::ReadOwner | QFile::WriteOwner);
  // The administrator's connection is optional: an empty name skips it, and the workstation's
  // account is still prepared below.
  if (!administrador.isEmpty() && !AbrirConexion(administrador, servidor.Administrador(fichero), error)) return {};
  if (!servidor.PrepararPuesto(fichero, puesto, error)) return {};
  return fichero;
}

void TBaseDatosPrueba::PrepararPuesto(const TServidorFirebird& servidor, const QTemporaryDir& carpeta,
                                      const QString& fichero, const TParametrosConexion& puesto) {
  TIniFile ini(carpeta.filePath(QStringLiteral("Lentora.ini")));
  ini.WriteString("Conexion", "DriverName", "Interbase");
  ini.WriteString("Conexion", "Database", servidor.Database(fichero));
  ini.WriteString("Conexion", "ServerCharSet", "UTF8");
  // The password goes into the process environment and not into the ini file, so it outlives this
  // call.
  qputenv("LENTORA_APP_PASSWORD", puesto.password.toUtf8());
  ReiniciarSesion();
}

void TBaseDatosPrueba::ReiniciarSesion() {
  ReiniciarGlobales();
  // Set after the reset, so that the reset cannot undo them.
  VersionMayor = LENTORA_VERSION_MAJOR;
  VersionMenor = LENTORA_VERSION_MINOR;
  VersionRevision = LENTORA_VERSION_PATCH;
}

qint64 TBaseDatosPrueba::FilasLeidas(QSqlDatabase cn) {
  QSqlQuery m(cn);
  // Firebird freezes its monitoring tables at their first read in a transaction, so a second call
  // within the same transaction gives the same count again.
  if (!m.exec("SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$TRANSACTIONS T "
              "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$STAT_ID "
              "WHERE T.MON$TRANSACTION_ID = CURRENT_TRANSACTION") ||
      !m.next()) {
    ADD_FAILURE() << m.lastError().text().toStdString();
    return -1;
  }
  return m.value(0).toLongLong();
}

TBaseDatosPrueba::TBaseDatosPrueba() {
  ruta_ = dir_.filePath(QStringLiteral("Optica.fdb"));
  // A unique name per fixture lets several live in one process, since Qt replaces a connection
  // that is registered again under the same name.
  nombre_ = QStringLiteral("prueba_") + QUuid::createUuid().toString(QUuid::Id128);
  if (!QFile::copy(RutaPlantilla(), ruta_)) {
    error_ = QStringLiteral("No se encuentra la plantilla ") + RutaPlantilla();
    ADD_FAILURE() << error_.toStdString();
    return;
  }
  QFile::setPermissions(ruta_, QFile::ReadOwner | QFile::WriteOwner);
  TParametrosConexion p;
  p.database = ruta_;
  p.usuario = QLatin1String(UsuarioAplicacionBD);
  p.rol = QLatin1String(TdmData::RolAplicacion);
  valida_ = AbrirConexion(nombre_, p, &error_);
  if (!valida_) ADD_FAILURE() << error_.toStdString();
}

TBaseDatosPrueba::~TBaseDatosPrueba() {
  {
    // The handle lives in its own block because removeDatabase needs every copy of the connection
    // gone first. The temporary folder is a member, so it is deleted only after this body has
    // closed the connections.
    QSqlDatabase cn = QSqlDatabase::database(nombre_, false);
    if (cn.isOpen()) cn.close();
  }
  QSqlDatabase::removeDatabase(nombre_);
  if (!nombreAdministrador_.isEmpty()) {
    {
      QSqlDatabase cn = QSqlDatabase::database(nombreAdministrador_, false);
      if (cn.isOpen()) cn.close();
    }
    QSqlDatabase::removeDatabase(nombreAdministrador_);
  }
}

QSqlDatabase TBaseDatosPrueba::Administrador() const {
  if (nombreAdministrador_.isEmpty()) {
    // The name is stored before opening, so a failed opening is reported once and not tried again;
    // later calls return the same unopened connection.
    nombreAdministrador_ = nombre_ + QStringLiteral("_sysdba");
    TParametrosConexion p;
    p.database = ruta_;
    QString error;
    if (!AbrirConexion(nombreAdministrador_, p, &error)) ADD_FAILURE() << error.toStdString();
  }
  return QSqlDatabase::database(nombreAdministrador_, false);
}

// Values are bound in list order to the question marks of the statement. A failed query is still
// returned, so the caller can go on, but the test is already marked as failed.
QSqlQuery TBaseDatosPrueba::EjecutarEn(QSqlDatabase cn, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(cn);
  if (!q.prepare(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
  }
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
  return q;
}

QSqlQuery TBaseDatosPrueba::EjecutarAdministrador(const QString& sql, const QVariantList& valores) const {
  return EjecutarEn(Administrador(), sql, valores);
}

QString TBaseDatosPrueba::EscribirIni() const {
  const QString ruta = Carpeta() + QStringLiteral("Lentora.ini");
  TIniFile ini(ruta);
  ini.WriteString("Conexion", "DriverName", "Interbase");
  ini.WriteString("Conexion", "Database", ruta_);
  ini.WriteString("Conexion", "User_Name", QLatin1String(UsuarioAplicacionBD));
  ini.WriteString("Conexion", "ServerCharSet", "UTF8");
  return ruta;
}

QSqlQuery TBaseDatosPrueba::Ejecutar(const QString& sql, const QVariantList& valores) const {
  return EjecutarEn(Conexion(), sql, valores);
}

QVariant TBaseDatosPrueba::Valor(const QString& sql, const QVariantList& valores) const {
  QSqlQuery q = Ejecutar(sql, valores);
  // A null result stands for no row as well as for a failed statement; only the latter fails the
  // test.
  return q.next() ? q.value(0) : QVariant();
}

void TBaseDatosPrueba::Definir(const QString& sql) const {
  // The statement must come before the grants, because the roles can only be granted objects that
  // already exist.
  EjecutarAdministrador(sql);
  QString error;
  if (!ConcederPrivilegiosRoles(Administrador(), &error)) ADD_FAILURE() << error.toStdString();
}
