#pragma once
// The history of sent SMS ("Histórico de Envíos por SMS"): the log of one shop or of all over a
// period, in a grid that groups by column. Read only.
#include "frame/forms/Ficha.h"

class TGridDatos;
class TWzDataAvancat;
class TWzLookupComboAvancat;

class TfrmSMS_Historico : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmSMS_Historico(QWidget* owner);
  void FormCreate() override;
  // Reads the log again with the shop and the two dates; "Hasta" includes its whole day.
  void Filtrar();

  TWzLookupComboAvancat* cmbOptica;
  TWzDataAvancat* datDesde;
  TWzDataAvancat* datHasta;
  TClientDataSet* cdsSMS;
  TGridDatos* grdSMS;
};
