/*
 * Derives a window class from TfrmGestion, adding just Qt's meta-object.
 */
#pragma once
#include "frame/forms/Gestion.h"

class TfrmLista : public TfrmGestion {
  Q_OBJECT
};
