#pragma once
// A private CUPS scheduler for tests: its own configuration and spool in a temporary folder,
// listening only on 127.0.0.1 at a free port, with one raw queue whose jobs are written to a
// file. While it runs, CUPS_SERVER points this process's print jobs at it. Stopped when the
// object goes.
//
//   TServidorCups cups;
//   ASSERT_TRUE(cups.Iniciar("Cajon", &error)) << error.toStdString();
//   ... Plataforma::EnviarRaw("Cajon", bytes, "x") ...
//   cups.Esperar(3) == the bytes of the jobs so far
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TServidorCups {
 public:
  TServidorCups() = default;
  ~TServidorCups();
  TServidorCups(const TServidorCups&) = delete;
  TServidorCups& operator=(const TServidorCups&) = delete;

  // Writes the configuration with the raw queue `cola` and starts the scheduler; waits
  // (bounded) until it accepts connections. False with a message including its output.
  bool Iniciar(const QString& cola, QString* error);
  void Detener();
  quint16 Puerto() const { return puerto_; }
  // What the queue's jobs wrote so far.
  QByteArray Salida() const;
  // Salida() once it holds at least `bytes` bytes, or after a bounded wait.
  QByteArray Esperar(int bytes) const;
  // The scheduler's error log, for a failure's message.
  QString Registro() const;

 private:
  QTemporaryDir dir_;
  QProcess proceso_;
  quint16 puerto_ = 0;
  QByteArray servidorAnterior_;
  bool habiaServidor_ = false;
};
