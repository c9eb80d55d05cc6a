#pragma once
// The decision cubes of the sales and of the purchases: the lines of a period, filtered by shop,
// family, category, supplier and brand, arranged in a pivot the user lays out; exported as shown
// to a workbook or as rows to CSV.
#include <QComboBox>
#include <functional>

#include "frame/forms/Ficha.h"

class QCheckBox;
class QFileDialog;
class QToolButton;
class TVistaPivote;
class TWzDataAvancat;

// A combo that prepares its list just before it drops down.
class TComboDesplegable : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  std::function<void()> AntesDeDesplegar;
  void showPopup() override;
};

class TfrmCuboBase : public TfrmFicha {
  Q_OBJECT
 public:
  // The family button down (1 frames ... 5 others); 0 when none is.
  int FamiliaElegida() const;
  void btnGenerarClick();
  void btnExportarExcelClick();
  // The cube's rows to CSV, with the labels as header.
  void ExportarDatos();
  void cmbSubgrupoDropDown();
  void cmbProveidorDropDown();
  void cmbMarcaDropDown();

  QComboBox* cmbOptica;
  TWzDataAvancat *datDesde, *datHasta;
  QToolButton *btnMonturas, *btnCristales, *btnLentillas, *btnAudifonos, *btnOtros;
  TComboDesplegable *cmbSubgrupo, *cmbProveidor, *cmbMarca;
  QToolButton *btnGenerar, *btnExportarExcel, *btnDatos;
  TClientDataSet* cdsCubo;
  TVistaPivote* Pivote;
  // The clones of the data module's lists the three combos offer.
  TClientDataSet *cdsSubgrupos, *cdsProveedores, *cdsMarcas;

 protected:
  TfrmCuboBase(QWidget* owner, const QString& titulo, const QString& fecha);
  virtual void Parametros() = 0;
  virtual void DisposicionInicial() = 0;
  // Labels of the cube's columns.
  void Etiquetas();
  QFileDialog* Dialogo(const QString& filtro, const QString& sufijo);

 private:
  void Llenar(TComboDesplegable* c, TClientDataSet* lista, const QString& clave, const QString& texto, const QString& vacio);
  QVariant Clave(const QComboBox* c) const;
};

class TfrmCubo_Ventas : public TfrmCuboBase {
  Q_OBJECT
 public:
  explicit TfrmCubo_Ventas(QWidget* owner);
  void btnDatosClick() { ExportarDatos(); }
  QCheckBox* chkIncluirStockActual;

 protected:
  void Parametros() override;
  void DisposicionInicial() override;
};

class TfrmCubo_Compras : public TfrmCuboBase {
  Q_OBJECT
 public:
  explicit TfrmCubo_Compras(QWidget* owner);
  void btnDatosCuboClick() { ExportarDatos(); }

 protected:
  void Parametros() override;
  void DisposicionInicial() override;
};
