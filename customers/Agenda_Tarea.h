#pragma once
// The task card: one task of the agenda. It shows only a task the logged employee may see
// (their own, or their shop's not private), however it is opened.
#include "frame/forms/Ficha.h"

class TfrmAgenda_Tarea : public TfrmFicha {
  Q_OBJECT
 public:
  TWzEditAvancat* txtAsunto;
  TWzDataAvancat *dtpInicio, *dtpVencimiento;
  TWzMemoAvancat* memTarea;
  TWzLookupComboAvancat* cmbResponsable;
  TWzCheckAvancat* chkPrivado;

  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;

 protected:
  explicit TfrmAgenda_Tarea(QWidget* owner);
  friend class TfrmFicha;
};
