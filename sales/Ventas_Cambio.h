#pragma once
// The change to give: the amount to take, what the customer pays with, and the difference.
// Nothing is stored.
#include <QDialog>

#include "dataset/Money.h"

class QLineEdit;
class TWzEditAvancat;

// An amount box of the sales windows reads what is typed as Ventas::LeerImporte does ("1.234,56");
// a text that is no amount is refused at the box with a message and stays there.
void LeerImporteEnCaja(TWzEditAvancat* caja);

class TfrmCambio : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCambio(QWidget* owner = nullptr);
  static void Mostrar(QWidget* owner, Money importe);

  QLineEdit* txtCobro;
  QLineEdit* txtPago;
  QLineEdit* txtCambio;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Calcular();
};
