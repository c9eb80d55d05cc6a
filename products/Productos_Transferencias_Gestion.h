#pragma once
// "Transferencias de Productos entre Ópticas": the transfers whose origin or destination is the
// shop of the list's filter (all with "(Todas)"), by date, with the units of all their lines.
#include "frame/forms/Gestion.h"

class TfrmProductos_Transferencias_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Transferencias_Gestion(QWidget* owner = nullptr);

  // Reads the list again for the shop of the filter.
  void Recargar();
  void FormCreate() override;
  void cmbOpticaChange() override;
  // TRA_Borrar on the selected transfer, then the list again.
  void btnEliminarClick() override;
};
