/*
 * Builds e-mail messages with vmime and sends them over SMTP with a shop's account. EnviarCorreo
 * checks the account and the recipients, sets up a transport with its time-out, tracer,
 * authenticator and certificates, and then builds the message with Construir, connects and sends.
 * The tracers write the server's last refusal into a TUltimaRespuesta shared with EnviarCorreo,
 * from which Motivo makes the text of the ECorreo that is thrown. GenerarCorreo uses the same
 * Construir without a connection, and CuentaCorreoOptica reads the account from the database.
 * IniciarVmime has to run before the library is used, so both public functions that build messages
 * call it first.
 */
#include "frame/data/Correo.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <mutex>
#include <vmime/vmime.hpp>
#include <vmime/platforms/posix/posixHandler.hpp>
#include <vmime/security/cert/defaultCertificateVerifier.hpp>

#include "dataset/DataSetTypes.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

// Defined here and not in the header, so that the class's virtual table and type information have
// one home.
ECorreo::~ECorreo() = default;

namespace {

std::string U8(const QString& s) { return s.toUtf8().toStdString(); }
// The length is given, so a NUL inside the text doesn't cut it short. Trimming drops the line
// break that ends a server reply.
QString DeU8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed(); }

// Bounds every wait for the server; no operation is retried after it.
class TEspera : public vmime::net::timeoutHandler {
 public:
  // Zero or a negative number of seconds means 60. The clock starts on construction, so a handler
  // is usable before its first reset.
  explicit TEspera(int segundos) : limite_(std::chrono::seconds(segundos > 0 ? segundos : 60)) { resetTimeOut(); }
  // steady_clock doesn't move when the system's time is changed, so such a change neither ends a
  // wait early nor stretches it.
  bool isTimeOut() override { return std::chrono::steady_clock::now() - inicio_ >= limite_; }
  // The limit counts from the last reset, so it measures silence and not the length of the whole
  // sending: a large attachment may take longer than the limit while data keeps moving.
  void resetTimeOut() override { inicio_ = std::chrono::steady_clock::now(); }
  // False tells vmime to give up. It then throws operation_timed_out, which Motivo turns into a
  // message for the user.
  bool handleTimeOut() override { return false; }

 private:
  std::chrono::steady_clock::duration limite_;
  std::chrono::steady_clock::time_point inicio_;
};

class TFabricaEspera : public vmime::net::timeoutHandlerFactory {
 public:
  explicit TFabricaEspera(int segundos) : segundos_(segundos) {}
  // Each handler gets its own clock; only the number of seconds is shared.
  vmime::shared_ptr<vmime::net::timeoutHandler> create() override { return vmime::make_shared<TEspera>(segundos_); }

 private:
  int segundos_;
};

// Keeps the server's last refusal (a 4xx or 5xx reply). Only replies are kept: what the
// program sends holds the login and the password.
struct TUltimaRespuesta {
  // Each new refusal replaces the one before. It stays empty when the server refused nothing, and
  // Motivo then falls back to what the exception says.
  std::string texto;
};

class TRastro : public vmime::net::tracer {
 public:
  explicit TRastro(std::shared_ptr<TUltimaRespuesta> r) : r_(std::move(r)) {}
  void traceSend(const vmime::string&) override {}
  void traceReceive(const vmime::string& linea) override {
    // The first digit of an SMTP reply gives its class: "535 ..." is kept, while "250 ..." and
    // "354 ..." pass by.
    if (!linea.empty() && (linea[0] == '4' || linea[0] == '5')) r_->texto = linea;
  }

 private:
  std::shared_ptr<TUltimaRespuesta> r_;
};

class TFabricaRastro : public vmime::net::tracerFactory {
 public:
  explicit TFabricaRastro(std::shared_ptr<TUltimaRespuesta> r) : r_(std::move(r)) {}
  vmime::shared_ptr<vmime::net::tracer> create(vmime::shared_ptr<vmime::net::service>, const int) override {
    // Every tracer made here writes to the same object, which EnviarCorreo also holds and can
    // still read once the exception has left the transport.
    return vmime::make_shared<TRastro>(r_);
  }

 private:
  std::shared_ptr<TUltimaRespuesta> r_;
};

// The account's login goes with LOGIN when the server offers it.
class TAutenticadorLogin : public vmime::security::sasl::defaultSASLAuthenticator {
 public:
  const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> getAcceptableMechanisms(
      const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>>& disponibles,
      vmime::shared_ptr<vmime::security::sasl::SASLMechanism> sugerido) const override {
    // With PLAIN and LOGIN on offer the answer is LOGIN alone, so a refused login isn't tried
    // again with another mechanism. Without LOGIN the library's own choice stands.
    for (const auto& m : disponibles)
      if (m->getName() == "LOGIN") return {m};
    return defaultSASLAuthenticator::getAcceptableMechanisms(disponibles, sugerido);
  }
};

// The system's certificate authorities, read once, for servers that offer STARTTLS.
std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> RaicesSistema() {
  static std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> raices;
  static std::once_flag leidas;
  // call_once also makes later callers wait until the list is full. If the file can't be opened
  // the list stays empty for the rest of the run, since a normal return counts as done.
  std::call_once(leidas, [] {
    QFile f(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray todo = f.readAll();
    const QByteArray inicio("-----BEGIN CERTIFICATE-----"), fin("-----END CERTIFICATE-----");
    // Walks the bundle block by block, from each opening marker to the next closing one, and
    // ignores the text between blocks.
    for (qsizetype p = todo.indexOf(inicio); p >= 0; p = todo.indexOf(inicio, p + 1)) {
      const qsizetype q = todo.indexOf(fin, p);
      // A last block without its closing marker is cut off, so the reading ends with the
      // certificates found so far.
      if (q < 0) break;
      // The length runs from p to the end of the closing marker, which is part of the PEM text
      // that the import expects.
      const QByteArray pem = todo.mid(p, q + fin.size() - p);
      try {
        if (auto c = vmime::security::cert::X509Certificate::import(
                reinterpret_cast<const vmime::byte_t*>(pem.constData()), size_t(pem.size())))
          raices.push_back(c);
      } catch (const vmime::exception&) {
        // a certificate the library cannot read is left out
      }
    }
  });
  return raices;
}

void IniciarVmime() {
  static std::once_flag hecho;
  // vmime takes its clock, sockets and files from this handler. It is set once, even when several
  // threads send at the same time.
  std::call_once(hecho, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });
}

vmime::shared_ptr<vmime::address> Direccion(const QString& s) {
  return vmime::make_shared<vmime::mailbox>(vmime::emailAddress(U8(s.trimmed())));
}

// A header text outside ASCII goes as one encoded word: vmime would split it into words encoded
// one by one, and a reader drops the spaces between encoded words
// ("=?utf-8?Q?=C3=93ptica?= =?us-ascii?Q?Sol?=" reads "ÓpticaSol").
vmime::text TextoCabecera(const QString& s) {
  bool ascii = true;
  // The choice is made for the whole text: one letter such as "Ó" sends all of it as an encoded
  // word, spaces included.
  for (QChar c : s) ascii = ascii && c.unicode() < 128;
  if (ascii) return vmime::text(U8(s), vmime::charsets::UTF_8);
  return vmime::text(vmime::word(U8(s), vmime::charsets::UTF_8));
}

// The builder takes the sender, recipients, subject, body and attachments. The remaining header
// fields are set on the finished message. Blank recipients are skipped, since an empty address
// would otherwise go into the list.
vmime::shared_ptr<vmime::message> Construir(const TMensajeCorreo& m) {
  vmime::messageBuilder mb;
  mb.setExpeditor(vmime::mailbox(TextoCabecera(m.nombreRemitente),
                                 vmime::emailAddress(U8(m.remitente.trimmed()))));
  for (const QString& a : m.para)
    if (!a.trimmed().isEmpty()) mb.getRecipients().appendAddress(Direccion(a));
  for (const QString& a : m.copia)
    if (!a.trimmed().isEmpty()) mb.getCopyRecipients().appendAddress(Direccion(a));
  for (const QString& a : m.copiaOculta)
    if (!a.trimmed().isEmpty()) mb.getBlindCopyRecipients().appendAddress(Direccion(a));
  mb.setSubject(TextoCabecera(m.asunto));
  if (m.cuerpoHtml.isEmpty()) {
    mb.getTextPart()->setCharset(vmime::charsets::UTF_8);
    mb.getTextPart()->setText(vmime::make_shared<vmime::stringContentHandler>(U8(m.cuerpo)));
  } else {
    // The builder starts with a plain text part, so it has to be replaced by an HTML one before
    // the body is set. getTextPart returns the general type, hence the cast to reach setPlainText.
    mb.constructTextPart(vmime::mediaType(vmime::mediaTypes::TEXT, vmime::mediaTypes::TEXT_HTML));
    auto html = vmime::dynamicCast<vmime::htmlTextPart>(mb.getTextPart());
    html->setCharset(vmime::charsets::UTF_8);
    html->setText(vmime::make_shared<vmime::stringContentHandler>(U8(m.cuerpoHtml)));
    html->setPlainText(vmime::make_shared<vmime::stringContentHandler>(U8(m.cuerpo)));
  }
  for (const TAdjuntoCorreo& a : m.adjuntos) {
    // Built with an explicit length because attachments are binary: a PDF may hold NUL bytes,
    // which would end a C string.
    auto datos = vmime::make_shared<vmime::stringContentHandler>(std::string(a.datos.constData(), size_t(a.datos.size())));
    mb.appendAttachment(vmime::make_shared<vmime::fileAttachment>(datos, vmime::word(U8(a.nombre), vmime::charsets::UTF_8),
                                                                  vmime::mediaType(U8(a.tipo))));
  }
  auto msg = mb.construct();
  const auto cabecera = msg->getHeader();
  // Given here, not by the transport, so that a kept copy is the message as sent.
  if (!cabecera->hasField(vmime::fields::MESSAGE_ID)) cabecera->MessageId()->setValue(vmime::messageId::generateId());
  if (!m.responderA.trimmed().isEmpty())
    cabecera->ReplyTo()->setValue(vmime::mailbox(vmime::emailAddress(U8(m.responderA.trimmed()))));
  if (!m.acuseRecibo.trimmed().isEmpty()) {
    vmime::mailboxList acuse;
    acuse.appendMailbox(vmime::make_shared<vmime::mailbox>(vmime::emailAddress(U8(m.acuseRecibo.trimmed()))));
    cabecera->DispositionNotificationTo()->setValue(acuse);
  }
  // getField returns the field of that name or creates it, so a repeated name doesn't add a second
  // field: "X-Mailer" given twice keeps the last value.
  for (const auto& [nombre, valor] : m.cabeceras) cabecera->getField(U8(nombre))->setValue(vmime::text(U8(valor)));
  return msg;
}

// The reason as the server gave it, else the library's; never the password.
QString Motivo(const vmime::exception& e, const TCuentaCorreo& c, const std::string& rechazo) {
  // The server's own words come first, as they tell the user more than the library's exception.
  QString motivo = DeU8(rechazo);
  if (!motivo.isEmpty()) {
    // A server may repeat what it was sent, so the password is masked here too. The check for an
    // empty password is needed because replacing an empty string would put the asterisks between
    // all the characters.
    if (!c.password.isEmpty()) motivo.replace(c.password, QStringLiteral("****"));
    return motivo;
  }
  if (auto* x = dynamic_cast<const vmime::exceptions::command_error*>(&e)) motivo = DeU8(x->response());
  else if (auto* x = dynamic_cast<const vmime::exceptions::authentication_error*>(&e)) motivo = DeU8(x->response());
  else if (auto* x = dynamic_cast<const vmime::exceptions::connection_greeting_error*>(&e)) motivo = DeU8(x->response());
  else if (auto* x = dynamic_cast<const vmime::exceptions::invalid_response*>(&e)) motivo = DeU8(x->response());
  // Placed after the chain above, so a time-out gives this text whatever else was found.
  if (dynamic_cast<const vmime::exceptions::operation_timed_out*>(&e))
    motivo = _("El servidor no ha respondido a tiempo.");
  // Last resorts, in order: the exception's own text, then that of the exception nested in it.
  if (motivo.isEmpty()) motivo = DeU8(e.what());
  if (const vmime::exception* otra = e.other(); otra && motivo.isEmpty()) motivo = DeU8(otra->what());
  if (!c.password.isEmpty()) motivo.replace(c.password, QStringLiteral("****"));
  return motivo;
}

}  // namespace

bool CorreoSinCifrarPermitido() {
  // Without an ini file the answer is no, so a program started without its settings keeps to
  // encrypted sending.
  return !FicheroIni.isEmpty() && TIniFile(FicheroIni).ReadInteger("Correo", "PermitirSinCifrar", 0) == 1;
}

TCuentaCorreo CuentaCorreoOptica(qint64 idOptica, QString* emailOptica, QString* nombreOptica) {
  // Without the data module the connection is looked up by its name; false means that it isn't
  // opened here if it is closed.
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false));
  q.prepare(QStringLiteral("SELECT EMP_SMTP_SERVIDOR, EMP_SMTP_PUERTO, EMP_SMTP_AUTENTICACION, EMP_SMTP_LOGIN, "
                           "EMP_SMTP_PASSWORD, EMP_E_MAIL, EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = :ID"));
  q.bindValue(QStringLiteral(":ID"), idOptica);
  if (!q.exec()) throw ECorreo(MensajeServidor(q.lastError()));
  if (!q.next()) throw ECorreo(_("No se encuentra la Óptica del envío."));
  TCuentaCorreo c;
  c.servidor = q.value(0).toString().trimmed();
  // A null, zero or negative port becomes 25, and any other value, such as 587, is used as stored.
  c.puerto = q.value(1).isNull() || q.value(1).toInt() <= 0 ? 25 : q.value(1).toInt();
  c.autenticacion = !q.value(2).isNull() && q.value(2).toInt() == 1;
  c.login = q.value(3).toString();
  // Login and password aren't trimmed as the server name is, because a space may be part of them.
  // The waiting time and cifradoObligatorio keep the defaults of TCuentaCorreo.
  c.password = q.value(4).toString();
  if (emailOptica) *emailOptica = q.value(5).toString().trimmed();
  if (nombreOptica) *nombreOptica = q.value(6).toString();
  return c;
}

void EnviarCorreo(const TCuentaCorreo& cuenta, const TMensajeCorreo& mensaje, QByteArray* enviado) {
  const QString titulo = _("No se ha podido enviar el e-Mail.");
  if (cuenta.servidor.trimmed().isEmpty()) throw ECorreo(titulo + SaltosLinea(2) + _("Falta el servidor SMTP."));
  // Joining the list finds the case where all its entries are blank: {"", " "} becomes " " and
  // then "". Copies don't count, so a message with copies alone is refused.
  if (mensaje.para.join(QString()).trimmed().isEmpty())
    throw ECorreo(titulo + SaltosLinea(2) + _("Falta el destinatario."));
  IniciarVmime();
  // The transport and the refusal are declared outside the try block because the handlers below
  // need them to disconnect and to explain the failure.
  vmime::shared_ptr<vmime::net::transport> t;
  auto rechazo = std::make_shared<TUltimaRespuesta>();
  try {
    auto sesion = vmime::net::session::create();
    const int puerto = cuenta.puerto > 0 ? cuenta.puerto : 25;
    // The "smtp" scheme opens the connection in plain text and encrypts it afterwards with
    // STARTTLS.
    vmime::utility::url url("smtp", U8(cuenta.servidor.trimmed()), puerto);
    t = sesion->getTransport(url, vmime::make_shared<TAutenticadorLogin>());
    t->setTracerFactory(vmime::make_shared<TFabricaRastro>(rechazo));
    t->setTimeoutHandlerFactory(vmime::make_shared<TFabricaEspera>(cuenta.segundosEspera));
    auto verificador = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
    verificador->setX509RootCAs(RaicesSistema());
    t->setCertificateVerifier(verificador);
    // STARTTLS when offered; plain text without it only when no password goes, or the
    // workstation allows it.
    const bool cifradoObligatorio = (cuenta.autenticacion || cuenta.cifradoObligatorio) && !CorreoSinCifrarPermitido();
    t->setProperty("connection.tls", true);
    t->setProperty("connection.tls.required", cifradoObligatorio);
    t->setProperty("options.need-authentication", cuenta.autenticacion);
    if (cuenta.autenticacion) {
      t->setProperty("auth.username", U8(cuenta.login));
      t->setProperty("auth.password", U8(cuenta.password));
      t->setProperty("options.sasl", true);
      // Without this the library could try its older, non-SASL login after a failed one.
      t->setProperty("options.sasl.fallback", false);
    }
    // Built before connecting, so a message that can't be built fails without reaching the server.
    const auto msg = Construir(mensaje);
    t->connect();
    t->send(msg);
    t->disconnect();
    if (enviado) {
      // Generated from the object that was sent, so both have the same Message-ID.
      const std::string texto = msg->generate();
      *enviado = QByteArray(texto.data(), qsizetype(texto.size()));
    }
  } catch (const vmime::exception& e) {
    QString motivo = Motivo(e, cuenta, rechazo->texto);
    // The login is sent after STARTTLS; a refused STARTTLS leaves it unsent.
    if (auto* x = dynamic_cast<const vmime::exceptions::command_error*>(&e);
        x && QString::fromStdString(x->command()).compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
      motivo = _("El servidor de correo no ofrece una conexión cifrada (STARTTLS): no se envía la contraseña sin cifrar. "
                 "Use un servidor o puerto de su proveedor de correo con STARTTLS o, si la red es de confianza, permita el "
                 "envío sin cifrar con PermitirSinCifrar=1 en la sección [Correo] de Lentora.ini.");
    try {
      // Disconnecting may fail as well, and an exception leaving from here would hide the reason
      // already held in motivo. t is null when the failure came before the transport existed.
      if (t && t->isConnected()) t->disconnect();
    } catch (const vmime::exception&) {
      // the connection is dropped with the transport
    }
    throw ECorreo(titulo + SaltosLinea(2) + motivo);
  } catch (const std::exception& e) {
    // vmime's exceptions derive from std::exception, so this handler has to come second. It
    // catches the rest, such as running out of memory.
    QString motivo = QString::fromUtf8(e.what());
    if (!cuenta.password.isEmpty()) motivo.replace(cuenta.password, QStringLiteral("****"));
    throw ECorreo(titulo + SaltosLinea(2) + motivo);
  }
}

QByteArray GenerarCorreo(const TMensajeCorreo& mensaje) {
  IniciarVmime();
  try {
    // Construir generates a Message-ID on each call, so this copy doesn't have the one of a
    // message sent by EnviarCorreo.
    const std::string texto = Construir(mensaje)->generate();
    return QByteArray(texto.data(), qsizetype(texto.size()));
  } catch (const vmime::exception& e) {
    throw ECorreo(_("No se ha podido preparar el e-Mail.") + SaltosLinea(2) + QString::fromUtf8(e.what()));
  }
}
