#pragma once
// Completing an address from its postal code: the towns with that code, else the streets.
#include <QList>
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
