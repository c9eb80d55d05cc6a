#pragma once
// "Imprimir Productos": the listings of the product list's group (general and detailed price
// lists, stock, products below their minimum stock) and its barcode labels, for a chosen shop
// and the list's stock date. A card without a record; the product list hands over its filters.
#include <QDateTime>
#include <QPointer>
#include <QVariant>

#include "frame/forms/Ficha.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TfrxPreview;

// The product list's filters as the listings take them (null keys: any).
struct TFiltrosImpresionProductos {
  QVariant grupo, categoria, proveedor, marca, optica;
  QString textoCategoria, textoProveedor, textoMarca;
  QDateTime fechaStock;  // invalid: no date (every movement)
  bool soloEnStock = false;
};

class TfrmProductos_Imprimir : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  static TfrmProductos_Imprimir* Abrir(QWidget* owner, const TFiltrosImpresionProductos& filtros);

  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  // Print (false) and design (true) run the same steps. Throws what the data or the report throw.
  void Imprimir(bool disenar);

  QRadioButton *rbPVPGeneral, *rbPVPDetallado, *rbStock, *rbStockBajo, *rbEtiquetas;
  QComboBox* cmbOptica;
  QLineEdit *txtCategoria, *txtProveedor, *txtMarca, *txtAFecha;
  QCheckBox* chkSoloStock;
  TClientDataSet* cdsProductos;
  TClientDataSet* cdsEtiquetas;
  // The last report shown (null once closed); it outlives this window, which closes after it.
  QPointer<TfrxPreview> Vista;

 protected:
  explicit TfrmProductos_Imprimir(QWidget* owner);

 private:
  void Asignar(const TFiltrosImpresionProductos& filtros);
  void Parametros(TClientDataSet* ds, const QVariant& optica);
  TFiltrosImpresionProductos filtros_;
  QPointer<QWidget> propietario_;
};
