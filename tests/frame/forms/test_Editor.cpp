// The rich-text editor frame driven as the user does: typing, buttons, the ruler, files,
// printing, links and pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <optional>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Editor.h"
#include "frame/forms/WzControles.h"
#include "rtf/Rtf.h"
#include "tests/support/Respondedor.h"

namespace {

// The frame in a shown, active window.
struct Ventana {
  TframEditor frame;
  // The order matters: the frame is shown and active before Inicializar, and the text takes the
  // focus last, so keys sent by the tests reach it and not a control of the bars.
  Ventana() {
    frame.resize(700, 400);
    frame.show();
    QApplication::setActiveWindow(&frame);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.Inicializar();
    frame.Editor()->setFocus();
  }
  QTextEdit* Editor() { return frame.Editor(); }
  QAction* Accion(const char* nombre) {
    // A missing action is reported here but still returned as null, and the callers use the
    // pointer without checking it.
    auto* a = frame.findChild<QAction*>(QLatin1String(nombre));
    EXPECT_NE(a, nullptr) << nombre;
    return a;
  }
  // Clicks the command bar's button of the action.
  void Pulsar(const char* nombre) {
    QAction* a = Accion(nombre);
    auto* barra = frame.findChild<QToolBar*>("SpeedBar1");
    // Clicking the real button, not triggering the action, also checks that it is on the bar and
    // enabled: a disabled button swallows the click.
    QWidget* b = barra->widgetForAction(a);
    // A fatal check leaves only this helper; the calling test goes on without the click.
    ASSERT_NE(b, nullptr) << nombre;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Key by key, accented letters too.
  void Teclear(const QString& texto) {
    for (const QChar ch : texto) {
      // keyClick takes a plain char, so it serves ASCII only. Other letters, such as the "á" of
      // "párrafo", go as the text of a key event with no known key.
      if (ch.unicode() < 0x80) QTest::keyClick(Editor(), char(ch.unicode()));
      else QTest::sendKeyEvent(QTest::Click, Editor(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
  // pos counts from zero. A cursor reports the format of the character before it, hence the +1:
  // Negrita(4) puts the cursor at 5 and reads the "d" of "uno dos".
  bool Negrita(int pos) {
    QTextCursor c(Editor()->document());
    c.setPosition(pos + 1);
    return c.charFormat().fontWeight() == QFont::Bold;
  }
};

QString EscribirFichero(const QTemporaryDir& dir, const QString& nombre, const QByteArray& bytes) {
  const QString ruta = dir.filePath(nombre);
  // The file is closed, and so flushed, when f goes out of scope, before the returned path is
  // used. It disappears with dir, which the caller must keep alive.
  QFile f(ruta);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return ruta;
}

// Answers the next file dialog with a file, ticking "read-only" when asked.
std::function<int(QDialog*)> ElegirFichero(const QString& ruta, bool soloLectura = false) {
  // Captures by value, because the answer runs later, when the dialog opens, after the arguments
  // of this call are gone.
  return [ruta, soloLectura](QDialog* d) {
    auto* dlg = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    dlg->selectFile(ruta);
    // Dialogs without the option are fine, as when exporting; it is a failure only if the caller
    // wanted it ticked.
    if (auto* caja = dlg->findChild<QCheckBox*>("SoloLectura")) caja->setChecked(soloLectura);
    else EXPECT_FALSE(soloLectura) << "no read-only option";
    return int(QDialog::Accepted);
  };
}

TEST(Editor, BoldWithASelectionChangesOnlyTheSelection) {
  TRespondedorPrueba r;
  Ventana v;
  v.Teclear("uno dos tres");
  // Select "dos" with the keyboard.
  for (int i = 0; i < 5; ++i) QTest::keyClick(v.Editor(), Qt::Key_Left);
  // From the end, at 12, five steps left reach 7 and three more with Shift select back to 4. That
  // is why characters 4 to 6 are the bold ones below.
  for (int i = 0; i < 3; ++i) QTest::keyClick(v.Editor(), Qt::Key_Left, Qt::ShiftModifier);
  v.Pulsar("btnNegrita");
  EXPECT_EQ(v.Editor()->toPlainText(), "uno dos tres");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v.Negrita(i), i >= 4 && i < 7) << i;
  EXPECT_TRUE(v.Accion("btnNegrita")->isChecked());
}

TEST(Editor, BoldWithoutASelectionAppliesToWhatIsTypedNext) {
  TRespondedorPrueba r;
  Ventana v;
  v.Teclear("uno ");
  // With nothing selected the button changes only the format for the next keys; the second click
  // ends it, so " tres" comes out normal again.
  v.Pulsar("btnNegrita");
  v.Teclear("dos");
  v.Pulsar("btnNegrita");
  v.Teclear(" tres");
  EXPECT_EQ(v.Editor()->toPlainText(), "uno dos tres");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v.Negrita(i), i >= 4 && i < 7) << i;
}

TEST(Editor, DraggingTheIndentMarkers) {
  struct Caso {
    TReglaEditor::Marcador marcador;
    int aPixeles;  // target of the marker's centre, from the formatting rectangle's left edge
    TSangrias esperado;
  };
  // Start: first line 30 pt (40 px), left 0 (the left marker at 40 px), right 0.
  const Caso casos[] = {
      {TReglaEditor::Izquierda, -500, {30, -30, 0}},  // past the first-line marker: stops at minus it
      {TReglaEditor::Izquierda, 20, {30, -15, 0}},
      {TReglaEditor::Izquierda, 80, {30, 30, 0}},
      {TReglaEditor::Primera, 60, {45, -15, 0}},  // the left marker stays where it is on the ruler
      {TReglaEditor::Primera, -500, {0, 30, 0}},
  };
  for (const Caso& c : casos) {
    TRespondedorPrueba r;
    Ventana v;
    v.Teclear("Un párrafo con sangría");
    v.frame.SetSangrias({30, 0, 0});
    TReglaEditor* regla = v.frame.Regla();
    const int medio = TReglaEditor::kAnchoMarcador / 2;
    // The first-line marker is grabbed near the top of the ruler and the others near the bottom;
    // at the wrong height the press would miss the marker.
    const int y = c.marcador == TReglaEditor::Primera ? 3 : regla->height() - 6;
    const QPoint desde(regla->XMarcador(c.marcador) + medio, y);
    // The first-line marker starts 40 px from the formatting rectangle's edge, so taking 40 from
    // its centre gives that edge. It is worked out before the drag, since the marker itself may
    // move.
    const int origen = regla->XMarcador(TReglaEditor::Primera) + medio - 40;
    const QPoint hasta(origen + c.aPixeles, y);
    QTest::mousePress(regla, Qt::LeftButton, {}, desde);
    QTest::mouseMove(regla, hasta);
    QTest::mouseRelease(regla, Qt::LeftButton, {}, hasta);
    const TSangrias s = v.frame.Sangrias();
    EXPECT_EQ(s.primera, c.esperado.primera) << c.aPixeles;
    EXPECT_EQ(s.izquierda, c.esperado.izquierda) << c.aPixeles;
    EXPECT_EQ(s.derecha, c.esperado.derecha) << c.aPixeles;
    // Markers follow: first line at primera × 4/3, left at (primera + izquierda) × 4/3.
    EXPECT_EQ(regla->XMarcador(TReglaEditor::Primera) + medio - origen, c.esperado.primera * 4 / 3);
    // With 45 and -15 the sum is 30 pt, or 40 px: the left marker is where it was before the first
    // line moved. The expected values are multiples of 15, so the integer division is exact.
    EXPECT_EQ(regla->XMarcador(TReglaEditor::Izquierda) + medio - origen, (c.esperado.primera + c.esperado.izquierda) * 4 / 3);
  }
}

TEST(Editor, UndoCaptionsNameTheKindOfChange) {
  struct Caso {
    const char* nombre;
    std::function<void(Ventana&)> hacer;
    const char* pista;
  };
  const Caso casos[] = {
      {"typing", [](Ventana& v) { v.Teclear("hola"); }, "Deshacer introducción"},
      {"backspace", [](Ventana& v) {
         v.Teclear("hola");
         QTest::keyClick(v.Editor(), Qt::Key_Backspace);
       }, "Deshacer borrado"},
      {"cut", [](Ventana& v) {
         v.Teclear("hola");
         // Cut needs a selection, so the last letter is selected first.
         QTest::keyClick(v.Editor(), Qt::Key_Left, Qt::ShiftModifier);
         v.Pulsar("btnCortar");
       }, "Deshacer cortar"},
      {"paste", [](Ventana& v) {
         QApplication::clipboard()->setText("pegado");
         v.Pulsar("btnPegar");
       }, "Deshacer pegar"},
  };
  for (const Caso& c : casos) {
    TRespondedorPrueba r;
    Ventana v;
    c.hacer(v);
    QAction* deshacer = v.Accion("btnDeshacer");
    EXPECT_TRUE(deshacer->isEnabled()) << c.nombre;
    EXPECT_EQ(deshacer->statusTip(), QString::fromUtf8(c.pista)) << c.nombre;
    EXPECT_EQ(v.Accion("mnuDeshacer")->text(), QStringLiteral("&") + QString::fromUtf8(c.pista)) << c.nombre;
    EXPECT_EQ(v.frame.TextoPanel(1), "Modificado") << c.nombre;
    v.Pulsar("btnDeshacer");
    // Undoing hands the same kind of change to redo: "Deshacer cortar" turns into "Rehacer
    // cortar".
    EXPECT_EQ(v.Accion("btnRehacer")->statusTip(), QString::fromUtf8(c.pista).replace("Deshacer", "Rehacer")) << c.nombre;
  }
}

TEST(Editor, BulletsComeAndGoAndAreKeptInTheRtf) {
  TRespondedorPrueba r;
  Ventana v;
  v.Teclear("uno");
  QTest::keyClick(v.Editor(), Qt::Key_Return);
  v.Teclear("dos");
  // Selects back to the start of the document so that the button acts on both paragraphs, not just
  // the one with the cursor.
  QTest::keyClick(v.Editor(), Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  v.Pulsar("btnVinetas");
  QTextDocument* d = v.Editor()->document();
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) EXPECT_NE(b.textList(), nullptr) << b.text().toStdString();
  QTextDocument leido;
  // Written and read back, the list must come out as a real list in both paragraphs, and the text
  // without bullet characters in it.
  ASSERT_TRUE(Rtf::Leer(Rtf::Escribir(*d), leido));
  EXPECT_EQ(leido.toPlainText(), "uno\ndos");
  for (QTextBlock b = leido.begin(); b.isValid(); b = b.next()) EXPECT_NE(b.textList(), nullptr) << b.text().toStdString();
  EXPECT_TRUE(v.Accion("btnVinetas")->isChecked());
  v.Pulsar("btnVinetas");
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) EXPECT_EQ(b.textList(), nullptr) << b.text().toStdString();
  EXPECT_EQ(v.Editor()->toPlainText(), "uno\ndos");
}

TEST(Editor, FontDialogAppliesToTheSelection) {
  TRespondedorPrueba r;
  Ventana v;
  v.Teclear("normal grande");
  for (int i = 0; i < 6; ++i) QTest::keyClick(v.Editor(), Qt::Key_Left, Qt::ShiftModifier);
  // The answer has to be in place before the action is triggered, because the dialog is modal and
  // trigger() does not return until it closes.
  r.AlDialogo([](QDialog* d) {
    auto* dlg = qobject_cast<QFontDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    QFont f = dlg->currentFont();
    f.setPointSize(20);
    f.setItalic(true);
    dlg->setCurrentFont(f);
    return int(QDialog::Accepted);
  });
  v.frame.findChild<QAction*>("mnuFuente")->trigger();
  QTextCursor c(v.Editor()->document());
  // Position 10 reads a letter inside "grande" and position 3 one inside "normal", which must not
  // have picked up the italics.
  c.setPosition(10);
  EXPECT_EQ(c.charFormat().fontPointSize(), 20);
  EXPECT_TRUE(c.charFormat().fontItalic());
  c.setPosition(3);
  EXPECT_FALSE(c.charFormat().fontItalic());
  EXPECT_EQ(v.frame.findChild<QSpinBox*>("FontSize")->value(), 20);
}

TEST(Editor, SizeTypedInTheBoxAppliesToTheNextText) {
  TRespondedorPrueba r;
  Ventana v;
  auto* tam = v.frame.findChild<QSpinBox*>("FontSize");
  EXPECT_EQ(tam->value(), 12);
  EXPECT_EQ(tam->minimum(), 1);
  tam->setFocus();
  tam->selectAll();
  QTest::keyClicks(tam, "18");
  EXPECT_EQ(tam->value(), 18);
  // The size takes effect while it is typed, passing through 1 on the way to 18. If that moved the
  // focus to the text, the "8" would land in the document.
  EXPECT_TRUE(tam->hasFocus());
  // The chosen size must survive the focus change although there is no selection to carry it.
  v.Editor()->setFocus();
  v.Teclear("grande");
  QTextCursor c(v.Editor()->document());
  c.setPosition(3);
  EXPECT_EQ(c.charFormat().fontPointSize(), 18);
}

TEST(Editor, SuperscriptAndSubscriptExcludeEachOther) {
  TRespondedorPrueba r;
  Ventana v;
  v.Pulsar("btnSuperindice");
  v.Teclear("a");
  v.Pulsar("btnSubindice");  // replaces the superscript
  v.Teclear("b");
  // Pressing the active button again returns to the normal line, so "c" is neither raised nor
  // lowered.
  v.Pulsar("btnSubindice");
  v.Teclear("c");
  const QTextCharFormat::VerticalAlignment esperado[] = {QTextCharFormat::AlignSuperScript, QTextCharFormat::AlignSubScript,
                                                         QTextCharFormat::AlignNormal};
  for (int i = 0; i < 3; ++i) {
    QTextCursor c(v.Editor()->document());
    c.setPosition(i + 1);
    EXPECT_EQ(c.charFormat().verticalAlignment(), esperado[i]) << i;
  }
  EXPECT_FALSE(v.Accion("btnSuperindice")->isChecked());
  EXPECT_FALSE(v.Accion("btnSubindice")->isChecked());
}

TEST(Editor, StatusBarShowsLineAndColumnAndTheHint) {
  TRespondedorPrueba r;
  Ventana v;
  v.Teclear("uno");
  QTest::keyClick(v.Editor(), Qt::Key_Return);
  v.Teclear("dos");
  // Both numbers count from 1: after three letters in the second paragraph the cursor is at column
  // 4.
  EXPECT_EQ(v.frame.TextoPanel(0), "Line:   2  Col:   4");
  // Qt sends this event when the mouse enters a button. It is sent to the bar to check that the
  // hint travels up to the frame's own status bar.
  QStatusTipEvent pista("Negrita");
  QApplication::sendEvent(v.frame.findChild<QToolBar*>("SpeedBar1"), &pista);
  EXPECT_EQ(v.frame.findChild<QStatusBar*>("StatusBar")->currentMessage(), "Negrita");
}

// An in-memory row with a memo column, bound to the frame.
struct Datos {
  TClientDataSet cds;
  TDataSource ds{&cds};
  Datos() {
    cds.AddField("ID", TFieldType::ftInteger);
    cds.AddField("NOTAS", TFieldType::ftMemo);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("ID")->SetValue(1);
    cds.Post();
    cds.MergeChangeLog();
    cds.First();
  }
  // Gives the stored RTF as plain text, with "<null>" for a column never written, so that a null
  // can be told from an empty document. Latin-1 turns the characters back into the bytes the RTF
  // reader expects.
  QString Texto() {
    TField* f = cds.FieldByName("NOTAS");
    if (f->IsNull()) return QStringLiteral("<null>");
    QTextDocument d;
    Rtf::Leer(f->AsString().toLatin1(), d);
    return d.toPlainText();
  }
};

TEST(Editor, NewOnAModifiedTextAsksToKeepTheChanges) {
  struct Caso {
    Respuesta respuesta;
    const char* queda;  // in the editor
    const char* campo;  // in the column, right after the command
  };
  // Yes writes the text to the column and then empties the editor, No empties it without writing,
  // and Cancel leaves both as they were.
  const Caso casos[] = {
      {Respuesta::Cancelar, "hola", "<null>"},
      {Respuesta::No, "", "<null>"},
      {Respuesta::Si, "", "hola"},
  };
  for (const Caso& c : casos) {
    TRespondedorPrueba r;
    Datos d;
    Ventana v;
    v.frame.SetDataSource(&d.ds, "NOTAS");
    v.Teclear("hola");
    EXPECT_EQ(d.cds.State(), TDataSetState::dsEdit);
    // Queued before the click, because the question is asked while the click is being handled.
    r.Respuestas({c.respuesta});
    v.Pulsar("btnNuevo");
    EXPECT_EQ(r.Textos(), QStringList{"¿Desea Guardar los cambios?"});
    EXPECT_EQ(v.Editor()->toPlainText(), c.queda);
    EXPECT_EQ(d.Texto(), c.campo);
    EXPECT_TRUE(v.Editor()->hasFocus());
    // Saving the row afterwards keeps the answer: what was kept stays, what was not is not written.
    d.ds.UpdateRecord();
    d.cds.Post();
    // After Yes, the editor is empty but must not overwrite the "hola" just kept. After No the
    // column must stay null. After Cancel the text is still being edited, so this save is what
    // writes it.
    EXPECT_EQ(d.Texto(), c.respuesta == Respuesta::Cancelar ? "hola" : c.campo);
  }
}

TEST(Editor, AStoredPictureThatCannotBeReadIsLeftOutAndTheTextStays) {
  TRespondedorPrueba r;
  Datos d;
  d.cds.Edit();
  // The picture is cut off after a few bytes of its header. Only its group is dropped: the spaces
  // on either side of it both stay, hence the double space expected in the text.
  d.cds.FieldByName("NOTAS")->SetAsString(R"({\rtf1\ansi Antes {\pict\jpegblip ffd8ffe000104a46} despu\'e9s\par})");
  d.cds.Post();
  Ventana v;
  v.frame.SetDataSource(&d.ds, "NOTAS");
  EXPECT_EQ(v.Editor()->toPlainText(), QStringLiteral("Antes  después"));
  EXPECT_TRUE(r.Mensajes().empty());
  // Loading must not count as a change; otherwise just looking at a row would lead to a question
  // about saving it.
  EXPECT_FALSE(v.Editor()->document()->isModified());
}

TEST(Editor, OpenWithReadOnlyTickedLocksTheTextUntilNew) {
  for (const bool soloLectura : {true, false}) {
    TRespondedorPrueba r;
    QTemporaryDir dir;
    const QString ruta = EscribirFichero(dir, "carta.rtf", "{\\rtf1\\ansi Texto {\\b en negrita}\\par}");
    Ventana v;
    r.AlDialogo(ElegirFichero(ruta, soloLectura));
    v.Pulsar("btnAbrir");
    EXPECT_EQ(v.Editor()->toPlainText(), "Texto en negrita");
    // Bold begins at character 6, so 7 is the "n" of "en".
    EXPECT_TRUE(v.Negrita(7));
    EXPECT_EQ(v.Editor()->isReadOnly(), soloLectura);
    QTest::keyClick(v.Editor(), Qt::Key_End);
    v.Teclear("!");
    EXPECT_EQ(v.Editor()->toPlainText(), soloLectura ? "Texto en negrita" : "Texto en negrita!");
    // The locked text took no "!" and is unmodified, so New asks nothing there. Only the editable
    // pass needs an answer.
    if (!soloLectura) r.Respuestas({Respuesta::No});
    v.Pulsar("btnNuevo");
    EXPECT_FALSE(v.Editor()->isReadOnly());
    v.Teclear("nuevo");
    EXPECT_EQ(v.Editor()->toPlainText(), "nuevo");
  }
}

TEST(Editor, OpenKeepsTheTextWhenTheFileCannotBeRead) {
  TRespondedorPrueba r;
  QTemporaryDir dir;
  Ventana v;
  v.Teclear("mío");
  // Without this, opening a file would first ask about the unsaved text, and the error would not
  // be the only message.
  v.Editor()->document()->setModified(false);
  r.AlDialogo(ElegirFichero(dir.filePath("no-existe.rtf")));
  v.Pulsar("btnAbrir");
  EXPECT_EQ(v.Editor()->toPlainText(), "mío");
  // Fatal because the next line indexes the first message.
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Contiene("No se puede leer el fichero"));
}

TEST(Editor, ExportWritesRtfOrTextAndTheSelectionOnly) {
  TRespondedorPrueba r;
  QTemporaryDir dir;
  Ventana v;
  v.Teclear("uno ");
  v.Pulsar("btnNegrita");
  v.Teclear("dos");
  r.AlDialogo(ElegirFichero(dir.filePath("todo.rtf")));
  v.Pulsar("btnExportar");
  QFile f(dir.filePath("todo.rtf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(f.readAll(), leido));
  EXPECT_EQ(leido.toPlainText(), "uno dos");
  QTextCursor c(&leido);
  // Reads character 5, the "o" of "dos", to see that the bold reached the file.
  c.setPosition(6);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);

  for (int i = 0; i < 3; ++i) QTest::keyClick(v.Editor(), Qt::Key_Left, Qt::ShiftModifier);
  // The file name's extension picks the format: .rtf above gave RTF, while .txt gives the bare
  // selected text.
  r.AlDialogo(ElegirFichero(dir.filePath("parte.txt")));
  v.frame.findChild<QAction*>("mnuGuardarSeleccionado")->trigger();
  QFile t(dir.filePath("parte.txt"));
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  EXPECT_EQ(t.readAll(), "dos");
  EXPECT_TRUE(r.Mensajes().empty());
}

TEST(Editor, PrintsToPdfAsTheCustomerFollowUpDocument) {
  TRespondedorPrueba r;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("impreso.pdf");
  Ventana v;
  v.Teclear("Revisión en seis meses");
  r.AlDialogo([pdf](QDialog* d) {
    auto* dlg = qobject_cast<QPrintDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    // Sends the job to a file through the dialog's own printer, so the test needs no printer on
    // the machine.
    dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
    dlg->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  });
  v.Pulsar("btnImprimir");
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess info;
  info.start("pdfinfo", {pdf});
  // Needs the pdfinfo and pdftotext programs installed; if one cannot be started, waitForFinished
  // returns false and the test stops there.
  ASSERT_TRUE(info.waitForFinished());
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Title:\\s+Documento Seguimiento Clientes\\n")));
  QProcess texto;
  texto.start("pdftotext", {pdf, "-"});
  ASSERT_TRUE(texto.waitForFinished());
  // Trimmed because pdftotext ends the page with a line break and a form feed.
  EXPECT_EQ(QString::fromUtf8(texto.readAllStandardOutput()).trimmed(), "Revisión en seis meses");
}

// Receives what the desktop would be asked to open.
class TEscritorio : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> abiertos;
 public slots:
  // Called by name through Qt's meta-object system, which needs Q_OBJECT, the slot and the .moc
  // included further down. Renaming it breaks the "Abrir" given to setUrlHandler without a compile
  // error.
  void Abrir(const QUrl& url) { abiertos << url; }
};

TEST(Editor, LinksOpenOnlyWebAndMailAfterConfirming) {
  struct Caso {
    const char* href;
    std::optional<Respuesta> respuesta;  // none: no question, a warning
    bool abierto;
  };
  // The scheme decides: web and mail addresses ask first and open only on Yes; a file, a bare path
  // or a script gets a warning and no question.
  const Caso casos[] = {
      {"https://example.com/cita", Respuesta::Si, true},
      {"http://example.com", Respuesta::No, false},
      {"mailto:optica@example.com", Respuesta::Si, true},
      {"file:///etc/passwd", std::nullopt, false},
      {"/usr/bin/xterm", std::nullopt, false},
      {"javascript:alert(1)", std::nullopt, false},
  };
  TEscritorio escritorio;
  // The file scheme is caught too, although it must never open: if the editor did pass such a link
  // on, it would be recorded here instead of reaching the real desktop.
  for (const char* esquema : {"http", "https", "mailto", "file"}) QDesktopServices::setUrlHandler(esquema, &escritorio, "Abrir");
  for (const Caso& c : casos) {
    escritorio.abiertos.clear();
    TRespondedorPrueba r;
    Ventana v;
    QTextCharFormat enlace;
    enlace.setAnchor(true);
    enlace.setAnchorHref(c.href);
    v.Editor()->textCursor().insertText("pulse aquí", enlace);
    QTextCursor dentro(v.Editor()->document());
    dentro.setPosition(3);
    // Takes the click point from a position inside the link text, so it does not depend on fonts
    // or margins.
    const QPoint p = v.Editor()->cursorRect(dentro).center();
    if (c.respuesta) r.Respuestas({*c.respuesta});
    // The viewport, not the text edit itself, is the widget that receives mouse events.
    QTest::mouseClick(v.Editor()->viewport(), Qt::LeftButton, {}, p);
    ASSERT_EQ(r.Mensajes().size(), 1u) << c.href;
    EXPECT_EQ(r.Mensajes()[0].tipo, c.respuesta ? TipoMensaje::Confirmar : TipoMensaje::Aviso) << c.href;
    EXPECT_EQ(escritorio.abiertos.size(), c.abierto ? 1 : 0) << c.href;
    if (c.abierto) {
      // value(0) gives an empty URL when the list is empty, so a failed size check above does not
      // turn into an out-of-range access.
      EXPECT_EQ(escritorio.abiertos.value(0), QUrl(c.href));
    }
  }
  // Qt keeps a pointer to the handler object, so the schemes must be released before escritorio is
  // destroyed.
  for (const char* esquema : {"http", "https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(esquema);
}

TEST(Editor, PictureGoesStraightIntoTheTextAndTheClipboardStays) {
  TRespondedorPrueba r;
  QTemporaryDir dir;
  QImage img(8, 6, QImage::Format_RGB32);
  img.fill(Qt::blue);
  const QString png = dir.filePath("foto.png");
  ASSERT_TRUE(img.save(png));
  // Starts like a JPEG but cannot be decoded, so the editor has to try reading the picture and not
  // rely on the name or the first bytes.
  const QString roto = EscribirFichero(dir, "rota.jpg", "\xFF\xD8\xFF no es una imagen");
  QApplication::clipboard()->setText("lo del usuario");
  Ventana v;
  v.Teclear("Foto: ");

  r.AlDialogo(ElegirFichero(roto));
  v.frame.findChild<QAction*>("mnuImagen")->trigger();
  EXPECT_TRUE(r.Contiene("no es una imagen que se pueda leer"));
  EXPECT_EQ(v.Editor()->toPlainText(), "Foto: ");

  r.AlDialogo(ElegirFichero(png));
  v.frame.findChild<QAction*>("mnuImagen")->trigger();
  // The picture must not travel through the clipboard, which would lose what the user had copied.
  EXPECT_EQ(QApplication::clipboard()->text(), "lo del usuario");
  QTextCursor c(v.Editor()->document());
  // A picture takes up one character. "Foto: " fills 0 to 5, the picture is character 6, and a
  // cursor at 7 reads its format.
  c.setPosition(7);
  ASSERT_TRUE(c.charFormat().isImageFormat());
  EXPECT_EQ(c.charFormat().toImageFormat().width(), 8);
  // It is kept in the RTF.
  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(Rtf::Escribir(*v.Editor()->document()), leido));
  QTextCursor l(&leido);
  l.setPosition(7);
  EXPECT_TRUE(l.charFormat().isImageFormat());
}

TEST(Editor, FindSaysWhenTheTextIsNotThere) {
  struct Caso {
    const char* buscado;
    bool hallado;
  };
  for (const Caso& c : {Caso{"dos", true}, Caso{"cuatro", false}}) {
    TRespondedorPrueba r;
    Ventana v;
    v.Teclear("uno dos tres");
    // Typing leaves the cursor at the end; from there a forward search would have nothing left to
    // look at.
    QTest::keyClick(v.Editor(), Qt::Key_Home);
    r.AlDialogo([&c](QDialog* d) {
      d->findChild<QLineEdit*>("Buscado")->setText(c.buscado);
      return int(QDialog::Accepted);
    });
    v.Pulsar("btnBuscar");
    // A match is left selected; a failed search selects nothing and shows one message with the
    // text looked for.
    EXPECT_EQ(v.Editor()->textCursor().selectedText(), c.hallado ? c.buscado : "");
    EXPECT_EQ(r.Textos(), c.hallado ? QStringList{} : QStringList{QStringLiteral("Text \"%1\" not found.").arg(c.buscado)});
  }
}

TEST(Editor, ReplaceChangesEveryOccurrence) {
  TRespondedorPrueba r;
  Ventana v;
  v.Teclear("ojo derecho, ojo izquierdo");
  r.AlDialogo([](QDialog* d) {
    d->findChild<QLineEdit*>("Buscado")->setText("ojo");
    // Shorter than what it replaces, so the second match moves one place once the first is
    // changed. The replacement must cope with that shift.
    d->findChild<QLineEdit*>("Reemplazo")->setText("OD");
    return int(QDialog::Accepted);
  });
  v.frame.findChild<QAction*>("mnuReemplazar")->trigger();
  EXPECT_EQ(v.Editor()->toPlainText(), "OD derecho, OD izquierdo");
}

TEST(Editor, ColourMenusHaveSeventeenNamedEntries) {
  TRespondedorPrueba r;
  Ventana v;
  for (const char* nombre : {"mnuColor", "mnuFondo"}) {
    auto* menu = v.frame.findChild<QMenu*>(nombre);
    ASSERT_NE(menu, nullptr);
    QStringList nombres;
    for (QAction* a : menu->actions()) nombres << a->text();
    EXPECT_EQ(nombres, (QStringList{"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray", "Silver", "Red",
                                    "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White", "Automatic"}));
  }
  v.Teclear("rojo");
  QTest::keyClick(v.Editor(), Qt::Key_Home, Qt::ShiftModifier);
  auto* color = v.frame.findChild<QMenu*>("mnuColor");
  // Entry 9 in the order checked above is "Red"; the indexes here depend on that order.
  color->actions()[9]->trigger();
  QTextCursor c(v.Editor()->document());
  c.setPosition(2);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));
  // The tick is brought up to date when the menu is about to open. The signal stands in for
  // opening it, which would block on a popup.
  emit color->aboutToShow();
  EXPECT_TRUE(color->actions()[9]->isChecked());
  color->actions()[16]->trigger();  // automatic: no colour of its own
  c.setPosition(2);
  // Automatic has to remove the colour and not set black, so that the text has no foreground brush
  // at all.
  EXPECT_EQ(c.charFormat().foreground().style(), Qt::NoBrush);
}

TEST(Editor, ParagraphWaitsForItsDialogAndObjectsStayDisabled) {
  TRespondedorPrueba r;
  // The services are shared by the whole program, so they are emptied first: a handler registered
  // elsewhere would leave the command enabled.
  VaciarAperturas();
  Ventana v;
  QAction* parrafo = v.Accion("mnuParrafo");
  EXPECT_FALSE(parrafo->isEnabled());
  // Stands in for the paragraph dialog: it changes the format it is given, and true means
  // accepted, so the editor applies it to the current paragraph.
  Servicios().Marketing.EditarParrafo = [](QWidget*, QTextBlockFormat& f) {
    f.setAlignment(Qt::AlignRight);
    return true;
  };
  EXPECT_TRUE(parrafo->isEnabled());
  v.Teclear("derecha");
  parrafo->trigger();
  EXPECT_TRUE(v.Editor()->textCursor().blockFormat().alignment() & Qt::AlignRight);
  EXPECT_TRUE(v.Accion("btnAlineacionDerecha")->isChecked());
  // Emptying again must disable the command in a frame that is already open, and it keeps this
  // handler from reaching other tests.
  VaciarAperturas();
  EXPECT_FALSE(parrafo->isEnabled());
  EXPECT_FALSE(v.Accion("mnuObjeto")->isEnabled());
  EXPECT_FALSE(v.Accion("mnuPropiedadesObjeto")->isEnabled());
  for (const char* siempre : {"btnSuperindice", "btnSubindice"}) EXPECT_TRUE(v.Accion(siempre)->isEnabled());
  EXPECT_TRUE(v.frame.findChild<QToolButton*>("btnFondo")->isEnabled());
}

TEST(Editor, PasteSpecialOffersPlainOrFormattedText) {
  for (const bool sinFormato : {true, false}) {
    TRespondedorPrueba r;
    // Not deleted here, because the clipboard takes ownership in setMimeData.
    auto* datos = new QMimeData;
    datos->setHtml("<b>fuerte</b>");
    datos->setText("fuerte");
    QApplication::clipboard()->setMimeData(datos);
    Ventana v;
    r.AlDialogo([sinFormato](QDialog* d) {
      d->findChild<QRadioButton*>(sinFormato ? "SinFormato" : "ConFormato")->setChecked(true);
      return int(QDialog::Accepted);
    });
    v.frame.findChild<QAction*>("mnuPegadoEspecial")->trigger();
    EXPECT_EQ(v.Editor()->toPlainText(), "fuerte");
    // The clipboard holds both forms of the same word, so the text cannot tell the options apart;
    // only the bold shows which one was pasted.
    EXPECT_EQ(v.Negrita(2), !sinFormato);
  }
}

}  // namespace

#include "test_Editor.moc"

// A letter written in a word processor keeps its letterhead when its body is edited and saved;
// the status bar says the text has one it does not show. "Nuevo" starts without it.
TEST(Editor, ALetterheadIsKeptThroughEditingAndNewDropsIt) {
  QFile carta(QStringLiteral(LENTORA_SOURCE_DIR "/tests/rtf/datos/lo_cabecera.rtf"));
  ASSERT_TRUE(carta.open(QIODevice::ReadOnly));
  const QByteArray original = carta.readAll();
  TRespondedorPrueba r;
  Datos d;
  d.cds.Edit();
  // Latin-1 maps each byte to one character and back, so the stored document can be compared byte
  // for byte with the file later on.
  d.cds.FieldByName("NOTAS")->SetAsString(QString::fromLatin1(original));
  d.cds.Post();
  Ventana v;
  v.frame.SetDataSource(&d.ds, "NOTAS");
  EXPECT_EQ(v.Editor()->toPlainText(), "Cuerpo de la carta.");
  auto* aviso = v.frame.findChild<QLabel*>("AvisoCabeceras");
  ASSERT_NE(aviso, nullptr);
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_TRUE(aviso->text().contains(u"encabezado o pie de página"_qs));

  QTest::keyClick(v.Editor(), Qt::Key_End, Qt::ControlModifier);
  v.Teclear(" Firmado.");
  d.ds.UpdateRecord();
  d.cds.Post();
  const QByteArray guardado = d.cds.FieldByName("NOTAS")->AsString().toLatin1();
  EXPECT_EQ(d.Texto(), "Cuerpo de la carta. Firmado.");
  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(guardado, leido));
  const QByteArrayList cabeceras = Rtf::Cabeceras(leido);
  ASSERT_EQ(cabeceras.size(), 2);
  // The groups must appear in the original exactly as they are: they are carried along untouched,
  // not rebuilt from what the editor understood of them.
  for (const QByteArray& grupo : cabeceras) EXPECT_TRUE(original.contains(grupo)) << grupo.constData();
  EXPECT_TRUE(cabeceras[0].contains("Calle Mayor 1"));

  v.Pulsar("btnNuevo");
  // The edited text has already been taken into the row, so New has nothing to ask about.
  EXPECT_TRUE(r.Mensajes().empty());
  EXPECT_FALSE(aviso->isVisible());
  v.Teclear("otra");
  d.ds.UpdateRecord();
  d.cds.Post();
  QTextDocument nuevo;
  ASSERT_TRUE(Rtf::Leer(d.cds.FieldByName("NOTAS")->AsString().toLatin1(), nuevo));
  EXPECT_EQ(nuevo.toPlainText(), "otra");
  // Dropping the letterhead has to reach the saved column as well, not just hide the notice in the
  // status bar.
  EXPECT_TRUE(Rtf::Cabeceras(nuevo).isEmpty());
}
