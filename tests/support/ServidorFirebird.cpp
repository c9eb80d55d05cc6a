/*
 * Runs a private Firebird server for tests, with its own root folder, configuration, security
 * database and port. Iniciar chooses the port, prepares the folder, sets the administrator's
 * password through isql and then launches the server; Reanudar launches it again on what is
 * already prepared. Arrancar accepts the server only once the listening socket is seen to be its
 * own, where the kernel's tables can tell. PrepararPuesto then creates the application's account
 * on the running server. Messages that may carry a password pass through SinPassword first.
 */
#include "ServidorFirebird.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"

namespace {

const char* const kCarpetaMotor = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const kSeguridadSistema = "/var/lib/firebird/3.0/system/security3.fdb";
// What the engine looks for under its root; linked, not copied.
const char* const kEnlaces[] = {"plugins", "intl", "firebird.msg", "UDF"};
// The server writes its log to a fixed folder chosen when it was built.
const char* const kLogsServidor[] = {"/var/log/firebird/firebird3.0.log", "/var/log/firebird/firebird.log"};

const int kEsperaArranqueMs = 10000;
const int kEsperaParadaMs = 5000;
const int kIntentosPuerto = 3;

// Makes an SQL string literal by doubling the quotes inside: O'Neil becomes 'O''Neil'.
QString Entrecomillar(QString s) {
  s.replace('\'', QStringLiteral("''"));
  return '\'' + s + '\'';
}

// The alphabet leaves out I, O, l, 0 and 1, which are easily confused. The - 1 keeps the string's
// closing null out of the draw.
QString PasswordAleatoria() {
  static const char alfabeto[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  QString s;
  for (int i = 0; i < 24; ++i) s += QChar(alfabeto[QRandomGenerator::system()->bounded(int(sizeof alfabeto - 1))]);
  return s;
}

// The port is released again before it is returned, so another process can take it before the
// server does; Iniciar retries for that case. Returns 0 when nothing could be bound.
quint16 PuertoLibre() {
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
  const quint16 p = s.serverPort();
  s.close();
  return p;
}

bool EscribirFichero(const QString& ruta, const QString& texto, QString* error) {
  QFile f(ruta);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    if (error) *error = QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString());
    return false;
  }
  f.write(texto.toUtf8());
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

// Inode of the socket listening on 127.0.0.1:<puerto>, from the kernel's table; 0 if none.
// -1 when the table cannot be read (not Linux).
qint64 InodoEscucha(quint16 puerto) {
  QFile f(QStringLiteral("/proc/net/tcp"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
  const QString local = QStringLiteral("0100007F:%1").arg(puerto, 4, 16, QChar('0')).toUpper();
  QTextStream in(&f);
  in.readLine();  // header
  while (!in.atEnd()) {
    // State 0A means listening, so established connections on the same port are passed over. The
    // inode is the tenth field, hence the size check.
    const QStringList c = in.readLine().split(' ', Qt::SkipEmptyParts);
    // sl local remote st tx:rx tr:when retrnsmt uid timeout inode
    if (c.size() > 9 && c[1].toUpper() == local && c[3] == QLatin1String("0A")) return c[9].toLongLong();
  }
  return 0;
}

bool ProcesoTieneSocket(qint64 pid, qint64 inodo) {
  const QByteArray buscado = QByteArrayLiteral("socket:[") + QByteArray::number(inodo) + ']';
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  // The entries are links such as socket:[12345] that lead to no real path. QDir leaves broken
  // links out unless System is asked for.
  for (const QString& n : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    char buf[64];
    const QByteArray ruta = QFile::encodeName(fds.filePath(n));
    // readlink() adds no closing null, so the comparison must use the returned length.
    const ssize_t len = ::readlink(ruta.constData(), buf, sizeof buf);
    if (len > 0 && QByteArray(buf, int(len)) == buscado) return true;
  }
  return false;
}

// True when the port is served by our own process: a port taken by someone else in the
// meantime must not pass for our server.
bool EscuchaNuestro(qint64 pid, quint16 puerto) {
  // A positive inode is checked against the process's open descriptors, and 0 means nobody listens
  // yet. Only when the table is unreadable does a plain connection attempt decide.
  const qint64 inodo = InodoEscucha(puerto);
  if (inodo > 0) return ProcesoTieneSocket(pid, inodo);
  if (inodo == 0) return false;
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, puerto);
  return s.waitForConnected(200);
}

// Goes by the message text alone. The first phrase is the one Arrancar writes itself, so changing
// it there without changing it here would end the retries in Iniciar; the others come from the
// server's output or log.
bool PuertoOcupado(const QString& mensaje) {
  return mensaje.contains(QLatin1String("otro proceso")) || mensaje.contains(QLatin1String("in use")) ||
         mensaje.contains(QLatin1String("errno = 98"));
}

// Empty when neither file exists, which Arrancar records as a start position of -1.
QString LogServidor() {
  for (const char* r : kLogsServidor)
    if (QFile::exists(QString::fromLatin1(r))) return QString::fromLatin1(r);
  return QString();
}

}  // namespace

TServidorFirebird::TServidorFirebird() = default;

TServidorFirebird::~TServidorFirebird() {
  // The server goes first because it uses the folder and its links while it runs.
  Detener();
  // The links point into the installed engine: remove them before the folder goes.
  if (raiz_.isValid())
    for (const char* e : kEnlaces) QFile::remove(raiz_.filePath(QString::fromLatin1(e)));
}

bool TServidorFirebird::EnMarcha() const { return proceso_ && proceso_->state() == QProcess::Running; }

// With port 3051, /tmp/a.fdb becomes localhost/3051:/tmp/a.fdb.
QString TServidorFirebird::Database(const QString& rutaFichero) const {
  return QStringLiteral("localhost/%1:%2").arg(puerto_).arg(rutaFichero);
}

// An empty password must be skipped: replacing an empty string would put asterisks between all the
// characters.
QString TServidorFirebird::SinPassword(QString texto) const {
  for (const QString& p : {password_, passwordAplicacion_})
    if (!p.isEmpty()) texto.replace(p, QStringLiteral("***"));
  return texto;
}

TParametrosConexion TServidorFirebird::Administrador(const QString& rutaFichero) const {
  TParametrosConexion p;
  p.database = Database(rutaFichero);
  p.usuario = Usuario();
  p.password = password_;
  return p;
}

// Needs a running server and fills *puesto only on success. It can be called again for other
// databases, since the statement creates the account or alters the existing one, with the same
// password each time.
bool TServidorFirebird::PrepararPuesto(const QString& rutaFichero, TParametrosConexion* puesto, QString* error) {
  if (!EnMarcha()) {
    if (error) *error = QStringLiteral("El servidor no está en marcha");
    return false;
  }
  // One password for the server's life, random as a new shop's: the account lives in its
  // security database, shared by every database on it.
  if (passwordAplicacion_.isEmpty()) passwordAplicacion_ = ContrasenaAleatoria();
  if (passwordAplicacion_.isEmpty()) {
    if (error) *error = QStringLiteral("No se ha podido generar la contraseña de la cuenta de la aplicación");
    return false;
  }
  // Qt keeps connections in one list by name, so a unique name avoids replacing a connection that
  // is in use.
  const QString nombre = QStringLiteral("puesto_") + QUuid::createUuid().toString(QUuid::Id128);
  QString fallo;
  // The query lives inside this block so that it is destroyed before removeDatabase(), which
  // expects no query to be using the connection.
  if (AbrirConexion(nombre, Administrador(rutaFichero), &fallo)) {
    QSqlQuery q(QSqlDatabase::database(nombre, false));
    // CREATE USER takes no parameters: the password goes quoted.
    if (!q.exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2")
                    .arg(QLatin1String(UsuarioAplicacionBD), Entrecomillar(passwordAplicacion_))))
      fallo = q.lastError().text();
  }
  QSqlDatabase::database(nombre, false).close();
  QSqlDatabase::removeDatabase(nombre);
  if (!fallo.isEmpty()) {
    if (error) *error = SinPassword(QStringLiteral("No se ha podido crear la cuenta de la aplicación: ") + fallo);
    return false;
  }
  TParametrosConexion p;
  p.database = Database(rutaFichero);
  p.usuario = QLatin1String(UsuarioAplicacionBD);
  p.password = passwordAplicacion_;
  p.rol = QLatin1String(TdmData::RolAplicacion);
  if (puesto) *puesto = p;
  return true;
}

// Used for both isql and the server, so that they work with the same root and configuration. The
// removed variables would otherwise bring in a user, password or message folder from the
// environment of the test run.
QProcessEnvironment TServidorFirebird::Entorno() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& v : {QStringLiteral("ISC_USER"), QStringLiteral("ISC_PASSWORD"), QStringLiteral("FIREBIRD_MSG")})
    env.remove(v);
  env.insert(QStringLiteral("FIREBIRD"), raiz_.path());
  env.insert(QStringLiteral("FIREBIRD_LOCK"), raiz_.filePath(QStringLiteral("lock")));
  env.insert(QStringLiteral("FIREBIRD_TMP"), raiz_.filePath(QStringLiteral("tmp")));
  return env;
}

bool TServidorFirebird::Iniciar(QString* error) {
  if (EnMarcha()) return true;
  if (!raiz_.isValid()) {
    if (error) *error = QStringLiteral("No se puede crear la carpeta del servidor: %1").arg(raiz_.errorString());
    return false;
  }
  // Must be set before PrepararSeguridad, which stores it in the security database.
  password_ = PasswordAleatoria();
  QString ultimo;
  for (int intento = 0; intento < kIntentosPuerto; ++intento) {
    puerto_ = PuertoLibre();
    if (puerto_ == 0) {
      if (error) *error = QStringLiteral("No hay puerto libre en 127.0.0.1");
      return false;
    }
    // Repeated for each attempt because firebird.conf contains the port.
    if (!PrepararRaiz(error)) return false;
    // The security database does not depend on the port, so one preparation serves all attempts.
    // It follows PrepararRaiz because isql runs with the root folder prepared there.
    if (intento == 0 && !PrepararSeguridad(error)) return false;
    if (Arrancar(&ultimo)) return true;
    // Only a port taken between choosing it and binding it is worth another try.
    if (!PuertoOcupado(ultimo)) break;
  }
  if (error) *error = ultimo;
  return false;
}

// Can run again on the same folder: existing directories are accepted, links are kept and the
// three configuration files are rewritten.
bool TServidorFirebird::PrepararRaiz(QString* error) {
  const QDir raiz(raiz_.path());
  for (const char* d : {"lock", "tmp"})
    if (!raiz.mkpath(QString::fromLatin1(d))) {
      if (error) *error = QStringLiteral("No se puede crear %1").arg(raiz.filePath(QString::fromLatin1(d)));
      return false;
    }
  const QString motor = QString::fromLatin1(kCarpetaMotor);
  for (const char* e : kEnlaces) {
    const QString destino = raiz.filePath(QString::fromLatin1(e));
    const QString origen = motor + '/' + QString::fromLatin1(e);
    // On a second attempt the link is already there, and creating it again would fail.
    if (QFileInfo(destino).isSymLink()) continue;
    if (!QFileInfo::exists(origen)) {
      if (error) *error = QStringLiteral("Falta %1 (paquete firebird3.0-server-core)").arg(origen);
      return false;
    }
    if (!QFile::link(origen, destino)) {
      if (error) *error = QStringLiteral("No se puede enlazar %1").arg(destino);
      return false;
    }
  }
  const QString seguridad = raiz.filePath(QStringLiteral("security3.fdb"));
  // IpcName only matters to local transports; the lock folder keeps this engine apart from
  // embedded engines and other servers on the same machine.
  const QString conf = QStringLiteral(
                           "RemoteServicePort = %1\n"
                           "RemoteBindAddress = 127.0.0.1\n"
                           "SecurityDatabase = %2\n"
                           "IpcName = LENTORA_PRUEBAS_%3_%1\n"
                           "ServerMode = Super\n"
                           "UdfAccess = None\n")
                           .arg(puerto_)
                           .arg(seguridad)
                           .arg(QCoreApplication::applicationPid());
  if (!EscribirFichero(raiz.filePath(QStringLiteral("firebird.conf")), conf, error)) return false;
  const QString plugins = QStringLiteral(
      "Plugin = UDR {\n"
      "\tModule = $(dir_plugins)/udr_engine\n"
      "\tConfig = UDR_config\n"
      "}\n"
      "Config = UDR_config {\n"
      "\tpath = $(dir_plugins)/udr\n"
      "}\n");
  if (!EscribirFichero(raiz.filePath(QStringLiteral("plugins.conf")), plugins, error)) return false;
  // Refuses network connections to the security database. PrepararSeguridad is not affected, since
  // it opens the file by its path.
  const QString alias = QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(seguridad);
  return EscribirFichero(raiz.filePath(QStringLiteral("databases.conf")), alias, error);
}

// Runs before the server is started. isql gets a plain path without a host, so it opens the file
// through the embedded engine and needs no earlier SYSDBA password.
bool TServidorFirebird::PrepararSeguridad(QString* error) {
  const QString seguridad = QDir(raiz_.path()).filePath(QStringLiteral("security3.fdb"));
  // Neither QFile::copy nor CREATE DATABASE overwrites an existing file.
  QFile::remove(seguridad);
  const QString sistema = QString::fromLatin1(kSeguridadSistema);
  // The installed security database when it can be read; otherwise a new one.
  const bool copiada = QFileInfo(sistema).isReadable() && QFile::copy(sistema, seguridad);
  // The copy takes over the permissions of the installed file, which may not let this user write.
  if (copiada) QFile::setPermissions(seguridad, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // Another package's ODBC tool is also called isql, so the Debian name is tried first.
  QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
  if (isql.isEmpty()) isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
  if (isql.isEmpty()) {
    if (error) *error = QStringLiteral("No se encuentra isql-fb (paquete firebird3.0-utils)");
    return false;
  }
  // The password travels in the script on standard input, never on the command line.
  QString guion;
  // With -b isql stops at the first error and reports it in its exit code.
  QStringList args{QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), Usuario()};
  // A copied database is opened from the command line; a new one is created by the script's first
  // statement, which also connects to it.
  if (copiada)
    args << seguridad;
  else
    guion += QStringLiteral("CREATE DATABASE %1;\n").arg(Entrecomillar(seguridad));
  guion += QStringLiteral("CREATE OR ALTER USER SYSDBA PASSWORD %1 USING PLUGIN Srp;\nCOMMIT;\n").arg(Entrecomillar(password_));

  QProcess p;
  p.setProcessEnvironment(Entorno());
  p.setWorkingDirectory(raiz_.path());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(isql, args);
  if (!p.waitForStarted(5000)) {
    if (error) *error = QStringLiteral("No se puede ejecutar %1: %2").arg(isql, p.errorString());
    return false;
  }
  p.write(guion.toUtf8());
  // End of input is what makes isql finish; without it the wait below would run out.
  p.closeWriteChannel();
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(2000);
    if (error) *error = QStringLiteral("isql-fb no termina al preparar la base de datos de seguridad");
    return false;
  }
  const QString salida = SinPassword(QString::fromLocal8Bit(p.readAll())).trimmed();
  // The text is checked as well, so a failed statement counts even when the exit code is 0.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || salida.contains(QLatin1String("Statement failed"))) {
    if (error)
      *error = QStringLiteral("No se ha podido preparar la base de datos de seguridad (%1): %2")
                   .arg(copiada ? QStringLiteral("copia de la instalada") : QStringLiteral("nueva"), salida);
    return false;
  }
  return true;
}

// Expects the port, root folder and security database to be ready. After a failure proceso_ is
// empty again, so a later call starts from a clean state.
bool TServidorFirebird::Arrancar(QString* error) {
  QString programa = QStandardPaths::findExecutable(QStringLiteral("firebird"), {QStringLiteral("/usr/sbin")});
  if (programa.isEmpty()) programa = QStandardPaths::findExecutable(QStringLiteral("firebird"));
  if (programa.isEmpty()) {
    if (error) *error = QStringLiteral("No se encuentra /usr/sbin/firebird (paquete firebird3.0-server)");
    return false;
  }
  const QString log = LogServidor();
  // Remembers where the shared log ends now, so that a report quotes only what was added: with
  // 5000 bytes before the start, reading begins at 5000.
  inicioLog_ = log.isEmpty() ? -1 : QFileInfo(log).size();

  proceso_ = std::make_unique<QProcess>();
  proceso_->setProcessEnvironment(Entorno());
  proceso_->setWorkingDirectory(raiz_.path());
  // Its output goes to a file: a pipe nobody reads while the tests run could fill and stall it.
  const QString ficheroSalida = QDir(raiz_.path()).filePath(QStringLiteral("salida-%1.txt").arg(puerto_));
  proceso_->setProcessChannelMode(QProcess::MergedChannels);
  proceso_->setStandardOutputFile(ficheroSalida, QIODevice::Truncate);
  proceso_->setStandardInputFile(QProcess::nullDevice());
  // Own session and process group, so stopping it reaches everything it started and a
  // signal meant for the test run does not reach it first.
  proceso_->setChildProcessModifier([] { ::setsid(); });
  // The port comes from firebird.conf only: with "-p" the server ignores RemoteBindAddress
  // and listens on every interface.
  proceso_->start(programa, QStringList());

  // Gathers the reason, the server's output and the new log lines, up to 16384 bytes from each
  // file.
  auto informe = [&](const QString& que) {
    QString salida;
    QFile fs(ficheroSalida);
    if (fs.open(QIODevice::ReadOnly)) salida = QString::fromLocal8Bit(fs.read(16384));
    QString texto = QStringLiteral("%1 (puerto %2, raíz %3)").arg(que).arg(puerto_).arg(raiz_.path());
    if (!salida.trimmed().isEmpty()) texto += QStringLiteral("\nSalida del servidor:\n") + salida.trimmed();
    const QString l = LogServidor();
    if (!l.isEmpty() && inicioLog_ >= 0) {
      QFile f(l);
      // If the log has become shorter meanwhile, qMin keeps the position within the file.
      if (f.open(QIODevice::ReadOnly) && f.seek(qMin(inicioLog_, f.size()))) {
        const QString nuevo = QString::fromLocal8Bit(f.read(16384)).trimmed();
        if (!nuevo.isEmpty()) texto += QStringLiteral("\nRegistro %1:\n%2").arg(l, nuevo);
      }
    }
    if (error) *error = SinPassword(texto);
  };

  if (!proceso_->waitForStarted(5000)) {
    informe(QStringLiteral("No se puede iniciar %1: %2").arg(programa, proceso_->errorString()));
    proceso_.reset();
    return false;
  }
  const qint64 pid = proceso_->processId();
  QDeadlineTimer plazo(kEsperaArranqueMs);
  while (!plazo.hasExpired()) {
    // waitForFinished(50) is also the pause between rounds. The state is tested first because that
    // call returns false for a process that has already ended.
    if (proceso_->state() != QProcess::Running || proceso_->waitForFinished(50)) {
      informe(QStringLiteral("El servidor ha terminado al arrancar (código %1)").arg(proceso_->exitCode()));
      proceso_.reset();
      return false;
    }
    if (EscuchaNuestro(pid, puerto_)) return true;
    if (InodoEscucha(puerto_) > 0) {
      // Someone else took the port first; ours cannot bind it.
      informe(QStringLiteral("El puerto lo usa otro proceso"));
      Detener();
      return false;
    }
  }
  informe(QStringLiteral("El servidor no acepta conexiones tras %1 ms").arg(kEsperaArranqueMs));
  Detener();
  return false;
}

// Keeps the port, folder and passwords of the earlier start, so connection parameters already
// handed out still fit. Port 0 means none was ever chosen, and the full preparation is needed.
bool TServidorFirebird::Reanudar(QString* error) {
  if (EnMarcha()) return true;
  if (puerto_ == 0) return Iniciar(error);
  return Arrancar(error);
}

// May be called repeatedly, since proceso_ is null after the first call. The folder and port are
// left for Reanudar.
void TServidorFirebird::Detener() {
  if (!proceso_) return;
  if (proceso_->state() != QProcess::NotRunning) {
    const qint64 pid = proceso_->processId();
    proceso_->terminate();
    if (!proceso_->waitForFinished(kEsperaParadaMs)) {
      // setsid() made the server leader of a group whose number is its pid, and the negative value
      // signals that whole group. The pid must be above 0, because kill() with 0 would hit the
      // test's own group.
      if (pid > 0) ::kill(-pid, SIGKILL);
      proceso_->kill();
      proceso_->waitForFinished(2000);
    }
  }
  proceso_.reset();
}
