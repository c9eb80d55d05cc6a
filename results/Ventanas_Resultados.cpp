#include "results/Ventanas_Resultados.h"

#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion_Ficha.h"
#include "results/Cajas.h"
#include "results/Entidades.h"

void RegistrarVentanasResultados() {
  RegistrarApertura(QStringLiteral("actResCajas_Gestion"), [] { TfrmGestion::MostrarGestion<TfrmCaja_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEntidades_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmEntidades_Gestion>(nullptr); });
  // The record-history viewers open a bank (their form 31) by this name.
  RegistrarFicha(QStringLiteral("TfrmEntidades"), TfrmFicha::Apertura<TfrmEntidades>());
}
