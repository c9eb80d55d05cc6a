// CrearBBDD: creates a new database, or writes the workstation settings file for one.
//   CrearBBDD <database> [--ini <Lentora.ini>] [--login <name>] [--optica <name>] [--schema <folder>]
//   CrearBBDD --solo-ini <database> --ini <Lentora.ini>
// The administrator employee's login is "Administrador" unless --login names another; the
// password comes from LENTORA_ADMIN_PASSWORD, else from the first line of standard input;
// the server's SYSDBA password from ISC_PASSWORD. On a server, the application account's
// password comes from LENTORA_APP_PASSWORD or an owner-only Aplicacion.cfg beside this
// command; without either a random one is made and written to a new Aplicacion.cfg there.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/IniFile.h"
#include "platform/Procesos.h"

namespace {
// A file holding the connection's password is kept readable by its owner only. Done before the
// writes as well, since each write keeps the permissions the file had.
bool ProtegerSiTieneContrasena(const TIniFile& ini) {
  if (ini.ReadString("Conexion", "Password").isEmpty()) return true;
  return QFile::setPermissions(ini.Ruta(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

bool EscribirIni(const QString& ruta, const QString& database) {
  TIniFile ini(ruta);
  return ProtegerSiTieneContrasena(ini) && ini.WriteString("Conexion", "DriverName", "Interbase") &&
         ini.WriteString("Conexion", "Database", database) &&
         ini.WriteString("Conexion", "User_Name", "SYSDBA") &&
         ini.WriteString("Conexion", "ServerCharSet", "UTF8") &&
         ini.WriteString("Conexion", "SQLDialect", "3") &&
         ini.WriteString("Varios", "Idioma", ini.ReadString("Varios", "Idioma", "es-ES")) &&
         ProtegerSiTieneContrasena(ini);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QTextStream err(stderr);
  TOpcionesCreacion o;
  o.carpetaSchema = QCoreApplication::applicationDirPath() + "/schema";
  QString ini;
  bool soloIni = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    auto siguiente = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == "--ini") ini = siguiente();
    else if (a == "--login") o.loginAdministrador = siguiente();
    else if (a == "--optica") o.nombreOptica = siguiente();
    else if (a == "--schema") o.carpetaSchema = siguiente();
    else if (a == "--solo-ini") soloIni = true;
    else if (a.startsWith("--")) { err << "Opción desconocida: " << a << "\n"; return 2; }
    else o.database = a;
  }
  if (o.database.isEmpty()) { err << "Uso: CrearBBDD <database> [--ini Lentora.ini]\n"; return 2; }
  if (!o.database.contains(':') || (o.database.size() > 1 && o.database[1] == ':'))
    o.database = QFileInfo(o.database).absoluteFilePath();
  if (!soloIni) {
    o.passwordAdministrador = qEnvironmentVariable("LENTORA_ADMIN_PASSWORD");
    if (o.passwordAdministrador.isEmpty()) {
      QTextStream in(stdin);
      o.passwordAdministrador = in.readLine();
    }
    o.password = qEnvironmentVariable("ISC_PASSWORD");
    QString error;
    TParametrosConexion destino;
    destino.database = o.database;
    QString ficheroClave;  // written here for this database
    if (destino.EsRemota()) {
      const QString carpeta = Plataforma::CarpetaPrograma();
      o.passwordAplicacion = ContrasenaAplicacionIndicada(carpeta);
      if (o.passwordAplicacion.isEmpty()) {
        const QString clave = ContrasenaAleatoria();
        if (!GuardarContrasenaAplicacion(carpeta, clave, &ficheroClave, &error)) { err << error << "\n"; return 1; }
        o.passwordAplicacion = clave;
        o.cuentaAplicacionNueva = true;
      }
    }
    if (!CrearBaseDatos(o, &error)) {
      // The password of an account that was not made is of no use.
      if (!ficheroClave.isEmpty()) QFile::remove(ficheroClave);
      err << error << "\n";
      return 1;
    }
    if (!ficheroClave.isEmpty()) {
      QTextStream out(stdout);
      out << "La contraseña de la cuenta " << UsuarioAplicacionBD << " está en " << ficheroClave
          << " (solo su dueño puede leerlo). Cada puesto necesita una copia de ese fichero junto a su programa, "
             "legible solo por su dueño, o la variable LENTORA_APP_PASSWORD.\n";
    }
    // The price-list database beside it, empty until a maker's distribution replaces it.
    TParametrosConexion p;
    p.database = o.database;
    const QString tarifas = p.ConFicheroHermano(QStringLiteral("TARIFAS.DAT")).database;
    if (!CrearTarifasVacias(tarifas, o.usuario, o.password, QCoreApplication::applicationDirPath() + "/schema_tarifas", &error)) {
      err << error << "\n";
      return 1;
    }
  }
  if (!ini.isEmpty() && !EscribirIni(ini, o.database)) { err << "No se ha podido escribir " << ini << "\n"; return 1; }
  return 0;
}
