// The letter editor and the paragraph dialog driven like a person on a real database: a settings
// letter saved at once, a mailing's letter saved only with its card, the merge-field box, the
// questions on leaving, a dropped file, the print and the paragraph's spacing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/admin/Config.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Editor.h"
#include "frame/forms/Marco.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Carta.h"
#include "marketing/ventanas/Mailings_CartaFormato.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "rtf/Rtf.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// gtest finds PrintTo through the namespace of the argument's type, so it has to be declared where
// QString lives, also when Qt is built inside a namespace of its own. With it a failed comparison
// prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kMailing = 4701;
// The starting text of both letters, the mailing's and the one in the settings; tests that run
// several cases write it back before each.
const char kCartaAntigua[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Carta antigua\\par}";

// Reduces a stored letter to its plain text, so the tests compare what was written and not the RTF
// code around it. NULL gives an empty string.
QString TextoRtf(const QVariant& v) {
  QTextDocument d;
  if (!v.isNull()) Rtf::Leer(v.toString().toLatin1(), d);
  return d.toPlainText();
}

// Each test starts with one mailing and one settings letter holding the same old text. The
// responder belongs to the fixture, so r.Textos() gathers every message since the test began.
class MailingsCarta : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    const qint64 optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_COSTE_UNITARIO, "
                  "MAI_CARTA) VALUES (?, ?, 1, 'Primavera', CURRENT_DATE, 0, ?)",
                  {kMailing, optica, QString::fromLatin1(kCartaAntigua)});
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_CARTA_ADAPTACIONES = ?", {QString::fromLatin1(kCartaAntigua)});
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;
    IdEmpleado = 101;
    // No MDI area: cards and letters open as top-level windows, where Carta() and TearDown search.
    // The last test sets up a real area instead.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
  }
  void TearDown() override {
    // Every letter is marked as unmodified before any is closed; a changed one would ask its
    // question during the cleanup, with no answer prepared.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmMailings_Carta*>(w)) c->Editor()->Editor()->document()->setModified(false);
    // The list is asked for again for each step, as closing windows changes which ones exist.
    // Letters go before the cards they were opened from.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmMailings_Carta*>(w)) c->close();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }

  static void Clic(QWidget* w) {
    // The click is delivered directly to the widget, so this check is what ties it to something a
    // person could press.
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The letter window just opened, shown and active.
  static TfrmMailings_Carta* Carta() {
    TfrmMailings_Carta* c = nullptr;
    // With several letters visible the last in Qt's list wins, so tests that open more than one
    // close the earlier ones first.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmMailings_Carta*>(w); x && x->isVisible()) c = x;
    if (c) {
      QApplication::setActiveWindow(c);
      // Keys and focus only behave as they do for a person once the window is active, and
      // activation may arrive some time after it is asked for.
      EXPECT_TRUE(QTest::qWaitForWindowActive(c));
    }
    return c;
  }
  static QTextEdit* Texto(TfrmMailings_Carta* c) { return c->Editor()->Editor(); }
  // Typed at the end of the text.
  static void Teclear(TfrmMailings_Carta* c, const QString& texto) {
    QTextEdit* e = Texto(c);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(e, texto);
  }
  // A menu item of the frame, reached through its menu button.
  static void Menu(TfrmMailings_Carta* c, const char* accion) {
    // Actions are found by object name. trigger() does nothing on a disabled action, so the check
    // before it makes such a case fail where it happens.
    auto* a = c->findChild<QAction*>(QLatin1String(accion));
    ASSERT_NE(a, nullptr) << accion;
    ASSERT_ALCANZABLE(a);
    a->trigger();
    QApplication::processEvents();
  }
  TfrmConfig* AbrirConfig() {
    auto* f = TfrmFicha::Create<TfrmConfig>(nullptr);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    // The card goes on loading after it is shown, so the test waits for Cargado() before it
    // touches a page.
    EXPECT_TRUE(QTest::qWaitFor([f] { return f->Cargado(); }));
    // The buttons of the letters are on this page; they can be clicked only once it is in front.
    QTest::mouseClick(f->BotonPagina("Varios"), Qt::LeftButton);
    return f;
  }
  TfrmMailings* AbrirMailing() {
    // Opens the card by its class name, which works only after RegistrarVentanasMarketing() in
    // SetUp. The result may be null, and callers check it.
    auto* f = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, kMailing, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::processEvents();
    }
    return f;
  }
  // Both read the table itself and not a window's dataset, so they show only what has really been
  // saved.
  QVariant CartaMailing() { return s.bd.Valor("SELECT MAI_CARTA FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}); }
  QVariant CartaConfig() { return s.bd.Valor("SELECT CFG_CARTA_ADAPTACIONES FROM AX_CONFIG"); }

  TSesionPrueba s;
  TRespondedorPrueba r;
};

TEST_F(MailingsCarta, ASettingsLetterIsStoredAtOnceAndTheWindowStays) {
  AbrirConfig();
  auto* boton = qApp->findChild<QPushButton*>("btnUsoLentesContacto");
  // Top-level windows are not children of the application object, so its own search can miss the
  // button; each window is then searched until one has it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!boton) boton = w->findChild<QPushButton*>("btnUsoLentesContacto");
  ASSERT_NE(boton, nullptr);
  Clic(boton);
  TfrmMailings_Carta* c = Carta();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->windowTitle(), "Documento del Seguimiento de Clientes");
  EXPECT_EQ(c->width(), 798);
  EXPECT_EQ(Texto(c)->toPlainText(), "Carta antigua");
  EXPECT_EQ(c->Editor()->TextoPanel(1), "") << "not modified when opened";
  Teclear(c, " y lentillas");
  EXPECT_EQ(c->Editor()->TextoPanel(1), "Modificado");
  // Typing changes only the window. The database still has the old letter at this point, which
  // shows that the save below is what writes it.
  EXPECT_EQ(TextoRtf(CartaConfig()), "Carta antigua") << "nothing written before Guardar";
  Clic(c->btnGuardar);
  // A settings letter goes to the database with the letter window's own button; no save of the
  // settings card is needed.
  EXPECT_EQ(TextoRtf(CartaConfig()), "Carta antigua y lentillas");
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(c->Editor()->TextoPanel(1), "");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(MailingsCarta, AMailingsLetterReachesTheDatabaseOnlyWithTheCardsSave) {
  struct Caso {
    const char* nombre;
    bool guardarFicha;
    QString esperado;
  };
  for (const Caso& caso : {Caso{"card saved", true, "Carta antigua nueva"}, Caso{"card closed with No", false, "Carta antigua"}}) {
    SCOPED_TRACE(caso.nombre);
    // The first case leaves the new letter in the table, so the old one is put back for the
    // second.
    s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_CARTA = ? WHERE MAI_ID = ?", {QString::fromLatin1(kCartaAntigua), kMailing});
    TfrmMailings* f = AbrirMailing();
    ASSERT_NE(f, nullptr);
    // In the second case the card is destroyed before the end of the loop; the guarded pointer
    // then reads null and the last close is skipped.
    QPointer<TfrmMailings> ficha(f);
    Clic(f->btnCarta);
    TfrmMailings_Carta* c = Carta();
    ASSERT_NE(c, nullptr);
    Teclear(c, " nueva");
    Clic(c->btnGuardar);
    EXPECT_EQ(TextoRtf(CartaMailing()), "Carta antigua") << "the letter waits for the card";
    // Saving the letter puts it in the card's dataset only. The two checks together show the
    // halfway state: new text in the field, old text in the table.
    EXPECT_EQ(TextoRtf(f->cdsDatos->FieldByName("MAI_CARTA")->Value()), "Carta antigua nueva");
    if (caso.guardarFicha) {
      Clic(f->btnGuardar);
    } else {
      // The card now holds a changed field, so closing it asks. The answer must be ready before
      // close(), which waits for it.
      r.Respuestas({Respuesta::No});
      f->close();
      // The card has to be really destroyed, not merely hidden, before the letter tries to save
      // into it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(r.Contiene("guardar")) << r.Textos().join('|').toStdString();
      // The letter's card is gone: a later save says so and keeps the text.
      Teclear(c, " otra");
      Clic(c->btnGuardar);
      EXPECT_TRUE(r.Contiene("no se puede guardar")) << r.Textos().join('|').toStdString();
      // A failed save must not clear the modified mark, or the text could later be closed without
      // a question.
      EXPECT_EQ(c->Editor()->TextoPanel(1), "Modificado");
      // Only for the cleanup: otherwise the close() below would ask about the text that could not
      // be saved.
      c->Editor()->Editor()->document()->setModified(false);
    }
    EXPECT_EQ(TextoRtf(CartaMailing()), caso.esperado);
    c->close();
    if (ficha) ficha->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(MailingsCarta, TheFieldsBoxWritesTheFieldInBoldItalicAtTheCaret) {
  TfrmMailings* f = AbrirMailing();
  ASSERT_NE(f, nullptr);
  Clic(f->btnCarta);
  TfrmMailings_Carta* c = Carta();
  ASSERT_NE(c, nullptr);
  Teclear(c, " Estimada ");
  ASSERT_ALCANZABLE(c->cmbCampos);
  c->cmbCampos->setFocus();
  // Typing the name picks the entry, which writes the field at the caret and hands the focus back
  // to the text, so the comma that follows lands right after it.
  QTest::keyClicks(c->cmbCampos, "Nombre");
  EXPECT_TRUE(Texto(c)->hasFocus());
  QTest::keyClicks(Texto(c), ",");
  EXPECT_EQ(Texto(c)->toPlainText(), "Carta antigua Estimada [Nombre],");
  const int inicio = int(Texto(c)->toPlainText().indexOf('['));
  // "[Nombre]" is 8 characters long and here starts at index 23, after "Carta antigua Estimada ".
  // charFormat() reads the character before the cursor, so positions 24 to 31 cover it with both
  // brackets.
  for (int i = inicio; i < inicio + 8; ++i) {
    QTextCursor k(Texto(c)->document());
    k.setPosition(i + 1);
    EXPECT_EQ(k.charFormat().fontWeight(), QFont::Bold) << i;
    EXPECT_TRUE(k.charFormat().fontItalic()) << i;
  }
  QTextCursor antes(Texto(c)->document());
  // At this position the cursor reads the space in front of the bracket.
  antes.setPosition(inicio);
  EXPECT_NE(antes.charFormat().fontWeight(), QFont::Bold) << "the text before stays as it was";
}

TEST_F(MailingsCarta, LeavingAModifiedLetterAsks) {
  struct Caso {
    const char* nombre;
    bool cajaCierre;  // the window's close box, else Escape in the text
    std::vector<Respuesta> respuestas;
    bool sigueAbierta;
    QString guardado;
    QStringList preguntas;
  };
  // The two ways out ask with different words: Escape uses the first text, the close box the
  // second. The last case gets both, one after the other, because No to the close box is followed
  // by the other question.
  const QString salir = "¿ Desea guardar los cambios ?", cierre = "¿Desea Guardar los cambios?";
  const std::vector<Caso> casos = {
      {"Escape, no", false, {Respuesta::No}, false, "Carta antigua", {salir}},
      {"Escape, yes", false, {Respuesta::Si}, false, "Carta antigua mas", {salir}},
      {"close box, cancel", true, {Respuesta::Cancelar}, true, "Carta antigua", {cierre}},
      {"close box, yes", true, {Respuesta::Si}, false, "Carta antigua mas", {cierre}},
      {"close box, no, then no", true, {Respuesta::No, Respuesta::No}, false, "Carta antigua", {cierre, salir}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Cases answered with yes store " mas"; without this reset the next case would start from a
    // changed letter.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_CARTA_ADAPTACIONES = ?", {QString::fromLatin1(kCartaAntigua)});
    // A responder for each case, so that its list of questions starts empty and compares exactly
    // with caso.preguntas.
    TRespondedorPrueba respuestas;
    TfrmConfig* config = AbrirConfig();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = w->findChild<QPushButton*>("btnUsoLentesContacto")) Clic(b);
    QPointer<TfrmMailings_Carta> c = Carta();
    ASSERT_TRUE(c);
    Teclear(c, " mas");
    for (Respuesta a : caso.respuestas) respuestas.Respuestas({a});
    if (caso.cajaCierre) c->close();
    else QTest::keyClick(Texto(c), Qt::Key_Escape);
    // A closed letter is destroyed through a deferred delete; running it now turns c null before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Counts as closed whether the window is gone or only hidden. Testing c first avoids calling a
    // destroyed window.
    EXPECT_EQ(bool(c) && c->isVisible(), caso.sigueAbierta);
    EXPECT_EQ(respuestas.Textos(), caso.preguntas);
    EXPECT_EQ(TextoRtf(CartaConfig()), caso.guardado);
    // Only the cancelled case should arrive here with a window; the mark is cleared so that it
    // closes without asking.
    if (c) {
      Texto(c)->document()->setModified(false);
      c->close();
    }
    config->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Not modified: Escape closes without a word.
  TRespondedorPrueba callado;
  AbrirConfig();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = w->findChild<QPushButton*>("btnUsoLentesContacto")) Clic(b);
  QPointer<TfrmMailings_Carta> c = Carta();
  ASSERT_TRUE(c);
  QTest::keyClick(Texto(c), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The letter must be destroyed, not just hidden.
  EXPECT_FALSE(c);
  EXPECT_TRUE(callado.Textos().isEmpty());
}

TEST_F(MailingsCarta, AFileDroppedOnTheTextIsLoadedAfterTheQuestion) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("plantilla.rtf");
  {
    QFile fichero(ruta);
    ASSERT_TRUE(fichero.open(QIODevice::WriteOnly));
    fichero.write("{\\rtf1 Carta del fichero\\par}");
  }
  TfrmMailings* f = AbrirMailing();
  ASSERT_NE(f, nullptr);
  Clic(f->btnCarta);
  TfrmMailings_Carta* c = Carta();
  ASSERT_NE(c, nullptr);
  Teclear(c, " cambiada");
  // Imitates a drop as a file manager would make it: an enter event and then the drop, both with
  // the same data, which has to live until the second has been handled.
  auto soltar = [&] {
    QMimeData datos;
    // The second file is never written to disk; the text expected after the drop is that of the
    // first one.
    datos.setUrls({QUrl::fromLocalFile(ruta), QUrl::fromLocalFile(dir.filePath("otro.rtf"))});
    // The path goes along as plain text too, which a text box would normally insert; the cancelled
    // drop shows that it is not.
    datos.setText(ruta);
    // In a scroll area such as QTextEdit the drag and drop events arrive at the viewport, not at
    // the widget itself.
    QWidget* vista = Texto(c)->viewport();
    const QPointF centro = vista->rect().center();
    QDragEnterEvent entrar(centro.toPoint(), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vista, &entrar);
    QDropEvent soltar(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vista, &soltar);
  };
  r.Respuestas({Respuesta::Cancelar});
  soltar();
  EXPECT_EQ(Texto(c)->toPlainText(), "Carta antigua cambiada") << "cancelled: the text stays, no path pasted in";
  r.Respuestas({Respuesta::No});
  soltar();
  // No means go on without saving: the changed letter is replaced by the file's text.
  EXPECT_EQ(Texto(c)->toPlainText(), "Carta del fichero");
  EXPECT_EQ(r.Textos(), (QStringList{"¿Desea Guardar los cambios?", "¿Desea Guardar los cambios?"}));
}

TEST_F(MailingsCarta, ALetterPrintsToPdfAndASearchWithoutResultSaysSo) {
  TfrmMailings* f = AbrirMailing();
  ASSERT_NE(f, nullptr);
  Clic(f->btnCarta);
  TfrmMailings_Carta* c = Carta();
  ASSERT_NE(c, nullptr);
  Teclear(c, " de primavera");
  QTemporaryDir dir;
  const QString pdf = dir.filePath("carta.pdf");
  // The handler turns the printer to a PDF file inside the dialog, so the normal print path runs
  // without a real printer.
  r.AlDialogo([pdf](QDialog* d) {
    auto* dlg = qobject_cast<QPrintDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
    dlg->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  });
  Menu(c, "mnuImprimir");
  QProcess texto;
  // Needs the pdftotext program installed; if it cannot start, waitForFinished() returns false and
  // the test fails here. The "-" sends the text to standard output.
  texto.start("pdftotext", {pdf, "-"});
  ASSERT_TRUE(texto.waitForFinished());
  // trimmed() takes off the line end and form feed that pdftotext puts after the page.
  EXPECT_EQ(QString::fromUtf8(texto.readAllStandardOutput()).trimmed(), "Carta antigua de primavera");

  r.AlDialogo([](QDialog* d) {
    auto* e = d->findChild<QLineEdit*>("Buscado");
    EXPECT_NE(e, nullptr);
    if (e) e->setText("invierno");
    return int(QDialog::Accepted);
  });
  Menu(c, "mnuBuscar");
  EXPECT_TRUE(r.Contiene("Text \"invierno\" not found.")) << r.Textos().join('|').toStdString();
}

// Types into a spin box of the paragraph dialog over what it holds.
void Poner(QDialog* d, const char* nombre, int valor) {
  auto* s = d->findChild<QSpinBox*>(QLatin1String(nombre));
  ASSERT_NE(s, nullptr) << nombre;
  s->setFocus();
  // Selects the present value so that the digits replace it; otherwise 36 typed into a box showing
  // 0 would be added to that 0.
  QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(s, QString::number(valor));
}

TEST_F(MailingsCarta, TheParagraphDialogSetsIndentsSpacingAndSingleSpacingAtZero) {
  TfrmMailings* f = AbrirMailing();
  ASSERT_NE(f, nullptr);
  Clic(f->btnCarta);
  TfrmMailings_Carta* c = Carta();
  ASSERT_NE(c, nullptr);
  auto* parrafo = c->findChild<QAction*>("mnuParrafo");
  ASSERT_NE(parrafo, nullptr);
  ASSERT_ALCANZABLE(parrafo);
  // Queues a handler that fills in the dialog and ends it with the given result, then opens it
  // from the menu. The same path serves accepted and cancelled dialogs.
  auto abrir = [&](std::function<void(QDialog*)> rellenar, int resultado) {
    r.AlDialogo([rellenar, resultado](QDialog* d) {
      EXPECT_EQ(d->windowTitle(), "Formato");
      rellenar(d);
      return resultado;
    });
    parrafo->trigger();
    QApplication::processEvents();
  };
  // Refers to the first paragraph of the live document; blockFormat() is asked again after each
  // dialog because it returns a copy.
  const QTextBlock bloque = Texto(c)->document()->begin();
  abrir(
      [](QDialog* d) {
        Poner(d, "txtPrimeraLinea", 36);
        Poner(d, "txtIzquierda", -18);
        Poner(d, "txtDerecha", 9);
        Poner(d, "txtEspaciadoAnterior", 6);
        Poner(d, "txtEspaciadoPosterior", 12);
        Poner(d, "txtEspaciadoLinea", 15);
        auto* al = d->findChild<QComboBox*>("cmbAlineacion");
        al->setFocus();
        // Two steps down from the entry shown at the start reach the centred one; the check on the
        // text guards that count.
        QTest::keyClick(al, Qt::Key_Down);
        QTest::keyClick(al, Qt::Key_Down);
        EXPECT_EQ(al->currentText(), "Centrado");
      },
      QDialog::Accepted);
  // Points to pixels at 96 per inch: 36 pt -> 48 px, 18 -> 24, 9 -> 12, 6 -> 8, 12 -> 16, 15 -> 20.
  QTextBlockFormat bf = bloque.blockFormat();
  // Qt adds textIndent to leftMargin for the first line alone. A sum of 48 with an indent of 24
  // means the other lines start at 24 px, which is 36 pt less 18 pt.
  EXPECT_DOUBLE_EQ(bf.leftMargin() + bf.textIndent(), 48.0) << "first line";
  EXPECT_DOUBLE_EQ(bf.textIndent(), 24.0) << "the other lines 18 pt left of it";
  EXPECT_DOUBLE_EQ(bf.rightMargin(), 12.0);
  EXPECT_DOUBLE_EQ(bf.topMargin(), 8.0);
  EXPECT_DOUBLE_EQ(bf.bottomMargin(), 16.0);
  // A minimum height lets a line with larger letters grow, where a fixed one would cut them.
  EXPECT_EQ(bf.lineHeightType(), QTextBlockFormat::MinimumHeight);
  EXPECT_DOUBLE_EQ(bf.lineHeight(), 20.0);
  EXPECT_TRUE(bf.alignment() & Qt::AlignHCenter);

  // Cancelled: nothing changes, whatever was typed.
  abrir([](QDialog* d) { Poner(d, "txtEspaciadoLinea", 40); }, QDialog::Rejected);
  EXPECT_DOUBLE_EQ(bloque.blockFormat().lineHeight(), 20.0);

  // 0: single spacing, kept so in the stored letter.
  abrir([](QDialog* d) { Poner(d, "txtEspaciadoLinea", 0); }, QDialog::Accepted);
  EXPECT_EQ(bloque.blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight);
  // The order matters: the letter's button puts the text in the card, and the card's button then
  // writes it to the database.
  Clic(c->btnGuardar);
  Clic(f->btnGuardar);
  QTextDocument guardada;
  ASSERT_TRUE(Rtf::Leer(CartaMailing().toString().toLatin1(), guardada));
  const QTextBlockFormat g = guardada.begin().blockFormat();
  // Single spacing is also what a paragraph without the property has, so a letter read back with
  // no line height is just as right.
  EXPECT_TRUE(!g.hasProperty(QTextFormat::LineHeight) || g.lineHeightType() == QTextBlockFormat::SingleHeight);
  EXPECT_DOUBLE_EQ(g.topMargin(), 8.0);
  // The margins make the trip through RTF and back, so the conversion of units has to hold in both
  // directions.
  EXPECT_DOUBLE_EQ(g.leftMargin() + g.textIndent(), 48.0);
}

}  // namespace

namespace {

// Inside the main window's area the letter is a sub-window 798 wide; its close box asks, and
// closing takes the sub-window along.
TEST_F(MailingsCarta, InTheMainWindowsAreaTheLetterIsASubWindowThatGoesWithIt) {
  QWidget principal;
  auto* area = new QMdiArea(&principal);
  area->resize(1200, 800);
  principal.resize(1200, 800);
  principal.show();
  EstablecerVentanaPrincipal(&principal, area);
  TfrmMailings* f = AbrirMailing();
  ASSERT_NE(f, nullptr);
  Clic(f->btnCarta);
  // Only the letter is in the area; the mailing card is not among its sub-windows.
  ASSERT_EQ(area->subWindowList().size(), 1);
  // A guarded pointer, because the test ends by checking that the sub-window has been destroyed.
  QPointer<QMdiSubWindow> sub = area->subWindowList().first();
  auto* c = qobject_cast<TfrmMailings_Carta*>(sub->widget());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->width(), 798);
  EXPECT_TRUE(Texto(c)->hasFocus());
  QTest::keyClicks(Texto(c), "x");
  // Closing the sub-window has to pass through the letter's own question, and Cancel must keep
  // both alive.
  r.Respuestas({Respuesta::Cancelar});
  sub->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->isVisible());
  // Two answers, as with the close box of a free window: the first No brings up the second
  // question.
  r.Respuestas({Respuesta::No, Respuesta::No});
  sub->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(sub);
  EXPECT_TRUE(area->subWindowList().isEmpty());
  EXPECT_EQ(TextoRtf(CartaMailing()), "Carta antigua");
  // principal is a local variable; the global pointers to it and its area are cleared before it
  // goes out of scope, or later code would use destroyed windows.
  EstablecerVentanaPrincipal(nullptr, nullptr);
}

}  // namespace
