#pragma once
// "Facturar Ventas": the sales of a shop still to invoice, ticked to invoice each in an invoice
// of its own, in the chosen series (the credit series for a negative amount), at the sale's
// date or at a fixed one. A window bound to no row:
//
//   TfrmFicha::Create<TfrmVentas_Facturar>(nullptr);
#include <QDate>

#include "frame/forms/Ficha.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TGridDatos;
class TWzDataAvancat;

class TfrmVentas_Facturar : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmVentas_Facturar(QWidget* owner);

  void FormCreate() override;

  // Reads the list again with the filters shown (the ticks are lost).
  void Leer();
  // "Facturado": the invoices of the shop dated within "Desde" and "Hasta".
  void CalcularFacturado();
  void btnFacturarVentaClick();
  void btnFacturarTodasClick();
  void btnVerVentaClick();
  void btnExcelClick();
  // A click on the tick column's header: all unticked when one is ticked, else all ticked.
  void CambiarTodas();

  TClientDataSet* cdsPendientes;
  TGridDatos* gridDatos;
  QComboBox *cmbEmpresa, *cmbFormaPago, *cmbSerie_Facturacion, *cmbSerie_Abonos;
  TWzDataAvancat *txtDesde, *txtHasta, *txtFechaFija;
  QLineEdit *txtCliente, *txtImporte, *txtEmpleado, *txtFacturado;
  QRadioButton *chkPorAbajo, *chkPorArriba, *chkFechaVenta, *chkFechaFija;
  QCheckBox *chkDescartarPendientes, *chkDescartarImportesCero, *chkTickets, *chkVentas;
  QPushButton *btnFacturarVenta, *btnFacturarTodas, *btnVerVenta, *btnExcel;

 private:
  void Parametros();
  void ActualizarBotones();
  void RepintarPie();
  // Invoices the current row's sale; throws what the invoicing throws.
  void FacturarFila();
  bool PuedeFacturar() const;
  void AvisoCorrelatividad();
  bool leyendo_ = true;
};
