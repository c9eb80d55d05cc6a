/*
 * Edits one payment in VT_PAGOS, made against a sale or an invoice, and prints its receipt.
 * CreateCobroVenta and CreateCobroFactura go through CrearCobro, which takes a freshly inserted
 * row and fills in the document, amount, concept and defaults. For a save, Validar takes in the
 * typed time and checks date and account, and GrabarDatos stores the row and may open the cash
 * drawer. Printing saves first, because the receipt is read again from the database by key. The
 * time box is not bound to its field: MostrarHora and AceptarHora carry the value across.
 */
#include "sales/Ventas_Cobro.h"
#include "sales/core/Constantes.h"
#include "sales/Ventas_Cambio.h"
#include "sales/core/Ventas_Calculos.h"

#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
// fromLatin1 takes one byte as one character, so this is for ASCII names and SQL; texts for the
// user go through _().
const QString S(const char* s) { return QString::fromLatin1(s); }

// A key that names a document: neither empty, 0 nor -1.
bool ClaveValida(const TField* f) {
  // Callers pass what FindField returns without testing it, so a missing field counts here as no
  // document.
  if (!f || f->IsNull()) return false;
  const qint64 v = f->AsLargeInt();
  return v != 0 && v != -1;
}
}  // namespace

TfrmVentas_Cobro::TfrmVentas_Cobro(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Cobro "));
  cdsDatos->SetCommandText(S("SELECT * FROM VT_PAGOS WHERE ID = :ID"));
  spGeneraID.StoredProcName = S("VT_PAGOS_AutoInc");
  btnImprimir->show();

  cdsFormasPago = new TClientDataSet(this);
  cdsFormasPago->setObjectName(S("cdsFormasPago"));
  cdsCuentas = new TClientDataSet(this);
  cdsCuentas->setObjectName(S("cdsCuentas"));
  // The form filters and moves its own datasets, not the ones held by dmData. Without dmData or a
  // cached list they are left unopened, which is why RefrescarRelacionats tests Active() before
  // filtering.
  if (dmData) {
    if (TClientDataSet* f = dmData->Lookup(S("cdsFormasPago"))) cdsFormasPago->CloneCursor(f);
    // The cached list is ordered tills first, then by alias.
    if (TClientDataSet* c = dmData->Lookup(S("cdsCuentas"))) cdsCuentas->CloneCursor(c);
  }
  // For a sale, PENDIENTE is worked out when the query runs, with this payment already among the
  // summed ones: a total of 300 with 50 on account and payments of 100 and 60 leaves 90. For an
  // invoice the stored pending amount is used. Where a row names both documents, the sale decides
  // PENDIENTE, TOTAL and NOMBRE.
  qryRecibo = new TClientDataSet(this);
  qryRecibo->setObjectName(S("qryRecibo"));
  qryRecibo->SetConnectionName(cdsDatos->ConnectionName());
  // The sale and the invoice are both outer joins: a receipt carries whichever was paid.
  qryRecibo->SetCommandText(
      S("select P.ID, P.VPA_VTA_ID, P.VPA_FAC_ID, P.VPA_VTA_ID as VTA_ID, E.EPL_NOMBRE_COMPLETO, F.FPA_FORMA_PAGO, "
        "P.VPA_FECHA, P.VPA_HORA, P.VPA_IMPORTE, P.VPA_CONCEPTO, C.CLI_NOMBRE_COMPLETO, V.VTA_IMPORTE_TOTAL, "
        "FA.FAC_NUMERO, FA.FAC_NOMBRE, FA.FAC_NIF, FA.FAC_FECHA, FA.FAC_IMPORTE_TOTAL, FA.FAC_IMPORTE_PENDIENTE, "
        "case when V.ID is not null then coalesce(V.VTA_IMPORTE_TOTAL, 0) - (coalesce(V.VTA_A_CTA_IMPORTE, 0) + "
        "(select coalesce(sum(X.VPA_IMPORTE), 0) from VT_PAGOS X where X.VPA_VTA_ID = V.ID)) "
        "else FA.FAC_IMPORTE_PENDIENTE end as PENDIENTE, "
        "case when V.ID is not null then V.VTA_IMPORTE_TOTAL else FA.FAC_IMPORTE_TOTAL end as TOTAL, "
        "case when V.ID is not null then C.CLI_NOMBRE_COMPLETO else FA.FAC_NOMBRE end as NOMBRE "
        "from VT_PAGOS P "
        "left join VT_VENTAS V on V.ID = P.VPA_VTA_ID "
        "left join VT_FACTURA FA on FA.FAC_ID = P.VPA_FAC_ID "
        "left join CL_CLIENTES C on C.ID = coalesce(V.VTA_CLI_ID, FA.FAC_CLI_ID) "
        "left join AX_FORMAS_PAGO F on F.ID = P.VPA_FPA_ID "
        "left join AX_EMPLEADOS E on E.ID = P.VPA_EPL_ID "
        "where P.ID = :ID"));
  qryRecibo->AddCalcField(S("DOCUMENTO"), TFieldType::ftString, 60);
  qryRecibo->OnCalcFields = [](TClientDataSet& ds) {
    // The sale is tried before the invoice, as in the query's case expressions. A sale is shown by
    // its key, an invoice by its FAC_NUMERO, and a payment with neither gets an empty text.
    TField* venta = ds.FieldByName(S("VPA_VTA_ID"));
    QString texto;
    if (ClaveValida(venta)) texto = _("Venta nº ") + venta->AsString();
    else if (ClaveValida(ds.FieldByName(S("VPA_FAC_ID")))) texto = _("Factura nº ") + ds.FieldByName(S("FAC_NUMERO"))->AsString();
    ds.FieldByName(S("DOCUMENTO"))->SetAsString(texto);
  };

  auto* l = new QFormLayout(Cuerpo());
  auto* filaOrigen = new QHBoxLayout;
  lblOrigen = new QLabel(Cuerpo());
  lblOrigen->setObjectName(S("lblOrigen"));
  txtOrigen = new QLineEdit(Cuerpo());
  txtOrigen->setObjectName(S("txtOrigen"));
  txtOrigen->setReadOnly(true);
  // Reachable with the mouse but skipped by the Tab key. QLineEdit has no double-click signal, so
  // the event filter installed below catches it for AbrirOrigen.
  txtOrigen->setFocusPolicy(Qt::ClickFocus);
  txtOrigen->setToolTip(_("Haga un doble-click para abrir el documento"));
  txtOrigen->installEventFilter(this);
  filaOrigen->addWidget(lblOrigen);
  filaOrigen->addWidget(txtOrigen, 1);
  txtEmpleado = new QLineEdit(Cuerpo());
  txtEmpleado->setObjectName(S("txtEmpleado"));
  txtEmpleado->setReadOnly(true);
  txtEmpleado->setFocusPolicy(Qt::NoFocus);
  dtpFecha = new TWzDataAvancat(Cuerpo());
  dtpFecha->setObjectName(S("dtpFecha"));
  dtpFecha->SetDataSource(dsDatos, S("VPA_FECHA"));
  // A plain line edit without a data source: its text reaches VPA_HORA only through AceptarHora,
  // which also takes short forms such as 930.
  txtHora = new QLineEdit(Cuerpo());
  txtHora->setObjectName(S("txtHora"));
  txtHora->setPlaceholderText(S("HH:MM"));
  auto* filaFecha = new QHBoxLayout;
  filaFecha->addWidget(dtpFecha, 1);
  filaFecha->addWidget(new QLabel(_("Hora"), Cuerpo()));
  filaFecha->addWidget(txtHora);
  cmbFormaPago = new TWzLookupComboAvancat(Cuerpo());
  cmbFormaPago->setObjectName(S("cmbFormaPago"));
  cmbFormaPago->SetLista(cdsFormasPago, S("ID"), S("FPA_FORMA_PAGO"));
  cmbFormaPago->SetDataSource(dsDatos, S("VPA_FPA_ID"));
  cmbBancoCuenta = new TWzLookupComboAvancat(Cuerpo());
  cmbBancoCuenta->setObjectName(S("cmbBancoCuenta"));
  cmbBancoCuenta->SetLista(cdsCuentas, S("CUE_ID"), S("CUE_ALIAS"));
  cmbBancoCuenta->SetDataSource(dsDatos, S("VPA_CUE_ID"));
  txtConcepto = new TWzEditAvancat(Cuerpo());
  txtConcepto->setObjectName(S("txtConcepto"));
  txtConcepto->SetDataSource(dsDatos, S("VPA_CONCEPTO"));
  txtImporte = new TWzEditAvancat(Cuerpo());
  txtImporte->setObjectName(S("txtImporte"));
  txtImporte->SetCanviarPuntsPerComes(true);
  txtImporte->SetDataSource(dsDatos, S("VPA_IMPORTE"));
  LeerImporteEnCaja(txtImporte);
  memComentarios = new TWzMemoAvancat(Cuerpo());
  memComentarios->setObjectName(S("memComentarios"));
  memComentarios->SetDataSource(dsDatos, S("VPA_COMENTARIOS"));
  l->addRow(filaOrigen);
  l->addRow(_("Empleado"), txtEmpleado);
  l->addRow(_("Fecha"), filaFecha);
  l->addRow(_("Forma de Pago"), cmbFormaPago);
  l->addRow(_("Caja / Banco"), cmbBancoCuenta);
  l->addRow(_("Concepto"), txtConcepto);
  l->addRow(_("Importe"), txtImporte);
  l->addRow(_("Comentarios"), memComentarios);

  // On another row the time is shown again whatever the box holds, so text typed for the previous
  // row is not carried over.
  connect(dsDatos, &TDataSource::FilaCambiada, this, [this] {
    MostrarOrigen();
    MostrarHora();
  });
  connect(dsDatos, &TDataSource::ValoresCambiados, this, [this] {
    MostrarOrigen();
    // A change in another field must not wipe a time that is still being typed.
    if (!txtHora->isModified()) MostrarHora();
  });
  // editingFinished also comes when the box is merely left; AceptarHora returns at once if nothing
  // was typed.
  connect(txtHora, &QLineEdit::editingFinished, this, [this] { AceptarHora(); });
}

// --- constructors ---------------------------------------------------------------------------------

TfrmVentas_Cobro* TfrmVentas_Cobro::CrearCobro(QWidget* owner, const QVariant& idVenta, const QVariant& idFactura,
                                               Money importe, const QString& concepto, TAlGuardar alGuardar,
                                               TClientDataSet* navegacion) {
  auto* f = CreateNuevaAlGuardar<TfrmVentas_Cobro>(owner, std::move(alGuardar), navegacion);
  try {
    // The row was inserted inside CreateNuevaAlGuardar, when IdVenta and IdFactura were not yet
    // set, so cdsDatosAfterInsert could not fill its keys. The members are set for later new rows
    // in this form, and the fields below for the present one.
    f->IdVenta = idVenta;
    f->IdFactura = idFactura;
    TClientDataSet* d = f->cdsDatos;
    d->FieldByName(S("VPA_VTA_ID"))->SetValue(idVenta);
    d->FieldByName(S("VPA_FAC_ID"))->SetValue(idFactura);
    d->FieldByName(S("VPA_IMPORTE"))->SetAsMoney(importe);
    d->FieldByName(S("VPA_CONCEPTO"))->SetAsString(concepto);
    d->FieldByName(S("VPA_FPA_ID"))->SetValue(Ventas::kFormaPagoEfectivo);
    // The account list was filtered when the row was created: its first row is the default.
    f->cdsCuentas->First();
    // With no account left by the filter the field stays null, and Validar then asks the user for
    // one.
    d->FieldByName(S("VPA_CUE_ID"))->SetValue(f->cdsCuentas->IsEmpty() ? QVariant() : f->cdsCuentas->FieldByName(S("CUE_ID"))->Value());
  } catch (...) {
    // The caller never receives the form if filling it fails, so it is closed here before the
    // error goes on.
    f->CerrarConfirmando(false, false);
    throw;
  }
  return f;
}

TfrmVentas_Cobro* TfrmVentas_Cobro::CreateCobroVenta(QWidget* owner, qint64 idVenta, Money importe, const QString& concepto,
                                                     TAlGuardar alGuardar, TClientDataSet* navegacion) {
  // The empty QVariant leaves VPA_FAC_ID null, so the payment names one document only;
  // CreateCobroFactura does the reverse.
  return CrearCobro(owner, idVenta, QVariant(), importe, concepto, std::move(alGuardar), navegacion);
}

TfrmVentas_Cobro* TfrmVentas_Cobro::CreateCobroFactura(QWidget* owner, qint64 idFactura, Money importe,
                                                       const QString& concepto, TAlGuardar alGuardar,
                                                       TClientDataSet* navegacion) {
  return CrearCobro(owner, QVariant(), idFactura, importe, concepto, std::move(alGuardar), navegacion);
}

// --- dataset events -------------------------------------------------------------------------------

void TfrmVentas_Cobro::cdsDatosAfterOpen() {
  cdsDatos->FieldByName(S("VPA_IMPORTE"))->SetDisplayFormat(S("0.00"));
  // Refused as typed: an amount past ±10^9 is no payment (what exceeds the pending is the
  // database's to refuse, a return's payment is negative).
  cdsDatos->FieldByName(S("VPA_IMPORTE"))->OnValidate = [](TField& f) {
    // The limit itself is accepted on both sides, and a null amount passes this check.
    const Money limite = Money::FromLargeInt(Ventas::kImporteMaximo);
    if (!f.IsNull() && (f.AsMoney() > limite || f.AsMoney() < -limite))
      throw ERechazo(_("El importe no puede pasar de %1.").arg(Ventas::TextoEuros(limite)));
  };
  TfrmFicha::cdsDatosAfterOpen();
  // Without a row there is no stored document or amount to take over, and IdVenta and IdFactura
  // keep what they had.
  if (cdsDatos->IsEmpty()) return;
  // An existing payment: its own sale or invoice is the one new rows here are for.
  for (auto [campo, clave] : {std::pair{"VPA_VTA_ID", &IdVenta}, std::pair{"VPA_FAC_ID", &IdFactura}})
    if (TField* f = cdsDatos->FindField(S(campo)); f && !f->IsNull()) *clave = f->Value();
  // The amount as stored, which GrabarDatos compares with the one being saved to decide about the
  // drawer.
  importeGuardado_ = cdsDatos->FieldByName(S("VPA_IMPORTE"))->Value();
}

void TfrmVentas_Cobro::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Null marks a payment not saved yet, so its first save counts as a change of amount.
  importeGuardado_ = QVariant();
  cdsDatos->FieldByName(S("VPA_VTA_ID"))->SetValue(IdVenta);
  cdsDatos->FieldByName(S("VPA_FAC_ID"))->SetValue(IdFactura);
  cdsDatos->FieldByName(S("VPA_EPL_ID"))->SetValue(IdEmpleado);
  // The clock is read once for both fields, so date and time cannot fall on different sides of
  // midnight. At 17:42:35 VPA_FECHA gets the day at 00:00 and VPA_HORA the same day at 17:42,
  // without the seconds that txtHora does not show.
  const QDateTime ahora = QDateTime::currentDateTime();
  cdsDatos->FieldByName(S("VPA_FECHA"))->SetAsDateTime(QDateTime(ahora.date(), QTime(0, 0)));
  cdsDatos->FieldByName(S("VPA_HORA"))->SetAsDateTime(QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute())));
  MostrarEmpleado();
}

// --- operations -----------------------------------------------------------------------------------

void TfrmVentas_Cobro::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  TField* cuenta = cdsDatos->FindField(S("VPA_CUE_ID"));
  TField* optica = cdsDatos->FindField(S("ID_EMPRESA"));
  // A missing key becomes 0, which ClaveValida also takes as no key, so the filter text stays well
  // formed.
  const qint64 idCuenta = cuenta && !cuenta->IsNull() ? cuenta->AsLargeInt() : 0;
  const qint64 idOptica = optica && !optica->IsNull() ? optica->AsLargeInt() : 0;
  if (cdsCuentas->Active()) {
    // Keys from the row, never typed text.
    cdsCuentas->SetFiltered(false);
    // A hidden account is kept if the row already uses it, so an old payment still shows its
    // account. Accounts with CUE_CAJA other than 0 must also belong to the row's ID_EMPRESA. For
    // account 7 and shop 2 the filter reads (CUE_OCULTO = 0 or CUE_ID = 7) and (CUE_CAJA = 0 or
    // CUE_EMP_ID = 2).
    cdsCuentas->SetFilter(S("(CUE_OCULTO = 0 or CUE_ID = %1) and (CUE_CAJA = 0 or CUE_EMP_ID = %2)").arg(idCuenta).arg(idOptica));
    cdsCuentas->SetFiltered(true);
  }
  MostrarEmpleado();
  MostrarOrigen();
}

void TfrmVentas_Cobro::MostrarEmpleado() {
  TField* epl = cdsDatos->Active() ? cdsDatos->FindField(S("VPA_EPL_ID")) : nullptr;
  QString nombre;
  // The name comes from the employee list already loaded in dmData, without a query; if the list
  // or the key is missing, the box is left blank.
  if (epl && !epl->IsNull() && dmData && dmData->cdsEmpleados && dmData->cdsEmpleados->Active())
    nombre = DataSetValues::ToText(dmData->cdsEmpleados->Lookup(S("ID"), epl->Value(), S("EPL_NOMBRE_COMPLETO")));
  txtEmpleado->setText(nombre);
}

bool TfrmVentas_Cobro::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // An empty dataset that is not being edited has no payment to check. A new row may not count in
  // IsEmpty() yet, hence the test of Editing().
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && !cdsDatos->Editing())) return true;
  // A save can start while the cursor is still in txtHora, before editingFinished; without this
  // call the typed time would not be in the row.
  AceptarHora();
  // The till, the cash count and the closed day all go by the payment's day.
  if (cdsDatos->FieldByName(S("VPA_FECHA"))->IsNull()) {
    MostrarAviso(_("Debe especificar la fecha del Cobro"));
    dtpFecha->setFocus();
    return false;
  }
  if (cdsDatos->FieldByName(S("VPA_CUE_ID"))->IsNull()) {
    MostrarAviso(_("Debe especificar la cuenta donde imputar el Cobro"));
    cmbBancoCuenta->setFocus();
    return false;
  }
  return true;
}

bool TfrmVentas_Cobro::GrabarDatos() {
  // Both values are taken before saving, because importeGuardado_ is overwritten afterwards. Going
  // from 50 to 80 counts as a change, editing only the comments does not. A failed save returns
  // before importeGuardado_ is touched, so the next attempt still sees the change. Refunds, being
  // negative, do not open the drawer.
  const Money importe = cdsDatos->FieldByName(S("VPA_IMPORTE"))->AsMoney();
  const bool cambiado = importeGuardado_.isNull() || VariantAMoneda(importeGuardado_) != importe;
  if (!TfrmFicha::GrabarDatos()) return false;
  importeGuardado_ = cdsDatos->FieldByName(S("VPA_IMPORTE"))->Value();
  // The drawer opens once the money is booked, not while an amount is being typed.
  if (cambiado && importe > Money() && dmData && dmData->Config().CFG_VTA_ABRIR_CAJA_AL_A_CTA() == 1 &&
      Servicios().Marco.AbrirCajon) {
    try {
      Servicios().Marco.AbrirCajon();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);  // the payment is saved; the drawer's failure is only told
    }
  }
  return true;
}

// --- origin ---------------------------------------------------------------------------------------

void TfrmVentas_Cobro::MostrarOrigen() {
  // A row being inserted can leave the dataset empty until it is posted, so dsInsert counts as
  // having a row.
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && cdsDatos->State() != TDataSetState::dsInsert)) {
    lblOrigen->hide();
    txtOrigen->hide();
    return;
  }
  TField* venta = cdsDatos->FindField(S("VPA_VTA_ID"));
  TField* factura = cdsDatos->FindField(S("VPA_FAC_ID"));
  // Same precedence as the receipt and AbrirOrigen: the sale first, the invoice only without one.
  if (ClaveValida(venta)) {
    lblOrigen->setText(_("Venta"));
    txtOrigen->setText(venta->AsString());
  } else if (ClaveValida(factura)) {
    lblOrigen->setText(_("Factura"));
    txtOrigen->setText(factura->AsString());
  } else {
    lblOrigen->hide();
    txtOrigen->hide();
    return;
  }
  // Both may have been hidden for an earlier row without a document.
  lblOrigen->show();
  txtOrigen->show();
}

void TfrmVentas_Cobro::AbrirOrigen() {
  if (!cdsDatos->Active()) return;
  TField* venta = cdsDatos->FindField(S("VPA_VTA_ID"));
  TField* factura = cdsDatos->FindField(S("VPA_FAC_ID"));
  QString clase, aviso;
  QVariant clave;
  if (ClaveValida(venta)) {
    // The form is named by its class as text, so this unit needs no header of the sale or invoice
    // forms; HayFicha tells below whether that class can be opened.
    clase = S("TfrmVentas");
    clave = venta->Value();
    aviso = _("No se puede abrir la Venta: la ficha de Ventas no está disponible.");
  } else if (ClaveValida(factura)) {
    clase = S("TfrmFactura");
    clave = factura->Value();
    aviso = _("No se puede abrir la Factura: la ficha de Facturas no está disponible.");
  } else {
    return;
  }
  if (!HayFicha(clase)) {
    MostrarAviso(aviso);
    return;
  }
  try {
    ::AbrirFicha(clase, {this, clave, nullptr, nullptr, nullptr});
  } catch (const std::exception& e) {
    // This runs inside an event filter, and Qt does not support exceptions that pass through its
    // event handling.
    MostrarExcepcion(e);
  }
}

bool TfrmVentas_Cobro::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == txtOrigen && evento->type() == QEvent::MouseButtonDblClick) {
    AbrirOrigen();
    // Consumed, so the line edit does not go on to select the word under the mouse.
    return true;
  }
  return TfrmFicha::eventFilter(objeto, evento);
}

// --- time -----------------------------------------------------------------------------------------

void TfrmVentas_Cobro::MostrarHora() {
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(S("VPA_HORA")) : nullptr;
  txtHora->setText(f && !f->IsNull() ? f->AsDateTime().time().toString(S("HH:mm")) : QString());
  // From here on isModified() means that the user has typed; AceptarHora and the ValoresCambiados
  // handler rely on it.
  txtHora->setModified(false);
  // A dataset already in insert or edit state keeps the box writable even where PuedeEditar() says
  // no.
  txtHora->setReadOnly(!dsDatos->PuedeEditar() && !(cdsDatos->Active() && cdsDatos->State() != TDataSetState::dsBrowse));
}

void TfrmVentas_Cobro::AceptarHora() {
  if (!txtHora->isModified() || !cdsDatos->Active()) return;
  const QString texto = txtHora->text().trimmed();
  // Takes 9:30, 9.30, 930 and 0930; for 930 the first group gives back a digit and the parts are 9
  // and 30. A lone 9 does not match, and 25:00 matches but is turned down as an invalid QTime.
  static const QRegularExpression formato(S("^(\\d{1,2})[:.]?(\\d{2})$"));
  // Left null for an empty box, so clearing the text clears VPA_HORA.
  QVariant valor;
  if (!texto.isEmpty()) {
    const QRegularExpressionMatch m = formato.match(texto);
    const QTime hora = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt()) : QTime();
    if (!hora.isValid()) {
      MostrarAviso(_("La hora no es válida. Escríbala como HH:MM."));
      MostrarHora();
      return;
    }
    // The time keeps the day it had, else the payment's.
    TField* antes = cdsDatos->FieldByName(S("VPA_HORA"));
    TField* fecha = cdsDatos->FieldByName(S("VPA_FECHA"));
    const QDate dia = !antes->IsNull() ? antes->AsDateTime().date() : !fecha->IsNull() ? fecha->AsDateTime().date() : QDate::currentDate();
    valor = QDateTime(dia, hora);
  }
  try {
    // Edit() is called only from browse state; a row being inserted or edited takes the value
    // directly.
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(S("VPA_HORA"))->SetValue(valor);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  // Shows what the field now holds, turning 930 into 09:30 or going back to the stored time after
  // an error, and clears the modified flag.
  MostrarHora();
}

// --- receipt --------------------------------------------------------------------------------------

QString TfrmVentas_Cobro::ImpresoraRecibo() { return TLentoraIni().Texto(ClaveIni::TicketColaImpresoraWindows); }

TfrxPreparedReport TfrmVentas_Cobro::PrepararRecibo() {
  // Closed and reopened for each receipt, so that the amounts and PENDIENTE are those of the saved
  // payment and not of an earlier print.
  qryRecibo->Close();
  qryRecibo->ParamByName(S("ID")).SetValue(Clave());
  qryRecibo->Open();
  TfrxReport informe;
  informe.CargarPlantilla(CarpetaInformes() + S("/Venta_Cobro.frf"));
  // The template gets the form's own row as fdsCobro and the joined query as fdsReport. Both
  // sources are local, so Preparar() has to run before this method returns.
  TfrxClientDataSetSource cobro(S("fdsCobro"), cdsDatos);
  TfrxClientDataSetSource recibo(S("fdsReport"), qryRecibo);
  informe.RegistrarDatos(&cobro);
  informe.RegistrarDatos(&recibo);
  informe.SetVariable(S("Empresa"), PanelTienda->text());
  informe.antesDeImprimir = [](TfrxVista& v) {
    // The texts are translated here only when no general hook is installed in GanchosInforme().
    if (!GanchosInforme().antesDeImprimir) TraducirVistaInforme(v);
  };
  return informe.Preparar();
}

void TfrmVentas_Cobro::btnImprimirClick() {
  // Tested here as well, so a call that does not come from a click obeys the button's state.
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  // PrepararRecibo queries by Clave(), so the payment must be stored first; a refused save or a
  // negative key ends here without a receipt.
  if (!Guardar(true) || Clave() < 0) return;
  try {
    TfrxPreparedReport paginas = PrepararRecibo();
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
    // The preview is given the ticket printer from the ini file, and only if Mostrar returned one.
    if (Vista) Vista->SetImpresora(ImpresoraRecibo());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}
