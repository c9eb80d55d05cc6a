/*
 * Edits the letter held in one field of another window's dataset, as RTF or plain text on reading
 * and as RTF on writing. The window remembers the dataset, the column name and the key of the row
 * it was opened on; Cargar fills the editor and Guardar writes back while that same row is still
 * current. Closing passes through closeEvent, which offers to save, whichever way it was started.
 * Merge fields are inserted as bracketed names, and a local file dropped on the window replaces
 * the text.
 */
#include "marketing/ventanas/Mailings_Carta.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Editor.h"
#include "frame/forms/Marco.h"
#include "marketing/Mailings_Combinar.h"
#include "rtf/Rtf.h"

namespace {
// Looks at the first URL alone. An empty result means there is no local file, and the callers then
// leave the drop to its normal handling.
QString LocalSoltado(const QMimeData* m) {
  if (!m || !m->hasUrls()) return {};
  const QList<QUrl> urls = m->urls();
  return !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}
}  // namespace

// The column name is kept instead of the field pointer, and Campo() looks it up at each use. A
// null campo gives an empty editor whose Guardar refuses to save.
TfrmMailings_Carta::TfrmMailings_Carta(TField* campo, bool guardarAlSalir)
    : QWidget(nullptr), datos_(campo ? campo->DataSet() : nullptr), columna_(campo ? campo->FieldName() : QString()),
      guardarAlSalir_(guardarAlSalir) {
  setObjectName(QStringLiteral("frmMailings_Carta"));
  setWindowTitle(_("Documento del Seguimiento de Clientes"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  auto* capas = new QVBoxLayout(this);
  capas->setContentsMargins(0, 0, 0, 0);
  capas->setSpacing(0);

  auto* barra = new QHBoxLayout;
  barra->setContentsMargins(4, 2, 4, 2);
  auto boton = [this](const char* nombre, const QString& texto) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolTip(texto);
    b->setStatusTip(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  btnGuardar = boton("btnGuardar", _("Guardar"));
  btnSalir = boton("btnSalir", _("Salir"));
  cmbCampos = new QComboBox(this);
  cmbCampos->setObjectName(QStringLiteral("cmbCampos"));
  cmbCampos->setToolTip(_("Campos"));
  cmbCampos->setMinimumContentsLength(20);
  for (const Mailings::TCampoCarta& c : Mailings::CamposCartaDataModule()) cmbCampos->addItem(c.campo);
  // Without this the box would show its first entry as if it had been chosen.
  cmbCampos->setCurrentIndex(-1);
  barra->addWidget(btnGuardar);
  barra->addWidget(btnSalir);
  barra->addSpacing(12);
  barra->addWidget(new QLabel(_("Campos"), this));
  barra->addWidget(cmbCampos);
  barra->addStretch();
  capas->addLayout(barra);

  frmEditor = new TframEditor(this);
  capas->addWidget(frmEditor, 1);
  frmEditor->Inicializar();
  // Lets the editor save through this window when it has to, as in its ComprobarGuardar check
  // before a file is loaded.
  frmEditor->GuardarCambios = [this] { return Guardar(); };
  // The default font of the letters.
  QFont base = frmEditor->Editor()->document()->defaultFont();
  base.setFamily(QStringLiteral("Arial"));
  frmEditor->Editor()->document()->setDefaultFont(base);
  // Both filters are needed: drops reach the viewport of a QTextEdit, while key presses reach the
  // editor itself.
  frmEditor->Editor()->viewport()->installEventFilter(this);
  frmEditor->Editor()->installEventFilter(this);

  if (auto* archivo = frmEditor->findChild<QMenu*>(QStringLiteral("mnuArchivo"))) {
    // For an empty menu value(0) gives null, and insertAction then appends the entry.
    QAction* primera = archivo->actions().value(0);
    auto* guardar = new QAction(_("Guardar"), archivo);
    guardar->setObjectName(QStringLiteral("mnuGuardar"));
    auto* salir = new QAction(_("Salir"), archivo);
    salir->setObjectName(QStringLiteral("mnuSalir"));
    archivo->insertAction(primera, guardar);
    archivo->addSeparator();
    archivo->addAction(salir);
    connect(guardar, &QAction::triggered, this, [this] { EjecutarProtegido([this] { Guardar(); }); });
    connect(salir, &QAction::triggered, this, [this] { EjecutarProtegido([this] { Salir(); }); });
  }
  connect(btnGuardar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { Guardar(); }); });
  connect(btnSalir, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { Salir(); }); });
  // The activated signal also comes when the same entry is picked again, so one field can be
  // inserted several times in a row.
  connect(cmbCampos, &QComboBox::activated, this,
          [this](int i) { EjecutarProtegido([this, i] { InsertarCampo(cmbCampos->itemText(i)); }); });

  // Taken while the dataset is still on the letter's row; Guardar compares against it later.
  clave_ = Clave();
  setFixedWidth(kAncho);
  resize(kAncho, 560);
  Cargar();
}

// Opens inside the main MDI area when there is one, otherwise as a window of its own centred on
// the primary screen. The returned window deletes itself on closing, so callers must not delete it
// or count on it lasting.
TfrmMailings_Carta* TfrmMailings_Carta::CreateCarta(TField* campo, bool guardarAlSalir) {
  auto* f = new TfrmMailings_Carta(campo, guardarAlSalir);
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    const QRect r = area->viewport()->rect();
    // A window larger than the area stays at its top left corner: width 1000 in an area of 800
    // would give -100, which becomes 0.
    sub->move(std::max(0, (r.width() - sub->width()) / 2), std::max(0, (r.height() - sub->height()) / 2));
    sub->show();
  } else {
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
      const QRect r = pantalla->availableGeometry();
      f->move(r.center() - QPoint(f->width() / 2, f->height() / 2));
    }
    f->show();
  }
  f->activateWindow();
  f->frmEditor->Editor()->setFocus();
  return f;
}

// Gives the values of the key columns, which KeyFields separates with semicolons, so a key of two
// columns gives two values. A closed or empty dataset gives an empty list, which differs from the
// key of any opened row.
QVariantList TfrmMailings_Carta::Clave() const {
  QVariantList l;
  if (!datos_ || !datos_->Active() || datos_->IsEmpty()) return l;
  for (const QString& k : datos_->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (TField* f = datos_->FindField(k.trimmed())) l << f->Value();
  return l;
}

TField* TfrmMailings_Carta::Campo() const {
  return datos_ && datos_->Active() ? datos_->FindField(columna_) : nullptr;
}

bool TfrmMailings_Carta::Modificado() const { return frmEditor->Editor()->document()->isModified(); }

void TfrmMailings_Carta::Cargar() {
  QTextDocument* doc = frmEditor->Editor()->document();
  TField* f = Campo();
  const QString valor = f && !f->IsNull() ? f->AsString() : QString();
  {
    TRelojEspera reloj;
    QString error;
    // Letters kept as plain text are read as such; RTF is ASCII.
    const QByteArray bytes = Rtf::EsRtf(valor.toLatin1()) ? valor.toLatin1() : valor.toUtf8();
    if (valor.isEmpty()) doc->clear();
    else if (!Rtf::Leer(bytes, *doc, &error))
      MostrarAviso(_("La carta guardada está dañada; se muestra lo que se ha podido leer.") + QLatin1Char('\n') + error);
  }
  // Filling the document counts as an edit. Clearing the undo history keeps the user from undoing
  // the load, and resetting the flag keeps closeEvent from asking about changes nobody made.
  doc->clearUndoRedoStacks();
  doc->setModified(false);
}

bool TfrmMailings_Carta::Guardar() {
  TField* f = Campo();
  if (!f) {
    MostrarAviso(_("La ficha de esta carta ya no está abierta: la carta no se puede guardar."));
    return false;
  }
  TClientDataSet* ds = f->DataSet();
  // The card may have moved to another row since: the letter belongs to the one it was opened on.
  if (Clave() != clave_) {
    MostrarAviso(_("La ficha de esta carta muestra ahora otro registro: vuelva a él para guardar la carta."));
    return false;
  }
  const QTextDocument* doc = frmEditor->Editor()->document();
  try {
    // A dataset already editing or inserting is left as it is, which preserves the changes pending
    // in the card.
    if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
    // An empty letter is stored as null, not as an RTF frame without text; Cargar reads null back
    // as an empty document.
    if (doc->isEmpty()) f->Clear();
    else f->SetAsString(QString::fromLatin1(Rtf::Escribir(*doc)));
    // Without this flag the letter just waits in the field for the card's own save; with it, the
    // row is posted and sent at once.
    if (guardarAlSalir_) {
      ds->Post();
      ds->ApplyUpdates();
    }
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return false;
  }
  // Reached after a successful write alone, so a failed save still counts as modified and closing
  // asks again.
  frmEditor->Editor()->document()->setModified(false);
  return true;
}

// The flag makes closeEvent skip its three-way question and go to the plain yes or no. It is reset
// afterwards because the close may be refused and the window live on; an accepted close deletes
// the window later, from the event loop, so the member is still valid here.
void TfrmMailings_Carta::Salir() {
  saliendo_ = true;
  close();
  saliendo_ = false;
}

void TfrmMailings_Carta::closeEvent(QCloseEvent* e) {
  try {
    if (!saliendo_ && Modificado()) {
      const Respuesta r = ConfirmarCancelar(_("¿Desea Guardar los cambios?"));
      // Cancelling, or a save that fails, keeps the window open. A successful Guardar clears the
      // modified flag, so the question below is not asked again.
      if (r == Respuesta::Cancelar || (r == Respuesta::Si && !Guardar())) {
        e->ignore();
        return;
      }
    }
    if (Modificado() && Confirmar(_("¿ Desea guardar los cambios ?")) && !Guardar()) {
      e->ignore();
      return;
    }
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
    e->ignore();
    return;
  }
  e->accept();
  // Inside the main window's area the frame goes with it.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
}

void TfrmMailings_Carta::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    EjecutarProtegido([this] { Salir(); });
    return;
  }
  QWidget::keyPressEvent(e);
}

void TfrmMailings_Carta::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // On activation the text takes the focus unless a control of this window already has it, so
  // using the field box is not interrupted.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !frmEditor->Editor()->hasFocus() &&
      !(QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())))
    frmEditor->Editor()->setFocus();
}

void TfrmMailings_Carta::InsertarCampo(const QString& campo) {
  if (campo.isEmpty()) return;
  QTextEdit* e = frmEditor->Editor();
  // Inserting through a cursor would bypass the editor's read-only state, so it is tested here.
  if (e->isReadOnly()) return;
  QTextCursor c = e->textCursor();
  QTextCharFormat f = c.charFormat();
  f.setFontWeight(QFont::Bold);
  f.setFontItalic(true);
  // A field called NOMBRE is inserted as [NOMBRE], in bold italics; selected text is replaced by
  // it.
  c.insertText(QLatin1Char('[') + campo + QLatin1Char(']'), f);
  e->setTextCursor(c);
  e->setFocus();
}

void TfrmMailings_Carta::SoltarFicheros(const QList<QUrl>& urls) {
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  const QString fichero = urls.first().toLocalFile();
  if (!QFileInfo(fichero).isFile()) return;
  // The current letter is about to be replaced, so its unsaved changes are settled first; a
  // refusal leaves everything as it was. Folders have already been turned away.
  if (!frmEditor->ComprobarGuardar()) return;
  frmEditor->CargarFichero(fichero);
  raise();
  activateWindow();
}

void TfrmMailings_Carta::dragEnterEvent(QDragEnterEvent* e) {
  if (!LocalSoltado(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TfrmMailings_Carta::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  e->acceptProposedAction();
  EjecutarProtegido([this, urls] { SoltarFicheros(urls); });
}

bool TfrmMailings_Carta::eventFilter(QObject* o, QEvent* e) {
  // A file dropped on the text is loaded, not pasted in as its name.
  if (o == frmEditor->Editor()->viewport()) {
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Returning true keeps
      // the editor from handling the event itself.
      auto* d = static_cast<QDragMoveEvent*>(e);
      if (!LocalSoltado(d->mimeData()).isEmpty()) {
        d->acceptProposedAction();
        return true;
      }
    } else if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      if (!LocalSoltado(d->mimeData()).isEmpty()) {
        dropEvent(d);
        return true;
      }
    }
  }
  // Escape in the text ends the window, as from any other control of it.
  if (o == frmEditor->Editor() && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
      EjecutarProtegido([this] { Salir(); });
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}
