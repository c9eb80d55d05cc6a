/*
 * Lists the entries or the exits made by hand on tills or on bank accounts, one kind and one
 * direction at a time, and opens their card. Abrir passes the wanted mode to the constructor
 * through a thread-local slot and corrects the window it gets back if that one is in another mode.
 * Parametros turns the mode, the chosen account and the chosen shop into query parameters, and
 * AplicarFiltre asks the server again only when one of them has changed. creado_ holds these
 * filter changes back until FormCreate has finished the first opening.
 */
#include "results/CajasEntidades_ES_Gestion.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <optional>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "results/CajasEntidades_ES.h"
#include "results/Caja_DiarioMayor.h"

namespace {
const QString S(const char* s) { return QString::fromLatin1(s); }

struct TModoLista {
  bool caja, entrada;
};
// The mode a creator asks of the list it opens (see the cards).
thread_local std::optional<TModoLista> modoPendiente;

QString Titulo(bool caja, bool entrada) {
  if (caja) return entrada ? _("Gestión de Entradas de Caja") : _("Gestión de Salidas de Caja");
  return entrada ? _("Gestión de Entradas de Entidades") : _("Gestión de Salidas de Entidades");
}
}  // namespace

TfrmCajaEntidades_ES_Gestion::TfrmCajaEntidades_ES_Gestion(QWidget* owner) : TfrmGestion(owner) {
  // Without a pending mode the fields keep their initial values; Abrir can still change them later
  // through FijarModo.
  if (modoPendiente) {
    caja_ = modoPendiente->caja;
    entrada_ = modoPendiente->entrada;
    modoPendiente.reset();
  }
  setWindowTitle(Titulo(caja_, entrada_));
  // The server gives only the rows of the list's mode, account and shop.
  cdsDatos->SetCommandText(S(
      "select E.ESA_ID, E.ESA_CONCEPTO, C.CUE_ALIAS, E.ESA_FECHA, E.ESA_IMPORTE, P.EPL_NOMBRE_COMPLETO, E.ESA_CUE_ID, "
      "E.ESA_EMP_ID, E.ESA_ENTRADA, E.ESA_SALIDA, C.CUE_CAJA, C.CUE_ENTIDAD "
      "from CX_ENTRADAS_SALIDAS E "
      "join CX_CUENTAS C on C.CUE_ID = E.ESA_CUE_ID "
      "left join AX_EMPLEADOS P on P.ID = E.ESA_EPL_ID "
      "where C.CUE_CAJA = :CAJA "
      "and ((:ENTRADA = 1 and E.ESA_ENTRADA = 1) or (:ENTRADA = 0 and E.ESA_SALIDA = 1)) "
      "and (cast(:CUE_ID as bigint) is null or E.ESA_CUE_ID = :CUE_ID) "
      "and (cast(:EMP_ID as bigint) is null or E.ESA_EMP_ID = :EMP_ID or E.ESA_EMP_ID is null or E.ESA_EMP_ID = 0) "
      "order by E.ESA_FECHA, E.ESA_ID"));
  CampoDescripcion = S("ESA_CONCEPTO");
  // Rows are removed only from their card.
  btnEliminar->hide();
  mnuEliminar->setVisible(false);

  lblCuenta = new QLabel(_("Cuenta"), ToolBar1);
  cmbCuenta = new QComboBox(ToolBar1);
  cmbCuenta->setObjectName(S("cmbCuenta"));
  cmbCuenta->setMinimumContentsLength(16);
  auto* barra = static_cast<QBoxLayout*>(ToolBar1->layout());
  // Both widgets go in at the same position, so the second pushes the first along. With Panel1 at
  // 5, the combo goes to 5, then the label takes 5 and the combo moves to 6, ahead of the panel.
  const int donde = barra->indexOf(Panel1);
  barra->insertWidget(donde, cmbCuenta);
  barra->insertWidget(donde, lblCuenta);
  // This signal comes from a choice by the user, not from setCurrentIndex, so filling the combo in
  // FijarModo does not start a query.
  connect(cmbCuenta, &QComboBox::activated, this, [this] { EjecutarProtegido([this] { AplicarFiltre(); }); });
}

TfrmCajaEntidades_ES_Gestion* TfrmCajaEntidades_ES_Gestion::Abrir(bool caja, bool entrada) {
  modoPendiente = TModoLista{caja, entrada};
  TfrmCajaEntidades_ES_Gestion* l = nullptr;
  try {
    l = MostrarGestion<TfrmCajaEntidades_ES_Gestion>(nullptr);
  } catch (...) {
    // A mode left behind here would be taken by the next list constructed on this thread.
    modoPendiente.reset();
    throw;
  }
  // The constructor clears the slot itself; this covers a call that returned a window without
  // constructing one.
  modoPendiente.reset();
  // A window that was already in another mode did not read the slot, so it is switched here.
  if (l->caja_ != caja || l->entrada_ != entrada) l->FijarModo(caja, entrada);
  return l;
}

TfrmCajaEntidades_ES_Gestion* TfrmCajaEntidades_ES_Gestion::CreateEntradasCaja() { return Abrir(true, true); }
TfrmCajaEntidades_ES_Gestion* TfrmCajaEntidades_ES_Gestion::CreateSalidasCaja() { return Abrir(true, false); }
TfrmCajaEntidades_ES_Gestion* TfrmCajaEntidades_ES_Gestion::CreateEntradasEntidades() { return Abrir(false, true); }
TfrmCajaEntidades_ES_Gestion* TfrmCajaEntidades_ES_Gestion::CreateSalidasEntidades() { return Abrir(false, false); }

void TfrmCajaEntidades_ES_Gestion::FijarModo(bool caja, bool entrada) {
  caja_ = caja;
  entrada_ = entrada;
  setWindowTitle(Titulo(caja, entrada));
  // The accounts offered depend on the kind: active tills or active bank accounts.
  LlenarComboCuentas(cmbCuenta, caja ? S("CUE_CAJA = 1 and CUE_OCULTO = 0") : S("CUE_CAJA = 0 and CUE_OCULTO = 0"),
                     _("(Todas)"));
  // The account chosen before may be of the other kind, so the choice goes back to the first
  // entry.
  cmbCuenta->setCurrentIndex(0);
  // During FormCreate the flag is still false, and the first query is left to FormCreate itself.
  if (creado_) AplicarFiltre();
}

void TfrmCajaEntidades_ES_Gestion::Parametros() {
  cdsDatos->ParamByName(S("CAJA")).SetValue(caja_ ? 1 : 0);
  cdsDatos->ParamByName(S("ENTRADA")).SetValue(entrada_ ? 1 : 0);
  // A null account makes the query's condition true for every account.
  cdsDatos->ParamByName(S("CUE_ID")).SetValue(ClaveCombo(cmbCuenta));
  // Until the shop combo has entries, the session's shop is used.
  const QVariant optica = cmbOptica->count() > 0 ? cmbOptica->currentData() : QVariant(IdOptica);
  // A null shop selects every shop. Shop 3 selects its own rows and also those with no shop,
  // stored as null or 0.
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(optica.isNull() ? QVariant() : QVariant(optica.toLongLong()));
}

void TfrmCajaEntidades_ES_Gestion::FormCreate() {
  // The order matters: this fills the account combo, Parametros reads it, and the query must have
  // its parameters before it is opened.
  FijarModo(caja_, entrada_);
  Parametros();
  {
    TRelojEspera reloj;
    cdsDatos->Open();
  }
  // The query still needs to return these columns, though the grid does not show them.
  for (const char* oculto : {"ESA_ID", "ESA_CUE_ID", "ESA_EMP_ID", "ESA_ENTRADA", "ESA_SALIDA", "CUE_CAJA", "CUE_ENTIDAD"})
    cdsDatos->FieldByName(S(oculto))->SetVisible(false);
  cdsDatos->FieldByName(S("ESA_CONCEPTO"))->SetDisplayLabel(_("Concepto"));
  cdsDatos->FieldByName(S("CUE_ALIAS"))->SetDisplayLabel(_("Cuenta"));
  cdsDatos->FieldByName(S("ESA_FECHA"))->SetDisplayLabel(_("Fecha"));
  cdsDatos->FieldByName(S("ESA_FECHA"))->SetDisplayFormat(S("dd/MM/yyyy"));
  cdsDatos->FieldByName(S("ESA_IMPORTE"))->SetDisplayLabel(_("Importe"));
  cdsDatos->FieldByName(S("ESA_IMPORTE"))->SetDisplayFormat(S(",0.00"));
  cdsDatos->FieldByName(S("EPL_NOMBRE_COMPLETO"))->SetDisplayLabel(_("Empleado"));
  TfrmGestion::FormCreate();
  // Set last, so that a shop change raised while the base's FormCreate runs goes to the base's
  // handler and not to a new query.
  creado_ = true;
}

void TfrmCajaEntidades_ES_Gestion::AplicarFiltre() {
  // The old values are kept because Parametros overwrites them in place; comparing both sets tells
  // whether the server has to be asked.
  const QVariant antes[4] = {cdsDatos->ParamByName(S("CAJA")).Value(), cdsDatos->ParamByName(S("ENTRADA")).Value(),
                             cdsDatos->ParamByName(S("CUE_ID")).Value(), cdsDatos->ParamByName(S("EMP_ID")).Value()};
  Parametros();
  const QVariant ahora[4] = {cdsDatos->ParamByName(S("CAJA")).Value(), cdsDatos->ParamByName(S("ENTRADA")).Value(),
                             cdsDatos->ParamByName(S("CUE_ID")).Value(), cdsDatos->ParamByName(S("EMP_ID")).Value()};
  // A closed dataset counts as changed, since it has to be opened even with equal parameters.
  bool igual = cdsDatos->Active();
  for (int i = 0; igual && i < 4; ++i) igual = antes[i] == ahora[i];
  if (!igual) {
    TRelojEspera reloj;
    if (cdsDatos->Active()) cdsDatos->Refresh();
    else cdsDatos->Open();
  }
  // The base's filters are applied again even when the rows were not fetched anew.
  AplicarFiltros();
}

void TfrmCajaEntidades_ES_Gestion::cmbOpticaChange() {
  if (creado_) AplicarFiltre();
  else TfrmGestion::cmbOpticaChange();
}

void TfrmCajaEntidades_ES_Gestion::btnAltaClick() {
  if (!Disponible(btnAlta)) return;
  // The card may outlive this window. The QPointer turns null when the window is destroyed, and
  // the callback then does nothing.
  QPointer<TfrmCajaEntidades_ES_Gestion> yo(this);
  auto alGuardar = [yo] {
    if (yo) yo->FichaGuardada(QVariant());
  };
  // The account chosen in the combo becomes the preset of the new row.
  const QVariant cuenta = ClaveCombo(cmbCuenta);
  EjecutarProtegido([&] {
    TRelojEspera reloj;
    // The four branches cover the two kinds and two directions, so a new row matches the mode of
    // the list it was started from.
    if (caja_ && entrada_) TfrmCajasEntidades_ES::CreateEntradaCaja(this, cuenta, alGuardar, cdsDatos);
    else if (caja_) TfrmCajasEntidades_ES::CreateSalidaCaja(this, cuenta, alGuardar, cdsDatos);
    else if (entrada_) TfrmCajasEntidades_ES::CreateEntradaEntidad(this, cuenta, alGuardar, cdsDatos);
    else TfrmCajasEntidades_ES::CreateSalidaEntidad(this, cuenta, alGuardar, cdsDatos);
  });
}

void TfrmCajaEntidades_ES_Gestion::btnEditarClick() {
  if (!Disponible(btnEditar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  QPointer<TfrmCajaEntidades_ES_Gestion> yo(this);
  auto alGuardar = [yo] {
    if (yo) yo->FichaGuardada(QVariant());
  };
  EjecutarProtegido([&] {
    TRelojEspera reloj;
    // The direction is not passed on: the card reads it from the row it opens.
    if (caja_) TfrmCajasEntidades_ES::CreateCajaConId(this, ClaveCombo(cmbCuenta), alGuardar, cdsDatos, id.toLongLong());
    else TfrmCajasEntidades_ES::CreateEntidadConId(this, ClaveCombo(cmbCuenta), alGuardar, cdsDatos, id.toLongLong());
  });
}

void TfrmCajaEntidades_ES_Gestion::gridResultatsDblClick() {
  // While the select button is shown a double click is left to the base; otherwise it edits the
  // row.
  if (btnSeleccionar->isVisibleTo(this)) TfrmGestion::gridResultatsDblClick();
  else btnEditarClick();
}
