/*
 * Serves canned HTTP answers on a local port picked by the system. Signal handlers do the work in
 * the owner's event loop: the request builds up until its blank line, its path is noted in
 * Pedidas, and the answer registered for that path is sent before the connection closes.
 */
#include "tests/support/ServidorHttp.h"

#include <QTcpSocket>

TServidorHttp::TServidorHttp() {
  servidor_.listen(QHostAddress::LocalHost, 0);
  connect(&servidor_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = servidor_.nextPendingConnection()) {
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QTcpSocket::readyRead, s, [this, s] {
        // The request may arrive in several pieces, so what was read so far travels with the
        // socket as a property.
        const QByteArray leido = s->property("leido").toByteArray() + s->readAll();
        s->setProperty("leido", leido);
        const bool completa = leido.contains("\r\n\r\n");
        const QByteArray primera = leido.left(leido.indexOf("\r\n"));
        if (!completa || s->property("respondida").toBool()) return;
        s->setProperty("respondida", true);
        const QList<QByteArray> partes = primera.split(' ');
        const QString ruta = partes.size() > 1 ? QString::fromLatin1(partes.at(1)) : QString();
        Pedidas << ruta;
        if (Mudo) return;
        const auto it = respuestas_.constFind(ruta);
        // Keys are compared with the path of the request line, leading slash included:
        // Url("a.html") is answered by Responder("/a.html", ...). A path with no entry gets the
        // 404.
        const Respuesta r = it != respuestas_.constEnd() ? *it : Respuesta{404, "text/plain", "no existe"};
        QByteArray cabecera = "HTTP/1.0 " + QByteArray::number(r.estado) + (r.estado == 200 ? " OK" : " Error") + "\r\n";
        cabecera += "Content-Type: " + r.tipo + "\r\nContent-Length: " + QByteArray::number(r.cuerpo.size()) +
                    "\r\nConnection: close\r\n\r\n";
        s->write(cabecera + r.cuerpo);
        s->disconnectFromHost();
      });
    }
  });
}

QUrl TServidorHttp::Url(const QString& ruta) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(Puerto()).arg(ruta));
}

void TServidorHttp::Responder(const QString& ruta, const QByteArray& tipo, const QByteArray& cuerpo, int estado) {
  respuestas_.insert(ruta, {estado, tipo, cuerpo});
}
