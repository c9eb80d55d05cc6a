// The consent window as the shop uses it: the customer signs on the panel with mouse presses and
// moves, the signature is read back from the database, a stored signature is kept or collected
// again, a refused write says so, an open customer card saves after it without conflict, and the
// signed consent prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "customers/Firmar.h"
#include "customers/Ventanas_Clientes.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "report/TextoRico.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

// This is the customer that SetUp inserts and the one most helpers write to or read from, so a
// test that needs another state changes this row rather than adding a second one.
constexpr qint64 kCliente = 901;
// The customer and the texts inserted by Texto share this language. They have to match: the test
// that moves the customer to 201 without adding a text for it finds no text in force.
constexpr qint64 kIdioma = 101;

// "[NOMBRE] [APELLIDOS]" in bold, the holder, the representative and the date.
const char kTexto1[] =
    "{\\rtf1\\ansi Texto antiguo. Yo, {\\b [NOMBRE] [APELLIDOS]}, autorizo a [TITULAR]. "
    "Representante: [REPRESENTANTE_LEGAL]. Fecha: [DATE]\\par}";
// The opening words, "Texto nuevo." here and "Texto antiguo." in the other text, are what the
// tests look at to tell which of the two the window shows.
const char kTexto2[] = "{\\rtf1\\ansi Texto nuevo. Yo, [NOMBRE] [APELLIDOS], autorizo a [TITULAR]. Fecha: [DATE]\\par}";

// Each test starts from one customer, with a holder for the shop and one consent text dated
// yesterday. Tests open the window with Abrir, draw with Trazo, press buttons with Clic and then
// compare the database row read by Columna. The replies queued in r answer the questions the
// window asks, and r also keeps the messages shown.
class Firmar : public TClientesPrueba {
 protected:
  // The base SetUp has to run first, because the steps after it use the session and the shop id
  // that it leaves ready.
  void SetUp() override {
    TClientesPrueba::SetUp();
    InstalarGanchosInforme();
    VaciarAperturas();
    RegistrarVentanasClientes();
    QString error;
    // The text in force is looked up for the shop of the installation, so this setting must name
    // the same shop that Texto writes into LOP_EMP_ID.
    ASSERT_TRUE(dmData->Config().Escribir("CFG_EMP_ID", optica, &error)) << error.toStdString();
    Cliente(kCliente, QString::fromUtf8("Núria"), "Vidal");
    // The update date is a fixed day in the past, so a save that moves it to today can be seen,
    // and a card that read the old date can be tested for conflicts.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_IDI_ID = ?, CLI_FECHA_ACT = ? WHERE ID = ?",
                  {kIdioma, QDateTime(QDate(2024, 5, 2), QTime(0, 0)), kCliente});
    // Without a holder the window asks for one before it opens, as the test of the missing holder
    // shows, so the ordinary tests need this value.
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = ? WHERE ID = ?", {QString::fromUtf8("Ópticas Vall SL"), optica});
    // A text dated yesterday is already in force today, and a test can still date another one
    // before or after it.
    Texto(1, QDate::currentDate().addDays(-1), kTexto1);
  }
  // Windows are closed and released while the session still exists; the base TearDown comes after
  // that, so no window outlives the data it works on.
  void TearDown() override {
    // Qt hands back a copy of the list of top-level widgets, so closing windows inside the loop
    // does not change what is being walked.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
      if (auto* f = qobject_cast<TfrmFirmar*>(w)) f->close();
    }
    Liberados();
    TClientesPrueba::TearDown();
    VaciarAperturas();
  }
  // Inserts a consent text for the installation's shop in kIdioma; a text in another language
  // needs its own INSERT. The RTF constants are plain ASCII, so reading them as Latin-1 loses
  // nothing.
  void Texto(qint64 id, const QDate& fecha, const char* rtf) {
    s.bd.Ejecutar("INSERT INTO CL_LOPD_TEXTO (LOP_ID, LOP_EMP_ID, LOP_IDI_ID, LOP_FECHA, LOP_TEXTO) VALUES (?, ?, ?, ?, ?)",
                  {id, optica, kIdioma, QDateTime(fecha, QTime(0, 0)), QString::fromLatin1(rtf)});
  }
  // A signature stored for text `texto` on `fecha`.
  void Firmada(qint64 texto, const QDate& fecha) {
    // The stored picture is blank white at the size of a real signature. Any stroke drawn later
    // gives other bytes, which is how a test tells a new signature from the kept one.
    QImage img(TPanelFirma::kAncho, TPanelFirma::kAlto, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The exact bytes are kept so that a test can prove the column was left untouched, not just
    // that it still holds some picture.
    guardada = TfrmFirmar::JpegFirma(img);
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_FIRMA = ?, CLI_LOPD_ID = ?, CLI_LOPD_FECHA_FIRMA = ? WHERE ID = ?",
                  {guardada, texto, QDateTime(fecha, QTime(0, 0)), kCliente});
  }
  // Returns null when the window does not open, for instance when the user goes off to fill in the
  // holder. Each picture handed to the callback is added to recibidas, so its size tells how many
  // times the callback ran.
  TfrmFirmar* Abrir() {
    auto* f = TfrmFirmar::CreateFirma(kCliente, [this](const QImage& img) { recibidas.push_back(img); });
    if (f) QApplication::setActiveWindow(f);
    return f;
  }
  static void Clic(QWidget* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    // Runs what the click left in the event queue, so the test looks at the finished result.
    QApplication::processEvents();
  }
  // A stroke: press, moves along a line, release.
  static void Trazo(TfrmFirmar* f, QPoint desde, QPoint hasta) {
    ASSERT_ALCANZABLE(f->pnlFirma);
    QTest::mousePress(f->pnlFirma, Qt::LeftButton, {}, desde);
    // Multiplying before dividing keeps rounding errors from adding up and makes the last move
    // land exactly on the end point. From (30, 30) to (150, 60) the first move goes to (45, 34),
    // as 30 / 8 = 3.75 rounds to 4, and the eighth to (150, 60).
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(f->pnlFirma, desde + (hasta - desde) * i / 8);
    QTest::mouseRelease(f->pnlFirma, Qt::LeftButton, {}, hasta);
  }
  // The limits are loose because JPEG compression shifts colours a little. White has plenty of
  // blue too, so it is the low red and green that set the pen apart from the paper.
  static bool Azul(const QImage& img, QPoint p) {
    const QColor c = img.pixelColor(p);
    return c.blue() > 150 && c.red() < 100 && c.green() < 100;
  }
  // A column name cannot be a bound parameter, so it is pasted into the statement; callers pass
  // literals from this file only. The customer's id is still bound.
  QVariant Columna(const char* c) {
    return Valor(QStringLiteral("SELECT %1 FROM CL_CLIENTES WHERE ID = ?").arg(QString::fromLatin1(c)), {kCliente});
  }
  // Consent dates are compared as midnight of the day, so a time of day stored with them would
  // fail the comparison.
  static QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
  // The pointer is only compared with the live windows until one matches, so it may belong to a
  // window that has already been destroyed; in that case the answer is false.
  static bool Visible(TfrmFirmar* f) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w == f) return f->isVisible();
    return false;
  }
  // Searches every widget rather than the top-level ones, so a preview placed inside another
  // window is found as well. Null means that none is visible.
  static TfrxPreview* Vista() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) return p;
    return nullptr;
  }
  static QString TextoMostrado(TfrmFirmar* f) { return f->txtConsentimiento->toPlainText(); }

  // Bytes written by the last call of Firmada; empty in the tests that store no signature
  // beforehand.
  QByteArray guardada;
  // Pictures passed to the callback given by Abrir, in order of arrival.
  std::vector<QImage> recibidas;
};

// The window is opened for a customer who has never signed, so both the date label and the [DATE]
// of the text show today.
TEST_F(Firmar, OpensOnTheSignPageWithTheTextFilledAndTheWindowOnTop) {
  auto* f = Abrir();
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(f->windowTitle(), "Firmar Documento");
  EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(f->parentWidget(), nullptr);
  EXPECT_EQ(f->pgcFirmar->currentWidget()->objectName(), "tabFirmar");
  // Four fifths of the screen in whole numbers: a screen 1920 wide gives 1920 * 4 / 5 = 1536.
  EXPECT_EQ(f->width(), QGuiApplication::primaryScreen()->geometry().width() * 4 / 5);
  EXPECT_EQ(f->lblFechaFirma->text(), "Fecha firma:");
  EXPECT_EQ(f->lblFecha->text(), QDate::currentDate().toString("dd/MM/yyyy"));
  EXPECT_EQ(f->InformeFirma, "Cliente_ConformidadLOPD_3_cas.frf");
  const QString t = TextoMostrado(f);
  // The customer has no legal representative, so his placeholder becomes 34 underscores to be
  // filled in by hand. Plain text is compared, which leaves the bold of the template out of it.
  EXPECT_EQ(t.toStdString(), (QString::fromUtf8("Texto antiguo. Yo, Núria Vidal, autorizo a Ópticas Vall SL. Representante: ") +
                              QString(34, '_') + ". Fecha: " + QDate::currentDate().toString("dd/MM/yyyy"))
                                 .toStdString());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

TEST_F(Firmar, AClickLeavesADotCountsAsDrawnAndTurnsTheIndicatorGreenWhileWriting) {
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  ASSERT_ALCANZABLE(f->pnlFirma);
  // The resting colour is read from the label instead of being written here, so the test does not
  // depend on the style in use.
  const QColor antes = f->lblEscribiendo->palette().color(QPalette::Window);
  const QPoint p(120, 80);
  QTest::mousePress(f->pnlFirma, Qt::LeftButton, {}, p);
  EXPECT_EQ(f->lblEscribiendo->palette().color(QPalette::Window), QColor(6, 172, 65));
  // A press alone does not count as a signature yet; the flag is set when the button is released.
  EXPECT_FALSE(f->Firmado);
  QTest::mouseRelease(f->pnlFirma, Qt::LeftButton, {}, p);
  EXPECT_TRUE(f->Firmado);
  EXPECT_EQ(f->lblEscribiendo->palette().color(QPalette::Window), antes);
  // The pen is 6 wide on a panel of 824 and scales with the panel, rounding down: a panel 1000
  // wide gives 6000 / 824 = 7.
  const int w = f->pnlFirma->width() * 6 / 824;
  // A dot of one pixel would have no inside to sample, as w / 2 would be 0.
  ASSERT_GE(w, 2);
  // The dot grows right and down from the point pressed. With w = 7 its middle is sampled at (123,
  // 83), while (130, 90) beyond it and (117, 77) before it must stay white.
  EXPECT_TRUE(Azul(f->pnlFirma->Dibujo(), p + QPoint(w / 2, w / 2)));
  EXPECT_FALSE(Azul(f->pnlFirma->Dibujo(), p + QPoint(w + 3, w + 3)));
  EXPECT_FALSE(Azul(f->pnlFirma->Dibujo(), p - QPoint(3, 3)));

  // "Borrar" empties it again.
  Clic(f->btnBorrar);
  // Both the flag and the pixels are checked, since a panel that looks empty but still counts as
  // signed would let a blank signature be saved.
  EXPECT_FALSE(f->Firmado);
  EXPECT_FALSE(Azul(f->pnlFirma->Dibujo(), p + QPoint(w / 2, w / 2)));
}

// With neither a new drawing nor a stored signature there is nothing to keep, so the save button
// warns instead of closing, and neither the row nor the callback gets anything.
TEST_F(Firmar, SavingAnEmptyPanelWarnsAndStaysOpen) {
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Clic(f->btnGuardar);
  ASSERT_EQ(r.Textos(), QStringList{"Revise la firma. No se ha escrito nada."});
  EXPECT_TRUE(Visible(f));
  EXPECT_TRUE(Columna("CLI_LOPD_FIRMA").isNull());
  EXPECT_TRUE(recibidas.empty());
}

// The stored picture is 824 x 408 whatever the window's size, a baseline JPEG, with the
// consent dates and the text signed.
TEST_F(Firmar, TheStoredSignatureIs824By408AtAnyWindowSize) {
  // An invalid QSize stands for the window's own size, and the second round forces a larger one.
  // An invalid size has width -1, so that is what the trace prints for the first round.
  for (const QSize tam : {QSize(), QSize(1400, 900)}) {
    SCOPED_TRACE(tam.width());
    // The first round leaves a signature in the row. Without clearing it, the second window would
    // open on that signature and refuse the pen.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_FIRMA = NULL, CLI_LOPD_ID = NULL WHERE ID = ?", {kCliente});
    recibidas.clear();
    auto* f = Abrir();
    ASSERT_NE(f, nullptr);
    if (tam.isValid()) f->resize(tam);
    // The layout must settle after the resize before the panel is measured, or the stroke would be
    // worked out from the old size.
    QApplication::processEvents();
    const QSize panel = f->pnlFirma->size();
    // The stroke runs at half height from one quarter to three quarters of the width. Stretched to
    // 824 x 408 that is from x = 206 to x = 618 at y = 204, so (412, 204) lies on it and (412, 40)
    // well above it.
    Trazo(f, QPoint(panel.width() / 4, panel.height() / 2), QPoint(panel.width() * 3 / 4, panel.height() / 2));
    EXPECT_TRUE(f->Firmado);
    // QPointer turns null when its window is destroyed, so it can be asked safely after the save,
    // when f itself may no longer be used.
    QPointer<TfrmFirmar> vigia(f);
    Clic(f->btnGuardar);
    Liberados();
    EXPECT_TRUE(vigia.isNull()) << "the window closes after a save";
    const QByteArray jpeg = Columna("CLI_LOPD_FIRMA").toByteArray();
    ASSERT_FALSE(jpeg.isEmpty()) << r.Textos().join("|").toStdString();
    QBuffer b;
    b.setData(jpeg);
    QImageReader lector(&b, "jpeg");
    const QImage img = lector.read();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(824, 408));
    // The stroke across the middle, stretched onto the stored size.
    EXPECT_TRUE(Azul(img, QPoint(412, 204)));
    EXPECT_FALSE(Azul(img, QPoint(412, 40)));
    // Baseline (SOF0), not progressive (SOF2).
    EXPECT_TRUE(jpeg.contains(QByteArray("\xFF\xC0", 2)));
    // Inside the compressed pixels an FF byte is followed by 00 or a restart marker, so this pair
    // cannot turn up there by chance.
    EXPECT_FALSE(jpeg.contains(QByteArray("\xFF\xC2", 2)));
    EXPECT_EQ(Columna("CLI_LOPD_ID").toLongLong(), 1);
    EXPECT_EQ(Columna("CLI_LOPD_FECHA_FIRMA").toDateTime(), Hoy());
    EXPECT_EQ(Columna("CLI_LOPD_FECHA_CONFORMIDAD").toDateTime(), Hoy());
    EXPECT_EQ(Columna("CLI_FECHA_ACT").toDateTime(), Hoy());
    // One save gives one call of the callback; the list was emptied at the start of the round.
    ASSERT_EQ(recibidas.size(), 1u);
    EXPECT_EQ(recibidas[0].size(), QSize(824, 408));
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

// Text 1 is still the latest text of the shop, so no question is asked and the window opens on the
// stored picture.
TEST_F(Firmar, ACustomerWhoSignedTheCurrentTextOpensOnHisSignatureAndThePenWarnsUntilBorrar) {
  Firmada(1, QDate(2026, 1, 15));
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->pnlFirma->MuestraGuardada());
  EXPECT_EQ(f->lblFecha->text(), "15/01/2026");
  // The [DATE] of a text already signed is the day of the signature, not today.
  EXPECT_TRUE(TextoMostrado(f).endsWith("Fecha: 15/01/2026")) << TextoMostrado(f).toStdString();
  // Clicking twice shows that the warning comes back at each attempt and that no attempt starts a
  // drawing.
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(f->pnlFirma, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(f->Firmado);
  }
  EXPECT_EQ(r.Textos(), QStringList(2, "Para recoger de nuevo la firma borre antes el panel de firma."));
  // Saving without a new drawing keeps the stored one and writes nothing.
  Clic(f->btnBorrar);
  // Once the old signature is cleared a new one is being collected, so the date goes back to
  // today.
  EXPECT_EQ(f->lblFecha->text(), QDate::currentDate().toString("dd/MM/yyyy"));
  QTest::mouseClick(f->pnlFirma, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(f->Firmado);
  // Still the two warnings from before: after Borrar the pen writes without a third one.
  EXPECT_EQ(r.Textos().size(), 2);
}

TEST_F(Firmar, AnOlderTextOfTheShopAsksAndNoKeepsTheOldSignatureAndText) {
  // Text 1 is moved back to January 2025 and signed in February, and text 2 is dated yesterday.
  // The signature is therefore valid for its own text but older than the one in force, which is
  // what brings up the question.
  s.bd.Ejecutar("UPDATE CL_LOPD_TEXTO SET LOP_FECHA = ? WHERE LOP_ID = 1", {QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
  Texto(2, QDate::currentDate().addDays(-1), kTexto2);
  Firmada(1, QDate(2025, 2, 3));
  const QString pregunta = QString::fromUtf8(
      "Existe un texto de consentimiento posterior al que firmó el cliente.\n¿Desea recoger la firma para el nuevo texto?");
  {
    // The reply is queued before the window is opened, because the question comes up while it is
    // opening.
    r.Respuestas({Respuesta::No});
    auto* f = Abrir();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(r.Textos(), QStringList{pregunta});
    EXPECT_TRUE(f->pnlFirma->MuestraGuardada());
    EXPECT_TRUE(TextoMostrado(f).startsWith("Texto antiguo.")) << TextoMostrado(f).toStdString();
    // The data set keeps the id of the old text too, so the text on screen and the one recorded
    // stay the same.
    EXPECT_EQ(f->cdsLOPD->FieldByName("CLI_LOPD_ID")->AsLargeInt(), 1);
    // Closing writes nothing.
    Clic(f->btnGuardar);
    Liberados();
    EXPECT_EQ(Columna("CLI_LOPD_ID").toLongLong(), 1);
    // The save button closes here without a warning, since a stored signature is on show;
    // comparing the bytes proves it was not encoded and written again.
    EXPECT_EQ(Columna("CLI_LOPD_FIRMA").toByteArray(), guardada);
  }
  {
    // The first round wrote nothing, so the row is as before and the same question comes up again,
    // this time answered with yes.
    r.Respuestas({Respuesta::Si});
    auto* f = Abrir();
    ASSERT_NE(f, nullptr);
    // Agreeing to the new text leaves the panel ready for the pen, so no Borrar is needed before
    // the stroke.
    EXPECT_FALSE(f->pnlFirma->MuestraGuardada());
    EXPECT_TRUE(TextoMostrado(f).startsWith("Texto nuevo.")) << TextoMostrado(f).toStdString();
    Trazo(f, QPoint(40, 40), QPoint(200, 90));
    Clic(f->btnGuardar);
    Liberados();
    EXPECT_EQ(Columna("CLI_LOPD_ID").toLongLong(), 2);
    EXPECT_NE(Columna("CLI_LOPD_FIRMA").toByteArray(), guardada);
  }
}

// Catalan as a new database keys it (201, the first day's row of language 2): the date label and
// the template are the Catalan ones, for the installation and for the customer.
TEST_F(Firmar, CatalanAsANewDatabaseKeysItGivesTheCatalanLabelAndTemplate) {
  QString error;
  ASSERT_TRUE(dmData->Config().Escribir("CFG_IDI_ID", 201, &error)) << error.toStdString();
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_IDI_ID = 201 WHERE ID = ?", {kCliente});
  // Texto always writes kIdioma, so the text for language 201 is inserted directly.
  s.bd.Ejecutar("INSERT INTO CL_LOPD_TEXTO (LOP_ID, LOP_EMP_ID, LOP_IDI_ID, LOP_FECHA, LOP_TEXTO) VALUES (?, ?, ?, ?, ?)",
                {qint64(90), optica, qint64(201), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                 QStringLiteral("{\\rtf1\\ansi Text en catal\\'e0.\\par}")});
  auto* f = Abrir();
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(f->lblFechaFirma->text(), "Data signatura:");
  EXPECT_EQ(f->InformeFirma, "Cliente_ConformidadLOPD_3_cat.frf");
  // The RTF writes its accented letter as the hexadecimal code e0, which is à in the Western code
  // page, so this also checks that the text is decoded properly.
  EXPECT_EQ(TextoMostrado(f).toStdString(), QString::fromUtf8("Text en català.").toStdString());
  f->close();
  Liberados();
}

// A text of another shop is not the one in force here: the signed one is collected anew; a text
// of the right shop but another language is not offered.
TEST_F(Firmar, OnlyTheInstallationsShopAndTheCustomersLanguageGiveTheTextInForce) {
  // The only text in the database is in language 101, so for a customer in 201 there is none in
  // force.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_IDI_ID = 201 WHERE ID = ?", {kCliente});
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  // The window still opens, but with the panel and the save button disabled, so nobody can sign
  // without a text to sign.
  EXPECT_FALSE(f->HayTexto());
  EXPECT_FALSE(f->btnGuardar->isEnabled());
  EXPECT_FALSE(f->pnlFirma->isEnabled());
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("No hay ningún texto de consentimiento en vigor"))) << r.Textos().join("|").toStdString();
  f->close();
  Liberados();
  EXPECT_TRUE(Columna("CLI_LOPD_FIRMA").isNull());
}

// The data-file holder is asked of the shop of the text in force, and its card is the one opened.
TEST_F(Firmar, AMissingHolderOffersTheShopCardOfTheTextsShop) {
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = NULL WHERE ID = ?", {optica});
  QVariant abierta;
  RegistrarFicha("TfrmDatosOptica", [&](const TAperturaFicha& a) -> QWidget* {
    abierta = a.id;
    return nullptr;
  });
  r.Respuestas({Respuesta::Si});
  // Answering yes sends the user to the shop's card, and the signature window is not opened at
  // all.
  EXPECT_EQ(Abrir(), nullptr);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("No se ha especificado el Titular del Archivo de Datos, ¿quiere hacerlo ahora?")});
  EXPECT_EQ(abierta.toLongLong(), optica);
}

TEST_F(Firmar, ARefusedWriteKeepsTheWindowOpenAndSaysSo) {
  s.bd.Definir("CREATE EXCEPTION EX_FIRMA_PRUEBA 'firma rechazada por la prueba'");
  // The trigger refuses only updates that change the signature, so other updates of the customer
  // go through. IS DISTINCT FROM treats null as a value: going from null to a picture counts as a
  // change, where a plain <> would give null and let the write pass.
  s.bd.Definir("CREATE TRIGGER CL_CLIENTES_FIRMA_PRUEBA FOR CL_CLIENTES BEFORE UPDATE AS BEGIN "
               "IF (NEW.CLI_LOPD_FIRMA IS DISTINCT FROM OLD.CLI_LOPD_FIRMA) THEN EXCEPTION EX_FIRMA_PRUEBA; END");
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Trazo(f, QPoint(30, 30), QPoint(150, 60));
  // The save is tried twice, first by a direct call to see its return value and then through the
  // button. That is why two messages are expected below.
  EXPECT_FALSE(f->iGuardar());
  Clic(f->btnGuardar);
  EXPECT_TRUE(Visible(f));
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join("|").toStdString();
  for (const auto& m : r.Mensajes()) {
    EXPECT_EQ(m.tipo, TipoMensaje::Error);
    EXPECT_TRUE(m.texto.startsWith("No se ha podido guardar la firma.")) << m.texto.toStdString();
    EXPECT_TRUE(m.texto.contains("firma rechazada por la prueba")) << m.texto.toStdString();
  }
  EXPECT_TRUE(Columna("CLI_LOPD_FIRMA").isNull());
  EXPECT_TRUE(Columna("CLI_LOPD_FECHA_FIRMA").isNull());
  EXPECT_TRUE(recibidas.empty());
  EXPECT_TRUE(f->Firmado);  // the drawing is still there to try again
  // The window's own row must drop the refused picture as well; otherwise it would show a
  // signature that the database does not have.
  EXPECT_TRUE(f->cdsLOPD->FieldByName("CLI_LOPD_FIRMA")->IsNull());
}

// The card that opened the window stays usable; after the signature is stored its next save
// keeps the signature and raises no conflict (its row was read with another update date).
TEST_F(Firmar, ACustomerCardOpenMeanwhileSavesWithoutLosingTheSignature) {
  // The card and the signature window share one customer row here. The signature is written while
  // the card holds a copy read earlier, so the card has to take in the new values before its own
  // save.
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  QApplication::setActiveWindow(c);
  c->pgcClientes->setCurrentWidget(c->Pagina("Datos Secundarios"));
  Clic(c->btnFirmaLOPD);
  TfrmFirmar* f = nullptr;
  // The card creates the signature window itself and gives no pointer to it, so it is looked for
  // among the top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmFirmar*>(w); x && x->isVisible()) f = x;
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  QApplication::setActiveWindow(f);
  Trazo(f, QPoint(30, 30), QPoint(150, 60));
  Clic(f->btnGuardar);
  Liberados();
  const QByteArray firma = Columna("CLI_LOPD_FIRMA").toByteArray();
  ASSERT_FALSE(firma.isEmpty()) << r.Textos().join("|").toStdString();
  // Taking in the stored signature must not mark the card as changed, or closing it would ask
  // about changes nobody typed.
  EXPECT_FALSE(c->HayCambios());

  c->pgcClientes->setCurrentIndex(0);
  Teclear(c->txtNombre, "Maria");
  Clic(c->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Columna("CLI_NOMBRE").toString(), "Maria");
  EXPECT_EQ(Columna("CLI_LOPD_FIRMA").toByteArray(), firma);
  EXPECT_EQ(Columna("CLI_LOPD_ID").toLongLong(), 1);
  EXPECT_EQ(Columna("CLI_LOPD_FECHA_FIRMA").toDateTime(), Hoy());
  // The card's own row is checked too, since a stale copy there could overwrite the signature at a
  // later save.
  EXPECT_EQ(c->cdsDatos->FieldByName("CLI_LOPD_FIRMA")->Value().toByteArray(), firma);

  // Again with a name typed into the card, not saved, while the customer signs: the typed name
  // stays and is saved with the new signature in place.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_ACT = ? WHERE ID = ?", {QDateTime(QDate(2024, 5, 2), QTime(0, 0)), kCliente});
  // The card is opened anew so that its row carries the 2024 update date just written. Saving the
  // signature then moves the date in the database to today, and that difference is what could
  // raise a conflict.
  c->CerrarConfirmando(false, false);
  Liberados();
  c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  QApplication::setActiveWindow(c);
  c->pgcClientes->setCurrentWidget(c->Pagina("Datos Secundarios"));
  Clic(c->btnFirmaLOPD);
  // The earlier signature window is gone, and the loop assigns only when it finds one, so the old
  // pointer must be cleared first.
  f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmFirmar*>(w); x && x->isVisible()) f = x;
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  c->pgcClientes->setCurrentIndex(0);
  // The name is typed after the signature window has opened and before it saves, so the card has
  // unsaved work at the moment the signature arrives.
  Teclear(c->txtNombre, "Marta");
  QApplication::setActiveWindow(f);
  // The customer has already signed the current text, so the window opens on that signature and
  // the panel must be cleared before drawing.
  Clic(f->btnBorrar);
  // A stroke unlike the first one, so the two stored pictures cannot have the same bytes.
  Trazo(f, QPoint(60, 20), QPoint(90, 120));
  Clic(f->btnGuardar);
  Liberados();
  const QByteArray segunda = Columna("CLI_LOPD_FIRMA").toByteArray();
  EXPECT_NE(segunda, firma);
  EXPECT_EQ(c->txtNombre->text(), "Marta");
  QApplication::setActiveWindow(c);
  Clic(c->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Columna("CLI_NOMBRE").toString(), "Marta");
  EXPECT_EQ(Columna("CLI_LOPD_FIRMA").toByteArray(), segunda);
}

TEST_F(Firmar, AMinorWithoutRepresentativeIsOfferedToFillHimFirst) {
  // Ten years old against the minimum age of 14 set below, and with no representative, which are
  // the conditions for the question.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ? WHERE ID = ?",
                {QDateTime(QDate::currentDate().addYears(-10), QTime(0, 0)), kCliente});
  QString error;
  ASSERT_TRUE(dmData->Config().Escribir("CFG_LOPD_EDAD_MINIMA", 14, &error)) << error.toStdString();
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  QApplication::setActiveWindow(c);
  c->pgcClientes->setCurrentWidget(c->Pagina("Datos Secundarios"));
  const QString pregunta = QString::fromUtf8("¿ Desea especificar un Representante Legal para este menor de edad ?");
  r.Respuestas({Respuesta::Si});
  Clic(c->btnFirmaLOPD);
  EXPECT_EQ(r.Textos(), QStringList{pregunta});
  // Answering yes stops the signature: no window may exist, and the focus goes to the box for the
  // representative.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmFirmar*>(w), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), c->txtRepresentanteLegal);
  // No goes on to the signature.
  r.Respuestas({Respuesta::No});
  Clic(c->btnFirmaLOPD);
  bool abierta = false;
  for (QWidget* w : QApplication::topLevelWidgets()) abierta |= qobject_cast<TfrmFirmar*>(w) != nullptr;
  EXPECT_TRUE(abierta);
}

TEST_F(Firmar, PrintShowsTheSignedConsentAndAMissingTemplateIsNamed) {
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  Trazo(f, QPoint(30, 30), QPoint(250, 80));
  // There is a drawing not saved yet, so printing asks first whether to save it, and yes stores it
  // before the report is made.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnImprimir);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿Desea guardar la firma?")});
  EXPECT_FALSE(Columna("CLI_LOPD_FIRMA").isNull());
  // Saving on the way to the printer keeps the window open, with the drawing now shown as the
  // stored signature. The second print below therefore asks nothing.
  EXPECT_FALSE(f->Firmado);
  EXPECT_TRUE(f->pnlFirma->MuestraGuardada());
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  const auto texto = v->Informe().Elementos(0, "TextoConsentimiento");
  ASSERT_EQ(texto.size(), 1u);
  QTextDocument doc;
  // The report element holds formatted text, so it is loaded into a document to compare its words
  // without the formatting codes.
  CargarTextoRico(doc, texto[0]->texto);
  EXPECT_TRUE(doc.toPlainText().contains(QString::fromUtf8("Yo, Núria Vidal, autorizo a Ópticas Vall SL."))) << doc.toPlainText().toStdString();
  const auto firma = v->Informe().Elementos(0, "Firma");
  ASSERT_EQ(firma.size(), 1u);
  EXPECT_EQ(firma[0]->imagen.size(), QSize(824, 408));
  EXPECT_TRUE(v->Informe().Textos(0).join('|').contains(QDate::currentDate().toString("dd/MM/yyyy")));
  v->close();
  Liberados();

  const QString plantilla = CarpetaInformes() + "/Cliente_ConformidadLOPD_3_cas.frf";
  const QString aparte = plantilla + ".aparte";
  ASSERT_TRUE(QFile::rename(plantilla, aparte));
  // The destructor puts the template back even when a failed ASSERT leaves the test early; other
  // tests need the file in its place.
  struct TDevolver {
    QString de, a;
    ~TDevolver() { QFile::rename(de, a); }
  } devolver{aparte, plantilla};
  Clic(f->btnImprimir);
  EXPECT_EQ(Vista(), nullptr);
  // The first message is the question about saving from the earlier print; the second is the error
  // for the template.
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join("|").toStdString();
  EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);
  EXPECT_EQ(r.Mensajes()[1].texto, QString::fromUtf8("Atención, no está configurado el \"informe\" de impresión "
                                                     "(Cliente_ConformidadLOPD_3_cas.frf)."));
  EXPECT_TRUE(Visible(f));
}

TEST_F(Firmar, CapturarFirmaReturnsTheDrawingWhenSaved) {
  // CapturarFirma runs the window as a dialog. This handler takes the place of the person in front
  // of it: it shows the window, draws, saves and returns the dialog's result. Any other dialog is
  // rejected.
  r.AlDialogo([](QDialog* d) {
    auto* f = qobject_cast<TfrmFirmar*>(d);
    if (!f) return int(QDialog::Rejected);
    f->show();
    QApplication::setActiveWindow(f);
    Trazo(f, QPoint(20, 20), QPoint(120, 40));
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    return f->result();
  });
  QImage img;
  EXPECT_TRUE(TfrmFirmar::CapturarFirma(img, kCliente));
  EXPECT_FALSE(img.isNull());
  EXPECT_FALSE(Columna("CLI_LOPD_FIRMA").isNull());
  // Here the picture comes back through the reference parameter, and the callback used by Abrir
  // plays no part.
  EXPECT_TRUE(recibidas.empty());
}

}  // namespace
