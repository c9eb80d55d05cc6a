#pragma once
// Writing whole files.
#include <QByteArray>
#include <QString>

namespace Plataforma {

// Writes the bytes as the file's whole content through QSaveFile: the old file stays until the
// new one is complete, and a failed write leaves nothing half-written. False, with the reason in
// *error when given, when the file could not be written.
// With `directaSiHaceFalta`, a folder that lets the file be written but no other file be created
// beside it (some shared folders) gets the bytes written in place.
bool GuardarBytes(const QString& fichero, const QByteArray& bytes, QString* error = nullptr,
                  bool directaSiHaceFalta = false);

}  // namespace Plataforma
