/*
 * Builds the application object and hands EjecutarPrograma a set of callbacks through which the
 * business modules plug in. main calls none of them itself: it only fills TModulosPrograma, so
 * EjecutarPrograma decides when each step runs. The lambdas borrow app by reference, which is
 * valid because app lives in main until EjecutarPrograma has returned.
 */
#include "customers/Agenda.h"
#include "customers/Ventanas_Clientes.h"
#include "frame/app/Programa.h"
#include "frame/data/Temporal.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "platform/ZonaHoraria.h"
#include "products/Productos_Rutinas.h"
#include "products/Tarifas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Ventanas_Compras.h"
#include "results/Ventanas_Resultados.h"
#include "sales/Ventanas_Ventas.h"

int main(int argc, char** argv) {
  Plataforma::LeerZonaHorariaUnaVez();
  TAplicacion app(argc, argv);
  TModulosPrograma modulos;
  modulos.CrearAntesDeData = [&app] { CrearModuloTarifas(&app); };
  modulos.AlCrearData = [](TdmData* data) { InstalarComprobacionTarifas(data); };
  modulos.CrearDespuesDeData = [&app] {
    CrearModuloProductosRutinas(&app);
    CrearModuloTemporal(&app);
    RegistrarVentanasClientes();
    RegistrarVentanasProductos();
    RegistrarVentanasResultados();
    RegistrarVentanasVentas();
    RegistrarVentanasCompras();
    RegistrarVentanasMarketing();
  };
  modulos.AbrirAgendaSiHayCitas = [] { AbrirAgendaSiHayCitas(); };
  return EjecutarPrograma(app, modulos);
}
