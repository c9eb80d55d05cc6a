#pragma once
// What the sale, quotation and invoice lists share: the toolbar's filter bar of month, year,
// employee, customer and number, and the list over it that reads its query again with the
// bar's values and captions its columns.
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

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
  // The conditions on DESDE, HASTA, EPL_ID and CLIENTE of a query of VT_VENTAS V with its
  // customer C, as AsignarParametros sets them.
  static QString CondicionesVentas();
  // The customer text that stands for "any customer" in the sale and quotation queries.
  static QString SinCliente();
};

// The years of the sale and quotation lists: this year down to 1990.
QList<int> AnosListasVentas();

// A list filtered by the bar. It is created with its bar chosen on today's month and its
// parameters set; a change of month, year or employee reads it again. Until its FormCreate
// calls PrimeraLectura, nothing reads it but the base list's own first opening.
class TfrmListaPeriodo : public TfrmGestion {
  Q_OBJECT
 public:
  // Reads the list again with the filters shown.
  void Leer();

  TBarraPeriodo filtros;
  QComboBox *&cmbMes = filtros.cmbMes, *&cmbAno = filtros.cmbAno, *&cmbEmpleado = filtros.cmbEmpleado;
  QLineEdit*& txtCliente = filtros.txtCliente;

 protected:
  using TfrmGestion::TfrmGestion;

  // From the derived constructor, once its query is set: the bar on the toolbar, as
  // TBarraPeriodo::Crear, today's month chosen and the parameters handed to the query.
  void CrearFiltros(const char* nombreNumero, const QString& etiquetaNumero, const QList<int>& anos,
                    bool numeroEntero, bool agruparAnos);
  // The query's parameters from the filters; the bar's own by default.
  virtual void Parametros();
  // A box of the bar that reads the list again on `senal` (textChanged, editingFinished).
  template <class Senal> void LeerAl(QLineEdit* caja, Senal senal) {
    connect(caja, senal, this, &TfrmListaPeriodo::LeerProtegido);
  }
  // The captions of the query's columns (a column the query lacks is passed over) and the
  // columns left out of the grid.
  void Rotular(std::initializer_list<std::pair<const char*, QString>> rotulos,
               std::initializer_list<const char*> ocultas);
  // The sale and quotation lists' columns: the number captioned `numero`, the count `cuenta`
  // under it, the amounts summed when `totales`; the keys, month, year and `ocultas` hidden.
  void RotularVentas(const QString& numero, const QString& cuenta, std::initializer_list<const char*> ocultas,
                     bool totales);
  // The end of FormCreate: from now on the filters read the list, and it is read.
  void PrimeraLectura();

 private:
  void LeerProtegido();
  bool creando_ = true;
};

// The query of the sale and quotation lists: their common columns and `propias`, the customer,
// employee, shop and sale type joined, the rows that meet `condiciones`, the newest first.
QString ConsultaListaVentas(const char* propias, const QString& condiciones);
