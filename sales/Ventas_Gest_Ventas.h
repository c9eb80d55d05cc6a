#pragma once
// "Gestión de Ventas": the sales by month, year, shop, employee, customer and number; a number
// typed finds that document whatever the other filters say. Its delete cancels the sale
// (VTA_Anular). The filter bar is shared with the quotation and invoice lists.
#include <QList>

#include "frame/forms/Gestion.h"
#include "sales/core/Periodo.h"

class QComboBox;
class QLineEdit;
class TClientDataSet;

// Month, year, employee, customer and number boxes of a sales list's toolbar. The year items
// carry their year (0: "(Todos)"), the employee items their key (null: "(Todos)"); the month is
// disabled while the year is "(Todos)", which then lists every date.
struct TBarraPeriodo {
  QComboBox *cmbMes = nullptr, *cmbAno = nullptr, *cmbEmpleado = nullptr;
  QLineEdit *txtCliente = nullptr, *txtNumero = nullptr;

  // anos: the years offered after "(Todos)", in order ("2.100" with agruparAnos). numeroEntero:
  // the number box takes digits only.
  void Crear(QWidget* barra, const char* nombreNumero, const QString& etiquetaNumero, const QList<int>& anos,
             bool numeroEntero, bool agruparAnos);
  Ventas::TPeriodoLista Periodo() const;
  // The month and year of today chosen, without a reading.
  void ElegirHoy();
  // The sale and quotation queries' parameters from the boxes: VTA_ID and EPL_ID (-1: any),
  // DESDE and HASTA, CLIENTE (SinCliente(): any).
  void AsignarParametros(TClientDataSet& ds) const;
  // The customer text that stands for "any customer" in the sale and quotation queries.
  static QString SinCliente();
};

class TfrmVentas_Gest_Ventas : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmVentas_Gest_Ventas(QWidget* owner = nullptr);

  void FormCreate() override;
  void cmbOpticaChange() override;
  // Cancels the current sale (F4).
  void btnEliminarClick() override;
  // Reads the list again with the filters shown.
  void Leer();

  TBarraPeriodo filtros;
  QComboBox *&cmbMes = filtros.cmbMes, *&cmbAno = filtros.cmbAno, *&cmbEmpleado = filtros.cmbEmpleado;
  QLineEdit *&txtCliente = filtros.txtCliente, *&txtVenta = filtros.txtNumero;

 private:
  void Parametros();
  bool creando_ = true;
};

// The years of the sale and quotation lists: this year down to 1990.
QList<int> AnosListasVentas();
