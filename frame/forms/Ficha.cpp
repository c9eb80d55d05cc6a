/*
 * Implements the base record window: it loads one row into cdsDatos through the query's ID
 * parameter, lets bound controls edit it, and saves, deletes, prints or moves to another row. The
 * constructor settles the rights and builds the widgets; IniciarFicha must then run before
 * AbrirFicha loads the row and Mostrar shows it. Dataset events fill new rows and maintain the
 * title, while Guardar runs validation, writing and the callers' callbacks in that order. Closing
 * passes through CerrarConfirmando and Liberar, which share the cerrando_ flag with closeEvent. A
 * list of live windows lets other code find the cards already open.
 */
#include "frame/forms/Ficha.h"

#include "frame/data/Seguridad.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BarraFicha.h"
#include "frame/forms/CamposEspeciales.h"
#include "frame/forms/Marco.h"
#include "report/Designer.h"

namespace {

// The list of live cards, created on first use. It holds plain pointers and owns nothing: the
// constructor adds the card and the destructor removes it.
std::vector<TfrmFicha*>& Registro() {
  static std::vector<TfrmFicha*> r;
  return r;
}

}  // namespace

// Each callback has its own try block, so an exception from the first is shown and the second
// still runs. Either may be empty.
void AvisarGuardado(const std::function<void()>& alGuardar, const std::function<void(qint64)>& alGuardarClave,
                    qint64 clave) {
  if (alGuardar) {
    try {
      alGuardar();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  if (alGuardarClave) {
    try {
      alGuardarClave(clave);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
}

// Returns a reference, so a caller can put another provider in place. The default asks
// AreaMDIPrincipal at each call instead of keeping the area it once returned.
TProveedorAreaMDI& AreaMDIFichas() {
  static TProveedorAreaMDI p = [] { return AreaMDIPrincipal(); };
  return p;
}

// Runs the procedure and returns the first column of its first row as the new key number. A
// statement that fails, or one that yields no row, throws EDatabaseError, so a caller never
// receives a made-up key.
qint64 TProcedimientoClave::Ejecutar(const QString& conexion) const {
  // The name is pasted into the statement: only a plain identifier set by the card's code.
  static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
  if (!identificador.match(StoredProcName).hasMatch())
    throw EDatabaseError(QStringLiteral("Nombre de procedimiento no válido: '%1'").arg(StoredProcName));
  // The false argument tells Qt not to open the connection if it is closed.
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.exec(QStringLiteral("EXECUTE PROCEDURE %1").arg(StoredProcName)) || !q.next()) {
    throw EDatabaseError(MensajeServidor(q.lastError()));
  }
  return q.value(0).toLongLong();
}

// --- creation -------------------------------------------------------------------------------------

TfrmFicha::TfrmFicha(QWidget* owner) : QWidget(owner, Qt::Window), owner_(owner) {
  // The card unit's pending rights, else the opener's (a card or a list), else the provider's
  // (the last executed action).
  TDerechos pendientes;
  if (TomarDerechosFicha(&pendientes))
    Derechos = pendientes;
  else if (const auto* opener = dynamic_cast<const TConDerechos*>(owner))
    Derechos = opener->ObtenerDerechos();
  else
    Derechos = ProveedorDerechosFicha()();
  // Throwing from the constructor means the window never exists, so whoever creates a card must be
  // ready for EFicha.
  if (!Derechos.Consultar) throw EFicha(_("Sin permisos"));
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmFicha"));

  cdsDatos = new TClientDataSet(this);
  cdsDatos->setObjectName(QStringLiteral("cdsDatos"));
  cdsDatos->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  dsDatos = new TDataSource(cdsDatos, this);
  dsDatos->setObjectName(QStringLiteral("dsDatos"));
  cdsDatos->AfterOpen = [this](TClientDataSet&) { cdsDatosAfterOpen(); };
  cdsDatos->AfterInsert = [this](TClientDataSet&) { cdsDatosAfterInsert(); };
  cdsDatos->BeforeEdit = [this](TClientDataSet&) { cdsDatosBeforeEdit(); };
  cdsDatos->AfterEdit = [this](TClientDataSet&) { cdsDatosAfterEdit(); };
  connect(cdsDatos, &TClientDataSet::StateChanged, this, [this] { dsDatosStateChange(); });

  const TBarraFicha barra =
      CrearBarraFichaDe(this, _("Añadir Ficha (F2)"), _("Guardar Cambios (F3)"), _("Eliminar Ficha (F4)"));
  btnDisenador = barra.Boton("btnDisenador", _("Personalizar la Impresión"), QStyle::SP_FileDialogContentsView);
  barra.fila->addWidget(btnDisenador);
  // The record buttons stay disabled until AbrirFicha receives a dataset to navigate.
  for (QToolButton* b : {btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->setEnabled(false);
  btnDisenador->hide();
  barra.fila->addStretch(1);
  PanelTienda = new QLabel(_("Nombre de la Empresa"), ToolBar1);
  PanelTienda->setObjectName(QStringLiteral("PanelTienda"));
  PanelTienda->setStyleSheet(QStringLiteral("font-weight: bold; color: grey; padding: 0 6px;"));
  barra.fila->addWidget(PanelTienda);
  cuerpo_ = barra.cuerpo;
  connect(btnDisenador, &QToolButton::clicked, this, [this] { btnDisenadorClick(); });

  mnuFicha = new QMenu(this);
  mnuFicha->setObjectName(QStringLiteral("mnuFicha"));
  mnuCambiarOptica = mnuFicha->addAction(_("Cambiar Óptica"));
  mnuCambiarOptica->setObjectName(QStringLiteral("mnuCambiarOptica"));
  mnuHistorico = mnuFicha->addAction(_("Histórico de Accesos"));
  mnuHistorico->setObjectName(QStringLiteral("mnuHistorico"));
  connect(mnuCambiarOptica, &QAction::triggered, this, [this] { mnuCambiarOpticaClick(); });
  connect(mnuHistorico, &QAction::triggered, this, [this] { mnuHistoricoClick(); });
  for (QWidget* w : {static_cast<QWidget*>(ToolBar1), static_cast<QWidget*>(PanelTienda)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // The state is worked out each time the menu opens, because the rights, the services and the
    // current row can change during the card's life. The history needs a positive key, and Clave
    // gives -1 when there is none.
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
      mnuCambiarOptica->setEnabled(!CampoOptica.isEmpty() && Derechos.CambioOptica && bool(Servicios().Marco.ElegirOptica) &&
                                   cdsDatos->Active() && !cdsDatos->IsEmpty());
      mnuHistorico->setEnabled(bool(Servicios().Marco.AbrirHistoricoFicha) && Clave() > 0);
      mnuFicha->popup(w->mapToGlobal(p));
    });
  }
  // Registered as the last step: if the constructor throws earlier, the destructor does not run,
  // and an entry made before that would be left pointing at a dead window.
  Registro().push_back(this);
}

// Removing the card here keeps FichasAbiertas from returning a destroyed window. The dataset is a
// child object, destroyed by the base class after this class's members are gone, so its events are
// detached first.
TfrmFicha::~TfrmFicha() {
  auto& r = Registro();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // The dataset outlives nothing of the window, but its events point here.
  cdsDatos->AfterOpen = nullptr;
  cdsDatos->AfterInsert = nullptr;
  cdsDatos->BeforeEdit = nullptr;
  cdsDatos->AfterEdit = nullptr;
}

// The order matters. The buttons hidden here and in FormCreate must be hidden before
// AplicarDerechos first runs, since it records that state as the design; one hidden later would
// reappear when the rights are applied again. The title is kept without suffix, as the base for
// the adding and editing captions.
void TfrmFicha::IniciarFicha(bool sinRegistro) {
  if (sinRegistro)  // a tool window: of the record buttons only the exit button
    for (QToolButton* b : {btnNou, btnGuardar, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();
  PanelTienda->setText(NombreOptica);
  TituloFicha = windowTitle();
  FormCreate();
  AplicarDerechos();
}

void TfrmFicha::FormCreate() {
  mnuHistorico->setVisible(TablaHistorico != 0);
  mnuHistorico->setEnabled(bool(Servicios().Marco.AbrirHistoricoFicha));
}

void TfrmFicha::AplicarDerechos() {
  // The card's design is what its constructor and FormCreate left, taken before any right
  // hides a button: rights only ever hide, and a later application shows again what they allow.
  if (!disenado_) {
    disenado_.emplace();
    disenado_->autoEdit = dsDatos->AutoEdit();
    // isHidden is used because isVisible is false for every child until the window itself is
    // shown, which would record the whole toolbar as hidden.
    disenado_->guardar = !btnGuardar->isHidden();
    disenado_->borrar = !btnBorrar->isHidden();
    disenado_->nou = !btnNou->isHidden();
    disenado_->imprimir = !btnImprimir->isHidden();
    disenado_->disenador = !btnDisenador->isHidden();
  }
  // Back to the design first, then the rights take away. A button the design hides stays hidden
  // even when its right is granted.
  dsDatos->SetAutoEdit(disenado_->autoEdit);
  btnGuardar->setVisible(disenado_->guardar);
  btnBorrar->setVisible(disenado_->borrar);
  btnNou->setVisible(disenado_->nou);
  btnImprimir->setVisible(disenado_->imprimir);
  btnDisenador->setVisible(disenado_->disenador);
  if (!Derechos.Modificar) {
    dsDatos->SetAutoEdit(false);
    btnGuardar->hide();
  }
  if (!Derechos.Eliminar) btnBorrar->hide();
  if (!Derechos.Alta) btnNou->hide();
  if (!Derechos.Imprimir) {
    btnImprimir->hide();
    btnDisenador->hide();
  }
  if (!Derechos.Consultar) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    // Liberar closes without offering to save, unlike Cerrar.
    Liberar();
  }
}

// An id of -1 asks for a new record: the query is still opened, with ID = -1, so that the dataset
// has its fields, and NuevaFila then appends the row. The callbacks are stored before opening. The
// nav dataset belongs to the opener and is what the record buttons move through.
void TfrmFicha::AbrirFicha(qint64 id, TAlGuardar alGuardar, TAlGuardarClave alGuardarClave, TClientDataSet* nav) {
  if (id == -1 && !Derechos.Alta) throw EFicha(_("No tiene Permisos"));
  AlGuardar = std::move(alGuardar);
  AlGuardarClave = std::move(alGuardarClave);
  // The owner is noted as already served, so a later AtenderApertura from the same window does not
  // chain its callbacks a second time.
  if (owner_ && (AlGuardar || AlGuardarClave)) avisados_ << owner_;
  DatosNavegacion = nav;
  {
    TRelojEspera espera;
    cdsDatos->ParamByName(QStringLiteral("ID")).SetValue(id);
    cdsDatos->Open();
  }
  // Only after Open is CampoOptica known, because the AfterOpen event looks it up.
  if (CampoOptica.isEmpty()) PanelTienda->hide();
  if (nav)
    for (QToolButton* b : {btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->setEnabled(true);
  if (id == -1) NuevaFila();
}

void TfrmFicha::Mostrar() {
  // The provider itself may be empty, and it may also return no area; in both cases the card is
  // shown as a window of its own.
  if (QMdiArea* area = AreaMDIFichas() ? AreaMDIFichas()() : nullptr) {
    QMdiSubWindow* sub = area->addSubWindow(this);
    // addSubWindow makes the subwindow the card's parent, so the owner no longer destroys the card
    // as its child and the connection does it instead. An owner that is the area's own window
    // already contains the subwindow.
    if (owner_ && owner_ != area->window())  // freed with its owner at the latest
      connect(owner_, &QObject::destroyed, sub, &QObject::deleteLater);
    ColocarVentanaInicial(this);
    sub->show();
  } else {
    ColocarVentanaInicial(this);
    show();
  }
  if (cdsDatos->State() == TDataSetState::dsInsert) EnfocarPrimerCampo();
}

void TfrmFicha::EnfocarPrimerCampo() {
  // A new card is typed into at once, where a person starts: the card's own first field when it
  // names one, else the first bound control that takes typing and whose field is still empty
  // (never the key or a value the card filled in, which typing would overwrite), else the
  // first bound control that takes typing.
  auto puedeEntrar = [this](QWidget* w) {
    return w && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
  };
  if (puedeEntrar(CampoInicial)) {
    CampoInicial->setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget* primero = nullptr;
  // The focus chain is a ring, so the walk ends on coming back to the card. If the key holds 1205,
  // the shop is filled and the name is null, the key's control is remembered in primero but the
  // name receives the focus.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (!puedeEntrar(w)) continue;
    // A control counts as bound when a TWzEnlaceCampo is its direct child; a search in depth would
    // also take containers for bound controls.
    auto* enlace = w->findChild<TWzEnlaceCampo*>(QString(), Qt::FindDirectChildrenOnly);
    if (!enlace || !enlace->Editable()) continue;
    if (!primero) primero = w;
    const TField* f = enlace->Campo();
    if (enlace->NombreCampo().compare(CampoClave, Qt::CaseInsensitive) == 0 || !f || !f->IsNull()) continue;
    w->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (primero) primero->setFocus(Qt::OtherFocusReason);
}

// Learns which columns hold the key, the hidden mark and the shop. Many operations here are
// skipped when the matching name is empty. Key columns already set on the dataset are kept.
void TfrmFicha::BuscarCamposEspeciales() {
  const TCamposEspeciales c = ::BuscarCamposEspeciales(*cdsDatos, TVarianteCampos::Ficha);
  CampoClave = c.Clave;
  CampoOculto = c.Oculto;
  CampoOptica = c.Optica;
  // The provider writes by these key columns.
  if (!CampoClave.isEmpty() && cdsDatos->KeyFields().isEmpty()) cdsDatos->SetKeyFields(CampoClave);
}

// --- dataset events -------------------------------------------------------------------------------

void TfrmFicha::cdsDatosAfterOpen() {
  // The column names must be found first, since RefrescarRelacionats returns at once while
  // CampoOptica is empty.
  BuscarCamposEspeciales();
  RefrescarRelacionats();
}

void TfrmFicha::NuevaFila() {
  cdsDatos->Append();
}

// Fills the values a new row needs before the user types: key, shop and hidden mark, each only if
// the query has that column. An exception from the key procedure leaves through Append, and
// btnNouClick then cancels the half-filled row.
void TfrmFicha::cdsDatosAfterInsert() {
  TRelojEspera espera;
  setWindowTitle(TituloFicha + _(" (Añadiendo)"));
  // The key combines the generated number with the location, so locations do not collide while
  // IdUbicacion stays from 0 to MaxUbicaciones - 1. If MaxUbicaciones were 100 and IdUbicacion 3,
  // a generated 57 would give 57 * 100 + 3 = 5703. Without a procedure name the key is left unset.
  if (!spGeneraID.StoredProcName.isEmpty() && !CampoClave.isEmpty())
    cdsDatos->FieldByName(CampoClave)->SetValue(spGeneraID.Ejecutar(cdsDatos->ConnectionName()) * MaxUbicaciones +
                                                IdUbicacion);
  if (!CampoOptica.isEmpty()) cdsDatos->FieldByName(CampoOptica)->SetValue(IdOptica);
  if (!CampoOculto.isEmpty()) cdsDatos->FieldByName(CampoOculto)->SetValue(0);
  RefrescarRelacionats();
}

// Throwing here is what refuses the edit. borrando_ is the one exemption, raised by btnBorrarClick
// while it marks a row as hidden.
void TfrmFicha::cdsDatosBeforeEdit() {
  if (!Derechos.Modificar && !borrando_) throw EFicha(_("No tiene permisos para Modificar"));
}

void TfrmFicha::cdsDatosAfterEdit() { setWindowTitle(TituloFicha + _(" (Modificando)")); }

// Tells why the server refused the row. The sentence about saving again is added only for a
// conflict whose current values the dataset could take over; after other errors the user sees just
// the message.
void TfrmFicha::cdsDatosReconcileError(const EReconcileError& error) {
  QString mensaje = _("No se han podido guardar los Datos.") + SaltosLinea(2) + _("Error: ") + error.Message();
  // The card stays open with what the user typed; having seen the other user's values, a
  // second save replaces them.
  if (error.IsConflict() && cdsDatos->AceptarValoresActuales(error))
    mensaje += SaltosLinea(2) + _("Sus datos siguen en la ficha: si vuelve a guardar, sustituirán a los del otro usuario.");
  MostrarAviso(mensaje);
}

// --- operations -----------------------------------------------------------------------------------

void TfrmFicha::RefrescarRelacionats() {
  // isHidden again rather than isVisible, so the name is also filled in before the window is
  // shown.
  if (PanelTienda->isHidden() || CampoOptica.isEmpty() || !cdsDatos->Active()) return;
  TField* f = cdsDatos->FindField(CampoOptica);
  const QVariant id = f ? f->Value() : QVariant();
  QString nombre;
  // The loaded company list is tried first and the server is asked only when it gives no name. A
  // null shop skips both and leaves the label blank.
  if (!id.isNull() && dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active())
    nombre = DataSetValues::ToText(dmData->cdsEmpresas->Lookup(QStringLiteral("ID"), id, QStringLiteral("EMP_NOMBRE_COMERCIAL")));
  if (nombre.isEmpty() && !id.isNull()) {
    // A hidden shop is not in the cached list: read its name.
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    q.prepare(QStringLiteral("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = ?"));
    q.addBindValue(id);
    if (q.exec() && q.next()) nombre = q.value(0).toString();
  }
  PanelTienda->setText(nombre);
}

// Has the data source update the row from the controls before it is posted. A value that is
// refused is told to the user and stops the save; with no edit in progress there is nothing to
// check and the answer is true.
bool TfrmFicha::Validar() {
  if (!cdsDatos->Active() || !cdsDatos->Editing()) return true;
  try {
    dsDatos->UpdateRecord();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

// Post puts the row among the dataset's pending changes and ApplyUpdates(0) sends them, tolerating
// no error; success is an error count of zero. Only a reconcile error is handled here: an
// exception from Post, such as a missing required field, goes up to Guardar.
bool TfrmFicha::GrabarDatos() {
  if (cdsDatos->Editing()) cdsDatos->Post();
  try {
    return cdsDatos->ApplyUpdates(0) == 0;
  } catch (const EReconcileError& e) {
    cdsDatosReconcileError(e);
    return false;
  }
}

// Both tests are needed: Editing covers a row still being typed, and ChangeCount covers one
// already posted that the server has not accepted.
bool TfrmFicha::HayCambios() const {
  return cdsDatos->Active() && (cdsDatos->Editing() || cdsDatos->ChangeCount() > 0);
}

// Returns -1 when there is no usable key: dataset closed, no row, no key column or a null value. A
// row being inserted counts as a row.
qint64 TfrmFicha::Clave() const {
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && !cdsDatos->Editing()) || CampoClave.isEmpty()) return -1;
  TField* f = cdsDatos->FindField(CampoClave);
  return f && !f->IsNull() ? f->AsLargeInt() : -1;
}

// A row being inserted does not match even if its key is already generated, because it is not
// saved yet.
bool TfrmFicha::MuestraFilaGuardada(qint64 id) const {
  return !cerrando_ && cdsDatos->Active() && cdsDatos->State() != TDataSetState::dsInsert && Clave() == id;
}

// Cards being closed are left out: with WA_DeleteOnClose, Qt deletes the window later, so it can
// still be in the list for a while.
QList<TfrmFicha*> TfrmFicha::FichasAbiertas() {
  QList<TfrmFicha*> out;
  for (TfrmFicha* f : Registro())
    if (!f->cerrando_) out << f;
  return out;
}

// Inside an MDI area the subwindow is the frame to restore and raise; outside it, the card itself.
void TfrmFicha::TraerAlFrente() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QWidget* marco = sub ? static_cast<QWidget*>(sub) : this;
  if (marco->isMinimized()) marco->showNormal();
  if (sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  marco->raise();
  marco->activateWindow();
}

// For a card that is already open and is requested again: adds the new caller's callbacks behind
// the existing ones and brings the window forward. If A opened it and B and C asked later, one
// save calls A, B and C in that order. A caller already noted adds nothing, so it is not notified
// twice.
void TfrmFicha::AtenderApertura(QWidget* propietario, TAlGuardar alGuardar, TAlGuardarClave alGuardarClave) {
  // A destroyed window leaves a null QPointer in the list; those are dropped first.
  avisados_.removeAll(QPointer<QWidget>());
  const bool yaAvisado = propietario && avisados_.contains(QPointer<QWidget>(propietario));
  if (!yaAvisado && (alGuardar || alGuardarClave)) {
    if (propietario) avisados_ << propietario;
    // A caller that has gone (its window closed) is not called back.
    auto sigue = [con = propietario != nullptr, vivo = QPointer<QWidget>(propietario)] { return !con || vivo; };
    // The card's own callback first; its failure is told and the caller still hears.
    if (alGuardar)
      AlGuardar = [antes = std::move(AlGuardar), nuevo = std::move(alGuardar), sigue] {
        if (antes) {
          try {
            antes();
          } catch (const std::exception& e) {
            MostrarExcepcion(e);
          }
        }
        if (sigue()) nuevo();
      };
    if (alGuardarClave)
      AlGuardarClave = [antes = std::move(AlGuardarClave), nuevo = std::move(alGuardarClave), sigue](qint64 clave) {
        if (antes) {
          try {
            antes(clave);
          } catch (const std::exception& e) {
            MostrarExcepcion(e);
          }
        }
        if (sigue()) nuevo(clave);
      };
  }
  TraerAlFrente();
}

// True means nothing is left to save; false means either that the user declined or that the save
// failed. guardadoFallido_ tells the two apart, and btnNouClick and Navegar depend on it: they
// discard declined changes but keep those that failed. With no changes the callbacks are not
// called.
bool TfrmFicha::Guardar(bool preguntar) {
  guardadoFallido_ = false;
  if (!HayCambios()) return true;
  if (preguntar && !Confirmar(_("¿ Desea guardar los cambios ?"))) return false;
  if (!Validar()) {
    guardadoFallido_ = true;
    return false;
  }
  bool ok = false;
  {
    TRelojEspera espera;
    try {
      ok = GrabarDatos();
    } catch (const std::exception& e) {  // a post the dataset refused (a required field, a type)
      MostrarAviso(_("No se han podido guardar los Datos.") + SaltosLinea(2) + _("Error: ") +
                   QString::fromStdString(e.what()));
      ok = false;
    }
  }
  if (!ok) {
    guardadoFallido_ = true;
    return false;
  }
  // The record is saved whatever the callers do with it; their failure is told, not lost.
  AvisarGuardado(AlGuardar, AlGuardarClave, Clave());
  setWindowTitle(TituloFicha);
  return true;
}

bool TfrmFicha::Cerrar() { return CerrarConfirmando(true, true); }

// With both flags the question offers yes, no and cancel; without permitirCancelar, only yes and
// no; without preguntar, the changes are discarded unasked. A save that fails keeps the card open
// in either question. Returns true once the card is closing.
bool TfrmFicha::CerrarConfirmando(bool preguntar, bool permitirCancelar) {
  if (HayCambios()) {
    if (preguntar && permitirCancelar) {
      const Respuesta r = ConfirmarCancelar(_("¿ Desea guardar los cambios ?"));
      if (r == Respuesta::Cancelar) return false;
      if (r == Respuesta::Si && !Guardar(false)) return false;
    } else if (preguntar) {
      if (Confirmar(_("¿ Desea guardar los cambios ?")) && !Guardar(false)) return false;
    }
  }
  // Reached with changes only when they are to be dropped, after a no or without a question.
  if (cdsDatos->Active()) {
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->CancelUpdates();
  }
  Liberar();
  return true;
}

// cerrando_ must be set before closing: closeEvent reads it, and would otherwise call Cerrar again
// and repeat the question.
void TfrmFicha::Liberar() {
  cerrando_ = true;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
  else close();
}

// A close from the window frame arrives with cerrando_ false and goes through Cerrar, which may
// ask. One begun by Liberar has already been decided and is accepted.
void TfrmFicha::closeEvent(QCloseEvent* e) {
  if (cerrando_ || Cerrar()) e->accept();
  else e->ignore();
}

// The function keys call the same handlers as the buttons, so this test also disables a key whose
// button the rights have hidden.
bool TfrmFicha::BotonActivo(const QToolButton* b) { return !b->isHidden() && b->isEnabled(); }

void TfrmFicha::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F2:
      btnNouClick();
      return;
    case Qt::Key_F3:
      btnGuardarClick();
      return;
    case Qt::Key_F4:
      btnBorrarClick();
      return;
    case Qt::Key_Escape:
      // The focused control gets Escape first; when it makes use of the key, the card stays open.
      if (EscapeDelControl(focusWidget())) return;  // the control with the focus inside this card
      Cerrar();
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

// --- toolbar --------------------------------------------------------------------------------------

void TfrmFicha::btnSortirClick() { Cerrar(); }

void TfrmFicha::btnNouClick() {
  if (!BotonActivo(btnNou)) return;
  if (!Guardar(true)) {
    if (guardadoFallido_) return;  // the user's changes stay in the card
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->CancelUpdates();  // declined: never written by a later save
  }
  try {
    NuevaFila();
  } catch (const std::exception& e) {
    // Append may already have started the row when the key procedure fails, so the unfinished row
    // is withdrawn.
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    MostrarExcepcion(e);
  }
}

void TfrmFicha::btnGuardarClick() {
  if (!BotonActivo(btnGuardar)) return;
  Guardar(false);
}

// Deletes in one of two ways. With a hidden-mark column the row is kept, marked 1 and saved
// through Guardar, which also notifies the callers; without one it is really deleted and sent with
// ApplyUpdates.
void TfrmFicha::btnBorrarClick() {
  if (!BotonActivo(btnBorrar) || !cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  try {
    if (!CampoOculto.isEmpty()) {
      // Deleting is the delete right's business, even for a user who may not change rows.
      borrando_ = true;
      // Only a row in browse state needs Edit; one being edited or inserted already accepts
      // values.
      if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
      // The exemption covers just that Edit call; if it throws, the handler below clears the flag.
      borrando_ = false;
      cdsDatos->FieldByName(CampoOculto)->SetValue(1);
      Guardar(false);
    } else {
      // A new row has not reached the server, so cancelling it is enough.
      if (cdsDatos->State() == TDataSetState::dsInsert) cdsDatos->Cancel();
      else {
        if (cdsDatos->Editing()) cdsDatos->Cancel();
        cdsDatos->Delete();
        bool ok = false;
        try {
          ok = cdsDatos->ApplyUpdates(0) == 0;
        } catch (const EReconcileError& e) {
          cdsDatosReconcileError(e);
        }
        if (ok && AlGuardar) {
          try {
            AlGuardar();
          } catch (...) {
          }
        }
      }
    }
  } catch (const std::exception& e) {
    borrando_ = false;
    MostrarExcepcion(e);
  }
  // If the deletion left changes pending, Cerrar asks about them, and cancelling there keeps the
  // card open.
  Cerrar();
}

// Moves the opener's dataset with mover and reloads the card with the key found there, so list and
// card stay on the same record. If the list goes from 12 to 15 and opening 15 fails, the list
// returns to 12 and the card is reopened with ID 12.
void TfrmFicha::Navegar(const std::function<void(TClientDataSet&)>& mover) {
  if (!DatosNavegacion || !DatosNavegacion->Active() || CampoClave.isEmpty()) return;
  TBookmark antes;
  const QVariant actual = cdsDatos->ParamByName(QStringLiteral("ID")).Value();
  try {
    antes = DatosNavegacion->GetBookmark();
    mover(*DatosNavegacion);
    const QVariant destino = DatosNavegacion->FieldByName(CampoClave)->Value();
    // At either end of the list the move lands on the record already shown; leaving here avoids a
    // needless question and reload.
    if (destino.isNull() || (Clave() >= 0 && DataSetValues::Compare(destino, Clave()) == 0)) return;
    if (!Guardar(true) && guardadoFallido_) {
      // The save failed: stay on this row with the user's changes.
      if (!antes.IsNull() && DatosNavegacion->BookmarkValid(antes)) DatosNavegacion->GotoBookmark(antes);
      return;
    }
    // Reached after a save, with no changes, or when the user declined; in the last case the edits
    // are dropped before the row is replaced.
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->CancelUpdates();
    TRelojEspera espera;
    cdsDatos->Close();
    cdsDatos->ParamByName(QStringLiteral("ID")).SetValue(destino);
    cdsDatos->Open();
    setWindowTitle(TituloFicha);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    // Back on the record shown before, so the card is never left without data.
    try {
      if (!antes.IsNull() && DatosNavegacion->BookmarkValid(antes)) DatosNavegacion->GotoBookmark(antes);
      // Reopens only if the card was closed or its parameter changed. An error raised before that
      // point leaves the row and its edits as they were.
      if (!cdsDatos->Active() || cdsDatos->ParamByName(QStringLiteral("ID")).Value() != actual) {
        cdsDatos->Close();
        cdsDatos->ParamByName(QStringLiteral("ID")).SetValue(actual);
        cdsDatos->Open();
        setWindowTitle(TituloFicha);
      }
    } catch (const std::exception&) {
      // Already told above; a second message about the same connection says nothing new.
    }
  }
}

void TfrmFicha::btnPrimerClick() {
  Navegar([](TClientDataSet& d) { d.First(); });
}
void TfrmFicha::btnAnteriorClick() {
  Navegar([](TClientDataSet& d) { d.Prior(); });
}
void TfrmFicha::btnSeguentClick() {
  Navegar([](TClientDataSet& d) { d.Next(); });
}
void TfrmFicha::btnUltimClick() {
  Navegar([](TClientDataSet& d) { d.Last(); });
}

void TfrmFicha::btnImprimirClick() {
  if (!BotonActivo(btnImprimir)) return;
  // The base prints the window as it is shown.
  ImprimirVentana(this);
}

// The dataset is a child of the card, freed with it, and uses the card's connection. It is
// returned closed; the caller sets any parameters and opens it.
TClientDataSet* TfrmFicha::NuevoDataSetFicha(const char* nombre, const QString& sql) {
  auto* ds = new TClientDataSet(this);
  ds->setObjectName(QString::fromLatin1(nombre));
  ds->SetConnectionName(cdsDatos->ConnectionName());
  ds->SetCommandText(sql);
  return ds;
}

void TfrmFicha::MostrarDisenador(const QString& fichero) {
  TfrxDesigner::Abrir(fichero, Derechos.PuedeGuardarPlantilla(), this);
}

// --- menu -----------------------------------------------------------------------------------------

void TfrmFicha::mnuCambiarOpticaClick() {
  // The conditions are checked again here because the menu evaluates them only when it pops up.
  if (CampoOptica.isEmpty() || !Derechos.CambioOptica || !Servicios().Marco.ElegirOptica || !cdsDatos->Active() ||
      cdsDatos->IsEmpty())
    return;
  const std::optional<qint64> optica = Servicios().Marco.ElegirOptica(this);
  // No value means no shop was chosen, so the row is not touched.
  if (!optica) return;
  try {
    // Edit passes through cdsDatosBeforeEdit, so a user without the modify right gets its message
    // here. The new shop stays a pending change until the card is saved.
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(CampoOptica)->SetValue(*optica);
    RefrescarRelacionats();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmFicha::mnuHistoricoClick() {
  if (TablaHistorico == 0 || !Servicios().Marco.AbrirHistoricoFicha) return;
  Servicios().Marco.AbrirHistoricoFicha(TablaHistorico, Clave());
}
