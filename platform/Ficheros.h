#pragma once
// Writing whole files.
#include <QByteArray>
#include <QString>

namespace Plataforma {

// Writes the bytes as the file's whole content through QSaveFile: the old file stays until the
// new one is complete, and a failed write leaves nothing half-written. False, with the reason in
// *error when given, when the file could not be written.
bool GuardarBytes(const QString& fichero, const QByteArray& bytes, QString* error = nullptr);

}  // namespace Plataforma
