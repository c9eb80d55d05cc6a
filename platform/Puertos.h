#pragma once
// Port names of the settings ("com3", "lpt1", "PRN", "(ninguno)") and the device of this machine
// each one stands for. This is the one place device code asks.
//
// A serial or parallel port is looked up in the section "Dispositivos" of the settings file
// (e.g. "COM3=/dev/ttyUSB0", "LPT1=/dev/usb/lp0"); without an entry "comN" is /dev/ttyS<N-1>
// and "lptN" is /dev/lp<N-1>. "PRN" is the default printer used as a text device: its device is
// the "PRN" entry of that section, or empty for the default print queue. Any other text is a
// device path itself.
#include <QString>

namespace Plataforma {

struct TPuerto {
  enum class Tipo { Ninguno, Serie, Paralelo, Impresora, Dispositivo };
  Tipo tipo = Tipo::Ninguno;
  int numero = 0;      // serial or parallel port number ("com10" is 10)
  QString nombre;      // the port text, trimmed
  QString dispositivo; // device path; empty for none, and for "PRN" without an entry
};

// The section of the settings file that maps port names to devices.
inline constexpr const char* SeccionDispositivos = "Dispositivos";

// Resolves a port text of the settings. Empty text, "(ninguno)", "(ninguna)" and "(cap)" mean no
// port; so does a text beginning with "com" or "lpt" whose rest is not a number from 1 up.
TPuerto ResolverPuerto(const QString& texto, const QString& ficheroIni);

// The serial port number of a port text ("com3" is 3, "com10" is 10); 0 when it names no serial port.
int NumeroPuertoSerie(const QString& texto);

}  // namespace Plataforma
