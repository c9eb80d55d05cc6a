#pragma once
// "Gestión de Presupuestos": the quotations by month, year, shop, employee, customer and number.
// A new quotation (F2) opens the sales document as a quotation with no customer.
#include "sales/Ventas_Listas.h"

class TfrmVentas_Ges_Presupuestos : public TfrmListaPeriodo {
  Q_OBJECT
 public:
  explicit TfrmVentas_Ges_Presupuestos(QWidget* owner = nullptr);

  void FormCreate() override;
  void btnAltaClick() override;

  QLineEdit*& txtVenta = filtros.txtNumero;
};
