/*
 * Runs an SMTP conversation on a thread of its own, one client at a time, with blocking socket
 * calls instead of an event loop. Each connection goes through greeting, optional login, envelope
 * and data; a finished message is parsed with vmime and stored. The test's thread reads messages
 * and commands as copies taken under m_, while the stop flag and the connection count are atomic.
 * The constructor returns once the port is known, and the destructor stops the thread and waits
 * for it.
 */
#include "tests/support/ServidorSmtp.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <condition_variable>
#include <vmime/vmime.hpp>
#include <vmime/platforms/posix/posixHandler.hpp>

namespace {

QString Texto(const vmime::text& t) {
  return QString::fromUtf8(t.getConvertedText(vmime::charsets::UTF_8).c_str());
}

// Gives the bare e-mail addresses of a header field, joined with ", ". The value may be an address
// list, whose groups are flattened into mailboxes, or a single mailbox; another kind of value
// gives an empty text.
QString Direcciones(const vmime::shared_ptr<vmime::headerField>& f) {
  QStringList out;
  if (auto lista = vmime::dynamicCast<vmime::addressList>(f->getValue())) {
    for (const auto& a : lista->toMailboxList()->getMailboxList())
      out << QString::fromUtf8(a->getEmail().toString().c_str());
  } else if (auto mb = vmime::dynamicCast<vmime::mailbox>(f->getValue())) {
    out << QString::fromUtf8(mb->getEmail().toString().c_str());
  }
  return out.join(QStringLiteral(", "));
}

// Fills the fields read from the message out of r.datos. vmime needs its platform handler set
// before use, hence the call_once at the top. A header that is absent leaves its text empty, and a
// parsing exception goes up to the caller.
void Analizar(TServidorSmtp::TRecibido& r) {
  static std::once_flag hecho;
  std::call_once(hecho, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });
  auto msg = vmime::make_shared<vmime::message>();
  msg->parse(std::string(r.datos.constData(), size_t(r.datos.size())));
  auto h = msg->getHeader();
  if (h->hasField(vmime::fields::FROM)) r.de = Direcciones(h->findField(vmime::fields::FROM));
  if (h->hasField(vmime::fields::TO)) r.para = Direcciones(h->findField(vmime::fields::TO));
  if (h->hasField(vmime::fields::CC)) r.cc = Direcciones(h->findField(vmime::fields::CC));
  if (h->hasField(vmime::fields::SUBJECT))
    r.asunto = Texto(*vmime::dynamicCast<vmime::text>(h->findField(vmime::fields::SUBJECT)->getValue()));
  vmime::messageParser mp(msg);
  // The text parts are appended one after another with no separator, so cuerpo holds all of them.
  for (size_t i = 0; i < mp.getTextPartCount(); ++i) {
    auto tp = mp.getTextPartAt(i);
    vmime::string s;
    vmime::utility::outputStreamStringAdapter os(s);
    tp->getText()->extract(os);
    r.cuerpo += QString::fromUtf8(s.c_str());
  }
  for (size_t i = 0; i < mp.getAttachmentCount(); ++i) {
    auto a = mp.getAttachmentAt(i);
    TServidorSmtp::TAdjunto adj;
    adj.nombre = QString::fromUtf8(a->getName().getConvertedText(vmime::charsets::UTF_8).c_str());
    adj.tipo = QString::fromUtf8(a->getType().generate().c_str());
    vmime::string s;
    vmime::utility::outputStreamStringAdapter os(s);
    a->getData()->extract(os);
    adj.datos = QByteArray(s.data(), qsizetype(s.size()));
    r.adjuntos.push_back(adj);
  }
}

}  // namespace

TServidorSmtp::TServidorSmtp(TOpciones opciones) : opciones_(std::move(opciones)) {
  std::mutex listo;
  std::condition_variable cv;
  bool escuchando = false;
  hilo_.reset(QThread::create([this, &listo, &cv, &escuchando] {
    // The server is created inside the thread because Qt sockets belong to the thread that creates
    // them, and the waitFor calls below run here.
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost, 0);
    {
      std::lock_guard<std::mutex> l(listo);
      puerto_ = servidor.serverPort();
      escuchando = true;
    }
    cv.notify_all();
    std::vector<std::unique_ptr<QTcpSocket>> mudos;  // kept open, never answered
    while (!parar_) {
      // The short wait sets how soon an idle server notices parar_.
      if (!servidor.waitForNewConnection(50)) continue;
      while (QTcpSocket* s = servidor.nextPendingConnection()) {
        ++conexiones_;
        std::unique_ptr<QTcpSocket> c(s);
        // The socket comes as a child of the server; without a parent, the unique_ptr is its sole
        // owner.
        c->setParent(nullptr);
        if (opciones_.mudo) {
          mudos.push_back(std::move(c));
          continue;
        }
        auto escribir = [&c](const QByteArray& linea) {
          c->write(linea + "\r\n");
          c->waitForBytesWritten(2000);
        };
        // Hands out one line without its line end. False when the server is stopping or the client
        // has gone; complete lines already buffered are still delivered after a disconnect,
        // because canReadLine is checked first.
        auto leerLinea = [this, &c](QByteArray& linea) {
          while (!c->canReadLine()) {
            if (parar_ || c->state() != QAbstractSocket::ConnectedState) return false;
            c->waitForReadyRead(50);
          }
          linea = c->readLine();
          while (linea.endsWith('\n') || linea.endsWith('\r')) linea.chop(1);
          return true;
        };
        auto anotar = [this](const QByteArray& o) {
          std::lock_guard<std::mutex> l(m_);
          ordenes_ << QString::fromUtf8(o);
        };
        const bool conLogin = !opciones_.usuario.isEmpty();
        TRecibido actual;
        QString usuario, password;
        escribir("220 localhost ESMTP prueba");
        QByteArray linea;
        while (leerLinea(linea)) {
          anotar(linea);
          const QByteArray orden = linea.left(4).toUpper();
          if (orden == "EHLO") {
            // In a multi-line SMTP reply a hyphen after the code announces more lines and a space
            // marks the last, so the 8BITMIME line must stay at the end.
            escribir("250-localhost");
            if (conLogin) escribir("250-AUTH LOGIN");
            escribir("250 8BITMIME");
          } else if (orden == "HELO") {
            escribir("250 localhost");
          } else if (orden == "AUTH") {
            escribir("334 VXNlcm5hbWU6");
            QByteArray u, p;
            if (!leerLinea(u)) break;
            // Noted as received, still in base64, so Ordenes() shows what really crossed the wire.
            anotar(u);
            escribir("334 UGFzc3dvcmQ6");
            if (!leerLinea(p)) break;
            anotar(p);
            usuario = QString::fromUtf8(QByteArray::fromBase64(u));
            password = QString::fromUtf8(QByteArray::fromBase64(p));
            if (usuario == opciones_.usuario && password == opciones_.password) {
              escribir("235 2.7.0 Authentication successful");
            } else {
              // A failed login leaves the session without a user, so a later MAIL is refused when
              // a login is required.
              usuario.clear();
              password.clear();
              escribir("535 5.7.8 Usuario o clave incorrectos");
            }
          } else if (orden == "MAIL") {
            if (conLogin && usuario.isEmpty()) {
              escribir("530 5.7.0 Authentication required");
              continue;
            }
            bool lleno = false;
            {
              std::lock_guard<std::mutex> lk(m_);
              // With mensajesMaximos = 2 the first two messages are stored and the third MAIL gets
              // the 554; 0 refuses all of them and a negative value sets no limit. The count
              // covers the whole life of the server, not one connection.
              lleno = opciones_.mensajesMaximos >= 0 && int(recibidos_.size()) >= opciones_.mensajesMaximos;
            }
            if (lleno) {
              escribir("554 5.3.4 Cupo de mensajes agotado");
              continue;
            }
            // Each accepted MAIL starts a blank message, so recipients of an earlier one on the
            // same connection don't carry over.
            actual = TRecibido();
            const int a = linea.indexOf('<'), b = linea.indexOf('>');
            actual.remitente = QString::fromUtf8(linea.mid(a + 1, b - a - 1));
            escribir("250 OK");
          } else if (orden == "RCPT") {
            const int a = linea.indexOf('<'), b = linea.indexOf('>');
            actual.destinatarios << QString::fromUtf8(linea.mid(a + 1, b - a - 1));
            escribir("250 OK");
          } else if (orden == "DATA") {
            escribir("354 End data with <CR><LF>.<CR><LF>");
            QByteArray l;
            while (leerLinea(l)) {
              if (l == ".") break;
              // The sender doubles a dot that starts a line, so "..x" is stored as ".x"; a lone
              // dot ends the message.
              if (l.startsWith("..")) l.remove(0, 1);
              actual.datos += l + "\r\n";
            }
            actual.usuario = usuario;
            actual.password = password;
            try {
              // Parsed before taking m_, so a test reading results isn't held up by it.
              Analizar(actual);
            } catch (const std::exception&) {
              // kept raw; the test sees empty parts
            }
            {
              std::lock_guard<std::mutex> lk(m_);
              // Stored before the 250 goes out: once the sender has its confirmation, Recibidos()
              // already contains the message.
              recibidos_.push_back(actual);
            }
            escribir("250 OK queued");
          } else if (orden == "RSET" || orden == "NOOP") {
            escribir("250 OK");
          } else if (orden == "QUIT") {
            escribir("221 Bye");
            break;
          } else {
            escribir("502 5.5.2 Command not recognised");
          }
        }
        c->disconnectFromHost();
      }
    }
  }));
  hilo_->start();
  std::unique_lock<std::mutex> l(listo);
  // The predicate covers both a thread that signals before this wait begins and a spurious
  // wake-up.
  cv.wait(l, [&escuchando] { return escuchando; });
}

TServidorSmtp::TServidorSmtp() : TServidorSmtp(TOpciones()) {}

// The thread uses the members, so it must end before they are destroyed; its loops check parar_
// between short waits.
TServidorSmtp::~TServidorSmtp() {
  parar_ = true;
  hilo_->wait();
}

std::vector<TServidorSmtp::TRecibido> TServidorSmtp::Recibidos() const {
  std::lock_guard<std::mutex> l(m_);
  return recibidos_;
}

QStringList TServidorSmtp::Ordenes() const {
  std::lock_guard<std::mutex> l(m_);
  return ordenes_;
}

// Lets the system choose a free port and releases it at once. Nothing reserves it afterwards, so
// use it soon.
quint16 TServidorSmtp::PuertoLibre() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const quint16 p = s.serverPort();
  s.close();
  return p;
}
