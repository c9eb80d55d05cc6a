#pragma once
// The technical service's script runner: an SQL script file run by the ibescript tool with the
// database administrator's account; its log is "Script.log".
#include "frame/forms/Ficha.h"

class QFileDialog;
class QPushButton;
class QToolButton;

class TfrmSAT_Scripts : public TfrmFicha {
  Q_OBJECT
 public:
  // Only for the technical-service account; anyone else gets EFicha.
  explicit TfrmSAT_Scripts(QWidget* owner);

  // "Script.log" beside the program when that folder is writable, else in the user's data folder.
  static QString ArchivoLog();

  TWzEdit* txtArchivo;
  QToolButton* btnArchivo;
  QFileDialog* dlgArchivo;
  QPushButton* Button1;

  void Button1Click();

 private:
  void btnArchivoClick();
};
