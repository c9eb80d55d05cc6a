#pragma once
// What the remote-support tests need around the real VNC server: a technician's viewer waiting
// for the reverse connection on loopback, the sockets a process listens on, and stopping the
// server a test started. Header-only (the launcher's tests link nothing of the frame).
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <signal.h>

// "vncviewer -listen" as the technician runs it: accepts connections on 127.0.0.1 and reads
// each one's protocol greeting ("RFB 003.008\n").
class TVisorInverso {
 public:
  TVisorInverso() { servidor_.listen(QHostAddress::LocalHost, 0); }
  quint16 Puerto() const { return servidor_.serverPort(); }
  QString Conexion() const { return QStringLiteral("127.0.0.1:%1").arg(Puerto()); }
  // The greeting of the next connection, or empty when none comes within `ms`.
  QByteArray EsperarSaludo(int ms = 15000) {
    if (!servidor_.hasPendingConnections() && !servidor_.waitForNewConnection(0)) {
      (void)QTest::qWaitFor([this] { return servidor_.hasPendingConnections(); }, ms);
    }
    QTcpSocket* s = servidor_.nextPendingConnection();
    if (!s) return {};
    QByteArray saludo;
    (void)QTest::qWaitFor([&] {
      saludo += s->readAll();
      return saludo.size() >= 12 || s->state() != QAbstractSocket::ConnectedState;
    }, ms);
    s->abort();
    delete s;
    return saludo;
  }

 private:
  QTcpServer servidor_;
};

// The inodes of the TCP sockets the process listens on (IPv4 and IPv6), from the kernel's tables.
inline QSet<QString> SocketsEscuchando(qint64 pid) {
  QSet<QString> propios;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
    const QString destino = fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
    const QString nombre = QFileInfo(destino).fileName();
    if (nombre.startsWith(QLatin1String("socket:["))) propios.insert(nombre.mid(8).chopped(1));
  }
  QSet<QString> escuchando;
  for (const char* tabla : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(QString::fromLatin1(tabla));
    if (!f.open(QIODevice::ReadOnly)) continue;
    f.readLine();  // header
    while (!f.atEnd()) {
      const QStringList c = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
      if (c.size() > 9 && c[3] == QLatin1String("0A") && propios.contains(c[9])) escuchando.insert(c[9]);
    }
  }
  return escuchando;
}

// Whether the process still has any open socket at all (a sanity check for the listening test).
inline int SocketsAbiertos(qint64 pid) {
  int n = 0;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
    if (QFileInfo(QFile::symLinkTarget(fd.filePath())).fileName().startsWith(QLatin1String("socket:["))) ++n;
  return n;
}

inline void DetenerProceso(qint64 pid) {
  if (pid <= 0) return;
  ::kill(pid_t(pid), SIGTERM);
  (void)QTest::qWaitFor([pid] { return !QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid)) ||
                                 QFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).size() == 0; }, 5000);
  ::kill(pid_t(pid), SIGKILL);
}
