/*
 * Builds the supplement card over one PR_CRIS_SUPLEMENTOS row and ties that row to a supplier. The
 * supplier can arrive before or after the row is inserted, so AsignarProveedor both remembers it
 * and writes it to an open row, while cdsDatosAfterInsert gives the remembered one to rows
 * inserted later.
 */
#include "purchasing/Proveedor_CristalesSuplemento.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Traduccion.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

TfrmProveedor_CristalesSuplemento::TfrmProveedor_CristalesSuplemento(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmProveedor_CristalesSuplemento"));
  setWindowTitle(_("Suplemento de Lentes"));
  TituloFicha = _("Suplemento de Lentes");
  cdsDatos->SetCommandText(S("SELECT * FROM PR_CRIS_SUPLEMENTOS WHERE SUP_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("PR_CRIS_SUPLEMENTOS"));
  spGeneraID.StoredProcName = S("PR_CRIS_SUPLEMENTOS_AutoInc");
  PanelTienda->hide();
  auto* v = new QVBoxLayout(Cuerpo());
  auto* l = new QFormLayout;
  v->addLayout(l);
  txtSuplemento = CrearControl<TWzEditAvancat>(Cuerpo(), "txtSuplemento", dsDatos, S("SUP_SUPLEMENTO"));
  cmbTipo = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "cmbTipo", dsDatos, S("SUP_SUT_ID"));
  if (TClientDataSet* t = dmData ? dmData->Lookup(S("cdsProd_Cristales_Suplementos_Tipos")) : nullptr)
    cmbTipo->SetLista(t, S("SUT_ID"), S("SUT_TIPO"));
  memDescripcion = CrearControl<TWzMemoAvancat>(Cuerpo(), "memDescripcion", dsDatos, S("SUP_DESCRIPCION"));
  l->addRow(_("Suplemento"), txtSuplemento);
  l->addRow(_("Tipo"), cmbTipo);
  l->addRow(_("Observaciones"), memDescripcion);
  auto* importes = new QGroupBox(_("Importes por defecto"), Cuerpo());
  importes->setObjectName(S("grpImportes"));
  v->addWidget(importes);
  auto* li = new QFormLayout(importes);
  txtPVO = CrearControl<TWzEditAvancat>(importes, "txtPVO", dsDatos, S("SUP_PVO"));
  txtPVP = CrearControl<TWzEditAvancat>(importes, "txtPVP", dsDatos, S("SUP_PVP"));
  for (TWzEditAvancat* e : {txtPVO, txtPVP}) e->SetCanviarPuntsPerComes(true);
  li->addRow(_("Coste"), txtPVO);
  li->addRow(_("PVP"), txtPVP);
}

void TfrmProveedor_CristalesSuplemento::AsignarProveedor(qint64 prv) {
  proveedor_ = prv;
  // Zero or a negative key is remembered but not written to the row.
  if (!cdsDatos->Active() || prv <= 0) return;
  TField* f = cdsDatos->FieldByName(S("SUP_PRV_ID"));
  // Leaving an equal supplier alone keeps the row from entering edit with nothing changed.
  if (!f->IsNull() && f->AsLargeInt() == prv) return;
  // A row being browsed must enter edit before it takes a value, and an empty dataset has no row
  // to edit. A row already in insert or edit is written directly.
  if (cdsDatos->State() == TDataSetState::dsBrowse) {
    if (cdsDatos->IsEmpty()) return;
    cdsDatos->Edit();
  }
  f->SetValue(prv);
}

void TfrmProveedor_CristalesSuplemento::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Cost and price start at 0 instead of null.
  cdsDatos->FieldByName(S("SUP_PVO"))->SetValue(0);
  cdsDatos->FieldByName(S("SUP_PVP"))->SetValue(0);
  if (proveedor_ != 0) cdsDatos->FieldByName(S("SUP_PRV_ID"))->SetValue(proveedor_);
}
