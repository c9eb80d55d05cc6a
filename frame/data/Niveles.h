#pragma once
// Access thresholds of the settings row: a function guarded by a level column is open to an
// employee whose security level is equal to or above the column's value.
#include <QString>
#include <QVariant>

class TConfiguracion;

// An empty threshold (null, blank or 0) opens the function to everyone, and level 5 (the
// administrator) always passes. A threshold that is not a whole number lets nobody below
// level 5 through.
bool NivelPermite(const QVariant& umbral, int nivelSeguridad);

// The same over a level column of the row by name ("CFG_PRODUCTOS_ALTA_NIV_ID", ...).
// A name that is not one of the row's level columns lets nobody below level 5 through.
bool NivelPermite(const TConfiguracion& config, const QString& columna, int nivelSeguridad);

// The session's security level against a level column of the loaded settings row; without a
// data module (a window tested on its own) every function is open.
bool NivelConfig(const char* columna);
