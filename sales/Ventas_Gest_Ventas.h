#pragma once
// "Gestión de Ventas": the sales by month, year, shop, employee, customer and number; a number
// typed finds that document whatever the other filters say. Its delete cancels the sale
// (VTA_Anular). The filter bar is shared with the quotation and invoice lists.
#include "sales/Ventas_Listas.h"

class TfrmVentas_Gest_Ventas : public TfrmListaPeriodo {
  Q_OBJECT
 public:
  explicit TfrmVentas_Gest_Ventas(QWidget* owner = nullptr);

  void FormCreate() override;
  // The query filters by shop itself.
  void cmbOpticaChange() override { Leer(); }
  // Cancels the current sale (F4).
  void btnEliminarClick() override;

  QLineEdit*& txtVenta = filtros.txtNumero;

 protected:
  void Parametros() override;
};
