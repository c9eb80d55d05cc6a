/*
 * Reads and writes typed INI values by converting them to and from text and handing each call,
 * with the stored path, to Plataforma::Ini. No state is kept beyond that path, so two reads in a
 * row may see different contents if the file changed in between.
 */
#include "frame/data/IniFile.h"

#include "platform/IniTexto.h"

QString TIniFile::ReadString(const QString& seccion, const QString& clave, const QString& porDefecto) const {
  return Plataforma::Ini::Leer(ruta_, seccion, clave).value_or(porDefecto);
}

// Spaces around the number are accepted, so " 12 " gives 12, while "12a" or an empty value gives
// the default just as a missing key does.
int TIniFile::ReadInteger(const QString& seccion, const QString& clave, int porDefecto) const {
  bool ok = false;
  const int v = ReadString(seccion, clave).trimmed().toInt(&ok);
  return ok ? v : porDefecto;
}

bool TIniFile::ReadBool(const QString& seccion, const QString& clave, bool porDefecto) const {
  const auto v = Plataforma::Ini::Leer(ruta_, seccion, clave);
  if (!v) return porDefecto;
  // The default covers only a missing key. A value that is present but is not "1", such as "true"
  // or an empty one, reads as false.
  return v->trimmed() == QLatin1String("1");
}

bool TIniFile::ValueExists(const QString& seccion, const QString& clave) const {
  return Plataforma::Ini::Leer(ruta_, seccion, clave).has_value();
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& seccion) const {
  return Plataforma::Ini::LeerSeccion(ruta_, seccion);
}

bool TIniFile::WriteString(const QString& seccion, const QString& clave, const QString& valor) {
  return Plataforma::Ini::Escribir(ruta_, seccion, clave, valor);
}

bool TIniFile::WriteInteger(const QString& seccion, const QString& clave, int valor) {
  return WriteString(seccion, clave, QString::number(valor));
}

bool TIniFile::WriteBool(const QString& seccion, const QString& clave, bool valor) {
  return WriteString(seccion, clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::DeleteKey(const QString& seccion, const QString& clave) {
  return Plataforma::Ini::Borrar(ruta_, seccion, clave);
}
