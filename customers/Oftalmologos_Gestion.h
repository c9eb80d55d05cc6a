#pragma once
// The list of ophthalmologists and collaborators: a cursor of its own over the data module's
// cached list, without the hidden rows.
#include "frame/forms/Gestion.h"

class TfrmOftalmologos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmOftalmologos_Gestion(QWidget* owner);
  ~TfrmOftalmologos_Gestion() override;
  void FormCreate() override;
  // The cached list is read again: the pick lists of the examinations and sales see the change.
  void FichaGuardada(const QVariant& id) override;

 private:
  TClientDataSet* cdsTipos_;  // 1: "Oftalmólogo", 0: "Colaborador"
};
