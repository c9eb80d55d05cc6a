/*
 * Calls two web services with SOAP 1.1 over HTTP POST and turns their answers into a credit count
 * or a yes or no. A call goes through LlamarSoap, which builds the envelope with SobreSoap, waits
 * for the reply and has ResultadoSoap take out the first result or throw the fault. Transport
 * failures and faults leave as EMensajeUsuario, while refusals coded in the result are shown by
 * the provider class. BySMS sends user and password with each request; PushSMS opens a session,
 * works with its token and closes it again.
 */
#include "marketing/SMS_Soap.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <memory>

#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace {
// Replies are matched against this URI and not against a prefix, so the service may bind it to
// whatever prefix it likes.
const QString kEnv = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// ISO-8859-1 bytes; what it cannot carry goes as a character reference (only text content can
// hold such characters: the markup is ASCII).
QByteArray Latin1ConReferencias(const QString& s) {
  QByteArray r;
  r.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    char32_t c = s[i].unicode();
    // A surrogate pair is one character and must give one reference: U+1F600 goes out as
    // "&#128512;". The extra step of `i` keeps its second half from being handled again.
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(s[i], s[i + 1]);
      ++i;
    }
    if (c <= 0xFF)
      r += char(c);
    else
      r += "&#" + QByteArray::number(quint32(c)) + ';';
  }
  return r;
}

// Address for error texts: user info and query are dropped because they can carry credentials.
QString SinPassword(const QUrl& u) { return u.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

// Builds the exception without throwing it; the callers write the throw, which lets the compiler
// see that the path ends there.
EMensajeUsuario FalloServicio(const QString& detalle) {
  return EMensajeUsuario(_("Error de comunicación con el servicio de SMS: %1").arg(detalle));
}
}  // namespace

// Writes an RPC-style call: only the operation element carries the service's namespace, the
// parameters are unqualified, and each states its type in an xsi:type attribute or is marked nil.
// They go out in the order of the vector.
QByteArray SobreSoap(const QString& espacio, const QString& operacion, const QVector<TParametroSoap>& parametros) {
  QString cuerpo;
  QXmlStreamWriter w(&cuerpo);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartElement(kEnv, QStringLiteral("Envelope"));
  w.writeNamespace(kEnv, QStringLiteral("SOAP-ENV"));
  w.writeNamespace(kEnc, QStringLiteral("SOAP-ENC"));
  // The type values below are plain text to the writer ("xsd:string", "SOAP-ENC:Array"), so it
  // cannot notice an unbound prefix. These names must stay as they are spelled there.
  w.writeNamespace(kXsd, QStringLiteral("xsd"));
  w.writeNamespace(kXsi, QStringLiteral("xsi"));
  w.writeStartElement(kEnv, QStringLiteral("Body"));
  w.writeAttribute(kEnv, QStringLiteral("encodingStyle"), kEnc);
  w.writeStartElement(espacio, operacion);
  w.writeNamespace(espacio, QStringLiteral("ns1"));
  for (const TParametroSoap& p : parametros) {
    w.writeStartElement(p.nombre);
    switch (p.tipo) {
      case TParametroSoap::Tipo::Texto:
        w.writeAttribute(kXsi, QStringLiteral("type"), QStringLiteral("xsd:string"));
        w.writeCharacters(p.valor);
        break;
      case TParametroSoap::Tipo::Entero:
        w.writeAttribute(kXsi, QStringLiteral("type"), QStringLiteral("xsd:int"));
        w.writeCharacters(p.valor);
        break;
      case TParametroSoap::Tipo::Booleano:
        w.writeAttribute(kXsi, QStringLiteral("type"), QStringLiteral("xsd:boolean"));
        w.writeCharacters(p.valor);
        break;
      case TParametroSoap::Tipo::Textos:
        w.writeAttribute(kXsi, QStringLiteral("type"), QStringLiteral("SOAP-ENC:Array"));
        // The array type states its length, so it has to agree with the items written next: one
        // number gives "xsd:string[1]" and a single item.
        w.writeAttribute(kEnc, QStringLiteral("arrayType"), QStringLiteral("xsd:string[%1]").arg(p.valores.size()));
        for (const QString& v : p.valores) {
          w.writeStartElement(QStringLiteral("item"));
          w.writeAttribute(kXsi, QStringLiteral("type"), QStringLiteral("xsd:string"));
          w.writeCharacters(v);
          w.writeEndElement();
        }
        break;
      case TParametroSoap::Tipo::Nulo:
        // Nil says that there is no value, which differs from a string parameter with empty text;
        // the PushSMS send call uses both.
        w.writeAttribute(kXsi, QStringLiteral("nil"), QStringLiteral("true"));
        break;
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndElement();
  // The declaration is added by hand because the writer fills a QString and knows nothing of the
  // final bytes. Its encoding has to match Latin1ConReferencias and the Content-Type set in
  // LlamarSoap.
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + Latin1ConReferencias(cuerpo) + '\n';
}

// Walks the reply by depth: Envelope is level 1, Body level 2, the response element level 3, and
// its first child holds the result, returned untrimmed. The names of the response and of that
// child are not checked; `operacion` only serves the error texts.
QString ResultadoSoap(const QByteArray& respuesta, const QString& operacion) {
  QXmlStreamReader r(respuesta);
  // Envelope, Body, then the response (or the fault), then the result.
  int nivel = 0;
  bool enCuerpo = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isEndElement()) {
      --nivel;
      continue;
    }
    if (!r.isStartElement()) continue;
    ++nivel;
    // Another root, such as an HTML error page, ends the walk at once and is reported as an
    // invalid reply.
    if (nivel == 1 && !(r.namespaceUri() == kEnv && r.name() == QLatin1String("Envelope"))) break;
    if (nivel == 2 && r.namespaceUri() == kEnv && r.name() == QLatin1String("Body")) enCuerpo = true;
    // Level 3 elements seen before Body opens, such as header entries, are passed over.
    if (nivel != 3 || !enCuerpo) continue;
    if (r.namespaceUri() == kEnv && r.name() == QLatin1String("Fault")) {
      QString texto, codigo;
      // This loop consumes elements without updating `nivel`, which does no harm because the
      // branch always ends in a throw.
      while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("faultstring"))
          texto = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (r.name() == QLatin1String("faultcode"))
          codigo = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
          r.skipCurrentElement();
      }
      // The readable text is preferred; the code stands in when the fault has no text.
      throw FalloServicio(texto.isEmpty() ? codigo : texto);
    }
    // The response element: its first child is the result.
    if (r.readNextStartElement()) return r.readElementText(QXmlStreamReader::IncludeChildElements);
    // Tells a well-formed response with no child element from broken XML, which falls to the
    // general error below.
    if (!r.hasError()) throw FalloServicio(_("respuesta de %1 sin resultado").arg(operacion));
    break;
  }
  throw FalloServicio(_("respuesta de %1 no válida").arg(operacion));
}

// Blocks until the reply is in and returns the text of the result, or throws; it never returns an
// empty string to signal a failure of the transport.
QString LlamarSoap(QNetworkAccessManager* red, const QUrl& direccion, const QString& espacio, const QString& operacion,
                   const QVector<TParametroSoap>& parametros) {
  QNetworkRequest peticion(direccion);
  peticion.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=ISO-8859-1"));
  // The action is the address without its query plus the operation, so "send" at a page
  // "SendService.php" ends in "SendService.php/send". SOAP 1.1 wants the header value in double
  // quotes.
  const QString accion = direccion.toString(QUrl::RemoveQuery) + QLatin1Char('/') + operacion;
  peticion.setRawHeader("SOAPAction", '"' + accion.toUtf8() + '"');
  peticion.setTransferTimeout(LimitesSMS().respuestaMs);
  QNetworkReply* respuesta = red->post(peticion, SobreSoap(espacio, operacion, parametros));
  // Owns the reply from here on, so it is deleted on a normal return and on each throw below.
  std::unique_ptr<QNetworkReply> propia(respuesta);
  // A reply that has already finished will not emit the signal again, so the loop is entered only
  // while it is pending.
  if (!respuesta->isFinished()) {
    QEventLoop bucle;
    QObject::connect(respuesta, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    // The transfer's own limit ends the call; this one only guards against a reply never told.
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &bucle, &QEventLoop::quit);
    // One second beyond the transfer limit (31000 ms with the default 30000), so that limit gets
    // to act first.
    limite.start(LimitesSMS().respuestaMs + 1000);
    // Other events still run during the wait, but user input is held back, so the user cannot
    // start a second send from the window meanwhile.
    bucle.exec(QEventLoop::ExcludeUserInputEvents);
  }
  // Cancellation counts as a timeout because a transfer that runs over its limit can end with that
  // error code.
  if (!respuesta->isFinished() || respuesta->error() == QNetworkReply::OperationCanceledError ||
      respuesta->error() == QNetworkReply::TimeoutError) {
    respuesta->abort();
    throw FalloServicio(_("el servicio de %1 no ha respondido a tiempo").arg(SinPassword(direccion)));
  }
  // Read before the status is judged. The search for "Fault" is only a quick hint; ResultadoSoap
  // does the real parsing and throws if the body is something else.
  const QByteArray cuerpo = respuesta->readAll();
  // A fault comes with an HTTP error status; its text says more than the status.
  if (respuesta->error() == QNetworkReply::NoError || cuerpo.contains("Fault")) return ResultadoSoap(cuerpo, operacion);
  throw FalloServicio(respuesta->errorString());
}

// ---- BySMS -------------------------------------------------------------------------------------

TdmSMS_BySMS::TdmSMS_BySMS(QObject* owner) : TdmSMS(owner), red_(new QNetworkAccessManager(this)) {}

// The setting may hold the address of the service description: a "?wsdl" at the end and any
// fragment are cut off. What remains is used both as the address to post to and as the namespace
// of the operation.
QUrl TdmSMS_BySMS::Direccion(const QString& wsdl) {
  QUrl u(wsdl.trimmed());
  u.setQuery(QString());
  u.setFragment(QString());
  return u;
}

namespace {
// Shows the warning itself, so callers just return their failure value; nothing has gone over the
// network by then.
bool DireccionValida(const QUrl& u) {
  if (u.isValid() && !u.host().isEmpty()) return true;
  MostrarAviso(_("No se ha configurado la dirección del servicio de SMS"));
  return false;
}
}  // namespace

int TdmSMS_BySMS::ConsultarSaldo() {
  const TAjustesSMS a = LeerAjustes();
  const QUrl u = Direccion(a.bySmsWsdl);
  if (!DireccionValida(u)) return 0;
  const QString r = LlamarSoap(red_, u, u.toString(), QStringLiteral("countCredit"),
                               {TParametroSoap::Texto(QStringLiteral("login"), a.bySmsUsuario),
                                TParametroSoap::Texto(QStringLiteral("pass"), a.bySmsContrasena)});
  bool ok = false;
  const int n = r.trimmed().toInt(&ok);
  if (!ok) {
    MostrarError(_("Respuesta no válida del servicio de SMS: %1").arg(r));
    return 0;
  }
  // Zero or more is an amount and is divided by 14, rounding down: 280 gives 20, 279 gives 19 and
  // 13 gives 0. Negative values are error codes and must not reach the division.
  if (n >= 0) return n / 14;
  if (n == -90)
    MostrarAviso(_("No se han especificado los datos de la cuenta de envío"));
  else if (n == -91)
    MostrarAviso(_("Los datos de la cuenta de envío son incorrectos"));
  else
    MostrarAviso(_("Error no especificado: ") + QString::number(n));
  return 0;
}

bool TdmSMS_BySMS::EnviarMensaje(const QString& prefijoDado, const QString& movilDado, const QString& mensajeDado,
                                 const QString& /*extra*/) {
  const QString movil = movilDado.trimmed();
  QString prefijo = prefijoDado.trimmed();
  const QString mensaje = mensajeDado.trimmed();
  if (movil.isEmpty()) return false;
  if (prefijo.isEmpty()) prefijo = PrefijoConfigurado();
  if (mensaje.isEmpty()) return false;
  // The country code goes without its plus sign: "+34" becomes "34".
  prefijo.remove(QLatin1Char('+'));
  const TAjustesSMS a = LeerAjustes();
  const QUrl u = Direccion(a.bySmsWsdl);
  if (!DireccionValida(u)) return false;
  const QString r = LlamarSoap(red_, u, u.toString(), QStringLiteral("insertSMS"),
                               {TParametroSoap::Texto(QStringLiteral("login"), a.bySmsUsuario),
                                TParametroSoap::Texto(QStringLiteral("pass"), a.bySmsContrasena),
                                TParametroSoap::Texto(QStringLiteral("code"), prefijo),
                                TParametroSoap::Texto(QStringLiteral("gsm"), movil),
                                TParametroSoap::Texto(QStringLiteral("sms"), mensaje),
                                TParametroSoap::Texto(QStringLiteral("deliverSend"), QString()),
                                TParametroSoap::Texto(QStringLiteral("name"), NombreEmpleado),
                                TParametroSoap::Texto(QStringLiteral("lastName"), QString())});
  const QString reply = r.trimmed();
  // Only a leading minus marks a refusal. The reply is compared as text and not converted, so an
  // accepted one need not be a number.
  if (!reply.startsWith(QLatin1Char('-'))) return true;
  if (reply == QLatin1String("-90"))
    MostrarAviso(_("No se han especificado los datos de la cuenta de envío"));
  else if (reply == QLatin1String("-91"))
    MostrarAviso(_("Los datos de la cuenta de envío son incorrectos"));
  else if (reply == QLatin1String("-92"))
    MostrarAviso(_("nº de Destinatario erróneo (") + movil + QLatin1Char(')'));
  else if (reply == QLatin1String("-93"))
    MostrarAviso(_("Código de país inexistente"));
  else if (reply == QLatin1String("-94"))
    MostrarAviso(_("No hay saldo disponible para el envío"));
  else
    MostrarAviso(_("Error de envío: ") + reply);
  return false;
}

// ---- PushSMS -----------------------------------------------------------------------------------

TdmSMS_PushSMS::TdmSMS_PushSMS(QObject* owner) : TdmSMS(owner), red_(new QNetworkAccessManager(this)) {}

namespace {
// Joins host and page with exactly one slash, however many the host ends in. An empty host gives
// an empty QUrl, which DireccionValida then refuses.
QUrl DireccionPush(const QString& host, const char* pagina) {
  QString h = host.trimmed();
  if (h.isEmpty()) return {};
  // A host given without scheme is reached over HTTPS.
  if (!h.contains(QLatin1String("://"))) h.prepend(QLatin1String("https://"));
  while (h.endsWith(QLatin1Char('/'))) h.chop(1);
  return QUrl(h + QLatin1String(pagina));
}
// Namespaces of the two PushSMS services, passed as `espacio`; BySMS passes its address there
// instead.
const QString kUsuarios = QStringLiteral("UserService");
const QString kEnvios = QStringLiteral("SendService");
}  // namespace

QUrl TdmSMS_PushSMS::DireccionUsuarios(const QString& host) { return DireccionPush(host, "/ws/UserService.php"); }
QUrl TdmSMS_PushSMS::DireccionEnvios(const QString& host) { return DireccionPush(host, "/ws/SendService.php"); }

// Logs in, runs `trabajo` with the token and closes the session whether the work returns or
// throws. The return type is deduced from `trabajo`, so this definition has to stand before its
// uses below.
template <class F>
auto TdmSMS_PushSMS::EnSesion(const TAjustesSMS& a, F&& trabajo) {
  const QUrl usuarios = DireccionUsuarios(a.pushHost);
  // Outside the try on purpose of order: when authenticate throws there is no token yet, and so
  // nothing to close.
  const QString token = LlamarSoap(red_, usuarios, kUsuarios, QStringLiteral("authenticate"),
                                   {TParametroSoap::Texto(QStringLiteral("user"), a.pushUsuario),
                                    TParametroSoap::Texto(QStringLiteral("password"), a.pushContrasena),
                                    TParametroSoap::Texto(QStringLiteral("token"), QString())});
  auto cerrar = [&] {
    LlamarSoap(red_, usuarios, kUsuarios, QStringLiteral("destroySession"),
               {TParametroSoap::Texto(QStringLiteral("token"), token),
                TParametroSoap::Texto(QStringLiteral("user"), a.pushUsuario)});
  };
  try {
    auto resultado = trabajo(token);
    // What was done stands even if the session cannot be closed (it expires by itself): a sent
    // message must still be logged.
    try {
      cerrar();
    } catch (const std::exception&) {
    }
    return resultado;
  } catch (...) {
    // A failure to close is swallowed here so that it cannot replace the error of the work itself.
    try {
      cerrar();
    } catch (const std::exception&) {
    }
    // The inner handler has ended by now, so this rethrows the exception from `trabajo`, with its
    // type kept.
    throw;
  }
}

int TdmSMS_PushSMS::ConsultarSaldo() {
  const TAjustesSMS a = LeerAjustes();
  // Checked before EnSesion, so a missing host gives a warning and 0 instead of a failed login
  // call.
  if (!DireccionValida(DireccionUsuarios(a.pushHost))) return 0;
  return EnSesion(a, [&](const QString& token) {
    const QString r = LlamarSoap(red_, DireccionUsuarios(a.pushHost), kUsuarios, QStringLiteral("getCredits"),
                                 {TParametroSoap::Texto(QStringLiteral("token"), token),
                                  TParametroSoap::Texto(QStringLiteral("user"), a.pushUsuario),
                                  TParametroSoap::Texto(QStringLiteral("client"), QString())});
    bool ok = false;
    // Read as a double since the amount may have decimals; the fraction is dropped below, so
    // "12.75" gives 12.
    const double creditos = r.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(creditos)) {
      MostrarError(_("Respuesta no válida del servicio de SMS: %1").arg(r));
      return 0;
    }
    return int(std::trunc(creditos));
  });
}

bool TdmSMS_PushSMS::EnviarMensaje(const QString& prefijoDado, const QString& movilDado, const QString& mensajeDado,
                                   const QString& /*extra*/) {
  const QString movil = movilDado.trimmed();
  QString prefijo = prefijoDado.trimmed();
  const QString mensaje = mensajeDado.trimmed();
  if (movil.isEmpty()) return false;
  if (prefijo.isEmpty()) prefijo = PrefijoConfigurado();
  const TAjustesSMS a = LeerAjustes();
  // Tests the address of the sending service; the login address is built from the same host, so
  // one check covers both.
  if (!DireccionValida(DireccionEnvios(a.pushHost))) return false;
  return EnSesion(a, [&](const QString& token) {
    // The single recipient goes as an array of one, prefix and number joined, while contacts and
    // groups are nil. The sender is the fixed "INFO", not the `remitente` setting, and the charset
    // named at the end agrees with the encoding of the envelope.
    const QString r = LlamarSoap(
        red_, DireccionEnvios(a.pushHost), kEnvios, QStringLiteral("send"),
        {TParametroSoap::Texto(QStringLiteral("token"), token), TParametroSoap::Texto(QStringLiteral("user"), a.pushUsuario),
         TParametroSoap::Textos(QStringLiteral("tlfs"), {prefijo + movil}), TParametroSoap::Nulo(QStringLiteral("idContacts")),
         TParametroSoap::Nulo(QStringLiteral("idGroups")), TParametroSoap::Texto(QStringLiteral("message"), mensaje),
         TParametroSoap::Texto(QStringLiteral("media"), QString()),
         TParametroSoap::Texto(QStringLiteral("sender"), QStringLiteral("INFO")),
         TParametroSoap::Texto(QStringLiteral("title"), QString()), TParametroSoap::Entero(QStringLiteral("type"), 1),
         TParametroSoap::Nulo(QStringLiteral("date")), TParametroSoap::Booleano(QStringLiteral("localTime"), true),
         TParametroSoap::Nulo(QStringLiteral("blockDeliveryData")),
         TParametroSoap::Texto(QStringLiteral("mediaTitle"), QString()),
         TParametroSoap::Nulo(QStringLiteral("periodicalDeliveryData")),
         TParametroSoap::Texto(QStringLiteral("charset"), QStringLiteral("iso-8859-1"))});
    bool ok = false;
    const qint64 n = r.trimmed().toLongLong(&ok);
    if (!ok) {
      MostrarError(_("Respuesta no válida del servicio de SMS: %1").arg(r));
      return false;
    }
    // Only a number above zero counts as accepted; 0 is a refusal too and is shown with its code.
    // The accepted number is not kept.
    if (n <= 0) {
      MostrarAviso(_("El servicio de SMS no ha aceptado el mensaje (código %1)").arg(n));
      return false;
    }
    return true;
  });
}
