#pragma once
// "Relación de Productos Vendidos": for one product group and a period, what was sold of each
// product, its other exits, prices, profit and the dates of its last sale and entry; optionally
// also the unsold products that hold stock.
#include "products/Productos_Relacion.h"

class QCheckBox;

class TfrmProductos_Vendidos : public TfrmProductos_Relacion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Vendidos(QWidget* owner = nullptr);
  void FormCreate() override;
  void btnImprimirClick() override;

  QCheckBox* chkIncluirStock;

 protected:
  void ParametrosPropios() override;

 private:
  QString consultaImpresion_;
};
