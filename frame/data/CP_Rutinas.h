#pragma once
// Completing an address from its postal code: the towns with that code, else the streets,
// else the province the code's first two digits belong to.
#include <QList>
#include <optional>
#include <QString>

struct TDireccionCP {
  qint64 id = 0;       // town (AX_CP_POBLACIONES) or street (AX_CP_CALLEJERO) key
  QString calle;       // empty for a town
  QString poblacion;
  QString provincia;
  QString pais;
};

// Towns whose code is `cp`, with their province and country, ordered by town.
QList<TDireccionCP> PoblacionesPorCP(const QString& cp);
// Streets whose code is `cp`, with their town, province and country, ordered by street.
QList<TDireccionCP> CallesPorCP(const QString& cp);
// The province (and its country) of a five-digit code, by the first two digits (PVN_CP);
// none when no province, or more than one, has them. `poblacion` and `calle` stay empty.
std::optional<TDireccionCP> ProvinciaPorCP(const QString& cp);
