#pragma once
// "Recargos y Descuentos": one surcharge rule over a selection, with its fixed amount and
// percentage. The rules have no storage yet, so the card shows the selection it was opened on
// and keeps its amounts disabled.
#include "frame/forms/Ficha.h"

class QLineEdit;
class QGroupBox;
class TfrmRecargos_Gestion;

class TfrmRecargo : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmRecargo(QWidget* owner);

  // Shows what the surcharge window has selected.
  void MostrarSeleccion(const TfrmRecargos_Gestion& origen);

  QLineEdit *txtOptica, *txtGrupo, *txtCategoria, *txtClientes, *txtProveedor, *txtMarca, *txtProducto;
  QGroupBox* grpRecargo;
  QLineEdit *txtImporteFijo, *txtPorcentaje;
};
