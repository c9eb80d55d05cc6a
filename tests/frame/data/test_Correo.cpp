// The e-mail sender against the local SMTP server: what arrives, copies, attachments, the
// login, and the failures that go back to the caller.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "frame/data/Correo.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "tests/support/ServidorSmtp.h"

namespace {

// The workstation's Lentora.ini for as long as the object lives, with [Correo] PermitirSinCifrar
// set to `valor` (none when null).
class TIniCorreo {
 public:
  // The old path is saved in the initialiser list, before the body redirects the global FicheroIni
  // to the temporary folder. A null `valor` leaves the key out of the file, which is a different
  // case from writing "0". The object must be built before the send that should see its setting.
  explicit TIniCorreo(const char* valor) : anterior_(FicheroIni) {
    FicheroIni = dir_.filePath(QStringLiteral("Lentora.ini"));
    TIniFile ini(FicheroIni);
    ini.WriteString("Varios", "Idioma", "es-ES");
    if (valor) ini.WriteString("Correo", "PermitirSinCifrar", QString::fromUtf8(valor));
  }
  // The body of a destructor runs before the members are destroyed, so FicheroIni is back on its
  // old path before dir_ removes the folder. Two of these objects alive at once must end in
  // reverse order, or the wrong path is restored.
  ~TIniCorreo() { FicheroIni = anterior_; }

 private:
  QTemporaryDir dir_;
  QString anterior_;
};

// The test server offers no STARTTLS: the tests that log in over it allow plain text.
const char* const SinCifrar = "1";

// The sender is also the copy address, so one message has two envelope recipients. The accented
// name, subject and body make each send carry text outside ASCII.
TMensajeCorreo Mensaje() {
  TMensajeCorreo m;
  m.remitente = QStringLiteral("tienda@optica.test");
  m.nombreRemitente = QStringLiteral("Óptica Sol");
  m.para = {QStringLiteral("pedidos@proveedor.test")};
  m.copia = {QStringLiteral("tienda@optica.test")};
  m.asunto = QStringLiteral("Pedido Óptica Sol");
  m.cuerpo = QStringLiteral("\nNos place adjuntarle el Pedido nº 7\n");
  m.adjuntos.push_back({QStringLiteral("Pedido.pdf"), QByteArray("%PDF-1.4\n\x01\x02\xff contenido", 24),
                        QStringLiteral("application/pdf")});
  return m;
}

// The port is read from the running server, so the server has to be built first. Authentication is
// not set here: a test that wants a login sets the flag, the user and the password itself.
TCuentaCorreo Cuenta(const TServidorSmtp& s) {
  TCuentaCorreo c;
  c.servidor = QStringLiteral("127.0.0.1");
  c.puerto = s.Puerto();
  c.segundosEspera = 5;
  return c;
}

TEST(Correo, LlegaElMensajeConCopiaYAdjunto) {
  TServidorSmtp servidor;
  // The message is kept in a variable so that the attachment received can be compared byte for
  // byte with the one sent.
  const TMensajeCorreo m = Mensaje();
  EnviarCorreo(Cuenta(servidor), m);
  const auto r = servidor.Recibidos();
  // A fatal check, because the lines below index r[0] and an empty list would be read out of
  // bounds.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].remitente, QStringLiteral("tienda@optica.test"));
  // These are the envelope recipients, To first and then Cc. The headers are checked apart, since
  // a copy could be delivered without being named in the message, or named without being
  // delivered.
  EXPECT_EQ(r[0].destinatarios, QStringList({QStringLiteral("pedidos@proveedor.test"), QStringLiteral("tienda@optica.test")}));
  EXPECT_EQ(r[0].para, QStringLiteral("pedidos@proveedor.test"));
  EXPECT_EQ(r[0].cc, QStringLiteral("tienda@optica.test"));
  EXPECT_EQ(r[0].asunto, QStringLiteral("Pedido Óptica Sol"));
  EXPECT_TRUE(r[0].cuerpo.contains(QStringLiteral("Nos place adjuntarle el Pedido nº 7"))) << r[0].cuerpo.toStdString();
  ASSERT_EQ(r[0].adjuntos.size(), 1u);
  EXPECT_EQ(r[0].adjuntos[0].nombre, QStringLiteral("Pedido.pdf"));
  EXPECT_TRUE(r[0].adjuntos[0].tipo.startsWith(QStringLiteral("application/pdf")));
  EXPECT_EQ(r[0].adjuntos[0].datos, m.adjuntos[0].datos);
  EXPECT_TRUE(r[0].usuario.isEmpty());  // no login without the shop's flag
}

TEST(Correo, ConAutenticacionEntraConLogin) {
  // Without this setting the send with a login would be refused, as the CorreoSinCifrar cases show
  // for a null key.
  TIniCorreo ini(SinCifrar);
  TServidorSmtp servidor({QStringLiteral("tienda"), QStringLiteral("s3creta"), false});
  TCuentaCorreo c = Cuenta(servidor);
  c.autenticacion = true;
  c.login = QStringLiteral("tienda");
  c.password = QStringLiteral("s3creta");
  EnviarCorreo(c, Mensaje());
  const auto r = servidor.Recibidos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].usuario, QStringLiteral("tienda"));
  EXPECT_TRUE(servidor.Ordenes().join(QLatin1Char('\n')).contains(QStringLiteral("AUTH LOGIN")));
}

// Each failure reaches the caller as ECorreo with a reason, nothing is delivered and the
// password never shows.
struct TFallo {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits or underscores.
  const char* caso;
  bool mudo, loginMalo, sinServidor;
  // Empty text is contained in any string, so the ConexionRechazada row checks only the common
  // opening of the message and leaves the reason open.
  const char* motivo;  // part of the message
};

class CorreoFallos : public ::testing::TestWithParam<TFallo> {};

TEST_P(CorreoFallos, ElErrorVuelveAlLlamador) {
  const TFallo& f = GetParam();
  TIniCorreo ini(SinCifrar);
  TServidorSmtp servidor({QStringLiteral("tienda"), QStringLiteral("buena"), f.mudo});
  TCuentaCorreo c = Cuenta(servidor);
  // A short wait, so that the silent server's case ends soon. The 20000 ms limit below is loose on
  // purpose: it catches a send that hangs, not a slow machine.
  c.segundosEspera = 2;
  // Only the port changes. The test server keeps running, so it can still be asked at the end
  // whether anything reached it.
  if (f.sinServidor) c.puerto = TServidorSmtp::PuertoLibre();
  c.autenticacion = true;
  c.login = QStringLiteral("tienda");
  c.password = f.loginMalo ? QStringLiteral("Mala-Clave-99") : QStringLiteral("buena");
  QElapsedTimer reloj;
  reloj.start();
  try {
    EnviarCorreo(c, Mensaje());
    // FAIL() leaves the test at once. An exception of another type is not caught below and also
    // fails the test, so ECorreo is the one accepted outcome.
    FAIL() << "sent";
  } catch (const ECorreo& e) {
    EXPECT_TRUE(e.Mensaje().startsWith(QStringLiteral("No se ha podido enviar el e-Mail."))) << e.Mensaje().toStdString();
    EXPECT_TRUE(e.Mensaje().contains(QString::fromUtf8(f.motivo))) << e.Mensaje().toStdString();
    // This has weight in the LoginRechazado row, the one that sends this password; the other rows
    // use "buena".
    EXPECT_FALSE(e.Mensaje().contains(QStringLiteral("Mala-Clave-99")));
  }
  EXPECT_LT(reloj.elapsed(), 20000);
  EXPECT_TRUE(servidor.Recibidos().empty());
}

INSTANTIATE_TEST_SUITE_P(Casos, CorreoFallos,
                         ::testing::Values(TFallo{"LoginRechazado", false, true, false, "Usuario o clave incorrectos"},
                                           TFallo{"ServidorMudo", true, false, false, "no ha respondido a tiempo"},
                                           TFallo{"ConexionRechazada", false, false, true, ""}),
                         [](const auto& i) { return std::string(i.param.caso); });

// A password goes only over an encrypted connection: a server without STARTTLS gets no login
// and no message unless the workstation allows plain text; a send without login is not affected.
struct TCasoCifrado {
  const char* caso;
  bool autenticacion;
  const char* permitirSinCifrar;  // [Correo] PermitirSinCifrar, null: no key
  bool enviado;
};

class CorreoSinCifrar : public ::testing::TestWithParam<TCasoCifrado> {};

TEST_P(CorreoSinCifrar, LaContrasenaSoloVaCifradaSalvoQueElPuestoLoPermita) {
  const TCasoCifrado& k = GetParam();
  TIniCorreo ini(k.permitirSinCifrar);
  const QString clave = QStringLiteral("Clave-Tienda-731");
  // The server is given credentials just in the rows that log in; the row without login uses its
  // default options.
  TServidorSmtp servidor(k.autenticacion ? TServidorSmtp::TOpciones{QStringLiteral("tienda"), clave, false}
                                         : TServidorSmtp::TOpciones());
  TCuentaCorreo c = Cuenta(servidor);
  c.autenticacion = k.autenticacion;
  // User and password are filled in even when `autenticacion` is false. The SinLoginSinAjuste row
  // thus shows that the flag decides, not the presence of credentials: the message arrives with an
  // empty user.
  c.login = QStringLiteral("tienda");
  c.password = clave;
  QString error;
  try {
    EnviarCorreo(c, Mensaje());
  } catch (const ECorreo& e) {
    // The text is kept instead of checked here, so both outcomes are judged below against what the
    // server saw. It stays empty when nothing was thrown.
    error = e.Mensaje();
  }
  const QString ordenes = servidor.Ordenes().join(QLatin1Char('\n'));
  const auto recibidos = servidor.Recibidos();
  if (k.enviado) {
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(recibidos.size(), 1u) << ordenes.toStdString();
    EXPECT_EQ(recibidos[0].usuario, k.autenticacion ? QStringLiteral("tienda") : QString());
    // The checks from here on are for the refused rows.
    return;
  }
  EXPECT_EQ(error,
            QStringLiteral("No se ha podido enviar el e-Mail.\n\nEl servidor de correo no ofrece una conexión cifrada "
                           "(STARTTLS): no se envía la contraseña sin cifrar. Use un servidor o puerto de su proveedor de "
                           "correo con STARTTLS o, si la red es de confianza, permita el envío sin cifrar con "
                           "PermitirSinCifrar=1 en la sección [Correo] de Lentora.ini."));
  EXPECT_TRUE(recibidos.empty());
  // The server never saw the login, the password, nor the message.
  EXPECT_FALSE(ordenes.contains(QStringLiteral("AUTH"), Qt::CaseInsensitive)) << ordenes.toStdString();
  // AUTH LOGIN carries the password in base64, so a search for the plain text would miss it. The
  // encoded form is the one looked for among the commands.
  EXPECT_FALSE(ordenes.contains(QString::fromLatin1(clave.toUtf8().toBase64()))) << ordenes.toStdString();
  EXPECT_FALSE(ordenes.contains(QStringLiteral("MAIL FROM"), Qt::CaseInsensitive)) << ordenes.toStdString();
}

// A missing key, "0" and the non-numeric "si" all keep the refusal; "1" is the value that lifts
// it.
INSTANTIATE_TEST_SUITE_P(Casos, CorreoSinCifrar,
                         ::testing::Values(TCasoCifrado{"ConLoginSinAjuste", true, nullptr, false},
                                           TCasoCifrado{"ConLoginAjusteCero", true, "0", false},
                                           TCasoCifrado{"ConLoginAjusteNoNumerico", true, "si", false},
                                           TCasoCifrado{"ConLoginPermitido", true, "1", true},
                                           TCasoCifrado{"SinLoginSinAjuste", false, nullptr, true}),
                         [](const auto& i) { return std::string(i.param.caso); });

// The account keeps its defaults, so no server is named, and no test server is running: the error
// has to come from the sender itself.
TEST(Correo, SinServidorNoIntenta) {
  TCuentaCorreo c;
  EXPECT_THROW(EnviarCorreo(c, Mensaje()), ECorreo);
}

}  // namespace
