/*
 * Gets an x11vnc server running on the session's X display and asks it to connect out to a
 * technician's viewer. ConectarSoporteRemoto drives the sequence: check the program, the address
 * and the display, start a server if none serves that display, wait, check that it is still alive,
 * then send the request. TServidorVnc keeps no handle to the server; it finds it again in /proc by
 * program name and display each time. EntornoSoporteRemoto is shared by the whole process and can
 * replace the folder and the way of waiting.
 */
#include "platform/ServidorVnc.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "platform/Procesos.h"

#include <arpa/inet.h>

namespace Plataforma {

namespace {
bool EsDireccion(int familia, const QString& texto) {
  // 16 bytes hold an IPv6 address, the larger of the two families. The parsed bytes are thrown
  // away; only whether inet_pton accepts the text matters.
  unsigned char buf[16];
  return inet_pton(familia, texto.toLatin1().constData(), buf) == 1;
}
}  // namespace

// One object for the whole process, created at the first call and handed out by reference, so a
// change made through it is seen by later callers.
TEntornoSoporteRemoto& EntornoSoporteRemoto() {
  static TEntornoSoporteRemoto e;
  return e;
}

QString CarpetaSoporteRemoto() {
  QString c = EntornoSoporteRemoto().carpeta;
  if (c.isEmpty()) return CarpetaPrograma();
  if (!c.endsWith(QLatin1Char('/'))) c += QLatin1Char('/');
  return c;
}

QString ProgramaServidorVnc(const QString& carpeta, const QString& configurado) {
  const QString c = configurado.trimmed();
  // An absolute configured path wins even when no such file exists; ProgramaInstalado is what
  // tests the file. A relative one is ignored and the search goes on with the copy under the given
  // folder, then the system path.
  if (!c.isEmpty() && QFileInfo(c).isAbsolute()) return QDir::cleanPath(c);
  const QString junto = QDir(carpeta).filePath(QStringLiteral("ServicioTecnico/x11vnc"));
  if (QFileInfo(junto).isFile()) return junto;
  return QStringLiteral("/usr/bin/x11vnc");
}

std::optional<QString> ConexionSoporteValida(const QString& conexion) {
  const QString c = conexion.trimmed();
  QString host, puerto;
  // Both patterns number their groups alike: 1 is the host, 2 the separator (":" or "::"), 3 the
  // port digits. The code after the match relies on that. IPv6 must stand in brackets, since its
  // own colons could not be told from the port's.
  static const QRegularExpression v6(QStringLiteral("^\\[([0-9A-Fa-f:.]+)\\](?:(::?)(\\d{1,5}))?$"));
  static const QRegularExpression nombre(QStringLiteral("^([A-Za-z0-9.-]+)(?:(::?)(\\d{1,5}))?$"));
  QRegularExpressionMatch m = v6.match(c);
  bool esV6 = m.hasMatch();
  if (!esV6) m = nombre.match(c);
  if (!m.hasMatch()) return std::nullopt;
  host = m.captured(1);
  if (esV6) {
    if (!EsDireccion(AF_INET6, host)) return std::nullopt;
  } else {
    // Labels of letters, digits and hyphens, none starting or ending with a hyphen; a dotted
    // quad of digits must be an IPv4 address.
    static const QRegularExpression etiqueta(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.size() > 253) return std::nullopt;
    // An empty label fails the pattern, so "a..b" and a name ending in a dot are refused.
    for (const QString& e : host.split(QLatin1Char('.')))
      if (!etiqueta.match(e).hasMatch()) return std::nullopt;
    static const QRegularExpression cuatro(QStringLiteral("^[0-9.]+$"));
    if (cuatro.match(host).hasMatch() && !EsDireccion(AF_INET, host)) return std::nullopt;
  }
  if (!m.captured(3).isEmpty()) {
    // For example, "equipo:5" becomes port 5505 and "equipo::5500" stays 5500. "equipo::5" is port
    // 5 and "equipo:150" is port 150, so both are refused by the limit of 200 below.
    const int p = m.captured(3).toInt();
    // ":N" below 100 is a viewer's display number (port 5500 + N), as the server reads it.
    if (m.captured(2) == QLatin1String(":") && p < 100) puerto = QString::number(5500 + p);
    else if (p >= 1 && p <= 65535) puerto = QString::number(p);
    else return std::nullopt;
    // The server takes ports below 200 as display numbers too: such a port cannot be reached.
    if (puerto.toInt() < 200) return std::nullopt;
  }
  const QString h = esV6 ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  // The result always uses a single colon, whichever separator was typed. Without a port the host
  // goes back alone.
  return puerto.isEmpty() ? h : h + QLatin1Char(':') + puerto;
}

TServidorVnc::TServidorVnc(QString programa, QString pantalla) : programa_(std::move(programa)), pantalla_(std::move(pantalla)) {}

QString TServidorVnc::PantallaSesion() { return qEnvironmentVariable("DISPLAY").trimmed(); }

bool TServidorVnc::ProgramaInstalado() const {
  // Tested at each call, and a file without execute permission counts as not installed.
  const QFileInfo fi(programa_);
  return fi.isFile() && fi.isExecutable();
}

// Returns the process id of a server for this display, or 0 when there is none. Processes may end
// while the list is being walked, so an entry that can no longer be opened is skipped.
qint64 TServidorVnc::EnEjecucion() const {
  const QString nombre = QFileInfo(programa_).fileName();
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& p : pids) {
    bool ok = false;
    const qint64 pid = p.toLongLong(&ok);
    if (!ok) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = stat.readAll();
    // The state letter follows the program name, as in "812 (x11vnc) S". The name may itself
    // contain parentheses, so the last ")" is the one that closes it; the letter is two places
    // further on.
    const int cierre = s.lastIndexOf(')');
    if (cierre < 0 || cierre + 2 >= s.size() || s[cierre + 2] == 'Z') continue;  // gone, only its entry is left
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmd.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> args = cmd.readAll().split('\0');
    if (args.isEmpty() || QFileInfo(QString::fromLocal8Bit(args[0])).fileName() != nombre) continue;
    // The display is compared as exact text with the argument after "-display", the same form in
    // which Iniciar passes it. The loop stops one short of the end so that args[i + 1] exists.
    for (int i = 1; i + 1 < args.size(); ++i)
      if (args[i] == "-display" && QString::fromLocal8Bit(args[i + 1]) == pantalla_) {
        // A remote-control request of this display is no server.
        bool peticion = false;
        for (const QByteArray& a : args) peticion = peticion || a == "-R" || a == "-remote" || a == "-Q" || a == "-query";
        if (!peticion) return pid;
      }
  }
  return 0;
}

bool TServidorVnc::Iniciar(qint64* pid, QString* error) {
  QProcess p;
  p.setProgram(programa_);
  // Serves only the connections it makes out: no listening port on any interface (the IPv6
  // listener of the server's library has its own option).
  p.setArguments({QStringLiteral("-display"), pantalla_, QStringLiteral("-rfbport"), QStringLiteral("0"), QStringLiteral("-rfbportv6"), QStringLiteral("-1"), QStringLiteral("-no6"),
                  QStringLiteral("-forever"), QStringLiteral("-shared"), QStringLiteral("-nopw"), QStringLiteral("-quiet")});
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  qint64 id = 0;
  // Success means only that the program was launched; it may still stop straight afterwards, which
  // is why ConectarSoporteRemoto looks for it again after the delay.
  if (!p.startDetached(&id)) {
    if (error) *error = p.errorString();
    return false;
  }
  if (pid) *pid = id;
  return true;
}

// Runs the same program a second time, as a short-lived client that passes the request to the
// server already on this display. The calling thread is blocked meanwhile, for up to 10 s to start
// and 15 s to finish.
bool TServidorVnc::Conectar(const QString& conexion, QString* error) {
  QProcess p;
  p.setProgram(programa_);
  // -sync: wait until the server has taken the request (two requests in quick succession could
  // otherwise be seen as one).
  p.setArguments({QStringLiteral("-display"), pantalla_, QStringLiteral("-sync"), QStringLiteral("-R"),
                  QStringLiteral("connect:") + conexion});
  p.setStandardInputFile(QProcess::nullDevice());
  p.start();
  if (!p.waitForStarted(10000)) {
    if (error) *error = p.errorString();
    return false;
  }
  if (!p.waitForFinished(15000)) {
    p.kill();
    p.waitForFinished(2000);
    if (error) *error = QStringLiteral("el servidor no ha respondido");
    return false;
  }
  // The client's error output becomes the message, so it can be empty when the client printed
  // nothing.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (error) *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return false;
  }
  return true;
}

// Every failure returns false with a message for the user in error, when the caller gave one. The
// checks that need no server come first, so a wrong address or a missing display never leaves a
// new server running.
bool ConectarSoporteRemoto(const QString& programa, const QString& conexion, int demora, QString* error) {
  auto fallo = [error](const QString& m) {
    if (error) *error = m;
    return false;
  };
  TServidorVnc servidor(programa, TServidorVnc::PantallaSesion());
  if (!servidor.ProgramaInstalado())
    return fallo(QStringLiteral("No está instalada la aplicación WinVNC para el Servicio Técnico Remoto"));
  const std::optional<QString> destino = ConexionSoporteValida(conexion);
  if (!destino)
    return fallo(QStringLiteral("La conexión del técnico («%1») no es una dirección válida: escriba un nombre de equipo o una "
                                "dirección, con su puerto si hace falta (por ejemplo soporte.ejemplo.es:5500).")
                     .arg(conexion));
  if (TServidorVnc::PantallaSesion().isEmpty())
    return fallo(QStringLiteral("El Servicio Técnico Remoto necesita una sesión gráfica X11 y esta sesión no tiene ninguna "
                                "pantalla X (DISPLAY)."));
  QString motivo;
  // A server already on this display is reused, and then neither the start nor the delay takes
  // place.
  if (!servidor.EnEjecucion()) {
    qint64 pid = 0;
    if (!servidor.Iniciar(&pid, &motivo))
      return fallo(QStringLiteral("No se ha podido iniciar el servidor VNC del Servicio Técnico Remoto: %1").arg(motivo));
    // When a wait function is set it receives the delay as given; otherwise a local event loop
    // waits, so the caller's windows keep responding.
    const auto& esperar = EntornoSoporteRemoto().esperar;
    if (esperar) {
      esperar(demora);
    } else {
      QEventLoop bucle;
      // The settings file can give a negative delay; it counts as 0 here.
      QTimer::singleShot(qMax(0, demora), &bucle, &QEventLoop::quit);
      bucle.exec();
    }
    if (!servidor.EnEjecucion())
      return fallo(QStringLiteral("El servidor VNC del Servicio Técnico Remoto se ha detenido al iniciarse."));
  }
  // The normalised address is sent, not the text as typed, so the server gets the port already
  // worked out.
  if (!servidor.Conectar(*destino, &motivo))
    return fallo(QStringLiteral("No se ha podido pedir la conexión con el técnico: %1").arg(motivo));
  return true;
}

}  // namespace Plataforma
