// What the counter does on an open sale besides its lines: the customer and who is invoiced,
// the amount on account, payments, the delivered job, the lock, deletion and a quotation
// turned into a new sale.
#include <QFormLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <cmath>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"
#include "sales/Ventas.h"
#include "sales/core/Ventas_Calculos.h"
#include "sales/Ventas_Cambio.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Ventas_Descuento.h"
#include "sales/core/Constantes.h"
#include "sales/core/Documento.h"

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// Gives zero when the dataset is closed or has no aggregate of that name, so the payment sums can
// be asked for before their grids are open.
Money SumaAgregado(TClientDataSet* ds, const char* agregado) {
  if (!ds->Active()) return {};
  TAggregate* a = ds->FindAggregate(S(agregado));
  return a ? VariantAMoneda(a->Value()) : Money();
}



// The six invoicing edits of the "Facturar a..." page.
constexpr const char* kEditsFacturacion[] = {"txtVTA_FAC_NOMBRE", "txtVTA_FAC_NIF", "txtVTA_FAC_DIRECCION",
                                             "txtVTA_FAC_POBLACION", "txtVTA_FAC_CP", "txtVTA_FAC_PROVINCIA"};

// Calls `accion` for a double click, and for Enter when `conEnter` says so, on one control.
class TFiltroCliente : public QObject {
 public:
  // The filter becomes a child of `padre`, so it is freed with the control it watches. Both
  // callbacks are kept for that whole time, so whatever they capture must live as long as the
  // control does.
  TFiltroCliente(QObject* padre, std::function<bool()> conEnter, std::function<void()> accion)
      : QObject(padre), conEnter_(std::move(conEnter)), accion_(std::move(accion)) {}
  // Returning true swallows the event, so the control does not also handle the double click or the
  // Enter that ran `accion_`. The double click is not subject to `conEnter_`, which decides for
  // Enter alone.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) {
      EjecutarProtegido(accion_);
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      // Qt reports the main Enter key and the keypad one as two different keys. `conEnter_` is
      // asked at each press, so the answer follows what the box holds at that moment.
      if ((k == Qt::Key_Return || k == Qt::Key_Enter) && conEnter_()) {
        EjecutarProtegido(accion_);
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<bool()> conEnter_;
  std::function<void()> accion_;
};

}  // namespace

// --- wiring --------------------------------------------------------------------------------------

void TfrmVentas::CrearAcciones() {
  chkFacturar_NoFacturar = new QRadioButton(_("No Facturar"), tabFacturar);
  chkFacturar_NoFacturar->setObjectName(S("chkFacturar_NoFacturar"));
  if (auto* g = qobject_cast<QGridLayout*>(tabFacturar->layout())) g->addWidget(chkFacturar_NoFacturar, 0, 2);
  // `clicked` is emitted for the user's click and not for `setChecked`. Code that checks one of
  // these radios must therefore call the handler itself, as `cdsDatosVTA_CLI_IDChange` does.
  connect(chkFacturar_Personal, &QRadioButton::clicked, this,
          [this] { EjecutarProtegido([this] { chkFacturar_PersonalClick(); }); });
  connect(chkFacturar_NoFacturar, &QRadioButton::clicked, this,
          [this] { EjecutarProtegido([this] { chkFacturar_PersonalClick(); }); });
  connect(chkFacturar_ClienteCorporativo, &QRadioButton::clicked, this,
          [this] { EjecutarProtegido([this] { chkFacturar_ClienteCorporativoClick(); }); });

  btnCobro_Editar = new QToolButton(tabPagosVenta);
  btnCobro_Editar->setObjectName(S("btnCobro_Editar"));
  btnCobro_Editar->setText(_("Editar Cobro"));
  // Item 0 of the page's layout is its row of buttons, and position 1 puts this one right after
  // the first. With another kind of layout the button stays a child of the page without being
  // placed.
  if (auto* l = qobject_cast<QVBoxLayout*>(tabPagosVenta->layout()))
    if (auto* fila = qobject_cast<QHBoxLayout*>(l->itemAt(0)->layout())) fila->insertWidget(1, btnCobro_Editar);
  connect(btnCobro_Editar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnCobro_EditarClick(); }); });
  connect(gridPagosVenta, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnCobro_EditarClick(); }); });
  // Rows here carry the payment's key in VPA_ID, while the sale's own payments carry it in ID. The
  // payment window can outlive this card, so its save callback goes through a `QPointer` and does
  // nothing once the card is gone.
  connect(gridPagosFactura, &TGridDatos::Activada, this, [this] {
    EjecutarProtegido([this] {
      if (!cdsPagosFactura->Active() || cdsPagosFactura->IsEmpty()) return;
      QPointer<TfrmVentas> yo(this);
      TfrmFicha::CreateConIdAlGuardar<TfrmVentas_Cobro>(this, cdsPagosFactura->FieldByName(S("VPA_ID"))->AsLargeInt(),
                                                        [yo] { if (yo) yo->CobroGuardado(); }, cdsPagosFactura);
    });
  });
  btnCobro_Nuevo->setEnabled(true);
  btnCobro_Eliminar->setEnabled(true);

  btnCambio = new QToolButton(grpACuenta);
  btnCambio->setObjectName(S("btnCambio"));
  btnCambio->setText(_("Calcular Cambio"));
  if (auto* f = qobject_cast<QFormLayout*>(grpACuenta->layout())) f->addRow(btnCambio);
  connect(btnCambio, &QToolButton::clicked, this, [this] {
    EjecutarProtegido([this] { TfrmCambio::Mostrar(this, VariantAMoneda(Valor("VTA_A_CTA_IMPORTE"))); });
  });

  connect(btnEntregar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnEntregarClick(); }); });
  connect(btnPasarAVenta, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnPasarAVentaClick(); }); });
  btnPasarAVenta->setEnabled(true);

  btnDto->setEnabled(true);
  connect(btnDto, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnDtoClick(); }); });

  // The customer picker from the code box: a double click, or Enter while no customer is typed.
  txtCliente->installEventFilter(new TFiltroCliente(
      txtCliente,
      [this] { return Valor("VTA_VTP_ID").toInt() != Ventas::kTipoVentaDirecta && txtCliente->text().trimmed().isEmpty(); },
      [this] { ElegirCliente(); }));

  // The window context makes F5 work from whichever control has the focus, as long as the card's
  // window is the active one.
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  f5->setContext(Qt::WindowShortcut);
  connect(f5, &QShortcut::activated, this, [this] { EjecutarProtegido([this] { btnCodigoBarrasClick(); }); });
}

// Hooks the document's fields so that one change leads to the next: a new customer brings the
// invoicing party, and a new corporate key brings the invoicing type. A field that the dataset
// lacks is skipped.
void TfrmVentas::ConectarCamposAcciones() {
  if (TField* f = cdsDatos->FindField(S("VTA_CLI_ID"))) f->OnChange = [this](TField&) { cdsDatosVTA_CLI_IDChange(); };
  if (TField* f = cdsDatos->FindField(S("VTA_FAC_CC_ID")))
    f->OnChange = [this](TField&) { AsignarTipoFacturacion(); };
  if (TField* f = cdsDatos->FindField(S("VTA_A_CTA_IMPORTE"))) f->OnChange = [this](TField&) { Calcular_Total_Acuenta(); };
  if (TField* f = cdsDatos->FindField(S("VTA_A_CTA_FPA_ID")))
    f->OnChange = [this](TField& c) {
      const bool talon = c.AsInteger() == 2;
      lblNumTalon->setVisible(talon);
      txtNumTalon->setVisible(talon);
    };
  // The stored amount is the baseline for the drawer rule in `Calcular_Total_Acuenta`. If a sale
  // opens with 50.00, typing 50.00 again is no change; with an empty dataset nothing counts as
  // read, so the first amount is a change.
  aCuentaAnterior_ = VariantAMoneda(Valor("VTA_A_CTA_IMPORTE"));
  aCuentaLeido_ = !cdsDatos->IsEmpty();
  // The stored invoicing party is shown on the radios without being copied again.
  if (!cdsDatos->IsEmpty()) RefrescandoFacturacion = true;
}

// --- customer and invoicing party ----------------------------------------------------------------

void TfrmVentas::ClienteSeleccionado(qint64 idCliente) {
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  // Writing the key is enough: the field's `OnChange` loads the customer and fills in the rate and
  // the invoicing details.
  Asignar("VTA_CLI_ID", idCliente);
}

// Reloads `qryCliente` for the new key and then copies from it into the document. The invoicing
// handlers and `AsignarTipoFacturacion` read that query, so it must be open on the new customer
// before they are called.
void TfrmVentas::cdsDatosVTA_CLI_IDChange() {
  if (qryCliente->Active()) qryCliente->Close();
  const QVariant cliente = Valor("VTA_CLI_ID");
  // Without a customer the query stays closed, and the invoicing handlers return before copying
  // anything. The rate and invoicing details already in the document are left as they are.
  if (cliente.isNull()) {
    txtCliente_Nombre->clear();
    return;
  }
  qryCliente->ParamByName(S("CLI_ID")).SetValue(cliente);
  qryCliente->Open();
  txtCliente_Nombre->setText(qryCliente->IsEmpty() ? QString() : qryCliente->FieldByName(S("NOMBRE"))->AsString());
  if (qryCliente->IsEmpty()) return;
  const qint64 tarifa = qryCliente->FieldByName(S("CLI_TAR_ID"))->AsLargeInt();
  // A customer with no rate (null or 0) leaves the document's current one in place.
  if (tarifa != 0) Asignar("VTA_TAR_ID", tarifa);
  const bool corporativo = qryCliente->FieldByName(S("CLI_CC_ID"))->AsLargeInt() != 0;
  {
    const QSignalBlocker b1(chkFacturar_Personal), b2(chkFacturar_ClienteCorporativo), b3(chkFacturar_NoFacturar);
    for (QRadioButton* r : {chkFacturar_Personal, chkFacturar_ClienteCorporativo, chkFacturar_NoFacturar}) {
      // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is
      // lifted while each radio is cleared. It is back on before the new choice is made.
      r->setAutoExclusive(false);
      r->setChecked(false);
      r->setAutoExclusive(true);
    }
    // The corporate choice can be picked only when the customer has a corporate client. It is then
    // also the default; otherwise the default is the customer in person.
    chkFacturar_ClienteCorporativo->setEnabled(corporativo);
    (corporativo ? chkFacturar_ClienteCorporativo : chkFacturar_Personal)->setChecked(true);
  }
  // The radios were set by code with their signals blocked, so the handler that copies the details
  // is called directly.
  if (corporativo) chkFacturar_ClienteCorporativoClick();
  else chkFacturar_PersonalClick();
  AsignarTipoFacturacion();
}

// Takes the invoicing type from the party in VTA_FAC_CC_ID: a key of 7 reads the corporate
// client's type, while null or 0 reads the customer's own. It does nothing when
// `IvaPorTipoCliente` is off or no customer is loaded.
void TfrmVentas::AsignarTipoFacturacion() {
  if (!IvaPorTipoCliente || !qryCliente->Active() || qryCliente->IsEmpty()) return;
  const bool cc = Valor("VTA_FAC_CC_ID").toLongLong() != 0;
  const QVariant tipo = qryCliente->FieldByName(S(cc ? "CC_CLI_FACTURACION_TIPO_FTP_ID" : "CLI_FACTURACION_TIPO_FTP_ID"))->Value();
  // An equal type is not written again, so the record is not changed for nothing.
  if (Valor("VTA_FAC_FTP_ID") != tipo) Asignar("VTA_FAC_FTP_ID", tipo);
}

// Looks the edits up by object name inside the page, so renaming one of them would silently leave
// it out.
void TfrmVentas::HabilitarFacturacion(bool si) {
  for (const char* n : kEditsFacturacion)
    if (auto* e = tabFacturar->findChild<QWidget*>(S(n))) e->setEnabled(si);
}

void TfrmVentas::chkFacturar_PersonalClick() {
  // "No Facturar" shares this handler but changes nothing.
  if (!chkFacturar_Personal->isChecked()) return;
  // The edits are enabled before the guard below, so a stored sale being shown gets the right
  // state on the page while its saved details are not overwritten.
  HabilitarFacturacion(true);
  if (RefrescandoFacturacion || !qryCliente->Active() || qryCliente->IsEmpty()) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  auto c = [this](const char* campo) { return qryCliente->FieldByName(S(campo))->Value(); };
  // The null key marks the sale as invoiced to the customer in person. It goes first because its
  // `OnChange` can set the invoicing type; the last assignment below writes the customer's type
  // even when `IvaPorTipoCliente` is off.
  Asignar("VTA_FAC_CC_ID", QVariant());
  Asignar("VTA_FAC_NOMBRE", c("NOMBRE"));
  Asignar("VTA_FAC_NIF", c("CLI_NIF"));
  Asignar("VTA_FAC_DIRECCION", c("CLI_DIRECCION"));
  Asignar("VTA_FAC_POBLACION", c("CLI_POBLACION"));
  Asignar("VTA_FAC_PROVINCIA", c("CLI_PROVINCIA"));
  Asignar("VTA_FAC_CP", c("CLI_CP"));
  Asignar("VTA_FAC_FTP_ID", c("CLI_FACTURACION_TIPO_FTP_ID"));
}

void TfrmVentas::chkFacturar_ClienteCorporativoClick() {
  if (!chkFacturar_ClienteCorporativo->isChecked()) return;
  // A corporate client's details come from its own record, so the six edits are closed to typing.
  // As in the personal case, this comes before the guard so that it also applies while a stored
  // sale is shown.
  HabilitarFacturacion(false);
  if (RefrescandoFacturacion || !qryCliente->Active() || qryCliente->IsEmpty()) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  auto c = [this](const char* campo) { return qryCliente->FieldByName(S(campo))->Value(); };
  Asignar("VTA_FAC_CC_ID", c("CLI_CC_ID"));
  Asignar("VTA_FAC_NIF", c("CC_CLI_NIF"));
  Asignar("VTA_FAC_NOMBRE", c("CC_CLI_CC_RAZON_SOCIAL"));
  Asignar("VTA_FAC_DIRECCION", c("CC_CLI_DIRECCION"));
  Asignar("VTA_FAC_POBLACION", c("CC_CLI_POBLACION"));
  Asignar("VTA_FAC_PROVINCIA", c("CC_CLI_PROVINCIA"));
  Asignar("VTA_FAC_CP", c("CC_CLI_CP"));
  Asignar("VTA_FAC_FTP_ID", c("CC_CLI_FACTURACION_TIPO_FTP_ID"));
}

// --- amount on account ---------------------------------------------------------------------------

void TfrmVentas::Calcular_Total_Acuenta() {
  // The recalculation's own writes of the amount are not the user's.
  if (EditandoACuenta || Recalculando) return;
  // The writes and the recalculation below can change the same field and call this method again;
  // the flag stops that second pass. The rollback restores it on every way out, exceptions
  // included.
  const QScopedValueRollback<bool> guarda(EditandoACuenta, true);
  const Money importe = VariantAMoneda(Valor("VTA_A_CTA_IMPORTE"));
  // The same amount typed again is not a new one: the drawer opens once per change.
  const bool cambio = !aCuentaLeido_ || importe != aCuentaAnterior_;
  // From 0.00 to 50.00 is a change and can open the drawer. From 50.00 to 0.00 is a change too,
  // but only the totals follow, because the drawer needs an amount above zero.
  aCuentaAnterior_ = importe;
  aCuentaLeido_ = true;
  // Money on account turns a quotation into a sale, and any amount other than zero counts. Setting
  // the amount back to zero does not turn it into a quotation again.
  if (importe != Money()) {
    Asignar("VTA_VENTA", 1);
    Asignar("VTA_PRESUPUESTO", 0);
    EsPresupuesto = false;
  }
  MostrarEstado();
  RecalcularTotales();
  if (cambio && importe > Money() && dmData && dmData->Config().CFG_VTA_ABRIR_CAJA_AL_A_CTA() == 1) AbrirCajon();
}

// --- payments ------------------------------------------------------------------------------------

void TfrmVentas::MostrarPendiente() {
  // Counts the sale's own payments, those of its invoices and the amount on account against the
  // total. The first two come from dataset aggregates, so refresh those datasets before calling
  // this.
  const Ventas::TPagosVenta p =
      Ventas::CalcularPagos(VariantAMoneda(Valor("VTA_IMPORTE_TOTAL")), SumaAgregado(cdsCobros, "Sum_Pagos"),
                            SumaAgregado(cdsPagosFactura, "Sum_Pagos"), VariantAMoneda(Valor("VTA_A_CTA_IMPORTE")));
  txtTotalPagos->setText(Ventas::TextoEuros(p.pagado));
  txtImportePendiente->setText(Ventas::TextoEuros(p.pendiente));
  QPalette pal = txtImportePendiente->palette();
  // Only an amount above zero is shown as debt, in white on red. Both colours are set in either
  // case, so the box goes back to normal once the sale is paid.
  const bool debe = p.pendiente > Money();
  pal.setColor(QPalette::Base, debe ? QColor(Qt::red) : palette().color(QPalette::ToolTipBase));
  pal.setColor(QPalette::Text, debe ? QColor(Qt::white) : QColor(Qt::black));
  txtImportePendiente->setPalette(pal);
}

void TfrmVentas::AbrirCobroVenta() {
  if (!cdsDatos->Active()) return;
  // The payment needs the stored sale.
  if (cdsDatos->State() == TDataSetState::dsInsert || Clave() == -1) {
    if (!Guardar(true) || Clave() == -1) return;
  }
  // Worked out after the save above, so the payment window receives what is owed on the sale as it
  // was stored.
  const Ventas::TPagosVenta p =
      Ventas::CalcularPagos(VariantAMoneda(Valor("VTA_IMPORTE_TOTAL")), SumaAgregado(cdsCobros, "Sum_Pagos"),
                            SumaAgregado(cdsPagosFactura, "Sum_Pagos"), VariantAMoneda(Valor("VTA_A_CTA_IMPORTE")));
  const QString concepto = _("Cobro de Venta nº ") + QString::number(Clave()) + S(" (") +
                           Valor("VTA_FAC_NOMBRE").toString() + S(")");
  QPointer<TfrmVentas> yo(this);
  TfrmVentas_Cobro::CreateCobroVenta(this, Clave(), p.pendiente, concepto, [yo] { if (yo) yo->CobroGuardado(); },
                                     cdsCobros);
}

void TfrmVentas::btnCobro_EditarClick() {
  if (!cdsCobros->Active() || cdsCobros->IsEmpty()) return;
  QPointer<TfrmVentas> yo(this);
  TfrmFicha::CreateConIdAlGuardar<TfrmVentas_Cobro>(this, cdsCobros->FieldByName(S("ID"))->AsLargeInt(),
                                                    [yo] { if (yo) yo->CobroGuardado(); }, cdsCobros);
}

void TfrmVentas::EliminarCobroVenta() {
  // A hidden delete button also closes this method, so a call that does not come from the button
  // obeys the same rule.
  if (!cdsCobros->Active() || cdsCobros->IsEmpty() || btnCobro_Eliminar->isHidden()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar este Cobro ?"))) return;
  const qint64 pago = cdsCobros->FieldByName(S("ID"))->AsLargeInt();
  {
    // By key, at once: a payment is a till movement of its own, not a pending edit of the sale.
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    if (!q.prepare(S("DELETE FROM VT_PAGOS WHERE ID = ?"))) throw EDatabaseError(MensajeServidor(q.lastError()));
    q.addBindValue(pago);
    if (!q.exec()) {
      MostrarAviso(_("No se ha podido eliminar el Cobro.") + SaltosLinea(2) + MensajeServidor(q.lastError()));
      return;
    }
  }
  // The refresh comes first because the total and the pending amount are both read from this
  // dataset's aggregates. Only a card that may be modified recalculates, since that writes to the
  // document.
  cdsCobros->Refresh();
  if (Derechos.Modificar) RecalcularTotales();
  MostrarPendiente();
}

// Called back by the payment window after its save, whichever grid it was opened from, so both
// datasets are read again before the sums are used.
void TfrmVentas::CobroGuardado() {
  cdsCobros->Refresh();
  cdsPagosFactura->Refresh();
  // A locked card is not put in edit: only what it shows follows the payment.
  if (Derechos.Modificar) {
    RecalcularTotales();
    Guardar(false);
  }
  MostrarPendiente();
}

// --- job delivered -------------------------------------------------------------------------------

void TfrmVentas::btnEntregarClick() {
  // Two permissions are at work: `PuedeModificar` decides whether the delivery can be noted at
  // all, and `Derechos.Modificar` whether it goes through the card or straight to the table.
  if (!cdsDatos->Active() || Clave() == -1 || !PuedeModificar) return;
  if (!Confirmar(_("¿ Desea anotar el Encargo como Entregado ?"))) return;
  if (Derechos.Modificar) {
    // An open card keeps it with its other edits, for the next save.
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    Asignar("VTA_ENCARGO_FECHA_ENTREGA", QDate::currentDate());
    cdsDatos->Post();
    return;
  }
  // A locked card: only the delivery date is written, by key, and the card shows it.
  {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    if (!q.prepare(S("UPDATE VT_VENTAS SET VTA_ENCARGO_FECHA_ENTREGA = ? WHERE ID = ?")))
      throw EDatabaseError(MensajeServidor(q.lastError()));
    q.addBindValue(QDate::currentDate());
    q.addBindValue(Clave());
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  }
  // With edits pending the card is not reloaded, so that they are not lost; the date is stored but
  // does not show yet.
  if (!HayCambios()) RecargarVenta();
}

// --- quotation to a new sale ---------------------------------------------------------------------

void TfrmVentas::btnPasarAVentaClick() {
  if (!cdsDatos->Active() || Valor("VTA_PRESUPUESTO").toInt() != 1) return;
  // The quotation is saved before the question, so answering no still leaves its edits stored.
  if (!Guardar(true) || Clave() == -1) return;
  if (!Confirmar(_("¿ Está seguro que desea pasar este Presupuesto a Venta ?"))) return;
  // Committed before the new sale is read.
  const qint64 nueva = documento_->PasarAVenta(IdOptica, IdEmpleado);
  // The quotation's caller is notified with the old key, and the same callback is then handed to
  // the new sale's card.
  AvisarGuardado(AlGuardar, {}, Clave());
  QWidget* dueno = parentWidget();
  // In an MDI window the parent is the frame around this card, which goes away with it, so the new
  // card must not be owned by it. The card closes last because the owner and callback are read
  // from it.
  if (qobject_cast<QMdiSubWindow*>(dueno)) dueno = nullptr;
  TfrmFicha::CreateConIdAlGuardar<TfrmVentas>(dueno, nueva, AlGuardar, nullptr);
  CerrarConfirmando(false, false);
}

// --- deletion ------------------------------------------------------------------------------------

bool TfrmVentas::TieneCobros() { return (cdsCobros->Active() && !cdsCobros->IsEmpty()) || documento_->TieneCobros(); }

// --- discount from a wanted amount ---------------------------------------------------------------

void TfrmVentas::btnDtoClick() {
  if (!cdsDatos->Active() || !Derechos.Modificar) return;
  double porcentaje = 0;
  Money importe;
  // The dialog receives the sum of the lines, and cancelling leaves the document untouched. The
  // percentage is then rounded: 12.345678 becomes 123456.78, rounds to 123457 and is kept as
  // 12.3457.
  if (!TfrmVentas_Descuento::CalcularDescuento(this, porcentaje, SumaAgregado(cdsProductos, "Sum_Total"), importe)) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  // The percentage is kept to four decimals.
  cdsDatos->FieldByName(S("VTA_DTO"))->SetAsMoney(Money::FromDouble(std::round(porcentaje * 10000) / 10000));
}

// --- promotion vouchers --------------------------------------------------------------------------

void TfrmVentas::ConectarPromociones() {
  // Without the marketing service or any promotion to offer, the menu entry is left as it was
  // built.
  if (!Servicios().Marketing.CrearPromocionVenta || !cdsPromociones->Active() || cdsPromociones->IsEmpty()) return;
  QList<QAction*> acciones;
  // The entry is either a submenu with an action for each promotion or a single action by itself.
  // In both cases the action's data holds the promotion's key, which is read when it is triggered.
  if (QMenu* sub = mniPromocion->menu()) acciones = sub->actions();
  else acciones << mniPromocion;
  mniPromocion->setEnabled(true);
  for (QAction* a : acciones) {
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, a] { EjecutarProtegido([this, a] { PromocionVenta(a->data()); }); });
  }
}

void TfrmVentas::PromocionVenta(const QVariant& idPromocion) {
  if (!Servicios().Marketing.CrearPromocionVenta || !cdsDatos->Active()) return;
  if (Valor("VTA_PRESUPUESTO").toInt() == 1) {
    MostrarAviso(_("No se pueden hacer Promociones sobre Presupuestos"));
    return;
  }
  // A null customer also converts to 0, so a sale without one is turned away here.
  if (Valor("VTA_CLI_ID").toLongLong() == 0) {
    MostrarAviso(_("No se pueden hacer Promociones sobre Ventas Directas"));
    return;
  }
  // The voucher is tied to the sale's key and total, so the sale must be stored first. A refused
  // save, or one that leaves no key, creates nothing.
  if (!Guardar(true) || Clave() == -1) return;
  Servicios().Marketing.CrearPromocionVenta(Clave(), Valor("VTA_CLI_ID").toLongLong(), idPromocion.toLongLong(),
                                            Valor("VTA_FECHA").toDate(),
                                            QVariant::fromValue(VariantAMoneda(Valor("VTA_IMPORTE_TOTAL"))), true);
}
