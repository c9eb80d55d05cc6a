/*
 * Runs outside programs through QProcess and finds running ones by reading /proc. Both launchers
 * give the child a copy of this process's environment plus their own variables and an empty
 * standard input; IniciarPrograma then lets go of the child, while EjecutarYEsperar holds it in a
 * nested event loop until it ends. SinExe lets Windows file names match Linux ones, both for files
 * on disk and for processes. No state is kept between calls.
 */
#include "platform/Procesos.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>

namespace Plataforma {

namespace {
QString SinExe(QString nombre) {
  if (nombre.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) nombre.chop(4);
  return nombre;
}
QString TextoModo(ModoVentana modo) {
  switch (modo) {
    case ModoVentana::Minimizada: return QStringLiteral("minimizada");
    case ModoVentana::Maximizada: return QStringLiteral("maximizada");
    default: return QStringLiteral("normal");
  }
}
}  // namespace

QString CarpetaPrograma() {
  // applicationDirPath needs an application object, so before one exists the current folder stands
  // in for it.
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

QString BuscarPrograma(const QString& carpeta, const QString& nombre) {
  QDir dir(carpeta);
  // The exact name is tried first: for "Replicador.exe" that file wins over "Replicador". A name
  // given without ".exe" is never tried with it. Folders of the same name are passed over.
  for (const QString& candidato : {nombre, SinExe(nombre)}) {
    QFileInfo fi(dir.filePath(candidato));
    if (fi.exists() && fi.isFile()) return fi.absoluteFilePath();
  }
  return {};
}

bool IniciarPrograma(const QString& ruta, const QStringList& argumentos, const QString& carpetaTrabajo,
                     ModoVentana modo) {
  QProcess proceso;
  proceso.setProgram(ruta);
  proceso.setArguments(argumentos);
  proceso.setWorkingDirectory(carpetaTrabajo);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LENTORA_MODO_VENTANA"), TextoModo(modo));
  proceso.setProcessEnvironment(env);
  proceso.setStandardInputFile(QProcess::nullDevice());
  // Detached, so the child outlives both this QProcess object and the calling program.
  return proceso.startDetached();
}

int EjecutarYEsperar(const QString& ruta, const QStringList& argumentos, const QString& carpetaTrabajo,
                     const QList<QPair<QString, QString>>& entornoExtra) {
  QProcess proceso;
  proceso.setProgram(ruta);
  proceso.setArguments(argumentos);
  proceso.setWorkingDirectory(carpetaTrabajo);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& par : entornoExtra) env.insert(par.first, par.second);
  proceso.setProcessEnvironment(env);
  proceso.setStandardInputFile(QProcess::nullDevice());
  proceso.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop bucle;
  bool terminado = false;
  // Connected before start(), because a failed start may be reported from inside that call. A
  // quit() sent before exec() has no effect, so the flag is what keeps the loop from being entered
  // and waiting forever.
  QObject::connect(&proceso, &QProcess::finished, &bucle, [&] { terminado = true; bucle.quit(); });
  QObject::connect(&proceso, &QProcess::errorOccurred, &bucle, [&](QProcess::ProcessError e) {
    // A program that never started sends no finished signal, so this error must end the wait
    // itself. A crash does send finished and needs nothing here.
    if (e == QProcess::FailedToStart) { terminado = true; bucle.quit(); }
  });
  proceso.start();
  if (!terminado && proceso.state() != QProcess::NotRunning) bucle.exec();
  // The wait ends early only when the program is being terminated: the child is stopped and
  // its unfinished work never counts as a success.
  if (proceso.state() != QProcess::NotRunning) {
    proceso.kill();
    proceso.waitForFinished(5000);
    return -1;
  }
  // Must come before the exit code is used: a process that never started still has its initial
  // exit values, which would read as a normal end with code 0.
  if (proceso.error() == QProcess::FailedToStart) return -1;
  if (proceso.exitStatus() != QProcess::NormalExit) return -1;
  return proceso.exitCode();
}

bool ProcesoEnEjecucion(const QString& nombreFichero) {
  const QString buscado = SinExe(QFileInfo(nombreFichero).fileName()).toLower();
  QDir proc(QStringLiteral("/proc"));
  const QStringList entradas = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : entradas) {
    bool esNumero = false;
    pid.toLongLong(&esNumero);
    if (!esNumero) continue;
    // The executable's file name, then the first word of the command line (scripts run by an
    // interpreter show the script there).
    QStringList nombres;
    const QString exe = QFileInfo(QFile::symLinkTarget(proc.filePath(pid + "/exe"))).fileName();
    if (!exe.isEmpty()) nombres << exe;
    QFile cmd(proc.filePath(pid + "/cmdline"));
    if (cmd.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> partes = cmd.readAll().split('\0');
      // The arguments are separated by zero bytes. "/bin/sh", "/opt/Replicador" gives the names
      // "sh" and "Replicador", and the second one matches "Replicador.exe".
      for (int i = 0; i < partes.size() && i < 2; ++i)
        if (!partes[i].isEmpty()) nombres << QFileInfo(QString::fromLocal8Bit(partes[i])).fileName();
    }
    for (const QString& n : nombres)
      if (SinExe(n).toLower() == buscado) return true;
  }
  return false;
}

QString NombreEquipo() {
  return QSysInfo::machineHostName();
}

}  // namespace Plataforma
