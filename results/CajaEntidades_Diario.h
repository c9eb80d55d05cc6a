#pragma once
// The movements of one bank account (or all) with one payment form (or all) on one day.
#include "results/Caja_Diario.h"

class TfrmCajaEntidades_Diario : public TfrmDiarioBase {
  Q_OBJECT
 public:
  explicit TfrmCajaEntidades_Diario(QWidget* owner);
  static TfrmCajaEntidades_Diario* CreateDiario(QWidget* owner, const QVariant& cuenta, const QString& nombreCuenta,
                                                const QVariant& formaPago, const QString& nombreFormaPago, QDate dia,
                                                const QVariant& optica, const QString& nombreOptica,
                                                std::function<void()> alRefrescar);
  QLineEdit* txtFormaPago;
};
