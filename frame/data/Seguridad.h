#pragma once
// Access rights per level and action name, read from the cached AX_SEGURIDAD (dmData->cdsSeguridad).
// Level 5 may do everything, level 1 nothing; for the other levels a missing row refuses all.
// An action name is a main-window action ("actClientes_Gestion"), optionally followed by "#" and
// a sub-right ("actClientes_Gestion#Ventas"); names are matched exactly, case included.
#include <QString>
#include <functional>

#include "frame/data/Derechos.h"

class TClientDataSet;

// The rights of an action for a level, without any message.
TDerechos LeerDerechos(const QString& accion, int nivel);
// The stored row of an action and level as it stands (no rule for levels 1 and 5); none
// granted when there is no row.
TDerechos FilaDerechos(const QString& accion, int nivel);

// The checks for the logged employee (NivelSeguridad). With Avisar, a refusal shows
// "No tiene Derechos para acceder a esta Opción".
bool TieneDerechoConsultar(const QString& Accion, bool Avisar);
bool TieneDerechoModificar(const QString& Accion, bool Avisar);
bool TieneDerechoAlta(const QString& Accion, bool Avisar);
bool TieneDerechoEliminar(const QString& Accion, bool Avisar);
bool TieneDerechoImprimir(const QString& Accion, bool Avisar);
bool TieneDerechoCambioOptica(const QString& Accion, bool Avisar);

// Forces the rights of Accion (current level) on the next record card or browse list that takes
// its rights from the main window.
void ForzarDerechosAccion(const QString& Accion);
// Where ForzarDerechosAccion hands the rights: the main window installs itself while it lives;
// without one the call does nothing.
std::function<void(const TDerechos&)>& ReceptorDerechosAccion();

// Pending rights of the record-card unit, consumed by the next card created.
void CargarDerechosAccion(const QString& Accion);
void ForzarDerechosFicha(bool Consultar, bool Modificar, bool Alta, bool Eliminar, bool Imprimir, bool CambioOptica);
// True and the rights when some were pending; they are cleared either way.
bool TomarDerechosFicha(TDerechos* derechos);

// The rights captured by the main window from the last executed action, handed over once.
class TDerechosCapturados {
 public:
  static constexpr const char* Forzados = "<Derechos Forzados>";

  void Capturar(const QString& accion);  // the action's rights for NivelSeguridad
  void Forzar(const TDerechos& derechos);
  // Level 1: none; level 5: all; else the captured flags. Then forgets them.
  TDerechos Obtener();

  QString AccionEjecutada;
  TDerechos DerechosAccion;
};
