/*
 * Runs the program on one QApplication, passing a hook that creates the products module.
 */
#include <QApplication>

#include "frame/Programa.h"
#include "products/Productos_Rutinas.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TModulosPrograma modulos;
  modulos.CrearDespuesDeData = [&app] { CrearModuloProductosRutinas(&app); };
  return EjecutarPrograma(app, modulos);
}
