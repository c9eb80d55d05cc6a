/*
 * Reads and writes single values of an INI file through SimpleIni. No parsed content is kept
 * between calls: each one loads the file at ruta_ again, and the writers change that copy and save
 * the whole file. The integer and Boolean forms are built on ReadString and WriteString.
 */
#include "frame/IniFile.h"

// CSimpleIniA: section and key names compared without regard to case; the file is UTF-8.
#define SI_CONVERT_ICU  // the Debian build of SimpleIni converts through ICU
#include <SimpleIni.h>

#include <QFile>
#include <list>

namespace {
bool Cargar(CSimpleIniA& ini, const QString& ruta) {
  ini.SetUnicode(true);
  // Without multiple keys, a key repeated in a section keeps its last value.
  ini.SetMultiKey(false);
  return ini.LoadFile(QFile::encodeName(ruta).constData()) >= 0;
}
}  // namespace

QString TIniFile::ReadString(const QString& seccion, const QString& clave, const QString& porDefecto) const {
  CSimpleIniA ini;
  if (!Cargar(ini, ruta_)) return porDefecto;
  const char* v = ini.GetValue(seccion.toUtf8().constData(), clave.toUtf8().constData(), nullptr);
  return v ? QString::fromUtf8(v) : porDefecto;
}

int TIniFile::ReadInteger(const QString& seccion, const QString& clave, int porDefecto) const {
  bool ok = false;
  // Text that is not a whole number within int range, such as "12x" or an empty value, gives
  // porDefecto.
  const int v = ReadString(seccion, clave).trimmed().toInt(&ok);
  return ok ? v : porDefecto;
}

bool TIniFile::ReadBool(const QString& seccion, const QString& clave, bool porDefecto) const {
  // The control character stands for a missing key, so one load tells absent from present. A
  // present value other than 1, even "true" or an empty one, is false and not porDefecto.
  const QString v = ReadString(seccion, clave, QStringLiteral("\x01"));
  if (v == QStringLiteral("\x01")) return porDefecto;
  return v.trimmed() == QLatin1String("1");
}

bool TIniFile::ValueExists(const QString& seccion, const QString& clave) const {
  CSimpleIniA ini;
  if (!Cargar(ini, ruta_)) return false;
  return ini.GetValue(seccion.toUtf8().constData(), clave.toUtf8().constData(), nullptr) != nullptr;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& seccion) const {
  QList<QPair<QString, QString>> res;
  CSimpleIniA ini;
  if (!Cargar(ini, ruta_)) return res;
  CSimpleIniA::TNamesDepend claves;
  if (!ini.GetAllKeys(seccion.toUtf8().constData(), claves)) return res;
  // Puts the keys back in file order.
  claves.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& k : claves) {
    const char* v = ini.GetValue(seccion.toUtf8().constData(), k.pItem, "");
    res.append({QString::fromUtf8(k.pItem), QString::fromUtf8(v)});
  }
  return res;
}

bool TIniFile::WriteString(const QString& seccion, const QString& clave, const QString& valor) {
  CSimpleIniA ini;
  Cargar(ini, ruta_);  // a missing file is created
  if (ini.SetValue(seccion.toUtf8().constData(), clave.toUtf8().constData(), valor.toUtf8().constData()) < 0)
    return false;
  // The false leaves out the UTF-8 byte order mark.
  return ini.SaveFile(QFile::encodeName(ruta_).constData(), false) >= 0;
}

bool TIniFile::WriteInteger(const QString& seccion, const QString& clave, int valor) {
  return WriteString(seccion, clave, QString::number(valor));
}

bool TIniFile::WriteBool(const QString& seccion, const QString& clave, bool valor) {
  return WriteString(seccion, clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::DeleteKey(const QString& seccion, const QString& clave) {
  CSimpleIniA ini;
  if (!Cargar(ini, ruta_)) return false;
  // The result is not looked at: deleting a key that does not exist still saves and returns true.
  // A file that cannot be loaded returns false, whereas WriteString goes on without it.
  ini.Delete(seccion.toUtf8().constData(), clave.toUtf8().constData());
  return ini.SaveFile(QFile::encodeName(ruta_).constData(), false) >= 0;
}
