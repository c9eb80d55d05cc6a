/*
 * Handles creditors' expense invoices: a card that edits one invoice, a window that edits the
 * expense types in place, and a list that filters and duplicates invoices. The card's arithmetic
 * is driven by field OnChange handlers, wired each time RefrescarRelacionats runs: a rate fills
 * its slot's amount, a base or an amount adds up the totals, and a date sets the state. The flag
 * calculando_ silences those calculations while the card itself writes defaults or totals. The
 * list works the state out again in SQL for the current day instead of showing the stored one.
 * Card and list duplicate through the same function, which copies the stored row, and the types
 * window has the card reread its types after a save.
 */
#include "purchasing/Compras_Facturas_Gastos.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/FichaLista.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "sales/core/FacturaIva.h"

using namespace FacturasGastos;

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// Builds the name of a numbered column: Campo("GAF_IVA_", 2) gives GAF_IVA_2. Slots count from 1,
// unlike the control arrays, which count from 0.
QString Campo(const char* prefijo, int ranura) { return S(prefijo) + QString::number(ranura); }

// Keeps an empty field apart from a typed zero, so the rules can tell a slot nobody filled from
// one worth 0. A missing field counts as empty too.
std::optional<Money> Opcional(const TField* f) {
  if (!f || f->IsNull()) return std::nullopt;
  return f->AsMoney();
}

// A null date becomes an invalid QDate, which is how the state rule is told that there is no due
// date or no payment.
QDate Fecha(TClientDataSet* ds, const char* campo) {
  const TField* f = ds->FieldByName(S(campo));
  return f->IsNull() ? QDate() : f->AsDate();
}

using FacturaIva::PonerCalculado;

}  // namespace

// The procedure is read with a SELECT because it hands back the new key as a row. No row counts as
// a failure just like an SQL error, and either one throws before the Commit is reached. The copy
// is made from what is stored, for the current shop and employee.
qint64 DuplicarFacturaGastos(const QString& conexion, qint64 GAF_ID) {
  TRelojEspera reloj;
  TTransaccion t(conexion);
  QSqlQuery q(QSqlDatabase::database(conexion));
  if (!q.prepare(S("SELECT GA_FAC_ID_GEN FROM GA_FAC_Duplicar(?, ?, ?)"))) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(GAF_ID);
  q.addBindValue(IdOptica);
  q.addBindValue(IdEmpleado);
  if (!q.exec() || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  const qint64 copia = q.value(0).toLongLong();
  // The result is released before the commit, so that no open cursor is left on the transaction.
  q.finish();
  t.Commit();
  return copia;
}

// --- the expense invoice card ---------------------------------------------------------------------

TfrmCompras_Facturas_Gastos::TfrmCompras_Facturas_Gastos(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmCompras_Facturas_Gastos"));
  setWindowTitle(_("Factura de Gastos"));
  TablaHistorico = 34;
  cdsDatos->SetCommandText(S("SELECT * FROM GA_FACTURAS WHERE GAF_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("GA_FACTURAS"));
  spGeneraID.StoredProcName = S("GA_FACTURAS_AutoInc");
  // Estado is a lookup field: it turns the key in GAF_FES_ID into the text of the states table,
  // and MostrarEstado shows that text in the panel.
  if (TClientDataSet* e = dmData ? dmData->Lookup(S("cdsFac_Estados")) : nullptr)
    cdsDatos->AddLookupField(S("Estado"), TFieldType::ftString, S("GAF_FES_ID"), e, S("FES_ID"), S("FES_ESTADO"), 50);

  // Creditors and accounts are clones of the shared datasets, so RefrescarRelacionats can filter
  // them for this invoice without changing what other windows see. When the shared dataset is not
  // open the clone stays closed, and its filter is skipped there.
  cdsAcreedores = new TClientDataSet(this);
  cdsAcreedores->setObjectName(S("cdsAcreedores"));
  if (TClientDataSet* a = dmData ? dmData->Lookup(S("cdsAcreedor")) : nullptr; a && a->Active()) cdsAcreedores->CloneCursor(a);
  cdsCuentas = new TClientDataSet(this);
  cdsCuentas->setObjectName(S("cdsCuentas"));
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr; c && c->Active()) cdsCuentas->CloneCursor(c);
  // GTP_OCULTO is read although the combo does not show it: the filter set in RefrescarRelacionats
  // needs the column.
  cdsTipos = NuevoDataSetFicha("cdsTipos", S("SELECT GTP_ID, GTP_TIPO, GTP_OCULTO FROM GA_FAC_TIPOS ORDER BY GTP_TIPO"));

  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(4, 4, 4, 4);
  auto* cab = new QGridLayout;
  raiz->addLayout(cab);
  auto edit = [this](const char* nombre, const QString& campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, campo);
  };
  // The list may be null when the shared data module or its dataset is not there; the combo is
  // then bound to its field but has no list to choose from.
  auto combo = [this](const char* nombre, TClientDataSet* lista, const char* clave, const char* texto, const char* campo) {
    auto* c = new TWzLookupComboAvancat(Cuerpo());
    c->setObjectName(S(nombre));
    if (lista) c->SetLista(lista, S(clave), S(texto));
    c->SetDataSource(dsDatos, S(campo));
    return c;
  };
  // Uses two grid cells: the label in column c and its control in c + 1. A call with row 0 and
  // column 2 therefore fills columns 2 and 3, and the next free column is 4.
  auto etiqueta = [this, cab](const QString& t, QWidget* w, int f, int c) {
    auto* l = new QLabel(t, Cuerpo());
    l->setBuddy(w);
    cab->addWidget(l, f, c);
    cab->addWidget(w, f, c + 1);
  };
  datFecha = CrearControl<TWzDataAvancat>(Cuerpo(), "datFecha", dsDatos, S("GAF_FECHA"));
  cmbAcreedor = combo("cmbAcreedor", cdsAcreedores, "ID", "PRV_NOMBRE_COMERCIAL", "GAF_PRV_ID");
  cmbAcreedor->setPlaceholderText(_("(Seleccione un Acreedor)"));
  txtNumero = edit("txtNumero", S("GAF_NUMERO"));
  txtConcepto = edit("txtConcepto", S("GAF_CONCEPTO"));
  cmbTipo = combo("cmbTipo", cdsTipos, "GTP_ID", "GTP_TIPO", "GAF_GTP_ID");
  btnTiposGastos = new QToolButton(Cuerpo());
  btnTiposGastos->setObjectName(S("btnTiposGastos"));
  btnTiposGastos->setText(QStringLiteral("..."));
  btnTiposGastos->setToolTip(_("Editar Tipos de Gastos"));
  pnlEstado = new QLabel(Cuerpo());
  pnlEstado->setObjectName(S("pnlEstado"));
  pnlEstado->setAlignment(Qt::AlignCenter);
  QFont grande = pnlEstado->font();
  grande.setPointSize(grande.pointSize() * 2);
  grande.setBold(true);
  pnlEstado->setFont(grande);
  datVencimiento = CrearControl<TWzDataAvancat>(Cuerpo(), "datVencimiento", dsDatos, S("GAF_FECHA_VENCIMIENTO"));
  // The payment forms come straight from the shared dataset, without a clone, because this card
  // sets no filter on them.
  cmbFormaPago = combo("cmbFormaPago", dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr, "ID", "FPA_FORMA_PAGO",
                       "GAF_FPA_ID");
  cmbCuenta = combo("cmbCuenta", cdsCuentas, "CUE_ID", "CUE_ALIAS", "GAF_CUE_ID");
  datPago = CrearControl<TWzDataAvancat>(Cuerpo(), "datPago", dsDatos, S("GAF_FECHA_PAGO"));
  txtBase = edit("txtBase", S("GAF_BASE"));
  txtIva = edit("txtIva", S("GAF_IVA"));
  txtTotal = edit("txtTotal", S("GAF_TOTAL"));
  // Worked by the card, never typed, whatever the row's state.
  for (TWzEditAvancat* e : {txtBase, txtIva, txtTotal}) {
    // The data link's read-only hook is replaced by one that ignores its argument. Setting
    // read-only once would not be enough, since the link could lift it when the row goes into
    // edit.
    e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  etiqueta(_("Fecha"), datFecha, 0, 0);
  etiqueta(_("Acreedor"), cmbAcreedor, 0, 2);
  etiqueta(_("Núm. Factura"), txtNumero, 1, 0);
  etiqueta(_("Concepto"), txtConcepto, 1, 2);
  etiqueta(_("Tipo"), cmbTipo, 2, 0);
  cab->addWidget(btnTiposGastos, 2, 2);
  cab->addWidget(pnlEstado, 2, 3);
  etiqueta(_("Fecha Vencimiento"), datVencimiento, 3, 0);
  etiqueta(_("Forma de Pago"), cmbFormaPago, 3, 2);
  etiqueta(_("Cuenta de Pago"), cmbCuenta, 4, 0);
  etiqueta(_("Pagado el día"), datPago, 4, 2);
  etiqueta(_("Base"), txtBase, 5, 0);
  etiqueta(_("IVA"), txtIva, 5, 2);
  etiqueta(_("Total"), txtTotal, 6, 2);

  auto* grp = new QGroupBox(_("Desglose IVA "), Cuerpo());
  auto* g = new QGridLayout(grp);
  const char* titulos[] = {"Base Imponible", "% IVA", "IVA", "% Rec. eq.", "Rec. eq."};
  for (int c = 0; c < 5; ++c) g->addWidget(new QLabel(_(titulos[c]), grp), 0, c);
  // Index i addresses the control arrays and n = i + 1 the columns, the control names and the grid
  // row. For i = 0 the base control is txtBase_1 on GAF_BASE_1, in row 1 because row 0 holds the
  // titles.
  for (int i = 0; i < 4; ++i) {
    const int n = i + 1;
    auto ranura = [&](const char* prefijo, const char* nombre) {
      auto* e = CrearControl<TWzEditAvancat>(grp, (S(nombre) + QString::number(n)).toLatin1().constData(), dsDatos,
                                             Campo(prefijo, n));
      return e;
    };
    txtBaseRanura[i] = ranura("GAF_BASE_", "txtBase_");
    txtIvaRanura[i] = ranura("GAF_IVA_", "txtIva_");
    txtImporteIvaRanura[i] = ranura("GAF_IMPORTE_IVA_", "txtImporteIva_");
    txtRecEqRanura[i] = ranura("GAF_REC_EQ_", "txtRecEq_");
    txtImporteRecEqRanura[i] = ranura("GAF_IMPORTE_REC_EQ_", "txtImporteRecEq_");
    const TWzEditAvancat* fila[] = {txtBaseRanura[i], txtIvaRanura[i], txtImporteIvaRanura[i], txtRecEqRanura[i],
                                    txtImporteRecEqRanura[i]};
    for (int c = 0; c < 5; ++c) g->addWidget(const_cast<TWzEditAvancat*>(fila[c]), n, c);
  }
  raiz->addWidget(grp);
  raiz->addWidget(new QLabel(_("Comentarios "), Cuerpo()));
  memComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "memComentarios", dsDatos, S("GAF_COMENTARIOS"));
  raiz->addWidget(memComentarios, 1);

  ToolButton3 = new QToolButton(ToolBar1);
  ToolButton3->setObjectName(S("ToolButton3"));
  ToolButton3->setText(_("Duplicar"));
  ToolButton3->setToolTip(_("Duplicar esta Factura"));
  ToolButton3->setAutoRaise(true);
  ToolButton3->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  if (auto* bl = qobject_cast<QBoxLayout*>(ToolBar1->layout())) bl->insertWidget(bl->indexOf(btnBorrar) + 1, ToolButton3);
  // Catches whatever the action throws and shows it, because an exception must not leave a slot
  // and travel through Qt's event loop. Duplicating throws EDatabaseError, for example, when the
  // server refuses.
  auto proteger = [this](QToolButton* b, void (TfrmCompras_Facturas_Gastos::*accion)()) {
    connect(b, &QToolButton::clicked, this, [this, accion] {
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  };
  proteger(btnTiposGastos, &TfrmCompras_Facturas_Gastos::btnTiposGastosClick);
  proteger(ToolButton3, &TfrmCompras_Facturas_Gastos::ToolButton3Click);
  resize(760, 620);
}

// The types are opened here and also in RefrescarRelacionats; both test Active first, so it does
// not matter which of them runs first.
void TfrmCompras_Facturas_Gastos::FormCreate() {
  TfrmFicha::FormCreate();
  if (!cdsTipos->Active()) cdsTipos->Open();
}

// Fits the card to the row now loaded: it narrows the three lists, wires the field handlers and
// paints the state. The filters contain keys of the current row, so they have to be built again
// whenever another row is loaded.
void TfrmCompras_Facturas_Gastos::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // A null key becomes 0, so the filter text stays complete: an invoice without creditor gives "ID
  // = 0" rather than a comparison with nothing after it.
  auto clave = [this](const char* campo) {
    const TField* f = cdsDatos->FieldByName(S(campo));
    return f->IsNull() ? qint64(0) : f->AsLargeInt();
  };
  // A deleted creditor, account or type stays shown on the invoices that use it. The keys come
  // from the row, never from typed text.
  if (cdsAcreedores->Active()) {
    // The filter is switched off, rewritten and switched on again, so the rows are tested against
    // the new text. With creditor 12 on the invoice it reads "PRV_OCULTO = 0 or ID = 12".
    cdsAcreedores->SetFiltered(false);
    cdsAcreedores->SetFilter(S("PRV_OCULTO = 0 or ID = %1").arg(clave("GAF_PRV_ID")));
    cdsAcreedores->SetFiltered(true);
  }
  if (cdsCuentas->Active()) {
    cdsCuentas->SetFiltered(false);
    // Two conditions must both hold. The first drops hidden accounts except the one this invoice
    // uses; the second drops tills of another company and lets every account that is not a till
    // through. A hidden till already used by the invoice still has to belong to the invoice's
    // company.
    cdsCuentas->SetFilter(S("(CUE_OCULTO = 0 or CUE_ID = %1) and (CUE_CAJA = 0 or CUE_EMP_ID = %2)")
                              .arg(clave("GAF_CUE_ID"))
                              .arg(clave("GAF_EMP_ID")));
    cdsCuentas->SetFiltered(true);
  }
  if (!cdsTipos->Active()) cdsTipos->Open();
  cdsTipos->SetFiltered(false);
  cdsTipos->SetFilter(S("GTP_OCULTO = 0 or GTP_ID = %1").arg(clave("GAF_GTP_ID")));
  cdsTipos->SetFiltered(true);

  for (const char* c : {"GAF_FECHA", "GAF_FECHA_VENCIMIENTO", "GAF_FECHA_PAGO"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) { CalcularEstado(); };
  // The handlers form a chain. A rate goes to TasaCambiada, which writes the slot's amount; that
  // write fires the amount's own handler, and so CalcularTotales. Bases and amounts typed by hand
  // go straight to CalcularTotales. The lambda takes n by value because it outlives the loop.
  for (int n = 1; n <= 4; ++n) {
    cdsDatos->FieldByName(Campo("GAF_IVA_", n))->OnChange = [this, n](TField&) { TasaCambiada(n, false); };
    cdsDatos->FieldByName(Campo("GAF_REC_EQ_", n))->OnChange = [this, n](TField&) { TasaCambiada(n, true); };
    for (const char* p : {"GAF_BASE_", "GAF_IMPORTE_IVA_", "GAF_IMPORTE_REC_EQ_"})
      cdsDatos->FieldByName(Campo(p, n))->OnChange = [this](TField&) { CalcularTotales(); };
  }
  // The panel follows the state field whoever writes it. This handler does not look at
  // calculando_, so it also repaints while defaults are being set.
  cdsDatos->FieldByName(S("GAF_FES_ID"))->OnChange = [this](TField&) { MostrarEstado(); };
  MostrarEstado();
}

// The shortcut checks repeat the button's own state, so a call from elsewhere cannot delete when
// the button is hidden or disabled. A stored invoice is deleted at once in its own transaction,
// not through the card's pending updates; a new one has no row to delete and is only discarded.
void TfrmCompras_Facturas_Gastos::btnBorrarClick() {
  if (btnBorrar->isHidden() || !btnBorrar->isEnabled() || !cdsDatos->Active()) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  if (cdsDatos->State() != TDataSetState::dsInsert && Clave() > 0) {
    try {
      TTransaccion t(cdsDatos->ConnectionName());
      QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
      q.prepare(S("DELETE FROM GA_FACTURAS WHERE GAF_ID = ?"));
      q.addBindValue(Clave());
      if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
      t.Commit();
    } catch (const std::exception& e) {
      // Refused (a payment in a closed day): the card stays as it was.
      MostrarExcepcion(e);
      return;
    }
  }
  // Cancel drops the row being edited and CancelUpdates the changes already posted to memory. Both
  // are needed, or leftovers of an invoice that no longer exists would remain pending when the
  // card closes. Whoever opened the card is then notified with -1 in place of a key.
  if (cdsDatos->Editing()) cdsDatos->Cancel();
  cdsDatos->CancelUpdates();
  AvisarGuardado(AlGuardar, nullptr, -1);
  CerrarConfirmando(false, false);
}

// The flag is held while the defaults are written, so the rate, amount and date handlers return at
// once instead of calculating on a half-filled row. It is restored on leaving, also if a write
// throws.
void TfrmCompras_Facturas_Gastos::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  QScopedValueRollback<bool> c(calculando_, true);
  cdsDatos->FieldByName(S("GAF_FES_ID"))->SetValue(kEstadoPendiente);
  cdsDatos->FieldByName(S("GAF_TIPO_IVA"))->SetAsMoney(Money(18));
  for (const char* campo : {"GAF_BASE", "GAF_IVA", "GAF_TOTAL"}) PonerCalculado(cdsDatos->FieldByName(S(campo)), Money());
  MostrarEstado();
}

// Writes only when the state differs or is null. Setting an equal value would mark the row as
// changed and fire its handler for nothing.
void TfrmCompras_Facturas_Gastos::PonerEstado(int estado) {
  TField* f = cdsDatos->FieldByName(S("GAF_FES_ID"));
  if (f->IsNull() || f->AsInteger() != estado) f->SetValue(estado);
}

// Does nothing unless the row is being edited, so merely looking at an old invoice does not alter
// its stored state. The present state is passed to the rule along with the dates, a null one
// counting as pending.
void TfrmCompras_Facturas_Gastos::CalcularEstado() {
  if (calculando_ || !cdsDatos->Active() || !cdsDatos->Editing()) return;
  const TField* e = cdsDatos->FieldByName(S("GAF_FES_ID"));
  PonerEstado(EstadoGasto(e->IsNull() ? kEstadoPendiente : e->AsInteger(), Fecha(cdsDatos, "GAF_FECHA_VENCIMIENTO"),
                          Fecha(cdsDatos, "GAF_FECHA_PAGO"), HoyGastos()()));
  MostrarEstado();
}

// The text comes from the lookup field and the colour from the key. A null state is taken as 0,
// which matches neither colour and leaves the panel plain.
void TfrmCompras_Facturas_Gastos::MostrarEstado() {
  if (!cdsDatos->Active()) return;
  pnlEstado->setText(cdsDatos->FieldByName(S("Estado"))->AsString());
  const TField* e = cdsDatos->FieldByName(S("GAF_FES_ID"));
  const int estado = e->IsNull() ? 0 : e->AsInteger();
  // Paid green, not yet due red.
  pnlEstado->setStyleSheet(estado == kEstadoPagada     ? S("background-color: green; color: white;")
                           : estado == kEstadoNoVencida ? S("background-color: red; color: white;")
                                                        : QString());
}

// Works one slot's VAT amount, or its surcharge amount when recargo is true, from the base and the
// rate. When the rule gives no value the amount already there is kept. calculando_ is deliberately
// left unset during the write: the amount's handler must run, or the totals would stay at their
// old values.
void TfrmCompras_Facturas_Gastos::TasaCambiada(int ranura, bool recargo) {
  if (calculando_ || !cdsDatos->Editing()) return;
  TField* importe = cdsDatos->FieldByName(Campo(recargo ? "GAF_IMPORTE_REC_EQ_" : "GAF_IMPORTE_IVA_", ranura));
  const std::optional<Money> v = ImporteRanura(Opcional(cdsDatos->FieldByName(Campo("GAF_BASE_", ranura))),
                                               Opcional(cdsDatos->FieldByName(Campo(recargo ? "GAF_REC_EQ_" : "GAF_IVA_", ranura))),
                                               Opcional(importe));
  if (v) importe->SetAsMoney(*v);
}

// Adds up the four slots and writes the three totals. Empty cells are passed on as empty, not as
// zero. The flag keeps any handler fired by these writes from entering the calculations again.
void TfrmCompras_Facturas_Gastos::CalcularTotales() {
  if (calculando_ || !cdsDatos->Editing()) return;
  QScopedValueRollback<bool> c(calculando_, true);
  std::array<TRanura, 4> ranuras;
  // Columns run from 1 to 4 and the array from 0 to 3, so GAF_BASE_1 lands in ranuras[0].
  for (int n = 1; n <= 4; ++n)
    ranuras[size_t(n - 1)] = {Opcional(cdsDatos->FieldByName(Campo("GAF_BASE_", n))),
                              Opcional(cdsDatos->FieldByName(Campo("GAF_IMPORTE_IVA_", n))),
                              Opcional(cdsDatos->FieldByName(Campo("GAF_IMPORTE_REC_EQ_", n)))};
  const TTotalesGasto t = TotalesGasto(ranuras);
  PonerCalculado(cdsDatos->FieldByName(S("GAF_BASE")), t.base);
  PonerCalculado(cdsDatos->FieldByName(S("GAF_IVA")), t.iva);
  PonerCalculado(cdsDatos->FieldByName(S("GAF_TOTAL")), t.total);
}

// A payment date needs an account to charge it to; an account without a payment date is accepted,
// since the invoice may simply not be paid yet. The state is worked last, once nothing else can
// refuse the save.
bool TfrmCompras_Facturas_Gastos::Validar() {
  if (!TfrmFicha::Validar()) return false;
  if (!cdsDatos->FieldByName(S("GAF_FECHA_PAGO"))->IsNull() && cdsDatos->FieldByName(S("GAF_CUE_ID"))->IsNull()) {
    MostrarAviso(_("Debe especificar la Cuenta donde imputar el Gasto"));
    return false;
  }
  // Today may have moved on since the dates were typed.
  CalcularEstado();
  return true;
}

// Rereads the types after the types window has saved. Edits under way in the invoice are not
// touched, as they live in cdsDatos.
void TfrmCompras_Facturas_Gastos::RefrescarTipos() {
  if (cdsTipos->Active()) cdsTipos->Refresh();
}

void TfrmCompras_Facturas_Gastos::btnTiposGastosClick() {
  // The types window calls back on its saves, and the card may be gone by then. QPointer turns
  // null when the card is destroyed, so the callback does nothing instead of using a dead object.
  QPointer<TfrmCompras_Facturas_Gastos> yo(this);
  TfrmCompras_Facturas_Gastos_Tipos::CreateLista(this, [yo] {
    if (yo) yo->RefrescarTipos();
  });
}

// Only a stored invoice can be duplicated, since the procedure works from its key; changes not yet
// saved in this card do not reach the copy. The copy exists as soon as the procedure commits, so
// the opener is notified straight away with its key, without waiting for the new card to be saved.
void TfrmCompras_Facturas_Gastos::ToolButton3Click() {
  if (Clave() <= 0 || cdsDatos->State() == TDataSetState::dsInsert) return;
  if (!Confirmar(_("¿ Desea crear un duplicado de esta Factura ?"))) return;
  const qint64 copia = DuplicarFacturaGastos(cdsDatos->ConnectionName(), Clave());
  TfrmFicha::CreateConIdAlGuardar<TfrmCompras_Facturas_Gastos>(this, copia, AlGuardar, nullptr);
  AvisarGuardado(AlGuardar, nullptr, copia);
}

// --- expense types -----------------------------------------------------------------------------------

TfrmCompras_Facturas_Gastos_Tipos::TfrmCompras_Facturas_Gastos_Tipos(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmCompras_Facturas_Gastos_Tipos"));
  setWindowTitle(_("Tipos de Gasto"));
  TituloFicha = _("Tipos de Gasto");
  // The whole list is the card's one "record": it is opened with the key 1.
  cdsDatos->SetCommandText(S("SELECT * FROM GA_FAC_TIPOS WHERE GTP_OCULTO = 0 AND :ID = 1 ORDER BY GTP_TIPO"));
  cdsDatos->SetUpdateTableName(S("GA_FAC_TIPOS"));
  spGeneraID.StoredProcName = S("GA_FAC_TIPOS_AutoInc");
  const TListaFicha lista = CrearListaFicha(this, "grdTipos", S("GTP_TIPO"), _("Tipo de Gasto"));
  grdTipos = lista.grid;
  btnSeries_Nueva = lista.btnAnadirSerie;
  btnSeries_Eliminar = lista.btnEliminarSerie;
  btnSeries_Nueva->setObjectName(S("btnSeries_Nueva"));
  btnSeries_Eliminar->setObjectName(S("btnSeries_Eliminar"));
  btnSeries_Nueva->setText(_("Añadir nueva Serie"));
  btnSeries_Eliminar->setText(_("Eliminar Serie seleccionada"));
  connect(btnSeries_Nueva, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnSeries_NuevaClick(); }); });
  connect(btnSeries_Eliminar, &QPushButton::clicked, this,
          [this] { EjecutarProtegido([this] { btnSeries_EliminarClick(); }); });
  resize(380, 420);
}

// The key 1 is what makes the query's ":ID = 1" true for every row, so all visible types load as
// one record. Any other key would open an empty list.
TfrmCompras_Facturas_Gastos_Tipos* TfrmCompras_Facturas_Gastos_Tipos::CreateLista(QWidget* owner, TAlGuardar alGuardar) {
  return TfrmFicha::CreateConIdAlGuardar<TfrmCompras_Facturas_Gastos_Tipos>(owner, 1, std::move(alGuardar), nullptr);
}

// Either right is enough here: permission to add or permission to modify.
void TfrmCompras_Facturas_Gastos_Tipos::btnSeries_NuevaClick() {
  if (!Derechos.Alta && !Derechos.Modificar) return;
  grdTipos->AnadirFila();  // key and GTP_OCULTO from the card's new-row defaults
}

// Hides a type instead of deleting its row, so invoices that use it can still show its name. A row
// with no key, or with key 0, is left alone.
void TfrmCompras_Facturas_Gastos_Tipos::btnSeries_EliminarClick() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty() || !Derechos.Eliminar) return;
  const TField* id = cdsDatos->FieldByName(S("GTP_ID"));
  if (id->IsNull() || id->AsLargeInt() == 0) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  // A row still being inserted has nothing stored to hide, so cancelling it is the whole deletion
  // and no save is made.
  if (cdsDatos->State() == TDataSetState::dsInsert) {
    cdsDatos->Cancel();
    return;
  }
  // Edit is called only from browse; if the row is already being edited, the values typed so far
  // stay and are saved together with the mark. The list is reread only if the save worked and left
  // no changes pending, so that unsaved edits in other rows are not lost.
  if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
  cdsDatos->FieldByName(S("GTP_OCULTO"))->SetValue(1);
  // The other types stay to be edited: the list is read again without the deleted one.
  if (Guardar(false) && !HayCambios()) cdsDatos->Refresh();
}

// --- the expense invoice list -------------------------------------------------------------------------

namespace {
// The state as of today from the dates, as the card works it; the stored one stays for the reports.
const char* const kEstadoHoy =
    "CASE WHEN G.GAF_FECHA_PAGO IS NOT NULL THEN 2 "
    "WHEN G.GAF_FECHA_VENCIMIENTO IS NULL OR CAST(G.GAF_FECHA_VENCIMIENTO AS DATE) < CURRENT_DATE THEN 1 "
    "WHEN CAST(G.GAF_FECHA_VENCIMIENTO AS DATE) > CURRENT_DATE THEN 4 ELSE G.GAF_FES_ID END";
}  // namespace

// Builds the query, the filter bar and the duplicate button. The CASE for today's state is used
// twice, as FES_ID and in the join that fetches its name, so key and text agree. An unpaid invoice
// due tomorrow gets 4, one due yesterday or with no due date gets 1, and one due today keeps its
// stored state; any payment date gives 2.
TfrmCompras_Facturas_Gastos_Gestion::TfrmCompras_Facturas_Gastos_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmCompras_Facturas_Gastos_Gestion"));
  setWindowTitle(_("Gestión de Facturas de Gastos"));
  // A deleted type or creditor still names the invoices that use it.
  cdsDatos->SetCommandText(S("SELECT G.GAF_ID, G.GAF_EMP_ID, G.GAF_PRV_ID, G.GAF_GTP_ID, G.GAF_FECHA, G.GAF_CONCEPTO, "
                             "G.GAF_NUMERO, G.GAF_TOTAL, G.GAF_FES_ID, ") +
                           S(kEstadoHoy) +
                           S(" AS FES_ID, E.FES_ESTADO, T.GTP_TIPO, P.PRV_NOMBRE_COMERCIAL, P.PRV_RAZON_SOCIAL, "
                             "EM.EMP_NOMBRE_COMERCIAL FROM GA_FACTURAS G "
                             "LEFT JOIN PR_PROVEEDORES P ON P.ID = G.GAF_PRV_ID "
                             "LEFT JOIN CO_FAC_ESTADOS E ON E.FES_ID = ") +
                           S(kEstadoHoy) +
                           S(" LEFT JOIN GA_FAC_TIPOS T ON T.GTP_ID = G.GAF_GTP_ID "
                             "LEFT JOIN AX_EMPRESAS EM ON EM.ID = G.GAF_EMP_ID ORDER BY G.GAF_FECHA, G.GAF_ID"));
  ClaseFicha = TfrmFicha::Apertura<TfrmCompras_Facturas_Gastos>();
  CampoDescripcion = S("GAF_NUMERO");
  TablaHistorico = 34;
  // Runs for each row and tests number and dates against what RefrescarFiltro last read into
  // filtro_. The conditions on keys go separately, as filter text.
  cdsDatos->OnFilterRecord = [this](TClientDataSet& ds) { return filtro_.Cumple(ds, "GAF_NUMERO", "GAF_FECHA"); };
  cdsTipos = new TClientDataSet(this);
  cdsTipos->setObjectName(S("cdsTipos"));
  cdsTipos->SetConnectionName(cdsDatos->ConnectionName());
  cdsTipos->SetCommandText(S("SELECT GTP_ID, GTP_TIPO FROM GA_FAC_TIPOS WHERE GTP_OCULTO = 0 ORDER BY GTP_TIPO"));

  auto* filtros = new QWidget(this);
  filtros->setObjectName(S("pnlFiltros"));
  auto* fl = new QHBoxLayout(filtros);
  fl->setContentsMargins(4, 2, 4, 2);
  ListasCompra::CamposNumeroFecha(filtros, fl, datDesde, datHasta, txtNumero);
  cmbAcreedor = new QComboBox(filtros);
  cmbAcreedor->setObjectName(S("cmbAcreedor"));
  ListasCompra::LlenarPorRazonSocial(cmbAcreedor, _("(Todos los Acreedores)"), "cdsAcreedores", false);
  cmbEstado = ComprasPartes::SelectorEstadoFactura(filtros, "cmbEstado");
  cmbTipo = new QComboBox(filtros);
  cmbTipo->setObjectName(S("cmbTipo"));
  // The entry for all types carries a null value, which RefrescarFiltro reads as no condition.
  cmbTipo->addItem(_("(Todos)"), QVariant());
  cdsTipos->Open();
  // Record numbers start at 1. The combo is filled only here, so a type added later appears when
  // the list window is next created.
  for (int r = 1; r <= cdsTipos->RecordCount(); ++r) {
    cdsTipos->SetRecNo(r);
    cmbTipo->addItem(cdsTipos->FieldByName(S("GTP_TIPO"))->AsString(), cdsTipos->FieldByName(S("GTP_ID"))->Value());
  }
  fl->addWidget(new QLabel(_("Acreedor"), filtros));
  fl->addWidget(cmbAcreedor, 1);
  fl->addWidget(new QLabel(_("Estado"), filtros));
  fl->addWidget(cmbEstado);
  fl->addWidget(new QLabel(_("Tipo"), filtros));
  fl->addWidget(cmbTipo);
  if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->insertWidget(1, filtros);
  // The signals are connected after the combos are filled, so adding their items does not trigger
  // a filter pass for each one.
  connect(txtNumero, &QLineEdit::textChanged, this, [this] { RefrescarFiltro(); });
  for (QComboBox* c : {cmbAcreedor, cmbEstado, cmbTipo})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { RefrescarFiltro(); });
  for (TWzDataAvancat* d : {datDesde, datHasta}) connect(d, &QDateEdit::dateChanged, this, [this] { RefrescarFiltro(); });

  btnDuplicar =
      ListasCompra::BotonHerramienta(this, "btnDuplicar", _("Duplicar Factura"), QString(), [this] { btnDuplicarClick(); });
}

// The dataset has to be open before its columns are labelled, because its fields come from the
// query. The filter is applied last, once the grid and its summaries are in place.
void TfrmCompras_Facturas_Gastos_Gestion::FormCreate() {
  if (!cdsDatos->Active()) cdsDatos->Open();
  ComprasPartes::Columnas(cdsDatos, {{"GAF_FECHA", "Fecha"},
                                     {"GTP_TIPO", "Tipo"},
                                     {"GAF_NUMERO", "Nº Factura"},
                                     {"PRV_RAZON_SOCIAL", "Razón Social"},
                                     {"GAF_CONCEPTO", "Concepto"},
                                     {"FES_ESTADO", "Estado"},
                                     {"GAF_TOTAL", "Importe"}});
  cdsDatos->FieldByName(S("EMP_NOMBRE_COMERCIAL"))->SetDisplayLabel(_("Óptica"));
  cdsDatos->FieldByName(S("GAF_TOTAL"))->SetDisplayFormat(S("#,##0.00 €"));
  TfrmGestion::FormCreate();
  gridResultats->AnadirResumen(S("GAF_NUMERO"), TTipoResumen::Cuenta, S("Facturas: %1"), S("Facturas: %1"));
  gridResultats->AnadirResumen(S("GAF_TOTAL"), TTipoResumen::Suma, S("%1 €"), S("%1 €"));
  RefrescarFiltro();
}

// Gathers the filters again from scratch on every change; without the clear, conditions from
// earlier choices would pile up. Creditor 12 with state 4 gives "GAF_PRV_ID = 12" and "FES_ID =
// 4", the latter being today's state and not the stored GAF_FES_ID. While the dataset is closed
// the choices are only collected, and FormCreate applies them after opening it.
void TfrmCompras_Facturas_Gastos_Gestion::RefrescarFiltro() {
  filtro_.Leer(datDesde, datHasta, txtNumero);
  // Keys come from the combos' lists, never from typed text.
  FiltrosExtra.clear();
  if (const QVariant v = cmbAcreedor->currentData(); !v.isNull()) FiltrosExtra << S("GAF_PRV_ID = %1").arg(v.toLongLong());
  if (const QVariant v = cmbEstado->currentData(); !v.isNull()) FiltrosExtra << S("FES_ID = %1").arg(v.toLongLong());
  if (const QVariant v = cmbTipo->currentData(); !v.isNull()) FiltrosExtra << S("GAF_GTP_ID = %1").arg(v.toLongLong());
  if (!cdsDatos->Active()) return;
  AplicarFiltros();
  // The typed values are asked of the rows again, whatever the filter's text.
  cdsDatos->SetFiltered(false);
  cdsDatos->SetFiltered(true);
  ActualizarBotones();
}

// Does nothing when there is no current row. The list is refreshed at once because the copy is
// already stored, and again whenever the copy's card saves; the QPointer covers a list closed
// before that card.
void TfrmCompras_Facturas_Gastos_Gestion::btnDuplicarClick() {
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea crear un duplicado de esta Factura ?"))) return;
  const qint64 copia = DuplicarFacturaGastos(cdsDatos->ConnectionName(), id.toLongLong());
  QPointer<TfrmCompras_Facturas_Gastos_Gestion> yo(this);
  TfrmFicha::CreateConIdAlGuardar<TfrmCompras_Facturas_Gastos>(this, copia, [yo] {
    if (yo) yo->FichaGuardada(QVariant());
  }, cdsDatos);
  FichaGuardada(QVariant());
}
