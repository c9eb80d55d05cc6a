#pragma once
// The remote-support settings file "ServicioTecnico.ini" beside the program, read by the main
// program and by the remote-support launcher (which also keeps the company name in it).
#include <QList>
#include <QString>

namespace Plataforma {

struct TTecnico {
  int numero = 0;  // 0 to 19, the NN of its keys
  QString descripcion;
  QString conexion;  // what the VNC server's connect option takes: an address, optionally with a port
};

struct TServicioTecnicoIni {
  int demora = 1000;  // milliseconds between starting the VNC server and asking it to connect
  QString empresa;
  // Written by whoever installs the program: the support line's telephone number, and the VNC
  // server program when it is not in its usual place (an absolute path).
  QString telefono;
  QString programa;
  QList<TTecnico> tecnicos;  // complete ones only (description and connection), in the order 00 to 19
};

enum class AmbitoServicioTecnico {
  TodoElFichero,  // the main program: keys found in any section, the first line of a name wins
  Seccion,        // the launcher: keys of the section "ServicioTecnico" only
};

inline constexpr const char* NombreServicioTecnicoIni = "ServicioTecnico.ini";
inline constexpr const char* SeccionServicioTecnico = "ServicioTecnico";
inline constexpr int MaxTecnicos = 20;
inline constexpr int DemoraPredeterminada = 1000;

// The file's path in the program folder.
QString RutaServicioTecnicoIni();

// A missing file gives no technicians and the default delay.
TServicioTecnicoIni LeerServicioTecnicoIni(const QString& ruta, AmbitoServicioTecnico ambito);

// Keeps the company name as typed in the launcher. False when the file cannot be written.
bool GuardarEmpresaServicioTecnico(const QString& ruta, const QString& empresa);

}  // namespace Plataforma
