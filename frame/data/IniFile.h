#pragma once
// An INI file with Windows semantics: sections and keys matched without regard to case,
// a missing file, section or key gives the reader's default. Nothing is cached: every call
// opens the file, does its work and closes it. A write keeps the other lines, comments and
// order, and the file's encoding (see platform/IniTexto.h).
#include <QList>
#include <QPair>
#include <QString>

class TIniFile {
 public:
  explicit TIniFile(QString ruta) : ruta_(std::move(ruta)) {}
  const QString& Ruta() const { return ruta_; }

  QString ReadString(const QString& seccion, const QString& clave, const QString& porDefecto = {}) const;
  int ReadInteger(const QString& seccion, const QString& clave, int porDefecto = 0) const;
  bool ReadBool(const QString& seccion, const QString& clave, bool porDefecto = false) const;
  bool ValueExists(const QString& seccion, const QString& clave) const;
  // Every key=value pair of a section, in file order.
  QList<QPair<QString, QString>> ReadSectionValues(const QString& seccion) const;

  // Writes one value; false when the file could not be written.
  bool WriteString(const QString& seccion, const QString& clave, const QString& valor);
  bool WriteInteger(const QString& seccion, const QString& clave, int valor);
  bool WriteBool(const QString& seccion, const QString& clave, bool valor);
  bool DeleteKey(const QString& seccion, const QString& clave);

 private:
  QString ruta_;
};
