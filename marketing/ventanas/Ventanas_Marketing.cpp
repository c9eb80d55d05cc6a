#include "marketing/ventanas/Ventanas_Marketing.h"

#include "frame/data/Aperturas.h"
#include "marketing/ventanas/EMails_Gestion.h"
#include "marketing/ventanas/EMails_Nuevo.h"
#include "marketing/ventanas/SMS_Envio.h"
#include "marketing/ventanas/SMS_Historico.h"

void RegistrarVentanasMarketing() {
  Servicios().Marketing.SMS_CreateCliente = [](QWidget* propietario, const QVariant& idCliente,
                                                const QString& texto) -> QWidget* {
    return TfrmSMS::CreateCliente(propietario, idCliente, texto);
  };
  RegistrarApertura(QStringLiteral("actUtiles_SMS_Historico"),
                    [] { TfrmFicha::Create<TfrmSMS_Historico>(nullptr); });
  Servicios().Marketing.EMails_CreateDestinatario = [](QWidget* propietario, const QString& destinatario) -> QWidget* {
    return TfrmEMails_Nuevo::CreateDestinatario(propietario, destinatario);
  };
  RegistrarApertura(QStringLiteral("actUtiles_CorreoElectronico"),
                    [] { TfrmGestion::MostrarGestion<TfrmEmails_Gestion>(nullptr); });
}
