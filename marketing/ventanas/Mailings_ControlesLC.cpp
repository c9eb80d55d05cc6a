/*
 * Binds the shared recall list to the kControlLC kind; only that kind, the title and the object
 * name are set here.
 */
#include "marketing/ventanas/Mailings_ControlesLC.h"

#include "frame/data/Traduccion.h"
#include "marketing/Mailings_Seleccion.h"

TfrmMailings_ControlesLC::TfrmMailings_ControlesLC(QWidget* owner) : TfrmMailings_Controles(owner, Mailings::kControlLC) {
  setWindowTitle(_("Controles de Lentes de Contacto"));
  setObjectName(QStringLiteral("frmMailings_ControlesLC"));
}
