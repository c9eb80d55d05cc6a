/*
 * Maps the family names used in templates to Liberation faces and builds the report fonts from
 * them. FuenteInforme first makes sure the font files are registered with Qt, then resolves the
 * name through FamiliaInforme.
 */
#include "report/Fuentes.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>

namespace {

const QString kSans = QStringLiteral("Liberation Sans");
const QString kSerif = QStringLiteral("Liberation Serif");
const QString kMono = QStringLiteral("Liberation Mono");

// Loads the Liberation files once, so the faces are these files even where fontconfig is set up
// to give another face for the name.
void CargarCaras() {
  // The static initializer runs once per process, even if the folder is missing or empty; then
  // nothing is registered and there is no second try. Qt needs its application object to exist by
  // then.
  static const bool cargadas = [] {
    const QDir carpeta(QStringLiteral("/usr/share/fonts/truetype/liberation"));
    for (const QString& f : carpeta.entryList({QStringLiteral("Liberation*.ttf")}, QDir::Files))
      QFontDatabase::addApplicationFont(carpeta.filePath(f));
    return true;
  }();
  Q_UNUSED(cargadas);
}

}  // namespace

QString FamiliaInforme(const QString& familia) {
  static const QHash<QString, QString> equivalentes = {
      {QStringLiteral("arial"), kSans},           {QStringLiteral("helvetica"), kSans},
      {QStringLiteral("ms sans serif"), kSans},   {QStringLiteral("tahoma"), kSans},
      {QStringLiteral("verdana"), kSans},         {QStringLiteral("sans serif"), kSans},
      {QStringLiteral("times new roman"), kSerif}, {QStringLiteral("times"), kSerif},
      {QStringLiteral("serif"), kSerif},          {QStringLiteral("courier new"), kMono},
      {QStringLiteral("courier"), kMono},         {QStringLiteral("monospace"), kMono},
  };
  // Lookup ignores case and outer blanks, so " ARIAL " finds Liberation Sans. An empty name also
  // gives the sans face.
  const QString clave = familia.trimmed().toLower();
  if (clave.isEmpty()) return kSans;
  return equivalentes.value(clave, familia.trimmed());
}

QFont FuenteInforme(const QString& familia) {
  CargarCaras();
  QFont f(FamiliaInforme(familia));
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}
