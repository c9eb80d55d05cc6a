/*
 * Checks TIniFile against the exact bytes on disk as well as through its own reads. The tests put
 * a known file in a temporary directory, change it through TIniFile and compare the raw result, so
 * a lost comment, a changed line end or another encoding shows up. Refused writes must leave the
 * bytes as they were. The last test has two objects share one path, to show that neither relies on
 * what it read before.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "frame/data/IniFile.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
// A failed ASSERT here leaves this helper but not the test that called it. The file is closed on
// return, so the bytes are on disk before TIniFile looks at them.
void Escribir(const QString& ruta, const QByteArray& bytes) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
// Gives the bytes undecoded, so that line ends, byte order marks and encodings can be compared. A
// file that cannot be opened gives an empty array.
QByteArray Leer(const QString& ruta) {
  QFile f(ruta);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the awkward forms on purpose: a key given twice, a quoted value, blanks around "=", a line
// without "=", and a second [calaix] section in other case far from the first.
const QByteArray kFichero =
    "; Puesto de la tienda\r\n"
    "[Conexion]\r\n"
    "Database = srv:/datos/optica.fdb\r\n"
    "Interbase TransIsolation=ReadCommited\r\n"
    "\r\n"
    "; dispositivos del mostrador\r\n"
    "[Calaix]\r\n"
    "Port=com1\r\n"
    "Puertos COM por Hardware=1\r\n"
    "Caracter_0=27\r\n"
    "\r\n"
    "[Varios]\r\n"
    "No Copia Seguridad=\"1\"\r\n"
    "Idioma=ca\r\n"
    "Idioma=eu\r\n"
    "Sin igual\r\n"
    "[calaix]\r\n"
    "Cola=Caja\r\n";
}  // namespace

TEST(IniFormato, ReadsWithWindowsRules) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  Escribir(ruta, kFichero);
  TIniFile ini(ruta);
  struct Caso {
    const char *seccion, *clave, *esperado;
  } casos[] = {
      {"Conexion", "Database", "srv:/datos/optica.fdb"},       // blanks around "=" dropped
      {"CONEXION", "interbase transisolation", "ReadCommited"},  // names with blanks, any case
      {"calaix", "PUERTOS COM POR HARDWARE", "1"},
      {"Varios", "No Copia Seguridad", "1"},                     // surrounding quotes dropped
      {"Varios", "Idioma", "ca"},                                // the first line of a key wins
      {"Calaix", "Cola", "Caja"},                                // a later section of the same name
      {"Varios", "Sin igual", "(defecto)"},                      // a line without "=" is no key
      {"Visor", "Port", "(defecto)"},
      {"Calaix", "Caracter_1", "(defecto)"},
  };
  // "(defecto)" stands nowhere in the file, so getting it back proves that the key was not found.
  for (const auto& c : casos) EXPECT_EQ(ini.ReadString(c.seccion, c.clave, "(defecto)"), c.esperado) << c.clave;
  EXPECT_TRUE(ini.ValueExists("calaix", "caracter_0"));
  EXPECT_FALSE(ini.ValueExists("Calaix", "Caracter_1"));
  EXPECT_TRUE(ini.ReadBool("Calaix", "Puertos COM por Hardware"));
  EXPECT_EQ(ini.ReadInteger("Calaix", "Caracter_0", -1), 27);
  EXPECT_EQ(ini.ReadString("Nada", "Nada", "x"), "x");
  EXPECT_EQ(TIniFile(dir.filePath("no-existe.ini")).ReadString("Varios", "Idioma", "es-ES"), "es-ES");
}

TEST(IniFormato, WritesKeepCommentsOrderAndLineEnds) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  Escribir(ruta, kFichero);
  TIniFile ini(ruta);
  ASSERT_TRUE(ini.WriteString("CALAIX", "port", "com3"));               // existing key, other case
  ASSERT_TRUE(ini.WriteString("Conexion", "Database", "srv:/otra.fdb"));  // blanks around "=" kept
  // The new line belongs right after Caracter_0, before the blank line that closes the first
  // [Calaix], and not in the later [calaix] at the end.
  ASSERT_TRUE(ini.WriteString("Calaix", "Caracter_1", "112"));           // new key after the section's last
  ASSERT_TRUE(ini.WriteString("Camara IP", "Direccion IP 1", "192"));    // new section at the end
  // Idioma stands twice, as "ca" and "eu". Removing just the first would make "eu" the value in
  // force, which the last check of this test would catch.
  ASSERT_TRUE(ini.DeleteKey("varios", "idioma"));                        // every line of it
  const QByteArray esperado =
      "; Puesto de la tienda\r\n"
      "[Conexion]\r\n"
      "Database = srv:/otra.fdb\r\n"
      "Interbase TransIsolation=ReadCommited\r\n"
      "\r\n"
      "; dispositivos del mostrador\r\n"
      "[Calaix]\r\n"
      "Port=com3\r\n"
      "Puertos COM por Hardware=1\r\n"
      "Caracter_0=27\r\n"
      "Caracter_1=112\r\n"
      "\r\n"
      "[Varios]\r\n"
      "No Copia Seguridad=\"1\"\r\n"
      "Sin igual\r\n"
      "[calaix]\r\n"
      "Cola=Caja\r\n"
      "\r\n"
      "[Camara IP]\r\n"
      "Direccion IP 1=192\r\n";
  EXPECT_EQ(Leer(ruta), esperado);
  EXPECT_EQ(ini.ReadString("Varios", "Idioma", "es-ES"), "es-ES");
}

TEST(IniFormato, KeepsTheFileEncoding) {
  QTemporaryDir dir;
  struct Caso {
    const char* nombre;
    QByteArray original;
    // "ñ" is the single byte F1 in Windows-1252 and the pair C3 B1 in UTF-8. The literals are
    // split before "a" because a hex escape would take that letter as one more digit. A file of
    // plain ASCII is written as UTF-8, and a last line without a line end stays without one.
    QByteArray escrito;  // after writing "Etiqueta Pequeña (38x21)"
  } casos[] = {
      {"ansi", "[Etiquetas]\nPor_Defecto=Etiqueta Grande\n;  se\xF1or\n",
       "[Etiquetas]\nPor_Defecto=Etiqueta Peque\xF1" "a (38x21)\n;  se\xF1or\n"},
      {"utf8", "[Etiquetas]\r\nPor_Defecto=x\r\n", "[Etiquetas]\r\nPor_Defecto=Etiqueta Peque\xC3\xB1" "a (38x21)\r\n"},
      {"bom", "\xEF\xBB\xBF[Etiquetas]\nPor_Defecto=x",
       "\xEF\xBB\xBF[Etiquetas]\nPor_Defecto=Etiqueta Peque\xC3\xB1" "a (38x21)"},
  };
  for (const auto& c : casos) {
    const QString ruta = dir.filePath(QString(c.nombre) + ".ini");
    Escribir(ruta, c.original);
    TIniFile ini(ruta);
    ASSERT_TRUE(ini.WriteString("etiquetas", "por_defecto", "Etiqueta Pequeña (38x21)")) << c.nombre;
    EXPECT_EQ(Leer(ruta), c.escrito) << c.nombre;
    EXPECT_EQ(ini.ReadString("Etiquetas", "Por_Defecto"), "Etiqueta Pequeña (38x21)") << c.nombre;
  }
  // A Windows-1252 file cannot hold every character: the write fails and nothing changes.
  const QString ansi = dir.filePath("ansi.ini");
  // Taken after the loop, so it already holds the label written there in Windows-1252.
  const QByteArray antes = Leer(ansi);
  EXPECT_FALSE(TIniFile(ansi).WriteString("Maquinaria", "Topografia", "/datos/地形"));
  EXPECT_EQ(Leer(ansi), antes);
  // "€" is in Windows-1252 (byte 0x80).
  ASSERT_TRUE(TIniFile(ansi).WriteString("Otros", "Moneda", "€"));
  EXPECT_TRUE(Leer(ansi).endsWith("Moneda=\x80\n"));

  // UTF-16 with BOM stays UTF-16.
  const QString u16 = dir.filePath("u16.ini");
  QByteArray datos("\xFF\xFE", 2);
  // Writes the low byte first and then a zero high byte, which makes UTF-16 little-endian as long
  // as the text is ASCII.
  for (QChar ch : QString("[Varios]\r\nIdioma=ca\r\n")) datos.append(char(ch.unicode() & 0xFF)).append('\0');
  Escribir(u16, datos);
  TIniFile ini16(u16);
  EXPECT_EQ(ini16.ReadString("varios", "idioma"), "ca");
  ASSERT_TRUE(ini16.WriteString("Varios", "Idioma", "gl"));
  const QByteArray escrito = Leer(u16);
  ASSERT_TRUE(escrito.startsWith("\xFF\xFE"));
  // Skips the two bytes of the mark and counts 16-bit units, hence the size less 2, halved.
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(escrito.constData() + 2), (escrito.size() - 2) / 2),
            "[Varios]\r\nIdioma=gl\r\n");
}

TEST(IniFormato, RefusesWhatCannotBeReadBack) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  Escribir(ruta, kFichero);
  TIniFile ini(ruta);
  struct Caso {
    // If written, these would read back as something else. "Idi=oma" with "ca" would become the
    // key Idi with the value "oma=ca", a leading ";" would make the line a comment, and the
    // two-line value would open another [Conexion] section.
    const char *seccion, *clave, *valor;
  } casos[] = {
      {"Varios", "Idioma", "ca\r\n[Conexion]"},  // a value of two lines
      {"Var]ios", "Idioma", "ca"},
      {"Varios", "Idi=oma", "ca"},
      {"Varios", "", "ca"},
      {"", "Idioma", "ca"},
      {"Varios", ";Idioma", "ca"},
  };
  for (const auto& c : casos) EXPECT_FALSE(ini.WriteString(c.seccion, c.clave, c.valor)) << c.seccion << c.clave;
  // A refusal must come before the file is touched.
  EXPECT_EQ(Leer(ruta), kFichero);
}

TEST(IniFormato, EveryCallSeesTheFileAsItIsNow) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  // Both objects exist before the file does. The second must see the 5 written by the first, and
  // the first must then see the 9 put there without TIniFile.
  TIniFile a(ruta), b(ruta);
  ASSERT_TRUE(a.WriteInteger("Otros", "IntervaloBloqueoAplicacion", 5));
  EXPECT_EQ(b.ReadInteger("Otros", "IntervaloBloqueoAplicacion", 0), 5);
  Escribir(ruta, "[Otros]\nIntervaloBloqueoAplicacion=9\n");  // changed behind our back
  EXPECT_EQ(a.ReadInteger("Otros", "IntervaloBloqueoAplicacion", 0), 9);
  // Narrowed before the write, so a replacement file created with wider default rights would show
  // in the checks below.
  QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(a.WriteBool("Noticias", "Ver", false));
  const auto permisos = QFile::permissions(ruta);  // rights kept
  EXPECT_TRUE(permisos & QFile::ReadOwner);
  EXPECT_FALSE(permisos & (QFile::ReadGroup | QFile::ReadOther));
  EXPECT_EQ(Leer(ruta), "[Otros]\nIntervaloBloqueoAplicacion=9\n\n[Noticias]\nVer=0\n");
}
