#pragma once
// The e-mail window: a list (no stored mail yet, so it stays empty) whose new button opens the
// composer.
#include "frame/forms/Gestion.h"

class TfrmEmails_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmEmails_Gestion(QWidget* owner = nullptr);
};
