#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for the windows that fetch pages: fixed answers by path,
// one connection per request, closed after the answer.
#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>

class TServidorHttp : public QObject {
 public:
  TServidorHttp();
  bool Escuchando() const { return servidor_.isListening(); }
  quint16 Puerto() const { return servidor_.serverPort(); }
  // http://127.0.0.1:<port>/ + RUTA
  QUrl Url(const QString& ruta = QString()) const;
  void Responder(const QString& ruta, const QByteArray& tipo, const QByteArray& cuerpo, int estado = 200);
  // Accepts connections and reads the requests, but never answers (a server that hangs).
  bool Mudo = false;
  // The paths asked for, in order.
  QStringList Pedidas;

 private:
  struct Respuesta {
    int estado;
    QByteArray tipo, cuerpo;
  };
  QTcpServer servidor_;
  QHash<QString, Respuesta> respuestas_;
};
