#pragma once
// Stand-ins of the SMS services on 127.0.0.1, served from the test's own event loop (the
// senders wait in a local loop): a line server that answers each CR LF line with the next
// scripted reply, and an HTTP server that answers SOAP posts by operation.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <deque>

class QTcpSocket;

class TServidorLineas : public QObject {
 public:
  TServidorLineas();
  quint16 Puerto() const { return servidor_.serverPort(); }
  // The replies, in order, each sent whole (give the line end). A line with no reply left
  // gets none (a server that hangs).
  void Respuestas(std::initializer_list<QByteArray> r) { respuestas_.assign(r.begin(), r.end()); }
  // Every byte received, over all connections, in order.
  QByteArray Recibido;
  int Conexiones = 0;
  // Connections still open when asked.
  int Abiertas() const;

 private:
  QTcpServer servidor_;
  std::deque<QByteArray> respuestas_;
  QList<QTcpSocket*> clientes_;
};

class TServidorSoap : public QObject {
 public:
  TServidorSoap();
  quint16 Puerto() const { return servidor_.serverPort(); }
  QString Base() const;  // http://127.0.0.1:<port>
  struct Peticion {
    QString ruta;
    QByteArray soapAction, tipo, cuerpo;
  };
  // The reply body to the next call of `operacion` (the last part of its SOAP action); each
  // call takes the next one. Status 500 for a fault.
  void Responder(const QString& operacion, const QByteArray& cuerpo, int estado = 200);
  // The reply of operation `operacion` as the services write it: <ns:opResponse><return>v</return>.
  void ResponderValor(const QString& operacion, const QString& valor);
  void ResponderFallo(const QString& operacion, const QString& texto);
  // Accepts and reads, never answers.
  bool Mudo = false;
  QList<Peticion> Peticiones;
  QStringList Operaciones() const;

 private:
  void Atender(QTcpSocket* s);
  QTcpServer servidor_;
  QHash<QString, std::deque<QPair<int, QByteArray>>> respuestas_;
  QHash<QTcpSocket*, QByteArray> pendiente_;
};
