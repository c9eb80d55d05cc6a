#pragma once
// The action list of the main window: one row per action, its name (the key of its rights in
// AX_SEGURIDAD, spelled as stored), caption, shortcut, place in the main menu and how it runs.
#include <QString>
#include <QStringList>
#include <vector>

enum class TTipoAccion {
  Apertura,  // opens the window registered under the action's name (frame/data/Aperturas.h)
  Servicio,  // the main window calls a typed service of another subsystem
  Propia,    // the main window's own work (window arrangement, outside programs, templates, help)
  Ninguno,   // no handler: never enabled
};

struct TDefAccion {
  const char* nombre;
  const char* menu;     // submenus from the menu bar down, separated by ">"; empty = in no menu
  const char* titulo;
  const char* atajo;    // QKeySequence text, empty = none
  TTipoAccion tipo;
  bool oculta = false;       // in no visible menu entry
  bool desactivada = false;  // its menu entry is disabled whatever is registered

  QStringList RutaMenu() const;
};

// The 132 actions, in menu order.
const std::vector<TDefAccion>& TablaAcciones();
// The row of a name, nullptr when there is none.
const TDefAccion* BuscarAccion(const QString& nombre);
