/*
 * Binds the shared recall list to the kControlOptometrico kind; only that kind, the title and the
 * object name are set here.
 */
#include "marketing/ventanas/Mailings_ControlesOptometricos.h"

#include "frame/data/Traduccion.h"
#include "marketing/Mailings_Seleccion.h"

TfrmMailings_ControlesOptometricos::TfrmMailings_ControlesOptometricos(QWidget* owner)
    : TfrmMailings_Controles(owner, Mailings::kControlOptometrico) {
  setWindowTitle(_("Gestión de Mailings de Controles de Optometrías"));
  setObjectName(QStringLiteral("frmMailings_ControlesOptometricos"));
}
