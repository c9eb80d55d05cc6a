#pragma once
// The counter's devices of the data module: the serial ports of the pole display and the cash
// drawer (9600 baud, 8 data bits, no parity, one stop bit), and writing a short byte sequence to
// a serial port, a device or file name, or a print queue.
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/Puertos.h"

class QSerialPort;

// A serial port named by its COM number; the device it stands for comes from the settings file
// (Plataforma::ResolverPuerto).
class TPuertoSerie {
 public:
  TPuertoSerie();
  ~TPuertoSerie();
  // A new number closes the port when it was open on another one.
  void SetNumero(int numero);
  int Numero() const { return numero_; }
  bool Abrir(QString* error = nullptr);
  bool Abierto() const;
  // Opens the port on first use; true when every byte was written out.
  bool Escribir(const QByteArray& datos, QString* error = nullptr);
  void Cerrar();

 private:
  int numero_ = 0;
  std::unique_ptr<QSerialPort> puerto_;
};

namespace Dispositivos {
// Writes the bytes in one write to an existing device or file (a port written as a file).
bool EscribirFichero(const QString& ruta, const QByteArray& datos, QString* error = nullptr);
// Writes the bytes to a resolved port: a serial port through `serie` when `serieHardware`,
// "PRN" as a raw job to its queue (the default one when it names none), anything else as a file.
bool EscribirPuerto(const Plataforma::TPuerto& puerto, const QByteArray& datos, bool serieHardware,
                    TPuertoSerie& serie, const QString& titulo, QString* error = nullptr);
// "(ninguno)", "(ninguna)", "(cap)", their translations and empty text name no device.
bool SinDispositivo(const QString& texto);
}  // namespace Dispositivos
