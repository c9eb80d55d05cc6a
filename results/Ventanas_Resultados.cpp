#include "results/Ventanas_Resultados.h"

#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion_Ficha.h"
#include "results/CajaEntidades_DiarioMayor.h"
#include "results/Caja_DiarioMayor.h"
#include "results/Cajas.h"
#include "results/Entidades.h"

void RegistrarVentanasResultados() {
  RegistrarApertura(QStringLiteral("actResCajas_Gestion"), [] { TfrmGestion::MostrarGestion<TfrmCaja_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEntidades_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmEntidades_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResCajas_Diario"), [] { TfrmFicha::Create<TfrmCaja_DiarioMayor>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEntidades_Movimientos"),
                    [] { TfrmFicha::Create<TfrmCajaEntidades_DiarioMayor>(nullptr); });
  // The record-history viewers open a bank (their form 31) by this name.
  RegistrarFicha(QStringLiteral("TfrmEntidades"), TfrmFicha::Apertura<TfrmEntidades>());
}
