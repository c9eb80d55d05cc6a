#pragma once
// The technical service's SQL console: runs a typed statement on the program's connection and
// shows its rows.
#include "frame/forms/Ficha.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TGridDatos;

class TfrmSAT_Consultas : public TfrmFicha {
  Q_OBJECT
 public:
  // Only for the technical-service account; anyone else gets EFicha.
  explicit TfrmSAT_Consultas(QWidget* owner);

  QPlainTextEdit* txtSentencia;
  QCheckBox* chkSinResultado;
  QPushButton* btnEjecutar;
  QLabel* lblOK;
  TGridDatos* gridResultado;
  TClientDataSet* cdsConsulta;
  QToolButton* btnExcel;
  QFileDialog* dlgExcel;

  void btnEjecutarClick();
  void btnExcelClick();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* e) override;
};
