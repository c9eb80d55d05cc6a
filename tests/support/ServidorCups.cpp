/*
 * Builds a complete cupsd setup in a temporary folder, starts the scheduler on it and collects
 * what its queue prints. Iniciar picks a port, writes the files, waits for the port to answer and
 * only then redirects CUPS_SERVER. Jobs travel through a small shell backend into one output file,
 * which Salida and Esperar read. Detener puts the environment variable back and ends the process,
 * and the destructor calls it too.
 */
#include "tests/support/ServidorCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
// Replaces the whole file. An empty text still creates it and counts as success, since write()
// then returns 0.
bool Escribir(const QString& ruta, const QString& texto) {
  QFile f(ruta);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(texto.toUtf8()) >= 0;
}
constexpr QFileDevice::Permissions Todos = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
}  // namespace

TServidorCups::~TServidorCups() { Detener(); }

bool TServidorCups::Iniciar(const QString& cola, QString* error) {
  auto fallo = [&](const QString& m) {
    if (error) *error = m;
    return false;
  };
  const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
  if (cupsd.isEmpty()) return fallo(QStringLiteral("cupsd not found (Debian package cups-daemon)"));
  if (!dir_.isValid()) return fallo(QStringLiteral("no temporary folder"));
  {
    // Listening without a port number makes the system choose a free one. The socket closes at the
    // end of this block, which it must do before cupsd can bind the same port.
    QTcpServer libre;
    if (!libre.listen(QHostAddress::LocalHost)) return fallo(QStringLiteral("no free port"));
    puerto_ = libre.serverPort();
  }
  const QString d = dir_.path();
  // The scheduler's jobs run as its own user: they must reach the folder and the output file.
  QFile::setPermissions(d, Todos);
  for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) {
    QDir(d).mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(d + QLatin1Char('/') + QString::fromLatin1(sub), Todos);
  }
  const QString salida = d + QStringLiteral("/salida");
  // The file is created before the first job so that its permissions are set here and the
  // backend's user can append to it.
  if (!Escribir(salida, QString())) return fallo(QStringLiteral("cannot write ") + salida);
  QFile::setPermissions(salida, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
  // The queue's device is a backend of its own that appends each job to the output file.
  QDir(d).mkpath(QStringLiteral("bin/backend"));
  // ServerBin below names the private bin folder in place of the installed one, so the scheduler
  // finds its own helper programs through this link.
  QFile::link(QStringLiteral("/usr/lib/cups/daemon"), d + QStringLiteral("/bin/daemon"));
  const QString backend = d + QStringLiteral("/bin/backend/archivo");
  // CUPS runs a backend without arguments to list its devices, hence the first line. For a job,
  // the sixth argument is the file to print, and without it the data comes on standard input.
  // Cutting the scheme turns archivo:/tmp/x/salida into /tmp/x/salida.
  if (!Escribir(backend, QStringLiteral("#!/bin/sh\n"
                                        "[ $# -eq 0 ] && { echo 'direct archivo \"Unknown\" \"Archivo\"'; exit 0; }\n"
                                        "f=\"${DEVICE_URI#archivo:}\"\n"
                                        "if [ -n \"$6\" ]; then cat \"$6\" >> \"$f\"; else cat >> \"$f\"; fi\n")))
    return fallo(QStringLiteral("cannot write ") + backend);
  QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
  // The scheduler runs only programs that nobody else may change.
  for (const char* sub : {"bin", "bin/backend"})
    QFile::setPermissions(d + QLatin1Char('/') + QString::fromLatin1(sub),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                              QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
  const bool ok =
      Escribir(d + QStringLiteral("/cupsd.conf"),
               QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                   .arg(puerto_)) &&
      Escribir(d + QStringLiteral("/cups-files.conf"),
               QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                              "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                              "ServerBin %1/bin\nFileDevice Yes\n")
                   .arg(d)) &&
      Escribir(d + QStringLiteral("/printers.conf"),
               QStringLiteral("<Printer %1>\nDeviceURI archivo:%2\nState Idle\nAccepting Yes\nType 4\n</Printer>\n")
                   .arg(cola, salida));
  if (!ok) return fallo(QStringLiteral("cannot write the configuration in ") + d);
  proceso_.setProcessChannelMode(QProcess::MergedChannels);
  // With -f cupsd stays in the foreground, so proceso_ is the scheduler itself and its state shows
  // whether it is still alive.
  proceso_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                         d + QStringLiteral("/cups-files.conf")});
  if (!proceso_.waitForStarted(5000)) return fallo(QStringLiteral("cupsd did not start: ") + proceso_.errorString());
  QDeadlineTimer plazo(10000);
  // Each round tries a new connection before looking at the deadline. A scheduler that has exited
  // ends the wait at once, and its output and error log go into the message.
  for (;;) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, puerto_);
    if (s.waitForConnected(200)) break;
    if (proceso_.state() != QProcess::Running || plazo.hasExpired()) {
      QFile log(d + QStringLiteral("/log/error_log"));
      log.open(QIODevice::ReadOnly);
      return fallo(QStringLiteral("cupsd is not listening: ") + QString::fromLocal8Bit(proceso_.readAll()) +
                   QString::fromLocal8Bit(log.readAll()));
    }
    QThread::msleep(100);
  }
  // An unset variable and an empty one both read as an empty array, so the flag is what lets
  // Detener tell them apart.
  habiaServidor_ = qEnvironmentVariableIsSet("CUPS_SERVER");
  servidorAnterior_ = qgetenv("CUPS_SERVER");
  qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(puerto_));
  return true;
}

// A call after the scheduler has been stopped returns at once, so the destructor may follow an
// explicit Detener.
void TServidorCups::Detener() {
  if (proceso_.state() == QProcess::NotRunning) return;
  if (habiaServidor_) qputenv("CUPS_SERVER", servidorAnterior_);
  else qunsetenv("CUPS_SERVER");
  proceso_.terminate();
  if (!proceso_.waitForFinished(5000)) {
    proceso_.kill();
    proceso_.waitForFinished(2000);
  }
}

QByteArray TServidorCups::Salida() const {
  QFile f(dir_.path() + QStringLiteral("/salida"));
  // An unreadable file gives the same empty result as a queue without jobs.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QByteArray TServidorCups::Esperar(int bytes) const {
  // The count covers all jobs since the start: after one of 3 bytes and one of 5, wait for 8.
  // After 10 seconds it returns whatever is there, so the caller must still compare the content.
  QDeadlineTimer plazo(10000);
  QByteArray b = Salida();
  while (b.size() < bytes && !plazo.hasExpired()) {
    QThread::msleep(100);
    b = Salida();
  }
  return b;
}

QString TServidorCups::Registro() const {
  QFile f(dir_.path() + QStringLiteral("/log/error_log"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(f.readAll());
}
