/*
 * Builds a rich-text editing frame: a text control with its ruler, command bars, menus and status
 * bar, all working on one QTextDocument that is read and written as RTF. The document can be bound
 * to a dataset column, where typing marks the column as pending and the RTF is written later, when
 * the focus leaves the text. Commands change the document, its signals call the refresh methods,
 * and those set the buttons, ruler and panels again; actualizando_ keeps that refresh from running
 * commands. Whole-text replacements go through SustituirSinAvisos so that they do not count as
 * edits. Commands that discard the text call ComprobarGuardar first and drop the pending mark
 * afterwards.
 */
#include "frame/forms/Editor.h"

#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "platform/Ficheros.h"
#include "rtf/Rtf.h"

namespace {

// Names of the undo kinds, for "Deshacer <kind>".
const char* const kTiposDeshacer[] = {"", "introducción", "borrado", "arrastrar y soltar", "cortar", "pegar"};

// rgb holds red, green and blue without an alpha byte. QColor(QRgb) ignores alpha and gives an
// opaque colour, so 0x800000 paints solid.
struct TColorMenu {
  const char* nombre;
  QRgb rgb;
};
// The 16 named colours; the 17th entry is the automatic colour.
const TColorMenu kColores[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},   {"Navy", 0x000080},
    {"Purple", 0x800080}, {"Teal", 0x008080},   {"Gray", 0x808080},  {"Silver", 0xC0C0C0},  {"Red", 0xFF0000},
    {"Lime", 0x00FF00},   {"Yellow", 0xFFFF00}, {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},
    {"White", 0xFFFFFF}};
// One more than the rows of kColores: index 16 stands for the automatic colour and has no row.
// Code that walks the 17 entries must test for kNumColores - 1 before it reads kColores[i].
constexpr int kNumColores = 17;

// Indents are kept in the document in pixels (96 per inch); the commands speak points.
constexpr qreal kPuntosPorPixel = 0.75;

// EsFiltroTexto recognises the second filter by its first word, "Text", so a translated or
// reworded filter here would turn plain-text saves into RTF unless the name ends in .txt.
const QString kFiltroTexto() {
  return QStringLiteral("Rich Text Files (*.RTF *.rtf);;Text Files (*.TXT *.txt)");
}

// A page header or footer read with the text is kept for the save but not shown: the status bar
// says so while the text has one.
void AvisarCabeceras(QStatusBar* barra, const QTextDocument& doc) {
  // The label is looked up by its object name, so the status bar itself remembers whether it
  // exists. It is created the first time a text needs it and from then on is only shown or hidden.
  auto* aviso = barra->findChild<QLabel*>(QStringLiteral("AvisoCabeceras"));
  const bool tiene = !Rtf::Cabeceras(doc).isEmpty();
  if (!aviso && !tiene) return;
  if (!aviso) {
    aviso = new QLabel(_("Con encabezado o pie de página (no se muestran; se conservan)"), barra);
    aviso->setObjectName(QStringLiteral("AvisoCabeceras"));
    barra->addPermanentWidget(aviso);
  }
  aviso->setVisible(tiene);
}

// Either sign is enough: "nota.txt" is written as plain text even with the RTF filter selected.
bool EsFiltroTexto(const QString& filtro, const QString& fichero) {
  return filtro.startsWith(QLatin1String("Text")) || fichero.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

QIcon Muestra(const QColor& color) {
  // A 20-pixel swatch framed in the menu-text colour.
  QPixmap p(20, 13);
  // A new QPixmap has undefined contents, so it is cleared before anything is drawn on it.
  p.fill(Qt::transparent);
  QPainter pintor(&p);
  pintor.setPen(QApplication::palette().color(QPalette::WindowText));
  pintor.setBrush(color);
  // A one-pixel outline reaches one pixel beyond the given width and height; with 20 by 13 the
  // rectangle is 19 by 12, and its right and bottom edges stay inside the swatch.
  pintor.drawRect(0, 0, p.width() - 1, p.height() - 1);
  return QIcon(p);
}

// Copies the pictures a fragment's text refers to from the document that held them.
void CopiarImagenes(const QTextDocument& origen, QTextDocument& destino) {
  // A fragment carries just the names of its pictures; their data are resources of the document it
  // came from. Without this copy a saved selection would refer to pictures that its own document
  // cannot find.
  for (QTextBlock b = destino.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      const QUrl nombre(f.toImageFormat().name());
      destino.addResource(QTextDocument::ImageResource, nombre, origen.resource(QTextDocument::ImageResource, nombre));
    }
}

}  // namespace

// --- text control ------------------------------------------------------------------------------

TEditorTexto::TEditorTexto(TframEditor* frame, QWidget* parent) : QTextEdit(parent), frame_(frame) {}

// The base class paints first, so that the guide lies over the text. The ruler may still be
// missing, because the frame creates this control before it; XGuia() gives -1 when no marker is
// being dragged.
void TEditorTexto::paintEvent(QPaintEvent* e) {
  QTextEdit::paintEvent(e);
  const int x = frame_->Regla() ? frame_->Regla()->XGuia() : -1;
  if (x < 0) return;
  // The dragged marker's guide line across the text.
  QPainter p(viewport());
  p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
  p.drawLine(x, 0, x, viewport()->height());
}

// Tells the frame what kind of change is coming, as an index into kTiposDeshacer, before the base
// class makes it. The undo step is added during that call and takes the kind in force, so it must
// be set before and put back to 0 after. Ctrl+V gives 5, "pegar".
void TEditorTexto::keyPressEvent(QKeyEvent* e) {
  int tipo = 0;
  // Cut is tested ahead of the plain Delete key because Shift+Delete is also a cut sequence on
  // some platforms. Return, Enter and Tab are named one by one since their text is a control
  // character, which isPrint() rejects. Arrows and other keys without text leave 0.
  if (e == QKeySequence::Cut) tipo = 4;
  else if (e == QKeySequence::Paste) tipo = 5;
  else if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) tipo = 2;
  else if (!e->text().isEmpty() && (e->text().at(0).isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab))
    tipo = 1;
  frame_->TipoCambio(tipo);
  QTextEdit::keyPressEvent(e);
  frame_->TipoCambio(0);
}

void TEditorTexto::mousePressEvent(QMouseEvent* e) {
  // Remembers the link under the press; another button stores an empty string. The release opens a
  // link only if it is the same one.
  enlacePulsado_ = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
  QTextEdit::mousePressEvent(e);
}

void TEditorTexto::mouseReleaseEvent(QMouseEvent* e) {
  // The base class goes first so that textCursor() below already shows the selection this gesture
  // left.
  QTextEdit::mouseReleaseEvent(e);
  const QString enlace = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
  // A click, not a selection dragged across a link.
  if (!enlace.isEmpty() && enlace == enlacePulsado_ && !textCursor().hasSelection()) frame_->AbrirEnlace(enlace);
  enlacePulsado_.clear();
}

void TEditorTexto::dropEvent(QDropEvent* e) {
  frame_->TipoCambio(3);
  QTextEdit::dropEvent(e);
  frame_->TipoCambio(0);
}

void TEditorTexto::contextMenuEvent(QContextMenuEvent* e) {
  // Shown in place of QTextEdit's standard menu, so that cut and paste from here pass through the
  // frame's actions and get their undo kind.
  if (frame_->mnuContexto_) frame_->mnuContexto_->exec(e->globalPos());
}

// QTextEdit comes here for pastes and for drops. With soloTexto_ set, the text takes the format at
// the cursor, and a source without text inserts nothing.
void TEditorTexto::insertFromMimeData(const QMimeData* source) {
  if (soloTexto_) {
    if (source->hasText()) textCursor().insertText(source->text());
    return;
  }
  QTextEdit::insertFromMimeData(source);
}

void TEditorTexto::PegarComoTexto() {
  // paste() calls insertFromMimeData before it returns, so the flag covers this one insertion and
  // later pastes keep their format.
  soloTexto_ = true;
  paste();
  soloTexto_ = false;
}

// --- ruler -------------------------------------------------------------------------------------

TReglaEditor::TReglaEditor(TframEditor* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  // paintEvent draws just lines and markers; the filled background is what wipes a marker from its
  // previous place.
  setAutoFillBackground(true);
}

QSize TReglaEditor::sizeHint() const { return QSize(200, 26); }

// Where the text begins, in ruler coordinates. The viewport is not an ancestor of the ruler, so
// the point travels through the frame, which contains both, as mapTo and mapFrom require. The
// document margin is added because the text starts after it.
int TReglaEditor::Origen() const {
  QTextEdit* e = frame_->Editor();
  const QPoint p = mapFrom(frame_, e->viewport()->mapTo(frame_, QPoint(0, 0)));
  return p.x() + int(e->document()->documentMargin());
}

int TReglaEditor::Fin() const {
  QTextEdit* e = frame_->Editor();
  const QPoint p = mapFrom(frame_, e->viewport()->mapTo(frame_, QPoint(e->viewport()->width(), 0)));
  return p.x() - int(e->document()->documentMargin());
}

// Takes pixels. primera and izquierda are both measured from Origen(), not from each other, and
// derecha is measured leftwards from Fin().
void TReglaEditor::Colocar(int primera, int izquierda, int derecha) {
  pos_[Primera] = primera;
  pos_[Izquierda] = izquierda;
  pos_[Derecha] = derecha;
  update();
}

// Gives the marker's left edge. The marker being dragged answers with the mouse position instead
// of pos_, which keeps the old place until Colocar is called.
int TReglaEditor::XMarcador(Marcador m) const {
  if (m == arrastre_) return xArrastre_;
  const int centro = m == Derecha ? Fin() - pos_[Derecha] : Origen() + pos_[m];
  return centro - kAnchoMarcador / 2;
}

// The centre of the dragged marker in the viewport's coordinates, so that the line over the text
// continues the one on the ruler. The result is -1 when nothing is dragged.
int TReglaEditor::XGuia() const {
  if (arrastre_ == Ninguno) return -1;
  QWidget* vista = frame_->Editor()->viewport();
  return vista->mapFrom(frame_, mapTo(frame_, QPoint(xArrastre_ + kAnchoMarcador / 2, 0))).x();
}

void TReglaEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int base = height() - 4;
  const QColor tinta = palette().color(QPalette::WindowText);
  p.setPen(tinta);
  p.drawLine(Origen(), base - 8, Fin(), base - 8);
  // Tab-stop marks.
  const int paso = std::max(8, int(frame_->Editor()->tabStopDistance()));
  // paso is kept at 8 or more just above; with a tab distance of 0 this loop would not advance.
  for (int x = Origen() + paso; x < Fin(); x += paso) p.drawLine(x, base - 11, x, base - 8);
  auto triangulo = [&](int x, bool haciaAbajo) {
    const int w = kAnchoMarcador;
    QPolygon t;
    if (haciaAbajo) t << QPoint(x, 1) << QPoint(x + w - 1, 1) << QPoint(x + w / 2, 7);
    else t << QPoint(x, base) << QPoint(x + w - 1, base) << QPoint(x + w / 2, base - 6);
    p.setBrush(palette().color(QPalette::Button));
    p.drawPolygon(t);
  };
  triangulo(XMarcador(Primera), true);
  triangulo(XMarcador(Izquierda), false);
  triangulo(XMarcador(Derecha), false);
  if (arrastre_ != Ninguno) {
    // Guide line of the marker being dragged.
    QPen guia(tinta, 1, Qt::DotLine);
    p.setPen(guia);
    p.drawLine(xArrastre_ + kAnchoMarcador / 2, 0, xArrastre_ + kAnchoMarcador / 2, height());
  }
}

void TReglaEditor::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  const int base = height() - 4;
  // The first-line marker hangs from the top; left and right stand on the bottom.
  for (Marcador m : {Primera, Izquierda, Derecha}) {
    const bool arriba = m == Primera;
    // At the suggested height of 26, base is 22: the first-line marker answers from y 0 to 8 and
    // the other two from 15 to 23. Markers that share the same x can therefore still be picked
    // apart. Where left and right overlap, left is tried first and wins.
    const QRect r(XMarcador(m), arriba ? 0 : base - 7, kAnchoMarcador, 9);
    if (r.contains(p)) {
      // Where inside the marker it was grabbed. Subtracted on each move, it stops the marker from
      // jumping: grabbed 3 pixels in, a mouse at 103 puts the edge at 100.
      desplazamiento_ = p.x() - r.x();
      xArrastre_ = r.x();
      arrastre_ = m;
      update();
      return;
    }
  }
}

void TReglaEditor::mouseMoveEvent(QMouseEvent* e) {
  if (arrastre_ == Ninguno) return;
  // The inner max keeps the upper limit from going below 0 on a ruler narrower than a marker,
  // since std::clamp is undefined when its limits are crossed.
  xArrastre_ = std::clamp(int(e->position().x()) - desplazamiento_, 0, std::max(0, width() - kAnchoMarcador));
  update();
  if (frame_->Editor()->viewport()) frame_->Editor()->viewport()->update();
}

void TReglaEditor::mouseReleaseEvent(QMouseEvent* e) {
  if (arrastre_ == Ninguno) return;
  // Takes the release point as the last position, in case no move event was delivered for it.
  mouseMoveEvent(e);
  const Marcador m = arrastre_;
  const int x = xArrastre_;
  // Cleared before Arrastrado, which ends by placing the markers again: while arrastre_ is set,
  // XMarcador would go on answering with the dragged position. Marker and position are saved in
  // locals first for that reason.
  arrastre_ = Ninguno;
  frame_->Arrastrado(m, x);
  update();
  frame_->Editor()->viewport()->update();
}

// --- frame -------------------------------------------------------------------------------------

TframEditor::TframEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmEditor"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);

  editor_ = new TEditorTexto(this, this);
  // A scroll bar that comes and goes narrows the page and lays a long text out twice.
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setObjectName(QStringLiteral("Editor"));
  editor_->setAcceptRichText(true);
  // Left and right margins of the formatting rectangle.
  editor_->document()->setDocumentMargin(6);
  // The text starts at the size box's first value.
  QFont base = editor_->document()->defaultFont();
  base.setPointSize(12);
  editor_->document()->setDefaultFont(base);

  formatBar_ = new QToolBar(this);
  formatBar_->setObjectName(QStringLiteral("FormatBar"));
  fontName_ = new QFontComboBox(formatBar_);
  fontName_->setObjectName(QStringLiteral("FontName"));
  fontSize_ = new QSpinBox(formatBar_);
  fontSize_->setObjectName(QStringLiteral("FontSize"));
  fontSize_->setRange(1, 1638);
  fontSize_->setValue(12);
  formatBar_->addWidget(fontName_);
  formatBar_->addWidget(fontSize_);

  speedBar_ = new QToolBar(this);
  speedBar_->setObjectName(QStringLiteral("SpeedBar1"));
  regla_ = new TReglaEditor(this, this);
  regla_->setObjectName(QStringLiteral("Ruler"));
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    panel_[i] = new QLabel(statusBar_);
    panel_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    statusBar_->addWidget(panel_[i], i == 0 ? 0 : 1);
  }

  l->addWidget(formatBar_);
  l->addWidget(speedBar_);
  l->addWidget(regla_);
  l->addWidget(editor_, 1);
  l->addWidget(statusBar_);

  // Menus.
  mnuArchivo_ = new QMenu(_("Archivo"), this);
  mnuEditar_ = new QMenu(_("Editar"), this);
  mnuInsertar_ = new QMenu(_("Insertar"), this);
  mnuFormato_ = new QMenu(_("Formato"), this);
  mnuArchivo_->setObjectName(QStringLiteral("mnuArchivo"));
  mnuEditar_->setObjectName(QStringLiteral("mnuEditar"));
  mnuInsertar_->setObjectName(QStringLiteral("mnuInsertar"));
  mnuFormato_->setObjectName(QStringLiteral("mnuFormato"));
  for (QMenu* m : {mnuArchivo_, mnuEditar_, mnuInsertar_, mnuFormato_}) {
    auto* b = new QToolButton(formatBar_);
    // mid(3) drops the "mnu" prefix, so "mnuArchivo" gives its button the name "btnArchivo".
    b->setObjectName(QStringLiteral("btn") + m->objectName().mid(3));
    b->setText(m->title());
    b->setMenu(m);
    b->setPopupMode(QToolButton::InstantPopup);
    formatBar_->addWidget(b);
  }


  // Command bar.
  auto boton = [this](QAction* a) {
    speedBar_->addAction(a);
    return a;
  };
  auto conmutable = [](QAction* a) {
    a->setCheckable(true);
    return a;
  };
  // A checkable action has already switched when triggered arrives, so isChecked() is the state
  // the user wants, not the one being left. The other toggles below rely on the same order.
  actNegrita_ = boton(conmutable(Accion("btnNegrita", _("Negrita"), _("Negrita"), [this] {
    FormatoCaracter([this](QTextCharFormat& f) { f.setFontWeight(actNegrita_->isChecked() ? QFont::Bold : QFont::Normal); });
  })));
  actItalica_ = boton(conmutable(Accion("btnItalica", _("Italica"), _("Italica"), [this] {
    FormatoCaracter([this](QTextCharFormat& f) { f.setFontItalic(actItalica_->isChecked()); });
  })));
  actSubrayado_ = conmutable(Accion("actSubrayado", _("Subrayado"), _("Subrayado"), [this] {
    FormatoCaracter([this](QTextCharFormat& f) { f.setFontUnderline(actSubrayado_->isChecked()); });
  }));
  // The rich-edit control's own key for underline; the command has no button.
  actSubrayado_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  actSubrayado_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // No bar or menu holds this action, so the frame must own it for the key to work. The context
  // set above limits the key to moments when the focus is in the frame or one of its children.
  addAction(actSubrayado_);

  mnuColor_ = MenuColores("mnuColor", false);
  mnuFondo_ = MenuColores("mnuFondo", true);
  for (auto [menu, nombre, texto] : {std::tuple{mnuColor_, "btnColor", _("Color")}, std::tuple{mnuFondo_, "btnFondo", _("Fondo")}}) {
    auto* b = new QToolButton(speedBar_);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setStatusTip(texto);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    speedBar_->addWidget(b);
  }

  auto* grupoAlineacion = new QActionGroup(this);
  auto alineacion = [&](const char* nombre, const QString& texto, int tag) {
    QAction* a = boton(conmutable(Accion(nombre, texto, texto, nullptr)));
    a->setData(tag);
    grupoAlineacion->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] {
      if (actualizando_) return;
      // Tags: left 0, right 1, centre 2.
      const Qt::Alignment al = tag == 1 ? Qt::AlignRight : tag == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
      // AlignAbsolute keeps left as left in right-to-left paragraphs, where Qt would otherwise
      // mirror it.
      editor_->setAlignment(al | Qt::AlignAbsolute);
      Enfocar();
    });
    return a;
  };
  actIzquierda_ = alineacion("btnAlineacionIzquierda", _("Alineación izquierda"), 0);
  actCentrar_ = alineacion("btnCentrar", _("Centrar"), 2);
  actDerecha_ = alineacion("btnAlineacionDerecha", _("Alineación derecha"), 1);
  auto desplazamiento = [this] {
    FormatoCaracter([this](QTextCharFormat& f) {
      f.setVerticalAlignment(actSuper_->isChecked()  ? QTextCharFormat::AlignSuperScript
                             : actSub_->isChecked() ? QTextCharFormat::AlignSubScript
                                                    : QTextCharFormat::AlignNormal);
    });
  };
  actSuper_ = boton(conmutable(Accion("btnSuperindice", _("Superíndice"), _("Superíndice"), [this, desplazamiento] {
    // The two exclude each other but both may be off, so each one unchecks the other by hand.
    // setChecked() does not emit triggered, so the other command does not run; it must come before
    // desplazamiento(), which reads both buttons.
    if (actSuper_->isChecked()) actSub_->setChecked(false);
    desplazamiento();
  })));
  actSub_ = boton(conmutable(Accion("btnSubindice", _("Subíndice"), _("Subíndice"), [this, desplazamiento] {
    if (actSub_->isChecked()) actSuper_->setChecked(false);
    desplazamiento();
  })));
  actVinetas_ = boton(conmutable(Accion("btnVinetas", _("Viñetas"), _("Viñetas"), [this] {
    QTextCursor c = editor_->textCursor();
    // The edit block turns the whole change, however many paragraphs it touches, into one step for
    // the user to undo.
    c.beginEditBlock();
    if (actVinetas_->isChecked()) {
      if (!c.currentList()) c.createList(QTextListFormat::ListDisc);
    } else if (QTextList* lista = c.currentList()) {
      for (QTextBlock b = editor_->document()->findBlock(c.selectionStart()); b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
        lista->remove(b);
      QTextBlockFormat bf = c.blockFormat();
      // Taking a paragraph out of a list passes the list's indent on to the paragraph; without
      // this reset the text would lose its bullet and stay shifted.
      bf.setIndent(0);
      c.setBlockFormat(bf);
    }
    c.endEditBlock();
    Enfocar();
  })));
  speedBar_->addSeparator();
  boton(Accion("btnNuevo", _("Nuevo"), _("Nuevo"), [this] { Nuevo(); }));
  boton(Accion("btnAbrir", _("Abrir"), _("Abrir"), [this] { Abrir(); }));
  boton(Accion("btnExportar", _("Exportar"), _("Exportar"), [this] { Exportar(); }));
  boton(Accion("btnImprimir", _("Imprimir"), _("Imprimir"), [this] { Imprimir(); }));
  speedBar_->addSeparator();
  // cut() adds its undo step before it returns, so the kind is set just around the call. The menu
  // and context entries trigger this action rather than cutting themselves, which keeps the kind
  // in one place; paste works the same way, while copying changes nothing and is called directly.
  actCortar_ = boton(Accion("btnCortar", _("Cortar"), _("Cortar"), [this] {
    TipoCambio(4);
    editor_->cut();
    TipoCambio(0);
  }));
  actCopiar_ = boton(Accion("btnCopiar", _("Copiar"), _("Copiar"), [this] { editor_->copy(); }));
  actPegar_ = boton(Accion("btnPegar", _("Pegar"), _("Pegar"), [this] {
    TipoCambio(5);
    editor_->paste();
    TipoCambio(0);
  }));
  actDeshacer_ = boton(Accion("btnDeshacer", _("Deshacer"), _("Deshacer"), [this] { Deshacer(); }));
  actRehacer_ = boton(Accion("btnRehacer", _("Rehacer"), _("Rehacer"), [this] { Rehacer(); }));
  boton(Accion("btnBuscar", _("Buscar"), _("Buscar"), [this] { Buscar(); }));

  // Menus of the format bar.
  mnuArchivo_->addAction(Accion("mnuVaciar", _("Vaciar"), {}, [this] { Nuevo(); }));
  mnuArchivo_->addAction(Accion("mnuCargar", _("Cargar..."), {}, [this] { Abrir(); }));
  mnuArchivo_->addAction(Accion("mnuGuardarComo", _("Guardar Como..."), {}, [this] { Exportar(); }));
  mnuArchivo_->addAction(Accion("mnuGuardarSeleccionado", _("Guardar Seleccionado..."), {}, [this] { Exportar(true); }));
  mnuArchivo_->addSeparator();
  mnuArchivo_->addAction(Accion("mnuImprimir", _("Imprimir..."), {}, [this] { Imprimir(); }));

  mnuDeshacer_ = Accion("mnuDeshacer", _("&Deshacer"), {}, [this] { Deshacer(); });
  mnuEditar_->addAction(mnuDeshacer_);
  mnuRehacer_ = Accion("mnuRehacer", _("&Rehacer"), {}, [this] { Rehacer(); });
  mnuEditar_->addAction(mnuRehacer_);
  mnuEditar_->addSeparator();
  mnuCortar_ = Accion("mnuCortar", _("Cortar"), {}, [this] { actCortar_->trigger(); });
  mnuCopiar_ = Accion("mnuCopiar", _("Copiar"), {}, [this] { editor_->copy(); });
  mnuPegar_ = Accion("mnuPegar", _("Pegar"), {}, [this] { actPegar_->trigger(); });
  mnuPegadoEspecial_ = Accion("mnuPegadoEspecial", _("Pegado especial"), {}, [this] { PegadoEspecial(); });
  for (QAction* a : {mnuCortar_, mnuCopiar_, mnuPegar_, mnuPegadoEspecial_}) mnuEditar_->addAction(a);
  mnuEditar_->addAction(Accion("mnuSeleccionarTodo", _("Seleccionar todo"), {}, [this] {
    editor_->selectAll();
    Enfocar();
  }));
  mnuEditar_->addSeparator();
  mnuEditar_->addAction(Accion("mnuBuscar", _("Buscar..."), {}, [this] { Buscar(); }));
  mnuEditar_->addAction(Accion("mnuBuscarSiguiente", _("Buscar siguiente"), {}, [this] {
    if (!BuscarSiguiente()) QApplication::beep();
  }));
  mnuEditar_->addAction(Accion("mnuReemplazar", _("Reemplazar..."), {}, [this] { Buscar(true); }));
  mnuEditar_->addSeparator();
  // Embedded objects have no counterpart in this text control.
  mnuPropiedadesObjeto_ = Accion("mnuPropiedadesObjeto", _("Propiedades de objeto"), {}, nullptr);
  mnuPropiedadesObjeto_->setEnabled(false);
  mnuEditar_->addAction(mnuPropiedadesObjeto_);

  mnuObjeto_ = Accion("mnuObjeto", _("Objeto..."), {}, nullptr);
  mnuObjeto_->setEnabled(false);
  mnuInsertar_->addAction(mnuObjeto_);
  mnuInsertar_->addAction(Accion("mnuImagen", _("Imagen..."), {}, [this] { InsertarImagen(); }));

  mnuFormato_->addAction(Accion("mnuFuente", _("Fuente..."), {}, [this] { Fuente(); }));
  mnuParrafo_ = Accion("mnuParrafo", _("Parágrafo..."), {}, [this] { Parrafo(); });
  mnuFormato_->addAction(mnuParrafo_);

  mnuContexto_ = new QMenu(this);
  mnuContexto_->setObjectName(QStringLiteral("mnuContexto"));
  ctxCortar_ = mnuContexto_->addAction(_("&Cortar"), this, [this] { actCortar_->trigger(); });
  ctxCortar_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  ctxCopiar_ = mnuContexto_->addAction(_("C&opiar"), this, [this] { editor_->copy(); });
  ctxCopiar_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  ctxPegar_ = mnuContexto_->addAction(_("&Pegar"), this, [this] { actPegar_->trigger(); });
  ctxPegar_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

  // Format bar controls.
  connect(fontSize_, &QSpinBox::valueChanged, this, [this](int v) {
    // ActualizarSeleccion also sets this box, to show the size at the caret. Without the first
    // test, moving the caret would write that size back into the text.
    if (actualizando_ || v <= 0) return;
    // The focus stays in the box while the size is typed.
    FormatoCaracter([v](QTextCharFormat& f) { f.setFontPointSize(v); }, false);
  });
  // Only the user's choice: the combo also changes while it fills.
  connect(fontName_, &QComboBox::activated, this, [this] {
    if (actualizando_) return;
    const QString familia = fontName_->currentFont().family();
    FormatoCaracter([&familia](QTextCharFormat& f) { f.setFontFamilies(QStringList{familia}); });
  });

  connect(editor_, &QTextEdit::cursorPositionChanged, this, &TframEditor::ActualizarSeleccion);
  connect(editor_, &QTextEdit::selectionChanged, this, &TframEditor::ActualizarSeleccion);
  connect(editor_, &QTextEdit::currentCharFormatChanged, this, &TframEditor::ActualizarSeleccion);
  connect(editor_->document(), &QTextDocument::undoCommandAdded, this, [this] {
    // An edit block may count as several steps: each kind is kept with the count it was added at.
    const int n = editor_->document()->availableUndoSteps();
    while (!tipos_.empty() && tipos_.back().first >= n) tipos_.pop_back();
    // Entries at or above n were steps that had been undone and are now overwritten, so they have
    // just been removed and tipos_ stays in ascending order. With steps 1, 2 and 3, undoing two
    // and typing gives n = 2: entries 3 and 2 go, and {2, kind} is added.
    tipos_.push_back({n, tipoCambio_});
  });
  connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
    // Set while a whole text is being replaced: showing a row is not an edit and must not mark its
    // column.
    if (sinAvisos_) return;
    ActualizarCambio();
    if (enlace_ && !actualizando_) {
      // Typing only marks the column: the RTF is written on leaving the text or saving the row.
      diferir_ = true;
      // With diferir_ on, VolcarCampo throws instead of building the RTF, so a long text is not
      // converted at each key.
      enlace_->Cambiado();
      diferir_ = false;
    }
  });
  connect(editor_->document(), &QTextDocument::modificationChanged, this, [this] { ActualizarCambio(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TframEditor::ActualizarPegar);
  // The callback keeps a pointer to this frame, so the token has to be handed back in the
  // destructor.
  tokenAperturas_ = AvisarCambiosAperturas([this](const QString&) { ActualizarParrafo(); });
  editor_->installEventFilter(this);

  // The binding works through three callbacks: Mostrar puts a column's value into the text, Volcar
  // writes the text into the column, and SoloLectura passes on whether the data may be edited.
  // That last state is kept apart from the read-only choice made when opening a file, so that
  // neither overwrites the other.
  enlace_ = new TWzEnlaceCampo(editor_);
  enlace_->Mostrar = [this](TField* f) { MostrarCampo(f); };
  enlace_->Volcar = [this](TField& f) { VolcarCampo(f); };
  enlace_->SoloLectura = [this](bool b) {
    soloLecturaDatos_ = b;
    ActualizarSoloLectura();
  };

  // The text control starts marked as changed.
  editor_->document()->setModified(false);
  ActualizarCambio();
  ActualizarPegar();
  ActualizarParrafo();
  ActualizarSeleccion();
}

TframEditor::~TframEditor() {
  // Left registered, the callback would later run on a destroyed frame.
  if (tokenAperturas_ >= 0) QuitarAvisoAperturas(tokenAperturas_);
  // The text control is a child widget and is destroyed after this body, when the frame's own
  // members are gone; the filter is removed before that.
  editor_->removeEventFilter(this);
}

// Creates a named command owned by the frame. The handler does nothing while the controls are
// being refreshed, and it reports std::exception errors here because exceptions must not travel
// out through Qt's event handling. An empty orden leaves the action unconnected, for entries that
// are disabled or connect themselves.
QAction* TframEditor::Accion(const char* nombre, const QString& texto, const QString& pista, std::function<void()> orden) {
  auto* a = new QAction(texto, this);
  a->setObjectName(QLatin1String(nombre));
  if (!pista.isEmpty()) {
    a->setToolTip(pista);
    a->setStatusTip(pista);
  }
  if (orden)
    connect(a, &QAction::triggered, this, [this, orden] {
      if (actualizando_) return;
      try {
        orden();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  return a;
}

void TframEditor::Inicializar(TDataSource* origen, const QString& campo) {
  QTextCharFormat f = editor_->currentCharFormat();
  // If the typing format names no family, the document's default takes the one shown in the combo,
  // so that box and text start out in agreement.
  if (f.fontFamilies().toStringList().isEmpty()) {
    QFont base = editor_->document()->defaultFont();
    base.setFamily(fontName_->currentFont().family());
    editor_->document()->setDefaultFont(base);
  }
  if (origen) SetDataSource(origen, campo);
  // Neither the font change nor the first row shown counts as an edit by the user.
  editor_->document()->setModified(false);
  ActualizarSeleccion();
  ActualizarCambio();
}

void TframEditor::SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }

// --- binding -----------------------------------------------------------------------------------

void TframEditor::MostrarCampo(TField* f) {
  // Set by SoltarPendiente, which resets the binding and must not have the column loaded over the
  // text on screen.
  if (retener_) return;
  const QString valor = f && !f->IsNull() ? f->AsString() : QString();
  // The row just saved holds what the editor wrote: keep the caret and the undo steps.
  if (f && valor == ultimoGuardado_ && !valor.isEmpty() && !enlace_->Pendiente()) {
    // The mark is removed once the dataset is back in browse state. While the row is still being
    // edited, the same value can be shown again and the text still counts as changed.
    if (f->DataSet() && f->DataSet()->State() == TDataSetState::dsBrowse) editor_->document()->setModified(false);
    ActualizarCambio();
    return;
  }
  SustituirSinAvisos([&] {
    QString error;
    // Texts kept before were plain; RTF is ASCII.
    const QByteArray bytes = Rtf::EsRtf(valor.toLatin1()) ? valor.toLatin1() : valor.toUtf8();
    if (!Rtf::Leer(bytes, *editor_->document(), &error))
      MostrarAviso(_("El texto guardado está dañado; se muestra lo que se ha podido leer.") + QLatin1Char('\n') + error);
  });
  AvisarCabeceras(statusBar_, *editor_->document());
  // Keeps the column's value as it was read, not the text converted again, since the next call
  // compares it with the column character by character.
  ultimoGuardado_ = valor;
}

void TframEditor::VolcarCampo(TField& f) {
  // While typing the column is only marked; see contentsChanged.
  if (diferir_) throw std::runtime_error("pendiente");
  // An empty document gives an empty string, which clears the column to null below, instead of RTF
  // that holds formatting and no text. Latin-1 loses nothing because the RTF is plain ASCII.
  const QString rtf = editor_->document()->isEmpty() ? QString() : QString::fromLatin1(Rtf::Escribir(*editor_->document()));
  // Stored before the field is set: if that makes the binding show the column again, MostrarCampo
  // recognises its own text and leaves the caret where it is.
  ultimoGuardado_ = rtf;
  if (rtf.isEmpty()) f.Clear();
  else f.SetAsString(rtf);
}

// Runs a replacement of the whole text without reporting it as an edit. The previous flag is put
// back rather than set to false, so that a nested call does not switch notices on too early. The
// undo kinds belonged to the old text and are dropped, and both refreshes are called by hand
// because the change itself was silent.
void TframEditor::SustituirSinAvisos(const std::function<void()>& cambio) {
  const bool antes = sinAvisos_;
  sinAvisos_ = true;
  cambio();
  sinAvisos_ = antes;
  tipos_.clear();
  editor_->document()->setModified(false);
  ActualizarCambio();
  ActualizarSeleccion();
}

bool TframEditor::eventFilter(QObject* o, QEvent* e) {
  // This is where the deferred write takes place. The test of enlace_ matters because the filter
  // is installed before the binding exists, and the event is passed on afterwards so that the
  // control still handles its loss of focus.
  if (o == editor_ && e->type() == QEvent::FocusOut && enlace_ && enlace_->Pendiente()) {
    try {
      enlace_->Escribir();
    } catch (const std::exception& ex) {
      MostrarExcepcion(ex);
    }
  }
  return QWidget::eventFilter(o, e);
}

bool TframEditor::ComprobarGuardar() {
  // Tells the caller whether it may discard the text. "No" leaves this true and the changes are
  // lost on purpose; "Cancel" and a failed save make it false. On "Yes" the GuardarCambios
  // callback decides if there is one; otherwise the text goes straight to the bound column.
  bool seguir = true;
  if (editor_->document()->isModified()) {
    const Respuesta r = ConfirmarCancelar(_("¿Desea Guardar los cambios?"));
    if (r == Respuesta::Cancelar) {
      seguir = false;
    } else if (r == Respuesta::Si && GuardarCambios) {
      seguir = GuardarCambios();
    } else if (r == Respuesta::Si) {
      TField* f = enlace_->Campo();
      TClientDataSet* ds = f ? f->DataSet() : nullptr;
      if (!f || !ds) {
        // Nothing to keep the text in: saying so beats pretending it was kept.
        MostrarAviso(_("Este texto no está enlazado a ningún dato: los cambios no se pueden guardar aquí."));
        seguir = false;
      } else {
        try {
          // A browsing dataset has to enter edit state before a field can be assigned. Nothing
          // here posts the row, so the text stays in the row being edited.
          if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
          VolcarCampo(*f);
          SoltarPendiente();
        } catch (const std::exception& e) {
          MostrarExcepcion(e);
          seguir = false;
        }
      }
    }
  }
  Enfocar();
  return seguir;
}

void TframEditor::SoltarPendiente() {
  // Drops the pending mark without showing the column again.
  if (!enlace_->Pendiente()) return;
  // Resetting the binding may ask for the column to be shown again; retener_ makes MostrarCampo
  // ignore that, so text and caret stay as they are.
  retener_ = true;
  enlace_->Reiniciar();
  retener_ = false;
}

// --- attributes --------------------------------------------------------------------------------

QTextCharFormat TframEditor::AtributosActuales() const {
  QTextCursor c = editor_->textCursor();
  if (!c.hasSelection()) return editor_->currentCharFormat();
  // The format of the selection's first character.
  QTextCursor primero(editor_->document());
  // charFormat() describes the character before the position, hence the + 1: for a selection from
  // 4 to 9 the cursor goes to 5 and reads character 4.
  primero.setPosition(c.selectionStart() + 1);
  return primero.charFormat();
}

void TframEditor::AplicarAtributos(const QTextCharFormat& f) {
  // merge() overwrites the properties that f sets and leaves the others of each run alone.
  FormatoCaracter([&f](QTextCharFormat& actual) { actual.merge(f); });
}

// The common path for character formatting: cambio edits a format, and this method decides which
// ones it gets. Without a selection it changes the format for the next typed text; with one, each
// run in turn. Calls made during a refresh are ignored, and enfocar is false for the size box,
// which must keep the focus while a number is typed.
void TframEditor::FormatoCaracter(const std::function<void(QTextCharFormat&)>& cambio, bool enfocar) {
  if (actualizando_) return;
  QTextCursor c = editor_->textCursor();
  if (!c.hasSelection()) {
    QTextCharFormat f = editor_->currentCharFormat();
    cambio(f);
    editor_->setCurrentCharFormat(f);
  } else {
    // Each run of the selection keeps its other properties.
    const int desde = c.selectionStart(), hasta = c.selectionEnd();
    struct Tramo {
      int desde, hasta;
      QTextCharFormat f;
    };
    // The runs are collected before anything is changed, because setting a format splits and joins
    // fragments under the iterator. A selection from 3 to 10 over fragments 0-5 and 5-12 is cut to
    // the runs 3-5 and 5-10.
    std::vector<Tramo> tramos;
    for (QTextBlock b = editor_->document()->findBlock(desde); b.isValid() && b.position() < hasta; b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        const int i = std::max(desde, fr.position()), j = std::min(hasta, fr.position() + fr.length());
        if (i < j) tramos.push_back({i, j, fr.charFormat()});
      }
    // One edit block, so that a selection with many runs is undone in a single step.
    c.beginEditBlock();
    for (Tramo& t : tramos) {
      QTextCursor r(editor_->document());
      r.setPosition(t.desde);
      r.setPosition(t.hasta, QTextCursor::KeepAnchor);
      cambio(t.f);
      r.setCharFormat(t.f);
    }
    c.endEditBlock();
  }
  ActualizarSeleccion();
  if (enfocar) Enfocar();
}

// Reads the indents in points: primera from the text's edge, izquierda relative to primera. With a
// left margin of 40 pixels and a first-line indent of -20, primera is 20 * 0.75 = 15 and izquierda
// is 15, which puts the remaining lines at 30 points.
TSangrias TframEditor::Sangrias() const {
  const QTextBlockFormat bf = editor_->textCursor().blockFormat();
  TSangrias s;
  s.primera = qRound((bf.leftMargin() + bf.textIndent()) * kPuntosPorPixel);
  s.izquierda = qRound(-bf.textIndent() * kPuntosPorPixel);
  s.derecha = qRound(bf.rightMargin() * kPuntosPorPixel);
  return s;
}

void TframEditor::SetSangrias(const TSangrias& s) {
  // The document keeps the left margin of all lines and the first line relative to it.
  QTextBlockFormat bf;
  // The reverse of Sangrias(): primera 15 and izquierda 15 give a margin of 30 / 0.75 = 40 pixels
  // and, in the next line, a first-line indent of -20.
  bf.setLeftMargin((s.primera + s.izquierda) / kPuntosPorPixel);
  bf.setTextIndent(-s.izquierda / kPuntosPorPixel);
  bf.setRightMargin(s.derecha / kPuntosPorPixel);
  QTextCursor c = editor_->textCursor();
  // Merging changes these three properties in each selected paragraph and leaves alignment and
  // lists as they were.
  c.mergeBlockFormat(bf);
  ActualizarSeleccion();
}

// xMarcador is the marker's left edge, so half its width is added to get the point it marks.
// Pixels become points by whole-number division, which drops the fraction: 21 pixels give 15
// points.
void TframEditor::Arrastrado(TReglaEditor::Marcador m, int xMarcador) {
  const int centro = xMarcador + TReglaEditor::kAnchoMarcador / 2;
  const auto puntos = [](int pixeles) { return pixeles * 3 / 4; };
  TSangrias s = Sangrias();
  switch (m) {
    case TReglaEditor::Primera: {
      s.primera = std::max(0, puntos(centro - regla_->Origen()));
      // izquierda is relative to the first line, so it is worked out again to leave the left
      // marker where it stands. With that marker at 40 pixels (30 points) and the first line
      // dragged to 20 (15 points), izquierda becomes 15. The lower limit of -primera keeps the
      // other lines from starting before the text's edge.
      s.izquierda = std::max(-s.primera, puntos(regla_->pos_[TReglaEditor::Izquierda]) - s.primera);
      break;
    }
    case TReglaEditor::Izquierda:
      s.izquierda = std::max(-s.primera, puntos(centro - regla_->Origen()) - s.primera);
      break;
    case TReglaEditor::Derecha:
      // Measured from the right edge inwards; dragging past that edge gives 0.
      s.derecha = std::max(0, puntos(regla_->Fin() - centro));
      break;
    case TReglaEditor::Ninguno:
      return;
  }
  SetSangrias(s);
  editor_->viewport()->update();
  Enfocar();
}

void TframEditor::ActualizarSeleccion() {
  if (actualizando_ || !editor_) return;
  // Stays set while the controls are filled, so that their signals neither come back here nor run
  // commands. Any early return added below must clear it, or the frame's commands would stop
  // answering.
  actualizando_ = true;
  const TSangrias s = Sangrias();
  const auto pixeles = [](int puntos) { return puntos * 4 / 3; };
  // The ruler wants both left positions from the text's edge, so the relative izquierda is added
  // to primera: 15 and 15 points become 20 and 40 pixels.
  regla_->Colocar(pixeles(s.primera), pixeles(s.primera + s.izquierda), pixeles(s.derecha));

  const QTextCharFormat f = AtributosActuales();
  const QTextCursor c = editor_->textCursor();
  actNegrita_->setChecked(f.fontWeight() >= QFont::Bold);
  actItalica_->setChecked(f.fontItalic());
  actSubrayado_->setChecked(f.fontUnderline());
  actVinetas_->setChecked(c.currentList() != nullptr);
  actSuper_->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
  actSub_->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
  const QFont fuente = f.font();
  // Text that sets no size of its own uses the document's default, and the box shows that one; the
  // family below follows the same rule.
  const int puntos = qRound(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : editor_->document()->defaultFont().pointSizeF());
  if (puntos > 0) fontSize_->setValue(puntos);
  const QStringList familias = f.fontFamilies().toStringList();
  const QString familia = familias.isEmpty() ? editor_->document()->defaultFont().family() : familias.first();
  if (!familia.isEmpty()) fontName_->setCurrentFont(QFont(familia));
  const Qt::Alignment al = c.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
  (al & Qt::AlignRight ? actDerecha_ : al & Qt::AlignHCenter ? actCentrar_ : actIzquierda_)->setChecked(true);

  // Both counts start at 0 in Qt, hence the + 1, and "line" here is the paragraph, not the row on
  // screen. A translation must keep the two integer placeholders, since asprintf reads its
  // arguments by them.
  panel_[0]->setText(QString::asprintf(_("Line: %3d  Col: %3d").toUtf8().constData(), c.blockNumber() + 1, c.positionInBlock() + 1));
  const bool seleccion = c.hasSelection();
  for (QAction* a : {actCortar_, mnuCortar_, ctxCortar_}) a->setEnabled(seleccion && !editor_->isReadOnly());
  for (QAction* a : {actCopiar_, mnuCopiar_, ctxCopiar_}) a->setEnabled(seleccion);
  actualizando_ = false;
}

void TframEditor::ActualizarCambio() {
  QTextDocument* d = editor_->document();
  panel_[1]->setText(d->isModified() ? _("Modificado") : QString());
  const int n = d->availableUndoSteps();
  // The step undone is the last added at or below the count; the one redone, the first above it.
  int tipoD = 0, tipoR = 0;
  // With kinds {1: typing, 2: paste} and one step undone, n is 1: this loop ends on typing, the
  // next one stops at paste, and the menu offers "Deshacer introducción" and "Rehacer pegar". Both
  // loops depend on tipos_ being in ascending order.
  for (const auto& [paso, tipo] : tipos_)
    if (paso <= n) tipoD = tipo;
  for (const auto& [paso, tipo] : tipos_)
    if (paso > n) {
      tipoR = tipo;
      break;
    }
  // The document reports its steps even when the control is read-only, so that is tested as well.
  const bool deshacer = d->isUndoAvailable() && !editor_->isReadOnly();
  const bool rehacer = d->isRedoAvailable() && !editor_->isReadOnly();
  actDeshacer_->setEnabled(deshacer);
  mnuDeshacer_->setEnabled(deshacer);
  actRehacer_->setEnabled(rehacer);
  mnuRehacer_->setEnabled(rehacer);
  const QString tipoDeshacer = deshacer ? _(kTiposDeshacer[tipoD]) : QString();
  const QString tipoRehacer = rehacer ? _(kTiposDeshacer[tipoR]) : QString();
  actDeshacer_->setStatusTip(_("Deshacer ") + tipoDeshacer);
  actDeshacer_->setToolTip(actDeshacer_->statusTip());
  mnuDeshacer_->setText(_("&Deshacer ") + tipoDeshacer);
  actRehacer_->setStatusTip(_("Rehacer ") + tipoRehacer);
  actRehacer_->setToolTip(actRehacer_->statusTip());
  mnuRehacer_->setText(_("&Rehacer ") + tipoRehacer);
}

void TframEditor::ActualizarPegar() {
  // The answer depends on what the clipboard holds, which is why this runs on each clipboard
  // change as well as when the read-only state is set.
  const bool puede = editor_->canPaste() && !editor_->isReadOnly();
  for (QAction* a : {actPegar_, mnuPegar_, mnuPegadoEspecial_, ctxPegar_}) a->setEnabled(puede);
}

// The paragraph dialog is a function supplied from outside and may be registered after this frame
// is built; the notice requested in the constructor calls this again.
void TframEditor::ActualizarParrafo() { mnuParrafo_->setEnabled(bool(Servicios().Marketing.EditarParrafo)); }

void TframEditor::ActualizarSoloLectura() {
  // Either reason is enough to lock the text. The refreshes come after setReadOnly because they
  // ask the control for its new state.
  editor_->setReadOnly(soloLecturaDatos_ || soloLecturaFichero_);
  ActualizarPegar();
  ActualizarCambio();
  ActualizarSeleccion();
}

void TframEditor::Enfocar() {
  // Qt remembers a focus request on a hidden widget and honours it when the widget is shown, which
  // could then take the focus away from another control.
  if (editor_->isVisible() && editor_->isEnabled()) editor_->setFocus();
}

QString TframEditor::TextoPanel(int panel) const { return panel >= 0 && panel < 2 ? panel_[panel]->text() : QString(); }

// --- colours -----------------------------------------------------------------------------------

QMenu* TframEditor::MenuColores(const char* nombre, bool fondo) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QLatin1String(nombre));
  auto* grupo = new QActionGroup(menu);
  // ExclusiveOptional lets the menu have no entry ticked, which MarcarColor needs for colours
  // outside the table.
  grupo->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (int i = 0; i < kNumColores; ++i) {
    const bool automatico = i == kNumColores - 1;
    const QColor color = automatico ? QApplication::palette().color(fondo ? QPalette::Base : QPalette::Text) : QColor(kColores[i].rgb);
    QAction* a = menu->addAction(Muestra(color), automatico ? _("Automatic") : QString::fromLatin1(kColores[i].nombre));
    a->setCheckable(true);
    a->setData(i);
    grupo->addAction(a);
    connect(a, &QAction::triggered, this, [this, fondo, i] { ElegirColor(fondo, i); });
  }
  // The tick is worked out as the menu opens, so moving the caret does not have to update it.
  connect(menu, &QMenu::aboutToShow, this, [this, menu, fondo] { MarcarColor(menu, fondo); });
  return menu;
}

void TframEditor::ElegirColor(bool fondo, int indice) {
  const QTextFormat::Property p = fondo ? QTextFormat::BackgroundBrush : QTextFormat::ForegroundBrush;
  // The automatic colour is no colour of its own: the text follows the window's.
  FormatoCaracter([&](QTextCharFormat& f) {
    // The property is removed, not set to the current window colour. This works because
    // FormatoCaracter sets the complete format of each run; a merge cannot take a property away.
    if (indice == kNumColores - 1) f.clearProperty(p);
    else f.setProperty(p, QBrush(QColor(kColores[indice].rgb)));
  });
}

void TframEditor::MarcarColor(QMenu* menu, bool fondo) {
  const QTextCharFormat f = AtributosActuales();
  const QBrush b = fondo ? f.background() : f.foreground();
  // Starts at the automatic entry, which stays if the text has no brush of its own. A brush moves
  // it to the matching row, 8 for Silver, or to -1 for a colour outside the table, and then
  // nothing is ticked.
  int marcado = kNumColores - 1;
  if (b.style() != Qt::NoBrush) {
    marcado = -1;
    for (int i = 0; i < kNumColores - 1; ++i)
      if (QColor(kColores[i].rgb) == b.color()) marcado = i;
  }
  for (QAction* a : menu->actions()) a->setChecked(a->data().toInt() == marcado);
}

// --- files -------------------------------------------------------------------------------------

QString TframEditor::Dialogo(bool guardar, const QString& filtro, bool* soloLectura, QString* filtroElegido) {
  QFileDialog dlg(this);
  // Qt's own dialog is needed because the check box is placed in its grid layout, which a native
  // dialog does not have.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setDirectory(QCoreApplication::applicationDirPath());
  dlg.setNameFilter(filtro);
  QCheckBox* caja = nullptr;
  if (soloLectura) {
    caja = new QCheckBox(_("Abrir como de sólo lectura"), &dlg);
    caja->setObjectName(QStringLiteral("SoloLectura"));
    // rowCount() is the first free row, and a span of -1 stretches the box to the last column.
    if (auto* rejilla = qobject_cast<QGridLayout*>(dlg.layout())) rejilla->addWidget(caja, rejilla->rowCount(), 0, 1, -1);
  }
  // Cancelling returns an empty string and leaves both output arguments untouched.
  if (EjecutarModal(&dlg) != QDialog::Accepted) return {};
  if (soloLectura) *soloLectura = caja && caja->isChecked();
  if (filtroElegido) *filtroElegido = dlg.selectedNameFilter();
  return dlg.selectedFiles().value(0);
}

bool TframEditor::CargarFichero(const QString& fichero) {
  reemplazado_ = false;
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarError(_("No se puede leer el fichero %1:\n%2").arg(QDir::toNativeSeparators(fichero), f.errorString()));
    return false;
  }
  const QByteArray bytes = f.readAll();
  // Separates two failures that both return false: a file that cannot be opened leaves the text as
  // it was, while a damaged one has already replaced it. Abrir relies on this flag, not on the
  // result.
  reemplazado_ = true;
  bool ok = true;
  SustituirSinAvisos([&] {
    QString error;
    ok = Rtf::Leer(bytes, *editor_->document(), &error);
    if (!ok)
      MostrarAviso(_("El fichero %1 está dañado; se muestra lo que se ha podido leer.").arg(QDir::toNativeSeparators(fichero)) +
                   QLatin1Char('\n') + error);
  });
  AvisarCabeceras(statusBar_, *editor_->document());
  return ok;
}

void TframEditor::Nuevo() {
  if (!ComprobarGuardar()) return;
  SustituirSinAvisos([this] {
    editor_->document()->clear();
    // Nor the page header of the text before.
    editor_->document()->setProperty(Rtf::kPropiedadCabeceras, QVariant());
    // Clearing the text does not by itself guarantee a neutral typing format, so the next text
    // starts from the default one.
    editor_->setCurrentCharFormat(QTextCharFormat());
  });
  AvisarCabeceras(statusBar_, *editor_->document());
  // A mark left by the previous text would make the next loss of focus write the new, empty one
  // into the column.
  SoltarPendiente();
  soloLecturaFichero_ = false;
  ActualizarSoloLectura();
  Enfocar();
}

void TframEditor::Abrir() {
  if (!ComprobarGuardar()) return;
  bool soloLectura = false;
  const QString fichero = Dialogo(false, kFiltroTexto(), &soloLectura);
  if (!fichero.isEmpty()) {
    CargarFichero(fichero);
  }
  // Pending mark and read-only state change only if the file really took the place of the text;
  // otherwise the old text keeps both.
  if (!fichero.isEmpty() && reemplazado_) {
    SoltarPendiente();
    soloLecturaFichero_ = soloLectura;
    ActualizarSoloLectura();
  }
  Enfocar();
}

void TframEditor::Exportar(bool soloSeleccion) {
  QString filtro;
  QString fichero = Dialogo(true, kFiltroTexto(), nullptr, &filtro);
  if (fichero.isEmpty()) return;
  const bool texto = EsFiltroTexto(filtro, fichero);
  // Done after the format is chosen, since that choice decides the ending: "carta" with the RTF
  // filter becomes "carta.rtf".
  if (QFileInfo(fichero).suffix().isEmpty()) fichero += texto ? QStringLiteral(".txt") : QStringLiteral(".rtf");
  QTextDocument parte;
  const QTextDocument* doc = editor_->document();
  if (soloSeleccion) {
    // parte is declared outside this block because doc points to it until the bytes are produced.
    QTextCursor(&parte).insertFragment(editor_->textCursor().selection());
    CopiarImagenes(*editor_->document(), parte);
    doc = &parte;
  }
  const QByteArray bytes = texto ? doc->toPlainText().toUtf8() : Rtf::Escribir(*doc);
  QString error;
  if (!Plataforma::GuardarBytes(fichero, bytes, &error))
    MostrarError(_("No se ha podido guardar el fichero %1:\n%2").arg(QDir::toNativeSeparators(fichero), error));
  // The document is not marked as unmodified: a file on disk is a copy, and the changes are still
  // to be saved in their own place.
  ActualizarCambio();
  Enfocar();
}

void TframEditor::Imprimir() {
  QPrinter impresora(QPrinter::HighResolution);
  impresora.setDocName(_("Documento Seguimiento Clientes"));
  QPrintDialog dlg(&impresora, this);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return;
  if (!ImprimirDocumento(*editor_->document(), impresora)) MostrarError(_("No se ha podido imprimir el texto."));
  Enfocar();
}

bool TframEditor::ImprimirDocumento(const QTextDocument& documento, QPrinter& impresora) {
  // Page by page, as laid out on screen; the text's own, without page numbers.
  std::unique_ptr<QTextDocument> copia(documento.clone());
  // A copy is laid out for the paper, so the text on screen keeps its own layout. Its margin goes
  // to 0 because pageRect() already leaves out the printer's margins.
  copia->setDocumentMargin(0);
  // The layout works at 96 pixels per inch. At 1200 dots per inch the scale is 12.5, so a
  // printable width of 9600 dots is laid out as 768 pixels and enlarged again while painting.
  const qreal escala = impresora.resolution() / 96.0;
  const QRectF pagina = impresora.pageRect(QPrinter::DevicePixel);
  const QSizeF tam(pagina.width() / escala, pagina.height() / escala);
  copia->setPageSize(tam);
  QPainter pintor;
  if (!pintor.begin(&impresora)) return false;
  pintor.scale(escala, escala);
  for (int i = 0; i < copia->pageCount(); ++i) {
    // The printer already starts on a page of its own; asking for one before the first would print
    // a blank sheet.
    if (i > 0) impresora.newPage();
    pintor.save();
    // The pages lie one below another in the document. Moving up by i page heights brings page i
    // to the top of the sheet, and the rectangle in the next line limits drawing to it.
    pintor.translate(0, -i * tam.height());
    copia->drawContents(&pintor, QRectF(QPointF(0, i * tam.height()), tam));
    pintor.restore();
  }
  pintor.end();
  return impresora.printerState() != QPrinter::Error;
}

// --- edit --------------------------------------------------------------------------------------

void TframEditor::Deshacer() {
  editor_->undo();
  ActualizarCambio();
  ActualizarSeleccion();
  Enfocar();
}

void TframEditor::Rehacer() {
  editor_->redo();
  ActualizarCambio();
  ActualizarSeleccion();
  Enfocar();
}

void TframEditor::PegadoEspecial() {
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("dlgPegadoEspecial"));
  dlg.setWindowTitle(_("Pegado especial"));
  auto* l = new QVBoxLayout(&dlg);
  auto* conFormato = new QRadioButton(_("Texto con formato"), &dlg);
  conFormato->setObjectName(QStringLiteral("ConFormato"));
  auto* sinFormato = new QRadioButton(_("Texto sin formato"), &dlg);
  sinFormato->setObjectName(QStringLiteral("SinFormato"));
  conFormato->setChecked(true);
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  l->addWidget(conFormato);
  l->addWidget(sinFormato);
  l->addWidget(botones);
  if (EjecutarModal(&dlg) == QDialog::Accepted) {
    // Both ways of pasting are recorded under the same undo kind.
    TipoCambio(5);
    if (sinFormato->isChecked()) editor_->PegarComoTexto();
    else editor_->paste();
    TipoCambio(0);
  }
  Enfocar();
}

void TframEditor::Buscar(bool reemplazar) {
  QDialog dlg(this);
  dlg.setObjectName(reemplazar ? QStringLiteral("dlgReemplazar") : QStringLiteral("dlgBuscar"));
  dlg.setWindowTitle(reemplazar ? _("Reemplazar") : _("Buscar"));
  auto* l = new QFormLayout(&dlg);
  auto* buscado = new QLineEdit(&dlg);
  buscado->setObjectName(QStringLiteral("Buscado"));
  const QString seleccion = editor_->textCursor().selectedText();
  // A selection takes precedence over the text searched for last time.
  buscado->setText(seleccion.isEmpty() ? buscado_ : seleccion);
  l->addRow(_("Buscar:"), buscado);
  QLineEdit* reemplazo = nullptr;
  if (reemplazar) {
    reemplazo = new QLineEdit(reemplazo_, &dlg);
    reemplazo->setObjectName(QStringLiteral("Reemplazo"));
    l->addRow(_("Reemplazar con:"), reemplazo);
  }
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  l->addRow(botones);
  if (EjecutarModal(&dlg) == QDialog::Accepted && !buscado->text().isEmpty()) {
    buscado_ = buscado->text();
    bool hallado = false;
    if (!reemplazar) {
      hallado = BuscarSiguiente();
    } else {
      reemplazo_ = reemplazo->text();
      QTextCursor c(editor_->document());
      // Groups all the replacements into a single undo step.
      c.beginEditBlock();
      // Replacing covers the whole text from the start, wherever the caret is. After insertText, h
      // stands behind the new text and the search goes on from there, so replacing "a" with "aa"
      // comes to an end.
      for (QTextCursor h = editor_->document()->find(buscado_, 0); !h.isNull(); h = editor_->document()->find(buscado_, h)) {
        h.insertText(reemplazo_);
        hallado = true;
      }
      c.endEditBlock();
    }
    // The translation key keeps the control's own wording.
    if (!hallado) MostrarAviso(_("Text \"%s\" not found.").replace(QLatin1String("%s"), buscado_));
  }
  Enfocar();
}

bool TframEditor::BuscarSiguiente() {
  if (buscado_.isEmpty()) return false;
  // When the last match is still selected the search starts behind it, so repeated calls move
  // forward. It does not return to the beginning: past the last match the result is false.
  const QTextCursor h = editor_->document()->find(buscado_, editor_->textCursor());
  if (h.isNull()) return false;
  editor_->setTextCursor(h);
  return true;
}

// --- insert and format -------------------------------------------------------------------------

void TframEditor::InsertarImagen() {
  const QString fichero =
      Dialogo(false, _("Imágenes") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.gif *.png);;Bitmaps (*.bmp);;JPEG Image File (*.jpg *.jpeg);;GIF Image (*.gif);;PNG (*.png)"));
  if (fichero.isEmpty()) return Enfocar();
  const QString nombre = QDir::toNativeSeparators(fichero);
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarError(_("No se puede leer el fichero %1:\n%2").arg(nombre, f.errorString()));
    return Enfocar();
  }
  // Checked before reading, so that an oversized file is not loaded into memory.
  if (f.size() > Rtf::kBytesMaximosImagen) {
    MostrarAviso(_("La imagen %1 es demasiado grande para guardarla en el texto.").arg(nombre));
    return Enfocar();
  }
  QByteArray datos = f.readAll();
  QBuffer buffer(&datos);
  buffer.open(QIODevice::ReadOnly);
  QImageReader lector(&buffer);
  const QSize tam = lector.size();
  // The size comes from the file's header, before the pixels are decoded: a small file can expand
  // into a huge picture. Formats that do not give a size there are let through to the decoder.
  if (tam.isValid() && (tam.width() > Rtf::kLadoMaximoImagen || tam.height() > Rtf::kLadoMaximoImagen)) {
    MostrarAviso(_("La imagen %1 es demasiado grande para guardarla en el texto.").arg(nombre));
    return Enfocar();
  }
  const QImage imagen = lector.read();
  // The buffer reads directly from datos, so it is closed before datos is emptied and filled again
  // below.
  buffer.close();
  if (imagen.isNull()) {
    MostrarAviso(_("El fichero %1 no es una imagen que se pueda leer.").arg(nombre));
    return Enfocar();
  }
  // The text keeps JPEG and PNG; other pictures go in as PNG.
  if (!datos.startsWith("\xFF\xD8\xFF") && !datos.startsWith("\x89PNG")) {
    // The decision rests on the first bytes, not on the extension: a PNG named .bmp keeps its
    // original bytes, while a real BMP or GIF is converted here.
    datos.clear();
    QBuffer png(&datos);
    png.open(QIODevice::WriteOnly);
    imagen.save(&png, "PNG");
  }
  // Straight into the text: the user's clipboard is not touched.
  const QString recurso = QStringLiteral("imagen:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The unique name keeps pictures apart: two with the same name would share one resource, and the
  // second would replace the first.
  editor_->document()->addResource(QTextDocument::ImageResource, QUrl(recurso), datos);
  QTextImageFormat formato;
  formato.setName(recurso);
  formato.setWidth(imagen.width());
  formato.setHeight(imagen.height());
  // There is no undo kind for pictures, so the insertion is recorded as a paste.
  TipoCambio(5);
  editor_->textCursor().insertImage(formato);
  TipoCambio(0);
  Enfocar();
}

void TframEditor::Fuente() {
  QFontDialog dlg(AtributosActuales().font(), this);
  if (EjecutarModal(&dlg) == QDialog::Accepted) {
    const QFont fuente = dlg.currentFont();
    // Replaces the font properties of each selected run, so mixed sizes and weights become one;
    // colours and links are not part of the font and stay.
    FormatoCaracter([&fuente](QTextCharFormat& f) { f.setFont(fuente); });
  }
  Enfocar();
}

void TframEditor::Parrafo() {
  // The menu entry is disabled without this service, but the call below would throw on an empty
  // function, so it is tested here too.
  if (!Servicios().Marketing.EditarParrafo) return;
  QTextCursor c = editor_->textCursor();
  QTextBlockFormat bf = c.blockFormat();
  // The dialog edits bf directly, and its result says whether to apply it; when it is false the
  // paragraph is not touched.
  if (Servicios().Marketing.EditarParrafo(this, bf)) c.setBlockFormat(bf);
  ActualizarSeleccion();
  Enfocar();
}

// --- links, hints, size ------------------------------------------------------------------------

void TframEditor::AbrirEnlace(const QString& href) {
  // Strict parsing turns a malformed address into an invalid one instead of repairing it. A web
  // address also needs a host and a mail address a recipient, so "http:" or "mailto:" alone is
  // refused, like a file path or a name without a scheme.
  const QUrl url(href.trimmed(), QUrl::StrictMode);
  const QString esquema = url.scheme().toLower();
  const bool web = (esquema == QLatin1String("http") || esquema == QLatin1String("https")) && !url.host().isEmpty();
  const bool correo = esquema == QLatin1String("mailto") && !url.path().isEmpty();
  if (!url.isValid() || (!web && !correo)) {
    // Files and programs named in a text are never started from it.
    MostrarAviso(_("Este enlace no se abre desde el texto: solo se abren direcciones web (http, https) y de correo (mailto).") +
                 QLatin1Char('\n') + href);
    return;
  }
  if (!Confirmar(_("¿Desea abrir %1?").arg(url.toDisplayString()))) return;
  if (!QDesktopServices::openUrl(url)) MostrarError(_("No se ha podido abrir %1.").arg(url.toDisplayString()));
}

bool TframEditor::event(QEvent* e) {
  // Hints from the bars and menus travel up the parent widgets. The frame shows them in its own
  // status bar and returns true, so an enclosing window does not show them as well. An empty hint
  // means the mouse has left and clears the message.
  if (e->type() == QEvent::StatusTip) {
    const QString pista = static_cast<QStatusTipEvent*>(e)->tip();
    if (pista.isEmpty()) statusBar_->clearMessage();
    else statusBar_->showMessage(pista);
    return true;
  }
  return QWidget::event(e);
}

void TframEditor::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The ruler's right end follows the width, so its markers have to be drawn again; Colocar,
  // called from here, requests that.
  ActualizarSeleccion();
}
