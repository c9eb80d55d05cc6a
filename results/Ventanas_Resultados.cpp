/*
 * Ties the names of actions and record cards to the code that opens the matching results windows.
 * RegistrarVentanasResultados makes three kinds of entry: RegistrarApertura pairs an action name
 * with a lambda that opens a window, RegistrarFicha pairs a class name with a factory for a card,
 * and Servicios().Resultados receives two functions for the till cards. The lambdas hold just the
 * opening call, so a window is built when its lambda runs, not while it is being registered. The
 * keys are plain strings, so the compiler cannot tell when a key here and the one its caller uses
 * drift apart.
 */
#include "results/Ventanas_Resultados.h"

#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion_Ficha.h"
#include "results/CajaEntidades_DiarioMayor.h"
#include "results/CajaEntidades_Transferencias.h"
#include "results/CajaEntidades_Transferencias_Gestion.h"
#include "results/CajasEntidades_ES.h"
#include "results/CajasEntidades_ES_Gestion.h"
#include "results/Caja_DiarioMayor.h"
#include "results/Cajas.h"
#include "results/Cubos.h"
#include "results/Entidades.h"
#include "results/Estadisticas.h"
#include "results/Previsiones.h"
#include "results/TraspasoContable.h"

#include "results/Informes.h"
#include "results/Ventas_Diario.h"

void RegistrarVentanasResultados() {
  // The window gets no owner widget, because the registered lambda takes no parameters and so has
  // none to pass on.
  RegistrarApertura(QStringLiteral("actResCajas_Gestion"), [] { TfrmGestion::MostrarGestion<TfrmCaja_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEntidades_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmEntidades_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResCajas_Diario"), [] { TfrmFicha::Create<TfrmCaja_DiarioMayor>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEntidades_Movimientos"),
                    [] { TfrmFicha::Create<TfrmCajaEntidades_DiarioMayor>(nullptr); });
  // The record-history viewers open a bank (their form 31) by this name.
  RegistrarFicha(QStringLiteral("TfrmEntidades"), TfrmFicha::Apertura<TfrmEntidades>());

  // Other entries, exits and transfers.
  RegistrarApertura(QStringLiteral("actResCajas_OtrasEntradas"), [] { TfrmCajaEntidades_ES_Gestion::CreateEntradasCaja(); });
  // Entries and exits of the till and of the banks share the class TfrmCajaEntidades_ES_Gestion.
  // The factory called is what sets them apart, so an action name and its factory must be changed
  // together.
  RegistrarApertura(QStringLiteral("actResCajas_OtrasSalidas"), [] { TfrmCajaEntidades_ES_Gestion::CreateSalidasCaja(); });
  RegistrarApertura(QStringLiteral("actResEntidades_OtrasEntradas"),
                    [] { TfrmCajaEntidades_ES_Gestion::CreateEntradasEntidades(); });
  RegistrarApertura(QStringLiteral("actResEntidades_OtrasSalidas"),
                    [] { TfrmCajaEntidades_ES_Gestion::CreateSalidasEntidades(); });
  // One list class serves both transfer actions as well, with a factory for the till and another
  // for the banks.
  RegistrarApertura(QStringLiteral("actResCajas_Transferencias"),
                    [] { TfrmCajaEntidades_Transferencias_Gestion::CreateTransferenciasCaja(); });
  RegistrarApertura(QStringLiteral("actRestEntidades_Transferencias"),
                    [] { TfrmCajaEntidades_Transferencias_Gestion::CreateTransferenciasEntidades(); });
  // Callers reach the till card through this slot and need just the types in its signature, not
  // the header of TfrmCajasEntidades_ES. It is assigned here, so this function has to run before a
  // caller relies on it.
  Servicios().Resultados.CreateEntradaCaja = [](QWidget* propietario, const QVariant& cuenta, std::function<void()> alGuardar,
                                                TClientDataSet* navegacion) -> QWidget* {
    return TfrmCajasEntidades_ES::CreateEntradaCaja(propietario, cuenta, std::move(alGuardar), navegacion);
  };
  Servicios().Resultados.CreateSalidaCaja = [](QWidget* propietario, const QVariant& cuenta, std::function<void()> alGuardar,
                                               TClientDataSet* navegacion) -> QWidget* {
    return TfrmCajasEntidades_ES::CreateSalidaCaja(propietario, cuenta, std::move(alGuardar), navegacion);
  };
  // The day views and the history open both cards by key, in no mode.
  RegistrarFicha(QStringLiteral("TfrmCajasEntidades_ES"), TfrmFicha::Apertura<TfrmCajasEntidades_ES>());
  // Cards are keyed by class name, because the caller knows the kind of record and its id, not an
  // action. The sales journal opens TfrmVentas in this way, asking HayFicha first and then filling
  // a TAperturaFicha.
  RegistrarFicha(QStringLiteral("TfrmCajaEntidades_Transferencias"), TfrmFicha::Apertura<TfrmCajaEntidades_Transferencias>());

  // Sales statistics, the sales journal and the sales by employee.
  RegistrarApertura(QStringLiteral("actResEstadisticas_Ventas"), [] { TfrmFicha::Create<TfrmEstadistica_Ventas>(nullptr); });
  // The lambda drops whatever Create returns, so the lifetime of the window is not managed here.
  RegistrarApertura(QStringLiteral("actResEstadisticas"), [] { TfrmFicha::Create<TfrmEstadistica>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEstadisticas_Ventas_Mensuales"),
                    [] { TfrmFicha::Create<TfrmEsadisticas_Ventas_Mensuales>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEstadisticas_Ventas_Cobros"),
                    [] { TfrmFicha::Create<TfrmEstadistica_Ventas_Cobros>(nullptr); });
  RegistrarApertura(QStringLiteral("actResultados_DiarioVentas"), [] { TfrmFicha::Create<TfrmVentas_Diario>(nullptr); });
  RegistrarApertura(QStringLiteral("actResEstadisticas_Ventas_Vendedor"),
                    [] { TfrmFicha::Create<TfrmEmpleado_Ventas>(nullptr); });
  // The decision cubes.
  RegistrarApertura(QStringLiteral("actResultadosCubo_Ventas"), [] { TfrmFicha::Create<TfrmCubo_Ventas>(nullptr); });
  RegistrarApertura(QStringLiteral("actResultadosCubo_Compras"), [] { TfrmFicha::Create<TfrmCubo_Compras>(nullptr); });
  // Payment and collection forecasts: a new window each time.
  RegistrarApertura(QStringLiteral("actResultados_Previsiones"), [] { TfrmPrevisiones::CreateAplicacion(); });
  // The accounting export: a new window each time.
  RegistrarApertura(QStringLiteral("actResultados_TraspasoContable"), [] { TfrmTraspasoContable::Crear(); });

  // The report forms.
  RegistrarApertura(QStringLiteral("actResInf_DiarioCaja"), [] { TfrmFicha::Create<TfrmInforme_Diario_Caja>(nullptr); });
  // A further report needs its class visible through the includes above and a line here with a key
  // of its own.
  RegistrarApertura(QStringLiteral("actResInf_CajaFacturacion"), [] { TfrmFicha::Create<TfrmInforme_CajaFacturacion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_FormasPago"), [] { TfrmFicha::Create<TfrmInforme_Diario_FormasPago>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_ResumenVentas"), [] { TfrmFicha::Create<TfrmInforme_Ventas>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_Tickets"), [] { TfrmFicha::Create<TfrmInforme_Tickets>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_FacturasVenta"), [] { TfrmFicha::Create<TfrmInforme_FacturasVenta>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_FacturasCompra"), [] { TfrmFicha::Create<TfrmInforme_FacturasCompra>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_DiarioFacturacion"),
                    [] { TfrmFicha::Create<TfrmInforme_DiarioFacturacion>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_IVAVentas"), [] { TfrmFicha::Create<TfrmInforme_IVA_Repercutido>(nullptr); });
  RegistrarApertura(QStringLiteral("actResInf_IVACompras"), [] { TfrmFicha::Create<TfrmInforme_IVA_Soportado>(nullptr); });
  // This key begins with actClientes_ where the rest of the block has actResInf_, so a search by
  // that prefix will not find it.
  RegistrarApertura(QStringLiteral("actClientes_RegistroPrescripciones"),
                    [] { TfrmFicha::Create<TfrmInforme_RegistroPrescripciones>(nullptr); });
}
