// The mailing's letters printed and e-mailed on a real database: one merged letter per position
// on a recording printer, and one message per recipient on the local SMTP server, read back by
// its MIME parser; a wrong address stops the run before anything goes, a failing server stops it
// saying how many went.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QLineEdit>
#include <QTextDocument>
#include <QToolButton>
#include <vmime/vmime.hpp>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Imprimir.h"
#include "marketing/ventanas/Mailings_SalidasCarta.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "platform/Errores.h"
#include "rtf/Rtf.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorSmtp.h"
#include "tests/support/SesionPrueba.h"

// Placed in Qt's namespace so that argument-dependent lookup finds it from inside gtest. A failed
// comparison then prints the string as quoted UTF-8 text, not as a dump of its characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Shared by the rows Preparar inserts and by the key Abrir passes, so the card opens on the
// prepared mailing.
constexpr qint64 kMailing = 4801;
// The letter covers two awkward field spellings: [Nombre] sits inside a bold group, and the Ó of
// the third field is written as the RTF escape \'d3. With Luis Gil and the shop's trade name it
// must merge to "Hola Luis Gil, de Óptica Sol." The source is plain ASCII, so fromLatin1 loses
// nothing.
const char kCarta[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hola {\\b [Nombre]} [Apellidos], de [\\'d3ptica].\\par}";

struct TCliente {
  qint64 id;
  const char* nombre;
  const char* apellidos;
  // A null pointer here is stored as SQL NULL, not as an empty string.
  const char* email;
};
// Added in this order; the letters go by surname.
const std::vector<TCliente> kClientes = {
    {9201, "Ana", "Ruiz", "ana@correo.test"},   {9202, "Luis", "Gil", "luis@correo.test"},
    {9203, "Marta", "Sanz", "marta@correo.test"}, {9204, "Pau", "Abad", "pau@correo.test"},
    {9205, "Eva", "Mora", "eva@correo.test"},   {9206, "Iker", "Vidal", "iker@correo.test"},
};

// The sender's display name, as a mail program reads it.
QString NombreRemitente(const QByteArray& datos) {
  // The raw message is parsed again because the display name travels encoded in the From header.
  // Decoding it to UTF-8 is what lets the Ó be compared.
  auto msg = vmime::make_shared<vmime::message>();
  msg->parse(std::string(datos.constData(), size_t(datos.size())));
  // A From value that is not a single mailbox makes the cast give null, and the function then
  // returns an empty string.
  auto mb = vmime::dynamicCast<vmime::mailbox>(msg->getHeader()->From()->getValue());
  return mb ? QString::fromUtf8(mb->getName().getConvertedText(vmime::charsets::UTF_8).c_str()) : QString();
}

// Each test calls Preparar itself, since the server's options and the number of customers differ
// between tests. After that come any changes by SQL and then Abrir. The window, server and
// database session are taken down in that order.
class MailingsSalidasCarta : public ::testing::Test {
 protected:
  // Takes the first customers of kClientes, so the count can be at most 6. Its ASSERT lines only
  // leave this function; the calling test carries on after a failure here.
  void Preparar(TServidorSmtp::TOpciones opciones, int clientes = 3) {
    // The server has to exist before the shop is updated, because its port is written into the
    // shop's SMTP settings.
    servidor = std::make_unique<TServidorSmtp>(opciones);
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Sol', EMP_E_MAIL = 'tienda@sol.test', "
                  "EMP_SMTP_SERVIDOR = '127.0.0.1', EMP_SMTP_PUERTO = ?, EMP_SMTP_AUTENTICACION = 0 WHERE ID = ?",
                  {int(servidor->Puerto()), optica});
    // MAI_IMPRESO = 1 marks the recipient list as frozen, so the runs use the CL_MAILINGS rows
    // inserted below and do not select customers again.
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_COSTE_UNITARIO, "
                  "MAI_IMPRESO, MAI_CARTA) VALUES (?, ?, 1, 'Revisión de primavera', CURRENT_DATE, 0, 1, ?)",
                  {kMailing, optica, QString::fromLatin1(kCarta)});
    for (int i = 0; i < clientes; ++i) {
      const TCliente& c = kClientes[size_t(i)];
      // A missing address is bound as a typed null QVariant, which keeps it a string parameter
      // while storing NULL.
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_EMAIL) VALUES (?, ?, ?, ?, ?)",
                    {c.id, optica, c.nombre, c.apellidos, c.email ? QVariant(c.email) : QVariant(QMetaType(QMetaType::QString))});
      s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (?, ?)", {kMailing, c.id});
    }
    ASSERT_TRUE(s.Iniciar());
    // The current shop is a global, pointed here at the same shop that received the SMTP settings
    // and owns the mailing.
    IdOptica = optica;
    // Without an MDI area the cards are top-level windows, which is where TearDown looks for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
  }
  // Runs before the fixture's members are destroyed, so cards are closed while the session and the
  // server still exist.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletions are not carried out by a plain processEvents call at this level, so they
    // are delivered explicitly; otherwise closed cards could live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // Returns null when no card opens or it is of another type, hence the ASSERT_NE after each call.
  // The card is shown and activated because the tests press its real buttons.
  TfrmMailings* Abrir() {
    auto* f = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, kMailing, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::setActiveWindow(f);
      QApplication::processEvents();
    }
    return f;
  }
  static QToolButton* Boton(TfrmMailings* f, const char* nombre) {
    // Looks only through the card's own list of output buttons and gives null when no object name
    // matches.
    for (QToolButton* b : f->botonesSalida)
      if (b->objectName() == QLatin1String(nombre)) return b;
    return nullptr;
  }
  static void Clic(QWidget* w) {
    // Checked first because QTest delivers the click straight to the widget, even one that another
    // widget covers.
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // " e-Mail" pressed and the question answered yes.
  void EnviarCorreos(TfrmMailings* f) {
    // The answer is queued before the click, since the question is asked while the click is being
    // handled.
    r.Respuestas({Respuesta::Si});
    Clic(Boton(f, "btn_eMail"));
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  // Created in Preparar, because its options are known only there.
  std::unique_ptr<TServidorSmtp> servidor;
  qint64 optica = 0;
};

// Customers are inserted as Ruiz, Gil, Sanz but expected as Gil, Ruiz, Sanz, so the test also
// fixes the surname order of sending.
TEST_F(MailingsSalidasCarta, OneMessagePerRecipientWithTheMergedTextAndLetter) {
  Preparar({});
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  EnviarCorreos(f);
  const auto recibidos = servidor->Recibidos();
  // Fatal on purpose: the loop below indexes the three expected addresses and texts by message
  // number.
  ASSERT_EQ(recibidos.size(), 3u) << r.Textos().join('|').toStdString();
  const QStringList para{"luis@correo.test", "ana@correo.test", "marta@correo.test"};  // Gil, Ruiz, Sanz
  const QStringList textos{"Hola Luis Gil, de Óptica Sol.", "Hola Ana Ruiz, de Óptica Sol.", "Hola Marta Sanz, de Óptica Sol."};
  for (size_t i = 0; i < recibidos.size(); ++i) {
    const auto& m = recibidos[i];
    EXPECT_EQ(m.destinatarios, QStringList{para[int(i)]});
    EXPECT_EQ(m.remitente, "tienda@sol.test");
    // The address is compared on its own; the display name is checked separately from the raw
    // data, where it is encoded.
    EXPECT_EQ(m.de, "tienda@sol.test");
    EXPECT_EQ(NombreRemitente(m.datos), "Óptica Sol");
    EXPECT_EQ(m.asunto, "Revisión de primavera");
    // Trimmed because only the merged text matters, not the line break that may end a mail body.
    EXPECT_EQ(m.cuerpo.trimmed(), textos[int(i)]);
    ASSERT_EQ(m.adjuntos.size(), 1u);
    EXPECT_EQ(m.adjuntos[0].nombre, "Documento.rtf");
    // The attachment is read back as RTF and must give the same text as the body, so a letter
    // merged for one customer cannot go out with another's message.
    QTextDocument carta;
    ASSERT_TRUE(Rtf::Leer(m.adjuntos[0].datos, carta));
    EXPECT_EQ(carta.toPlainText(), textos[int(i)]);
  }
  EXPECT_TRUE(r.Contiene("Se han enviado 3 cartas")) << r.Textos().join('|').toStdString();
}

// One address lacks the @ and the other is NULL. Both must be reported in the same run, so the
// check goes on after the first wrong one.
TEST_F(MailingsSalidasCarta, AWrongAddressSendsNothingAndNamesTheCustomer) {
  Preparar({});
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_EMAIL = 'ana.correo.test' WHERE ID = 9201");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_EMAIL = NULL WHERE ID = 9203");
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  EnviarCorreos(f);
  EXPECT_TRUE(servidor->Recibidos().empty());
  // Zero connections is stricter than zero messages: the addresses are checked before the server
  // is contacted at all.
  EXPECT_EQ(servidor->Conexiones(), 0);
  const QStringList textos = r.Textos();
  // The first text is the question answered yes. Then come one notice per wrong address in surname
  // order, Ruiz before Sanz, and the closing request. Luis has a valid address and gets no notice.
  ASSERT_EQ(textos.size(), 4) << textos.join('|').toStdString();
  EXPECT_EQ(textos[1], "El eMail de Ana Ruiz (9201) no es válido:\nana.correo.test");
  // A NULL address shows as nothing after the line break.
  EXPECT_EQ(textos[2], "El eMail de Marta Sanz (9203) no es válido:\n");
  EXPECT_EQ(textos[3], "Por favor, corrija las direcciones de correo incorrectas y vuelva a intentar el envío");
  // Corrected, all go.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_EMAIL = 'ana@correo.test' WHERE ID = 9201");
  // The same open card is used again, so the second attempt has to read the addresses afresh from
  // the database. The total of 3 also shows that the first attempt left no message behind.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_EMAIL = 'marta@correo.test' WHERE ID = 9203");
  EnviarCorreos(f);
  EXPECT_EQ(servidor->Recibidos().size(), 3u);
}

TEST_F(MailingsSalidasCarta, AServerFailingAtTheThirdMessageSaysHowManyWentAndWhose) {
  TServidorSmtp::TOpciones o;
  // The server takes two messages, so with four recipients the third one fails.
  o.mensajesMaximos = 2;
  Preparar(o, 4);
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  EnviarCorreos(f);
  // By surname: Abad and Gil went, Ruiz failed, Sanz was never tried.
  ASSERT_EQ(servidor->Recibidos().size(), 2u);
  // Index 1 is the second message, Gil, which confirms that the two accepted ones followed the
  // surname order.
  EXPECT_EQ(servidor->Recibidos()[1].destinatarios, QStringList{"luis@correo.test"});
  EXPECT_TRUE(r.Contiene("Se ha producido el siguiente error durante el Envío: ")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("Se han enviado 2 de 4 cartas; no se ha podido enviar la de Ana Ruiz (9201) <ana@correo.test>."))
      << r.Textos().join('|').toStdString();
  // The success text would read "Se han enviado 4 cartas". The failure text says "2 de 4", so this
  // prefix tells them apart.
  EXPECT_FALSE(r.Contiene("Se han enviado 4"));
}

TEST_F(MailingsSalidasCarta, NoServerSendsNothingAndSaysSo) {
  Preparar({});
  // Replaces the port set by Preparar with one where nothing listens, before the card is opened.
  // The first recipient by surname is Gil, so the notice counts 0 of 3 and names him.
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ? WHERE ID = ?", {int(TServidorSmtp::PuertoLibre()), optica});
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  EnviarCorreos(f);
  EXPECT_TRUE(r.Contiene("Se han enviado 0 de 3 cartas; no se ha podido enviar la de Luis Gil (9202) <luis@correo.test>."))
      << r.Textos().join('|').toStdString();
  EXPECT_FALSE(r.Contiene("Se han enviado 3"));
}

TEST_F(MailingsSalidasCarta, LettersForPositionsThreeToFiveTwiceEachAndNoneRepeatedPastTheEnd) {
  Preparar({}, 6);
  // Unfreezes the list, so printing has to select the customers again and freeze the result.
  s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_IMPRESO = 0 WHERE MAI_ID = ?", {kMailing});
  // The selection has no criteria, so another visible customer in the database would enter the
  // list and shift the positions expected below.
  const int otros = s.bd.Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_OCULTO = 0 AND ID NOT BETWEEN 9201 AND 9206").toInt();
  ASSERT_EQ(otros, 0) << "the selection without criteria takes every customer shown";
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  struct TTrabajo {
    QString nombre, texto;
  };
  std::vector<TTrabajo> trabajos;
  // Stands in for the printer and records every job. It holds trabajos by reference, so the vector
  // has to outlive each call that uses it.
  const Mailings::TImpresoraCartas grabadora = [&](const QTextDocument& carta, const QString& trabajo) {
    trabajos.push_back({trabajo, carta.toPlainText()});
  };
  // By surname: Abad, Gil, Mora, Ruiz, Sanz, Vidal.
  EXPECT_EQ(Mailings::ImprimirCartas(*f, 3, 5, 2, grabadora), 3);
  // Positions 3 to 5 with 2 copies make 6 jobs, while the returned count is 3: it counts letters,
  // not copies. Copies of one letter come together, and the job name carries the position in the
  // list, not the customer's key.
  const std::vector<std::pair<QString, QString>> esperados = {
      {"Cliente: 3", "Hola Eva Mora, de Óptica Sol."},  {"Cliente: 3", "Hola Eva Mora, de Óptica Sol."},
      {"Cliente: 4", "Hola Ana Ruiz, de Óptica Sol."},  {"Cliente: 4", "Hola Ana Ruiz, de Óptica Sol."},
      {"Cliente: 5", "Hola Marta Sanz, de Óptica Sol."}, {"Cliente: 5", "Hola Marta Sanz, de Óptica Sol."},
  };
  ASSERT_EQ(trabajos.size(), esperados.size());
  for (size_t i = 0; i < esperados.size(); ++i) {
    EXPECT_EQ(trabajos[i].nombre, esperados[i].first) << i;
    EXPECT_EQ(trabajos[i].texto, esperados[i].second) << i;
  }
  EXPECT_EQ(s.bd.Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 1) << "the list is frozen";
  EXPECT_TRUE(r.Contiene("El Seguimiento de Clientes ha sido enviado a la Impresora"));
  // Past the end: the list ends the run.
  trabajos.clear();
  // Six customers and the range 5 to 9: positions 5 and 6 print, the count is 2, and nothing is
  // printed for 7 to 9. The list was frozen by the first run, so the positions are the same.
  EXPECT_EQ(Mailings::ImprimirCartas(*f, 5, 9, 1, grabadora), 2);
  ASSERT_EQ(trabajos.size(), 2u);
  EXPECT_EQ(trabajos[1].nombre, "Cliente: 6");
  EXPECT_EQ(trabajos[1].texto, "Hola Iker Vidal, de Óptica Sol.");
}

// The exception thrown by the printer must not leave ImprimirCartas: it becomes a notice, and the
// count of letters already printed is still returned.
TEST_F(MailingsSalidasCarta, APrinterFailingStopsTheLettersAndSaysHowManyWent) {
  Preparar({}, 4);
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  QStringList trabajos;
  const Mailings::TImpresoraCartas averiada = [&](const QTextDocument&, const QString& trabajo) {
    // With two jobs recorded this is the third call, and with one copy per letter that is position
    // 3.
    if (trabajos.size() == 2) throw EMensajeUsuario("La impresora no responde");
    trabajos << trabajo;
  };
  EXPECT_EQ(Mailings::ImprimirCartas(*f, 1, 4, 1, averiada), 2);
  EXPECT_EQ(trabajos, (QStringList{"Cliente: 1", "Cliente: 2"}));
  // By surname: Abad, Gil, Ruiz, Sanz; the third did not print.
  EXPECT_TRUE(r.Contiene("La impresora no responde\nSe han impreso 2 cartas; la de la posición 3 (Ana Ruiz (9201)) no se ha "
                         "podido imprimir."))
      << r.Textos().join('|').toStdString();
  EXPECT_FALSE(r.Contiene("enviado a la Impresora"));
}

// "Carta" asks the print dialog with every recipient in the range; leaving it prints nothing and
// keeps the list as it was.
TEST_F(MailingsSalidasCarta, TheLettersButtonAsksThePrintDialogFirst) {
  Preparar({});
  // With the list frozen, the number of recipients is known before the dialog opens.
  s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_IMPRESO = 1 WHERE MAI_ID = ?", {kMailing});
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  QString hasta;
  bool visto = false;
  // A dialog of another type is dismissed with 0, the same value as Rejected, and leaves visto
  // false, so the test fails instead of passing on the wrong dialog.
  r.AlDialogo([&](QDialog* d) {
    auto* dialogo = qobject_cast<TfrmMailings_Imprimir*>(d);
    if (!dialogo) return 0;
    visto = true;
    // Read while the dialog is open, to catch the proposed end of the range: 3, the number of
    // recipients.
    hasta = dialogo->txtHasta->text();
    return int(QDialog::Rejected);
  });
  Clic(Boton(f, "btnImprimirCarta"));
  EXPECT_TRUE(visto);
  EXPECT_EQ(hasta, QStringLiteral("3"));
  EXPECT_FALSE(r.Contiene("El Seguimiento de Clientes ha sido enviado a la Impresora"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = ?", {kMailing}).toInt(), 3);
}

// Both outputs are tried in each case: the mail through its button, the letters by calling
// ImprimirCartas directly with a counter as printer.
TEST_F(MailingsSalidasCarta, AFieldWithoutColumnOrAnEmptyLetterSendsAndPrintsNothing) {
  Preparar({});
  struct Caso {
    const char* nombre;
    QString sql;
    bool pregunta;  // the question comes before the fields are checked
    QString aviso;
  };
  // kCarta does not use [Descuento], yet the run is refused, so the check covers the defined
  // fields and not just those in the letter. The cases build on each other: the bad field is still
  // there when the second removes the letter, and the notice about the missing letter must win.
  const std::vector<Caso> casos = {
      {"field without column",
       "INSERT INTO MA_CAMPOS_IMPRESION (MCI_ID, MCI_CAMPO, MCI_SQL, MCI_ORDEN) VALUES (900, 'Descuento', 'CLI_DESCUENTO', 900)",
       true, "[Descuento]"},
      {"no letter", "UPDATE MA_MAILINGS SET MAI_CARTA = NULL", false, "Aún no has creado la Carta a enviar"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    s.bd.EjecutarAdministrador(c.sql);
    // The field definitions are held in a shared dataset, which would not show the inserted row
    // without a refresh.
    dmData->Lookup("cdsMailings_CamposImpresion")->Refresh();
    // A fresh responder for each case keeps the texts of the previous one from satisfying
    // Contiene.
    TRespondedorPrueba respuestas;
    TfrmMailings* f = Abrir();
    ASSERT_NE(f, nullptr);
    // Queued only where the question is reached; without a letter the run ends before asking.
    if (c.pregunta) respuestas.Respuestas({Respuesta::Si});
    Clic(Boton(f, "btn_eMail"));
    EXPECT_TRUE(servidor->Recibidos().empty());
    EXPECT_TRUE(respuestas.Contiene(c.aviso)) << respuestas.Textos().join('|').toStdString();
    int impresas = 0;
    EXPECT_EQ(Mailings::ImprimirCartas(*f, 1, 3, 1, [&](const QTextDocument&, const QString&) { ++impresas; }), 0);
    EXPECT_EQ(impresas, 0);
    // Closed and deleted inside the loop, so the next case opens a card loaded after its own SQL.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
