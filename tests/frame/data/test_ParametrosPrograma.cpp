// The account and role the program connects with, from the workstation's settings file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/IniFile.h"

namespace {

// Writes a small settings file for each case, reads it back through ParametrosPrograma and checks
// account, password and role. A missing user or SYSDBA gives LENTORA_APP, and SYSDBA's password is
// dropped with it. The environment's password is used when the database names a server and the
// file has none of its own; a plain local path gives an empty one. The role is the same in each
// case.
TEST(ParametrosPrograma, TheApplicationAccountUnderItsRoleWithItsPasswordFromWhereItIsKept) {
  QTemporaryDir dir;
  qputenv("LENTORA_APP_PASSWORD", "clave-de-la-cuenta");
  struct TCaso {
    const char* database;
    const char* usuario;   // nullptr: no key
    const char* password;  // nullptr: no key
    const char* usuarioEsperado;
    const char* passwordEsperada;
  } casos[] = {
      {"/datos/Optica.fdb", nullptr, nullptr, "LENTORA_APP", ""},
      {"/datos/Optica.fdb", "SYSDBA", "masterkey", "LENTORA_APP", ""},
      {"servidor:/datos/Optica.fdb", "SYSDBA", "masterkey", "LENTORA_APP", "clave-de-la-cuenta"},
      {"servidor/3051:/datos/Optica.fdb", nullptr, nullptr, "LENTORA_APP", "clave-de-la-cuenta"},
      {"servidor:/datos/Optica.fdb", "lentora_app", nullptr, "lentora_app", "clave-de-la-cuenta"},
      {"servidor:/datos/Optica.fdb", "LENTORA_APP", "escrita", "LENTORA_APP", "escrita"},  // the file's own, kept
      {"servidor:/datos/Optica.fdb", "TIENDA2", "suya", "TIENDA2", "suya"},                  // another account keeps its own
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(std::string(c.database) + " " + (c.usuario ? c.usuario : "-"));
    const QString ruta = dir.filePath("Lentora.ini");
    // The path is shared by the cases and a nullptr writes no key, so a file left from the
    // previous case would lend its User_Name or Password to this one.
    QFile::remove(ruta);
    {
      TIniFile ini(ruta);
      ini.WriteString("Conexion", "Database", c.database);
      if (c.usuario) ini.WriteString("Conexion", "User_Name", c.usuario);
      if (c.password) ini.WriteString("Conexion", "Password", c.password);
    }
    const TParametrosConexion p = ParametrosPrograma(TIniFile(ruta));
    EXPECT_EQ(p.usuario, QString::fromUtf8(c.usuarioEsperado));
    EXPECT_EQ(p.password, QString::fromUtf8(c.passwordEsperada));
    EXPECT_EQ(p.rol, "APLICACION");
  }
  // The variable belongs to the whole process, and tests that run later would still see it.
  qunsetenv("LENTORA_APP_PASSWORD");
}

}  // namespace
