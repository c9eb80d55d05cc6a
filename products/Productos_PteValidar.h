#pragma once
// "Movimientos de Stock Pendientes de Validar": for one shop, the transfers and purchase
// delivery notes that wait for that shop's validation; each row opens its document.
#include "frame/forms/Gestion.h"

class TfrmProductos_PteValidar : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_PteValidar(QWidget* owner = nullptr);

  // Reads the list again for the shop of the shop filter ("(Todas)" lists nothing).
  void Recargar();
  void EditarFicha(const QVariant& id) override;
  void FormCreate() override;
  void cmbOpticaChange() override;
};
