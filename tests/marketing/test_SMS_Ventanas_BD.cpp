// The single-SMS dialog and the history, driven as a person does, over a stand-in of the TCP
// SMS service configured in the settings row.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>
#include <QSqlQuery>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "customers/Clientes.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "marketing/SMS.h"
#include "marketing/ventanas/SMS_Envio.h"
#include "marketing/ventanas/SMS_Historico.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidoresSMS.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Exercises the SMS dialog and the history window through their real widgets, against a session
// database and a scripted line server. A test that sends writes the account with ConfigurarLleida,
// registers the marketing windows, queues the server's replies and only then creates the dialog,
// because the dialog asks for its balance while opening. Customer 9001 and shop 202, inserted in
// SetUp, are the rows the tests refer to. The SMS limits, the country prefix and the registered
// openings are shared by the whole process, so TearDown puts the limits back and empties the other
// two.
class VentanasSMS : public ::testing::Test {
 protected:
  void SetUp() override {
    VaciarAperturas();
    ASSERT_TRUE(sesion.bd.Valida()) << sesion.bd.Error().toStdString();
    sesion.bd.EjecutarAdministrador(
        "INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (202, 'Optica Sur')");
    ASSERT_TRUE(sesion.Iniciar());
    PaisConfigurado = QStringLiteral("+34");
    IdEmpleado = sesion.bd.Valor("SELECT MIN(ID) FROM AX_EMPLEADOS").toLongLong();
    sesion.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_APELLIDOS, CLI_MOVIL) "
                       "VALUES (9001, 'Ana', 'Ruiz', '+34 600 11 22 33')");
    // LimitesSMS() gives access to the shared limits themselves, so the copy must be taken before
    // the next line changes them; TearDown writes it back.
    limites = LimitesSMS();
    LimitesSMS().respuestaMs = 2000;
    // With no MDI area the windows open as top-level widgets, which is where Abierta() and
    // TearDown look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmFicha*>(w)) w->close();
    // Deleting through an empty QPointer does nothing, so tests that never create the main window
    // need no check here.
    delete principal.data();
    // No event loop runs between tests, so deferred deletions are carried out here, while the
    // session the windows use still exists; the members are destroyed only after TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    LimitesSMS() = limites;
    PaisConfigurado.clear();
  }
  void ConfigurarLleida() {
    sesion.bd.EjecutarAdministrador(
        "UPDATE AX_CONFIG SET CFG_SMS_LLEIDA_USUARIO = 'optica', CFG_SMS_LLEIDA_CONTRASENA = 'pw9', "
        "CFG_SMS_LLEIDA_HOST = '127.0.0.1', CFG_SMS_LLEIDA_PORT = ?, "
        "CFG_SMS_TEXTO_01 = 'Su encargo ya está listo'",
        {int(servidor.Puerto())});
    // SetUp has already started the session, so the configuration row has to be read again for the
    // account just written to be seen.
    ASSERT_TRUE(sesion.data->Config().Refrescar());
  }
  template <class T>
  T* Abierta() {
    // Visibility is required because a closed window stays among the top-level widgets until its
    // deferred deletion runs. Windows held inside the main window are searched afterwards, and
    // nullptr means that neither place has one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<T*>(w); f && f->isVisible()) return f;
    if (principal)
      for (T* f : principal->findChildren<T*>()) return f;
    return nullptr;
  }
  // A date typed into a date field as a person does: select all, type, leave.
  static void TeclearFecha(TWzDataAvancat* d, const QDate& fecha) {
    d->setFocus();
    QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d, fecha.toString("dd/MM/yyyy"));
    QTest::keyClick(d, Qt::Key_Return);
  }

  TSesionPrueba sesion;
  TServidorLineas servidor;
  TLimitesSMS limites;
  // Becomes null by itself if the window is destroyed early, so the delete in TearDown cannot free
  // it twice.
  QPointer<TfrmPrincipal> principal;
};

TEST_F(VentanasSMS, TheMainWindowsActionsFollowTheRegistration) {
  principal = new TfrmPrincipal();
  for (const char* a : {"actUtiles_SMS", "actUtiles_SMS_Historico"}) {
    SCOPED_TRACE(a);
    EXPECT_FALSE(principal->Accion(a)->isEnabled());
  }
  // The main window already exists at this point, so the same two actions must become enabled
  // without it being built again.
  RegistrarVentanasMarketing();
  for (const char* a : {"actUtiles_SMS", "actUtiles_SMS_Historico"}) {
    SCOPED_TRACE(a);
    EXPECT_TRUE(principal->Accion(a)->isEnabled());
  }
  EXPECT_TRUE(bool(Servicios().Marketing.SMS_CreateCliente));
}

TEST_F(VentanasSMS, WithNoAccountTheDialogSaysSoAndDoesNotStay) {
  RegistrarVentanasMarketing();
  TRespondedorPrueba r;
  EXPECT_EQ(Servicios().Marketing.SMS_CreateCliente(nullptr, QVariant(9001), QString()), nullptr);
  EXPECT_EQ(r.Textos(), QStringList{"No se ha configurado ninguna cuenta para enviar SMS"});
  // Runs any pending deletion first, so that the search below finds only a dialog that really
  // stayed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Abierta<TfrmSMS>(), nullptr);
  // The missing account is noticed before anything is sent: the server has not seen a single
  // connection.
  EXPECT_EQ(servidor.Conexiones, 0);
}

TEST_F(VentanasSMS, TheCustomersNumberIsSplitAsItLooks) {
  ConfigurarLleida();
  RegistrarVentanasMarketing();
  struct Caso {
    const char* movil;
    QString pais, numero;
    QStringList textos;
  };
  // The first number carries its own prefix, so the country becomes "34" without the plus and the
  // foreign-number message appears. The second has none: its hyphens are dropped and the
  // configured "+34" is used. Five digits are kept as typed but reported as incomplete, while an
  // empty mobile gives an empty number and no message.
  const std::vector<Caso> casos = {
      {"+34 600 11 22 33", "34", "600112233",
       {"El teléfono parece un nº extranjero\nPor favor compruebe que el código de País sea válido"}},
      {"600-112-233", "+34", "600112233", {}},
      {"60011", "+34", "60011", {"El nº de teléfono parece incompleto"}},
      {"", "+34", "", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.movil);
    sesion.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_MOVIL = ? WHERE ID = 9001", {QString::fromLatin1(c.movil)});
    // One reply per case is enough, since opening the dialog makes a single balance request.
    servidor.Respuestas({"1 OK 42\r\n"});
    // Made anew for each case, so Textos() holds only the messages of this one.
    TRespondedorPrueba r;
    QPointer<TfrmSMS> f = qobject_cast<TfrmSMS*>(Servicios().Marketing.SMS_CreateCliente(nullptr, QVariant(9001), QString()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->txtPais->text(), c.pais);
    EXPECT_EQ(f->txtNumero->text(), c.numero);
    EXPECT_EQ(f->txtSaldo->text(), "42");
    EXPECT_EQ(r.Textos(), c.textos);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(VentanasSMS, TypingPastOneSmsIsCutAndSendingLogsTheMessageShownInTheHistory) {
  ConfigurarLleida();
  RegistrarVentanasMarketing();
  // The first reply serves the balance on opening; the other two serve the send, which logs in
  // again as command 1 and submits as command 2.
  servidor.Respuestas({"1 OK 150\r\n", "1 OK 150\r\n", "2 SUBMITOK\r\n"});
  TRespondedorPrueba r;
  QPointer<TfrmSMS> f = qobject_cast<TfrmSMS*>(Servicios().Marketing.SMS_CreateCliente(nullptr, QVariant(9001), QString()));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->txtSaldo->text(), "150");
  EXPECT_TRUE(f->txtSaldo->isReadOnly());
  EXPECT_EQ(f->lblMax->text(), QString::fromUtf8("(Máx. 160)"));
  // Ana's mobile starts with +34, so opening already shows the foreign-number message. These texts
  // are the baseline from which the later checks pick out new messages.
  const QStringList alAbrir = r.Textos();

  ASSERT_ALCANZABLE(f->txtMissatge);
  f->txtMissatge->setFocus();
  // 158 letters and a euro sign count 160; one more letter is too many.
  QTest::keyClicks(f->txtMissatge, QString(158, 'a'));
  // The euro sign is no ASCII key: a key event carrying its text, as a keyboard layout sends it.
  QTest::sendKeyEvent(QTest::Click, f->txtMissatge, Qt::Key_unknown, QString(QChar(0x20AC)), Qt::NoModifier);
  EXPECT_EQ(f->lblCaracteres->text(), QString::fromUtf8("Carácteres: 160"));
  EXPECT_EQ(r.Textos(), alAbrir);
  QTest::keyClicks(f->txtMissatge, "x");
  EXPECT_EQ(r.Textos().mid(alAbrir.size()), QStringList{QString::fromUtf8("Ha sobrepasado el tamaño máximo de un SMS")});
  // Only the letter in excess is removed; the 158 letters and the euro sign, which together fill
  // the 160, remain in the editor.
  EXPECT_EQ(f->txtMissatge->toPlainText(), QString(158, 'a') + QChar(0x20AC));

  ASSERT_ALCANZABLE(f->btnEnviar_TCP);
  QTest::mouseClick(f->btnEnviar_TCP, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "Mensaje Enviado");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The QPointer turns null only once the deferred deletion above has destroyed the dialog.
  EXPECT_FALSE(f) << "the dialog closes after a send";
  // The destination joins the prefix without its plus to the number, 34 and 600112233, and the
  // euro sign travels as a plain E.
  EXPECT_TRUE(servidor.Recibido.endsWith("2 SUBMIT 34600112233 " + QByteArray(158, 'a') + "E\r\n"))
      << servidor.Recibido.toStdString();
  QSqlQuery q = sesion.bd.Ejecutar("SELECT SMS_CLI_ID, SMS_MOVIL, SMS_MENSAJE FROM CL_SMS");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 9001);
  // The log keeps the number without the country prefix, but the text as it was sent, with E in
  // place of the euro sign.
  EXPECT_EQ(q.value(1).toString(), "600112233");
  EXPECT_EQ(q.value(2).toString(), QString(158, 'a') + "E");

  ASSERT_TRUE(AbrirVentana("actUtiles_SMS_Historico"));
  TfrmSMS_Historico* h = Abierta<TfrmSMS_Historico>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->windowTitle(), QString::fromUtf8("Histórico de Envíos por SMS"));
  const QDate hoy = QDate::currentDate();
  // Both ends are set to today, so the message just logged is found only if a range of one day
  // includes that day's hours.
  TeclearFecha(h->datDesde, hoy);
  TeclearFecha(h->datHasta, hoy);
  ASSERT_EQ(h->datDesde->date(), hoy);
  ASSERT_EQ(h->datHasta->date(), hoy);
  ASSERT_EQ(h->cdsSMS->RecordCount(), 1);
  EXPECT_EQ(h->cdsSMS->FieldByName("CLI_NOMBRE_COMPLETO")->AsString(), "Ana Ruiz");
  EXPECT_EQ(h->cdsSMS->FieldByName("SMS_MOVIL")->AsString(), "600112233");
  EXPECT_EQ(h->grdSMS->TextoPie("SMS_MENSAJE"), "1 Mensajes");
  // The history is for reading only: it offers no save button and its grid takes no edits.
  EXPECT_FALSE(h->btnGuardar->isVisible());
  EXPECT_FALSE(h->grdSMS->Editable());
}

TEST_F(VentanasSMS, TheHistoryTakesTheWholeHastaDayAndTheShop) {
  RegistrarVentanasMarketing();
  const QDate hoy = QDate::currentDate();
  const QDate ayer = hoy.addDays(-1);
  auto fila = [&](qint64 id, qint64 optica, const QDateTime& cuando) {
    sesion.bd.Ejecutar("INSERT INTO CL_SMS (SMS_ID, SMS_EMP_ID, SMS_FECHA, SMS_MOVIL, SMS_MENSAJE) VALUES (?, ?, ?, '600', 'x')",
                       {id, optica, cuando});
  };
  // The rows sit on the edges of the filter: 23:30 yesterday must count as part of a Hasta of
  // yesterday, midnight today must not, and the third belongs to the other shop.
  fila(101, IdOptica, QDateTime(ayer, QTime(23, 30)));
  fila(201, IdOptica, QDateTime(hoy, QTime(0, 0)));
  fila(301, 202, QDateTime(hoy, QTime(10, 0)));
  ASSERT_TRUE(AbrirVentana("actUtiles_SMS_Historico"));
  TfrmSMS_Historico* h = Abierta<TfrmSMS_Historico>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->cmbOptica->currentText(), "(Todas)");
  // The window opens on the whole current month, from its first day to its last, so the dates are
  // typed below to get a range that holds on any day, including the first of a month.
  EXPECT_EQ(h->datDesde->date(), QDate(hoy.year(), hoy.month(), 1));
  EXPECT_EQ(h->datHasta->date(), QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
  TeclearFecha(h->datDesde, ayer);
  TeclearFecha(h->datHasta, ayer);
  EXPECT_EQ(h->cdsSMS->RecordCount(), 1) << "the late message of the Hasta day";
  // Only "Hasta" changes: the list is read again.
  TeclearFecha(h->datHasta, hoy);
  EXPECT_EQ(h->cdsSMS->RecordCount(), 3);
  // Grouped by shop, the grouping stays through a reload.
  h->grdSMS->Agrupar({"EMP_NOMBRE_COMERCIAL"});
  // Going back one more day forces a reload without bringing in any row, so the count stays at 3
  // and only the grouping is put to the test.
  TeclearFecha(h->datDesde, ayer.addDays(-1));
  EXPECT_EQ(h->grdSMS->Agrupacion(), QStringList{"EMP_NOMBRE_COMERCIAL"});
  EXPECT_EQ(h->cdsSMS->RecordCount(), 3);
  const int sur = h->cmbOptica->findText("Optica Sur");
  // findText gives -1 for an absent text and 0 for the first entry, so the shop must be listed
  // further down.
  ASSERT_GT(sur, 0);
  h->cmbOptica->setFocus();
  h->cmbOptica->setCurrentIndex(sur);
  // Choosing the entry is enough to filter the list again; the box does not have to be left first.
  ASSERT_EQ(h->cdsSMS->RecordCount(), 1);
  EXPECT_EQ(h->cdsSMS->FieldByName("SMS_ID")->AsLargeInt(), 301);
}

TEST_F(VentanasSMS, TheCustomerCardsButtonOpensTheDialogOnItsCustomer) {
  ConfigurarLleida();
  RegistrarVentanasMarketing();
  NivelSeguridad = 5;
  // Without a prefix the number takes the configured country and raises no message, which the
  // check for no messages at the end depends on.
  sesion.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_MOVIL = '600 11 22 33' WHERE ID = 9001");
  servidor.Respuestas({"1 OK 8\r\n"});
  TRespondedorPrueba r;
  auto* cliente = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 9001);
  ASSERT_ALCANZABLE(cliente->btnMandarSMS);
  QTest::mouseClick(cliente->btnMandarSMS, Qt::LeftButton);
  TfrmSMS* f = Abierta<TfrmSMS>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtPais->text(), "+34");
  EXPECT_EQ(f->txtNumero->text(), "600112233");
  EXPECT_EQ(f->txtSaldo->text(), "8");
  EXPECT_TRUE(f->txtMissatge->toPlainText().isEmpty());
  EXPECT_TRUE(r.Textos().isEmpty());
  f->close();
  cliente->CerrarConfirmando(false, false);
}

// The web service's refusals and faults leave the dialog open with what was typed; nothing is logged.
TEST_F(VentanasSMS, AFailingWebServiceLeavesTheDialogAsItWas) {
  TServidorSoap soap;
  sesion.bd.EjecutarAdministrador("UPDATE AX_CONFIG SET CFG_SMS_BYSMS_USUARIO = 'tienda', CFG_SMS_BYSMS_CONTRASENA = 's3creta', "
                                  "CFG_SMS_BYSMS_WSDL = ?",
                                  {soap.Base() + "/ws/sms.php?wsdl"});
  ASSERT_TRUE(sesion.data->Config().Refrescar());
  RegistrarVentanasMarketing();
  // The two answers to insertSMS are used in order: the first click gets the code -96, the second
  // the fault.
  soap.ResponderValor("countCredit", "150");
  soap.ResponderValor("insertSMS", "-96");
  soap.ResponderFallo("insertSMS", "Servicio en mantenimiento");
  TRespondedorPrueba r;
  QPointer<TfrmSMS> f = qobject_cast<TfrmSMS*>(Servicios().Marketing.SMS_CreateCliente(nullptr, QVariant(9001), QString()));
  ASSERT_TRUE(f);
  // The 150 credits reported by this service are shown as 10, whereas the TCP service's 150 is
  // shown unchanged.
  EXPECT_EQ(f->txtSaldo->text(), "10");
  f->txtMissatge->setFocus();
  QTest::keyClicks(f->txtMissatge, "Hola Ana");
  const int antes = int(r.Mensajes().size());
  ASSERT_ALCANZABLE(f->btnEnviar_TCP);
  QTest::mouseClick(f->btnEnviar_TCP, Qt::LeftButton);
  // Each click must add exactly one message, so a refusal is neither silent nor reported twice.
  ASSERT_EQ(int(r.Mensajes().size()), antes + 1);
  EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8("Error de envío: -96"));
  QTest::mouseClick(f->btnEnviar_TCP, Qt::LeftButton);
  ASSERT_EQ(int(r.Mensajes().size()), antes + 2);
  EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Mensajes().back().texto.contains("Servicio en mantenimiento")) << r.Mensajes().back().texto.toStdString();
  // The text of the fault is shown to the user, and the account's password must not come along
  // with it.
  EXPECT_FALSE(r.Mensajes().back().texto.contains("s3creta"));
  // Had a failed send asked for the dialog to be closed, it would be destroyed here and the next
  // check would fail.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->txtMissatge->toPlainText(), "Hola Ana");
  EXPECT_TRUE(f->btnEnviar_TCP->isEnabled());
  EXPECT_EQ(sesion.bd.Valor("SELECT COUNT(*) FROM CL_SMS").toInt(), 0);
}

}  // namespace
