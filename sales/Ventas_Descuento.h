#pragma once
// The sale's discount computed from the final amount the customer is to pay.
#include <QDialog>
#include <optional>

#include "dataset/Money.h"

class QLineEdit;
class QPushButton;

// What a wanted final amount means as a discount of `actual`: the amount taken off and its
// percentage (not rounded). None when `actual` is 0.
struct TDescuentoCalculado {
  double porcentaje = 0;
  Money importe;
};
std::optional<TDescuentoCalculado> DescuentoPorImporteDeseado(Money actual, Money deseado);

class TfrmVentas_Descuento : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVentas_Descuento(QWidget* owner = nullptr);
  // False at once, without a window, when importeActual is 0. Otherwise asks the wanted final
  // amount (preset to importeActual); true when Enter or the save button closed the window
  // with a readable amount, and then the percentage and the amount of the discount are set.
  static bool CalcularDescuento(QWidget* owner, double& porcentaje, Money importeActual, Money& importeDescuento);

  QLineEdit* txtImporteDeseado;
  QPushButton* btnGuardar;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};
