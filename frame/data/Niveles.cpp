/*
 * Decides whether a security level opens a function. The two forms that take a column name find
 * the threshold in the settings row and hand it to the first overload, which does the comparing.
 */
#include "frame/data/Niveles.h"

#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"

namespace {
constexpr int NivelAdministrador = 5;
}

bool NivelPermite(const QVariant& umbral, int nivelSeguridad) {
  if (nivelSeguridad >= NivelAdministrador) return true;
  if (umbral.isNull()) return true;
  if (umbral.typeId() == QMetaType::QString && umbral.toString().trimmed().isEmpty()) return true;
  bool ok = false;
  // Text is converted too: "3" serves as a threshold, while "abc" fails and shuts out levels below
  // 5.
  const qlonglong minimo = umbral.toLongLong(&ok);
  if (!ok) return false;
  return nivelSeguridad >= minimo;
}

bool NivelPermite(const TConfiguracion& config, const QString& columna, int nivelSeguridad) {
  const auto campo = BuscarColumnaConfig(columna);
  if (!campo || DatosColumna(*campo).tipo != TipoColumnaConfig::Nivel) return nivelSeguridad >= NivelAdministrador;
  return NivelPermite(config.Valor(*campo), nivelSeguridad);
}

bool NivelConfig(const char* columna) {
  if (!dmData) return true;
  return NivelPermite(dmData->Config(), QString::fromLatin1(columna), NivelSeguridad);
}
