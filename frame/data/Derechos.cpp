/*
 * Holds two replaceable rights providers, each created on first call and granting every right.
 */
#include "frame/data/Derechos.h"

TProveedorDerechos& ProveedorDerechosFicha() {
  static TProveedorDerechos p = [] { return TDerechos::Todos(); };
  return p;
}

TProveedorDerechos& ProveedorDerechosAccion() {
  static TProveedorDerechos p = [] { return TDerechos::Todos(); };
  return p;
}
