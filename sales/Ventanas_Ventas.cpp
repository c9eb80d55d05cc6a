#include "sales/Ventanas_Ventas.h"

#include "frame/data/Aperturas.h"

void RegistrarVentanasVentas() {}
