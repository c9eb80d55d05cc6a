#pragma once
// The sales journal: the current shop's sales of a period one by one with what was collected,
// and the period by sale type, by product family and by payment form; printed through one
// template. And the sales of one employee against everybody's, by family and subfamily.
#include <QMap>
#include <QPointer>

#include "frame/forms/Ficha.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TGridDatos;
class TfrxDesigner;
class TfrxPreview;
class TfrxReport;
class TWzDataAvancat;

class TfrmVentas_Diario : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmVentas_Diario(QWidget* owner);
  void FormCreate() override;
  // Reads the four datasets again for the two dates (skipped while suspended).
  void Buscar();
  void gridDiarioDblClick();
  void btnImprimirClick() override;
  void btnDisenadorClick() override;

  TWzDataAvancat *datDesde, *datHasta;
  TClientDataSet *cdsDiario, *cdsTipos, *cdsFamilias, *cdsFormasPago;
  TGridDatos *gridDiario, *gridTipos, *gridFamilias, *gridFormaPago;
  QPointer<TfrxPreview> Vista;
  QPointer<TfrxDesigner> Disenador;

 private:
  void PrepararInforme(TfrxReport& informe);
  bool suspendido_ = false;
};

class TfrmEmpleado_Ventas : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmEmpleado_Ventas(QWidget* owner);
  void FormCreate() override;
  // The refresh (skipped while suspended).
  void ObrirDades();
  void gridFamilias_EmpleadoClick();
  void gridFamilias_TotalesClick();

  QComboBox *cmbOptica, *cmbEmpleado;
  TWzDataAvancat *datDesde, *datHasta;
  QCheckBox* chkConDirectas;
  TClientDataSet *cdsVentas_Empleado, *cdsVentas_Totales, *cdsDevoluciones_Empleado, *cdsDevoluciones_Totales,
      *cdsFamilias_Empleado, *cdsFamilias_Totales, *cdsSubFamilias_Empleado, *cdsSubFamilias_Totales;
  TGridDatos *gridFamilias_Empleado, *gridFamilias_Totales, *gridSubFamilias_Empleado, *gridSubFamilias_Totales;
  // The header: amount, count and average of the employee, of everybody and the percentages.
  QLineEdit *txtVtas_Empleado_Importe, *txtVtas_Empleado_Cantidad, *txtVtas_Empleado_Medio;
  QLineEdit *txtVtas_Totales_Importe, *txtVtas_Totales_Cantidad, *txtVtas_Totales_Medio;
  QLineEdit *txtPje_Vtas_Importe, *txtPje_Vtas_Cantidad, *txtPje_Vtas_Medio;
  QLineEdit *txtDev_Empleado_Importe, *txtDev_Empleado_Cantidad, *txtDev_Empleado_Medio;
  QLineEdit *txtDev_Totales_Importe, *txtDev_Totales_Cantidad, *txtDev_Totales_Medio;
  QLineEdit *txtPje_Dev_Importe, *txtPje_Dev_Cantidad, *txtPje_Dev_Medio;

 private:
  void Parametros(TClientDataSet* ds, bool empleado, const QVariant& familia = {});
  void CrearDataSets();
  bool suspendido_ = true;
  // The employee's amount per subfamily of the family shown in the totals' subfamily grid.
  QMap<qint64, Money> subfamiliasEmpleado_;
};
