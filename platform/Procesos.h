#pragma once
// Starting outside programs and looking at the process list of this machine.
#include <QString>
#include <QStringList>

namespace Plataforma {

enum class ModoVentana { Normal, Minimizada, Maximizada };

// Folder of the running program, with a trailing separator.
QString CarpetaPrograma();

// The program file named `nombre` (a Windows file name such as "Replicador.exe") in `carpeta`:
// found with or without its ".exe". Empty when neither exists.
QString BuscarPrograma(const QString& carpeta, const QString& nombre);

// Starts a program without waiting for it. The window mode is a hint for the program;
// the program sees it in the environment variable LENTORA_MODO_VENTANA. False when it cannot start.
bool IniciarPrograma(const QString& ruta, const QStringList& argumentos, const QString& carpetaTrabajo,
                     ModoVentana modo = ModoVentana::Normal);

// Runs a program and waits for it while the caller's event loop keeps running.
// Extra environment variables are added to the child only (passwords travel this way, never
// on the command line). Returns the exit code, or -1 when it could not be started or crashed,
// or when the wait was ended by the program terminating (the child is then stopped).
int EjecutarYEsperar(const QString& ruta, const QStringList& argumentos, const QString& carpetaTrabajo,
                     const QList<QPair<QString, QString>>& entornoExtra = {});

// True when a running process of this machine has the file name `nombreFichero`
// (compared without regard to case; a trailing ".exe" on either side is ignored).
bool ProcesoEnEjecucion(const QString& nombreFichero);

// Name of this computer.
QString NombreEquipo();

}  // namespace Plataforma
