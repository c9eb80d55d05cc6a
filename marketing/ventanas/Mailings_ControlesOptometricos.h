#pragma once
// The eye-test recalls' list ("Gestión de Mailings de Controles de Optometrías").
#include "marketing/ventanas/Mailings_Controles.h"

class TfrmMailings_ControlesOptometricos : public TfrmMailings_Controles {
  Q_OBJECT
 public:
  explicit TfrmMailings_ControlesOptometricos(QWidget* owner);
};
