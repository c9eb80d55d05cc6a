#pragma once
// The lens supplement card: a supplier's treatment, tint or other extra, with its type and its
// default cost and retail price.
//
//   auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmProveedor_CristalesSuplemento>(owner, alGuardar, nav);
//   f->AsignarProveedor(proveedor);
#include "frame/forms/Ficha.h"

class TfrmProveedor_CristalesSuplemento : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmProveedor_CristalesSuplemento(QWidget* owner);
  // Keeps the supplier and puts it on the row when the row holds another.
  void AsignarProveedor(qint64 prv);
  void cdsDatosAfterInsert() override;

  TWzEditAvancat *txtSuplemento, *txtPVO, *txtPVP;
  TWzLookupComboAvancat* cmbTipo;
  TWzMemoAvancat* memDescripcion;

 private:
  qint64 proveedor_ = 0;
};
