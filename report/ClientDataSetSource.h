#pragma once
// The client dataset as a report data source, under the name a template uses ("fdsReport").
// The dataset's own cursor is moved; a nested detail follows its master's row by itself.
#include "dataset/ClientDataSet.h"
#include "report/DataSource.h"

class TfrxClientDataSetSource : public TfrxDataSource {
 public:
  TfrxClientDataSetSource(QString nombre, TClientDataSet* ds) : nombre_(std::move(nombre)), ds_(ds) {}
  QString Nombre() const override { return nombre_; }
  QStringList Campos() const override {
    QStringList c;
    for (int i = 0; i < ds_->FieldCount(); ++i) c << ds_->Fields(i)->FieldName();
    return c;
  }
  int NumFilas() const override { return ds_->RecordCount(); }
  void First() override { ds_->First(); }
  void Next() override { ds_->Next(); }
  bool Eof() const override { return ds_->Eof(); }
  QVariant Valor(const QString& campo) const override {
    TField* f = ds_->FindField(campo);
    if (!f) {
      for (int i = 0; i < ds_->FieldCount() && !f; ++i)
        if (ds_->Fields(i)->FieldName().compare(campo, Qt::CaseInsensitive) == 0) f = ds_->Fields(i);
    }
    return (!f || f->IsNull()) ? QVariant() : f->Value();
  }

 private:
  QString nombre_;
  TClientDataSet* ds_;
};
