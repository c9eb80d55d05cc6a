/*
 * Runs one short session over a single TCP socket per call: connect, log in, read the credit from
 * the login reply, submit the text when sending, disconnect. Connecting and waiting for a reply go
 * through one helper that turns socket signals into a blocking wait with a time limit. Replies are
 * judged by word position, and a reply that does not fit counts as a failure. The socket is a
 * member shared by the calls, so each session starts by dropping what the last one left and, once
 * connected, ends in Desconectar.
 */
#include "marketing/SMS_Lleida.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
// Waits in a local loop that takes no user input (the window cannot be used meanwhile but keeps
// painting) until `hecho` holds or `ms` pass. True when it holds.
bool Esperar(QTcpSocket* s, const std::function<bool()>& hecho, int ms) {
  // Tested before waiting: a line already buffered raises no new readyRead, and the loop would
  // then run to its limit.
  if (hecho()) return true;
  QEventLoop bucle;
  QTimer limite;
  limite.setSingleShot(true);
  QObject::connect(&limite, &QTimer::timeout, &bucle, &QEventLoop::quit);
  auto comprobar = [&] {
    if (hecho()) bucle.quit();
  };
  // With `bucle` as context these connections end with the loop, so no later signal runs the
  // lambda on dead locals.
  QObject::connect(s, &QTcpSocket::connected, &bucle, comprobar);
  QObject::connect(s, &QTcpSocket::readyRead, &bucle, comprobar);
  QObject::connect(s, &QTcpSocket::disconnected, &bucle, &QEventLoop::quit);
  QObject::connect(s, &QTcpSocket::errorOccurred, &bucle, &QEventLoop::quit);
  limite.start(ms);
  bucle.exec(QEventLoop::ExcludeUserInputEvents);
  // Asked again because a close or an error also ends the loop: a full line that came in just
  // before the close still counts.
  return hecho();
}

QString ErrorConexion() { return _("Error de Conexión: Compruebe su conexión a Internet"); }
}  // namespace

TdmSMS_Lleida::TdmSMS_Lleida(QObject* owner) : TdmSMS(owner), TCPClient(new QTcpSocket(this)) {
  TCPClient->setObjectName(QStringLiteral("TCPClient"));
}

TdmSMS_Lleida::~TdmSMS_Lleida() = default;

bool TdmSMS_Lleida::Conectar(const TAjustesSMS& a) {
  TCPClient->abort();
  TCPClient->connectToHost(a.lleidaHost, quint16(a.lleidaPuerto));
  if (Esperar(TCPClient, [this] { return TCPClient->state() == QAbstractSocket::ConnectedState; },
              LimitesSMS().conexionMs))
    return true;
  TCPClient->abort();
  return false;
}

void TdmSMS_Lleida::Desconectar() {
  if (TCPClient->state() == QAbstractSocket::ConnectedState) {
    TCPClient->disconnectFromHost();
    // Gives the polite close at most 200 ms; it is skipped when the socket is already down, and
    // the abort below resets it in either case.
    if (TCPClient->state() != QAbstractSocket::UnconnectedState) TCPClient->waitForDisconnected(200);
  }
  TCPClient->abort();
}

bool TdmSMS_Lleida::EnviarLinea(const QString& linea) {
  // Characters outside ISO-8859-1 cannot go out; they become "?" rather than a broken byte.
  QByteArray bytes = linea.toLatin1();
  bytes += "\r\n";
  // True means the bytes were taken into the socket's buffer, not that the service has them; that
  // shows only in the reply.
  return TCPClient->write(bytes) == bytes.size();
}

// Shows its own error before returning nullopt, so callers just stop and add no second message.
std::optional<QString> TdmSMS_Lleida::LeerLinea() {
  const bool hay = Esperar(TCPClient, [this] { return TCPClient->canReadLine(); }, LimitesSMS().respuestaMs);
  if (!hay) {
    MostrarError(TCPClient->state() == QAbstractSocket::ConnectedState
                     ? _("El servicio de SMS no ha respondido a tiempo")
                     : _("El servicio de SMS ha cerrado la conexión sin responder"));
    return std::nullopt;
  }
  QByteArray l = TCPClient->readLine();
  // LF first, then CR: "1 OK 25" followed by CR LF comes out as "1 OK 25", and a bare LF works
  // too.
  if (l.endsWith('\n')) l.chop(1);
  if (l.endsWith('\r')) l.chop(1);
  return QString::fromLatin1(l);
}

QStringList TdmSMS_Lleida::Palabras(const QString& linea) {
  return linea.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {
// Counts from 1: in "1 OK 25" word 2 is "OK" and word 3 "25". A word past the end is empty, so
// short replies need no size check.
QString Palabra(const QStringList& p, int n) { return n >= 1 && n <= p.size() ? p[n - 1] : QString(); }

// Word 3 of a login reply: the credit, nullopt when it is no whole number.
std::optional<int> Credito(const QStringList& p) {
  bool ok = false;
  // A missing word 3 is empty and fails to convert, so it is reported as an invalid reply and not
  // taken for a credit of 0.
  const int n = Palabra(p, 3).toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

QString RespuestaNoValida(const QString& linea) {
  return _("Respuesta no válida del servicio de SMS: %1").arg(linea);
}
}  // namespace

int TdmSMS_Lleida::ConsultarSaldo() {
  const TAjustesSMS a = LeerAjustes();
  if (!Conectar(a)) {
    MostrarAviso(ErrorConexion());
    return -1;
  }
  int resultado = -1;
  if (EnviarLinea(QStringLiteral("1 LOGIN ") + a.lleidaUsuario + QLatin1Char(' ') + a.lleidaContrasena)) {
    if (const auto linea = LeerLinea()) {
      const QStringList p = Palabras(*linea);
      if (Palabra(p, 2) == QLatin1String("NOOK"))
        MostrarAviso(*linea);
      else if (Palabra(p, 2) != QLatin1String("OK"))
        MostrarAviso(_("Error Desconocido"));
      else if (const auto credito = Credito(p))
        resultado = *credito;
      else
        MostrarError(RespuestaNoValida(*linea));
    }
  } else {
    MostrarAviso(ErrorConexion());
  }
  Desconectar();
  return resultado;
}

bool TdmSMS_Lleida::EnviarMensaje(const QString& prefijoDado, const QString& movilDado, const QString& mensajeDado,
                                  const QString& /*extra*/) {
  QString mensaje = mensajeDado;
  // A line feed inside the text would end the SUBMIT line early and leave the rest to be read as
  // another command.
  mensaje.replace(QLatin1Char('\n'), QLatin1Char(' '));
  mensaje = mensaje.trimmed();
  QString prefijo = prefijoDado.trimmed();
  const QString movil = movilDado.trimmed();
  if (movil.isEmpty()) return false;
  if (prefijo.isEmpty()) prefijo = PrefijoConfigurado();
  if (mensaje.isEmpty()) return false;

  const TAjustesSMS a = LeerAjustes();
  if (!Conectar(a)) {
    MostrarAviso(ErrorConexion());
    return false;
  }
  bool enviado = false;
  // Called on the spot so that each early return still reaches Desconectar below, with `enviado`
  // left false.
  [&] {
    if (!EnviarLinea(QStringLiteral("1 LOGIN ") + a.lleidaUsuario + QLatin1Char(' ') + a.lleidaContrasena)) {
      MostrarAviso(ErrorConexion());
      return;
    }
    const auto login = LeerLinea();
    if (!login) return;
    const QStringList p = Palabras(*login);
    if (Palabra(p, 2) != QLatin1String("OK")) {
      MostrarAviso(_("No se ha podido establecer Conexión, revise su Usuario/Contraseña"));
      return;
    }
    const auto credito = Credito(p);
    if (!credito) {
      MostrarError(RespuestaNoValida(*login));
      return;
    }
    if (*credito == 0) {
      MostrarAviso(_("No tiene Saldo disponible"));
      return;
    }
    // Prefix and number go as one word: "34" and "600111222" give "2 SUBMIT 34600111222 " and then
    // the text, whose own blanks are kept.
    if (!EnviarLinea(QStringLiteral("2 SUBMIT ") + prefijo + movil + QLatin1Char(' ') + mensaje)) {
      MostrarAviso(ErrorConexion());
      return;
    }
    const auto envio = LeerLinea();
    if (!envio) return;
    if (Palabra(Palabras(*envio), 2) == QLatin1String("SUBMITOK"))
      enviado = true;
    else
      MostrarAviso(_("Error de Envío: ") + *envio);
  }();
  Desconectar();
  return enviado;
}
