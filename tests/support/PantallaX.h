/*
 * Runs an Xvfb process for as long as the object lives. The constructor tries display numbers in
 * turn until its server has a socket in place, then keeps the process and the display's name; if
 * it gives up, the process stays null. Callers check Valida() before they use Pantalla().
 */
#pragma once
// A private X display for tests: Xvfb on a free display number, no TCP listening, stopped when the
// object goes. Header-only, so that test programs outside the frame can use it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QElapsedTimer>
#include <memory>

#include <unistd.h>

class TPantallaX {
 public:
  TPantallaX() {
    // The process id spreads the starting numbers, so test programs running at once tend not to
    // collide: pid 1234 starts at 90 + 34 * 3 = 192.
    for (int n = 90 + int(getpid() % 50) * 3, intentos = 0; intentos < 60; ++n, ++intentos) {
      if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        continue;
      auto p = std::make_unique<QProcess>();
      p->setProcessChannelMode(QProcess::MergedChannels);
      p->start(QStringLiteral("/usr/bin/Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
      // A program that cannot be started will not start under another number either, so there is
      // no retry.
      if (!p->waitForStarted(5000)) {
        error_ = p->errorString();
        return;
      }
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 10000 && p->state() == QProcess::Running &&
             !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        QThread::msleep(20);
      // The socket alone could belong to another server that took the number meanwhile, so ours
      // must also be running.
      if (p->state() == QProcess::Running && QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
        proceso_ = std::move(p);
        pantalla_ = QStringLiteral(":%1").arg(n);
        return;
      }
      error_ = QString::fromLocal8Bit(p->readAll());
      p->kill();
      p->waitForFinished(3000);
    }
  }
  ~TPantallaX() {
    if (proceso_) {
      proceso_->terminate();
      if (!proceso_->waitForFinished(5000)) {
        proceso_->kill();
        proceso_->waitForFinished(3000);
      }
    }
  }
  TPantallaX(const TPantallaX&) = delete;
  TPantallaX& operator=(const TPantallaX&) = delete;

  bool Valida() const { return bool(proceso_); }
  const QString& Pantalla() const { return pantalla_; }  // ":N"
  const QString& Error() const { return error_; }

 private:
  std::unique_ptr<QProcess> proceso_;
  QString pantalla_;
  QString error_;
};
