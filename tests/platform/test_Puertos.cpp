/*
 * Checks how a port name becomes a kind of port, a number and a device path. An entry under
 * [Dispositivos] in the ini file replaces the device worked out from the number, and text that
 * names no port gives the kind Ninguno with number 0 and an empty device.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/Puertos.h"

// GoogleTest finds this by argument type and prints the text itself when a comparison fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using Tipo = Plataforma::TPuerto::Tipo;

TEST(Puertos, PortNamesToDevices) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Lentora.ini");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Dispositivos]\r\nCOM3=/dev/ttyUSB0\r\nlpt2=/dev/usb/lp0\r\nPRN=/dev/usb/lp1\r\nCajon=/dev/cajon\r\n");
  // Closing flushes the text to disk before ResolverPuerto reads the file by its path.
  f.close();
  struct Caso {
    const char* texto;
    Tipo tipo;
    int numero;
    const char* dispositivo;
  } casos[] = {
      {"com1", Tipo::Serie, 1, "/dev/ttyS0"},
      {"COM3", Tipo::Serie, 3, "/dev/ttyUSB0"},    // mapped in the file, any case
      {"com10", Tipo::Serie, 10, "/dev/ttyS9"},    // two digits: port ten
      {"COM4:", Tipo::Serie, 4, "/dev/ttyS3"},
      {"lpt1", Tipo::Paralelo, 1, "/dev/lp0"},
      {"LPT2", Tipo::Paralelo, 2, "/dev/usb/lp0"},
      {"PRN", Tipo::Impresora, 0, "/dev/usb/lp1"},
      {"Cajon", Tipo::Dispositivo, 0, "/dev/cajon"},
      {"/dev/ttyACM0", Tipo::Dispositivo, 0, "/dev/ttyACM0"},
      {"(ninguno)", Tipo::Ninguno, 0, ""},
      {"(cap)", Tipo::Ninguno, 0, ""},
      {"(ninguna)", Tipo::Ninguno, 0, ""},
      {"", Tipo::Ninguno, 0, ""},
      {"com", Tipo::Ninguno, 0, ""},   // malformed port names are no port and never a file
      {"com0", Tipo::Ninguno, 0, ""},
      {"comX", Tipo::Ninguno, 0, ""},
      {"lpt", Tipo::Ninguno, 0, ""},
  };
  for (const auto& c : casos) {
    const auto p = Plataforma::ResolverPuerto(c.texto, ini);
    EXPECT_EQ(p.tipo, c.tipo) << c.texto;
    EXPECT_EQ(p.numero, c.numero) << c.texto;
    // Default devices count from zero, so com1 gives /dev/ttyS0 and com10 gives /dev/ttyS9.
    EXPECT_EQ(p.dispositivo, c.dispositivo) << c.texto;
  }
  // Without a file every port has its default device; PRN stands for the default queue.
  EXPECT_EQ(Plataforma::ResolverPuerto("com3", dir.filePath("no.ini")).dispositivo, "/dev/ttyS2");
  EXPECT_EQ(Plataforma::ResolverPuerto("PRN", dir.filePath("no.ini")).dispositivo, "");
}

TEST(Puertos, SerialPortNumber) {
  struct Caso {
    const char* texto;
    int numero;
  } casos[] = {{"com1", 1}, {"COM4", 4}, {"com12", 12}, {"lpt1", 0}, {"(ninguno)", 0}, {"com", 0}, {"c", 0}};
  // Zero means no serial port: lpt1 gives 0 despite its digit, and "c" is shorter than the prefix
  // itself.
  for (const auto& c : casos) EXPECT_EQ(Plataforma::NumeroPuertoSerie(c.texto), c.numero) << c.texto;
}
