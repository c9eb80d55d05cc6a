#include "customers/Clientes.h"
#include "marketing/ventanas/Correo.h"
