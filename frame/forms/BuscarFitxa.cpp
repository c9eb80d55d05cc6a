/*
 * Lets the user pick one row of a client dataset and hands back the value of its key column,
 * through a variable when modal or a callback when not. The TWzBuscarFitxa methods all lead to
 * Obrir, which notes the dataset's filter and order, narrows or positions it, binds the grid and
 * applies the saved layout. SeleccionarFila takes the key, and Tancar saves the layout, puts the
 * dataset back and returns to the window that asked. The dataset is the caller's own, not a copy,
 * so its filter and current row are shared while the window is open.
 */
#include "frame/forms/BuscarFitxa.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"

// ---- TWzBuscarFitxa --------------------------------------------------------------------------

TWzBuscarFitxa::TWzBuscarFitxa(QObject* owner) : QObject(owner), Titol(_("Buscar")) {}

QWidget* TWzBuscarFitxa::Propietario() const { return qobject_cast<QWidget*>(parent()); }

// Returns at once with the window open; the key arrives later through SeleccionarRegistre. The
// window may outlive this object, so the callback holds a QPointer and a pick made after that is
// dropped.
TfrmBuscarFitxa* TWzBuscarFitxa::Buscar() {
  QPointer<TWzBuscarFitxa> yo(this);
  return TfrmBuscarFitxa::Obrir(Propietario(), Dades, CampID, MostrarCampID, Titol, {}, {}, {},
                         [yo](const QVariant& v) { if (yo) yo->SeleccionarRegistre(v); }, false, nullptr);
}

// `valor` comes back null when the user cancels, which is how the caller tells a cancel from a
// pick.
void TWzBuscarFitxa::BuscarModal(QVariant& valor) {
  TfrmBuscarFitxa::Obrir(Propietario(), Dades, CampID, MostrarCampID, Titol, {}, {}, {}, {}, true, &valor);
}

// `text` narrows the list to rows containing it, while `valorLocalitzar` only moves to the first
// row beginning with it. With both given, `text` wins and the other is ignored.
void TWzBuscarFitxa::BuscarModalCamp(const QString& camp, const QString& text, const QString& valorLocalitzar,
                                     QVariant& valor) {
  TfrmBuscarFitxa::Obrir(Propietario(), Dades, CampID, MostrarCampID, Titol, camp, text, valorLocalitzar, {}, true,
                         &valor);
}

// Runs inside a click or key event, so an exception of the handler is shown here instead of
// travelling up through Qt's event loop.
void TWzBuscarFitxa::SeleccionarRegistre(const QVariant& valor) {
  if (!OnSeleccionarRegistre) return;
  try {
    OnSeleccionarRegistre(this, valor);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// ---- TfrmBuscarFitxa -------------------------------------------------------------------------

namespace {
// The window a pick returns to: the owner's own window in the main area (its sub-window), the
// owner's top-level window otherwise; an owner that is the main window itself means the window
// in front of the area when the pick began.
QWidget* VentanaDeOrigen(QWidget* owner, QMdiArea* area) {
  if (!owner) return nullptr;
  // Starts at the owner itself, so an owner that is already a sub-window is its own answer.
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
  // Reached only when no sub-window holds the owner.
  if (area && owner->window() == area->window() && area->activeSubWindow()) return area->activeSubWindow();
  return owner->window();
}
}  // namespace

QString TfrmBuscarFitxa::EtiquetaDeColumna(const QString& columna) {
  // "CLI_FECHA_NAC" -> "Fecha nac": the table prefix off, words in lower case, first capital.
  QString t = columna;
  const int guion = t.indexOf(QLatin1Char('_'));
  // A prefix is one to four characters with something after the underscore: "NUMERO_CAJA" has it
  // at position 6 and stays whole as "Numero caja", and a name that begins or ends with its only
  // underscore loses nothing here.
  if (guion > 0 && guion <= 4 && guion < t.size() - 1) t = t.mid(guion + 1);
  t = t.replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}

// Only builds the widgets. The grid gets its dataset in Obrir, once the rows have been narrowed.
TfrmBuscarFitxa::TfrmBuscarFitxa(QWidget* owner, TClientDataSet* dades)
    : QDialog(owner), dades_(dades), owner_(owner) {
  setObjectName(QStringLiteral("frmBuscarFitxa"));
  auto* capas = new QVBoxLayout(this);
  capas->setContentsMargins(2, 2, 2, 2);
  gridDatos = new TGridDatos(this);
  gridDatos->setObjectName(QStringLiteral("gridDatos"));
  capas->addWidget(gridDatos);
  auto* botones = new QDialogButtonBox(this);
  btnAceptar = botones->addButton(_("Aceptar"), QDialogButtonBox::AcceptRole);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  btnCancelar = botones->addButton(_("Cancelar"), QDialogButtonBox::RejectRole);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Enter in the grid chooses; the buttons never take it as a default.
  btnAceptar->setAutoDefault(false);
  btnCancelar->setAutoDefault(false);
  connect(btnAceptar, &QPushButton::clicked, this, &TfrmBuscarFitxa::SeleccionarFila);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmBuscarFitxa::reject);
  capas->addWidget(botones);
  resize(500, 400);
  mnuDret = new QMenu(this);
  mnuDret->setObjectName(QStringLiteral("mnuDret"));
  mnuSeleccionar = mnuDret->addAction(_("Seleccionar"), this, &TfrmBuscarFitxa::SeleccionarFila);
  mnuSeleccionar->setObjectName(QStringLiteral("mnuSeleccionar"));
  mnuPersonalizar = mnuDret->addAction(_("Personalizar Columnas"), gridDatos, &TGridDatos::PersonalizarColumnas);
  mnuPersonalizar->setObjectName(QStringLiteral("mnuPersonalizar"));
  gridDatos->Vista()->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position in viewport coordinates, hence the mapping from the
  // viewport and not from the view.
  connect(gridDatos->Vista(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { mnuDret->popup(gridDatos->Vista()->viewport()->mapToGlobal(p)); });
  connect(gridDatos, &TGridDatos::Activada, this, &TfrmBuscarFitxa::SeleccionarFila);
}

// The executable's name without its last extension names the settings store, so a renamed program
// starts with fresh layouts.
QString TfrmBuscarFitxa::NombrePrograma() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Depends only on the dataset's object name: searches over datasets of the same name share one
// layout, whatever their owner or title.
QString TfrmBuscarFitxa::ClauRegistre(const TClientDataSet* dades) {
  return QStringLiteral("gridsBuscar/") + TGridDatos::NombreClave(dades ? dades->objectName() : QString());
}

// Modal, it blocks, fills `valor`, deletes the window and returns null. Otherwise it returns the
// open window, which deletes itself on closing, so callers must not keep the bare pointer. Throws
// when there is no dataset.
TfrmBuscarFitxa* TfrmBuscarFitxa::Obrir(QWidget* owner, TClientDataSet* dades, const QString& campId,
                                        bool mostrarCampId, const QString& titol, const QString& camp,
                                        const QString& text, const QString& valorLocalitzar,
                                        std::function<void(const QVariant&)> alSeleccionar, bool modal,
                                        QVariant* valor) {
  // Cleared first, so that an exception further down also leaves the caller with a null key.
  if (valor) *valor = QVariant();
  if (!dades) throw std::runtime_error(_("No hay datos que buscar").toStdString());
  if (!owner) owner = VentanaPrincipal();
  // A dataset opened here stays open after the search; Tancar restores its filter and order only.
  if (!dades->Active()) dades->Open();
  // Unknown columns fail here, before any window is shown.
  dades->FieldByName(campId);
  if (!camp.isEmpty()) dades->FieldByName(camp);

  auto* frm = new TfrmBuscarFitxa(owner, dades);
  QMdiSubWindow* sub = nullptr;
  QMdiArea* area = AreaMDIPrincipal();
  frm->origen_ = VentanaDeOrigen(owner, area);
  // Noted before the new window is shown, since showing it can take the focus. When the focus lies
  // outside the origin window, that window's own last focused child is used.
  if (QWidget* foco = QApplication::focusWidget(); foco && frm->origen_ && frm->origen_->isAncestorOf(foco))
    frm->focoOrigen_ = foco;
  else if (frm->origen_)
    frm->focoOrigen_ = frm->origen_->focusWidget();
  // Non-modal, it sits among the other windows of the main area whoever opened it; it does not
  // outlive a card that opened it.
  if (!modal && area) {
    // Detached from the owner so that the area can wrap it in a sub-window. From here on the owner
    // no longer deletes it, which is why the owner's destruction is connected below.
    frm->setParent(nullptr);
    sub = area->addSubWindow(frm);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (owner != VentanaPrincipal())
      QObject::connect(owner, &QObject::destroyed, sub, [s = QPointer<QMdiSubWindow>(sub)] {
        if (!s) return;
        // Hidden at once but deleted later, because this runs in the middle of the owner's
        // destruction.
        s->hide();
        s->deleteLater();
      });
  }
  if (!modal) frm->setAttribute(Qt::WA_DeleteOnClose);
  frm->modal_ = modal;
  // These three must be read before Estrechar, which switches filtering on; RestaurarDataSet
  // compares against them when closing.
  frm->FiltreAnterior = dades->Filter();
  frm->FiltratAnterior = dades->Filtered();
  frm->indiceAnterior_ = dades->IndexFieldNames();
  frm->campId_ = campId;
  frm->alSeleccionar_ = std::move(alSeleccionar);

  // Done while the grid has no dataset, so the grid is first filled with the narrowed rows.
  if (!camp.isEmpty()) {
    if (!text.isEmpty()) frm->Estrechar(camp, text);
    else if (!valorLocalitzar.isEmpty()) frm->Localizar(camp, valorLocalitzar);
  }
  frm->setWindowTitle(titol);
  if (!modal) {
    (sub ? static_cast<QWidget*>(sub) : frm)->show();
    // Paints the empty window before the rows load, which may take a while. User input is held
    // back so that no key or click reaches a window still being set up.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  {
    TRelojEspera reloj;
    frm->gridDatos->SetDataSet(dades);
  }
  QSettings s(QStringLiteral("Brivo"), NombrePrograma());
  const QString clau = ClauRegistre(dades);
  const QVariant v = s.value(clau + QStringLiteral("/Ventana"));
  if (v.isValid()) {
    if (sub) sub->setGeometry(v.toRect());
    else frm->restoreGeometry(v.toByteArray());
  }
  // Loaded before the columns are hidden below; the other way round, a saved layout could bring
  // the key column back.
  frm->gridDatos->CargarLayout(s, clau);
  // The key column is returned, not shown, unless asked for; a soft-delete flag is no column
  // to choose by; a column nobody labelled gets a readable caption from its name.
  if (!mostrarCampId) frm->gridDatos->MostrarColumna(campId, false);
  for (int i = 0; i < dades->FieldCount(); ++i) {
    // Hides names such as "OCULTO" or "CLI_OCULTO" in any case. A label equal to the field name
    // counts as unlabelled; the caption given here is set on the dataset's field and is not undone
    // on closing.
    TField* f = dades->Fields(i);
    const QString n = f->FieldName();
    if (n.compare(QLatin1String("OCULTO"), Qt::CaseInsensitive) == 0 || n.endsWith(QLatin1String("_OCULTO"), Qt::CaseInsensitive))
      frm->gridDatos->MostrarColumna(n, false);
    else if (f->DisplayLabel() == n)
      f->SetDisplayLabel(EtiquetaDeColumna(n));
  }
  frm->gridDatos->Vista()->viewport()->update();
  frm->gridDatos->Vista()->setFocus();

  // The key is copied to `valor` before the window goes. Tancar has to be called by hand here,
  // because ending a modal dialog does not restore the dataset.
  if (modal) {
    frm->valor_ = QVariant();
    const int r = EjecutarModal(frm);
    if (valor) *valor = r == QDialog::Accepted ? frm->valor_ : QVariant();
    frm->Tancar();
    delete frm;
    return nullptr;
  }
  QWidget* marco = sub ? static_cast<QWidget*>(sub) : frm;
  if (marco->isMinimized()) marco->showNormal();
  return frm;
}

// Chains a predicate in front of the rows: the previous one, if any, decides first, and then the
// column's text must contain `text`, ignoring case. The column is captured by index, so it is
// looked up once and not for each row.
void TfrmBuscarFitxa::Estrechar(const QString& camp, const QString& text) {
  const int idx = dades_->FieldByName(camp)->Index();
  // The typed text is matched as it stands: it never becomes part of a filter expression, so
  // quotes, '%' and '_' are ordinary characters. The dataset's own filter still applies.
  predicadoAnterior_ = dades_->OnFilterRecord;
  auto previo = predicadoAnterior_;
  dades_->OnFilterRecord = [previo, idx, text](TClientDataSet& ds) {
    if (previo && !previo(ds)) return false;
    return ds.Fields(idx)->AsString().contains(text, Qt::CaseInsensitive);
  };
  estrechado_ = true;
  TRelojEspera reloj;
  // Switched off and on again so that a dataset already filtered goes over its rows with the new
  // predicate.
  if (dades_->Filtered()) dades_->SetFiltered(false);
  dades_->SetFiltered(true);
}

// Matches the beginning of the text, not any part: "sol" finds "Solar" but not "Girasol". The
// first match in the current order wins, and without one the current row does not change.
void TfrmBuscarFitxa::Localizar(const QString& camp, const QString& valor) {
  const int idx = dades_->FieldByName(camp)->Index();
  for (int r = 0; r < dades_->RecordCount(); ++r)
    if (DataSetValues::ToText(dades_->ValueAt(r, idx)).startsWith(valor, Qt::CaseInsensitive)) {
      // ValueAt counts rows from 0 and SetRecNo from 1, so a match at r = 0 is record 1.
      dades_->SetRecNo(r + 1);
      return;
    }
}

// Undoes Estrechar and puts back the filter and order noted by Obrir. A dataset closed in the
// meantime is left alone, and each property is set only if it differs, which spares needless
// passes over the rows.
void TfrmBuscarFitxa::RestaurarDataSet() {
  if (!dades_ || !dades_->Active()) return;
  TRelojEspera reloj;
  if (estrechado_) {
    dades_->OnFilterRecord = predicadoAnterior_;
    estrechado_ = false;
    // Filtering goes off with the narrowing predicate already removed; if it was on before the
    // search, the comparison below turns it on again with the old predicate.
    dades_->SetFiltered(false);
  }
  if (dades_->Filter() != FiltreAnterior) dades_->SetFilter(FiltreAnterior);
  if (dades_->Filtered() != FiltratAnterior) dades_->SetFiltered(FiltratAnterior);
  if (dades_->IndexFieldNames() != indiceAnterior_) dades_->SetIndexFieldNames(indiceAnterior_);
}

// Serves the button, the menu and the grid's activation alike. Without a current row or with a
// null key it does nothing and the window stays open.
void TfrmBuscarFitxa::SeleccionarFila() {
  if (!dades_ || !dades_->Active() || dades_->IsEmpty()) return;
  TField* f = dades_->FindField(campId_);
  const QVariant clave = f ? f->Value() : QVariant();
  if (clave.isNull()) return;
  if (modal_) {
    valor_ = clave;
    accept();
    return;
  }
  if (alSeleccionar_) {
    // The callback runs before Tancar, so it still sees the dataset narrowed and on the chosen
    // row. If it fails, the error is shown and the window closes all the same.
    try {
      alSeleccionar_(clave);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  Tancar();
}

void TfrmBuscarFitxa::Tancar() {
  // Closing the window below comes back here through closeEvent; the flag makes that second pass
  // do nothing.
  if (tancat_) return;
  tancat_ = true;
  if (dades_) {
    QSettings s(QStringLiteral("Brivo"), NombrePrograma());
    const QString clau = ClauRegistre(dades_);
    gridDatos->GuardarLayout(s, clau);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) s.setValue(clau + QStringLiteral("/Ventana"), sub->geometry());
    else s.setValue(clau + QStringLiteral("/Ventana"), saveGeometry());
  }
  // Released after its layout was saved and before the filter changes, so the grid does not follow
  // the restoring of the dataset.
  gridDatos->SetDataSet(nullptr);
  RestaurarDataSet();
  if (!modal_) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
  }
  // Closing a window of the main area puts the one before it in front, which need not be the
  // one that asked: that one comes back, now and once the close has settled.
  auto volver = [origen = origen_, foco = focoOrigen_] {
    if (!origen) return;
    try {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(origen.data())) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        if (QWidget* w = sub->window()) w->activateWindow();
      } else {
        origen->raise();
        origen->activateWindow();
      }
      if (foco && foco->isVisible() && foco->isEnabled()) foco->setFocus(Qt::OtherFocusReason);
      else if (QWidget* f = origen->focusWidget()) f->setFocus(Qt::OtherFocusReason);
    } catch (...) {
      // Bringing a window forward is a courtesy: nothing to tell when it fails.
    }
  };
  volver();
  // With the origin window as context, the pending call is dropped if that window is destroyed
  // first.
  if (origen_) QTimer::singleShot(0, origen_.data(), volver);
}

void TfrmBuscarFitxa::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Modal, the base class ends the dialog's loop and Obrir does the rest. Non-modal, the enclosing
// sub-window has to close too, which is Tancar's work.
void TfrmBuscarFitxa::reject() {
  if (modal_) {
    valor_ = QVariant();
    QDialog::reject();
  } else {
    Tancar();
  }
}

// Non-modal, the frame's own close button arrives here without passing through reject, so this is
// where the dataset gets restored in that case. Modal, clearing `valor_` makes closing the window
// count as a cancel.
void TfrmBuscarFitxa::closeEvent(QCloseEvent* e) {
  if (modal_) {
    valor_ = QVariant();
    QDialog::closeEvent(e);
    return;
  }
  Tancar();
  e->accept();
}
