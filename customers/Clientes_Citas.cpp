// The customer card's appointment page: the customer's appointments the employee may see, newest
// first, opened and added through the appointment card and deleted under the card's modify right.
#include <QPointer>
#include <QPushButton>

#include "customers/Agenda_Cita.h"
#include "customers/Agenda_Reglas.h"
#include "customers/Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// Key of the row the grid stands on. Zero means there is no appointment to act on: no dataset, a
// closed or empty one, or a null ID. AbrirCita and EliminarCita both take 0 as nothing to do.
qint64 CitaActual(TClientDataSet* ds) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
  TField* f = ds->FindField(S("ID"));
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

}  // namespace

// Needs grdCitas in place and its page's buttons waiting in BotonesPendientes. The query is only
// set up here; AbrirCitas gives it its parameters and opens it.
void TfrmClientes::ConectarCitas() {
  // Private appointments of other employees stay private here too.
  cdsCitas = NuevoDataSetFicha("cdsCitas",
                               S("SELECT A.ID, A.AGC_COMIENZO, A.AGC_HORA_COMIENZO, A.AGC_HORA_FIN, A.AGC_ASUNTO, "
                                 "A.AGC_UBICACION, A.AGC_CONTACTOS, E.EPL_NOMBRE_COMPLETO "
                                 "FROM AX_AGENDA_CITAS A LEFT JOIN AX_EMPLEADOS E ON E.ID = A.AGC_EPL_ID "
                                 "WHERE A.AGC_CLI_ID = :CLI_ID AND ") +
                                   CondicionVisibleAgenda(TTablaAgenda::Citas, S("A")) +
                                   S(" ORDER BY A.AGC_COMIENZO DESC, CAST(A.AGC_HORA_COMIENZO AS TIME) DESC NULLS LAST, "
                                     "A.ID DESC"));
  // The query joins the employees, so the table and key that a delete is written to are named
  // here.
  cdsCitas->SetUpdateTableName(S("AX_AGENDA_CITAS"));
  cdsCitas->SetKeyFields(S("ID"));
  grdCitas->SetDataSet(cdsCitas);

  // Takes a waiting button out of the list by caption and page; the page counts because a caption
  // as plain as "Eliminar" does not tell one page from another. The erase invalidates the
  // iterator, so the search ends there. A button not found gives null, hence the tests below.
  auto tomar = [this](const QString& texto, const char* nombre) -> QPushButton* {
    for (auto it = BotonesPendientes.begin(); it != BotonesPendientes.end(); ++it)
      if ((*it)->parentWidget() == grdCitas->parentWidget() && (*it)->text() == texto) {
        QPushButton* b = *it;
        BotonesPendientes.erase(it);
        b->setObjectName(QString::fromLatin1(nombre));
        return b;
      }
    return nullptr;
  };
  btnNuevaCita = tomar(_("Añadir nueva Cita"), "btnNuevaCita");
  btnEditarCita = tomar(_("Editar la Cita Seleccionada"), "btnEditarCita");
  btnEliminarCita = tomar(_("Eliminar"), "btnEliminarCita");
  if (btnNuevaCita)
    connect(btnNuevaCita, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { NuevaCita(); }); });
  // The key is read when the action runs, so it is that of the row selected then.
  auto editar = [this] { AbrirCita(CitaActual(cdsCitas)); };
  if (btnEditarCita) {
    connect(btnEditarCita, &QPushButton::clicked, this, [editar] { EjecutarProtegido(editar); });
    // Activating a row does what the button does, and only while the button is enabled.
    connect(grdCitas, &TGridDatos::Activada, this, [b = btnEditarCita, editar] {
      if (b->isEnabled()) EjecutarProtegido(editar);
    });
  }
  if (btnEliminarCita)
    connect(btnEliminarCita, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { EliminarCita(); }); });
}

void TfrmClientes::ActualizarBotonesCitas() {
  if (btnNuevaCita) btnNuevaCita->setEnabled(true);
  if (btnEditarCita) btnEditarCita->setEnabled(true);
  // Deleting an appointment is the card's own modify right.
  if (btnEliminarCita) btnEliminarCita->setEnabled(Derechos.Modificar);
}

// Closed first, so that the reopened query runs with the key of the customer now in the card. Runs
// again after each appointment saved or deleted.
void TfrmClientes::AbrirCitas() {
  if (!cdsCitas) return;
  cdsCitas->Close();
  cdsCitas->ParamByName(S("CLI_ID")).SetValue(Clave());
  // The condition built into the SQL by ConectarCitas depends on who is looking, so this has to
  // come before Open.
  FijarVisibilidadAgenda(cdsCitas, IdEmpleado, IdOptica);
  try {
    cdsCitas->Open();
  } catch (const std::exception& e) {
    // A failed read is shown and goes no further; the FindField tests below then skip whatever
    // columns are missing.
    MostrarExcepcion(e);
  }
  const std::pair<const char*, const char*> columnas[] = {
      {"AGC_COMIENZO", "Fecha"},       {"AGC_HORA_COMIENZO", "Desde"}, {"AGC_HORA_FIN", "Hasta"},
      {"AGC_ASUNTO", "Asunto"},        {"AGC_UBICACION", "Ubicación"}, {"AGC_CONTACTOS", "Contactos"},
      {"EPL_NOMBRE_COMPLETO", "Empleado"}};
  for (const auto& [c, t] : columnas)
    if (TField* f = cdsCitas->FindField(S(c))) f->SetDisplayLabel(_(QString::fromUtf8(t)));
  if (TField* f = cdsCitas->FindField(S("ID"))) f->SetVisible(false);
  if (TField* f = cdsCitas->FindField(S("AGC_COMIENZO"))) f->SetDisplayFormat(S("dd/MM/yyyy"));
  for (const char* c : {"AGC_HORA_COMIENZO", "AGC_HORA_FIN"})
    if (TField* f = cdsCitas->FindField(S(c))) f->SetDisplayFormat(S("HH:mm"));
  // Attached again to take in the columns just read.
  grdCitas->SetDataSet(cdsCitas);
}

void TfrmClientes::NuevaCita() {
  // A customer not saved yet has no row for the appointment to name.
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  // Still no key after the save, or no open record: there is no customer to hand to the
  // appointment.
  if (!cdsDatos->Active() || Clave() <= 0) return;
  const QString nombre = cdsDatos->FieldByName(S("CLI_NOMBRE"))->AsString() + QLatin1Char(' ') +
                         cdsDatos->FieldByName(S("CLI_APELLIDOS"))->AsString();
  // The appointment's card can still be open when this one is gone; the QPointer is null by then
  // and the callback does nothing.
  TfrmAgenda_Cita* c = TfrmAgenda_Cita::CreateNuevaConFecha(this, cdsCitas, [yo = QPointer<TfrmClientes>(this)] {
    if (yo) yo->CitaGuardada();
  }, HoyAgenda()());
  c->AsignarCliente(Clave(), nombre);
}

void TfrmClientes::AbrirCita(qint64 id) {
  if (id == 0) return;
  TfrmFicha::CreateConIdAlGuardar<TfrmAgenda_Cita>(this, id, [yo = QPointer<TfrmClientes>(this)] {
    if (yo) yo->CitaGuardada();
  }, cdsCitas);
}

void TfrmClientes::EliminarCita() {
  const qint64 id = CitaActual(cdsCitas);
  if (id == 0 || !Derechos.Modificar) return;
  if (!Confirmar(_("¿ Desea eliminar la Cita seleccionada ?"))) return;
  // The key was read before the question, so the cursor is put back on that row; if it is no
  // longer in the list, nothing is deleted.
  if (!cdsCitas->Locate(S("ID"), id)) return;
  cdsCitas->Delete();
  bool ok = false;
  QString motivo;
  try {
    // Delete only marks the row in memory; this sends it to the database. Zero errors are allowed,
    // and any other count is handled like the exception, though without its reason.
    ok = cdsCitas->ApplyUpdates(0) == 0;
  } catch (const EReconcileError& e) {
    motivo = e.Message();
  }
  if (!ok) {
    // The row stays as the database has it.
    cdsCitas->CancelUpdates();
    MostrarError(SaltosLinea({_("No se ha podido eliminar la Ficha."), motivo}));
  }
  // Reached after a failure too, so the grid ends up showing what the database holds.
  CitaGuardada();
}

void TfrmClientes::CitaGuardada() {
  // Also called back from the appointment's card, at a time when this record may already be
  // closed.
  if (!cdsDatos->Active()) return;
  AbrirCitas();
  ResaltarPaginas();
}
