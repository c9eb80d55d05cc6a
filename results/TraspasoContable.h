#pragma once
// The accounting export window: a period and a shop, the journal they make in the grid, and the
// three ways of handing it to the accounting program (CSV, Eurowin text, ContaPlus tables).
// Nothing is written to the database; each export reads the period again.
#include <vector>

#include "frame/forms/Gestion.h"
#include "results/core/TraspasoContable_Asientos.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TWzDataAvancat;

class TfrmTraspasoContable : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmTraspasoContable(QWidget* owner = nullptr);
  ~TfrmTraspasoContable() override;
  // A new window each time the action runs.
  static TfrmTraspasoContable* Crear();

  void FormCreate() override;
  // Builds the journal of the period; false (the user told why) when it could not.
  bool GenerarAsientos();
  void btnTraspas_ExcelClick();
  void btnTraspas_EuroWinClick();
  void btnTraspas_ContaPlusClick();

  TClientDataSet* cdsAsientos;
  const std::vector<Contabilidad::TLinea>& Lineas() const { return lineas_; }
  TWzDataAvancat *datDesde, *datHasta;
  QTabWidget* tabTraspaso;
  QLineEdit *txtArchivo_Excel, *txtArchivo_Eurowin, *txtCarpeta_ContaPlus;
  QPushButton *btnTraspas_Excel, *btnTraspas_EuroWin, *btnTraspas_ContaPlus;
  QLabel* lblAtencion;

 private:
  std::vector<Contabilidad::TLinea> lineas_;
};
