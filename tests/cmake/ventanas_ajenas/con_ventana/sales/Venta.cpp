#include "sales/Propia.h"

#include "frame/forms/Gestion.h"
#include "products/Dialogo.h"
#include "products/Lista.h"
#include "products/Rutinas.h"
