/*
 * Edits one entry or exit made by hand on a till or bank account, a row of CX_ENTRADAS_SALIDAS.
 * The Create functions leave the mode, the direction and the preset account in a thread-local
 * slot, which the constructor empties into the card's own fields. From there they decide the
 * caption, the accounts offered and the flags of a new row; for an existing row the direction is
 * read from the row once it is open. Saving checks account and amount, lets the base store the
 * row, and then opens the cash drawer if a till's amount was changed. The helpers before the class
 * take column names, so cards over other tables can share them.
 */
#include "results/CajasEntidades_ES.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
// Decodes Latin-1, which is enough for the plain ASCII names and formats passed here; texts shown
// to the user go through _() instead.
const QString S(const char* s) { return QString::fromLatin1(s); }

// A key for a filter text: always a number, never typed text; 0 names no account or shop.
QString Clave(const QVariant& v) { return QString::number(v.isNull() ? 0 : v.toLongLong()); }

// How the factory wants the card it is creating: the base constructs it before the factory
// can set anything, and a new row is inserted before the factory returns.
struct TPreparacionES {
  TModoCuentas modo = TModoCuentas::Ninguno;
  bool entrada = false;
  // When set, the direction comes from the row once it is open, and `entrada` is just a
  // placeholder until then.
  bool deLaFila = false;
  // Null or 0 leaves the account of a new row empty.
  QVariant cuenta;
};
// Empty unless a factory is at work; a card constructed directly then keeps the defaults of its
// fields.
thread_local std::optional<TPreparacionES> preparacion;

// Holds the slot for the length of one creation. The destructor clears it also when the creation
// throws before the card has read it, so the next card does not inherit a stale mode.
struct TPreparando {
  explicit TPreparando(TPreparacionES p) { preparacion = std::move(p); }
  ~TPreparando() { preparacion.reset(); }
};

TfrmCajasEntidades_ES* Nueva(QWidget* owner, TModoCuentas modo, bool entrada, const QVariant& cuenta,
                             TfrmFicha::TAlGuardar alGuardar, TClientDataSet* navegacion) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the card is constructed.
  TPreparando p({modo, entrada, false, cuenta});
  return TfrmFicha::CreateNuevaAlGuardar<TfrmCajasEntidades_ES>(owner, std::move(alGuardar), navegacion);
}

TfrmCajasEntidades_ES* ConId(QWidget* owner, TModoCuentas modo, const QVariant& cuenta, TfrmFicha::TAlGuardar alGuardar,
                             TClientDataSet* navegacion, qint64 id) {
  // The preset account is used by the insert handler alone, so it does not alter the row being
  // opened.
  TPreparando p({modo, false, true, cuenta});
  return TfrmFicha::CreateConIdAlGuardar<TfrmCajasEntidades_ES>(owner, id, std::move(alGuardar), navegacion);
}
}  // namespace

QString FiltroCuentasES(TModoCuentas modo, const QVariant& optica, const QVariant& cuenta) {
  switch (modo) {
    case TModoCuentas::Caja:
      // Shop 3 and account 17 give "(CUE_CAJA = 1 and CUE_OCULTO = 0 and CUE_EMP_ID = 3) or CUE_ID
      // = 17". The parentheses keep the row's own account outside the other conditions, so it
      // passes even when it is hidden or belongs to another shop.
      return S("(CUE_CAJA = 1 and CUE_OCULTO = 0 and CUE_EMP_ID = %1) or CUE_ID = %2").arg(Clave(optica), Clave(cuenta));
    case TModoCuentas::Entidad:
      // Bank accounts are offered whatever their shop, so `optica` plays no part here.
      return S("(CUE_CAJA = 0 and CUE_OCULTO = 0) or CUE_ID = %1").arg(Clave(cuenta));
    case TModoCuentas::Regularizacion:
      // The arguments are in the other order here: %1 is the account and %2 the shop. The shop
      // limits the tills alone; active bank accounts of every shop are offered.
      return S("CUE_ID = %1 or (CUE_OCULTO = 0 and (CUE_CAJA = 0 or CUE_EMP_ID = %2))").arg(Clave(cuenta), Clave(optica));
    case TModoCuentas::Ninguno: break;
  }
  return QString();
}

QString FormatHora(const QVariant& hora) {
  if (hora.isNull()) return QString();
  // The value may be a bare time or a date with a time, such as the one SellarMovimiento writes;
  // both end up as a QTime.
  const QTime t = hora.typeId() == QMetaType::QTime ? hora.toTime() : hora.toDateTime().time();
  return t.isValid() ? t.toString(S("HH:mm")) : QString();
}

QString TituloES(TModoCuentas modo, bool entrada) {
  switch (modo) {
    case TModoCuentas::Caja: return entrada ? _("Caja - Entradas") : _("Caja - Salidas");
    case TModoCuentas::Entidad: return entrada ? _("Entidades - Entradas") : _("Entidades - Salidas");
    case TModoCuentas::Regularizacion: return entrada ? _("Caja/Entidad - Entradas") : _("Caja/Entidad - Salidas");
    // With no mode the neutral caption below is used, whatever the direction.
    case TModoCuentas::Ninguno: break;
  }
  return _("Caja - Entidades Entradas / Salidas");
}

bool EsCaja(const QVariant& cuenta) {
  TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr;
  // If the cached accounts are not available the answer is no, and GrabarDatos then leaves the
  // drawer shut.
  if (cuenta.isNull() || !c || !c->Active()) return false;
  // An empty lookup result converts to 0 and so counts as not a till.
  return c->Lookup(S("CUE_ID"), cuenta, S("CUE_CAJA")).toInt() == 1;
}

QLineEdit* CajaInformativa(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(S(nombre));
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

void SellarMovimiento(TClientDataSet* ds, const char* fecha, const char* hora, const char* empleado) {
  // The clock is read once for both columns; two readings around midnight could pair one day's
  // date with the other day's time.
  const QDateTime ahora = QDateTime::currentDateTime();
  // The day alone: the time has its own column.
  ds->FieldByName(S(fecha))->SetAsDateTime(QDateTime(ahora.date(), QTime(0, 0)));
  // Seconds are dropped: 14:35:48 is stored as 14:35:00 of the same day.
  ds->FieldByName(S(hora))->SetAsDateTime(QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute())));
  ds->FieldByName(S(empleado))->SetValue(IdEmpleado);
}

void MostrarHoraEmpleado(TClientDataSet* ds, const char* hora, const char* empleado, QLineEdit* txtHora,
                         QLineEdit* txtEmpleado) {
  // A first row being inserted counts as a row too, even while the dataset may still report itself
  // empty.
  const bool fila = ds->Active() && (!ds->IsEmpty() || ds->State() == TDataSetState::dsInsert);
  txtHora->setText(fila ? FormatHora(ds->FieldByName(S(hora))->Value()) : QString());
  QString nombre;
  TField* epl = fila ? ds->FieldByName(S(empleado)) : nullptr;
  // The name comes from the shared employees, not from the row; with no employee or no open list
  // the box is left empty.
  if (epl && !epl->IsNull() && dmData && dmData->cdsEmpleados && dmData->cdsEmpleados->Active())
    nombre = DataSetValues::ToText(dmData->cdsEmpleados->Lookup(S("ID"), epl->Value(), S("EPL_NOMBRE_COMPLETO")));
  txtEmpleado->setText(nombre);
}

bool ImporteMovimientoValido(TClientDataSet* ds, const char* importe, QWidget* caja) {
  TField* f = ds->FieldByName(S(importe));
  // Null is tested before the value is read. 0.00 and -5.00 are both refused, 0.01 passes.
  if (f->IsNull() || f->AsMoney() <= Money()) {
    MostrarAviso(_("El Importe tiene que ser mayor que 0"));
    caja->setFocus();
    return false;
  }
  return true;
}

// --- creation -------------------------------------------------------------------------------------

TfrmCajasEntidades_ES::TfrmCajasEntidades_ES(QWidget* owner) : TfrmFicha(owner) {
  if (preparacion) {
    modo_ = preparacion->modo;
    entrada_ = preparacion->entrada;
    entradaDeLaFila_ = preparacion->deLaFila;
    cuentaPreset_ = preparacion->cuenta;
    // The slot is emptied as soon as it is read, so another card constructed before the factory
    // returns starts with the defaults.
    preparacion.reset();
  }
  setWindowTitle(TituloES(modo_, entrada_));
  cdsDatos->SetCommandText(S("SELECT * FROM CX_ENTRADAS_SALIDAS WHERE ESA_ID = :ID"));
  spGeneraID.StoredProcName = S("CX_ENTRADAS_SALIDAS_AutoInc");

  cdsCuentas = new TClientDataSet(this);
  cdsCuentas->setObjectName(S("cdsCuentas"));
  // The filter of RefrescarRelacionats is set on this clone, not on the shared accounts. Without
  // dmData it stays closed and is not filtered.
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr) cdsCuentas->CloneCursor(c);

  auto* l = new QFormLayout(Cuerpo());
  dtpFecha = new TWzDataAvancat(Cuerpo());
  dtpFecha->setObjectName(S("dtpFecha"));
  dtpFecha->SetDataSource(dsDatos, S("ESA_FECHA"));
  txtHora = CajaInformativa(Cuerpo(), "txtHora");
  auto* filaFecha = new QHBoxLayout;
  filaFecha->addWidget(dtpFecha, 1);
  filaFecha->addWidget(new QLabel(_("Hora"), Cuerpo()));
  filaFecha->addWidget(txtHora);
  cmbBancoCuenta = new TWzLookupComboAvancat(Cuerpo());
  cmbBancoCuenta->setObjectName(S("cmbBancoCuenta"));
  cmbBancoCuenta->SetLista(cdsCuentas, S("CUE_ID"), S("CUE_ALIAS"));
  cmbBancoCuenta->SetDataSource(dsDatos, S("ESA_CUE_ID"));
  txtConcepto = new TWzEditAvancat(Cuerpo());
  txtConcepto->setObjectName(S("txtConcepto"));
  txtConcepto->setMaxLength(50);
  txtConcepto->SetDataSource(dsDatos, S("ESA_CONCEPTO"));
  // Typed as the staff write amounts ("1.234,56"): a point groups thousands here.
  txtImporte = new TWzEditAvancat(Cuerpo());
  txtImporte->setObjectName(S("txtImporte"));
  txtImporte->setAlignment(Qt::AlignRight);
  txtImporte->SetDataSource(dsDatos, S("ESA_IMPORTE"));
  txtEmpleado = CajaInformativa(Cuerpo(), "txtEmpleado");
  memComentarios = new TWzMemoAvancat(Cuerpo());
  memComentarios->setObjectName(S("memComentarios"));
  memComentarios->SetDataSource(dsDatos, S("ESA_COMENTARIOS"));
  l->addRow(_("Fecha"), filaFecha);
  l->addRow(_("Cuenta"), cmbBancoCuenta);
  l->addRow(_("Concepto"), txtConcepto);
  l->addRow(_("Importe"), txtImporte);
  l->addRow(_("Empleado"), txtEmpleado);
  l->addRow(_("Comentarios"), memComentarios);

  // The time and employee boxes are not bound to the dataset, so both signals, for a new current
  // row and for changed values, have to refill them.
  connect(dsDatos, &TDataSource::FilaCambiada, this, [this] { MostrarFila(); });
  connect(dsDatos, &TDataSource::ValoresCambiados, this, [this] { MostrarFila(); });
}

TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateRegularizacion(QWidget* owner, qint64 cuenta, QDate dia, Money importe,
                                                                   TAlGuardar alGuardar) {
  // An `importe` of -12.50 opens an entry and one of 8.00 an exit; zero counts as an exit.
  auto* f = Nueva(owner, TModoCuentas::Regularizacion, importe < Money(), cuenta, std::move(alGuardar), nullptr);
  try {
    TClientDataSet* d = f->cdsDatos;
    // The row was already inserted during creation, with amount zero and today's date, so the
    // values of the count are written over those. -12.50 is stored as 12.50, since the direction
    // is already in the flags.
    d->FieldByName(S("ESA_IMPORTE"))->SetAsMoney(importe < Money() ? -importe : importe);
    d->FieldByName(S("ESA_FECHA"))->SetAsDateTime(QDateTime(dia, QTime(0, 0)));
    d->FieldByName(S("ESA_CONCEPTO"))->SetAsString(_("Regularización de Caja/Entidad"));
  } catch (...) {
    // The card already exists at this point, so it is closed before the error goes on to the
    // caller, who would otherwise get no pointer to it.
    f->CerrarConfirmando(false, false);
    throw;
  }
  return f;
}

// This and the next three differ only in the mode and direction they fix; the row is inserted
// before they return.
TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateEntradaCaja(QWidget* owner, const QVariant& cuenta,
                                                                TAlGuardar alGuardar, TClientDataSet* navegacion) {
  return Nueva(owner, TModoCuentas::Caja, true, cuenta, std::move(alGuardar), navegacion);
}
TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateSalidaCaja(QWidget* owner, const QVariant& cuenta,
                                                               TAlGuardar alGuardar, TClientDataSet* navegacion) {
  return Nueva(owner, TModoCuentas::Caja, false, cuenta, std::move(alGuardar), navegacion);
}
TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateEntradaEntidad(QWidget* owner, const QVariant& cuenta,
                                                                   TAlGuardar alGuardar, TClientDataSet* navegacion) {
  return Nueva(owner, TModoCuentas::Entidad, true, cuenta, std::move(alGuardar), navegacion);
}
TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateSalidaEntidad(QWidget* owner, const QVariant& cuenta,
                                                                  TAlGuardar alGuardar, TClientDataSet* navegacion) {
  return Nueva(owner, TModoCuentas::Entidad, false, cuenta, std::move(alGuardar), navegacion);
}
// No direction is passed for an existing row: cdsDatosAfterOpen takes it from ESA_ENTRADA.
TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateCajaConId(QWidget* owner, const QVariant& cuenta,
                                                              TAlGuardar alGuardar, TClientDataSet* navegacion, qint64 id) {
  return ConId(owner, TModoCuentas::Caja, cuenta, std::move(alGuardar), navegacion, id);
}
TfrmCajasEntidades_ES* TfrmCajasEntidades_ES::CreateEntidadConId(QWidget* owner, const QVariant& cuenta,
                                                                 TAlGuardar alGuardar, TClientDataSet* navegacion, qint64 id) {
  return ConId(owner, TModoCuentas::Entidad, cuenta, std::move(alGuardar), navegacion, id);
}

void TfrmCajasEntidades_ES::FormCreate() { TfrmFicha::FormCreate(); }

// --- dataset events -------------------------------------------------------------------------------

void TfrmCajasEntidades_ES::cdsDatosAfterOpen() {
  TField* importe = cdsDatos->FieldByName(S("ESA_IMPORTE"));
  importe->SetDisplayFormat(S(",0.00"));
  importe->OnChange = [this](TField&) { cdsDatosESA_IMPORTEChange(); };
  // Values that arrive with the opening are not an edit, so the drawer's flag starts out clear.
  importeCambiado_ = false;
  // An empty result has no row to take the direction from, and the state set at construction is
  // kept.
  if (entradaDeLaFila_ && !cdsDatos->IsEmpty()) {
    entrada_ = cdsDatos->FieldByName(S("ESA_ENTRADA"))->AsInteger() == 1;
    // The caption built in the constructor used the placeholder direction, so it is rebuilt here,
    // ahead of the base's own handler.
    TituloFicha = TituloES(modo_, entrada_);
    setWindowTitle(TituloFicha);
  }
  TfrmFicha::cdsDatosAfterOpen();
  // The amount was shown before its format was set.
  txtImporte->Enlace()->Reiniciar();
}

void TfrmCajasEntidades_ES::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  TClientDataSet* d = cdsDatos;
  // Without a preset the account stays empty, and Validar asks for it before saving.
  if (!cuentaPreset_.isNull() && cuentaPreset_.toLongLong() != 0) d->FieldByName(S("ESA_CUE_ID"))->SetValue(cuentaPreset_);
  SellarMovimiento(d, "ESA_FECHA", "ESA_HORA", "ESA_EPL_ID");
  // Zero is a starting value that Validar refuses, so an amount has to be entered.
  d->FieldByName(S("ESA_IMPORTE"))->SetAsMoney(Money());
  // The two flags are written as opposites, 1/0 for an entry and 0/1 for an exit. Both matter: the
  // list finds entries by ESA_ENTRADA and exits by ESA_SALIDA.
  d->FieldByName(S("ESA_ENTRADA"))->SetAsInteger(entrada_ ? 1 : 0);
  d->FieldByName(S("ESA_SALIDA"))->SetAsInteger(entrada_ ? 0 : 1);
  // The preset account is the row's own now: the filter keeps it.
  RefrescarRelacionats();
}

void TfrmCajasEntidades_ES::cdsDatosReconcileError(const EReconcileError& error) {
  // One message, the server's words in it; what was typed stays in the card for another try.
  TfrmFicha::cdsDatosReconcileError(error);
}

void TfrmCajasEntidades_ES::cdsDatosESA_IMPORTEChange() { importeCambiado_ = true; }

// --- operations -----------------------------------------------------------------------------------

void TfrmCajasEntidades_ES::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (cdsDatos->Active() && cdsCuentas->Active()) {
    const QString filtro = FiltroCuentasES(modo_, cdsDatos->FieldByName(S("ESA_EMP_ID"))->Value(),
                                           cdsDatos->FieldByName(S("ESA_CUE_ID"))->Value());
    // The filter is touched only when its text or its on/off state differs, so repeated calls for
    // the same shop and account leave the combo's list as it is.
    if (filtro != cdsCuentas->Filter() || cdsCuentas->Filtered() != !filtro.isEmpty()) {
      // Filtering is switched off while the text changes and comes back on only for a text that is
      // not empty; an empty one means every account.
      cdsCuentas->SetFiltered(false);
      cdsCuentas->SetFilter(filtro);
      cdsCuentas->SetFiltered(!filtro.isEmpty());
    }
  }
  MostrarFila();
}

void TfrmCajasEntidades_ES::MostrarFila() { MostrarHoraEmpleado(cdsDatos, "ESA_HORA", "ESA_EPL_ID", txtHora, txtEmpleado); }

bool TfrmCajasEntidades_ES::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // With no row open or being inserted there is nothing to check.
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && cdsDatos->State() != TDataSetState::dsInsert)) return true;
  if (cdsDatos->FieldByName(S("ESA_CUE_ID"))->IsNull()) {
    MostrarAviso(_("Tiene que especificar la Cuenta donde imputar la Operación"));
    cmbBancoCuenta->setFocus();
    return false;
  }
  // Whether money comes in or goes out is the entry/exit flag's business, not the sign's.
  return ImporteMovimientoValido(cdsDatos, "ESA_IMPORTE", txtImporte);
}

bool TfrmCajasEntidades_ES::GrabarDatos() {
  // These three values are taken before the base saves, so the decision about the drawer rests on
  // what was sent, whatever saving does to the dataset. If just the comments were edited, `abrir`
  // is false and the drawer stays shut.
  const bool abrir = importeCambiado_;
  const QVariant cuenta = cdsDatos->FieldByName(S("ESA_CUE_ID"))->Value();
  const Money importe = cdsDatos->FieldByName(S("ESA_IMPORTE"))->AsMoney();
  // After a failed save importeCambiado_ is still set, so a later try that succeeds can open the
  // drawer.
  if (!TfrmFicha::GrabarDatos()) return false;
  importeCambiado_ = false;
  // The drawer opens once the money of a till is booked, not while its amount is typed.
  if (abrir && importe > Money() && EsCaja(cuenta) && Servicios().Marco.AbrirCajon) {
    try {
      Servicios().Marco.AbrirCajon();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);  // the movement is saved; the drawer's failure is only told
    }
  }
  return true;
}
