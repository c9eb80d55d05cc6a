#pragma once
// The about box: the database's version (not the program's) and the date of the price lists.
#include <QDialog>

class QLabel;
class TConfiguracion;

class TfrmAcercaDe : public QDialog {
  Q_OBJECT
 public:
  // Reads the numbers from CONFIG, the settings row as the data module holds it.
  explicit TfrmAcercaDe(const TConfiguracion& config);
  // Shown modally with no owner, centred on the main window.
  static void Mostrar();

  QLabel* lblVersion;
  QLabel* lblTarifas;
};
