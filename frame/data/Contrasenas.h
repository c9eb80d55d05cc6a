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
QString ContrasenaAplicacionBD();
