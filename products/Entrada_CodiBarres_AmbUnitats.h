#pragma once
// The dialog a scanner types into: a product code and a number of units. Scanners act as
// keyboards and end with Enter, so Enter in the code accepts.
#include <QDialog>

class QLineEdit;

class TfrmEntrada_CodiBarres_AmbUnitats : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEntrada_CodiBarres_AmbUnitats(QWidget* owner = nullptr);

  // Shows the dialog modally. True when accepted with a code; the code comes back in upper
  // case. Units below 1 are refused while the dialog is open, so an accepted code always
  // comes with 1 or more; `unidades` is filled also when cancelled.
  static bool DemanarCodiBarres(QString& codigo, int& unidades);

  // The units typed, or 0 when the box holds no whole number.
  int Unidades() const;

  QLineEdit* txtDada;
  QLineEdit* txtUnitats;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Aceptar();
};
