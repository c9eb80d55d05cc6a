#pragma once
// "Gestión de Stocks": the units and the sale and purchase value each supplier and brand holds at
// a date, filtered by the technical attributes of one product group per page; a row opens the
// products behind it (TfrmProductos_GestionStock_Detallado). One per main window.
#include <QHash>
#include <QVariant>

#include "frame/forms/Gestion.h"
#include "products/Productos_GestionStock_Parametros.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTimer;
class TWzDataAvancat;

class TfrmProductos_GestionStock : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_GestionStock(QWidget* owner = nullptr);

  // Reads the query again for what the shown page's controls hold (skipped while the window
  // sets its controls).
  void Refrescar();
  // A range field's text as a parameter: empty is no value; nullopt when it is no number.
  static std::optional<QVariant> ParametroEntero(const QString& texto) { return StockConsulta::ParametroEntero(texto); }
  static std::optional<QVariant> ParametroDecimal(const QString& texto) { return StockConsulta::ParametroDecimal(texto); }
  // What the controls hold now.
  StockConsulta::TFiltroStock Filtro() const;
  // Opens the products of the current row; nothing without rows.
  void AbrirDetalle();

  void FormCreate() override;
  void cmbOpticaChange() override;
  void btnEditarClick() override;
  void gridResultatsDblClick() override;
  void btnImprimirClick() override;

  TWzDataAvancat* datFecha;
  QTabWidget* pgcGrupos;
  std::array<QComboBox*, 5> cmbCategoria{};
  QComboBox *cmbSexo, *cmbMaterialMontura, *cmbMaterialCristal;
  QGroupBox *grpPrecioMonturas, *grpPrecioOtros;
  QCheckBox *chkPrecioMonturas, *chkPrecioOtros;
  // The range fields by the names of StockConsulta::CamposRango ("txt" + name as object name).
  QHash<QString, QLineEdit*> Rangos;
  // Waits for the typing to pause before reading.
  QTimer* tmrRecarga;
  TClientDataSet* cdsDetalle;
  // Whether the session's employee sees cost prices (read once, at opening).
  bool VerCostes() const { return verCostes_; }
  // How many times the query was read (the tests count the reloads).
  int Lecturas() const { return lecturas_; }

 private:
  QWidget* CrearPagina(int pagina);
  void TituloPrecio(QGroupBox* g, bool venta);
  bool suprimir_ = true;
  bool verCostes_ = false;
  int lecturas_ = 0;
  StockConsulta::TParametros ultimos_;
};
