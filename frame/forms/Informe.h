#pragma once
// The report window: a card without a record of its own that holds a period (from, to), a shop
// filter and one report template, and previews, prints, designs or exports that report.
//
// A derived report, in its constructor:
//   - sets the window title and txtTitol's text,
//   - sets ArchivoInforme (the template's file name inside "Reports" beside the program) and
//     DatosInforme (its main dataset, owned by the window, whose query has the parameters
//     EMP_ID, DESDE and HASTA),
//   - adds its own options inside Opciones() and, when the template uses further datasets,
//     registers their sources in frReport (it owns them);
// overrides FormCreate (calling the base first) to change the period defaults, and AbrirDatos
// (calling the base) to set extra parameters, switch dataset or template by an option, or open
// further datasets. It is created with TfrmFicha::Create<T>(owner).
#include <QDate>
#include <QPointer>
#include <functional>
#include <memory>

#include "frame/forms/Ficha.h"
#include "report/ClientDataSetSource.h"
#include "report/Periodo.h"
#include "report/Report.h"

class QFileDialog;
class QLabel;
class TfrxDesigner;
class TfrxPreview;

// Today as the report windows see it is the service slot Servicios().Marco.HoyInformes.

class TfrmInforme : public TfrmFicha {
  Q_OBJECT

 public:
  // --- state -----------------------------------------------------------------------------------
  // File name of the template inside "Reports" ("Inf_Caja_Diario_Cobros.frf"); may change
  // before each showing.
  QString ArchivoInforme;
  // The report's main dataset (not owned), printed as "fdsReport".
  TClientDataSet* DatosInforme = nullptr;

  // --- components ------------------------------------------------------------------------------
  QLabel* txtTitol;
  QLabel* lblDesde;
  TWzDataAvancat* datDesde;
  // A one-day report hides both; the period is then the start date alone.
  QLabel* lblHasta;
  TWzDataAvancat* datHasta;
  QLabel* lblOptica;
  // The shop, or "(Todas)" (first entry, no key). Only an administrator may change it.
  TWzLookupComboAvancat* cmbOptica;
  TfrxReport frReport;
  QToolButton* btnExportar;
  QFileDialog* dlgExportar;
  // Where a derived report lays out its own options.
  QWidget* Opciones() const { return opciones_; }

  // The windows last opened from here (for their owner and for tests); null once closed.
  QPointer<TfrxPreview> Vista;
  QPointer<TfrxDesigner> Disenador;

  // --- operations ------------------------------------------------------------------------------
  // (Re)opens DatosInforme with the period and the shop. Throws the dataset's error.
  virtual void AbrirDatos();
  // Opens the data, sets the variables Empresa, Desde and Hasta, loads the template and shows
  // the designer (disenar) or the prepared preview. Throws EfrxError or the dataset's error.
  void MostrarInforme(bool disenar);
  // The shop the report runs for (null: every shop) and what the combo shows for it.
  QVariant EmpresaElegida() const;
  QString TextoEmpresa() const;
  // Parameters, variables and period as they are now.
  TDatosPeriodo DatosPeriodo() const;
  // Full path of the template.
  QString RutaInforme() const;

  // --- handlers (overrides call the base first) -----------------------------------------------
  void FormCreate() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  virtual void btnExportarClick();
  // Each object of the report before it is printed: its texts translated, the currency symbol.
  virtual void frReportBeforePrint(TfrxVista& vista);

 protected:
  explicit TfrmInforme(QWidget* owner);

 private:
  void LlenarOpticas();
  // Runs an action of the buttons; a failure is shown and the window stays open.
  void Intentar(const std::function<void()>& accion);
  QWidget* opciones_;
  QVariant opticaElegida_;
  bool todasElegida_ = false;
  std::unique_ptr<TfrxClientDataSetSource> fdsReport_;
};
