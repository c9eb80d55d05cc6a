/*
 * Turns the [Conexion] settings into connection parameters, opens a named Qt connection with them
 * and reads the driver's error text when something fails. ParametrosPrograma starts from what
 * LeerParametrosConexion read and then settles the role and the account. AbrirConexion does not
 * look at the driver name or the dialect, so ParametrosConexionValidos has to be called separately
 * before it. The split of the database string into server and file rests on one helper, so the
 * methods that need either part agree on what counts as remote.
 */
#include "frame/data/Conexion.h"

#include <QDir>
#include <QSqlError>

#include "frame/data/Contrasenas.h"
#include "frame/data/IniFile.h"
#include "frame/data/Traduccion.h"

namespace {
// The first colon decides. "srv/3050:C:\d\a.fdb" splits at 8, leaving the drive's own colon in the
// file part, while "C:\d\a.fdb" gives -1. A colon in first place names no server and gives -1 too.
int PosicionSeparadorServidor(const QString& db) {
  const int pos = db.indexOf(':');
  if (pos <= 0) return -1;
  // "C:\..." or "C:/..." is a local Windows path.
  if (pos == 1 && db.size() > 2 && (db[2] == '\\' || db[2] == '/')) return -1;
  return pos;
}
}  // namespace

bool TParametrosConexion::EsRemota() const { return PosicionSeparadorServidor(database) > 0; }

QString TParametrosConexion::Servidor() const {
  const int pos = PosicionSeparadorServidor(database);
  return pos > 0 ? database.left(pos) : QString();
}

QString TParametrosConexion::Fichero() const {
  const int pos = PosicionSeparadorServidor(database);
  return pos > 0 ? database.mid(pos + 1) : database;
}

// Works on a copy and swaps just the last path component. From "srv:C:/d/a.fdb" and "b.fdb", the
// file part becomes "C:\d\a.fdb" for the search, is cut after "d\", and ends as "srv:C:/d/b.fdb".
// A path with no folder is replaced whole by the new name.
TParametrosConexion TParametrosConexion::ConFicheroHermano(const QString& nombreFichero) const {
  TParametrosConexion p = *this;
  QString fichero = Fichero();
  const bool barras = fichero.contains('/');
  QString sinBarras = fichero;
  sinBarras.replace('/', '\\');
  const int corte = sinBarras.lastIndexOf('\\');
  QString nuevo = corte >= 0 ? sinBarras.left(corte + 1) + nombreFichero : nombreFichero;
  // A path holding at least one forward slash comes back with forward slashes throughout, as a
  // server on a Unix system needs.
  if (barras) nuevo.replace('\\', '/');
  const QString servidor = Servidor();
  p.database = servidor.isEmpty() ? nuevo : servidor + ':' + nuevo;
  return p;
}

TParametrosConexion LeerParametrosConexion(const TIniFile& ini) {
  TParametrosConexion p;
  p.database = ini.ReadString("Conexion", "Database");
  p.usuario = ini.ReadString("Conexion", "User_Name", QStringLiteral("SYSDBA"));
  p.password = ini.ReadString("Conexion", "Password");
  QString cs = ini.ReadString("Conexion", "ServerCharSet", QStringLiteral("UTF8")).trimmed();
  // The database stores UTF8; the client always talks UTF8 so no text is lost in conversion.
  p.charset = QStringLiteral("UTF8");
  Q_UNUSED(cs);
  p.dialecto = ini.ReadInteger("Conexion", "SQLDialect", 3);
  p.driver = ini.ReadString("Conexion", "DriverName", QStringLiteral("Interbase")).trimmed();
  return p;
}

TParametrosConexion ParametrosPrograma(const TIniFile& ini) {
  TParametrosConexion p = LeerParametrosConexion(ini);
  p.rol = QStringLiteral("APLICACION");
  const QString usuario = p.usuario.trimmed();
  // The name is compared trimmed and without regard to case, so " sysdba " counts as SYSDBA. Any
  // account other than the administrator and the application one keeps its name and password as
  // read.
  if (usuario.isEmpty() || usuario.compare(QLatin1String(UsuarioAdministradorBD), Qt::CaseInsensitive) == 0) {
    p.usuario = QLatin1String(UsuarioAplicacionBD);
    p.password = p.EsRemota() ? ContrasenaAplicacionBD() : QString();
  } else if (usuario.compare(QLatin1String(UsuarioAplicacionBD), Qt::CaseInsensitive) == 0 && p.password.isEmpty()) {
    // The application account named in the file takes its password from where it is kept,
    // never from the file in clear.
    p.password = p.EsRemota() ? ContrasenaAplicacionBD() : QString();
  }
  return p;
}

bool ParametrosConexionValidos(const TParametrosConexion& p, QString* error) {
  QString clave, valor;
  // An empty driver name passes. The driver is looked at before the dialect, so when both are
  // wrong the message names DriverName alone.
  if (!p.driver.isEmpty() && p.driver.compare(QLatin1String("Interbase"), Qt::CaseInsensitive) != 0) {
    clave = QStringLiteral("DriverName");
    valor = p.driver;
  } else if (p.dialecto != 3) {
    clave = QStringLiteral("SQLDialect");
    valor = QString::number(p.dialecto);
  } else {
    return true;
  }
  // The two-argument arg fills both places in one pass, so a "%2" inside the value is left as
  // text.
  if (error) *error = _("El valor \"%1\" de \"%2\" en la sección [Conexion] no es válido.").arg(valor, clave);
  return false;
}

bool AbrirConexion(const QString& nombreConexion, const TParametrosConexion& p, QString* error) {
  // The false argument fetches the connection without opening it with its old parameters.
  QSqlDatabase cn = QSqlDatabase::contains(nombreConexion) ? QSqlDatabase::database(nombreConexion, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombreConexion);
  // Closed before anything else because new parameters take effect only on the next open. A call
  // that fails further down therefore leaves a connection that was open before closed.
  if (cn.isOpen()) cn.close();
  if (!cn.isValid()) {
    if (error) *error = QStringLiteral("El controlador de Firebird (QIBASE) no está disponible");
    return false;
  }
  if (p.database.trimmed().isEmpty()) {
    if (error) *error = QStringLiteral("No se ha indicado la Base de Datos (Conexion/Database)");
    return false;
  }
  // The whole "server/port:path" string goes to the client library as it stands.
  cn.setHostName(QString());
  cn.setDatabaseName(p.database);
  cn.setUserName(p.usuario);
  cn.setPassword(p.password);
  QString opciones = QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(p.charset);
  if (!p.rol.isEmpty()) opciones += QStringLiteral(";ISC_DPB_SQL_ROLE_NAME=%1").arg(p.rol);
  // Options are read while opening, so they must be set before open(). The role is added only when
  // there is one.
  cn.setConnectOptions(opciones);
  if (!cn.open()) {
    if (error) *error = cn.lastError().text();
    return false;
  }
  return true;
}

// Tries the known texts in order and the first group that matches gives the message, so a text
// naming both a missing file and a network failure is reported as a missing file.
QString MotivoFalloConexion(const TParametrosConexion& p, const QString& errorDriver) {
  auto contiene = [&errorDriver](const char* t) { return errorDriver.contains(QLatin1String(t), Qt::CaseInsensitive); };
  // The Firebird client's own texts (the status vector's words, the same in every client).
  if (contiene("Error while trying to open file") || contiene("I/O error during \"open\"") ||
      contiene("No such file or directory"))
    return _("No se encuentra el fichero de la Base de Datos \"%1\".").arg(p.Fichero());
  if (contiene("user name and password are not defined"))
    return _("El usuario o la contraseña de la Base de Datos no son correctos (sección [Conexion] de Lentora.ini).");
  if (contiene("Unable to complete network request") || contiene("Failed to establish a connection") ||
      contiene("Connection refused") || contiene("connection shutdown") || contiene("Error writing data to the connection") ||
      contiene("Error reading data from the connection"))
    return _("No se puede contactar con el Servidor \"%1\". Compruebe que el Servidor esté iniciado.").arg(p.Servidor());
  QString texto = errorDriver;
  // The guard matters: replacing an empty string would insert the asterisks between all the
  // characters of the message.
  if (!p.password.isEmpty()) texto.replace(p.password, QStringLiteral("***"));
  return texto;
}

// Looks at the text alone. "Unable to complete network request" can also come from an open that
// failed, so the caller must know that the connection had been open.
bool EsConexionPerdida(const QString& errorDriver) {
  static const char* const textos[] = {"Error writing data to the connection", "Error reading data from the connection",
                                       "Connection lost to database", "connection shutdown",
                                       "Unable to complete network request"};
  for (const char* t : textos)
    if (errorDriver.contains(QLatin1String(t), Qt::CaseInsensitive)) return true;
  return false;
}
