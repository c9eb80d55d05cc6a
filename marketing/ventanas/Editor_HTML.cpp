/*
 * Provides a rich-text HTML editor: a QTextEdit subclass under two rows of tool buttons. Format
 * buttons merge a small change into the text at the cursor or the selection. Changes to the whole
 * document (clear, load, background colour, embedding of pictures) go through CargarHTML, which
 * replaces the content and drops the undo history. The font family list is shared by position: the
 * combo box rows, the default font and the format display rely on the same indexes. Inicializar
 * has to run before use, since it fills that box and sets the default font.
 */
#include "marketing/ventanas/Editor_HTML.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Mensaje.h"
#include "marketing/EMails.h"
#include "platform/Ficheros.h"

TEditorHTML::TEditorHTML(QWidget* parent) : QTextEdit(parent) {
  setObjectName(QStringLiteral("WebBrowser"));
  setAcceptRichText(true);
  setTabChangesFocus(false);
}

// Decodes pictures held inside the HTML as data URLs; anything else, or data that is not a
// readable image, goes to the base class. For data:image/png;base64,XXXX the part after the first
// comma is percent-decoded (%2B becomes +), then base64-decoded, and the format is detected from
// the bytes, not from the declared type.
QVariant TEditorHTML::loadResource(int type, const QUrl& nombre) {
  if (type == QTextDocument::ImageResource && nombre.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
    const QString texto = nombre.toString(QUrl::FullyEncoded);
    const qsizetype coma = texto.indexOf(QLatin1Char(','));
    if (coma > 0) {
      QImage imagen;
      if (imagen.loadFromData(QByteArray::fromBase64(QByteArray::fromPercentEncoding(texto.mid(coma + 1).toLatin1()))))
        return imagen;
    }
  }
  return QTextEdit::loadResource(type, nombre);
}

bool TEditorHTML::TeclaFormato(const QKeyEvent* e) {
  // The keypad flag is ignored, but another modifier makes the test fail: Ctrl+B matches,
  // Ctrl+Shift+B does not.
  return (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
         (e->key() == Qt::Key_B || e->key() == Qt::Key_I || e->key() == Qt::Key_U);
}

// Accepting the ShortcutOverride makes Qt send the key to this widget as a normal key press, even
// if the window has a shortcut on the same keys. Without it keyPressEvent might not see the
// combination.
bool TEditorHTML::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && TeclaFormato(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QTextEdit::event(e);
}

void TEditorHTML::keyPressEvent(QKeyEvent* e) {
  if (TeclaFormato(e) && AlFormatoTeclado) {
    AlFormatoTeclado(e->key());
    e->accept();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

// The order matters: positions are used as combo box rows, and entry 10 (Verdana) is the default
// in Inicializar and CargarHTML. Inserting a family before it changes the default unless both are
// adjusted.
const QStringList& TframEditor_HTML::Familias() {
  static const QStringList f{
      QStringLiteral("Georgia, serif"),
      QStringLiteral("\"Palatino Linotype\", \"Book Antiqua\", Palatino, serif"),
      QStringLiteral("\"Times New Roman\", Times, serif"),
      QStringLiteral("Arial, Helvetica, sans-serif"),
      QStringLiteral("\"Arial Black\", Gadget, sans-serif"),
      QStringLiteral("\"Comic Sans MS\", cursive, sans-serif"),
      QStringLiteral("Impact, Charcoal, sans-serif"),
      QStringLiteral("\"Lucida Sans Unicode\", \"Lucida Grande\", sans-serif"),
      QStringLiteral("Tahoma, Geneva, sans-serif"),
      QStringLiteral("\"Trebuchet MS\", Helvetica, sans-serif"),
      QStringLiteral("Verdana, Geneva, sans-serif"),
      QStringLiteral("\"Courier New\", Courier, monospace"),
      QStringLiteral("\"Lucida Console\", Monaco, monospace")};
  return f;
}

// Turns an HTML font size into points, clamping first: 4 gives 14, 0 gives 8 and 9 gives 36.
int TframEditor_HTML::PuntosTamano(int tamano) {
  static const int puntos[] = {8, 10, 12, 14, 18, 24, 36};
  return puntos[qBound(1, tamano, 7) - 1];
}

namespace {
// Splits a CSS family list into bare names, as setFontFamilies expects them without quotes. The
// Courier New entry becomes Courier New, Courier, monospace; empty parts are dropped.
QStringList ListaFamilias(const QString& lista) {
  QStringList r;
  for (QString f : lista.split(QLatin1Char(','))) {
    f = f.trimmed();
    f.remove(QLatin1Char('"'));
    if (!f.isEmpty()) r << f;
  }
  return r;
}
}  // namespace

QToolButton* TframEditor_HTML::Boton(const char* nombre, const QString& hint, const QString& icono, const QString& texto) {
  auto* b = new QToolButton(this);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setToolTip(hint);
  b->setFocusPolicy(Qt::NoFocus);  // the document keeps the focus and its selection
  b->setIcon(QIcon::fromTheme(icono));
  b->setText(texto.isEmpty() ? hint : texto);
  // A theme without this icon, or an empty icon name, leaves a null icon; the button then shows
  // its text, which falls back to the hint.
  b->setToolButtonStyle(b->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  return b;
}

TframEditor_HTML::TframEditor_HTML(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmEditor_HTML"));
  WebBrowser = new TEditorHTML(this);
  btnVaciar = Boton("btnVaciar", _("Vaciar Documento"), QStringLiteral("document-new"));
  btnCargar = Boton("btnCargar", _("Cargar Archivo HTML"), QStringLiteral("document-open"));
  btnExportar = Boton("btnExportar", _("Exportar Archivo HTML"), QStringLiteral("document-save-as"));
  btnImprimir = Boton("btnImprimir", _("Imprimir"), QStringLiteral("document-print"));
  btnFondo_Color = Boton("btnFondo_Color", _("Establecer Color de Fondo"), QStringLiteral("color-fill"));
  btnDeshacer = Boton("btnDeshacer", _("Deshacer"), QStringLiteral("edit-undo"));
  btnRehacer = Boton("btnRehacer", _("Rehacer"), QStringLiteral("edit-redo"));
  btnCortar = Boton("btnCortar", _("Cortar"), QStringLiteral("edit-cut"));
  btnCopiar = Boton("btnCopiar", _("Copiar"), QStringLiteral("edit-copy"));
  btnPegar = Boton("btnPegar", _("Pegar"), QStringLiteral("edit-paste"));
  btnNegrita = Boton("btnNegrita", _("Negrita"), QStringLiteral("format-text-bold"), QStringLiteral("N"));
  btnItalica = Boton("btnItalica", _("Itálica"), QStringLiteral("format-text-italic"), QStringLiteral("K"));
  btnSubratllado = Boton("btnSubratllado", _("Subrayado"), QStringLiteral("format-text-underline"), QStringLiteral("S"));
  btnTachado = Boton("btnTachado", _("Tachado"), QStringLiteral("format-text-strikethrough"), QStringLiteral("T"));
  btnAlineacion_Izquierda = Boton("btnAlineacion_Izquierda", _("Alinear a la Izquierda"), QStringLiteral("format-justify-left"));
  btnAlineacion_Centrada = Boton("btnAlineacion_Centrada", _("Centrar"), QStringLiteral("format-justify-center"));
  btnAlineacion_Derecha = Boton("btnAlineacion_Derecha", _("Alinear a la Derecha"), QStringLiteral("format-justify-right"));
  btnAlineacion_Completa = Boton("btnAlineacion_Completa", _("Justificar"), QStringLiteral("format-justify-fill"));
  btnSuperIndice = Boton("btnSuperIndice", _("Superíndice"), QString(), QStringLiteral("x²"));
  btnSubindice = Boton("btnSubindice", _("Subíndice"), QString(), QStringLiteral("x₂"));
  btnIndentar = Boton("btnIndentar", _("Indentación Derecha"), QStringLiteral("format-indent-more"));
  btnDesindentar = Boton("btnDesindentar", _("Indentación Izquierda"), QStringLiteral("format-indent-less"));
  btnLista = Boton("btnLista", _("Insertar una Lista"), QStringLiteral("format-list-unordered"));
  btnListaOrdenada = Boton("btnListaOrdenada", _("Insertar una Lista Ordenada"), QStringLiteral("format-list-ordered"));
  btnLineaHorizontal = Boton("btnLineaHorizontal", _("Linea Horizontal"), QString(), QStringLiteral("—"));
  btnImagen = Boton("btnImagen", _("Añadir Imagen"), QStringLiteral("insert-image"));
  btnHiperenlace = Boton("btnHiperenlace", _("Añadir Hipervínculo"), QStringLiteral("insert-link"));
  txtFuente_Color = Boton("txtFuente_Color", _("Color del Texto"), QStringLiteral("format-text-color"), QStringLiteral("A"));
  btnTexto_ColorFondo = Boton("btnTexto_ColorFondo", _("Color de Fondo del Texto Seleccionado"),
                              QStringLiteral("format-fill-color"));
  txtFuente_Tipo = new QComboBox(this);
  txtFuente_Tipo->setObjectName(QStringLiteral("txtFuente_Tipo"));
  txtFuente_Tipo->setFocusPolicy(Qt::ClickFocus);
  txtFuente_Tamano = new QSpinBox(this);
  txtFuente_Tamano->setObjectName(QStringLiteral("txtFuente_Tamano"));
  txtFuente_Tamano->setRange(1, 7);
  // Matches the size CargarHTML gives the default font, and is set before valueChanged is
  // connected, so it formats nothing.
  txtFuente_Tamano->setValue(4);
  txtFuente_Tamano->setToolTip(_("Tamaño de la Fuente"));

  auto* fila1 = new QHBoxLayout;
  auto* fila2 = new QHBoxLayout;
  for (QToolButton* b : {btnVaciar, btnCargar, btnExportar, btnImprimir, btnFondo_Color, btnDeshacer, btnRehacer, btnCortar,
                         btnCopiar, btnPegar, btnImagen, btnHiperenlace, btnLineaHorizontal})
    fila1->addWidget(b);
  fila1->addStretch();
  fila2->addWidget(txtFuente_Tipo);
  fila2->addWidget(txtFuente_Tamano);
  for (QToolButton* b : {txtFuente_Color, btnTexto_ColorFondo, btnNegrita, btnItalica, btnSubratllado, btnTachado,
                         btnAlineacion_Izquierda, btnAlineacion_Centrada, btnAlineacion_Derecha, btnAlineacion_Completa,
                         btnSuperIndice, btnSubindice, btnIndentar, btnDesindentar, btnLista, btnListaOrdenada})
    fila2->addWidget(b);
  fila2->addStretch();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addLayout(fila1);
  l->addLayout(fila2);
  l->addWidget(WebBrowser, 1);

  // Common path of the toolbar: the action runs inside EjecutarProtegido and the focus then goes
  // back to the document, which matters after a dialog.
  auto conectar = [this](QToolButton* b, std::function<void()> f) {
    connect(b, &QToolButton::clicked, this, [this, f = std::move(f)] {
      EjecutarProtegido(f);
      WebBrowser->setFocus();
    });
  };
  // Toggles by the format at the cursor, and the whole selection gets the one result. A weight
  // over Normal counts as bold, so semi-bold text turns normal on the first click.
  conectar(btnNegrita, [this] {
    Formato([this](QTextCharFormat& c) {
      c.setFontWeight(WebBrowser->currentCharFormat().fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
  });
  conectar(btnItalica, [this] { Formato([this](QTextCharFormat& c) { c.setFontItalic(!WebBrowser->fontItalic()); }); });
  conectar(btnSubratllado,
           [this] { Formato([this](QTextCharFormat& c) { c.setFontUnderline(!WebBrowser->fontUnderline()); }); });
  conectar(btnTachado, [this] {
    Formato([this](QTextCharFormat& c) { c.setFontStrikeOut(!WebBrowser->currentCharFormat().fontStrikeOut()); });
  });
  // AlignAbsolute keeps left as left in right-to-left paragraphs, where Qt would otherwise mirror
  // it.
  conectar(btnAlineacion_Izquierda, [this] { Alinear(Qt::AlignLeft | Qt::AlignAbsolute); });
  conectar(btnAlineacion_Centrada, [this] { Alinear(Qt::AlignHCenter); });
  conectar(btnAlineacion_Derecha, [this] { Alinear(Qt::AlignRight | Qt::AlignAbsolute); });
  conectar(btnAlineacion_Completa, [this] { Alinear(Qt::AlignJustify); });
  conectar(btnSuperIndice, [this] { AlternarVertical(QTextCharFormat::AlignSuperScript); });
  conectar(btnSubindice, [this] { AlternarVertical(QTextCharFormat::AlignSubScript); });
  conectar(btnIndentar, [this] { Sangrar(1); });
  conectar(btnDesindentar, [this] { Sangrar(-1); });
  conectar(btnLista, [this] { Lista(QTextListFormat::ListDisc); });
  conectar(btnListaOrdenada, [this] { Lista(QTextListFormat::ListDecimal); });
  conectar(btnLineaHorizontal, [this] { WebBrowser->textCursor().insertHtml(QStringLiteral("<hr />")); });
  conectar(btnCortar, [this] { WebBrowser->cut(); });
  conectar(btnCopiar, [this] { WebBrowser->copy(); });
  conectar(btnPegar, [this] { WebBrowser->paste(); });
  conectar(btnDeshacer, [this] { WebBrowser->undo(); });
  conectar(btnRehacer, [this] { WebBrowser->redo(); });
  conectar(btnImagen, [this] { btnImagenClick(); });
  conectar(btnHiperenlace, [this] { btnHiperenlaceClick(); });
  conectar(btnImprimir, [this] { btnImprimirClick(); });
  conectar(txtFuente_Color, [this] {
    const QColor c = ElegirColor(WebBrowser->textColor());
    if (c.isValid()) Formato([&](QTextCharFormat& f) { f.setForeground(c); });
  });
  conectar(btnTexto_ColorFondo, [this] {
    const QColor c = ElegirColor(Qt::white);
    if (c.isValid()) Formato([&](QTextCharFormat& f) { f.setBackground(c); });
  });
  conectar(btnVaciar, [this] { btnVaciarClick(); });
  conectar(btnCargar, [this] { btnCargarClick(); });
  conectar(btnExportar, [this] { btnExportarClick(); });
  conectar(btnFondo_Color, [this] { btnFondo_ColorClick(); });
  // activated comes from a user's choice, not from setCurrentIndex, so showing the current format
  // does not write a format back.
  connect(txtFuente_Tipo, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= Familias().size()) return;
    const QStringList familias = ListaFamilias(Familias().at(i));
    Formato([&](QTextCharFormat& c) { c.setFontFamilies(familias); });
    WebBrowser->setFocus();
  });
  connect(txtFuente_Tamano, &QSpinBox::valueChanged, this, [this](int v) {
    if (txtFuente_Tamano->signalsBlocked()) return;
    Formato([&](QTextCharFormat& c) { c.setFontPointSize(PuntosTamano(v)); });
  });
  WebBrowser->AlFormatoTeclado = [this](int tecla) {
    QToolButton* b = tecla == Qt::Key_B ? btnNegrita : tecla == Qt::Key_I ? btnItalica : btnSubratllado;
    b->click();
  };
  connect(WebBrowser, &QTextEdit::currentCharFormatChanged, this, [this] { MostrarFormatoActual(); });
}

// Clearing the box first lets this be called again without doubling the rows. Rows show the first
// name of each list, so row 10 reads Verdana.
void TframEditor_HTML::Inicializar() {
  {
    const QSignalBlocker b(txtFuente_Tipo);
    txtFuente_Tipo->clear();
    for (const QString& f : Familias()) txtFuente_Tipo->addItem(ListaFamilias(f).value(0));
    txtFuente_Tipo->setCurrentIndex(10);
  }
  CargarHTML(QString());
}

// Replaces the whole document; empty HTML leaves a blank one. Cursor position and undo history are
// lost, also for callers that just rewrite the current content.
void TframEditor_HTML::CargarHTML(const QString& html, const QUrl& base) {
  QTextDocument* d = WebBrowser->document();
  d->clear();
  // Set before the HTML so that relative picture paths can be resolved while it loads.
  d->setBaseUrl(base);
  // Verdana at 14 points applies where the HTML names no font of its own. The index and size match
  // those in Inicializar and the size box.
  QFont fuente(ListaFamilias(Familias().at(10)));
  fuente.setPointSize(PuntosTamano(4));
  d->setDefaultFont(fuente);
  if (!html.isEmpty()) WebBrowser->setHtml(html);
  // The new document has no history: an undo does not bring back the previous one.
  d->clearUndoRedoStacks();
  d->setModified(false);
  WebBrowser->moveCursor(QTextCursor::Start);
}

QString TframEditor_HTML::ObtenerTexto() const { return WebBrowser->toPlainText(); }

// Cuts what Qt writes before the html element, such as the doctype; the result is empty if there
// is no such element.
QString TframEditor_HTML::ObtenerHTML() const {
  const QString html = WebBrowser->toHtml();
  const qsizetype p = html.indexOf(QLatin1String("<html"), 0, Qt::CaseInsensitive);
  return p < 0 ? QString() : html.mid(p);
}

// Reloads only when embedding changed something, so a document without pictures to embed keeps its
// undo history and cursor. The base address is passed on for paths that are still relative.
void TframEditor_HTML::IncrustarImagenes() {
  const QString antes = WebBrowser->toHtml();
  const QString despues = IncrustarImagenesHTML(antes);
  if (despues != antes) CargarHTML(despues, WebBrowser->document()->baseUrl());
}

// The format starts empty and carries just what `cambio` sets, so merging leaves other properties
// alone: making a two-coloured selection bold keeps both colours.
void TframEditor_HTML::Formato(const std::function<void(QTextCharFormat&)>& cambio) {
  QTextCharFormat f;
  cambio(f);
  // On a selection it formats the selection; without one, what is typed next.
  WebBrowser->mergeCurrentCharFormat(f);
}

void TframEditor_HTML::Alinear(Qt::Alignment a) { WebBrowser->setAlignment(a); }

// A second click on the same button returns to the normal position; clicking superscript on
// subscript text switches directly, since the comparison is with the requested kind.
void TframEditor_HTML::AlternarVertical(QTextCharFormat::VerticalAlignment v) {
  const bool activo = WebBrowser->currentCharFormat().verticalAlignment() == v;
  Formato([&](QTextCharFormat& c) { c.setVerticalAlignment(activo ? QTextCharFormat::AlignNormal : v); });
}

// Inside a list the indent belongs to the list, so its other items move too, and 1 is the lowest
// level. Elsewhere the paragraph moves and stops at 0: one click left from 0 stays at 0.
void TframEditor_HTML::Sangrar(int delta) {
  QTextCursor c = WebBrowser->textCursor();
  if (QTextList* lista = c.currentList()) {
    QTextListFormat f = lista->format();
    f.setIndent(qMax(1, f.indent() + delta));
    lista->setFormat(f);
    return;
  }
  QTextBlockFormat b = c.blockFormat();
  b.setIndent(qMax(0, b.indent() + delta));
  c.setBlockFormat(b);
}

void TframEditor_HTML::Lista(QTextListFormat::Style estilo) {
  QTextCursor c = WebBrowser->textCursor();
  if (QTextList* lista = c.currentList(); lista && lista->format().style() == estilo) {
    // The same list again takes the paragraph out of it.
    QTextBlockFormat b;
    // Read before remove, because Qt deletes a list once its last item goes. An item at list level
    // 1 becomes a paragraph with indent 0, one at level 3 gets 2.
    b.setIndent(lista->format().indent() - 1);
    lista->remove(c.block());
    c.mergeBlockFormat(b);
    return;
  }
  c.createList(estilo);
}

// Finds the row whose first family equals the first one at the cursor. Text with no explicit
// family, or one outside the list, leaves the box showing what it had.
void TframEditor_HTML::MostrarFormatoActual() {
  const QTextCharFormat f = WebBrowser->currentCharFormat();
  const QStringList familias = f.fontFamilies().toStringList();
  if (!familias.isEmpty()) {
    for (int i = 0; i < Familias().size(); ++i)
      if (ListaFamilias(Familias().at(i)).value(0) == familias.value(0)) {
        const QSignalBlocker b(txtFuente_Tipo);
        txtFuente_Tipo->setCurrentIndex(i);
      }
  }
}

// Returns an invalid colour on cancel, and callers must test for it.
QColor TframEditor_HTML::ElegirColor(const QColor& inicial) {
  QColorDialog dlg(inicial, this);
  dlg.setObjectName(QStringLiteral("dlgColor"));
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return {};
  return dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor();
}

// Shared by load and export. The caller owns the dialog and holds it in a unique_ptr, so it is
// gone when the handler ends. The default suffix turns a typed name carta into carta.html.
QFileDialog* TframEditor_HTML::DialogoHTML(const QString& titulo, bool guardar) {
  auto* d = new QFileDialog(this, titulo);
  d->setObjectName(guardar ? QStringLiteral("dlgExportar") : QStringLiteral("dlgCargar"));
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d->setFileMode(guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d->setNameFilters({_("Documento HTML (*.html)"), _("Todos (*.*)")});
  d->setDefaultSuffix(QStringLiteral("html"));
  return d;
}

void TframEditor_HTML::btnVaciarClick() { CargarHTML(QString()); }

// The document is replaced after the file has been read, so a cancel or a file that cannot be
// opened leaves the text as it was.
void TframEditor_HTML::btnCargarClick() {
  std::unique_ptr<QFileDialog> d(DialogoHTML(_("Seleccione Documento HTML a cargar"), false));
  if (EjecutarModal(d.get()) != QDialog::Accepted || d->selectedFiles().isEmpty()) return;
  const QString fichero = d->selectedFiles().first();
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarAviso(_("No se puede leer el archivo") + QStringLiteral(": ") + fichero);
    return;
  }
  const QByteArray datos = f.readAll();
  TRelojEspera reloj;
  // The final slash makes the base a folder. With base /docs/ the picture logo.png resolves to
  // /docs/logo.png; without the slash, docs would be taken as a file name and dropped. UTF-8 is
  // what btnExportarClick writes.
  CargarHTML(QString::fromUtf8(datos), QUrl::fromLocalFile(QFileInfo(fichero).absolutePath() + QLatin1Char('/')));
}

void TframEditor_HTML::btnExportarClick() {
  std::unique_ptr<QFileDialog> d(DialogoHTML(_("Exportar a Documento HTML"), true));
  if (EjecutarModal(d.get()) != QDialog::Accepted || d->selectedFiles().isEmpty()) return;
  const QString fichero = d->selectedFiles().first();
  {
    TRelojEspera reloj;
    // Works on the editor's own document, so after an export that embedded pictures the user goes
    // on editing the embedded version, with no undo history.
    IncrustarImagenes();
    if (!Plataforma::GuardarBytes(fichero, ObtenerHTML().toUtf8())) {
      MostrarError(_("No se puede guardar el archivo") + QStringLiteral(": ") + fichero);
      return;
    }
  }
  MostrarInformacion(_("Documento Guardado"));
}

void TframEditor_HTML::btnFondo_ColorClick() {
  const QColor c = ElegirColor(Qt::white);
  if (!c.isValid()) return;
  TRelojEspera reloj;
  // The colour is put into the HTML text and the document loaded again, which clears the undo
  // history.
  CargarHTML(ColorFondoHTML(WebBrowser->toHtml(), c), WebBrowser->document()->baseUrl());
}

void TframEditor_HTML::btnImagenClick() {
  QFileDialog d(this, _("Añadir Imagen"));
  d.setObjectName(QStringLiteral("dlgImagen"));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setNameFilters({_("Imágenes (*.jpg *.jpeg *.gif *.png *.bmp)"), _("Todos (*.*)")});
  if (EjecutarModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  const QString fichero = d.selectedFiles().first();
  // The filter also offers all files, so the picture is test-decoded instead of judged by its
  // extension.
  if (QImage(fichero).isNull()) {
    MostrarAviso(_("El archivo no es una imagen") + QStringLiteral(": ") + fichero);
    return;
  }
  QTextImageFormat img;
  // The document refers to the file by its URL; the bytes are embedded on export or when the
  // composer sends.
  img.setName(QUrl::fromLocalFile(fichero).toString());
  WebBrowser->textCursor().insertImage(img);
}

void TframEditor_HTML::btnHiperenlaceClick() {
  QDialog d(this);
  d.setObjectName(QStringLiteral("dlgHiperenlace"));
  d.setWindowTitle(_("Añadir Hipervínculo"));
  auto* url = new QLineEdit(&d);
  url->setObjectName(QStringLiteral("txtDireccion"));
  url->setText(QStringLiteral("http://"));
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  auto* f = new QFormLayout(&d);
  f->addRow(_("Dirección"), url);
  f->addRow(botones);
  connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  if (EjecutarModal(&d) != QDialog::Accepted) return;
  const QString destino = url->text().trimmed();
  if (destino.isEmpty() || destino == QLatin1String("http://")) return;
  QTextCursor c = WebBrowser->textCursor();
  QTextCharFormat enlace;
  enlace.setAnchor(true);
  enlace.setAnchorHref(destino);
  enlace.setForeground(QColor(0, 0, 238));
  enlace.setFontUnderline(true);
  if (c.hasSelection()) {
    c.mergeCharFormat(enlace);
  } else {
    c.insertText(destino, enlace);
    // Resets the typing format, or the text typed next would continue the link.
    WebBrowser->setCurrentCharFormat(QTextCharFormat());
  }
}

void TframEditor_HTML::btnImprimirClick() {
  // The dialog stores the user's choices in this printer, which print then uses; it is declared
  // first so that it outlives the dialog.
  QPrinter impresora;
  QPrintDialog d(&impresora, this);
  d.setObjectName(QStringLiteral("dlgImprimir"));
  if (EjecutarModal(&d) != QDialog::Accepted) return;
  WebBrowser->document()->print(&impresora);
}
