/*
 * Edits and lists the accounts that are tills, the rows of CX_CUENTAS with CUE_CAJA = 1. TfrmCaja
 * binds its controls to one row read by key, and TfrmCaja_Gestion shows a joined query over all of
 * them, cancelled ones included. Cancelling is a flag, CUE_OCULTO, which ReactivarFilaLista sets
 * back to 0. Both forms call RefrescarCuentas after a change, so that the cached accounts follow
 * the table. ReactivarFilaLista and BotonActivar take any TfrmGestion and read the key and flag
 * names from it.
 */
#include "results/Cajas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"
#include "results/Cuentas.h"

TfrmCaja::TfrmCaja(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Caja "));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CX_CUENTAS WHERE CUE_ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("CX_CUENTAS_AutoInc");
  cdsEmpleados = new TClientDataSet(this);
  cdsEmpleados->setObjectName(QStringLiteral("cdsEmpleados"));
  // Without the shared employees the card's own dataset stays closed, and RefrescarRelacionats
  // then leaves it alone.
  if (dmData && dmData->cdsEmpleados) {
    // The card sorts and filters this clone, not the dataset held by dmData.
    cdsEmpleados->CloneCursor(dmData->cdsEmpleados);
    cdsEmpleados->SetIndexFieldNames(QStringLiteral("EPL_NOMBRE_COMPLETO"));
  }

  auto* l = new QFormLayout(Cuerpo());
  txtAlias = new TWzEditAvancat(Cuerpo());
  txtAlias->setObjectName(QStringLiteral("txtAlias"));
  txtAlias->SetDataSource(dsDatos, QStringLiteral("CUE_ALIAS"));
  cmbResponsable = new TWzLookupComboAvancat(Cuerpo());
  cmbResponsable->setObjectName(QStringLiteral("cmbResponsable"));
  cmbResponsable->SetLista(cdsEmpleados, QStringLiteral("ID"), QStringLiteral("EPL_NOMBRE_COMPLETO"));
  cmbResponsable->SetDataSource(dsDatos, QStringLiteral("CUE_EPL_ID"));
  chkActiva = new TCheckActiva(_("Activa"), Cuerpo());
  chkActiva->setObjectName(QStringLiteral("chkActiva"));
  // The column says the opposite of the caption: 0 is an active till.
  chkActiva->SetDataSource(dsDatos, QStringLiteral("CUE_OCULTO"));
  memComentarios = new TWzMemoAvancat(Cuerpo());
  memComentarios->setObjectName(QStringLiteral("memComentarios"));
  memComentarios->SetDataSource(dsDatos, QStringLiteral("CUE_COMENTARIOS"));
  l->addRow(_("Alias"), txtAlias);
  l->addRow(_("Responsable"), cmbResponsable);
  l->addRow(QString(), chkActiva);
  l->addRow(_("Comentarios"), memComentarios);
}

void TfrmCaja::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsEmpleados->Active() || !cdsDatos->Active()) return;
  TField* epl = cdsDatos->FindField(QStringLiteral("CUE_EPL_ID"));
  // A till with no responsible yet gives 0 here, so the filter text below is well formed in that
  // case too.
  const qint64 actual = epl && !epl->IsNull() ? epl->AsLargeInt() : 0;
  // A key from the row, never typed text.
  cdsEmpleados->SetFiltered(false);
  // For a till whose responsible is employee 12 this reads "EPL_OCULTO = 0 or ID = 12", so the
  // combo can still show the name after that employee has been hidden.
  cdsEmpleados->SetFilter(QStringLiteral("EPL_OCULTO = 0 or ID = %1").arg(actual));
  cdsEmpleados->SetFiltered(true);
}

void TfrmCaja::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // The list selects on this flag; a row saved without it would not appear among the tills.
  cdsDatos->FieldByName(QStringLiteral("CUE_CAJA"))->SetAsInteger(1);
}

bool TfrmCaja::GrabarDatos() {
  const bool ok = TfrmFicha::GrabarDatos();
  if (ok) RefrescarCuentas();
  return ok;
}

// --- list -----------------------------------------------------------------------------------------

bool ReactivarFilaLista(TfrmGestion* lista) {
  TClientDataSet* ds = lista->cdsDatos;
  // With no current row, or a list that names no flag column, there is nothing to write and no
  // message is shown.
  if (lista->ClaveActual().isNull() || lista->CampoOculto.isEmpty()) return false;
  if (!lista->ObtenerDerechos().Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return false;
  }
  try {
    ds->SetKeyFields(lista->CampoClave);
    ds->Edit();
    // This changes the local row, and ApplyUpdates sends it to the server. If either step throws,
    // the catch below undoes both stages.
    ds->FieldByName(lista->CampoOculto)->SetAsInteger(0);
    ds->Post();
    ds->ApplyUpdates(0);
  } catch (const std::exception& e) {
    // The row stays as the database has it.
    if (ds->State() != TDataSetState::dsBrowse) ds->Cancel();
    // Cancel drops an edit not yet posted; this drops a change that was posted but that the server
    // did not take.
    ds->CancelUpdates();
    MostrarFalloGuardar(e);
    return false;
  }
  lista->FichaGuardada(0);
  return true;
}

QToolButton* BotonActivar(TfrmGestion* lista, const QString& consejo) {
  auto* b = new QToolButton(lista->ToolBar1);
  b->setObjectName(QStringLiteral("btnActivar"));
  b->setText(_("Reactivar"));
  b->setToolTip(consejo);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  auto* capas = static_cast<QBoxLayout*>(lista->ToolBar1->layout());
  // The delete button at position 3 puts this one at 4. If it were not in the layout, indexOf
  // would give -1 and the button would go first.
  capas->insertWidget(capas->indexOf(lista->btnEliminar) + 1, b);
  return b;
}

TfrmCaja_Gestion::TfrmCaja_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Cajas"));
  // Left joins keep a till in the list when it has no responsible or no shop.
  cdsDatos->SetCommandText(QStringLiteral(
      "select C.CUE_ID, C.CUE_EMP_ID, C.CUE_ALIAS, E.EPL_NOMBRE_COMPLETO as RESPONSABLE, C.CUE_OCULTO, "
      "O.EMP_NOMBRE_COMERCIAL from CX_CUENTAS C left join AX_EMPLEADOS E on E.ID = C.CUE_EPL_ID "
      "left join AX_EMPRESAS O on O.ID = C.CUE_EMP_ID where C.CUE_CAJA = 1 order by C.CUE_ALIAS"));
  // The query joins three tables, so the one that updates are written to has to be named.
  cdsDatos->SetUpdateTableName(QStringLiteral("CX_CUENTAS"));
  cdsDatos->AddCalcField(QStringLiteral("ACTIVA"), TFieldType::ftString, 10);
  // ACTIVA is not in the query: its text is worked out for each row from CUE_OCULTO.
  cdsDatos->OnCalcFields = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("ACTIVA"))
        ->SetAsString(cdsDatosCUE_OCULTOGetText(ds.FieldByName(QStringLiteral("CUE_OCULTO"))->Value()));
  };
  ClaseFicha = TfrmFicha::Apertura<TfrmCaja>();
  CampoDescripcion = QStringLiteral("CUE_ALIAS");
  btnActivar = BotonActivar(this, _("Reactivar Caja"));
  connect(btnActivar, &QToolButton::clicked, this, [this] { btnActivarClick(); });
}

void TfrmCaja_Gestion::FormCreate() {
  // The dataset is opened first because the fields set up below are looked up in it.
  cdsDatos->Open();
  // These columns are hidden rather than left out of the query: CUE_OCULTO still feeds ACTIVA and
  // the marking of cancelled rows.
  for (const char* oculto : {"CUE_ID", "CUE_EMP_ID", "CUE_OCULTO"}) cdsDatos->FieldByName(QString::fromLatin1(oculto))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("CUE_ALIAS"))->SetDisplayLabel(_("Alias"));
  cdsDatos->FieldByName(QStringLiteral("RESPONSABLE"))->SetDisplayLabel(_("Responsable"));
  cdsDatos->FieldByName(QStringLiteral("ACTIVA"))->SetDisplayLabel(_("Activa"));
  cdsDatos->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->SetDisplayLabel(_("Óptica"));
  TfrmGestion::FormCreate();
  gridResultats->MoverColumna(QStringLiteral("ACTIVA"), 2);
  PintarAnuladas(gridResultats, QStringLiteral("CUE_OCULTO"));
}

// The base's delete sets the flag and refreshes the list, and so the cached accounts.
void TfrmCaja_Gestion::cdsDatosAfterRefresh() {
  TfrmGestion::cdsDatosAfterRefresh();
  RefrescarCuentas();
}

void TfrmCaja_Gestion::btnActivarClick() { ReactivarFilaLista(this); }
