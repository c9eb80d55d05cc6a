#pragma once
// A small SMTP server on 127.0.0.1 for the windows that send e-mail. It runs on its own thread
// (the sender blocks the test's thread while it talks), keeps every message it accepts and can
// ask for a login, refuse one, or accept connections and never answer.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TServidorSmtp {
 public:
  struct TOpciones {
    // Offers AUTH LOGIN and accepts only this login and password when the login is not empty.
    QString usuario, password;
    // Accepts connections and never greets (a server that hangs).
    bool mudo = false;
    // Refuses every message after this many (-1: no limit), as a server out of quota.
    int mensajesMaximos = -1;
  };
  // A part of an accepted message as the recipient's program sees it.
  struct TAdjunto {
    QString nombre, tipo;
    QByteArray datos;
  };
  struct TRecibido {
    QString remitente;            // MAIL FROM
    QStringList destinatarios;    // RCPT TO, in order
    QString usuario, password;    // of the AUTH that preceded it, empty without one
    QByteArray datos;             // the message as sent (dots unstuffed)
    // Read from the message.
    QString de, para, cc, asunto, cuerpo;
    std::vector<TAdjunto> adjuntos;
  };

  TServidorSmtp();
  explicit TServidorSmtp(TOpciones opciones);
  ~TServidorSmtp();
  quint16 Puerto() const { return puerto_; }
  std::vector<TRecibido> Recibidos() const;
  // Commands received, AUTH answers included (tests check what a password looked like).
  QStringList Ordenes() const;
  int Conexiones() const { return conexiones_; }
  // A port nobody listens on (a refused connection).
  static quint16 PuertoLibre();

 private:
  void Atender();
  TOpciones opciones_;
  quint16 puerto_ = 0;
  std::atomic<bool> parar_{false};
  std::atomic<int> conexiones_{0};
  mutable std::mutex m_;
  std::vector<TRecibido> recibidos_;
  QStringList ordenes_;
  std::unique_ptr<QThread> hilo_;
};
