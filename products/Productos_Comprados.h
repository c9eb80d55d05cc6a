#pragma once
// "Relación de Productos Comprados": for one product group and a period, what was bought of each
// product, with its prices, stock, sales and the dates of its last movements; it prints the list
// and the products' labels.
#include "products/Productos_Relacion.h"

class QAction;
class QMenu;
class TClientDataSet;
struct TRespuestaEtiquetas;

class TfrmProductos_Comprados : public TfrmProductos_Relacion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Comprados(QWidget* owner = nullptr);
  void FormCreate() override;
  void btnImprimirClick() override;
  // The labels of the rows: one per unit bought in the period, or one per product with
  // `soloUna`; products whose purchases in the period add up to none or less get none. The
  // dataset is left open on its first row.
  void PrepararEtiquetas(TClientDataSet& etiquetas, bool soloUna);
  void Etiquetas();

  QMenu* mnuImprimir;
  QAction *mnuImprimirRelacion, *mnuEtiquetas;

 private:
  QString consultaImpresion_;
};
