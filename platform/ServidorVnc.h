#pragma once
// Remote support: a VNC server on the user's X display that connects out to the support
// technician's viewer (a reverse connection), so that nothing listens at the shop. The server is
// x11vnc, started with an argument list (never through a shell) and without a listening port
// (-rfbport 0); a further connection is asked of the running server through x11vnc's remote
// control on the display.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Plataforma {

// What remote support needs from outside, replaceable by tests.
struct TEntornoSoporteRemoto {
  // Where "ServicioTecnico.ini" and the "ServicioTecnico/" folder are; empty: the program folder.
  QString carpeta;
  // Waits the given milliseconds (the delay between starting the server and connecting); by
  // default the caller's event loop keeps running meanwhile.
  std::function<void(int)> esperar;
};
TEntornoSoporteRemoto& EntornoSoporteRemoto();
QString CarpetaSoporteRemoto();

// The server program: `configurado` when it is an absolute path, else "ServicioTecnico/x11vnc"
// in `carpeta` when it is there, else the Debian package's /usr/bin/x11vnc. Never looked up
// through the search path.
QString ProgramaServidorVnc(const QString& carpeta, const QString& configurado);

// A technician's connection as the server takes it: a host name, an IPv4 address or an IPv6
// address in brackets, with an optional port (":N" or the viewers' "::N"). Anything else,
// nothing (it is passed as one argument, but is never allowed to look like an option).
std::optional<QString> ConexionSoporteValida(const QString& conexion);

class TServidorVnc {
 public:
  // `pantalla`: the X display to serve (":0"); empty when the session has none.
  TServidorVnc(QString programa, QString pantalla);

  // The session's X display (DISPLAY); empty under a session without X.
  static QString PantallaSesion();

  const QString& Programa() const { return programa_; }
  bool ProgramaInstalado() const;
  // The process id of a running server of this program on this display; 0 when none.
  qint64 EnEjecucion() const;
  // Starts the server without any connection. False with the reason.
  bool Iniciar(qint64* pid, QString* error);
  // Asks the running server to connect out to `conexion` (already checked). False with the reason.
  bool Conectar(const QString& conexion, QString* error);

 private:
  QString programa_;
  QString pantalla_;
};

// The whole request as both programs make it: checks, the server started when it is not running
// (then the delay), and the connection asked. False with the message for the user.
bool ConectarSoporteRemoto(const QString& programa, const QString& conexion, int demora, QString* error);

}  // namespace Plataforma
