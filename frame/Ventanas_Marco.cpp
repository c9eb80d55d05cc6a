/*
 * Pairs four action names with functions that open a management window; the MostrarGestion call,
 * with its null argument, sits inside the lambda, so a window's class is not touched until its
 * function is called.
 */
#include "frame/Ventanas_Marco.h"

#include "frame/Aperturas.h"
#include "frame/CP_Callejero.h"
#include "frame/CP_Poblaciones.h"
#include "frame/CP_Provincias.h"
#include "frame/DatosOptica.h"
#include "frame/Gestion.h"

void RegistrarVentanasMarco() {
  RegistrarApertura(QStringLiteral("actAux_DatosOptica"), [] { TfrmGestion::MostrarGestion<TfrmDatosOptica_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Provincias"), [] { TfrmGestion::MostrarGestion<TfrmCP_Provincias_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Poblaciones"), [] { TfrmGestion::MostrarGestion<TfrmCP_Poblaciones_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Callejero"), [] { TfrmGestion::MostrarGestion<TfrmCP_Callejero_Gestion>(nullptr); });
}
