#pragma once
// "Gestión de Presupuestos": the quotations by month, year, shop, employee, customer and number.
// A new quotation (F2) opens the sales document as a quotation with no customer.
#include "sales/Ventas_Gest_Ventas.h"

class TfrmVentas_Ges_Presupuestos : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmVentas_Ges_Presupuestos(QWidget* owner = nullptr);

  void FormCreate() override;
  void btnAltaClick() override;
  void Leer();

  TBarraPeriodo filtros;
  QComboBox *&cmbMes = filtros.cmbMes, *&cmbAno = filtros.cmbAno, *&cmbEmpleado = filtros.cmbEmpleado;
  QLineEdit *&txtCliente = filtros.txtCliente, *&txtVenta = filtros.txtNumero;

 private:
  void Parametros();
  bool creando_ = true;
};
