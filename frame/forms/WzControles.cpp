/*
 * Ties Qt input controls to fields of the current row of a TClientDataSet, and adds a marked
 * calendar, an MDI background and the system folders. TDataSource turns the dataset's signals into
 * its own, and the TWzEnlaceCampo of a control answers them by running the control's Mostrar and
 * SoloLectura functions. In the other direction an edit puts the dataset in edit state and is
 * either written at once through Volcar or left pending. Pending text is written when the control
 * loses the focus or when the row is posted, through UpdateRecord. The controls set these
 * functions in their constructors, before Enlazar is called.
 */
#include "frame/forms/WzControles.h"

#include <QLocale>

#include <QApplication>
#include <QDir>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <stdexcept>

#include "dataset/ClientDataSet.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

// --- data source ------------------------------------------------------------------------------

TDataSource::TDataSource(TClientDataSet* dataSet, QObject* parent) : QObject(parent) { SetDataSet(dataSet); }

// Source and links can die in either order: here the links lose their pointer to the source, and a
// link that dies first takes itself off the source's list.
TDataSource::~TDataSource() {
  if (dataSet_) dataSet_->SetUpdateRecordHandler(this, nullptr);
  for (TWzEnlaceCampo* e : enlaces_) e->origen_ = nullptr;
}

// The old dataset is let go completely, connections and update handler, before the new one is
// taken; otherwise its signals would go on refreshing the controls. The two signals at the end are
// sent for a null dataset too, which blanks and locks the links.
void TDataSource::SetDataSet(TClientDataSet* dataSet) {
  for (auto& c : conexiones_) disconnect(c);
  conexiones_.clear();
  if (dataSet_) dataSet_->SetUpdateRecordHandler(this, nullptr);
  dataSet_ = dataSet;
  if (dataSet) {
    // Whoever posts the row (a card's save, a grid, code) first gets what is being typed.
    dataSet->SetUpdateRecordHandler(this, [this] { UpdateRecord(); });
    // A new row or a cursor move goes out as FilaCambiada, which discards text still pending in
    // the controls. RecordChanged goes out as ValoresCambiados, which leaves pending text alone.
    conexiones_.push_back(connect(dataSet, &TClientDataSet::DataSetChanged, this, &TDataSource::FilaCambiada));
    conexiones_.push_back(connect(dataSet, &TClientDataSet::CursorMoved, this, &TDataSource::FilaCambiada));
    conexiones_.push_back(connect(dataSet, &TClientDataSet::RecordChanged, this, &TDataSource::ValoresCambiados));
    conexiones_.push_back(connect(dataSet, &TClientDataSet::StateChanged, this, [this] {
      // Leaving edit without a post (cancel) shows the stored row again.
      if (dataSet_ && (dataSet_->State() == TDataSetState::dsBrowse || !dataSet_->Active())) emit FilaCambiada();
      emit EstadoCambiado();
    }));
  }
  emit FilaCambiada();
  emit EstadoCambiado();
}

// The signal makes the links work out again whether their control is locked, since PuedeEditar
// depends on this flag.
void TDataSource::SetAutoEdit(bool on) {
  autoEdit_ = on;
  emit EstadoCambiado();
}

// An edit or insert already under way can be typed into even with autoEdit_ off. From browse the
// flag is needed, and also a row to edit: an empty dataset stays locked.
bool TDataSource::PuedeEditar() const {
  if (!dataSet_ || !dataSet_->Active()) return false;
  const TDataSetState s = dataSet_->State();
  if (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert) return true;
  return autoEdit_ && s == TDataSetState::dsBrowse && !dataSet_->IsEmpty();
}

// Writes the pending links in the order they were bound. The first refusal puts the focus on its
// control and goes on to the caller, so the row is not posted with a value missing; the links
// after it keep their text pending.
void TDataSource::UpdateRecord() {
  for (TWzEnlaceCampo* e : enlaces_) {
    if (!e->Pendiente()) continue;
    try {
      e->Escribir();
    } catch (...) {
      if (auto* w = qobject_cast<QWidget*>(e->parent())) w->setFocus();
      throw;
    }
  }
}

// --- field link -------------------------------------------------------------------------------

TWzEnlaceCampo::TWzEnlaceCampo(QWidget* control) : QObject(control), control_(control) {}

// Without this UpdateRecord and the source's destructor would walk over a link that no longer
// exists.
TWzEnlaceCampo::~TWzEnlaceCampo() {
  if (origen_) {
    auto& v = origen_->enlaces_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// Can be called again to bind elsewhere: the old source is disconnected and forgotten first, so
// the control never answers to two. A null source is accepted and leaves the control empty and
// locked.
void TWzEnlaceCampo::Enlazar(TDataSource* origen, const QString& campo) {
  if (origen_) {
    disconnect(origen_, nullptr, this, nullptr);
    auto& v = origen_->enlaces_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  origen_ = origen;
  campo_ = campo;
  if (origen) {
    origen->enlaces_.push_back(this);
    connect(origen, &TDataSource::FilaCambiada, this, [this] { Refrescar(false); });
    connect(origen, &TDataSource::ValoresCambiados, this, [this] { Refrescar(true); });
    connect(origen, &TDataSource::EstadoCambiado, this, [this] {
      if (SoloLectura) SoloLectura(!Editable());
    });
  }
  Refrescar(false);
  if (SoloLectura) SoloLectura(!Editable());
  FijarFoco();
}

namespace {
// The label laid out just before `control` (to its left in a grid, before it in a row), looked
// for through the nested layouts of `capa`.
QString RotuloVecino(QLayout* capa, QWidget* control) {
  if (!capa) return {};
  for (int i = 0; i < capa->count(); ++i) {
    QLayoutItem* item = capa->itemAt(i);
    if (item->widget() == control) {
      if (auto* g = qobject_cast<QGridLayout*>(capa)) {
        int fila, columna, filas, columnas;
        g->getItemPosition(i, &fila, &columna, &filas, &columnas);
        // In column 0 there is nothing to the left, and the answer is empty.
        if (columna > 0)
          if (QLayoutItem* izq = g->itemAtPosition(fila, columna - 1))
            if (auto* l = qobject_cast<QLabel*>(izq->widget())) return l->text();
        return {};
      }
      if (qobject_cast<QBoxLayout*>(capa) && i > 0)
        if (auto* l = qobject_cast<QLabel*>(capa->itemAt(i - 1)->widget())) return l->text();
      return {};
    }
    // An empty answer from a nested layout may mean that the control is not there or that it has
    // no label; in both cases the search goes on with the next item.
    if (QLayout* hija = item->layout()) {
      const QString t = RotuloVecino(hija, control);
      if (!t.isEmpty()) return t;
    }
  }
  return {};
}
}  // namespace

QString RotuloDeColumna(const QString& columna) {
  // "OPT_MEDIA_DISTANCIA" -> "Media distancia": the table prefix off, words in lower case.
  QString t = columna;
  // A prefix is one to four characters before the first underscore, with something after it. In
  // "OPT_MEDIA" the underscore is at 3, so "Media" is left; in "PACIENTE_ID" it is at 8, so the
  // whole name stays, as "Paciente id".
  const int guion = t.indexOf(QLatin1Char('_'));
  if (guion > 0 && guion <= 4 && guion < t.size() - 1) t = t.mid(guion + 1);
  t = t.replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}

void TWzEnlaceCampo::Etiquetar() {
  // A field nobody labelled is named in messages by the caption the user reads beside it.
  TField* f = Campo();
  if (!f || f == etiquetado_) return;  // a reopened dataset brings new fields
  etiquetado_ = f;
  // A label that differs from the field name was set on purpose and is kept.
  if (f->DisplayLabel() != f->FieldName()) return;
  QString texto;
  // Climbs from the control's parent to its window and stops at the first caption found, so the
  // nearest one wins. At each level a form layout's label goes first, then a label whose buddy is
  // the control, then the label beside it.
  for (QWidget* p = control_->parentWidget(); p && texto.isEmpty(); p = p->isWindow() ? nullptr : p->parentWidget()) {
    if (auto* fl = qobject_cast<QFormLayout*>(p->layout()))
      if (auto* l = qobject_cast<QLabel*>(fl->labelForField(control_))) texto = l->text();
    if (texto.isEmpty())
      for (QLabel* l : p->findChildren<QLabel*>())
        if (l->buddy() == control_) texto = l->text();
    if (texto.isEmpty()) texto = RotuloVecino(p->layout(), control_);
  }
  // Takes off the shortcut mark and the closing punctuation: "&Nombre: " becomes "Nombre".
  texto.remove(QLatin1Char('&'));
  while (texto.endsWith(QLatin1Char(':')) || texto.endsWith(QLatin1Char(' ')) || texto.endsWith(QLatin1Char('.')))
    texto.chop(1);
  // With no caption beside it, the column's name in words, never the bare name.
  if (texto.isEmpty()) texto = RotuloDeColumna(f->FieldName());
  if (!texto.isEmpty()) f->SetDisplayLabel(texto);
}

void TWzEnlaceCampo::FijarFoco() {
  // A calculated or read-only field is shown, never entered: Enter and Tab pass it by.
  TField* f = Campo();
  const bool fijo = f && (f->IsCalculated() || f->ReadOnly());
  // The policy is remembered only on the first pass. This runs at each refresh, and a second save
  // would store NoFocus as the original and leave the control unreachable once the field can be
  // edited.
  if (fijo && !focoOriginal_) {
    focoOriginal_ = control_->focusPolicy();
    control_->setFocusPolicy(Qt::NoFocus);
  } else if (!fijo && focoOriginal_) {
    control_->setFocusPolicy(*focoOriginal_);
    focoOriginal_.reset();
  }
}

// Looked up at each use and never kept, because the fields are replaced when the dataset is
// reopened. Null covers every case of nothing to show: no source, no dataset, a closed one or an
// empty field name, so callers must test it.
TField* TWzEnlaceCampo::Campo() const {
  if (!origen_ || !origen_->DataSet() || !origen_->DataSet()->Active() || campo_.isEmpty()) return nullptr;
  return origen_->DataSet()->FindField(campo_);
}

bool TWzEnlaceCampo::Editable() const {
  TField* f = Campo();
  return f && !f->ReadOnly() && !f->IsCalculated() && origen_->PuedeEditar();
}

// The lock and the focus policy are brought up to date even when the text is not. escribiendo_
// stops the signals caused by this link's own write from redrawing the control in the middle of
// it. With respetarPendiente a change in another field does not wipe what is being typed here;
// without it the pending text is dropped.
void TWzEnlaceCampo::Refrescar(bool respetarPendiente) {
  if (SoloLectura) SoloLectura(!Editable());
  FijarFoco();
  if (escribiendo_) return;
  if (respetarPendiente && pendiente_) return;
  pendiente_ = false;
  if (Mostrar) Mostrar(Campo());
}

// Shows the field whatever is pending or being written, unlike Refrescar. Used to undo an edit or
// to redraw in another form.
void TWzEnlaceCampo::Reiniciar() {
  pendiente_ = false;
  if (Mostrar) Mostrar(Campo());
}

// For controls whose change is a complete value, such as a choice, a tick or a picked date: it is
// written to the field at once. Text typed key by key goes through Tecleado instead.
void TWzEnlaceCampo::Cambiado() {
  TField* f = Campo();
  if (!f) return;
  Etiquetar();  // the user is at the control: its window is laid out
  if (!Editable()) {  // a locked control never changes the row: show the field again
    Reiniciar();
    return;
  }
  TClientDataSet* ds = origen_->DataSet();
  // Raised before Edit, not just before the write, because the change of state also sends signals
  // that would put the old value back over the new one. Each way out lowers it again.
  escribiendo_ = true;
  try {
    if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  } catch (const std::exception& e) {
    escribiendo_ = false;
    Reiniciar();
    MostrarAviso(QString::fromStdString(e.what()));
    return;
  }
  try {
    Volcar(*f);
    pendiente_ = false;
  } catch (...) {
    pendiente_ = true;  // not a value yet ("3,"), or refused: written again on leaving
  }
  escribiendo_ = false;
}

// Puts the row in edit but leaves the field as it is, since half-typed text is often not yet a
// value. Escribir writes it later.
void TWzEnlaceCampo::Tecleado() {
  TField* f = Campo();
  if (!f) return;
  Etiquetar();
  if (!Editable()) {
    Reiniciar();
    return;
  }
  TClientDataSet* ds = origen_->DataSet();
  if (ds->State() == TDataSetState::dsBrowse) {
    escribiendo_ = true;  // entering edit must not show the field over what is being typed
    try {
      ds->Edit();
    } catch (const std::exception& e) {
      // The flag goes down and the stored value comes back before the notice, so that the control
      // is already consistent while the box is open.
      escribiendo_ = false;
      Reiniciar();
      MostrarAviso(QString::fromStdString(e.what()));
      return;
    }
    escribiendo_ = false;
  }
  pendiente_ = true;
}

void TWzEnlaceCampo::Escribir() {
  TField* f = Campo();
  if (!f || !pendiente_) return;
  // Lets the control turn its text into a value first. In the date box this calls setDate, whose
  // signal reaches Cambiado and writes the field, so nothing is left pending. If the same date was
  // typed again no signal comes, and the write below does it. An exception from here leaves the
  // text pending.
  if (Aceptar) {
    Aceptar();
    if (!pendiente_) return;  // taking the text already wrote it
  }
  escribiendo_ = true;
  try {
    Volcar(*f);
  } catch (...) {
    escribiendo_ = false;
    // pendiente_ stays true, so the refused text is kept in the control and tried again at the
    // next leave or post.
    throw;
  }
  escribiendo_ = false;
  pendiente_ = false;
  // Shown again from the field, so the user sees the value as it was stored and not as it was
  // typed.
  if (Mostrar) Mostrar(f);
}

// --- shared behaviour -------------------------------------------------------------------------

QColor ColorControl(const QWidget* w) { return w->palette().color(QPalette::Base); }

// Changes just the Base role of the control's own palette, the one ColorControl reads, so the
// other colours stay.
void SetColorControl(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// The test on enFoco_ matters: entering twice without leaving would take the highlight itself as
// the colour to come back to.
void TWzComportamiento::Entrar(QWidget* w) {
  if (!ColorCanviAlSeleccionar || enFoco_) return;
  // The colour to come back to is the one the control has now, as designed or set since.
  recordado_ = ColorControl(w);
  enFoco_ = true;
  SetColorControl(w, ColorAlSeleccionar);
}

// Goes by enFoco_ and not by the colour option, so a control lit before the option was turned off
// still gets its colour back.
void TWzComportamiento::Salir(QWidget* w) {
  if (!enFoco_) return;
  enFoco_ = false;
  SetColorControl(w, recordado_);
}

namespace {
// QWidget::focusNextPrevChild is protected; a member pointer named through a subclass reaches it.
struct TAccesoFoco : QWidget {
  // The pointer has type bool (QWidget::*)(bool), so it can be applied to a plain QWidget, and the
  // call is still virtual.
  static bool Siguiente(QWidget* w) { return (w->*&TAccesoFoco::focusNextPrevChild)(true); }
};

bool EsIntro(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

QString TextoCampo(TField* f) {
  if (!f || f->IsNull()) return QString();
  // Dates read as the staff type them; a time only when there is one.
  if (f->DataType() == TFieldType::ftDate) return f->AsDate().toString(QStringLiteral("dd/MM/yyyy"));
  if (f->DataType() == TFieldType::ftDateTime) {
    const QDateTime d = f->AsDateTime();
    // Midnight is read as "no time": a value at 00:00 shows the date alone, one at 09:30 shows
    // both.
    return d.toString(d.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm"));
  }
  // An hour to the second: the milliseconds the clock stored are nobody's business.
  if (f->DataType() == TFieldType::ftTime) return f->Value().toTime().toString(QStringLiteral("HH:mm:ss"));
  // Decimals with the program's decimal separator, in the field's format when it has one.
  if (f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftMoney) {
    // A display format decides the text by itself. Without one the point of AsString is exchanged
    // for the locale's separator, so 3.5 shows as "3,5" where the comma is used.
    if (!f->DisplayFormat().isEmpty()) return f->DisplayText();
    QString t = f->AsString();
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
  }
  return f->AsString();
}

void Guardado(TWzEnlaceCampo* enlace) {
  // Leaving a control writes what it holds; a refused value keeps the focus there.
  if (!enlace->Pendiente()) return;
  try {
    enlace->Escribir();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromStdString(e.what()));
    // Put off to the event loop because this usually runs inside the focus change itself, which
    // would go on and undo a setFocus made now. With w as the context the call is dropped if the
    // control is destroyed meanwhile.
    if (auto* w = qobject_cast<QWidget*>(enlace->parent()))
      QTimer::singleShot(0, w, [w] { w->setFocus(); });
  }
}
}  // namespace

// Waits for the event loop, so the key press that asked for the move finishes first. The control
// may be destroyed in between, hence the guarded pointer.
void FocoSiguiente(QWidget* desde) {
  QPointer<QWidget> p(desde);
  QTimer::singleShot(0, desde, [p] {
    if (!p) return;
    QWidget* w = p;
    // The card is a window of its own or a sub-window of the MDI area: stay inside it.
    while (w->parentWidget() && !w->isWindow() && w->windowType() != Qt::SubWindow) w = w->parentWidget();
    // Asked of the window and not of the control, so a control's own focusNextPrevChild has no
    // say; Qt starts from the widget that holds the focus in it.
    TAccesoFoco::Siguiente(w);
  });
}

// Decides what becomes of a key: swallowed, exchanged for another or passed to base, the control's
// normal handling. Callers give base as a function because it is a protected member of each Qt
// class.
void TWzComportamiento::Tecla(QWidget* w, QKeyEvent* e, const std::function<void(QKeyEvent*)>& base) const {
  // Enter with Ctrl or Alt is left to the control; Shift+Enter moves on like Enter.
  if (IntroPerTabulador && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    e->accept();
    FocoSiguiente(w);
    return;
  }
  if (CanviarPuntsPerComes && e->text() == QLatin1String(".")) {
    // A new event stands in for the point, without the keypad mark, so that it looks like the
    // ordinary comma key. Its accepted state is copied back, or a comma the control refused would
    // seem to have been used.
    QKeyEvent coma(e->type(), Qt::Key_Comma, e->modifiers() & ~Qt::KeypadModifier, QStringLiteral(","),
                   e->isAutoRepeat(), ushort(e->count()));
    base(&coma);
    e->setAccepted(coma.isAccepted());
    return;
  }
  // The plus sign is accepted without being typed, so it does not travel on to the parent widget
  // either.
  if (IgnorarSimbolMes && e->text() == QLatin1String("+")) {
    e->accept();
    return;
  }
  base(e);
}

// --- TWzEdit ----------------------------------------------------------------------------------

TWzEdit::TWzEdit(QWidget* parent) : QLineEdit(parent) {}
void TWzEdit::focusInEvent(QFocusEvent* e) {
  wz_.Entrar(this);
  QLineEdit::focusInEvent(e);
}
void TWzEdit::focusOutEvent(QFocusEvent* e) {
  wz_.Salir(this);
  QLineEdit::focusOutEvent(e);
}
// The qualified call inside the lambda goes straight to QLineEdit; an unqualified one would come
// back here without end.
void TWzEdit::keyPressEvent(QKeyEvent* e) {
  wz_.Tecla(this, e, [this](QKeyEvent* k) { QLineEdit::keyPressEvent(k); });
}

// --- TWzEditAvancat ---------------------------------------------------------------------------

TWzEditAvancat::TWzEditAvancat(QWidget* parent) : QLineEdit(parent), enlace_(new TWzEnlaceCampo(this)) {
  // setText does not send textEdited, the signal connected below, so showing a value is never
  // taken for typing and no guard flag is needed here.
  enlace_->Mostrar = [this](TField* f) {
    setText(Texto(f));
    setModified(false);
    // Limits typing to the size of a text field. Other types, and text fields with no size given,
    // leave the limit alone.
    if (f && f->Size() > 0 && (f->DataType() == TFieldType::ftString)) setMaxLength(f->Size());
  };
  enlace_->Volcar = [this](TField& f) { f.SetAsString(text()); };
  enlace_->SoloLectura = [this](bool b) { setReadOnly(b); };
  connect(this, &QLineEdit::textEdited, enlace_, &TWzEnlaceCampo::Tecleado);
}
// The focus chooses between the typing form and the shown form. A null field, or no format for the
// present state, falls back to the plain text of TextoCampo.
QString TWzEditAvancat::Texto(TField* f) const {
  const TFormato& formato = hasFocus() ? formatoEditar_ : formatoMostrar_;
  if (!f || f->IsNull() || !formato) return TextoCampo(f);
  return formato(*f);
}

void TWzEditAvancat::SetFormato(TFormato mostrar, TFormato editar) {
  formatoMostrar_ = std::move(mostrar);
  formatoEditar_ = std::move(editar);
  // With text pending the new formats wait for the next redraw; showing the field now would lose
  // what was typed.
  if (!enlace_->Pendiente()) enlace_->Reiniciar();
}

void TWzEditAvancat::focusInEvent(QFocusEvent* e) {
  wz_.Entrar(this);
  // The value in its typing form, before the base selects the text entered by Tab.
  if ((formatoMostrar_ || formatoEditar_) && !enlace_->Pendiente()) enlace_->Reiniciar();
  QLineEdit::focusInEvent(e);
}
// The write comes after the focus has gone, so when Escribir shows the field again Texto already
// picks the shown form.
void TWzEditAvancat::focusOutEvent(QFocusEvent* e) {
  wz_.Salir(this);
  QLineEdit::focusOutEvent(e);
  Guardado(enlace_);
  // Back to its shown form; a refused value stays as typed.
  if ((formatoMostrar_ || formatoEditar_) && !enlace_->Pendiente()) enlace_->Reiniciar();
}
void TWzEditAvancat::keyPressEvent(QKeyEvent* e) {
  // Written while the box still has the focus, before Tecla queues the move; once the value is
  // accepted, leaving the box finds nothing pending.
  if (EsIntro(e)) Guardado(enlace_);
  wz_.Tecla(this, e, [this](QKeyEvent* k) { QLineEdit::keyPressEvent(k); });
}

// --- TWzComboAvancat --------------------------------------------------------------------------

TWzComboAvancat::TWzComboAvancat(QWidget* parent) : QComboBox(parent), enlace_(new TWzEnlaceCampo(this)) {
  setEditable(true);
  // Enter in an editable combo would otherwise add the typed text to the list.
  setInsertPolicy(QComboBox::NoInsert);
  enlace_->Mostrar = [this](TField* f) {
    // currentTextChanged is also sent for changes made by code. Without the flag, showing a row
    // would count as an edit and put the dataset in edit state.
    mostrando_ = true;
    setCurrentText(f ? f->AsString() : QString());
    mostrando_ = false;
  };
  enlace_->Volcar = [this](TField& f) { f.SetAsString(currentText()); };
  // Locks the text and not the drop-down list. A choice made from the list of a locked combo is
  // undone in Cambiado, which finds the link not editable and shows the field again.
  enlace_->SoloLectura = [this](bool b) {
    if (lineEdit()) lineEdit()->setReadOnly(b);
  };
  connect(this, &QComboBox::currentTextChanged, enlace_, [this] {
    if (!mostrando_) enlace_->Cambiado();
  });
}
void TWzComboAvancat::focusInEvent(QFocusEvent* e) {
  wz_.Entrar(this);
  QComboBox::focusInEvent(e);
}
void TWzComboAvancat::focusOutEvent(QFocusEvent* e) {
  wz_.Salir(this);
  QComboBox::focusOutEvent(e);
  // Changes are written as they happen, so what is left here is a value the field refused; it is
  // tried again and its message shown.
  Guardado(enlace_);
}
void TWzComboAvancat::keyPressEvent(QKeyEvent* e) {
  wz_.Tecla(this, e, [this](QKeyEvent* k) { QComboBox::keyPressEvent(k); });
}

// --- TWzLookupComboAvancat --------------------------------------------------------------------

TWzLookupComboAvancat::TWzLookupComboAvancat(QWidget* parent)
    : QComboBox(parent), enlace_(new TWzEnlaceCampo(this)) {
  enlace_->Mostrar = [this](TField* f) {
    mostrando_ = true;
    // A null field clears the selection. A key that is not in the list also ends at -1, so the
    // combo looks empty, but the field keeps its value because mostrando_ blocks the write. If
    // several entries compare equal, the last one stays selected.
    setCurrentIndex(f && !f->IsNull() ? findData(f->Value()) : -1);
    if (f && !f->IsNull() && currentIndex() < 0) {
      // Compare as numbers: keys come back from the database as any integer type.
      for (int i = 0; i < count(); ++i)
        if (DataSetValues::Compare(itemData(i), f->Value()) == 0) setCurrentIndex(i);
    }
    mostrando_ = false;
  };
  // No selection is stored as null, not as zero or an empty key.
  enlace_->Volcar = [this](TField& f) { f.SetValue(currentIndex() < 0 ? QVariant() : currentData()); };
  enlace_->SoloLectura = [this](bool b) { setEnabled(!b); };
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), enlace_, [this] {
    if (!mostrando_) enlace_->Cambiado();
  });
}

// Fills at once and again at each DataSetChanged of the list. The former list is disconnected
// first, or its changes would refill the combo as well.
void TWzLookupComboAvancat::SetLista(TClientDataSet* lista, const QString& campoClave, const QString& campoLista) {
  if (lista_) disconnect(lista_, nullptr, this, nullptr);
  lista_ = lista;
  campoClave_ = campoClave;
  campoLista_ = campoLista;
  if (lista) connect(lista, &TClientDataSet::DataSetChanged, this, &TWzLookupComboAvancat::LlenarLista);
  LlenarLista();
}

void TWzLookupComboAvancat::LlenarLista() {
  // Clearing the combo and adding its first item both move the current index; unguarded, the bound
  // field would be overwritten with the first key of the list.
  mostrando_ = true;
  clear();
  if (lista_ && lista_->Active()) {
    TField* k = lista_->FindField(campoClave_);
    TField* t = lista_->FindField(campoLista_);
    // If either column is missing, the list stays empty.
    if (k && t)
      for (int r = 0; r < lista_->RecordCount(); ++r)
        addItem(DataSetValues::ToText(lista_->ValueAt(r, t->Index())), lista_->ValueAt(r, k->Index()));
  }
  mostrando_ = false;
  // Filling has lost the selection, so the field's key is looked for again among the new items.
  enlace_->Reiniciar();
}

void TWzLookupComboAvancat::focusInEvent(QFocusEvent* e) {
  wz_.Entrar(this);
  QComboBox::focusInEvent(e);
}
void TWzLookupComboAvancat::focusOutEvent(QFocusEvent* e) {
  wz_.Salir(this);
  QComboBox::focusOutEvent(e);
  Guardado(enlace_);
}
void TWzLookupComboAvancat::keyPressEvent(QKeyEvent* e) {
  wz_.Tecla(this, e, [this](QKeyEvent* k) { QComboBox::keyPressEvent(k); });
}

// --- TWzDataAvancat ---------------------------------------------------------------------------
//
// The box is typed into as free text and read as a whole on leaving, on Enter or on save:
// the platform's section-by-section editing kept parts of the old date under a new one.

TWzDataAvancat::TWzDataAvancat(QWidget* parent) : QDateEdit(parent), enlace_(new TWzEnlaceCampo(this)) {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  // Keeps dateChanged from being sent for dates that are only half typed.
  setKeyboardTracking(false);
  // The lowest date stands for "no date" and is shown blank.
  setMinimumDate(FechaNula());
  // A single space, because Qt takes an empty text to mean that there is no special value and
  // would show the minimum date itself.
  setSpecialValueText(QStringLiteral(" "));
  setDate(minimumDate());
  // The platform selects a section whenever the cursor moves, and the next key replaced it.
  disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this, nullptr);
  enlace_->Mostrar = [this](TField* f) {
    mostrando_ = true;
    tecleado_ = false;
    // Null, an invalid date and FechaNula all end as the minimum date, which is the box's blank.
    const QDate d = f && !f->IsNull() ? f->AsDate() : QDate();
    setDate(d.isValid() && d != FechaNula() ? d : minimumDate());
    mostrando_ = false;
  };
  enlace_->Volcar = [this](TField& f) {
    if (Vacia()) f.Clear();
    else if (f.DataType() == TFieldType::ftDateTime) f.SetAsDateTime(QDateTime(date(), QTime(0, 0)));
    else f.SetAsDate(date());
  };
  // Text taken from the calendar or set by code is already a date; only typing has to be read
  // first.
  enlace_->Aceptar = [this] {
    if (tecleado_) AceptarTexto();
  };
  enlace_->SoloLectura = [this](bool b) { setReadOnly(b); };
  // Dates picked in the calendar and those set by AceptarTexto arrive here and are written at
  // once.
  connect(this, &QDateEdit::dateChanged, enlace_, [this] {
    if (!mostrando_) enlace_->Cambiado();
  });
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    tecleado_ = true;
    enlace_->Tecleado();
  });
}

// Callers get FechaNula for a blank box, never an invalid date.
QDate TWzDataAvancat::Fecha() const { return Vacia() ? FechaNula() : date(); }

// Has three answers: nullopt for text that is not a date, an invalid QDate for blank text, which
// means "no date", and otherwise the date itself. Callers must tell the first two apart.
std::optional<QDate> TWzDataAvancat::InterpretarTexto(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return QDate();
  const QDate hoy = QDate::currentDate();
  int d = 0, m = 0, a = hoy.year();
  bool dosCifras = false;
  // A run of separators counts as one, so "5 / 3" gives the parts 5 and 3. With no year the
  // current one is used.
  const QStringList partes = t.split(QRegularExpression(QStringLiteral("[/.\\- ]+")), Qt::SkipEmptyParts);
  auto numero = [](const QString& s, int& n) {
    bool ok = false;
    n = s.toInt(&ok);
    return ok;
  };
  if (partes.size() == 1) {
    // Digits only: ddmm, ddmmyy or ddmmyyyy.
    const QString& c = partes[0];
    // Without separators the length tells the parts, so day and month need two digits: "050375" is
    // day 5, month 3, year 75, while "5375" would be day 53 and is turned down at the end.
    if (c.size() != 4 && c.size() != 6 && c.size() != 8) return std::nullopt;
    if (!numero(c.left(2), d) || !numero(c.mid(2, 2), m)) return std::nullopt;
    if (c.size() > 4 && !numero(c.mid(4), a)) return std::nullopt;
    dosCifras = c.size() == 6;
  } else if (partes.size() == 2 || partes.size() == 3) {
    if (!numero(partes[0], d) || !numero(partes[1], m)) return std::nullopt;
    if (partes.size() == 3) {
      // A year of one or three digits is refused and not guessed.
      if (partes[2].size() != 2 && partes[2].size() != 4) return std::nullopt;
      if (!numero(partes[2], a)) return std::nullopt;
      dosCifras = partes[2].size() == 2;
    }
  } else {
    return std::nullopt;
  }
  if (dosCifras) {
    // Two-digit years go to the last ninety years or the next ten: "75" is a birth year.
    a += hoy.year() / 100 * 100;
    // The result lies between 89 years back and 10 ahead. If the current year were 2030, "40"
    // would give 2040 and stay, and "41" would give 2041 and become 1941. The other branch serves
    // the end of a century: in 2095, "03" gives 2003 and becomes 2103.
    if (a > hoy.year() + 10) a -= 100;
    else if (a <= hoy.year() - 90) a += 100;
  }
  const QDate r(a, m, d);
  // Turns down days such as 31/02. FechaNula and earlier are refused too, because the lowest date
  // already means blank and the box cannot go below it.
  if (!r.isValid() || r <= FechaNula()) return std::nullopt;
  return r;
}

// Intermediate lets typing go on: "31/0" is no date yet but may become one. Other characters, or
// more than ten, are Invalid and the key has no effect. Blank text is Acceptable, as it clears the
// date.
QValidator::State TWzDataAvancat::validate(QString& input, int& /*pos*/) const {
  // Anything made of digits and separators may still become a date; it is judged whole on leaving.
  static const QRegularExpression permitido(QStringLiteral("^[0-9/.\\- ]{0,10}$"));
  if (!permitido.match(input).hasMatch()) return QValidator::Invalid;
  const std::optional<QDate> d = InterpretarTexto(input);
  return d && (d->isValid() || input.trimmed().isEmpty()) ? QValidator::Acceptable : QValidator::Intermediate;
}

// Empty on purpose in effect: the typed text reaches AceptarTexto unchanged, with no correction by
// the base class.
void TWzDataAvancat::fixup(QString& /*input*/) const {}

// Text that cannot be read gives the present value, so the box does not jump to another date;
// blank gives the minimum.
QDateTime TWzDataAvancat::dateTimeFromText(const QString& text) const {
  const std::optional<QDate> d = InterpretarTexto(text);
  if (!d) return dateTime();
  return QDateTime(d->isValid() ? *d : minimumDate(), QTime(0, 0));
}

QString TWzDataAvancat::textFromDateTime(const QDateTime& dt) const {
  return dt.date() == minimumDate() ? QString() : dt.date().toString(QStringLiteral("dd/MM/yyyy"));
}

bool TWzDataAvancat::focusNextPrevChild(bool next) {
  // Tab leaves the box; it does not walk the day, month and year.
  return QWidget::focusNextPrevChild(next);
}

// Reads the typed text into the box, or throws with the field's label in front when there is a
// field. On a throw tecleado_ is still set, and the caller decides between keeping the text and
// dropping it.
void TWzDataAvancat::AceptarTexto() {
  const QString texto = lineEdit()->text();
  const std::optional<QDate> d = InterpretarTexto(texto);
  if (!d) {
    QString mensaje = _("La fecha \"%1\" no es válida.").arg(texto.trimmed());
    if (TField* f = enlace_->Campo()) mensaje = f->DisplayLabel() + QStringLiteral(": ") + mensaje;
    throw ERechazo(mensaje);
  }
  // Cleared before setDate, whose signal runs the write to the field while this method is still
  // going on.
  tecleado_ = false;
  setDate(d->isValid() ? *d : minimumDate());
  // The same date typed again: show it as the box always does.
  lineEdit()->setText(Vacia() ? specialValueText() : textFromDateTime(dateTime()));
}

// Used on leaving and on Enter. Unlike a post, which keeps the refused text and stops, this gives
// the notice and goes back to the old date. Guardado then writes what setDate did not, as when the
// same date was typed again.
void TWzDataAvancat::Confirmar() {
  if (tecleado_) {
    try {
      AceptarTexto();
    } catch (const std::exception& e) {
      MostrarAviso(QString::fromStdString(e.what()));
      tecleado_ = false;
      // The old value stays, and is shown again.
      if (enlace_->Campo()) enlace_->Reiniciar();
      else lineEdit()->setText(Vacia() ? specialValueText() : textFromDateTime(dateTime()));
      return;
    }
  }
  Guardado(enlace_);
}

// Has to run before the calendar opens: a blank box holds the minimum date, and the calendar would
// open on that remote month instead of the current one.
void TWzDataAvancat::PrepararCalendario() {
  QCalendarWidget* c = calendarWidget();
  if (!c) return;
  // Month and day names in the interface's language; Spanish while none has been chosen.
  const QLocale l = QLocale().language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Spain) : QLocale();
  c->setLocale(l);
  c->setFirstDayOfWeek(Qt::Monday);
  const QDate d = Vacia() ? QDate::currentDate() : date();
  c->setCurrentPage(d.year(), d.month());
}

void TWzDataAvancat::focusInEvent(QFocusEvent* e) {
  wz_.Entrar(this);
  // Skips QDateEdit's handling, which would select one section of the date.
  QAbstractSpinBox::focusInEvent(e);
  // What is typed replaces the whole date.
  if (e->reason() != Qt::PopupFocusReason) lineEdit()->selectAll();
}
void TWzDataAvancat::focusOutEvent(QFocusEvent* e) {
  wz_.Salir(this);
  // Opening the calendar also takes the focus away, but the user has not left the box, so nothing
  // is judged yet. The text is read before the base class can interpret it by itself.
  if (e->reason() != Qt::PopupFocusReason) Confirmar();
  QDateEdit::focusOutEvent(e);
}
void TWzDataAvancat::mousePressEvent(QMouseEvent* e) {
  PrepararCalendario();
  QDateEdit::mousePressEvent(e);
}
void TWzDataAvancat::keyPressEvent(QKeyEvent* e) {
  if (isReadOnly()) {
    QDateEdit::keyPressEvent(e);
    return;
  }
  // Deleting the whole text means "no date" at once, without waiting for the box to be left;
  // setDate sends it to the field.
  if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && lineEdit()->hasSelectedText() &&
      lineEdit()->selectedText() == lineEdit()->text()) {
    tecleado_ = false;
    setDate(minimumDate());
    return;
  }
  if (e->key() == Qt::Key_Escape && tecleado_) {  // drops what was typed, as it was
    tecleado_ = false;
    // A bound box goes back to the field's value, an unbound one to the date it holds.
    if (enlace_->Campo()) enlace_->Reiniciar();
    else lineEdit()->setText(Vacia() ? specialValueText() : textFromDateTime(dateTime()));
    e->accept();
    return;
  }
  if (EsIntro(e)) Confirmar();
  // The keys that open the calendar go to QDateEdit, with the page set beforehand.
  if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
    PrepararCalendario();
    QDateEdit::keyPressEvent(e);
    return;
  }
  // Typing goes to the text as a whole, past the platform's section editing.
  wz_.Tecla(this, e, [this](QKeyEvent* k) { QAbstractSpinBox::keyPressEvent(k); });
}

// --- TWzMemoAvancat ---------------------------------------------------------------------------

TWzMemoAvancat::TWzMemoAvancat(QWidget* parent) : QPlainTextEdit(parent), enlace_(new TWzEnlaceCampo(this)) {
  // In a memo Enter has to start a new line instead of moving on.
  wz_.IntroPerTabulador = false;
  enlace_->Mostrar = [this](TField* f) {
    mostrando_ = true;
    setPlainText(f ? f->AsString() : QString());
    mostrando_ = false;
  };
  enlace_->Volcar = [this](TField& f) { f.SetAsString(toPlainText()); };
  enlace_->SoloLectura = [this](bool b) { setReadOnly(b); };
  // textChanged is sent for setPlainText too, hence the flag. Typing is only marked as pending, so
  // a long note is written once and not at each key.
  connect(this, &QPlainTextEdit::textChanged, enlace_, [this] {
    if (!mostrando_) enlace_->Tecleado();
  });
}
void TWzMemoAvancat::focusInEvent(QFocusEvent* e) {
  wz_.Entrar(this);
  QPlainTextEdit::focusInEvent(e);
}
void TWzMemoAvancat::focusOutEvent(QFocusEvent* e) {
  wz_.Salir(this);
  QPlainTextEdit::focusOutEvent(e);
  Guardado(enlace_);
}

// --- TWzCalendari -----------------------------------------------------------------------------

TWzCalendari::TWzCalendari(QWidget* parent) : QCalendarWidget(parent) {
  Color_DiaNormal_Fondo = QToolTip::palette().color(QPalette::ToolTipBase);
  setFirstDayOfWeek(Qt::Monday);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
}

void TWzCalendari::Inicialitzar() {
  marcadas_.clear();
  updateCells();
}

// Asks for no repaint, so many dates can be added in a row. An invalid date is ignored.
void TWzCalendari::AfegirData(const QDate& data) {
  if (data.isValid()) marcadas_.insert(data);
}

// The first rule that fits decides: a day of another month is an empty cell, and the selected day
// is left to Qt's own painting. For the rest a marked day wins over the last column, and that over
// a normal day.
TWzCalendari::TColoresCelda TWzCalendari::ColoresCelda(const QDate& dia) const {
  TColoresCelda c;
  if (dia.year() != yearShown() || dia.month() != monthShown()) {
    c.vacia = true;
    c.fondo = Color_CeldaBuida_Fondo;
    return c;
  }
  if (dia == selectedDate()) {
    c.propia = true;
    return c;
  }
  // The position counts from the first day of the week, so the colour belongs to the last column.
  // With Monday (1) first, Sunday (7) gives 13 % 7 = 6 and Saturday 12 % 7 = 5, which is painted
  // as a normal day.
  const int columna = (dia.dayOfWeek() - int(firstDayOfWeek()) + 7) % 7;
  if (columna == 6) {
    c.fondo = Color_CapDeSetmana_Fondo;
    c.texto = Color_CapDeSetmana_Font;
  } else {
    c.fondo = Color_DiaNormal_Fondo;
    c.texto = Color_DiaNormal_Font;
  }
  if (marcadas_.contains(dia)) {
    c.fondo = Color_DiaRemarcat_Fondo;
    c.texto = Color_DiaRemarcat_Font;
  }
  return c;
}

void TWzCalendari::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
  const TColoresCelda c = ColoresCelda(date);
  if (c.propia) {
    QCalendarWidget::paintCell(painter, rect, date);
    return;
  }
  // The painter is shared by the cells, so the pen set here must not reach the next one.
  painter->save();
  painter->fillRect(rect, c.fondo);
  if (!c.vacia) {
    painter->setPen(c.texto);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
  }
  painter->restore();
}

// --- TWzFondoMDI ------------------------------------------------------------------------------

TWzFondoMDI::TWzFondoMDI(QMdiArea* area) : QObject(area), area_(area) {
  if (!area) throw std::invalid_argument("TWzFondoMDI needs the MDI area of a window");
  // Kept so that the area gets its own background back when the picture is removed or this object
  // goes.
  anterior_ = area->background();
}

// As a child of the area this object may also go with it, so area_ is tested before it is touched.
TWzFondoMDI::~TWzFondoMDI() {
  if (area_) area_->setBackground(anterior_);
}

// A null picture brings back the background the area had at the start.
void TWzFondoMDI::SetBitmap(const QPixmap& p) {
  bitmap_ = p;
  if (!area_) return;
  // A texture brush tiles the picture from the top-left corner, as is.
  area_->setBackground(bitmap_.isNull() ? anterior_ : QBrush(bitmap_));
  area_->viewport()->update();
}

// --- TWzPathsSistema --------------------------------------------------------------------------

TWzPathsSistema::TWzPathsSistema(QObject* parent) : QObject(parent) {
  // Gives a folder without a closing separator, so callers add their own. The length test keeps a
  // lone "/" whole, and an empty location stays empty.
  auto ruta = [](QStandardPaths::StandardLocation l) {
    QString s = QStandardPaths::writableLocation(l);
    while (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')))) s.chop(1);
    return ExpandirVariables(QDir::toNativeSeparators(s));
  };
  temp_ = ruta(QStandardPaths::TempLocation);
  appData_ = ruta(QStandardPaths::AppDataLocation);
  cache_ = ruta(QStandardPaths::CacheLocation);
  desktop_ = ruta(QStandardPaths::DesktopLocation);
  fonts_ = ruta(QStandardPaths::FontsLocation);
  personal_ = ruta(QStandardPaths::DocumentsLocation);
  pictures_ = ruta(QStandardPaths::PicturesLocation);
  localAppData_ = ruta(QStandardPaths::GenericDataLocation);
  programs_ = ruta(QStandardPaths::ApplicationsLocation);
  templates_ = ruta(QStandardPaths::TemplatesLocation);
}

// Replaces one %NAME%, the last complete pair. In "%TEMP%/x" the marks are at 0 and 5, so the name
// is the four characters between. An odd mark after a pair, as in "%A%/50%", leaves the opening at
// 6 behind the closing at 2, and the text comes back unchanged. So does a name that is empty or
// not set in the environment.
QString TWzPathsSistema::ExpandirVariables(const QString& ruta) {
  int apertura = -1, cierre = -1;
  bool abrir = true;
  for (int i = 0; i < ruta.size(); ++i) {
    if (ruta[i] != QLatin1Char('%')) continue;
    if (abrir) apertura = i;
    else cierre = i;
    abrir = !abrir;
  }
  if (apertura < 0 || apertura >= cierre) return ruta;
  const QString nombre = ruta.mid(apertura + 1, cierre - apertura - 1);
  if (nombre.isEmpty() || !qEnvironmentVariableIsSet(nombre.toLocal8Bit().constData())) return ruta;
  return ruta.left(apertura) + qEnvironmentVariable(nombre.toLocal8Bit().constData()) + ruta.mid(cierre + 1);
}

TWzCheckAvancat::TWzCheckAvancat(const QString& texto, QWidget* parent) : QCheckBox(texto, parent), enlace_(new TWzEnlaceCampo(this)) {
  enlace_->Mostrar = [this](TField* f) {
    mostrando_ = true;
    // Null and zero show as off and any other number as on. The flag is needed because setChecked
    // sends toggled.
    setChecked(f && !f->IsNull() && f->AsInteger() != 0);
    mostrando_ = false;
  };
  // Stores 1 or 0, so a field that was null gets a real value once the user touches the box.
  enlace_->Volcar = [this](TField& f) { f.SetAsInteger(isChecked() ? 1 : 0); };
  enlace_->SoloLectura = [this](bool b) { setEnabled(!b); };
  connect(this, &QCheckBox::toggled, enlace_, [this] {
    if (!mostrando_) enlace_->Cambiado();
  });
}

void TWzCheckAvancat::SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }

// The parent widget owns the new box. The link is made last, so the box already shows the current
// row when it is returned.
TWzCheckAvancat* TWzCheckAvancat::Crear(QWidget* padre, const char* nombre, const QString& texto, TDataSource* origen,
                                        const QString& campo) {
  auto* c = new TWzCheckAvancat(texto, padre);
  c->setObjectName(QString::fromLatin1(nombre));
  c->SetDataSource(origen, campo);
  return c;
}
