/*
 * Two scripted servers driven by Qt signals, so the test's event loop must be running for them to
 * answer. The line server spends one queued reply per line received, whichever connection it came
 * on. The SOAP server rebuilds whole HTTP requests from the bytes of each socket, records them and
 * answers from a queue kept per operation; its Responder methods fill those queues and must be
 * called before the request arrives.
 */
#include "tests/support/ServidoresSMS.h"

#include <QTcpSocket>

TServidorLineas::TServidorLineas() {
  servidor_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = servidor_.nextPendingConnection()) {
      ++Conexiones;
      clientes_ << s;
      QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
        // One signal may bring several lines, or only part of one; an unfinished line stays in the
        // socket until its newline comes.
        while (s->canReadLine()) {
          const QByteArray l = s->readLine();
          Recibido += l;
          if (!respuestas_.empty()) {
            s->write(respuestas_.front());
            s->flush();
            respuestas_.pop_front();
          }
        }
      });
    }
  });
}

// The sockets are children of servidor_ and are not deleted on disconnect, so the stored pointers
// can still be asked for their state.
int TServidorLineas::Abiertas() const {
  int n = 0;
  for (QTcpSocket* s : clientes_)
    if (s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

TServidorSoap::TServidorSoap() {
  servidor_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = servidor_.nextPendingConnection())
      QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { Atender(s); });
  });
}

QString TServidorSoap::Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Puerto()); }

void TServidorSoap::Responder(const QString& operacion, const QByteArray& cuerpo, int estado) {
  respuestas_[operacion].push_back({estado, cuerpo});
}

// The text goes into the XML as given, in Latin-1 to match the declared encoding, so markup
// characters must come already escaped.
void TServidorSoap::ResponderValor(const QString& operacion, const QString& valor) {
  Responder(operacion, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                       "<SOAP-ENV:Body><ns1:" + operacion.toLatin1() + "Response xmlns:ns1=\"urn:prueba\">"
                       "<return>" + valor.toLatin1() + "</return></ns1:" + operacion.toLatin1() + "Response>"
                       "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// A SOAP fault travels with HTTP status 500, unlike the default 200 of the other replies.
void TServidorSoap::ResponderFallo(const QString& operacion, const QString& texto) {
  Responder(operacion,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
            "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + texto.toUtf8() +
                "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
            500);
}

// The operation is what follows the last slash of the action, without quotes: "urn:x/Enviar" gives
// Enviar. With no slash, lastIndexOf gives -1 and the whole action is kept.
QStringList TServidorSoap::Operaciones() const {
  QStringList r;
  for (const Peticion& p : Peticiones) {
    QByteArray a = p.soapAction;
    a.replace('"', "");
    r << QString::fromLatin1(a.mid(a.lastIndexOf('/') + 1));
  }
  return r;
}

// Called whenever bytes arrive; it returns without effect until the headers and the announced body
// are complete, keeping the bytes in pendiente_.
void TServidorSoap::Atender(QTcpSocket* s) {
  QByteArray& b = pendiente_[s];
  b += s->readAll();
  const qsizetype fin = b.indexOf("\r\n\r\n");
  if (fin < 0) return;
  const QList<QByteArray> lineas = b.left(fin).split('\n');
  Peticion p;
  qsizetype largo = 0;
  if (!lineas.isEmpty()) p.ruta = QString::fromLatin1(lineas[0].split(' ').value(1));
  for (qsizetype i = 1; i < lineas.size(); ++i) {
    const QByteArray l = lineas[i].trimmed();
    const qsizetype dos = l.indexOf(':');
    if (dos < 0) continue;
    const QByteArray nombre = l.left(dos).trimmed().toLower(), valor = l.mid(dos + 1).trimmed();
    if (nombre == "content-length") largo = valor.toLongLong();
    if (nombre == "soapaction") p.soapAction = valor;
    if (nombre == "content-type") p.tipo = valor;
  }
  // The 4 is the blank line's CR LF CR LF: with fin = 100 and a length of 20, 124 bytes are
  // needed. Without a Content-Length the body counts as empty.
  if (b.size() < fin + 4 + largo) return;
  p.cuerpo = b.mid(fin + 4, largo);
  b.remove(0, fin + 4 + largo);
  // Recorded before the Mudo check, so a test can see requests that were left unanswered.
  Peticiones << p;
  if (Mudo) return;
  QByteArray a = p.soapAction;
  a.replace('"', "");
  const QString op = QString::fromLatin1(a.mid(a.lastIndexOf('/') + 1));
  auto& cola = respuestas_[op];
  // An operation with no reply left gets none, and its connection stays open.
  if (cola.empty()) return;
  // The pair is copied, because pop_front destroys the original.
  const auto [estado, cuerpo] = cola.front();
  cola.pop_front();
  s->write("HTTP/1.1 " + QByteArray::number(estado) + (estado == 200 ? " OK" : " Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=ISO-8859-1\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
           "\r\nConnection: close\r\n\r\n" + cuerpo);
  s->flush();
  s->disconnectFromHost();
}
