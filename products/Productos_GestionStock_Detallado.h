#pragma once
// "Detalle de Stocks": the products behind one supplier-and-brand row of the stock query, a
// snapshot of their rows taken when it opened; each opens its product card.
#include "frame/forms/Gestion.h"

class QLineEdit;

class TfrmProductos_GestionStock_Detallado : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_GestionStock_Detallado(QWidget* owner = nullptr);
  // The list over a copy of `detalle`'s rows, owned by `owner` (it closes with it).
  static TfrmProductos_GestionStock_Detallado* CreateDetalle(QWidget* owner, TClientDataSet& detalle,
                                                             const QString& marca, const QString& proveedor);

  void FormCreate() override;
  void btnEditarClick() override;
  void gridResultatsDblClick() override;
  void cmbOpticaChange() override {}
  // Opens the current product's card; nothing without a product.
  void AbrirProducto();

  QLineEdit *txtProveedor, *txtMarca;
};
