/*
 * Edits the whole list of forms of address in one grid, with buttons to add and delete rows.
 * Saving goes through the base form's GrabarDatos, while EliminarSerie applies its deletion at
 * once. Both end in RefrescarCache, which reads the data module's cdsTratamientos again so that
 * other users of that list see the change.
 */
#include "customers/Clientes_Tratamientos.h"

#include <QPushButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/FichaLista.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"

namespace {
// Has to follow the width of that column. It serves both the check in OnValidate and the number in
// its message.
constexpr int kLargoTratamientoCliente = 20;  // CL_CLIENTES.CLI_TRATAMIENTO
}

TfrmClientes_Tratamientos::TfrmClientes_Tratamientos(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmClientes_Tratamientos"));
  setWindowTitle(_("Tratamientos"));
  // Every row: keys are positive, the card is opened with 0.
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_TRATAMIENTOS WHERE ID > :ID ORDER BY TRA_TRATAMIENTO"));
  spGeneraID.StoredProcName = QStringLiteral("AX_TRATAMIENTOS_AutoInc");
  // The customer's column holds 20 characters: a longer form of address could not be chosen.
  const TListaFicha lista = CrearListaFicha(this, "grdTratamientos", QStringLiteral("TRA_TRATAMIENTO"), _("Tratamiento"),
                                            [](TField& t) {
                                              // Throwing rejects the typed text: 20 characters
                                              // pass, 21 do not.
                                              t.OnValidate = [](TField& f) {
                                                if (f.AsString().size() > kLargoTratamientoCliente)
                                                  throw ERechazo(_("El Tratamiento no puede tener más de %1 caracteres.")
                                                                     .arg(kLargoTratamientoCliente));
                                              };
                                            });
  grdTratamientos = lista.grid;
  btnAnadirSerie = lista.btnAnadirSerie;
  btnEliminarSerie = lista.btnEliminarSerie;
  connect(btnAnadirSerie, &QPushButton::clicked, this, [this] { AnadirSerie(); });
  connect(btnEliminarSerie, &QPushButton::clicked, this, [this] { EliminarSerie(); });
  resize(360, 420);
}

TfrmClientes_Tratamientos* TfrmClientes_Tratamientos::Abrir(QWidget* owner, TAlGuardar alGuardar) {
  return TfrmFicha::CreateConIdAlGuardar<TfrmClientes_Tratamientos>(owner, 0, std::move(alGuardar), nullptr);
}

void TfrmClientes_Tratamientos::AnadirSerie() {
  // Either right is enough to add a row.
  if (!Derechos.Alta && !Derechos.Modificar) return;
  grdTratamientos->AnadirFila();  // the new row's cell is open to be typed into
}

void TfrmClientes_Tratamientos::EliminarSerie() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty() || Clave() <= 0 || !Derechos.Eliminar) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  try {
    // A row still being inserted is not in the table yet, so cancelling it is enough, with no
    // cache to refresh and no AlGuardar call.
    if (cdsDatos->State() == TDataSetState::dsInsert) {
      cdsDatos->Cancel();
      return;
    }
    // Closes the open edit first, so that Delete acts on a settled row.
    if (cdsDatos->State() == TDataSetState::dsEdit) cdsDatos->Post();
    cdsDatos->Delete();
    cdsDatos->ApplyUpdates(0);
  } catch (const EReconcileError& e) {
    cdsDatosReconcileError(e);
    // Drops the refused deletion, so the row comes back to the grid instead of staying pending.
    cdsDatos->CancelUpdates();
    return;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  // The cache goes first, so a caller that reads the list from AlGuardar finds it up to date.
  RefrescarCache();
  if (AlGuardar) AlGuardar();
}

bool TfrmClientes_Tratamientos::GrabarDatos() {
  const bool ok = TfrmFicha::GrabarDatos();
  // A failed save leaves the table as it was, so the cached list is still good.
  if (ok) RefrescarCache();
  return ok;
}

void TfrmClientes_Tratamientos::RefrescarCache() {
  TClientDataSet* t = dmData ? dmData->Lookup(QStringLiteral("cdsTratamientos")) : nullptr;
  if (!t) return;
  // Errors are shown here and go no further: by now the write is done, and a failed reread must
  // not make it look like a failed save.
  try {
    if (t->Active()) t->Refresh();
    else t->Open();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}
