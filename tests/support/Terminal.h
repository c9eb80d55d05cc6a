#pragma once
// A pseudo-terminal pair standing for a serial device (pole display, cash drawer, ticket
// printer): the program opens the slave as its serial port, the test reads the master.
// Point the program at it with "[Dispositivos] COMn=<Ruta()>" in Lentora.ini.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

class TTerminalPrueba {
 public:
  TTerminalPrueba() {
    char nombre[256] = {};
    if (openpty(&maestro_, &esclavo_, nombre, nullptr, nullptr) == 0) ruta_ = QString::fromLocal8Bit(nombre);
  }
  ~TTerminalPrueba() {
    if (maestro_ >= 0) close(maestro_);
    if (esclavo_ >= 0) close(esclavo_);
  }
  TTerminalPrueba(const TTerminalPrueba&) = delete;
  TTerminalPrueba& operator=(const TTerminalPrueba&) = delete;
  const QString& Ruta() const { return ruta_; }
  // What reached the master until `ms` milliseconds pass without more.
  QByteArray Leer(int ms = 300) {
    QByteArray b;
    pollfd p{maestro_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      char buf[512];
      const ssize_t n = read(maestro_, buf, sizeof buf);
      if (n <= 0) break;
      b.append(buf, int(n));
    }
    return b;
  }

 private:
  int maestro_ = -1, esclavo_ = -1;
  QString ruta_;
};
