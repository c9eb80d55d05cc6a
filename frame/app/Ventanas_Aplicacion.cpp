/*
 * Registers the opener that AbrirVentana runs for the about-box action.
 */
#include "frame/app/Ventanas_Aplicacion.h"

#include "frame/app/AcercaDe.h"
#include "frame/data/Aperturas.h"

void RegistrarVentanasAplicacion() {
  RegistrarApertura(QStringLiteral("actAyuda_AcercaDe"), [] { TfrmAcercaDe::Mostrar(); });
}
