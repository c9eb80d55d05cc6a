#pragma once
// The sales statistics: the two-year comparison, the two-year statistics by product, supplier,
// brand and seller, the daily statistics of one seller and the months' sales against their
// collections. Each shows a grid, a chart and prints both through its template; the chart
// goes to the report as the picture variable "Grafic".
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "frame/forms/Ficha.h"

class QChartView;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TGridDatos;
class TfrxPreview;
class TfrxReport;
class TWzDataAvancat;

// Today as the statistics see it (the report windows' today).
QDate HoyEstadisticas();

// The shop and employee selectors of the sales windows ("cmbOptica", "cmbEmpleado"): "(Todas)"
// and the active shops, "(Todos)" and the employees, with the first item current.
QComboBox* ComboOpticasVentas(QWidget* padre);
QComboBox* ComboEmpleadosVentas(QWidget* padre);

// A column of a sales grid: its field, caption and display format (empty: the field's own).
struct TColumnaVentas {
  const char* campo;
  QString titulo;
  QString formato;
};
// Every field of the dataset hidden but those given, which show with their captions and
// formats; then the grid shows the dataset and totals the fields of `sumas` in its footer.
void MostrarEnRejilla(TGridDatos* grid, TClientDataSet* ds, const std::vector<TColumnaVentas>& columnas,
                      std::initializer_list<const char*> sumas = {});

class TfrmEstadisticaBase : public TfrmFicha {
  Q_OBJECT
 public:
  void btnImprimirClick() override;
  // The chart drawn at 640 × 360 without its border, as the report gets it.
  QImage ImagenGrafico();

  TClientDataSet* cdsEstadistica;
  TGridDatos* gridEstadistica;
  QChartView* chrtGrafic;
  QComboBox* cmbOptica;
  QPointer<TfrxPreview> Vista;

 protected:
  explicit TfrmEstadisticaBase(QWidget* owner);
  // "(Todas)" and the active shops, set to the current shop, enabled for administrators.
  QComboBox* CrearComboOptica(QWidget* padre);
  // 2100 down to 1900 with the thousands dot.
  QComboBox* CrearComboAno(QWidget* padre, const QString& nombre);
  // "(Todos)" and the employees.
  QComboBox* CrearComboEmpleado(QWidget* padre);
  // The filter row of the two-year windows: the shop, the first year and the second year.
  QHBoxLayout* CrearFiltrosAnos(QComboBox*& ano1, QComboBox*& ano2);
  // Both years chosen without a refresh in between.
  void ElegirAnos(QComboBox* ano1, int primero, QComboBox* ano2, int segundo);
  // The two years' sales and profits by month (MES_NUMERO), each series named with its year.
  void DibujarGraficoAnos(const QComboBox* ano1, const QComboBox* ano2, bool barras);
  static int Ano(const QComboBox* c);
  static void ElegirAno(QComboBox* c, int ano);
  // The key of the combo's item; null for the first one ("(Todas)", "(Todos)").
  static QVariant Clave(const QComboBox* c);
  // Series over the x field: (field, legend) pairs, lines or bars.
  void DibujarGrafico(const QString& campoX, const QStringList& campos, const QStringList& nombres, bool barras);
  virtual QString Plantilla() const = 0;
  virtual void VariablesInforme(TfrxReport& informe) = 0;
  virtual void DibujarGrafico() = 0;
  // Connects the change signal of a combo to the refresh (skipped while suspended).
  void AlCambiar(QComboBox* c, std::function<void()> refresco);
  bool suspendido_ = false;
};

// Two years month by month, with the year-to-date totals.
class TfrmEstadistica_Ventas : public TfrmEstadisticaBase {
  Q_OBJECT
 public:
  explicit TfrmEstadistica_Ventas(QWidget* owner);
  void FormCreate() override;
  void RefrescarDades();
  // The two difference cells: white on red below zero, black on lime otherwise.
  void ColorearDiferencia(int fila, int columna, QColor& fondo, QColor& texto) const;

  QComboBox *cmbAno1, *cmbAno2;
  QLineEdit *txtVentasAFecha_1, *txtVentasAFecha_2, *txtPorcentaje;
  QLabel* lblAFecha;

 protected:
  QString Plantilla() const override { return QStringLiteral("Estadisticas_Ventas.frf"); }
  void VariablesInforme(TfrxReport& informe) override;
  void DibujarGrafico() override;
};

// Two years filtered by product line, category, supplier, brand, product and seller.
class TfrmEstadistica : public TfrmEstadisticaBase {
  Q_OBJECT
 public:
  explicit TfrmEstadistica(QWidget* owner);
  void FormCreate() override;
  void cmbAreaComercioClick();
  void btnBuscarProveedorClick();
  void btnBuscarMarcaClick();
  void btnBuscarProductoClick();
  void btnResultadosClick();

  QComboBox *cmbAno1, *cmbAno2, *cmbAreaComercio, *cmbCategoria, *cmbEmpleado;
  QLineEdit *txtProveedor, *txtMarca, *txtProducto;
  QPushButton *btnBuscarProveedor, *btnBuscarMarca, *btnBuscarProducto, *btnResultados;
  // The chosen keys; 0: no filter.
  qint64 TagProveedor = 0, TagMarca = 0, TagProducto = 0;

 protected:
  QString Plantilla() const override { return QStringLiteral("Estadisticas_Proveedores.frf"); }
  void VariablesInforme(TfrxReport& informe) override;
  void DibujarGrafico() override;
};

// One seller's (or everybody's) sales day by day over a period.
class TfrmEsadisticas_Ventas_Mensuales : public TfrmEstadisticaBase {
  Q_OBJECT
 public:
  explicit TfrmEsadisticas_Ventas_Mensuales(QWidget* owner);
  void FormCreate() override;
  void RefrescarDades();

  TWzDataAvancat *datDesde, *datHasta;
  QComboBox* cmbEmpleado;

 protected:
  QString Plantilla() const override { return QStringLiteral("Estadisticas_Vendedor.frf"); }
  void VariablesInforme(TfrxReport& informe) override;
  void DibujarGrafico() override;
};

// Two years' sales against their collections, month by month.
class TfrmEstadistica_Ventas_Cobros : public TfrmEstadisticaBase {
  Q_OBJECT
 public:
  explicit TfrmEstadistica_Ventas_Cobros(QWidget* owner);
  void FormCreate() override;
  void RefrescarDatos();

  QComboBox *cmbAno1, *cmbAno2;

 protected:
  QString Plantilla() const override { return QStringLiteral("Estadisticas_Ventas_Cobros.frf"); }
  void VariablesInforme(TfrxReport& informe) override;
  void DibujarGrafico() override;
};
