#include "sales/Propia.h"

#include "products/Rutinas.h"
