/*
 * Shows the saved mailings of one kind together with the months that still lack theirs.
 * CargarLista adds those months to the dataset as rows with negative ids that are never applied,
 * and the sign of the id then decides the colour, whether the row can be deleted, and whether
 * Editar opens a saved mailing or starts a new one. The cards get cdsGuardados_, a second cursor
 * on the same rows that filters the pending months out. Each card calls CargarLista back, which
 * rebuilds the list.
 */
#include "marketing/ventanas/Mailings_Controles.h"

#include <QPointer>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "marketing/Mailings_Meses.h"
#include "marketing/Mailings_Seleccion.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Gestion.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }

// The server's date: a workstation with a wrong clock offers the same months as the others.
QDate HoyServidor() {
  // With no data module or no valid server date, the workstation's date is used.
  if (dmData) {
    const QDateTime d = dmData->FechaHoraServidor();
    if (d.isValid()) return d.date();
  }
  return QDate::currentDate();
}
}  // namespace

// ANO and MES exist so that the pending rows have somewhere to keep their year and month. In saved
// rows they hold just the server's current date, not the mailing's, so read them only when
// FilaPendiente is true.
TfrmMailings_Controles::TfrmMailings_Controles(QWidget* owner, int tipo) : TfrmGestion(owner), tipo_(tipo) {
  // The kind is a constant of the class, never typed.
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT MAI_ID, MAI_EMP_ID, MAI_FECHA, MAI_DESCRIPCION, "
      "CAST(EXTRACT(YEAR FROM CURRENT_DATE) AS SMALLINT) AS ANO, CAST(EXTRACT(MONTH FROM CURRENT_DATE) AS SMALLINT) AS MES "
      "FROM MA_MAILINGS WHERE MAI_MTI_ID = %1 ORDER BY MAI_FECHA, MAI_ID").arg(tipo_));
  cdsDatos->SetUpdateTableName(S("MA_MAILINGS"));
  ClaseFicha = TfrmFicha::Apertura<TfrmMailings>();
  CampoDescripcion = S("MAI_DESCRIPCION");
  TablaHistorico = 13;
  cdsGuardados_ = new TClientDataSet(this);
  cdsGuardados_->setObjectName(S("cdsGuardados"));
}

void TfrmMailings_Controles::CargarLista() {
  if (cdsDatos->Active()) {
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    // The pending months of the previous load are still unapplied inserts. They are discarded
    // before the refresh, or the loop below would add them a second time.
    cdsDatos->CancelUpdates();
    cdsDatos->Refresh();
  } else {
    cdsDatos->Open();
  }
  TField* id = cdsDatos->FieldByName(S("MAI_ID"));
  TField* ano = cdsDatos->FieldByName(S("ANO"));
  TField* mes = cdsDatos->FieldByName(S("MES"));
  TField* descripcion = cdsDatos->FieldByName(S("MAI_DESCRIPCION"));
  // Worked out before DisableControls, so an exception here leaves the grid enabled.
  const auto meses = Mailings::MesesPendientes(HoyServidor(), tipo_);
  cdsDatos->DisableControls();
  try {
    for (size_t i = 0; i < meses.size(); ++i) {
      cdsDatos->Append();
      // The first month gets -1, the second -2: unique, never 0, and apart from the positive ids
      // of saved mailings.
      id->SetValue(-qint64(i + 1));
      ano->SetValue(meses[i].ano);
      mes->SetValue(meses[i].mes);
      descripcion->SetValue(meses[i].descripcion.left(50));
      cdsDatos->Post();
    }
  } catch (...) {
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->EnableControls();
    throw;
  }
  cdsDatos->First();
  cdsDatos->EnableControls();
  ActualizarEliminar();
}

bool TfrmMailings_Controles::FilaPendiente() const {
  const QVariant id = ClaveActual();
  return !id.isNull() && id.toLongLong() < 0;
}

void TfrmMailings_Controles::FormCreate() {
  // The base and the clone below need an open dataset, and the field settings need its fields.
  CargarLista();
  cdsDatos->FieldByName(S("MAI_ID"))->SetVisible(false);
  cdsDatos->FieldByName(S("MAI_EMP_ID"))->SetVisible(false);
  cdsDatos->FieldByName(S("ANO"))->SetVisible(false);
  cdsDatos->FieldByName(S("MES"))->SetVisible(false);
  cdsDatos->FieldByName(S("MAI_FECHA"))->SetDisplayLabel(_("Fecha"));
  cdsDatos->FieldByName(S("MAI_FECHA"))->SetDisplayFormat(S("dd/MM/yyyy"));
  cdsDatos->FieldByName(S("MAI_DESCRIPCION"))->SetDisplayLabel(_("Descripción"));
  TfrmGestion::FormCreate();
  // The clone shares the rows but has its own position and filter, so a card can move through the
  // saved mailings without moving the list.
  cdsGuardados_->CloneCursor(cdsDatos, true);
  cdsGuardados_->SetFilter(S("MAI_ID > 0"));
  cdsGuardados_->SetFiltered(true);
  const int clave = cdsDatos->FieldByName(S("MAI_ID"))->Index();
  gridResultats->Modelo()->AlColorear = [this, clave](int fila, int, QColor& fondo, QColor& texto) {
    // Reads the row being painted, not the current one.
    if (cdsDatos->ValueAt(fila, clave).toLongLong() >= 0) return;
    fondo = QColor(Qt::cyan);  // aqua
    texto = QColor(0, 0, 128);  // navy
  };
  connect(cdsDatos, &TClientDataSet::CursorMoved, this, [this] { ActualizarEliminar(); });
  connect(cdsDatos, &TClientDataSet::DataSetChanged, this, [this] { ActualizarEliminar(); });
  // The first load ran before the signals were connected, so the buttons are set once by hand.
  ActualizarEliminar();
}

void TfrmMailings_Controles::ActualizarEliminar() {
  // A pending month has no row in the database to delete.
  const bool eliminable = cdsDatos->Active() && cdsDatos->RecordCount() > 0 && !FilaPendiente();
  btnEliminar->setEnabled(eliminable);
  mnuEliminar->setEnabled(eliminable);
}

void TfrmMailings_Controles::cmbOpticaChange() {
  TfrmGestion::cmbOpticaChange();
  ActualizarEliminar();
}

void TfrmMailings_Controles::cdsDatosAfterRefresh() {
  TfrmGestion::cdsDatosAfterRefresh();
  ActualizarEliminar();
}

TfrmMailings* TfrmMailings_Controles::NuevoControl(int mes, int ano) {
  // The card may outlive this list; the callback then does nothing.
  QPointer<TfrmMailings_Controles> yo(this);
  auto recargar = [yo] { if (yo) yo->CargarLista(); };
  if (tipo_ == Mailings::kControlLC) return TfrmMailings::CreateControlLC(this, mes, ano, recargar, cdsGuardados_);
  return TfrmMailings::CreateControlOptometrico(this, mes, ano, recargar, cdsGuardados_);
}

void TfrmMailings_Controles::btnAltaClick() {
  if (!Disponible(btnAlta)) return;
  EjecutarProtegido([this] {
    const QDate hoy = QDate::currentDate();
    NuevoControl(hoy.month(), hoy.year());
  });
}

void TfrmMailings_Controles::Editar() {
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  EjecutarProtegido([&] {
    // A pending row opens a new mailing for its own month and year; a positive id opens the saved
    // one.
    if (id.toLongLong() < 0) {
      NuevoControl(cdsDatos->FieldByName(S("MES"))->AsInteger(), cdsDatos->FieldByName(S("ANO"))->AsInteger());
    } else {
      QPointer<TfrmMailings_Controles> yo(this);
      // The card moves on from the row it shows.
      cdsGuardados_->Locate(S("MAI_ID"), id);
      TfrmMailings::CreateConIdAlGuardar(this, id.toLongLong(), [yo] { if (yo) yo->CargarLista(); }, cdsGuardados_);
    }
  });
}

void TfrmMailings_Controles::btnEditarClick() {
  if (!Disponible(btnEditar)) return;
  Editar();
}

void TfrmMailings_Controles::gridResultatsDblClick() {
  // When the list is open for choosing, a double click selects; otherwise it edits, if editing is
  // available.
  if (btnSeleccionar->isVisibleTo(this)) Seleccionar();
  else if (Disponible(btnEditar)) Editar();
}

void TfrmMailings_Controles::btnEliminarClick() {
  if (!Disponible(btnEliminar) || FilaPendiente()) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea eliminar el Mailing y su seguimiento de Clientes ?."))) return;
  EjecutarProtegido([&] {
    Mailings::EliminarMailing(cdsDatos->ConnectionName(), id.toLongLong());
    // The pending months are worked out again after the deletion, and the filters applied to the
    // rebuilt list.
    CargarLista();
    AplicarFiltros();
  });
}
