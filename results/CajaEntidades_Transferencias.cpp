/*
 * Card for a transfer of money between two accounts, kept as one row of CX_TRANSFERENCIAS. The
 * static factories go through Abrir, which parks the account mode and the preset accounts in a
 * thread-local value for the constructor to pick up, because the constructor takes only an owner.
 * From then on dataset events drive the card: an insert stamps the row and writes the presets, and
 * RefrescarRelacionats narrows both account lists to what suits the row. Validar refuses a missing
 * account, the same account twice or an amount that the shared check rejects.
 */
#include "results/CajaEntidades_Transferencias.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
const QString S(const char* s) { return QString::fromLatin1(s); }

// A null key is written as 0, so the filter text stays well formed: a null origin gives "CUE_ID =
// 0".
QString Clave(const QVariant& v) { return QString::number(v.isNull() ? 0 : v.toLongLong()); }

// Zero counts as no account, just like null.
bool Nula(const QVariant& v) { return v.isNull() || v.toLongLong() == 0; }

// How the factory wants the card it is creating (see the entry/exit card).
struct TPreparacionTransferencia {
  TModoCuentas modo = TModoCuentas::Ninguno;
  QVariant origen, destino;
};
// Holds a value only between the start of Abrir and the constructor it leads to; a card
// constructed while it is empty takes no presets.
thread_local std::optional<TPreparacionTransferencia> preparacion;

struct TPreparando {
  explicit TPreparando(TPreparacionTransferencia p) { preparacion = std::move(p); }
  // Clears the value also when creation throws before the constructor has taken it, so the next
  // card cannot inherit it.
  ~TPreparando() { preparacion.reset(); }
};

using TCard = TfrmCajaEntidades_Transferencias;

TCard* Abrir(QWidget* owner, TModoCuentas modo, const QVariant& origen, const QVariant& destino,
             TfrmFicha::TAlGuardar alGuardar, TClientDataSet* navegacion, qint64 id) {
  // This has to be a named object: a temporary would be destroyed at the end of its statement, and
  // the constructor would find nothing.
  TPreparando p({modo, origen, destino});
  return TfrmFicha::CreateCompleto<TCard>(owner, id, std::move(alGuardar), nullptr, navegacion);
}
}  // namespace

// Caja mode offers the visible cash accounts of the shop; other modes offer visible accounts that
// are not cash, whatever their shop. The last condition lets in the row's current origin even when
// it is hidden or belongs elsewhere, so the combo can still show it. Shop 3 and origin 7 in Caja
// mode give "(CUE_CAJA = 1 and CUE_OCULTO = 0 and CUE_EMP_ID = 3) or CUE_ID = 7".
QString FiltroCuentasOrigen(TModoCuentas modo, const QVariant& optica, const QVariant& origen) {
  if (modo == TModoCuentas::Caja)
    return S("(CUE_CAJA = 1 and CUE_OCULTO = 0 and CUE_EMP_ID = %1) or CUE_ID = %2").arg(Clave(optica), Clave(origen));
  return S("(CUE_CAJA = 0 and CUE_OCULTO = 0) or CUE_ID = %1").arg(Clave(origen));
}

// The destination does not depend on the mode: visible non-cash accounts of any shop, plus the
// visible cash accounts of this one. As with the origin, the account already in the row passes
// regardless.
QString FiltroCuentasDestino(const QVariant& optica, const QVariant& destino) {
  return S("(CUE_OCULTO = 0 and (CUE_CAJA = 0 or CUE_EMP_ID = %1)) or CUE_ID = %2").arg(Clave(optica), Clave(destino));
}

// --- creation -------------------------------------------------------------------------------------

TfrmCajaEntidades_Transferencias::TfrmCajaEntidades_Transferencias(QWidget* owner) : TfrmFicha(owner) {
  if (preparacion) {
    modo_ = preparacion->modo;
    origenPreset_ = preparacion->origen;
    destinoPreset_ = preparacion->destino;
    // Emptied as soon as it is read, so another card constructed while this one is still being
    // created does not take the same presets.
    preparacion.reset();
  }
  setWindowTitle(_("Transferencias"));
  cdsDatos->SetCommandText(S("SELECT * FROM CX_TRANSFERENCIAS WHERE TRA_ID = :ID"));
  spGeneraID.StoredProcName = S("CX_TRANSFERENCIAS_AutoInc");

  cdsOrigen = new TClientDataSet(this);
  cdsOrigen->setObjectName(S("cdsOrigen"));
  cdsDestino = new TClientDataSet(this);
  cdsDestino->setObjectName(S("cdsDestino"));
  // Each combo gets its own clone because origin and destination need different filters at the
  // same time. When the shared list cannot be found the clones stay closed, and Filtrar skips
  // them.
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr) {
    cdsOrigen->CloneCursor(c);
    cdsDestino->CloneCursor(c);
  }

  auto* l = new QFormLayout(Cuerpo());
  dtpFecha = new TWzDataAvancat(Cuerpo());
  dtpFecha->setObjectName(S("dtpFecha"));
  dtpFecha->SetDataSource(dsDatos, S("TRA_FECHA"));
  txtHora = CajaInformativa(Cuerpo(), "txtHora");
  txtConcepto = new TWzEditAvancat(Cuerpo());
  txtConcepto->setObjectName(S("txtConcepto"));
  txtConcepto->setMaxLength(50);
  txtConcepto->SetDataSource(dsDatos, S("TRA_CONCEPTO"));
  txtImporte = new TWzEditAvancat(Cuerpo());
  txtImporte->setObjectName(S("txtImporte"));
  txtImporte->setAlignment(Qt::AlignRight);
  txtImporte->SetDataSource(dsDatos, S("TRA_IMPORTE"));
  // Serves both modes in spite of its name; the filter chosen by modo_ decides which accounts it
  // lists.
  cmbCuenta_Desde_Cajas = new TWzLookupComboAvancat(Cuerpo());
  cmbCuenta_Desde_Cajas->setObjectName(S("cmbCuenta_Desde_Cajas"));
  cmbCuenta_Desde_Cajas->SetLista(cdsOrigen, S("CUE_ID"), S("CUE_ALIAS"));
  cmbCuenta_Desde_Cajas->SetDataSource(dsDatos, S("TRA_CUE_ID_ORIGEN"));
  cmbCuenta_Hasta = new TWzLookupComboAvancat(Cuerpo());
  cmbCuenta_Hasta->setObjectName(S("cmbCuenta_Hasta"));
  cmbCuenta_Hasta->SetLista(cdsDestino, S("CUE_ID"), S("CUE_ALIAS"));
  cmbCuenta_Hasta->SetDataSource(dsDatos, S("TRA_CUE_ID_DESTINO"));
  txtEmpleado = CajaInformativa(Cuerpo(), "txtEmpleado");
  memComentarios = new TWzMemoAvancat(Cuerpo());
  memComentarios->setObjectName(S("memComentarios"));
  memComentarios->SetDataSource(dsDatos, S("TRA_COMENTARIOS"));
  auto* filaFecha = new QHBoxLayout;
  filaFecha->addWidget(dtpFecha, 1);
  filaFecha->addWidget(new QLabel(_("Hora"), Cuerpo()));
  filaFecha->addWidget(txtHora);
  l->addRow(_("Fecha"), filaFecha);
  l->addRow(_("Concepto"), txtConcepto);
  l->addRow(_("Importe"), txtImporte);
  l->addRow(_("Origen"), cmbCuenta_Desde_Cajas);
  l->addRow(_("Destino"), cmbCuenta_Hasta);
  l->addRow(_("Empleado"), txtEmpleado);
  l->addRow(_("Comentarios"), memComentarios);

  // The time and employee boxes are not bound to the data source, so they are filled again by hand
  // both when the row changes and when its values do.
  connect(dsDatos, &TDataSource::FilaCambiada, this, [this] { MostrarFila(); });
  connect(dsDatos, &TDataSource::ValoresCambiados, this, [this] { MostrarFila(); });
}

TCard* TCard::CreateCaja(QWidget* owner, const QVariant& origen, const QVariant& destino, TAlGuardar alGuardar,
                         TClientDataSet* navegacion) {
  return Abrir(owner, TModoCuentas::Caja, origen, destino, std::move(alGuardar), navegacion, -1);
}
TCard* TCard::CreateEntidad(QWidget* owner, const QVariant& origen, const QVariant& destino, TAlGuardar alGuardar,
                            TClientDataSet* navegacion) {
  return Abrir(owner, TModoCuentas::Entidad, origen, destino, std::move(alGuardar), navegacion, -1);
}
TCard* TCard::CreateCajaConId(QWidget* owner, const QVariant& origen, const QVariant& destino, TAlGuardar alGuardar,
                              TClientDataSet* navegacion, qint64 id) {
  return Abrir(owner, TModoCuentas::Caja, origen, destino, std::move(alGuardar), navegacion, id);
}
TCard* TCard::CreateEntidadConId(QWidget* owner, const QVariant& origen, const QVariant& destino, TAlGuardar alGuardar,
                                 TClientDataSet* navegacion, qint64 id) {
  return Abrir(owner, TModoCuentas::Entidad, origen, destino, std::move(alGuardar), navegacion, id);
}

void TCard::FormCreate() { TfrmFicha::FormCreate(); }

// --- dataset events -------------------------------------------------------------------------------

void TCard::cdsDatosAfterOpen() {
  cdsDatos->FieldByName(S("TRA_IMPORTE"))->SetDisplayFormat(S(",0.00"));
  TfrmFicha::cdsDatosAfterOpen();
  // The amount was shown before its format was set.
  txtImporte->Enlace()->Reiniciar();
}

void TCard::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  TClientDataSet* d = cdsDatos;
  SellarMovimiento(d, "TRA_FECHA", "TRA_HORA", "TRA_EPL_ID");
  // A preset of 0 is stored as null, so Validar reports the account as missing instead of
  // accepting account 0.
  d->FieldByName(S("TRA_CUE_ID_ORIGEN"))->SetValue(Nula(origenPreset_) ? QVariant() : origenPreset_);
  d->FieldByName(S("TRA_CUE_ID_DESTINO"))->SetValue(Nula(destinoPreset_) ? QVariant() : destinoPreset_);
  d->FieldByName(S("TRA_IMPORTE"))->SetAsMoney(Money());
  // Comes after the accounts are written, because the filters read them from the row; run earlier,
  // a hidden preset account would be left out of its list.
  RefrescarRelacionats();
}

void TCard::cdsDatosReconcileError(const EReconcileError& error) {
  // One message, the server's words in it; what was typed stays in the card for another try.
  TfrmFicha::cdsDatosReconcileError(error);
}

// --- operations -----------------------------------------------------------------------------------

void TCard::Filtrar(TClientDataSet* ds, const QString& filtro) {
  // A filter already in force is left alone, so repeated refreshes do not rebuild the list.
  if (!ds->Active() || (ds->Filter() == filtro && ds->Filtered())) return;
  // Filtering is off while the text is replaced, so the new filter takes effect once, when it is
  // switched back on.
  ds->SetFiltered(false);
  ds->SetFilter(filtro);
  ds->SetFiltered(true);
}

void TCard::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (cdsDatos->Active()) {
    // The shop is read from the row and not from the session, so a transfer of another shop lists
    // that shop's accounts.
    const QVariant optica = cdsDatos->FieldByName(S("TRA_EMP_ID"))->Value();
    Filtrar(cdsOrigen, FiltroCuentasOrigen(modo_, optica, cdsDatos->FieldByName(S("TRA_CUE_ID_ORIGEN"))->Value()));
    Filtrar(cdsDestino, FiltroCuentasDestino(optica, cdsDatos->FieldByName(S("TRA_CUE_ID_DESTINO"))->Value()));
  }
  MostrarFila();
}

void TCard::MostrarFila() { MostrarHoraEmpleado(cdsDatos, "TRA_HORA", "TRA_EPL_ID", txtHora, txtEmpleado); }

// Stops at the first problem, so the user gets one notice at a time, with the focus on the combo
// to correct when an account is at fault.
bool TCard::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // An empty dataset has nothing to check, but a row still being inserted is checked even if the
  // dataset counts as empty.
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && cdsDatos->State() != TDataSetState::dsInsert)) return true;
  TField* origen = cdsDatos->FieldByName(S("TRA_CUE_ID_ORIGEN"));
  TField* destino = cdsDatos->FieldByName(S("TRA_CUE_ID_DESTINO"));
  // Both null checks come before the comparison further down, which reads the two keys as numbers
  // and needs real accounts on each side.
  if (origen->IsNull()) {
    MostrarAviso(_("Debe especificar la Cuenta Origen"));
    cmbCuenta_Desde_Cajas->setFocus();
    return false;
  }
  if (destino->IsNull()) {
    MostrarAviso(_("Debe especificar la Cuenta Destino"));
    cmbCuenta_Hasta->setFocus();
    return false;
  }
  // Money moved to where it already is would be a movement out and in that moves nothing.
  if (origen->AsLargeInt() == destino->AsLargeInt()) {
    MostrarAviso(_("La Cuenta Destino tiene que ser otra que la Cuenta Origen"));
    cmbCuenta_Hasta->setFocus();
    return false;
  }
  // The direction is origin to destination, never the sign's.
  return ImporteMovimientoValido(cdsDatos, "TRA_IMPORTE", txtImporte);
}
