#pragma once
// The contact-lens recalls' list ("Controles de Lentes de Contacto").
#include "marketing/ventanas/Mailings_Controles.h"

class TfrmMailings_ControlesLC : public TfrmMailings_Controles {
  Q_OBJECT
 public:
  explicit TfrmMailings_ControlesLC(QWidget* owner);
};
