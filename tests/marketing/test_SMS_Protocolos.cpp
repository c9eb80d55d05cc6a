// The four SMS services against local stand-ins: the TCP line service byte for byte, the SOAP
// services' requests parsed back and compared with hand-written requests, the provider
// library's stand-in; refusals, faults and services that never answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QXmlStreamReader>

#include "frame/data/Globales.h"
#include "marketing/SMS.h"
#include "marketing/SMS_Lleida.h"
#include "marketing/SMS_Mensario.h"
#include "marketing/SMS_Soap.h"
#include "platform/Errores.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidoresSMS.h"

namespace {

// Shortens the shared time limits for as long as the object lives. As a fixture member it covers
// one test, and the destructor puts the former values back for the next.
struct LimitesCortos {
  // Member initialisers run before the constructor's body, so this copy is taken before the limits
  // are overwritten.
  TLimitesSMS antes = LimitesSMS();
  LimitesCortos() {
    LimitesSMS().conexionMs = 2000;
    LimitesSMS().respuestaMs = 400;
  }
  ~LimitesCortos() { LimitesSMS() = antes; }
};

// Lets pending socket events reach the local servers before their counters are read. Several
// rounds are made because handling one event can queue another, and processEvents does not wait
// for those still to come.
void ProcesarEventos() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// ---- TCP line service ----------------------------------------------------------------------------

class Lleida : public ::testing::Test {
 protected:
  void SetUp() override {
    PaisConfigurado = QStringLiteral("+34");
    // The settings are a function called when they are needed, and it reads puerto at that moment.
    // A test can therefore point the same module at another server just by changing puerto.
    sms.Ajustes = [this] {
      TAjustesSMS a;
      a.lleidaUsuario = QStringLiteral("optica");
      a.lleidaContrasena = QStringLiteral("pw9");
      a.lleidaHost = QStringLiteral("127.0.0.1");
      a.lleidaPuerto = puerto;
      return a;
    };
  }
  void TearDown() override { PaisConfigurado.clear(); }
  LimitesCortos limites;
  // With no replies queued, this server accepts the connection and stays silent, which is what the
  // time-out test needs.
  TServidorLineas servidor;
  // Must stay below servidor: members are initialised in the order of declaration, and this one
  // asks the server for its port.
  int puerto = servidor.Puerto();
  TdmSMS_Lleida sms;
  TRespondedorPrueba r;
};

TEST_F(Lleida, SendsTheLoginAndSubmitLinesAndReadsTheReplies) {
  struct Caso {
    const char* nombre;
    QByteArray login, envio;
    QString mensaje;
    QByteArray enviado;
    bool resultado;
    QStringList textos;
  };
  const QByteArray kLogin = "1 LOGIN optica pw9\r\n";
  // The third word of the login reply is the credit, and 0 ends the exchange before SUBMIT. A line
  // feed inside the text would end the SUBMIT line too early, so each becomes a blank and the one
  // at the end disappears: "ya\nesta listo\n" goes out as "ya esta listo".
  const std::vector<Caso> casos = {
      {"accepted", "1 OK 25\r\n", "2 SUBMITOK\r\n", "Hola Ana", kLogin + "2 SUBMIT 34600112233 Hola Ana\r\n", true, {}},
      {"replies ended by LF only", "1 OK 25\n", "2 SUBMITOK\n", "Hola", kLogin + "2 SUBMIT 34600112233 Hola\r\n", true, {}},
      {"line feeds become blanks", "1 OK 25\r\n", "2 SUBMITOK\r\n", "Su pedido\nya\nesta listo\n",
       kLogin + "2 SUBMIT 34600112233 Su pedido ya esta listo\r\n", true, {}},
      {"no credit: no submit", "1 OK 0\r\n", "", "Hola", kLogin, false, {"No tiene Saldo disponible"}},
      {"login refused", "1 NOOK Usuario o clave\r\n", "", "Hola", kLogin, false,
       {"No se ha podido establecer Conexión, revise su Usuario/Contraseña"}},
      {"submit refused: the whole line", "1 OK 3\r\n", "2 NOOK -3 destino\r\n", "Hola",
       kLogin + "2 SUBMIT 34600112233 Hola\r\n", false, {"Error de Envío: 2 NOOK -3 destino"}},
      {"another reply", "1 OK 3\r\n", "2 QUEUED\r\n", "Hola", kLogin + "2 SUBMIT 34600112233 Hola\r\n", false,
       {"Error de Envío: 2 QUEUED"}},
      {"credit not a number", "1 OK muchos\r\n", "", "Hola", kLogin, false,
       {"Respuesta no válida del servicio de SMS: 1 OK muchos"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new server for each case starts with an empty Recibido, so the comparison below sees the
    // bytes of one exchange only.
    TServidorLineas s;
    puerto = s.Puerto();
    // An empty envio stands for an exchange that must end after the login, so no second reply is
    // prepared.
    if (c.envio.isEmpty())
      s.Respuestas({c.login});
    else
      s.Respuestas({c.login, c.envio});
    TRespondedorPrueba rc;
    EXPECT_EQ(sms.EnviarMensaje("34", "600112233", c.mensaje, QString()), c.resultado);
    // The server learns of the closed connection through the event loop; without this, Abiertas
    // could still count it.
    ProcesarEventos();
    EXPECT_EQ(s.Recibido, c.enviado);
    EXPECT_EQ(rc.Textos(), c.textos);
    EXPECT_EQ(s.Abiertas(), 0) << "the connection is closed after the exchange";
  }
}

TEST_F(Lleida, BalanceIsTheThirdWordOrMinusOne) {
  struct Caso {
    QByteArray respuesta;
    int saldo;
    QStringList textos;
  };
  // Failure gives -1, which cannot be confused with an account that has run out of credit. The
  // third word must be a number as a whole: "1x5" is reported as an invalid reply and not read as
  // 1.
  const std::vector<Caso> casos = {
      {"1 OK 150\r\n", 150, {}},
      {"1 NOOK cuenta bloqueada\r\n", -1, {"1 NOOK cuenta bloqueada"}},
      {"1 RARO 5\r\n", -1, {"Error Desconocido"}},
      {"1 OK 1x5\r\n", -1, {"Respuesta no válida del servicio de SMS: 1 OK 1x5"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.respuesta.toStdString());
    TServidorLineas s;
    puerto = s.Puerto();
    s.Respuestas({c.respuesta});
    TRespondedorPrueba rc;
    EXPECT_EQ(sms.Saldo(), c.saldo);
    EXPECT_EQ(s.Recibido, QByteArray("1 LOGIN optica pw9\r\n"));
    EXPECT_EQ(rc.Textos(), c.textos);
  }
}

TEST_F(Lleida, ARefusedConnectionIsSaidAndNothingIsSent) {
  quint16 cerrado = 0;
  {
    // Port 0 makes the system choose a free port. The listener closes at the end of the block,
    // which leaves a port number where nobody answers.
    QTcpServer t;
    ASSERT_TRUE(t.listen(QHostAddress::LocalHost, 0));
    cerrado = t.serverPort();
  }
  puerto = cerrado;
  // The balance and the message each try to connect and each report the failure once, hence the
  // same text twice below.
  EXPECT_EQ(sms.Saldo(), -1);
  EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", "Hola", QString()));
  EXPECT_EQ(r.Textos(), QStringList({"Error de Conexión: Compruebe su conexión a Internet",
                                     "Error de Conexión: Compruebe su conexión a Internet"}));
}

TEST_F(Lleida, AServerThatNeverAnswersRunsOutOfTime) {
  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", "Hola", QString()));
  // The short limits add up to 2000 ms for connecting and 400 ms for one reply, 2.4 s at worst, so
  // 3 s leaves some margin.
  EXPECT_LT(reloj.elapsed(), 3000);
  // The login was the only line sent: SUBMIT has to wait for the credit in the login reply.
  EXPECT_EQ(servidor.Recibido, QByteArray("1 LOGIN optica pw9\r\n"));
  EXPECT_EQ(r.Textos(), QStringList{"El servicio de SMS no ha respondido a tiempo"});
  // Comes after the check of the texts, so that whatever this second attempt reports does not mix
  // with the first.
  EXPECT_EQ(sms.Saldo(), -1);
  ProcesarEventos();
  EXPECT_EQ(servidor.Abiertas(), 0);
}

// Text made only of blanks or line feeds counts as empty. The check comes before connecting, so
// the server sees no connection, and the result is false without any message to the user.
TEST_F(Lleida, EmptyNumberOrTextSendsNothing) {
  EXPECT_FALSE(sms.EnviarMensaje("34", " ", "Hola", QString()));
  EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", " \n ", QString()));
  ProcesarEventos();
  EXPECT_EQ(servidor.Conexiones, 0);
  EXPECT_TRUE(r.Textos().isEmpty());
}

// ---- SOAP services -------------------------------------------------------------------------------

// The elements of a SOAP body as lines "depth {namespace}name [attributes] = text", whitespace
// between elements and namespace declarations left out; a parse error fails.
QStringList Estructura(const QByteArray& xml, QString* codificacion = nullptr) {
  // An element <a xmlns="urn:x">5</a> at the root gives the line "1 {urn:x}a [] = 5". Names are
  // compared by namespace, so another choice of prefixes makes no difference, but a prefix inside
  // an attribute's value is compared as written.
  QXmlStreamReader r(xml);
  QStringList lineas;
  int nivel = 0;
  QString texto;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartDocument() && codificacion) *codificacion = r.documentEncoding().toString();
    if (r.isStartElement()) {
      ++nivel;
      QStringList atributos;
      // The three values go into one arg call, which fills the places in a single pass; a "%1"
      // inside a value is then left alone.
      for (const QXmlStreamAttribute& a : r.attributes())
        atributos << QStringLiteral("{%1}%2=%3").arg(a.namespaceUri(), a.name(), a.value());
      // The order of attributes has no meaning in XML, so it must not make two requests differ.
      atributos.sort();
      lineas << QStringLiteral("%1 {%2}%3 [%4]").arg(nivel).arg(r.namespaceUri(), r.name(), atributos.join(' '));
      // Drops text that stood before a child element. At an end tag the text is added to the last
      // line, which belongs to the closing element when it has no children, as with the values of
      // these requests.
      texto.clear();
    } else if (r.isCharacters() && !r.isWhitespace()) {
      // The reader may deliver one text in several pieces, so they are joined until the end tag.
      texto += r.text();
    } else if (r.isEndElement()) {
      if (!texto.isEmpty()) lineas.last() += QStringLiteral(" = ") + texto;
      texto.clear();
      --nivel;
    }
  }
  // Reports the error and still returns the lines read so far, so the comparison also shows how
  // far the parser came.
  if (r.hasError()) ADD_FAILURE() << r.errorString().toStdString();
  return lineas;
}

// Reads the expected request from the source tree. The local server's address is known only while
// the test runs, so the file carries a mark that is replaced here. A missing file fails the test
// but does not stop it, and an empty text is returned.
QByteArray Golden(const char* nombre, const QString& servicio = QString()) {
  QFile f(QStringLiteral(LENTORA_SOURCE_DIR "/tests/marketing/soap/") + QLatin1String(nombre));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing " << nombre;
  QByteArray b = f.readAll();
  b.replace("@SERVICIO@", servicio.toLatin1());
  return b;
}

// Bodies are compared by structure, headers byte for byte. The encoding named in the XML
// declaration and the charset of the content type must agree, and the SOAPAction value is expected
// inside its quotes.
void CompararPeticion(const TServidorSoap::Peticion& p, const char* golden, const QString& servicio,
                      const QString& accion) {
  SCOPED_TRACE(golden);
  QString codificacion;
  EXPECT_EQ(Estructura(p.cuerpo, &codificacion), Estructura(Golden(golden, servicio)));
  EXPECT_EQ(codificacion, QStringLiteral("ISO-8859-1"));
  EXPECT_EQ(p.tipo, QByteArray("text/xml; charset=ISO-8859-1"));
  EXPECT_EQ(p.soapAction, '"' + accion.toLatin1() + '"');
}

class BySMS : public ::testing::Test {
 protected:
  void SetUp() override {
    PaisConfigurado = QStringLiteral("+34");
    NombreEmpleado = QString::fromUtf8("Marta Ibáñez");
    sms.Ajustes = [this] {
      TAjustesSMS a;
      a.bySmsUsuario = QStringLiteral("tienda");
      a.bySmsContrasena = QStringLiteral("s3creta");
      // The settings hold the address of the service description; requests are expected at the
      // same address without "?wsdl", which is what Servicio() returns.
      a.bySmsWsdl = servidor.Base() + QStringLiteral("/ws/sms.php?wsdl");
      return a;
    };
  }
  // Both are globals that outlive the fixture, so they are cleared to keep these values out of the
  // tests that follow.
  void TearDown() override {
    PaisConfigurado.clear();
    NombreEmpleado.clear();
  }
  QString Servicio() const { return servidor.Base() + QStringLiteral("/ws/sms.php"); }
  LimitesCortos limites;
  TServidorSoap servidor;
  TdmSMS_BySMS sms;
  TRespondedorPrueba r;
};

// A message costs fourteen credits and the division drops the remainder: 150 / 14 gives 10, and 13
// gives 0. Negative replies are error codes, not balances, and give 0 with a message, unlike the
// -1 of the line service.
TEST_F(BySMS, CreditsAreDividedByFourteen) {
  struct Caso {
    QString credito;
    int saldo;
    QStringList textos;
  };
  const std::vector<Caso> casos = {
      {"150", 10, {}},
      {"13", 0, {}},
      {"-90", 0, {"No se han especificado los datos de la cuenta de envío"}},
      {"-91", 0, {"Los datos de la cuenta de envío son incorrectos"}},
      {"-7", 0, {"Error no especificado: -7"}},
      {"diez", 0, {"Respuesta no válida del servicio de SMS: diez"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.credito.toStdString());
    // The same server serves all the cases, so the old requests go first and index 0 is this
    // case's own.
    servidor.Peticiones.clear();
    servidor.ResponderValor("countCredit", c.credito);
    TRespondedorPrueba rc;
    EXPECT_EQ(sms.Saldo(), c.saldo);
    EXPECT_EQ(rc.Textos(), c.textos);
    ASSERT_EQ(servidor.Peticiones.size(), 1);
    EXPECT_EQ(servidor.Peticiones[0].ruta, QStringLiteral("/ws/sms.php"));
    CompararPeticion(servidor.Peticiones[0], "countCredit.xml", Servicio(), Servicio() + "/countCredit");
  }
}

TEST_F(BySMS, InsertReplies) {
  struct Caso {
    QString respuesta;
    bool resultado;
    QStringList textos;
  };
  // "OK" is accepted here although it is not a number, while countCredit calls such a reply
  // invalid. Codes from -90 to -94 have their own text, the one for -92 naming the number; the
  // others listed share a general text with the code.
  const std::vector<Caso> casos = {
      {"48213", true, {}},
      {"OK", true, {}},
      {"-90", false, {"No se han especificado los datos de la cuenta de envío"}},
      {"-91", false, {"Los datos de la cuenta de envío son incorrectos"}},
      {"-92", false, {"nº de Destinatario erróneo (600112233)"}},
      {"-93", false, {"Código de país inexistente"}},
      {"-94", false, {"No hay saldo disponible para el envío"}},
      {"-95", false, {"Error de envío: -95"}},
      {"-96", false, {"Error de envío: -96"}},
      {"-97", false, {"Error de envío: -97"}},
      {"-120", false, {"Error de envío: -120"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.respuesta.toStdString());
    servidor.Peticiones.clear();
    servidor.ResponderValor("insertSMS", c.respuesta);
    TRespondedorPrueba rc;
    // The prefix carries a plus here, unlike in the other tests. The Ω does not exist in
    // ISO-8859-1, yet the request must keep that encoding and still deliver the letter once
    // parsed.
    EXPECT_EQ(sms.EnviarMensaje("+34", "600112233", QString::fromUtf8("Sus gafas están listas. Ω"), QString()),
              c.resultado);
    EXPECT_EQ(rc.Textos(), c.textos);
    ASSERT_EQ(servidor.Peticiones.size(), 1);
    CompararPeticion(servidor.Peticiones[0], "insertSMS.xml", Servicio(), Servicio() + "/insertSMS");
  }
}

TEST_F(BySMS, AFaultOrASilentServiceIsAFailureThatNamesNoPassword) {
  servidor.ResponderFallo("insertSMS", "Servicio en mantenimiento");
  // A fault is thrown as an exception instead of being returned as false. It is caught by hand and
  // not with EXPECT_THROW because its text has to be examined: the service's reason must be in it,
  // the password must not.
  try {
    sms.EnviarMensaje("34", "600112233", "Hola", QString());
    ADD_FAILURE() << "no exception";
  } catch (const EMensajeUsuario& e) {
    EXPECT_FALSE(e.EsRechazo());
    EXPECT_TRUE(e.Mensaje().contains("Servicio en mantenimiento")) << e.Mensaje().toStdString();
    EXPECT_FALSE(e.Mensaje().contains("s3creta"));
  }
  // From here on the server leaves requests unanswered, so the 400 ms limit for replies is what
  // ends the call.
  servidor.Mudo = true;
  QElapsedTimer reloj;
  reloj.start();
  try {
    sms.Saldo();
    ADD_FAILURE() << "no exception";
  } catch (const EMensajeUsuario& e) {
    EXPECT_TRUE(e.Mensaje().contains("no ha respondido a tiempo")) << e.Mensaje().toStdString();
    EXPECT_FALSE(e.Mensaje().contains("s3creta"));
  }
  EXPECT_LT(reloj.elapsed(), 3000);
  // The module shows nothing itself in either case; the exception carries the text and whoever
  // catches it has to show it.
  EXPECT_TRUE(r.Textos().isEmpty());
}

class PushSMS : public ::testing::Test {
 protected:
  void SetUp() override {
    PaisConfigurado = QStringLiteral("+34");
    sms.Ajustes = [this] {
      TAjustesSMS a;
      a.pushUsuario = QStringLiteral("push");
      a.pushContrasena = QStringLiteral("cl4ve");
      // The host ends in a slash on purpose: the addresses expected below have just one slash
      // before "ws", so the module must not double it.
      a.pushHost = servidor.Base() + "/";
      return a;
    };
    // Each balance or send is wrapped in these two operations, so their answers are set here and a
    // test adds only the one for its own operation.
    servidor.ResponderValor("authenticate", "TK-77");
    servidor.ResponderValor("destroySession", "1");
  }
  void TearDown() override { PaisConfigurado.clear(); }
  QString Usuarios() const { return servidor.Base() + "/ws/UserService.php"; }
  // Only send goes to this address; opening the session, reading the credits and closing the
  // session go to the user service.
  QString Envios() const { return servidor.Base() + "/ws/SendService.php"; }
  LimitesCortos limites;
  TServidorSoap servidor;
  TdmSMS_PushSMS sms;
  TRespondedorPrueba r;
};

TEST_F(PushSMS, BalanceAuthenticatesReadsCreditsAndClosesTheSession) {
  servidor.ResponderValor("getCredits", "12.9");
  // The fraction is cut off, not rounded: 12.9 credits give 12.
  EXPECT_EQ(sms.Saldo(), 12);
  // ASSERT, because the three requests are then taken by index.
  ASSERT_EQ(servidor.Operaciones(), QStringList({"authenticate", "getCredits", "destroySession"}));
  CompararPeticion(servidor.Peticiones[0], "authenticate.xml", {}, Usuarios() + "/authenticate");
  CompararPeticion(servidor.Peticiones[1], "getCredits.xml", {}, Usuarios() + "/getCredits");
  CompararPeticion(servidor.Peticiones[2], "destroySession.xml", {}, Usuarios() + "/destroySession");
  for (const auto& p : servidor.Peticiones) EXPECT_EQ(p.ruta, "/ws/UserService.php");
}

TEST_F(PushSMS, SendGoesBetweenAuthenticateAndDestroySession) {
  servidor.ResponderValor("send", "3");
  EXPECT_TRUE(sms.EnviarMensaje("34", "600112233", QString::fromUtf8("Revisión: mañana"), QString()));
  ASSERT_EQ(servidor.Operaciones(), QStringList({"authenticate", "send", "destroySession"}));
  // Only the middle request is compared in full; the two around it are already covered by the
  // balance test.
  CompararPeticion(servidor.Peticiones[1], "send.xml", {}, Envios() + "/send");
  EXPECT_EQ(servidor.Peticiones[1].ruta, "/ws/SendService.php");
  EXPECT_TRUE(r.Textos().isEmpty());
}

TEST_F(PushSMS, ASendResultOfZeroOrBelowIsARefusal) {
  // Zero is tried beside a negative number because it is the limit: 3 was accepted above, 0 must
  // be refused. The refusal returns false with a message, and the session is closed all the same.
  for (const char* resultado : {"0", "-4"}) {
    SCOPED_TRACE(resultado);
    servidor.Peticiones.clear();
    servidor.ResponderValor("authenticate", "TK-77");
    servidor.ResponderValor("destroySession", "1");
    servidor.ResponderValor("send", resultado);
    TRespondedorPrueba rc;
    EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", "Hola", QString()));
    EXPECT_EQ(rc.Textos(), QStringList{QStringLiteral("El servicio de SMS no ha aceptado el mensaje (código %1)")
                                           .arg(QLatin1String(resultado))});
    EXPECT_EQ(servidor.Operaciones(), QStringList({"authenticate", "send", "destroySession"}));
  }
  // Popped by the loop's first round only; the fixture's answers are queued again above.
}

TEST_F(PushSMS, TheSessionIsClosedAlsoWhenTheCallFails) {
  // The fault strikes while the session is open. destroySession must go out before the exception
  // reaches the caller, otherwise the session would be left open at the service.
  servidor.ResponderFallo("send", "Token caducado");
  EXPECT_THROW(sms.EnviarMensaje("34", "600112233", "Hola", QString()), EMensajeUsuario);
  EXPECT_EQ(servidor.Operaciones(), QStringList({"authenticate", "send", "destroySession"}));

  servidor.Peticiones.clear();
  // The first half has used the answers given in SetUp, so this second session needs its own.
  servidor.ResponderValor("authenticate", "TK-77");
  servidor.ResponderValor("destroySession", "1");
  servidor.ResponderFallo("getCredits", "Sin permiso");
  EXPECT_THROW(sms.Saldo(), EMensajeUsuario);
  EXPECT_EQ(servidor.Operaciones(), QStringList({"authenticate", "getCredits", "destroySession"}));
}

TEST(SobreSoap, CarriesWhatLatin1CannotAsCharacterReferences) {
  const QByteArray b = SobreSoap("urn:x", "op", {TParametroSoap::Texto("t", QString::fromUtf8("ñ Ω 😀"))});
  EXPECT_TRUE(b.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
  // ñ fits in Latin-1 and stays the single byte F1. Ω is U+03A9, decimal 937. The emoji is
  // U+1F600, decimal 128512, and must be one reference: its two UTF-16 halves written separately
  // would not be valid XML.
  EXPECT_TRUE(b.contains("\xF1 &#937; &#128512;")) << b.toStdString();
  QXmlStreamReader r(b);
  QString texto;
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("t")) texto = r.readElementText();
  // Parsing the envelope gives back the original text, so the references lose nothing for the
  // receiver.
  EXPECT_EQ(texto, QString::fromUtf8("ñ Ω 😀"));
}

// ---- the provider's library ------------------------------------------------------------------------

class Mensario : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replaces the shared library name, which TearDown sets back. The test also loads this same
    // file through prueba; one process holds a single copy of it, so configurar and registro work
    // on the state that the module's calls see.
    TdmSMS_Mensario::Biblioteca() = QStringLiteral(LENTORA_BIN_DIR "/libsemapi_prueba.so");
    ASSERT_TRUE(prueba.load()) << prueba.errorString().toStdString();
    // resolve returns an untyped pointer; taking the type from the member keeps the cast and the
    // declaration in step.
    configurar = reinterpret_cast<decltype(configurar)>(prueba.resolve("SemapiPrueba_Configurar"));
    registro = reinterpret_cast<decltype(registro)>(prueba.resolve("SemapiPrueba_Registro"));
    ASSERT_TRUE(configurar && registro);
    sms.Ajustes = [this] { return ajustes; };
    ajustes.mensarioUsuario = QString::fromUtf8("Núñez");
    ajustes.mensarioContrasena = QStringLiteral("pw");
    ajustes.mensarioLicencia = QStringLiteral("LIC-1");
    ajustes.mensarioServidor = QStringLiteral("sms.example");
    ajustes.mensarioPuerto = 8443;
    ajustes.mensarioZona = QStringLiteral("Europe/Madrid");
    // Longer than the 11 characters that are sent, so that the cut can be seen in the send test.
    ajustes.remitente = QStringLiteral("OpticaCentral2024XYZW");  // 20 characters
  }
  void TearDown() override { TdmSMS_Mensario::Biblioteca() = QStringLiteral("semapi"); }
  QStringList Registro() const { return QString::fromLatin1(registro()).split('\n', Qt::SkipEmptyParts); }

  QLibrary prueba{QStringLiteral(LENTORA_BIN_DIR "/libsemapi_prueba.so")};
  // As the tests use it: whether the login is accepted, the status of the balance query, the
  // balance as text, and the answer to a sending.
  void (*configurar)(bool, const char*, const char*, const char*) = nullptr;
  const char* (*registro)() = nullptr;
  TAjustesSMS ajustes;
  TdmSMS_Mensario sms;
  TRespondedorPrueba r;
};

TEST_F(Mensario, ARefusedLoginGivesZeroAndFalseWithoutMessage) {
  // With the login refused, the balance of 99 must not come through. The log below has one login
  // line for each of the two calls and nothing after it, so both stop there.
  configurar(false, "OK", "99", "OK");
  EXPECT_EQ(sms.Saldo(), 0);
  EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", "Hola", "Ana (Código 7)"));
  EXPECT_TRUE(r.Textos().isEmpty());
  // The strings widened byte by byte: "Núñez" is 4E FA F1 65 7A, no sign spread into 0xFFFA.
  EXPECT_EQ(Registro(), QStringList({"SetLoginParamsAPI 004E 00FA 00F1 0065 007A | 0070 0077 | 004C 0049 0043 002D 0031 | "
                                     "0073 006D 0073 002E 0065 0078 0061 006D 0070 006C 0065 | 8443",
                                     "SetLoginParamsAPI 004E 00FA 00F1 0065 007A | 0070 0077 | 004C 0049 0043 002D 0031 | "
                                     "0073 006D 0073 002E 0065 0078 0061 006D 0070 006C 0065 | 8443"}));
}

TEST_F(Mensario, BalanceAndItsFailures) {
  configurar(true, "OK", "57", "OK");
  EXPECT_EQ(sms.Saldo(), 57);
  // The status decides before the balance is looked at: the 57 is ignored, 0 is returned and the
  // library's text is shown unchanged.
  configurar(true, "ERROR: licencia caducada", "57", "OK");
  EXPECT_EQ(sms.Saldo(), 0);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_EQ(r.Mensajes()[0].texto, "ERROR: licencia caducada");
  configurar(true, "OK", "muchos", "OK");
  EXPECT_EQ(sms.Saldo(), 0);
  // Still one message, the earlier one: a balance that is not a number gives 0 silently.
  EXPECT_EQ(r.Mensajes().size(), 1u);
}

TEST_F(Mensario, SendCutsTheSenderAndNamesEachRefusal) {
  configurar(true, "OK", "1", "OK");
  EXPECT_TRUE(sms.EnviarMensaje("34", "600112233", QString::fromUtf8("Sí"), "Ana (Código 7)"));
  const QStringList l = Registro();
  // The five lines are the order the library is driven in: login, message, recipient, time zone,
  // execution. The login line is checked in full in the refused login test.
  ASSERT_EQ(l.size(), 5);
  // "OpticaCent" + "r": the first 11 characters of the sender.
  EXPECT_EQ(l[1], "AddRequestMessage 004F 0070 0074 0069 0063 0061 0043 0065 006E 0074 0072 | 0053 00ED | 00000000000000");
  EXPECT_EQ(l[2], "AddMessageRecipient 42 | 34 | 600112233");
  EXPECT_EQ(l[3], "SetTimeZoneSending Europe/Madrid");
  EXPECT_EQ(l[4], "ExecuteSending");
  EXPECT_TRUE(r.Textos().isEmpty());

  // Reappears as the second line of each error, so the user can tell which customer's message
  // failed.
  const QString extra = QStringLiteral("Ana (Código 7)");
  struct Caso {
    const char* respuesta;
    QString texto;
  };
  // The code is recognised with text after it, as in "KO-INV-SINT:3", or before it, as in "ERR
  // KO-INV-PHN", so comparing the whole answer would not do. A bad text is quoted back, a bad
  // phone shows prefix and number, and an unknown code shows itself with both.
  const std::vector<Caso> casos = {
      {"KO-INV-SINT:3", QString::fromUtf8("Error Envío SMS\nAna (Código 7)\n\nEl texto enviado (o el remitente) no son "
                                          "válidos\nPor favor compruebe su longitud y que no contenga carácteres "
                                          "extraños\n\nHola")},
      {"ERR KO-INV-PHN", QString::fromUtf8("Error Envío SMS\nAna (Código 7)\n\nEl teléfono no es válido\nnº 34 - 600112233")},
      {"KO-SALDO", QString::fromUtf8("Error Envío SMS\nAna (Código 7)\n\nCódigo de error: KO-SALDO\nnº 34 - "
                                     "600112233\nHola")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.respuesta);
    configurar(true, "OK", "1", c.respuesta);
    TRespondedorPrueba rc;
    EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", "Hola", extra));
    ASSERT_EQ(rc.Mensajes().size(), 1u);
    EXPECT_EQ(rc.Mensajes()[0].tipo, TipoMensaje::Error);
    EXPECT_EQ(rc.Mensajes()[0].texto, c.texto);
  }
}

TEST_F(Mensario, AMissingLibraryIsSaid) {
  // The module already exists at this point, so the new name takes effect only because the library
  // is loaded when it is used and not when the module is built.
  TdmSMS_Mensario::Biblioteca() = QStringLiteral("/nonexistent/libsemapi.so");
  EXPECT_EQ(sms.Saldo(), 0);
  EXPECT_FALSE(sms.EnviarMensaje("34", "600112233", "Hola", QString()));
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_TRUE(r.Mensajes()[0].texto.startsWith("No se ha podido cargar la biblioteca del servicio de SMS (semapi)."));
}

TEST(AnsiAWide, EachByteBecomesTheUnitOfTheSameValue) {
  // The length is given explicitly. E9 and FF are negative where char is signed, and widening them
  // directly would give FFE9 and FFFF instead of 00E9 and 00FF.
  const std::u16string w = AnsiAWide(QByteArray("A\xE9\xFF", 3));
  EXPECT_EQ(w, std::u16string(u"A\u00E9\u00FF"));
  EXPECT_EQ(AnsiAWide(QByteArray()).size(), 0u);
}

// ---- the choice -----------------------------------------------------------------------------------

TEST(ElegirProveedorSMS, FirstFilledAccountInTheOrderOfTheTable) {
  struct Caso {
    const char* nombre;
    std::function<void(TAjustesSMS&)> llenar;
    TProveedorSMS esperado;
  };
  // Fills all four accounts; a case then empties the ones that would win, which brings the next in
  // the order to light.
  auto todo = [](TAjustesSMS& a) {
    a.mensarioLicencia = "L";
    a.lleidaUsuario = a.lleidaContrasena = "x";
    a.bySmsUsuario = a.bySmsContrasena = "x";
    a.pushUsuario = a.pushContrasena = "x";
  };
  // The order is Mensario, Lleida, BySMS, PushSMS. For the first the licence alone is enough; the
  // others need both user and password, and a half-filled account is passed over as if it were
  // empty.
  const std::vector<Caso> casos = {
      {"none", [](TAjustesSMS&) {}, TProveedorSMS::Ninguno},
      {"all: the licence wins", todo, TProveedorSMS::Mensario},
      {"Lleida before BySMS", [&](TAjustesSMS& a) { todo(a); a.mensarioLicencia.clear(); }, TProveedorSMS::Lleida},
      {"Lleida without password",
       [&](TAjustesSMS& a) { todo(a); a.mensarioLicencia.clear(); a.lleidaContrasena.clear(); }, TProveedorSMS::BySMS},
      {"only a BySMS user", [](TAjustesSMS& a) { a.bySmsUsuario = "x"; a.pushUsuario = a.pushContrasena = "y"; },
       TProveedorSMS::PushSMS},
      {"only a Push password", [](TAjustesSMS& a) { a.pushContrasena = "y"; }, TProveedorSMS::Ninguno},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // New settings for each case, so nothing filled in by one case can decide the next.
    TAjustesSMS a;
    c.llenar(a);
    EXPECT_EQ(ElegirProveedorSMS(a), c.esperado);
  }
}

}  // namespace
