#pragma once
// A check box bound to a 0/1 field, for the many flags of the customer's record.
#include <QCheckBox>

#include "dataset/ClientDataSet.h"
#include "frame/WzControles.h"

class TWzCheckAvancat : public QCheckBox {
  Q_OBJECT
 public:
  explicit TWzCheckAvancat(const QString& texto, QWidget* parent = nullptr);
  void SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }
  TWzEnlaceCampo* Enlace() const { return enlace_; }

 private:
  TWzEnlaceCampo* enlace_;
  bool mostrando_ = false;
};
