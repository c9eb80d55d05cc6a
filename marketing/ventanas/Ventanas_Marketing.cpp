/*
 * Connects the marketing windows and services to the rest of the program without the callers
 * having to include their headers. RegistrarVentanasMarketing fills the function slots of
 * Servicios().Marketing and registers openers under action names and cards under class names.
 * Nothing is opened or created during registration: each lambda does its work when it is called.
 * The lambdas capture nothing, so they depend on no object that could disappear before then.
 */
#include "marketing/ventanas/Ventanas_Marketing.h"

#include "frame/data/Aperturas.h"
#include "frame/forms/Marco.h"
#include "marketing/Promocion_Data.h"
#include "marketing/ventanas/EMails_Gestion.h"
#include "marketing/ventanas/EMails_Nuevo.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Carta.h"
#include "marketing/ventanas/Mailings_CartaFormato.h"
#include "marketing/ventanas/Mailings_ControlesLC.h"
#include "marketing/ventanas/Mailings_ControlesOptometricos.h"
#include "marketing/ventanas/Mailings_Gestion.h"
#include "marketing/ventanas/Promocion_Imprimir.h"
#include "marketing/ventanas/Promocion_Personalizada.h"
#include "marketing/ventanas/SMS_Envio.h"
#include "marketing/ventanas/SMS_Historico.h"

void RegistrarVentanasMarketing() {
  // The result can be nullptr, when no SMS account is configured, so callers must check it before
  // using the window.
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
  RegistrarApertura(QStringLiteral("actProdPromo_Personalizada"), [] {
    // VentanaPrincipal() is evaluated when the action runs, not at registration, so the main
    // window need not exist yet.
    TfrmGestion::MostrarGestion<TfrmPromocion_Personalizada_Gestion>(VentanaPrincipal());
  });
  // The card is found by this string, which the compiler does not check: renaming the class means
  // changing it here and wherever the name is used to open it.
  RegistrarFicha(QStringLiteral("TfrmPromocion_Personalizada"), TfrmFicha::Apertura<TfrmPromocion_Personalizada>());
  Servicios().Marketing.ImprimirPromocion = [](const QVariant& idVale, const QVariant& idMailing,
                                               const QVariant& idPromocion) {
    // Inside the lambda the name means the free function, not the slot of the same name being
    // assigned.
    ImprimirPromocion(nullptr, idVale, idMailing, idPromocion);
  };
  Servicios().Marketing.CrearPromocionCliente = [](qint64 idCliente, qint64 idPromocion, bool imprimir) {
    dmPromocion_Data().CrearPromocionCliente(idCliente, idPromocion, imprimir);
  };
  Servicios().Marketing.CrearPromocionVenta = [](qint64 idVenta, qint64 idCliente, qint64 idPromocion,
                                                 const QDate& fechaVenta, const QVariant& importeVenta, bool imprimir) {
    // The slot takes the amount as a QVariant, and it is converted to money here, before the data
    // module sees it.
    dmPromocion_Data().CrearPromocionVenta(idVenta, idCliente, idPromocion, fechaVenta, VariantAMoneda(importeVenta),
                                           imprimir);
  };
  RegistrarFicha(QStringLiteral("TfrmMailings"), TfrmFicha::Apertura<TfrmMailings>());
  Servicios().Marketing.CreateCarta = [](TField* carta, bool guardarAlSalir) {
    TfrmMailings_Carta::CreateCarta(carta, guardarAlSalir);
  };
  // The format travels by reference, so what the editor changes is the caller's own object; the
  // return value is passed back as it comes.
  Servicios().Marketing.EditarParrafo = [](QWidget* propietario, QTextBlockFormat& parrafo) {
    return TfrmMailings_CartaFormato::EditarParrafo(propietario, parrafo);
  };
  RegistrarApertura(QStringLiteral("actMailings_Otros"),
                    [] { TfrmGestion::MostrarGestion<TfrmMailings_Gestion>(VentanaPrincipal()); });
  RegistrarApertura(QStringLiteral("actMailings_ControlesOptometricos"),
                    [] { TfrmGestion::MostrarGestion<TfrmMailings_ControlesOptometricos>(VentanaPrincipal()); });
  RegistrarApertura(QStringLiteral("actMailings_ControlesLC"),
                    [] { TfrmGestion::MostrarGestion<TfrmMailings_ControlesLC>(VentanaPrincipal()); });
}
