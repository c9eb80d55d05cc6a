#pragma once
// "Gestión de Facturas": the sales invoices by month, year, shop, employee, customer and
// number, newest first. A locked invoice is not deleted.
#include "sales/Ventas_Gest_Ventas.h"

class TfrmFactura_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmFactura_Gestion(QWidget* owner = nullptr);

  void FormCreate() override;
  void cmbOpticaChange() override;
  void btnEliminarClick() override;
  void Leer();

  TBarraPeriodo filtros;
  QComboBox *&cmbMes = filtros.cmbMes, *&cmbAno = filtros.cmbAno, *&cmbEmpleado = filtros.cmbEmpleado;
  QLineEdit *&txtCliente = filtros.txtCliente, *&txtFactura = filtros.txtNumero;

 private:
  void Parametros();
  bool creando_ = true;
};

// The years of the invoice list: 2100 down to 1900.
QList<int> AnosListaFacturas();
