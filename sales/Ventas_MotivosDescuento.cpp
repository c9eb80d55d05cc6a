/*
 * Edits a whole table of reasons in one grid through the single-card machinery of TfrmFicha.
 * Adding appends a row to the grid, while removing marks the row with MDE_OCULTO and saves it, so
 * the query stops returning it and the stored row remains. Both buttons run their action through
 * EjecutarProtegido.
 */
#include "sales/Ventas_MotivosDescuento.h"

#include <QPushButton>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/FichaLista.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"

TfrmVentas_MotivosDescuento::TfrmVentas_MotivosDescuento(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmVentas_MotivosDescuento"));
  setWindowTitle(_("Motivos de Descuento"));
  TituloFicha = _("Motivos de Descuento");
  // The whole list is the card's one "record": it is opened with the key 1.
  cdsDatos->SetCommandText(
      QStringLiteral("SELECT * FROM AX_MOTIVO_DESCUENTO WHERE MDE_OCULTO = 0 AND :ID = 1 ORDER BY MDE_MOTIVO"));
  spGeneraID.StoredProcName = QStringLiteral("AX_MOTIVO_DESCUENTO_AutoInc");
  const TListaFicha lista =
      CrearListaFicha(this, "grdMotivos", QStringLiteral("MDE_MOTIVO"), _("Motivo de Descuento"));
  grdMotivos = lista.grid;
  btnAnadirSerie = lista.btnAnadirSerie;
  btnEliminarSerie = lista.btnEliminarSerie;
  connect(btnAnadirSerie, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { AnadirSerie(); }); });
  connect(btnEliminarSerie, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { EliminarSerie(); }); });
  resize(380, 420);
}

TfrmVentas_MotivosDescuento* TfrmVentas_MotivosDescuento::CreateLista(QWidget* owner, TAlGuardar alGuardar) {
  return TfrmFicha::CreateConIdAlGuardar<TfrmVentas_MotivosDescuento>(owner, 1, std::move(alGuardar), nullptr);
}

// Either right is enough, since adding a reason also modifies the list.
void TfrmVentas_MotivosDescuento::AnadirSerie() {
  if (!Derechos.Alta && !Derechos.Modificar) return;
  grdMotivos->AnadirFila();  // key and MDE_OCULTO from the card's new-row defaults
}

void TfrmVentas_MotivosDescuento::EliminarSerie() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty() || !Derechos.Eliminar) return;
  if (cdsDatos->FieldByName(QStringLiteral("MDE_ID"))->IsNull()) return;
  if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
  // A row still being inserted was never stored: cancelling drops it, with no save and the card
  // left open.
  if (cdsDatos->State() == TDataSetState::dsInsert) {
    cdsDatos->Cancel();
    return;
  }
  // A row already in edit skips this, and its pending changes are saved together with the mark.
  if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
  cdsDatos->FieldByName(QStringLiteral("MDE_OCULTO"))->SetValue(1);
  // The card closes only after a successful save.
  if (Guardar(false)) CerrarConfirmando(false, false);
}
