/*
 * Derives a final window class from TfrmFicha, adding just Qt's meta-object.
 */
#pragma once
#include "frame/forms/Ficha.h"

class TfrmClientes final : public TfrmFicha {
  Q_OBJECT
};
