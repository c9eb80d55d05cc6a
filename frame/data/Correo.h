#pragma once
// The program's one e-mail sender: a message with copies and attachments sent over SMTP with a
// shop's account (AX_EMPRESAS.EMP_SMTP_*). STARTTLS is used when the server offers it, LOGIN
// when the account asks for authentication, and every wait is bounded by the account's
// time-out. A password goes only over an encrypted connection: a server that does not offer
// STARTTLS to an account that authenticates is refused before the login, unless the
// workstation's Lentora.ini allows it ([Correo] PermitirSinCifrar=1). A failure throws ECorreo
// with the server's reason; the password never appears in a message or a log.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "platform/Errores.h"

class ECorreo : public EMensajeUsuario {
 public:
  explicit ECorreo(const QString& mensaje) : EMensajeUsuario(mensaje, TTipo::Fallo) {}
  ~ECorreo() override;
};

struct TCuentaCorreo {
  QString servidor;
  int puerto = 25;              // 0 or less: 25
  bool autenticacion = false;   // EMP_SMTP_AUTENTICACION = 1: LOGIN with login and password
  QString login, password;
  int segundosEspera = 60;      // silence of the server that ends the attempt
  // The message itself carries a secret (an ordering password in the body): it goes only over
  // STARTTLS, as a login would.
  bool cifradoObligatorio = false;
};

struct TAdjuntoCorreo {
  QString nombre;               // the name the recipient sees ("Pedido.pdf")
  QByteArray datos;
  QString tipo = QStringLiteral("application/octet-stream");
};

struct TMensajeCorreo {
  QString remitente;            // address
  QString nombreRemitente;      // display name, may be empty
  QStringList para, copia, copiaOculta;
  QString asunto;
  QString cuerpo;               // plain text, UTF-8
  // The same body as HTML, empty: none. With it the two go as multipart/alternative, so mail
  // programs show one body (pictures are expected inside the HTML, not as local paths).
  QString cuerpoHtml;
  std::vector<TAdjuntoCorreo> adjuntos;
  QString responderA;           // Reply-To, empty: none
  QString acuseRecibo;          // Disposition-Notification-To (return receipt), empty: none
  // Further header fields, in order ("X-Mailer", ...): some mailboxes sort mail by them.
  std::vector<std::pair<QString, QString>> cabeceras;
};

// The account of a shop read from AX_EMPRESAS by key on the data module's connection (the
// server, port, flag, login and password as stored). Throws ECorreo when the shop is missing.
TCuentaCorreo CuentaCorreoOptica(qint64 idOptica, QString* emailOptica = nullptr, QString* nombreOptica = nullptr);

// [Correo] PermitirSinCifrar=1 of the session's Lentora.ini (FicheroIni): the account's login
// and password may go to a server that offers no STARTTLS. Any other value, or none: refused.
bool CorreoSinCifrarPermitido();

// Connects, sends and disconnects. Throws ECorreo ("No se ha podido enviar el e-Mail." and the
// reason) on any failure: refused connection, silence past the time-out, no STARTTLS where a
// password would go (see above), refused login, refused sender or recipient. `enviado`, when given, receives the message as sent (an ".eml" file).
void EnviarCorreo(const TCuentaCorreo& cuenta, const TMensajeCorreo& mensaje, QByteArray* enviado = nullptr);

// The message as EnviarCorreo builds it, without sending (a copy kept with a secret masked).
QByteArray GenerarCorreo(const TMensajeCorreo& mensaje);
