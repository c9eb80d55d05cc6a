// " SMS" on the mailing card against a local line service: the letter merged for each recipient
// and sent to the recipient's mobile when the balance covers them all, nothing sent one short or
// with a mobile missing, and a number the service refuses reported and not counted as sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "marketing/SMS.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidoresSMS.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kMailing = 4901;
// The tests compare this text whole, including the carriage return between its two sentences.
const QString kPregunta = QStringLiteral("¿ Está seguro que desea enviar los Mensajes del Mailing por SMS ?\rEstos Mensajes se "
                                         "enviarán en formato de texto plano.");

// The line service is a member, so it exists before SetUp runs and its port can be written into
// the configuration. Each test gives it its replies first and then calls Enviar on the card
// already opened.
class MailingsSMS : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    struct C { qint64 id; const char* nombre; const char* apellidos; const char* movil; };
    // Carla is stored first although her id is the highest, so messages sent in insertion order
    // would not match the expected list.
    const C clientes[] = {{7502, "Carla", "Costa", "600000003"}, {7500, "Ana", "Alba", "600000001"},
                          {7501, "Bruno", "Boix", "600000002"}};
    for (const C& c : clientes)
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_MOVIL) VALUES (?, ?, ?, ?, ?)",
                    {c.id, optica, QString::fromLatin1(c.nombre), QString::fromLatin1(c.apellidos), QString::fromLatin1(c.movil)});
    // [Nombre] is the field to be merged: for Ana the letter must go out as "Hola Ana, le
    // esperamos."
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_IMPRESO, MAI_CARTA) "
                  "VALUES (?, ?, 1, 'Primavera', CURRENT_DATE, 1, 'Hola [Nombre], le esperamos.')", {kMailing, optica});
    for (qint64 c : {7500, 7501, 7502}) s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (?, ?)", {kMailing, c});
    s.bd.EjecutarAdministrador("UPDATE AX_CONFIG SET CFG_SMS_LLEIDA_USUARIO = 'optica', CFG_SMS_LLEIDA_CONTRASENA = 'pw9', "
                               "CFG_SMS_LLEIDA_HOST = '127.0.0.1', CFG_SMS_LLEIDA_PORT = ?",
                               {int(servidor.Puerto())});
    ASSERT_TRUE(s.Iniciar());
    // The limits are global, so they are copied before the change and put back in TearDown. Two
    // seconds keep a missing reply from holding up the test for long.
    limites = LimitesSMS();
    LimitesSMS().respuestaMs = 2000;
    // The country code is put before the mobile: 600000001 is sent to as 34600000001.
    PaisConfigurado = QStringLiteral("34");
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
    f = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, kMailing, {}, {}, nullptr}));
    ASSERT_NE(f, nullptr);
    f->show();
    QApplication::setActiveWindow(f);
    QApplication::processEvents();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmFicha*>(w)) x->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    LimitesSMS() = limites;
    PaisConfigurado.clear();
  }
  void Enviar() {
    auto* b = f->findChild<QToolButton*>("btnSMS");
    ASSERT_ALCANZABLE(b);
    // The Yes is prepared before the click, since the question comes up while the click is being
    // handled.
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Picks the messages out of everything the service received, leaving out the other commands.
  // Splitting at the line feed leaves the carriage return at the end of each line, and trimmed()
  // takes it away.
  QStringList Enviados() {
    QStringList l;
    for (const QByteArray& linea : servidor.Recibido.split('\n'))
      if (linea.startsWith("2 SUBMIT")) l << QString::fromLatin1(linea.trimmed());
    return l;
  }
  int Registrados() { return s.bd.Valor("SELECT COUNT(*) FROM CL_SMS").toInt(); }

  TSesionPrueba s;
  TRespondedorPrueba r;
  TServidorLineas servidor;
  TLimitesSMS limites;
  qint64 optica = 0;
  TfrmMailings* f = nullptr;
};

TEST_F(MailingsSMS, ABalanceEqualToTheRecipientsSendsEachHisMergedLetter) {
  // Seven replies: a balance of 3, just enough for three recipients, and then a balance and an
  // acceptance for each letter, 1 + 3 × 2. The balance falls from 3 to 2 to 1 as the letters go
  // out.
  servidor.Respuestas({"1 OK 3\r\n", "1 OK 3\r\n", "2 SUBMITOK\r\n", "1 OK 2\r\n", "2 SUBMITOK\r\n", "1 OK 1\r\n",
                       "2 SUBMITOK\r\n"});
  Enviar();
  // When everything is sent, the question is the only text the user sees.
  EXPECT_EQ(r.Textos(), QStringList{kPregunta});
  EXPECT_EQ(Enviados(), (QStringList{"2 SUBMIT 34600000001 Hola Ana, le esperamos.", "2 SUBMIT 34600000002 Hola Bruno, le esperamos.",
                                     "2 SUBMIT 34600000003 Hola Carla, le esperamos."}));
  EXPECT_EQ(Registrados(), 3);
  EXPECT_EQ(s.bd.Valor("SELECT LIST(SMS_CLI_ID, ',') FROM (SELECT SMS_CLI_ID FROM CL_SMS ORDER BY SMS_CLI_ID)").toString(),
            QStringLiteral("7500,7501,7502"));
}

TEST_F(MailingsSMS, NothingIsSentOneShortOrWithAMobileMissing) {
  struct Caso {
    const char* porque;
    std::function<void()> preparar;
    QByteArray saldo;
    QStringList avisos;
  };
  // The first case has a balance of 2 for three recipients. The last has 9, so only the missing
  // mobile can stop it; it also comes last because its change to client 7501 stays in the database
  // for later rounds.
  const Caso casos[] = {
      {"one short", [] {}, "1 OK 2\r\n", {"No tiene Saldo disponible para enviar a todos los clientes seleccionados"}},
      {"no answer", [] {}, "1 NOOK\r\n", {"No se ha podido conectar con el Servicio SMS o no está configurado correctamente"}},
      {"a mobile missing", [this] { s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_MOVIL = '' WHERE ID = 7501"); }, "1 OK 9\r\n",
       {"El Cliente Bruno Boix (7501) no tiene nº de móvil",
        "Por favor, introduzca los nº móviles que faltan y vuelva a intentar el envío"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    c.preparar();
    servidor.Respuestas({c.saldo});
    // Texts pile up over the rounds, so each round looks only at those added after this point.
    const int antes = r.Textos().size();
    Enviar();
    QStringList vistos = r.Textos().mid(antes);
    ASSERT_FALSE(vistos.isEmpty());
    EXPECT_EQ(vistos.takeFirst(), kPregunta);
    // The service's own words may come first.
    EXPECT_EQ(vistos.mid(vistos.size() - c.avisos.size()), c.avisos) << vistos.join('|').toStdString();
    EXPECT_TRUE(Enviados().isEmpty());
    EXPECT_EQ(Registrados(), 0);
  }
}

TEST_F(MailingsSMS, ARefusedNumberIsReportedAndNotCountedAsSent) {
  // The second letter is refused, so the balance stays at 2 before the third, which is accepted.
  servidor.Respuestas({"1 OK 3\r\n", "1 OK 3\r\n", "2 SUBMITOK\r\n", "1 OK 2\r\n", "2 REJDST 34600000002\r\n", "1 OK 2\r\n",
                       "2 SUBMITOK\r\n"});
  Enviar();
  EXPECT_EQ(Enviados().size(), 3) << "the run goes on after a refusal";
  // Three messages were submitted but only the two accepted ones are recorded.
  EXPECT_EQ(Registrados(), 2);
  ASSERT_FALSE(r.Textos().isEmpty());
  const QString resumen = r.Textos().last();
  EXPECT_TRUE(resumen.startsWith("SMS enviados: 2 de 3")) << resumen.toStdString();
  EXPECT_TRUE(resumen.contains("Bruno Boix (Código7501)")) << resumen.toStdString();
  // The summary names the refused recipient and must not list one whose message went out.
  EXPECT_FALSE(resumen.contains("Ana")) << resumen.toStdString();
}

}  // namespace
