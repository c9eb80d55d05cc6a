/*
 * Replaces a file's whole content through QSaveFile.
 */
#include "platform/Ficheros.h"

#include <QSaveFile>

namespace Plataforma {

bool GuardarBytes(const QString& fichero, const QByteArray& bytes, QString* error, bool directaSiHaceFalta) {
  QSaveFile f(fichero);
  f.setDirectWriteFallback(directaSiHaceFalta);
  // The chain stops at the first failure, so a short write never reaches commit.
  const bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
  if (!ok) {
    if (error) *error = f.errorString();
    f.cancelWriting();
  }
  return ok;
}

}  // namespace Plataforma
