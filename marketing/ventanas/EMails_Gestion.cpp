/*
 * Ties the e-mail list window to the composer: its record factory uses nothing from the opening
 * request but the owner.
 */
#include "marketing/ventanas/EMails_Gestion.h"

#include "frame/data/Traduccion.h"
#include "marketing/ventanas/EMails_Nuevo.h"

TfrmEmails_Gestion::TfrmEmails_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(QStringLiteral("frmEmails_Gestion"));
  setWindowTitle(_("Correos Electrónicos"));
  ClaseFicha = [](const TAperturaFicha& a) -> QWidget* { return TfrmEMails_Nuevo::CreateNuevo(a.propietario); };
}
