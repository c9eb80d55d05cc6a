#pragma once
// The six rights an employee holds on a window: open/see, change, create, delete, print
// (and design reports), and act on other shops than the current one.
#include <functional>

struct TDerechos {
  bool Consultar = false;
  bool Modificar = false;
  bool Alta = false;
  bool Eliminar = false;
  bool Imprimir = false;
  bool CambioOptica = false;

  // A report template is saved from the designer only by a user who may print (and so design)
  // and change records: the template is a file every workstation shares.
  bool PuedeGuardarPlantilla() const { return Imprimir && Modificar; }

  static TDerechos Todos() { return {true, true, true, true, true, true}; }
  static TDerechos Ninguno() { return {}; }
  bool operator==(const TDerechos&) const = default;
};

// A window whose rights the windows it opens inherit (record cards, browse lists).
class TConDerechos {
 public:
  virtual ~TConDerechos() = default;
  virtual TDerechos ObtenerDerechos() const = 0;
};

// Where a record card takes its rights when it is created: the pending rights loaded for it
// (pending action, forced rights), used once. Installed by the rights unit; until then every
// card gets every right.
using TProveedorDerechos = std::function<TDerechos()>;
TProveedorDerechos& ProveedorDerechosFicha();
// Rights of the last action the main window executed (browse lists and line editors that no
// card owns take these).
TProveedorDerechos& ProveedorDerechosAccion();
