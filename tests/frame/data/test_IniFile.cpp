/*
 * Writes settings files and reads them back through TIniFile, to check that names ignore case,
 * that absent or non-numeric values give the caller's default, and that writing creates the file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "frame/data/IniFile.h"

TEST(IniFile, SectionsAndKeysIgnoreCaseAndMissingGivesDefault) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Conexion]\r\nDatabase=srv:/data/optica.fdb\r\nUser_Name=SYSDBA\r\n[Otros]\r\nIntervaloBloqueoAplicacion=abc\r\n");
  f.close();
  TIniFile ini(ruta);
  EXPECT_EQ(ini.ReadString("conexion", "DATABASE"), "srv:/data/optica.fdb");
  EXPECT_EQ(ini.ReadString("Varios", "Idioma", "es-ES"), "es-ES");
  EXPECT_EQ(ini.ReadInteger("Otros", "IntervaloBloqueoAplicacion", 7), 7);  // not a number
  // The pairs come in file order and keep the spelling of the file, whatever case the lookups
  // used.
  const auto pares = ini.ReadSectionValues("Conexion");
  ASSERT_EQ(pares.size(), 2);
  EXPECT_EQ(pares[0].first, "Database");
  EXPECT_EQ(pares[1].second, "SYSDBA");
}

TEST(IniFile, WriteKeepsOtherKeysAndCreatesMissingFile) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("nuevo.ini"));
  // No file exists yet: reading is no error and gives the default.
  EXPECT_EQ(ini.ReadString("Otros", "PrimeraEjecucion", "1"), "1");
  ASSERT_TRUE(ini.WriteString("Otros", "PrimeraEjecucion", "0"));
  ASSERT_TRUE(ini.WriteString("Varios", "Idioma", "ca"));
  EXPECT_EQ(ini.ReadString("OTROS", "primeraejecucion"), "0");
  EXPECT_EQ(ini.ReadString("Varios", "Idioma"), "ca");
}
