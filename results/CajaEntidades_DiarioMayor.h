#pragma once
// The monthly ledger of any account, shop and payment form, without closing.
#include "results/Caja_DiarioMayor.h"

class TfrmCajaEntidades_DiarioMayor : public TfrmDiarioMayorBase {
  Q_OBJECT
 public:
  explicit TfrmCajaEntidades_DiarioMayor(QWidget* owner);
  void FormCreate() override;
  void RefrescarDades() override;
  void btnDiarioClick() override;

  QComboBox* cmbFormaPago;
  QComboBox* cmbEmpresa;

 protected:
  QString Plantilla() const override { return QStringLiteral("Banco_DiarioMayor.frf"); }
  QString EmpresaInforme() const override;
};
