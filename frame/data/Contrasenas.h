#pragma once
// Employee passwords are kept only as libsodium password hashes.
#include <QString>

QString HashContrasena(const QString& contrasena);  // empty on failure (out of memory)
bool VerificarContrasena(const QString& hash, const QString& contrasena);

// The database administrator's ("SYSDBA") password for the outside database tools: the
// environment variable LENTORA_SYSDBA_PASSWORD, else the first line of "Administrador.cfg"
// beside the program when only its owner may read it, else the installation default.
QString ContrasenaAdministradorBD();
inline constexpr const char* UsuarioAdministradorBD = "SYSDBA";

// The account workstations reach a server database with; it holds the role "APLICACION" and
// nothing of its own. Its password, read like the administrator's: LENTORA_APP_PASSWORD, else
// the first line of "Aplicacion.cfg" beside the program when only its owner may read it, else
// the installation default.
inline constexpr const char* UsuarioAplicacionBD = "LENTORA_APP";
inline constexpr const char* FicheroContrasenaAplicacion = "Aplicacion.cfg";
QString ContrasenaAplicacionBD();
// The same without the default: empty when neither the variable nor an owner-only file of
// `carpeta` (with its trailing separator) gives one.
QString ContrasenaAplicacionIndicada(const QString& carpeta);

// The password every installation starts with. No server database is created with it, and a
// server that still accepts it for the application account is open to anyone who knows it.
QString ContrasenaInstalacionBD();
bool EsContrasenaInstalacionBD(const QString& clave);

// A new random password for the application account: 24 characters of base64url (144 bits of
// the system's random source). Empty when the source fails.
QString ContrasenaAleatoria();
// Writes `clave` as the first line of "Aplicacion.cfg" in `carpeta`. The file is created
// readable by its owner only before the password goes in, and an existing file is never
// replaced. False with a message (that never holds the password); `ruta` gets the file's path.
bool GuardarContrasenaAplicacion(const QString& carpeta, const QString& clave, QString* ruta, QString* error);
