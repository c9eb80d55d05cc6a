#pragma once
// A browse list and its record card together: the list's ClaseFicha is TfrmFicha::Apertura<T>().
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
