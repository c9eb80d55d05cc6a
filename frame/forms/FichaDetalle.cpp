/*
 * Edits one detail line in memory and hands it back to the open card by posting it through a
 * cursor cloned from the card's lines. Iniciar copies the card's insert handler, clones the cursor
 * and hooks its events, which then fill in new lines and keep the master in edit. Closing, moving
 * and adding a line first go through Guardar, which runs Validar and then GrabarDatos. Guardar
 * returns false both for a No and for a refused line, so its callers read validacionFallida_ to
 * tell them apart.
 */
#include "frame/forms/FichaDetalle.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BarraFicha.h"
#include "frame/forms/CamposEspeciales.h"
#include "frame/forms/Marco.h"

TfrmFichaDetalle::TfrmFichaDetalle(QWidget* owner) : QWidget(owner, Qt::Window), owner_(owner) {
  // The owner card's or list's rights, else the ones captured for the last action; never the
  // rights waiting for the next card.
  if (const auto* opener = dynamic_cast<const TConDerechos*>(owner)) Derechos = opener->ObtenerDerechos();
  else Derechos = ProveedorDerechosFicha()();
  // A throw here happens before IniciarVentana is entered, and the destructor does not run for the
  // unfinished object, so cdsDatos need not exist yet.
  if (!Derechos.Consultar) throw EFicha(_("Sin permisos"));
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmFichaDetalle"));

  cdsDatos = new TClientDataSet(this);
  cdsDatos->setObjectName(QStringLiteral("cdsDatos"));
  dsDatos = new TDataSource(cdsDatos, this);
  dsDatos->setObjectName(QStringLiteral("dsDatos"));

  const TBarraFicha barra = CrearBarraFichaDe(this, _("Añadir Ficha"), _("Guardar Cambios"), _("Eliminar Ficha"));
  barra.fila->addStretch(1);
  cuerpo_ = barra.cuerpo;
}

TfrmFichaDetalle::~TfrmFichaDetalle() {
  // The handlers come off before the Cancel below: by now the derived part is destroyed, and an
  // event must not call back into the editor.
  cdsDatos->AfterInsert = nullptr;
  cdsDatos->AfterEdit = nullptr;
  cdsDatos->AfterDelete = nullptr;
  cdsDatos->BeforeEdit = nullptr;
  cdsDatos->AfterScroll = nullptr;
  cdsDatos->AfterPost = nullptr;
  // A line left in edit goes with the window, never into the card's lines.
  if (cdsDatos->Active() && Editando()) cdsDatos->Cancel();
}

bool TfrmFichaDetalle::Editando() const {
  return cdsDatos->State() == TDataSetState::dsEdit || cdsDatos->State() == TDataSetState::dsInsert;
}

void TfrmFichaDetalle::Iniciar(TClientDataSet* detalle, TClientDataSet* maestro, bool nueva, TAlGuardar alGuardar,
                               TAlGuardarClave alGuardarClave) {
  if (!detalle || !maestro) throw EFicha(_("Sin permisos"));
  if (nueva && !Derechos.Alta) throw EFicha(_("Sin permisos"));
  // With AutoEdit off, typing in a bound control does not start an edit; cdsDatosBeforeEdit
  // refuses the edits started by other means.
  if (!Derechos.Modificar) {
    dsDatos->SetAutoEdit(false);
    btnGuardar->hide();
  }
  if (!Derechos.Eliminar) btnBorrar->hide();
  if (!Derechos.Alta) btnNou->hide();
  if (!Derechos.Imprimir) btnImprimir->hide();
  // Keeps the plain title set by the derived constructor; dsDatosStateChange rebuilds the caption
  // from it each time, so the suffixes do not pile up.
  TituloFicha = windowTitle();
  DatosDetalle = detalle;
  DatosMaestro = maestro;
  AlGuardar = std::move(alGuardar);
  AlGuardarClave = std::move(alGuardarClave);
  // The card's handler hangs on its own cursor, so cdsDatosAfterInsert has to call this copy for
  // lines added through the clone.
  AlInsertarDetalle = detalle->AfterInsert;

  // Same rows and change log as the card's lines, own position, no filter or order taken over.
  cdsDatos->CloneCursor(detalle, true);
  const TCamposEspeciales c = BuscarCamposEspeciales(*cdsDatos, TVarianteCampos::Detalle);
  CampoClave = c.Clave;
  CampoOculto = c.Oculto;
  CampoOptica = c.Optica;
  if (!CampoClave.isEmpty() && detalle->KeyFields().isEmpty()) detalle->SetKeyFields(CampoClave);
  // The hooks must be in place before the Append below, since it is cdsDatosAfterInsert that gives
  // the new line its key and defaults.
  cdsDatos->AfterInsert = [this](TClientDataSet&) { cdsDatosAfterInsert(); };
  cdsDatos->AfterEdit = [this](TClientDataSet&) { cdsDatosAfterEdit(); };
  cdsDatos->AfterDelete = [this](TClientDataSet&) { cdsDatosAfterDelete(); };
  cdsDatos->BeforeEdit = [this](TClientDataSet&) { cdsDatosBeforeEdit(); };
  cdsDatos->AfterScroll = [this](TClientDataSet&) { cdsDatosAfterScroll(); };
  cdsDatos->AfterPost = [this](TClientDataSet&) { cdsDatosAfterPost(); };
  connect(cdsDatos, &TClientDataSet::StateChanged, this, [this] { dsDatosStateChange(); });
  FormCreate();

  if (nueva) {
    // A document never saved is posted first, so the line can refer to it.
    if (maestro->State() == TDataSetState::dsInsert) maestro->Post();
    cdsDatos->Append();
  }
  // An existing line has raised no event since the hooks were set, so the first refresh is made by
  // hand. A new line has already been refreshed by cdsDatosAfterInsert, so overrides must bear
  // being run twice.
  RefrescarRelacionats();
  dsDatosStateChange();
}

void TfrmFichaDetalle::Mostrar() {
  if (QMdiArea* area = AreaMDIFichas() ? AreaMDIFichas()() : nullptr) {
    QMdiSubWindow* sub = area->addSubWindow(this);
    // addSubWindow takes the editor away from its Qt parent, so the owner's destruction would no
    // longer remove it without this connection. The main window needs none, as it holds the area
    // itself.
    if (owner_ && owner_ != area->window()) connect(owner_, &QObject::destroyed, sub, &QObject::deleteLater);
    sub->show();
  } else {
    show();
  }
}

// Acts only on a master that is browsing a row; one already in edit or insert keeps its state.
void TfrmFichaDetalle::MaestroEnEdicion() {
  if (DatosMaestro && DatosMaestro->Active() && DatosMaestro->State() == TDataSetState::dsBrowse &&
      !DatosMaestro->IsEmpty())
    DatosMaestro->Edit();
}

// --- dataset events -------------------------------------------------------------------------------

void TfrmFichaDetalle::cdsDatosAfterInsert() {
  MaestroEnEdicion();
  // The card's handler runs before the defaults, which fill only columns still null, so the values
  // it sets win.
  if (AlInsertarDetalle) AlInsertarDetalle(*cdsDatos);
  // Builds the key from the procedure's number and IdUbicacion: with 57 returned, MaxUbicaciones
  // 100 and IdUbicacion 3, it is 57 * 100 + 3 = 5703. Keys from different IdUbicacion values stay
  // apart only while these are below MaxUbicaciones.
  if (!CampoClave.isEmpty() && cdsDatos->FieldByName(CampoClave)->IsNull() && !spGeneraID.StoredProcName.isEmpty())
    cdsDatos->FieldByName(CampoClave)->SetValue(spGeneraID.Ejecutar(DatosDetalle->ConnectionName()) * MaxUbicaciones +
                                                IdUbicacion);
  if (!CampoOptica.isEmpty() && cdsDatos->FieldByName(CampoOptica)->IsNull())
    cdsDatos->FieldByName(CampoOptica)->SetValue(IdOptica);
  if (!CampoOculto.isEmpty() && cdsDatos->FieldByName(CampoOculto)->IsNull())
    cdsDatos->FieldByName(CampoOculto)->SetValue(0);
  RefrescarRelacionats();
}

void TfrmFichaDetalle::cdsDatosBeforeEdit() {
  // Throwing before the edit starts leaves the line browsing. borrando_ lets through the one edit
  // btnBorrarClick needs to mark a line as deleted.
  if (!Derechos.Modificar && !borrando_) throw EFicha(_("No tiene permisos para Modificar"));
}

void TfrmFichaDetalle::cdsDatosAfterEdit() { MaestroEnEdicion(); }

void TfrmFichaDetalle::cdsDatosAfterDelete() { MaestroEnEdicion(); }

void TfrmFichaDetalle::cdsDatosAfterScroll() { RefrescarRelacionats(); }

void TfrmFichaDetalle::dsDatosStateChange() {
  switch (cdsDatos->State()) {
    case TDataSetState::dsEdit:
      setWindowTitle(TituloFicha + QStringLiteral(" (Modificando)"));
      break;
    case TDataSetState::dsInsert:
      setWindowTitle(TituloFicha + QStringLiteral(" (Añadiendo)"));
      break;
    default:
      setWindowTitle(TituloFicha);
  }
}

// --- operations -----------------------------------------------------------------------------------

bool TfrmFichaDetalle::Validar() {
  if (!Editando()) return true;
  try {
    dsDatos->UpdateRecord();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TfrmFichaDetalle::GrabarDatos() {
  TRelojEspera espera;
  // A new master row is posted before the line that belongs to it, then put back in edit so the
  // card still sees unsaved changes.
  if (DatosMaestro && DatosMaestro->State() == TDataSetState::dsInsert) {
    DatosMaestro->Post();
    DatosMaestro->Edit();
  }
  // A refused post throws from here to Guardar, so the callbacks run only for a line that was
  // accepted.
  cdsDatos->Post();
  TField* clave = CampoClave.isEmpty() ? nullptr : cdsDatos->FindField(CampoClave);
  const qint64 id = clave && !clave->IsNull() ? clave->AsLargeInt() : -1;
  // The line is in the document whatever the callers do with it; their failure is told.
  AvisarGuardado(AlGuardar, AlGuardarClave, id);
}

bool TfrmFichaDetalle::Guardar(bool preguntar) {
  // Cleared on each call, so that after a false result it speaks of this attempt and not an
  // earlier one.
  validacionFallida_ = false;
  if (!cdsDatos->Active() || !Editando()) return true;
  if (preguntar && !Confirmar(_("¿ Desea Guardar los cambios ?"))) {
    cdsDatos->Cancel();
    return false;
  }
  if (!Validar()) {
    validacionFallida_ = true;
    return false;
  }
  try {
    GrabarDatos();
  } catch (const std::exception& e) {  // a post the dataset refused (a required field, a type)
    MostrarAviso(_("No se han podido guardar los Datos.") + SaltosLinea(2) + _("Error: ") + QString::fromUtf8(e.what()));
    validacionFallida_ = true;
    return false;
  }
  return true;
}

bool TfrmFichaDetalle::Cerrar() {
  // A line that does not pass keeps the window open with its message: it is never dropped
  // without the user seeing why.
  if (!Guardar(true) && validacionFallida_) return false;
  // Catches a line that an overridden GrabarDatos or a callback left in edit.
  if (Editando()) cdsDatos->Cancel();
  Liberar();
  return true;
}

void TfrmFichaDetalle::Liberar() {
  // Set before closing so that closeEvent accepts at once instead of calling Cerrar again. In the
  // MDI area the sub-window is what must close, or its frame would outlive the editor.
  cerrando_ = true;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
  else close();
}

void TfrmFichaDetalle::closeEvent(QCloseEvent* e) {
  if (cerrando_ || Cerrar()) e->accept();
  else e->ignore();
}

void TfrmFichaDetalle::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // The focused control gets Escape first; the window closes only when EscapeDelControl returns
    // false.
    if (EscapeDelControl(focusWidget())) return;
    Cerrar();
    return;
  }
  QWidget::keyPressEvent(e);
}

// --- toolbar --------------------------------------------------------------------------------------

void TfrmFichaDetalle::btnSortirClick() { Cerrar(); }

void TfrmFichaDetalle::btnGuardarClick() {
  // A button hidden for lack of rights also blocks its handler, however it is called.
  if (btnGuardar->isHidden()) return;
  Guardar(false);
}

void TfrmFichaDetalle::btnNouClick() {
  if (btnNou->isHidden()) return;
  // After a No the old line's changes are already dropped, so adding goes on; only a refused line
  // stops it.
  if (!Guardar(true) && validacionFallida_) return;
  try {
    cdsDatos->Append();
  } catch (const std::exception& e) {
    // Append can fail after the insert has begun, for instance in the key procedure, and the
    // half-filled line must not stay.
    if (Editando()) cdsDatos->Cancel();
    MostrarExcepcion(e);
  }
}

void TfrmFichaDetalle::btnBorrarClick() {
  if (btnBorrar->isHidden() || !cdsDatos->Active()) return;
  // With no posted lines there may still be one being inserted, and that one can be dropped.
  if (cdsDatos->IsEmpty() && cdsDatos->State() != TDataSetState::dsInsert) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  try {
    // With a CampoOculto column a stored line is marked with 1 and posted instead of removed; a
    // line still being inserted is simply deleted. The save callbacks run in neither case.
    if (!CampoOculto.isEmpty() && cdsDatos->State() != TDataSetState::dsInsert) {
      // Deleting is the delete right's business, even for a user who may not change lines.
      if (cdsDatos->State() == TDataSetState::dsBrowse) {
        borrando_ = true;
        try {
          cdsDatos->Edit();
        } catch (...) {
          // Reset on failure too, or later edits would slip past the modify right.
          borrando_ = false;
          throw;
        }
        borrando_ = false;
      }
      cdsDatos->FieldByName(CampoOculto)->SetValue(1);
      cdsDatos->Post();
      cdsDatos->Next();
    } else {
      cdsDatos->Delete();
    }
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  TField* clave = CampoClave.isEmpty() ? nullptr : cdsDatos->FindField(CampoClave);
  // Goes straight to Liberar, since no line is left to offer for saving.
  if (cdsDatos->IsEmpty() || (clave && clave->IsNull())) Liberar();
}

void TfrmFichaDetalle::Navegar(const std::function<void(TClientDataSet&)>& mover) {
  if (!cdsDatos->Active()) return;
  // A line that failed validation stays; moving would post it unchecked.
  if (!Guardar(true) && validacionFallida_) return;
  try {
    mover(*cdsDatos);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// The four moves differ only in the cursor call; Navegar settles the line being edited before
// making it.
void TfrmFichaDetalle::btnPrimerClick() {
  Navegar([](TClientDataSet& d) { d.First(); });
}
void TfrmFichaDetalle::btnAnteriorClick() {
  Navegar([](TClientDataSet& d) { d.Prior(); });
}
void TfrmFichaDetalle::btnSeguentClick() {
  Navegar([](TClientDataSet& d) { d.Next(); });
}
void TfrmFichaDetalle::btnUltimClick() {
  Navegar([](TClientDataSet& d) { d.Last(); });
}

void TfrmFichaDetalle::btnImprimirClick() {
  if (btnImprimir->isHidden()) return;
  ImprimirVentana(this);
}
