// The e-mail composer driven as a person does, sending through a local SMTP server; what the
// server received is read back with a MIME parser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <vmime/contentDispositionField.hpp>
#include <vmime/vmime.hpp>

#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/Grid.h"
#include "marketing/EMails.h"
#include "marketing/ventanas/EMails_Gestion.h"
#include "marketing/ventanas/EMails_Nuevo.h"
#include "marketing/ventanas/Editor_HTML.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorSmtp.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Only the fixed beginning of the error box. The refused-login test compares it with startsWith,
// so the composer may add detail after it.
const QString kErrorEnvio = QString::fromUtf8(
    "No se puede enviar el mensaje.\nCompruebe que tiene conexión a internet y que la configuración del correo es "
    "correcta.");

// A part of the message as a mail program reads it.
struct TParte {
  std::string tipo;        // "multipart/mixed", "text/plain", ...
  std::string nombre;      // file name of an attachment
  QByteArray datos;        // decoded body (leaves only)
  std::vector<TParte> hijas;
};

// Walks the MIME tree depth first: a part with sub-parts fills hijas and leaves datos empty, a
// leaf does the reverse. The tests can then compare the message's structure by index, such as
// raiz.hijas[0].hijas[1] for the HTML alternative.
TParte LeerParte(const vmime::shared_ptr<const vmime::bodyPart>& p) {
  TParte r;
  const auto cabecera = p->getHeader();
  // A part without a Content-Type header keeps an empty tipo, so an assertion on the type fails
  // instead of passing on an assumed default.
  if (cabecera->hasField(vmime::fields::CONTENT_TYPE))
    r.tipo = vmime::dynamicCast<const vmime::mediaType>(cabecera->ContentType()->getValue())->generate();
  if (cabecera->hasField(vmime::fields::CONTENT_DISPOSITION)) {
    const auto d = vmime::dynamicCast<const vmime::contentDispositionField>(cabecera->ContentDisposition());
    // The name is converted to UTF-8 so that it compares directly with the literals of the tests,
    // whatever charset the header used.
    if (d->hasFilename()) r.nombre = d->getFilename().getConvertedText(vmime::charsets::UTF_8);
  }
  const auto cuerpo = p->getBody();
  if (cuerpo->getPartCount() > 0) {
    for (size_t i = 0; i < cuerpo->getPartCount(); ++i) r.hijas.push_back(LeerParte(cuerpo->getPartAt(i)));
  } else {
    std::string texto;
    vmime::utility::outputStreamStringAdapter salida(texto);
    // extract() undoes the transfer encoding (base64, quoted-printable), so datos holds the bytes
    // of the original file and not their encoded form.
    cuerpo->getContents()->extract(salida);
    // The length is passed explicitly because an attachment may hold zero bytes, where a plain C
    // string would end.
    r.datos = QByteArray(texto.data(), qsizetype(texto.size()));
  }
  return r;
}

// Gives each test its own session, SMTP server and temporary folder, with the shop's mail account
// pointing at that server. The window registry, the ini path and the rights provider are globals
// of the process, so SetUp replaces them and TearDown cleans up or restores what it changed.
class EMails : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registrations outlive a test because they are global; emptying them first makes every test
    // start from the same state.
    VaciarAperturas();
    ASSERT_TRUE(sesion.bd.Valida()) << sesion.bd.Error().toStdString();
    ASSERT_TRUE(carpeta.isValid());
    optica = sesion.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // The port is asked of the running server and bound as a parameter, so the composer connects
    // to this fixture's server. The server takes the message without a login, hence authentication
    // 0.
    sesion.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Sol', EMP_E_MAIL = 'tienda@sol.test', "
                       "EMP_SMTP_SERVIDOR = '127.0.0.1', EMP_SMTP_PUERTO = ?, EMP_SMTP_AUTENTICACION = 0 WHERE ID = ?",
                       {int(servidor.Puerto()), optica});
    ASSERT_TRUE(sesion.Iniciar());
    IdOptica = optica;
    // The previous values are kept before anything is overwritten; TearDown puts them back for the
    // tests that follow in the same process.
    iniPrevio = FicheroIni;
    derechosPrevios = ProveedorDerechosAccion();
    FicheroIni = sesion.ini;
    // Luis has no address on purpose: his null pointer becomes an empty QVariant, stored as NULL,
    // and the test that picks three customers expects a warning for him.
    for (const auto& [id, nombre, apellidos, email] :
         std::vector<std::tuple<int, const char*, const char*, const char*>>{
             {9101, "Ana", "Ruiz", "ana@correo.test"},
             {9102, "Luis", "Gil", nullptr},
             {9103, "Marta", "Sanz", "marta@correo.test"}})
      sesion.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_EMAIL, CLI_FECHA_ACT) "
                         "VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP)",
                         {id, optica, QString::fromUtf8(nombre), QString::fromUtf8(apellidos),
                          email ? QVariant(QString::fromUtf8(email)) : QVariant()});
    // Without an MDI area the cards open as top-level windows, which is where Abierta() and
    // TearDown look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
    RegistrarVentanasClientes();
  }
  void TearDown() override {
    // Windows go before the globals they may use: first the cards, then the lists, then the main
    // window, and only afterwards are the registry, ini path and rights put back.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // In tests that never create a main window the pointer is null, and deleting null does
    // nothing.
    delete principal.data();
    // No event loop runs between tests, so objects waiting on deleteLater are destroyed here and
    // cannot turn up in the next test's topLevelWidgets().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    FicheroIni = iniPrevio;
    ProveedorDerechosAccion() = derechosPrevios;
  }
  // Returns the first visible top-level window of type T, or null. With two of the same type open
  // the choice depends on Qt's list order, so a test closes the first before it looks for the
  // second.
  template <class T>
  static T* Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<T*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
  static void Clic(QAbstractButton* b) {
    // mouseClick hands the event straight to the widget, so a click alone would not show that a
    // person could get at the button; the check has to come first.
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Typed key by key; a letter outside ASCII goes as the text of its key event.
  static void Teclear(QWidget* w, const QString& texto) {
    w->setFocus();
    for (QChar c : texto) {
      // keyClicks derives its key codes from ASCII characters. In "Revisión" the ó is U+00F3, 243,
      // so it takes the other branch and travels as the text of an unknown key.
      if (c.unicode() < 128) QTest::keyClicks(w, QString(c));
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // Writes a file into the temporary folder and returns its full path. The QFile closes when the
  // function ends, so the content is on disk before the caller uses the path.
  QString Fichero(const QString& nombre, const QByteArray& datos) {
    const QString ruta = carpeta.filePath(nombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
    return ruta;
  }
  // The next file dialog chooses `ruta`.
  static void ElegirFichero(TRespondedorPrueba& r, const QString& ruta) {
    // To be called before the click that opens the dialog: a modal dialog blocks the click until
    // it is answered, so the handler must already be waiting. The path is captured by value
    // because the handler runs after this function has returned.
    r.AlDialogo([ruta](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      // EXPECT and a rejected result are used because gtest's ASSERT macros return void and cannot
      // stand in a lambda that returns an int.
      EXPECT_NE(fd, nullptr);
      if (!fd) return int(QDialog::Rejected);
      fd->selectFile(ruta);
      return int(QDialog::Accepted);
    });
  }
  // Lists the attachments as "name|path" in dataset order, for example "si.txt|" followed by its
  // full path. It walks the composer's own dataset and leaves that cursor at the end.
  static QStringList Adjuntos(TfrmEMails_Nuevo* f) {
    QStringList r;
    TClientDataSet* a = f->cdsAdjuntos;
    for (a->First(); !a->Eof(); a->Next())
      r << a->FieldByName("NOMBRE")->AsString() + "|" + a->FieldByName("ARCHIVO")->AsString();
    return r;
  }

  TSesionPrueba sesion;
  TServidorSmtp servidor;
  // Removed with its content when the fixture is destroyed, which is after TearDown has closed the
  // windows that may hold paths into it.
  QTemporaryDir carpeta;
  qint64 optica = 0;
  QString iniPrevio;
  TProveedorDerechos derechosPrevios;
  // Becomes null by itself if the window is destroyed earlier, so TearDown cannot delete it twice.
  QPointer<TfrmPrincipal> principal;
};

// Covers two ways in: the main window's action, which opens the list whose new button gives an
// empty composer, and the customer card, which fills in the address.
TEST_F(EMails, TheMainWindowsActionAndTheCustomerCardOpenTheComposer) {
  TRespondedorPrueba r;
  // SetUp has already registered the windows; they are taken out again so that the action can be
  // seen disabled first.
  VaciarAperturas();
  principal = new TfrmPrincipal();
  principal->show();
  // With every right granted, the only thing left that can keep the action disabled is the missing
  // registration.
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  EXPECT_FALSE(principal->Accion("actUtiles_CorreoElectronico")->isEnabled());
  // The same main window has to notice the registration: the action turns enabled without the
  // window being built again.
  RegistrarVentanasMarketing();
  ASSERT_TRUE(principal->Accion("actUtiles_CorreoElectronico")->isEnabled());
  principal->Accion("actUtiles_CorreoElectronico")->trigger();
  QApplication::processEvents();
  TfrmEmails_Gestion* lista = nullptr;
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
    if (auto* e = qobject_cast<TfrmEmails_Gestion*>(l)) lista = e;
  ASSERT_NE(lista, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(lista->cdsDatos->RecordCount(), 0);
  Clic(lista->btnAlta);
  TfrmEMails_Nuevo* nuevo = Abierta<TfrmEMails_Nuevo>();
  ASSERT_NE(nuevo, nullptr);
  EXPECT_EQ(nuevo->windowTitle(), QString::fromUtf8("Correo Electrónico"));
  EXPECT_TRUE(nuevo->txtPara->text().isEmpty());
  // The first composer is closed and destroyed here, otherwise Abierta() could return it instead
  // of the one the customer card opens.
  nuevo->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  NivelSeguridad = 5;
  // Customer 9101 is Ana, the address expected in the composer is the one SetUp stored for her.
  auto* cliente = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 9101);
  Clic(cliente->btnEnviarCorreo);
  TfrmEMails_Nuevo* f = Abierta<TfrmEMails_Nuevo>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtPara->text(), "ana@correo.test");
  // Of the record buttons only the exit button; no shop panel.
  EXPECT_TRUE(Alcanzable(f->btnSortir));
  for (QWidget* w : std::initializer_list<QWidget*>{f->btnGuardar, f->btnNou, f->btnBorrar, f->btnPrimer, f->PanelTienda})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  cliente->CerrarConfirmando(false, false);
}

// Sends one message with everything in it, then checks the envelope, the raw data, the headers and
// the MIME tree in turn.
TEST_F(EMails, TheMessageArrivesWithOneBodyBothFilesAndThePictureInside) {
  TRespondedorPrueba r;
  auto* f = TfrmEMails_Nuevo::CreateDestinatario(nullptr, "ana@correo.test");
  const QByteArray pdf("%PDF-1.4\n\x00\x01\x02\xff binario\r\n.\r\nfin", 33);
  QByteArray texto;
  // 3000 letters without a line break exceed the 1000 characters SMTP allows in a line, so the
  // text arrives intact only if it is encoded or folded for transport. The running alphabet makes
  // a lost or repeated piece show.
  for (int i = 0; i < 3000; ++i) texto += char('a' + i % 26);
  const QString a1 = Fichero("Presupuesto.pdf", pdf);
  const QString a2 = Fichero("notas.txt", texto);
  // Width and height differ, so a picture that arrives turned or cropped fails the size check.
  QImage foto(6, 4, QImage::Format_RGB32);
  foto.fill(Qt::green);
  const QString bmp = carpeta.filePath("Logo.bmp");
  ASSERT_TRUE(foto.save(bmp, "BMP"));

  // What is typed in this field is expected as blind copies: both addresses must be among the
  // envelope's recipients and neither may appear in the message.
  Teclear(f->txtCC, "oculta1@correo.test; oculta2@correo.test");
  Teclear(f->txtAsunto, QString::fromUtf8("Revisión anual"));
  Teclear(f->frmEditor->WebBrowser, QString::fromUtf8("Hola Ana, le esperamos."));
  ElegirFichero(r, bmp);
  Clic(f->frmEditor->btnImagen);
  // Each click needs its own handler queued just before it. The order of the two files is also the
  // order in which their parts are expected in the message.
  ElegirFichero(r, a1);
  Clic(f->btnAdjuntos_Nuevo);
  ElegirFichero(r, a2);
  Clic(f->btnAdjuntos_Nuevo);
  // The composer keeps the full local path in order to read the file later; the check on
  // carpeta.path() below makes sure this path is not sent.
  EXPECT_EQ(Adjuntos(f), (QStringList{"Presupuesto.pdf|" + a1, "notas.txt|" + a2}));
  Clic(f->btnEnviar);
  EXPECT_EQ(r.Textos(), QStringList{"Mensaje Enviado"});

  const auto recibidos = servidor.Recibidos();
  // Three recipients, yet one delivery: the addresses share a single envelope, and the message is
  // not sent once for each.
  ASSERT_EQ(recibidos.size(), 1u);
  const auto& m = recibidos[0];
  EXPECT_EQ(m.remitente, "tienda@sol.test");
  EXPECT_EQ(m.destinatarios, (QStringList{"ana@correo.test", "oculta1@correo.test", "oculta2@correo.test"}));
  EXPECT_FALSE(m.datos.contains("oculta")) << "a blind copy's address is in the message";
  EXPECT_FALSE(m.datos.contains(carpeta.path().toUtf8())) << "a local path reached the recipient";

  vmime::message msg;
  msg.parse(std::string(m.datos.constData(), size_t(m.datos.size())));
  const auto h = msg.getHeader();
  // Header text outside ASCII travels as encoded words; getConvertedText decodes it, so the
  // comparison is with the readable subject.
  EXPECT_EQ(h->Subject()->getValue<vmime::text>()->getConvertedText(vmime::charsets::UTF_8), "Revisión anual");
  const auto de = h->From()->getValue<vmime::mailbox>();
  EXPECT_EQ(de->getName().getConvertedText(vmime::charsets::UTF_8), "Óptica Sol");
  EXPECT_EQ(de->getEmail().toString(), "tienda@sol.test");
  ASSERT_TRUE(h->hasField("X-Mailer"));
  EXPECT_EQ(h->findField("X-Mailer")->getValue<vmime::text>()->getWholeBuffer(), "Brivo Mailer");
  EXPECT_FALSE(h->hasField(vmime::fields::BCC));
  EXPECT_FALSE(h->hasField(vmime::fields::CC));

  // A message is itself a body part; this gives LeerParte the shared pointer it takes, with the
  // whole message as root of the tree.
  const TParte raiz = LeerParte(vmime::make_shared<vmime::bodyPart>(msg));
  EXPECT_EQ(raiz.tipo, "multipart/mixed");
  // The body and the two files. The picture is no part of its own, since it travels inside the
  // HTML as a data URI.
  ASSERT_EQ(raiz.hijas.size(), 3u);
  const TParte& cuerpo = raiz.hijas[0];
  EXPECT_EQ(cuerpo.tipo, "multipart/alternative");
  ASSERT_EQ(cuerpo.hijas.size(), 2u);
  // In multipart/alternative the last version a reader can show is the preferred one, so the plain
  // text must come before the HTML.
  EXPECT_EQ(cuerpo.hijas[0].tipo, "text/plain");
  EXPECT_TRUE(QString::fromUtf8(cuerpo.hijas[0].datos).contains(QString::fromUtf8("Hola Ana, le esperamos.")));
  EXPECT_EQ(cuerpo.hijas[1].tipo, "text/html");
  const QString html = QString::fromUtf8(cuerpo.hijas[1].datos);
  EXPECT_TRUE(html.contains(QString::fromUtf8("Hola Ana, le esperamos.")));
  // The picture was inserted as a BMP and must arrive as a JPEG.
  const qsizetype p = html.indexOf("data:image/jpeg;base64,");
  ASSERT_GE(p, 0) << html.toStdString();
  const qsizetype q = html.indexOf('"', p);
  // The prefix "data:image/jpeg;base64," is 23 characters long, so the data runs from p + 23 to
  // the closing quote q. With p = 100 and q = 523, that is mid(123, 400).
  const QImage llegada = QImage::fromData(QByteArray::fromBase64(html.mid(p + 23, q - p - 23).toLatin1()));
  // Only the size is compared: JPEG loses detail, so the pixels need not equal those of the
  // original.
  EXPECT_EQ(llegada.size(), QSize(6, 4));
  EXPECT_EQ(raiz.hijas[1].nombre, "Presupuesto.pdf");
  // The PDF includes a zero byte, a 0xFF and a line with a lone dot, the mark that ends a message
  // in SMTP; all must come back unchanged.
  EXPECT_EQ(raiz.hijas[1].datos, pdf);
  EXPECT_EQ(raiz.hijas[2].nombre, "notas.txt");
  EXPECT_EQ(raiz.hijas[2].datos, texto);
  // The composer stays with what was written.
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->txtAsunto->text(), QString::fromUtf8("Revisión anual"));
}

TEST_F(EMails, AnAttachmentGoneSinceItWasAddedStopsTheSendAndIsNamed) {
  TRespondedorPrueba r;
  auto* f = TfrmEMails_Nuevo::CreateDestinatario(nullptr, "ana@correo.test");
  const QString a = Fichero("receta.pdf", "datos");
  f->AnadirAdjunto(a);
  // The composer holds only the path, so the file can vanish between adding it and sending.
  QFile::remove(a);
  Clic(f->btnEnviar);
  ASSERT_EQ(r.Textos().size(), 1);
  EXPECT_TRUE(r.Textos()[0].contains(a)) << r.Textos()[0].toStdString();
  // Not even a connection was opened: the attachments are checked before the server is contacted,
  // so no partial message can go out.
  EXPECT_EQ(servidor.Conexiones(), 0);
}

TEST_F(EMails, ADroppedFileIsAttachedOnlyWhenTheAnswerIsYes) {
  TRespondedorPrueba r;
  auto* f = TfrmEMails_Nuevo::CreateNuevo(nullptr);
  const QString si = Fichero("si.txt", "1"), no = Fichero("no.txt", "2");
  QMimeData datos;
  datos.setUrls({QUrl::fromLocalFile(si), QUrl::fromLocalFile(no)});
  // One answer per file, used in the order of the URLs: si.txt gets the yes and no.txt the no.
  r.Respuestas({Respuesta::Si, Respuesta::No});
  QDragEnterEvent entrar(QPoint(20, 20), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f, &entrar);
  // Qt offers a drop only to a widget that accepted the drag. These events are sent by hand, so
  // the test has to check the acceptance itself.
  ASSERT_TRUE(entrar.isAccepted());
  QDropEvent soltar(QPointF(20, 20), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f, &soltar);
  EXPECT_EQ(r.Textos(), (QStringList{QString::fromUtf8("¿ Desea adjuntar al Correo el archivo: si.txt ?"),
                                     QString::fromUtf8("¿ Desea adjuntar al Correo el archivo: no.txt ?")}));
  EXPECT_EQ(Adjuntos(f), QStringList{"si.txt|" + si});
  // Removing asks too.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnAdjuntos_Eliminar);
  EXPECT_TRUE(Adjuntos(f).isEmpty());
}

TEST_F(EMails, ThreeCustomersPickedAddTheTwoWithAnAddressAndWarnOfTheOther) {
  TRespondedorPrueba r;
  auto* f = TfrmEMails_Nuevo::CreateNuevo(nullptr);
  // The field ends in a separator already; the joined result below must not have it twice.
  Teclear(f->txtPara, "jefe@sol.test; ");
  Clic(f->btnPara);
  TfrmClientes_Gestion* l = nullptr;
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if (auto* c = qobject_cast<TfrmClientes_Gestion*>(g)) l = c;
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->SeleccionMultiple());
  // The surname box left empty and Return, as at the counter: every customer.
  l->txtApellidos->setFocus();
  QTest::keyClick(l->txtApellidos, Qt::Key_Return);
  QApplication::processEvents();
  // At least three, because the database may hold other customers besides those of SetUp.
  ASSERT_GE(l->cdsDatos->RecordCount(), 3) << r.Textos().join("|").toStdString();
  bool primera = true;
  for (qint64 id : {9101, 9102, 9103}) {
    ASSERT_TRUE(l->cdsDatos->Locate("ID", id)) << id;
    // RecNo counts from 1 and the grid's rows from 0, so record 1 is row 0. The second argument is
    // false for the first customer and true for the next ones, which adds them to the selection.
    l->gridResultats->SeleccionarFila(l->cdsDatos->RecNo() - 1, !primera);
    primera = false;
  }
  Clic(l->btnSeleccionar);
  // The typed address stays in front, and the one customer without an address leaves no empty
  // place between separators.
  EXPECT_EQ(f->txtPara->text(), "jefe@sol.test; ana@correo.test; marta@correo.test");
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("Luis Gil no tiene correo electrónico")});
  EXPECT_TRUE(f->txtCC->text().isEmpty());
}

TEST_F(EMails, ARefusedLoginShowsTheErrorBoxAndKeepsTheMessage) {
  // A second server that demands a login, used instead of the fixture's; the UPDATE below moves
  // the shop's account to its port.
  TServidorSmtp::TOpciones o;
  o.usuario = "tienda";
  o.password = "buena";
  TServidorSmtp conLogin(o);
  // The test server offers no STARTTLS: the workstation allows the login in plain text.
  TIniFile(FicheroIni).WriteString("Correo", "PermitirSinCifrar", "1");
  // The password is wrong and also easy to recognise, so the test can search the error box for it.
  sesion.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ?, EMP_SMTP_LOGIN = 'tienda', "
                     "EMP_SMTP_PASSWORD = 'Mala-Clave-77' WHERE ID = ?",
                     {int(conLogin.Puerto()), optica});
  TRespondedorPrueba r;
  auto* f = TfrmEMails_Nuevo::CreateDestinatario(nullptr, "ana@correo.test");
  Teclear(f->txtAsunto, "Aviso");
  Teclear(f->frmEditor->WebBrowser, "Texto del mensaje");
  Clic(f->btnEnviar);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Textos()[0].startsWith(kErrorEnvio)) << r.Textos()[0].toStdString();
  EXPECT_FALSE(r.Textos()[0].contains("Mala-Clave-77"));
  EXPECT_TRUE(conLogin.Recibidos().empty());
  // One connection: a refused login is not tried again.
  EXPECT_EQ(conLogin.Conexiones(), 1);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->txtPara->text(), "ana@correo.test");
  EXPECT_EQ(f->txtAsunto->text(), "Aviso");
  EXPECT_EQ(f->frmEditor->ObtenerTexto(), "Texto del mensaje");
}

// SetUp leaves EMP_SMTP_AUTENTICACION at 0, yet the second case expects authentication: the login
// decides, not that column.
TEST_F(EMails, TheAccountTakesPort25ForZeroAndLogsInWhenALoginIsSet) {
  const struct {
    QVariant puerto;
    QVariant login;
    int esperado;
    bool autentica;
  } casos[] = {{0, QVariant(), 25, false}, {QVariant(), "tienda", 25, true}, {2525, "", 2525, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.puerto.toString().toStdString());
    sesion.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ?, EMP_SMTP_LOGIN = ? WHERE ID = ?",
                       {c.puerto, c.login, optica});
    QString email, nombre;
    // Called after each UPDATE, so the account has to be read from the database every time; the
    // sender's address and name come back through the two pointers.
    const TCuentaCorreo cuenta = CuentaCorreoComposer(optica, &email, &nombre);
    EXPECT_EQ(cuenta.puerto, c.esperado);
    EXPECT_EQ(cuenta.autenticacion, c.autentica);
    EXPECT_EQ(cuenta.servidor, "127.0.0.1");
    EXPECT_EQ(email, "tienda@sol.test");
    EXPECT_EQ(nombre, QString::fromUtf8("Óptica Sol"));
  }
}

TEST_F(EMails, KeysTypedInTheEditorActInsideTheDocument) {
  auto* f = TfrmEMails_Nuevo::CreateNuevo(nullptr);
  TEditorHTML* e = f->frmEditor->WebBrowser;
  e->setFocus();
  // Shortcuts such as Ctrl+B are matched against the active window, so the composer has to be
  // active before the keys are sent.
  QApplication::setActiveWindow(f);
  QTest::keyClicks(e, "Hola");
  // Tab has to write a tab into the text instead of moving the focus to the next control; the
  // hasFocus check below covers the second half.
  QTest::keyClick(e, Qt::Key_Tab);
  QTest::keyClick(e, Qt::Key_B, Qt::ControlModifier);
  QTest::keyClicks(e, "mundo");
  QTest::keyClick(e, Qt::Key_B, Qt::ControlModifier);
  QTest::keyClicks(e, " fin");
  EXPECT_EQ(f->frmEditor->ObtenerTexto(), "Hola\tmundo fin");
  EXPECT_TRUE(e->hasFocus());
  // A separate cursor on the same document, so reading formats does not move the editor's caret.
  QTextCursor c(e->document());
  // charFormat() describes the character before the position. In "Hola\tmundo fin" position 7
  // therefore reads index 6, the "u".
  auto negrita = [&](int posicion) {
    c.setPosition(posicion);
    return c.charFormat().fontWeight() > QFont::Normal;
  };
  EXPECT_FALSE(negrita(3));   // "l"
  EXPECT_TRUE(negrita(7));    // "u" of "mundo"
  EXPECT_FALSE(negrita(13));  // "i" of "fin"
  // Ctrl+A, Ctrl+C copy the document's text.
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Hola\tmundo fin");
  EXPECT_TRUE(f->isVisible());
}

TEST_F(EMails, ThePageColourAndTheExportKeepTheTextAndEmbedThePicture) {
  TRespondedorPrueba r;
  auto* f = TfrmEMails_Nuevo::CreateNuevo(nullptr);
  TframEditor_HTML* ed = f->frmEditor;
  Teclear(ed->WebBrowser, "Ofertas de verano");
  // The handler has to be queued before the colour button is clicked, as the dialog blocks until
  // it is answered.
  r.AlDialogo([](QDialog* d) {
    auto* c = qobject_cast<QColorDialog*>(d);
    EXPECT_NE(c, nullptr);
    if (!c) return int(QDialog::Rejected);
    c->setCurrentColor(Qt::red);
    return int(QDialog::Accepted);
  });
  Clic(ed->btnFondo_Color);
  EXPECT_TRUE(ed->ObtenerHTML().contains("bgcolor=\"#ff0000\"", Qt::CaseInsensitive)) << ed->ObtenerHTML().toStdString();
  EXPECT_EQ(ed->ObtenerTexto(), "Ofertas de verano");
  // A cancelled colour changes nothing.
  const QString antes = ed->ObtenerHTML();
  r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
  Clic(ed->btnFondo_Color);
  // The whole HTML is compared, so a cancelled dialog may not even rewrite the colour that was
  // already set.
  EXPECT_EQ(ed->ObtenerHTML(), antes);

  QImage foto(3, 3, QImage::Format_RGB32);
  foto.fill(Qt::yellow);
  const QString bmp = carpeta.filePath("sol.bmp");
  ASSERT_TRUE(foto.save(bmp, "BMP"));
  ElegirFichero(r, bmp);
  Clic(ed->btnImagen);
  const QString destino = carpeta.filePath("oferta.html");
  // The same helper answers the save dialog; here the chosen file does not exist yet.
  ElegirFichero(r, destino);
  Clic(ed->btnExportar);
  // The export is the only step that shows a message; setting the colour and inserting the picture
  // stay silent.
  EXPECT_EQ(r.Textos(), QStringList{"Documento Guardado"});
  QFile fh(destino);
  ASSERT_TRUE(fh.open(QIODevice::ReadOnly));
  const QString escrito = QString::fromUtf8(fh.readAll());
  EXPECT_TRUE(escrito.startsWith("<html", Qt::CaseInsensitive));
  EXPECT_TRUE(escrito.contains("Ofertas de verano"));
  EXPECT_TRUE(escrito.contains("data:image/jpeg;base64,"));
  // The exported page must stand alone, so the picture's data is inside and its file name is gone.
  EXPECT_FALSE(escrito.contains("sol.bmp"));
  EXPECT_TRUE(escrito.contains("bgcolor=\"#ff0000\"", Qt::CaseInsensitive));

  // Emptying the document leaves none of it.
  Clic(ed->btnVaciar);
  EXPECT_TRUE(ed->ObtenerTexto().isEmpty());
  EXPECT_EQ(ed->txtFuente_Tipo->currentText(), "Verdana");
}

}  // namespace
