#pragma once
// The faces reports are measured and printed with. Templates name Windows families (Arial,
// Times New Roman, Courier New); each is resolved to the metric-compatible Liberation face the
// project installs (fonts-liberation), loaded from its own files, so a report lays out the same
// on every machine whatever other fonts fontconfig would offer for that name.
#include <QFont>
#include <QString>

// The family a report uses for the template's `familia` (other names are kept as they are).
QString FamiliaInforme(const QString& familia);

// A font of that family, with no hinting (layout in device-independent units).
QFont FuenteInforme(const QString& familia);
