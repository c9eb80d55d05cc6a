/*
 * Lists account transfers for one of two modes, till or bank, within a date range and optional
 * origin and destination accounts. A static creator leaves the wanted mode in a thread-local, the
 * constructor picks it up, and FormCreate sets the mode, runs the query and labels the columns.
 * When the window is already open, the creator switches its mode instead. Every filter change ends
 * in AplicarFiltre, which rewrites the query parameters and reads again. The flag creado_ holds
 * back reactions to date changes until FormCreate has finished. Adding and editing open the
 * transfer card, whose save callback returns to the list.
 */
#include "results/CajaEntidades_Transferencias_Gestion.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <optional>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "results/CajaEntidades_Transferencias.h"
#include "results/Caja_DiarioMayor.h"

namespace {
const QString S(const char* s) { return QString::fromLatin1(s); }

// The mode a creator asks of the list it opens (see the cards).
thread_local std::optional<bool> cajaPendiente;

// An empty date becomes a null variant, which the query's "is null" tests read as no bound;
// otherwise the day starts at midnight.
QVariant Dia(const TWzDataAvancat* d) { return d->Vacia() ? QVariant() : QVariant(QDateTime(d->date(), QTime(0, 0))); }
}  // namespace

using TLista = TfrmCajaEntidades_Transferencias_Gestion;

// Nothing is read here: the query is only set, because its parameters get their values later, in
// FormCreate.
TLista::TfrmCajaEntidades_Transferencias_Gestion(QWidget* owner) : TfrmGestion(owner) {
  if (cajaPendiente) {
    caja_ = *cajaPendiente;
    // The request is used up by the first list built, so a later one built without a creator falls
    // back to till mode.
    cajaPendiente.reset();
  }
  setWindowTitle(caja_ ? _("Caja - Transferencias") : _("Entidades - Transferencias"));
  // A transfer between a till and a bank account is in both modes.
  cdsDatos->SetCommandText(S(
      "select T.TRA_ID, T.TRA_EMP_ID, T.TRA_CUE_ID_DESTINO, T.TRA_CUE_ID_ORIGEN, T.TRA_FECHA, T.TRA_CONCEPTO, "
      "T.TRA_IMPORTE, CO.CUE_ALIAS as ORIGEN, CO.CUE_CAJA as ORIGEN_CAJA, CD.CUE_ALIAS as DESTINO, "
      "E.EPL_NOMBRE_COMPLETO "
      "from CX_TRANSFERENCIAS T "
      "left join AX_EMPLEADOS E on E.ID = T.TRA_EPL_ID "
      "left join CX_CUENTAS CO on CO.CUE_ID = T.TRA_CUE_ID_ORIGEN "
      "left join CX_CUENTAS CD on CD.CUE_ID = T.TRA_CUE_ID_DESTINO "
      "where ((:CAJA = 1 and (CO.CUE_CAJA = 1 or CD.CUE_CAJA = 1)) or (:ENTIDAD = 1 and (CO.CUE_CAJA = 0 or CD.CUE_CAJA = 0))) "
      "and (cast(:DESDE as timestamp) is null or T.TRA_FECHA >= :DESDE) "
      "and (cast(:HASTA as timestamp) is null or T.TRA_FECHA < dateadd(1 day to cast(:HASTA as date))) "
      "and (cast(:CUE_ID_ORIGEN as bigint) is null or T.TRA_CUE_ID_ORIGEN = :CUE_ID_ORIGEN) "
      "and (cast(:CUE_ID_DESTINO as bigint) is null or T.TRA_CUE_ID_DESTINO = :CUE_ID_DESTINO) "
      "order by T.TRA_FECHA, T.TRA_ID"));
  CampoDescripcion = S("TRA_CONCEPTO");
  // Rows are removed only from their card.
  btnEliminar->hide();
  mnuEliminar->setVisible(false);

  auto* filtros = new QWidget(this);
  filtros->setObjectName(S("pnlFiltros"));
  auto* f = new QHBoxLayout(filtros);
  f->setContentsMargins(0, 0, 0, 0);
  datDesde = new TWzDataAvancat(filtros);
  datDesde->setObjectName(S("datDesde"));
  datHasta = new TWzDataAvancat(filtros);
  datHasta->setObjectName(S("datHasta"));
  cmbCuenta_Origen = new QComboBox(filtros);
  cmbCuenta_Origen->setObjectName(S("cmbCuenta_Origen"));
  cmbCuenta_Destino = new QComboBox(filtros);
  cmbCuenta_Destino->setObjectName(S("cmbCuenta_Destino"));
  f->addWidget(new QLabel(_("Desde"), filtros));
  f->addWidget(datDesde);
  f->addWidget(new QLabel(_("Hasta"), filtros));
  f->addWidget(datHasta);
  f->addWidget(new QLabel(_("Origen"), filtros));
  f->addWidget(cmbCuenta_Origen, 1);
  f->addWidget(new QLabel(_("Destino"), filtros));
  f->addWidget(cmbCuenta_Destino, 1);
  // The cast relies on the base window having a box layout; the filter bar goes in second place.
  static_cast<QBoxLayout*>(layout())->insertWidget(1, filtros);
  // The activated signal comes only from a choice by the user, so filling a combo or setting its
  // index in code starts no query.
  for (QComboBox* c : {cmbCuenta_Origen, cmbCuenta_Destino})
    connect(c, &QComboBox::activated, this, [this] { EjecutarProtegido([this] { AplicarFiltre(); }); });
  // Unlike activated, dateChanged also fires when code sets a date, hence the creado_ test here
  // and the signal blockers in FijarModo.
  for (TWzDataAvancat* d : {datDesde, datHasta})
    connect(d, &QDateEdit::dateChanged, this, [this] {
      if (creado_) EjecutarProtegido([this] { AplicarFiltre(); });
    });
}

// MostrarGestion may build the list, whose constructor takes the pending mode, or hand back the
// open one, which never saw it. Comparing caja_ afterwards covers the second case, and a list
// already in the right mode keeps its filters.
TLista* TLista::Abrir(bool caja) {
  cajaPendiente = caja;
  TLista* l = nullptr;
  try {
    l = MostrarGestion<TLista>(nullptr);
  } catch (...) {
    // If opening fails before the constructor runs, the pending mode would otherwise leak into the
    // next list built on this thread.
    cajaPendiente.reset();
    throw;
  }
  cajaPendiente.reset();
  if (l->caja_ != caja) l->FijarModo(caja);
  return l;
}

TLista* TLista::CreateTransferenciasCaja() { return Abrir(true); }
TLista* TLista::CreateTransferenciasEntidades() { return Abrir(false); }

// Switching mode also resets both accounts and puts the dates back to the current month; in
// February 2024 that is 1 to 29. It must run before the first AplicarFiltre, since it is what
// gives CAJA and ENTIDAD their values.
void TLista::FijarModo(bool caja) {
  caja_ = caja;
  setWindowTitle(caja ? _("Caja - Transferencias") : _("Entidades - Transferencias"));
  cdsDatos->ParamByName(S("CAJA")).SetValue(caja ? 1 : 0);
  cdsDatos->ParamByName(S("ENTIDAD")).SetValue(caja ? 0 : 1);
  // Origins are limited to visible accounts of the mode's kind, while destinations may be any
  // visible account, as money can cross between tills and banks.
  LlenarComboCuentas(cmbCuenta_Origen, caja ? S("CUE_CAJA = 1 and CUE_OCULTO = 0") : S("CUE_CAJA = 0 and CUE_OCULTO = 0"),
                     _("(Todas)"));
  cmbCuenta_Origen->setCurrentIndex(0);
  LlenarComboCuentas(cmbCuenta_Destino, S("CUE_OCULTO = 0"), _("(Todas)"));
  cmbCuenta_Destino->setCurrentIndex(0);
  {
    // Without the blockers, each setDate on a created list would run a query of its own, the first
    // with only one of the two dates changed.
    QSignalBlocker a(datDesde), b(datHasta);
    const QDate hoy = QDate::currentDate();
    datDesde->setDate(QDate(hoy.year(), hoy.month(), 1));
    datHasta->setDate(QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
  }
  // During FormCreate this is skipped, because the caller runs AplicarFiltre itself.
  if (creado_) AplicarFiltre();
}

// The order matters: the mode fills the parameters, AplicarFiltre opens the data set, and only
// then are its fields looked up to be hidden and labelled. The base FormCreate runs before the
// count and sum are added to the grid.
void TLista::FormCreate() {
  FijarModo(caja_);
  AplicarFiltre();
  for (const char* oculto : {"TRA_ID", "TRA_EMP_ID", "TRA_CUE_ID_DESTINO", "TRA_CUE_ID_ORIGEN", "ORIGEN_CAJA"})
    cdsDatos->FieldByName(S(oculto))->SetVisible(false);
  cdsDatos->FieldByName(S("TRA_FECHA"))->SetDisplayLabel(_("Fecha"));
  cdsDatos->FieldByName(S("TRA_FECHA"))->SetDisplayFormat(S("dd/MM/yyyy"));
  cdsDatos->FieldByName(S("TRA_CONCEPTO"))->SetDisplayLabel(_("Concepto"));
  cdsDatos->FieldByName(S("TRA_IMPORTE"))->SetDisplayLabel(_("Importe"));
  cdsDatos->FieldByName(S("TRA_IMPORTE"))->SetDisplayFormat(S(",0.00"));
  cdsDatos->FieldByName(S("ORIGEN"))->SetDisplayLabel(_("Origen"));
  cdsDatos->FieldByName(S("DESTINO"))->SetDisplayLabel(_("Destino"));
  cdsDatos->FieldByName(S("EPL_NOMBRE_COMPLETO"))->SetDisplayLabel(_("Empleado"));
  TfrmGestion::FormCreate();
  gridResultats->AnadirCuenta(S("TRA_CONCEPTO"), _("Total Transferencia: %1"));
  gridResultats->AnadirResumen(S("TRA_IMPORTE"), TTipoResumen::Suma);
  creado_ = true;
}

void TLista::AplicarFiltre() {
  // Every bound starts empty: an emptied date or an account left at "(Todas)" bounds nothing.
  for (const char* p : {"DESDE", "HASTA", "CUE_ID_ORIGEN", "CUE_ID_DESTINO"}) cdsDatos->ParamByName(S(p)).SetValue(QVariant());
  cdsDatos->ParamByName(S("DESDE")).SetValue(Dia(datDesde));
  // The query compares with the start of the following day. With 31 March here it asks for dates
  // before 1 April 00:00, so a transfer at 18:30 on the 31st is still included.
  cdsDatos->ParamByName(S("HASTA")).SetValue(Dia(datHasta));
  cdsDatos->ParamByName(S("CUE_ID_ORIGEN")).SetValue(ClaveCombo(cmbCuenta_Origen));
  cdsDatos->ParamByName(S("CUE_ID_DESTINO")).SetValue(ClaveCombo(cmbCuenta_Destino));
  {
    TRelojEspera reloj;
    // The first call opens the data set; later ones read it again with the new parameters.
    if (cdsDatos->Active()) cdsDatos->Refresh();
    else cdsDatos->Open();
  }
  if (creado_) AplicarFiltros();
}

void TLista::btnAltaClick() {
  if (!Disponible(btnAlta)) return;
  // The card may be saved after this list has been destroyed; the guarded pointer then turns the
  // callback into a no-op.
  QPointer<TLista> yo(this);
  auto alGuardar = [yo] {
    if (yo) yo->FichaGuardada(QVariant());
  };
  // The accounts chosen in the filter become the new transfer's preset origin and destination; a
  // null key presets none.
  const QVariant origen = ClaveCombo(cmbCuenta_Origen), destino = ClaveCombo(cmbCuenta_Destino);
  EjecutarProtegido([&] {
    TRelojEspera reloj;
    if (caja_) TfrmCajaEntidades_Transferencias::CreateCaja(this, origen, destino, alGuardar, cdsDatos);
    else TfrmCajaEntidades_Transferencias::CreateEntidad(this, origen, destino, alGuardar, cdsDatos);
  });
}

void TLista::btnEditarClick() {
  if (!Disponible(btnEditar)) return;
  const QVariant id = ClaveActual();
  // With no current row there is no key to open, so the click does nothing.
  if (id.isNull()) return;
  QPointer<TLista> yo(this);
  auto alGuardar = [yo] {
    if (yo) yo->FichaGuardada(QVariant());
  };
  const QVariant origen = ClaveCombo(cmbCuenta_Origen), destino = ClaveCombo(cmbCuenta_Destino);
  EjecutarProtegido([&] {
    TRelojEspera reloj;
    if (caja_) TfrmCajaEntidades_Transferencias::CreateCajaConId(this, origen, destino, alGuardar, cdsDatos, id.toLongLong());
    else TfrmCajaEntidades_Transferencias::CreateEntidadConId(this, origen, destino, alGuardar, cdsDatos, id.toLongLong());
  });
}

void TLista::gridResultatsDblClick() {
  // A visible select button means the list was opened to pick a row, so the double click goes to
  // the base class; otherwise it edits. isVisibleTo looks at the button relative to this window,
  // even if the window itself is not on screen.
  if (btnSeleccionar->isVisibleTo(this)) TfrmGestion::gridResultatsDblClick();
  else btnEditarClick();
}
