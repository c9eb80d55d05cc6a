#include "frame/admin/Ventanas_Marco.h"

#include "frame/admin/CP_Callejero.h"
#include "frame/admin/CP_Poblaciones.h"
#include "frame/admin/CP_Provincias.h"
#include "frame/admin/DatosOptica.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion.h"

void RegistrarVentanasMarco() {
  RegistrarApertura(QStringLiteral("actAux_DatosOptica"), [] { TfrmGestion::MostrarGestion<TfrmDatosOptica_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Provincias"), [] { TfrmGestion::MostrarGestion<TfrmCP_Provincias_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Poblaciones"), [] { TfrmGestion::MostrarGestion<TfrmCP_Poblaciones_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Callejero"), [] { TfrmGestion::MostrarGestion<TfrmCP_Callejero_Gestion>(nullptr); });
}
