/*
 * Drives a fiscal controller over a serial port, or a plain printer, behind one set of document
 * calls. A command's fields go into Campos; EnviarComando frames them, Intentar makes one exchange
 * with the device, and ProcesarEstado turns the two status words of the reply into Error and
 * ErrorText, while the reply's fields stay in respuesta_ for the callers. Opening a ticket or
 * invoice initialises the controller first, then come items, payment and closing, in that order.
 * Plain printers build the document line by line and share totalPlano_ and the counters of the
 * configuration file.
 */
#include "sales/fiscal/KqCF.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QSerialPort>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/IniTexto.h"
#include "platform/Procesos.h"
#include "platform/Puertos.h"

#define S QStringLiteral

namespace KqCF {

QString DescripcionMarca(TKqCFMarca marca) {
  switch (marca) {
    case cfMarcaNinguna: return S("Sin CF");
    case cfMarcaLPT: return S("Impresora Epson LX");
    case cfMarcaEpson: return S("CF Epson");
    case cfMarcaHasar: return S("CF Hasar");
    case cfMarcaOtros: return S("No definido");
    case cfMarcaCOM: return S("Epson Ext.");
    case cfMarcaLx: return S("Impresora Serial");
  }
  return QString();
}

// For a frame with sequence 32, command 42 and no fields the bytes 2 + 32 + 42 + 3 add up to 79,
// written "004F". The digits are upper case and padded with zeros to four.
QByteArray Checksum(const QByteArray& bytes) {
  uint32_t suma = 0;
  for (char c : bytes) suma += uint8_t(c);
  return QByteArray::number(suma, 16).toUpper().rightJustified(4, '0');
}

// Each field is preceded by a separator, so an empty field still keeps its place. The checksum
// covers everything from STX to ETX, both included, which is why it is computed last.
QByteArray ArmarTrama(uint8_t secuencia, uint8_t comando, const QList<QByteArray>& campos) {
  QByteArray t;
  t.append(STX);
  t.append(char(secuencia));
  t.append(char(comando));
  for (const QByteArray& c : campos) {
    t.append(FS);
    t.append(c);
  }
  t.append(ETX);
  return t + Checksum(t);
}

// The number runs from 32 to 127 and starts again at 32, which keeps it clear of the control
// characters that delimit a frame.
uint8_t SiguienteSecuencia(uint8_t secuencia) { return secuencia >= 127 ? 32 : uint8_t(secuencia + 1); }

// Must run before each new reply: a reader that has completed or failed ignores further bytes
// until it is reset.
void TLectorRespuesta::Empezar() {
  estado_ = EsperandoInicio;
  texto_.clear();
  checksum_.clear();
  completa_ = errorProtocolo_ = false;
}

// Takes the reply in pieces of any size, since the state lives in the object between calls.
// Control bytes are looked at before the state, so they are not stored as data.
void TLectorRespuesta::Alimentar(const QByteArray& lote) {
  for (char c : lote) {
    if (completa_ || errorProtocolo_) return;
    if (c == DC2) continue;  // the device is busy
    if (hasar_ && c == ACK) continue;
    if (c == STX) {
      // A second STX means two replies are mixed up; the reader gives up instead of guessing where
      // the good one starts.
      if (estado_ != EsperandoInicio) {
        errorProtocolo_ = true;
        return;
      }
      estado_ = Datos;
      texto_.clear();
      checksum_.clear();
    } else if (c == ETX) {
      if (estado_ != Datos) {
        errorProtocolo_ = true;
        return;
      }
      estado_ = Checksum;
    } else if ((!hasar_ && c == ENQ) || (hasar_ && c == NAK)) {
      errorProtocolo_ = true;
      return;
    } else if (estado_ == Checksum) {
      checksum_.append(c);
      // Four characters after ETX complete the reply. Whether they are correct is left to
      // ChecksumCorrecto, so a complete reply may still be a bad one.
      if (checksum_.size() == 4) {
        completa_ = true;
        estado_ = Inactivo;
      }
    } else if (estado_ == Datos) {
      texto_.append(c);
    }
    // anything before STX is noise: STX starts the reply afresh
  }
}

bool TLectorRespuesta::ChecksumCorrecto() const {
  if (!completa_) return false;
  bool ok = false;
  const uint32_t recibido = checksum_.toUInt(&ok, 16);
  if (!ok) return false;
  for (char c : checksum_)
    if (!std::isxdigit(uint8_t(c))) return false;  // toUInt accepts a sign or blanks
  // STX and ETX are part of the sum but are not kept in the text, so they are added back here. The
  // sum is compared on 16 bits, as four hexadecimal digits hold no more.
  uint32_t suma = uint8_t(STX) + uint8_t(ETX);
  for (char c : texto_) suma += uint8_t(c);
  return (suma & 0xFFFF) == recibido;
}

QList<QByteArray> DividirCampos(const QByteArray& texto) {
  // Splitting an empty text would give one empty field; callers count fields, so no text must mean
  // no fields.
  if (texto.isEmpty()) return {};
  return texto.split(FS);
}

std::optional<uint16_t> LeerPalabraEstado(const QByteArray& campo) {
  // One to four hexadecimal digits always fit 16 bits, so once they are checked the conversion
  // below needs no error flag.
  if (campo.isEmpty() || campo.size() > 4) return std::nullopt;
  for (char c : campo)
    if (!std::isxdigit(uint8_t(c))) return std::nullopt;
  return uint16_t(campo.toUInt(nullptr, 16));
}

namespace {
// One status bit and its wording for each family of devices. A null text keeps the bit out of the
// listing but has no say in whether it counts as an error.
struct TBitTexto {
  int bit;
  const char* epson;  // nullptr: no text
  const char* hasar;
};

// The device's own words (also the keys of their translations): kept as the devices document them.
const TBitTexto BitsFiscal[] = {
    {0, "Bit  0 Checkeo de Memoria Fiscal !MAL!", "Bit  0 Error en chequeo de memoria fiscal"},
    {1, "Bit  1 Checkeo RAM de Trabajo !MAL!", "Bit  1 Error en chequeo de memoria de trabajo"},
    {2, "Bit  2 Batera BAJA", "Bit  2 Batera BAJA"},
    {3, "Bit  3 Comando NO Reconocido", "Bit  3 Comando desconocido"},
    {4, "Bit  4 Campo de Datos INVALIDO", "Bit  4 Datos no válidos en un campo"},
    {5, "Bit  5 Comando Inválido para el Estado Lógico del Equipo",
     "Bit  5 Comando no válido para el estado fiscal actual"},
    {6, "Bit  6 Se va a producir el OVERFLOW en el controlador", "Bit  6 Desborde del Total"},
    {7, "Bit  7 La memoria Fiscal esta LLENA", "Bit  7 La memoria Fiscal esta LLENA"},
    {8, "Bit  8 La memoria fiscal se esta por LLENAR", "Bit  8 La memoria fiscal se esta por LLENAR"},
    {11, "Bit 11 Se llego al Máximo de Items o se requiere un cierre Z", "Bit 11 Error en ingreso de fecha"},
    {12, "Bit 12 Documento Fiscal Abierto", "Bit 12 Documento Fiscal Abierto"},
    {13, "Bit 13 Documento Abierto", "Bit 13 Documento Abierto"},
    {14, "Bit 14 Factura abierta, Hoja Suelta", "Bit 14 Factura abierta"},
    {15, "Bit 15 OR de bits 0-8 da 1", "Bit 15 OR de bits 0-8 da 1"},
};

// The families differ here: bit 14 means no paper on one and a closed or absent drawer on the
// other, so DecodificarEstado must not judge that bit without the make.
const TBitTexto BitsImpresora[] = {
    {0, "Bit  0 Impresora Ocupada", nullptr},
    {1, "Bit  1 Impresora Seleccionada", nullptr},
    {2, "Bit  2 Error en la Impresora", "Bit  2 Error en la Impresora"},
    {3, "Bit  3 Impresora Fuera de Línea", "Bit  3 Impresora Fuera de Línea"},
    {4, "Bit  4 Poco papel auditoría", "Bit  4 Poco papel auditoría"},
    {5, "Bit  5 Poco papel", "Bit  5 Poco papel"},
    {6, "Bit  6 Buffer impresora lleno", "Bit  6 Buffer impresora lleno"},
    {7, nullptr, "Bit  7 Buffer impresora vacio"},
    {8, nullptr, "Bit  8 Tapa de impresora abierta"},
    {12, "Bit 12 Cajón de dinero abierto", nullptr},
    {14, "Bit 14 Impresora sin Papel", "Bit 14 Cajón de dinero cerrado o ausente"},
    {15, "Bit 15 Lógica OR Bits 0-6", "Bit 15 Lógica OR Bits 0-6"},
};

template <size_t N>
void AgregarBits(QStringList& lineas, const TBitTexto (&tabla)[N], uint16_t palabra, bool hasar) {
  for (const TBitTexto& b : tabla) {
    const char* t = hasar ? b.hasar : b.epson;
    if (t && (palabra & (1u << b.bit))) lineas << QString::fromUtf8(t);
  }
}

bool Bit(uint16_t palabra, int bit) { return palabra & (1u << bit); }
}  // namespace

// Builds the text for the user from the bits that are set and judges the same bits separately: a
// bit may be listed without being an error, as the open document ones are.
TEstadoDecodificado DecodificarEstado(TKqCFMarca marca, const QString& statusPrint, uint16_t impresora,
                                      const QString& statusFiscal, uint16_t fiscal) {
  const bool hasar = marca == cfMarcaHasar;
  TEstadoDecodificado r;
  QStringList lineas;
  lineas << S("Status Fiscal:  [") + statusFiscal + S("]");
  AgregarBits(lineas, BitsFiscal, fiscal, hasar);
  lineas << QString();
  lineas << S("Status Printer: [") + statusPrint + S("]");
  AgregarBits(lineas, BitsImpresora, impresora, hasar);
  r.texto = lineas.join(QLatin1Char('\n'));
  r.documentoAbierto = Bit(fiscal, 12) || Bit(fiscal, 13) || Bit(fiscal, 14);
  // Bit 11 (Epson) and bit 6 (Hasar) ask for a Z closing: the command fails and the user runs it.
  const int bitMarca = hasar ? 6 : 11;
  // Bit 15 stands for any of bits 0 to 8, so a memory that is merely filling up raises it too.
  // With bit 8 set it is therefore not taken as an error by itself: 8100 passes, 8020 fails.
  r.error = Bit(fiscal, 0) || Bit(fiscal, 1) || Bit(fiscal, 3) || Bit(fiscal, 7) || Bit(fiscal, bitMarca) ||
            (Bit(fiscal, 15) && !Bit(fiscal, 8));
  // Only outside Hasar does this bit mean that the paper has run out.
  if (!hasar && Bit(impresora, 14)) r.error = true;
  if (Bit(impresora, 6) || Bit(impresora, 3) || Bit(impresora, 2)) r.error = true;
  // Low paper is a warning: it leads to the OnPocoPapel call and leaves the command successful.
  r.pocoPapel = Bit(impresora, 4) || Bit(impresora, 5);
  return r;
}

// Categories run from 1 to 6 and anything else gives an empty letter. The two tables part at 2 and
// 6; Hasar's "C" for category 6 is what AbrirFactura looks for to tell that customer apart.
QString LetraIva(TKqCFMarca marca, int categoria) {
  if (categoria < 1 || categoria > 6) return QString();
  static const char* const epson[] = {"I", "R", "N", "E", "M", "F"};
  static const char* const hasar[] = {"I", "N", "N", "E", "M", "C"};
  return QString::fromLatin1((marca == cfMarcaHasar ? hasar : epson)[categoria - 1]);
}

// One digit is padded with a blank, not a zero, so 5 shows as " 5" and the columns of the trace
// line up.
QString ByteTraza(uint8_t b) { return QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char(' ')); }

QString Formatear(double valor, int ancho, int decimales) {
  // Infinities and NaN have no digits or exponent to take apart below.
  if (!std::isfinite(valor)) return QString::asprintf("%*.*f", ancho, decimales, valor);
  // The shortest digits that read back as the value: d.ddd e±x.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific);
  const std::string sci(buf, r.ptr);
  const bool negativo = sci[0] == '-';
  const size_t e = sci.find('e');
  std::string digitos;
  for (size_t i = negativo ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digitos += sci[i];
  // The exponent plus one: 1234.5 is 1.2345e+03, so four digits go before the point. 0.05 is 5e-02
  // and gives −1, which puts one zero in front of the 5 in the fraction.
  const int puntoTras = std::atoi(sci.c_str() + e + 1) + 1;  // digits before the decimal point
  std::string entera, fraccion;
  if (puntoTras <= 0) {
    entera = "0";
    fraccion = std::string(size_t(-puntoTras), '0') + digitos;
  } else if (size_t(puntoTras) >= digitos.size()) {
    entera = digitos + std::string(size_t(puntoTras) - digitos.size(), '0');
  } else {
    entera = digitos.substr(0, size_t(puntoTras));
    fraccion = digitos.substr(size_t(puntoTras));
  }
  // Whole part and kept decimals form one run of digits without the point, so that a carry can
  // pass from the decimals into the whole part.
  std::string cifras = entera + fraccion.substr(0, std::min(fraccion.size(), size_t(decimales)));
  if (fraccion.size() > size_t(decimales)) {
    const std::string resto = fraccion.substr(size_t(decimales));
    bool subir = resto[0] > '5';
    if (resto[0] == '5') {
      // After a leading 5, any other digit but zero makes it more than a half and rounds up
      // whatever the last kept digit is.
      const bool masQueMitad = resto.find_first_not_of('0', 1) != std::string::npos;
      subir = masQueMitad || (cifras.back() - '0') % 2 == 1;
    }
    if (subir) {
      int i = int(cifras.size()) - 1;
      while (i >= 0 && cifras[size_t(i)] == '9') cifras[size_t(i--)] = '0';
      // When each digit was a 9 the number grows by one: 9.999 to two decimals goes from "999" to
      // "1000".
      if (i < 0)
        cifras.insert(cifras.begin(), '1');
      else
        ++cifras[size_t(i)];
    }
  } else {
    cifras += std::string(size_t(decimales) - fraccion.size(), '0');
  }
  // Counted from the end, because the carry may have added a digit in front: "1000" with two
  // decimals reads 10.00.
  const size_t nEntera = cifras.size() - size_t(decimales);
  std::string texto = cifras.substr(0, nEntera);
  texto.erase(0, std::min(texto.find_first_not_of('0'), texto.size() - 1));  // "007" -> "7", "0" stays
  if (decimales > 0) texto += "." + cifras.substr(nEntera);
  // a value that rounds to zero carries no sign
  if (negativo && cifras.find_first_not_of('0') != std::string::npos) texto.insert(texto.begin(), '-');
  // The width is a minimum: shorter texts are filled with blanks on the left, longer ones are not
  // cut.
  return QString::fromLatin1(texto.c_str()).rightJustified(ancho, QLatin1Char(' '));
}

// The number with its point implied: 60.5 with two decimals becomes "6050" and 2 with three
// becomes "2000". The blanks go as well, so the width has no effect on the result.
QString F(double valor, int ancho, int decimales) {
  QString t = Formatear(valor, ancho, decimales);
  t.remove(QLatin1Char(' ')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
  return t;
}

QString H(const char* formato, double valor) {
  // "%W.Df"
  int ancho = 0, decimales = 6;
  // Reads "%9.2f" by hand: atoi stops at the point, so the first number is the width and the one
  // after the point the decimals, six when there is no point.
  const char* p = formato;
  if (*p == '%') ++p;
  ancho = std::atoi(p);
  if (const char* punto = std::strchr(p, '.')) decimales = std::atoi(punto + 1);
  QString t = Formatear(valor, ancho, decimales);
  // The leading blanks are dropped, so here too the width leaves no trace. Unlike F, the point
  // stays: 60.5 with "%9.2f" gives "60.50".
  qsizetype i = 0;
  while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
  t.remove(0, i);
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  return t;
}

}  // namespace KqCF

// ---------------------------------------------------------------------------------------------

namespace {
// The hourglass while an operation runs, when there is a screen to show it on.
class TCursorEspera {
 public:
  // False when the program runs without a graphical application, where setting a cursor would not
  // be possible.
  TCursorEspera() : activo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (activo_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~TCursorEspera() {
    // Qt stacks override cursors, so nested operations each take back their own and the hourglass
    // stays until the outermost one ends.
    if (activo_) QGuiApplication::restoreOverrideCursor();
  }

 private:
  bool activo_;
};

const QString SinPuerto = S("No se asignó puerto de comunicaciones.");
}  // namespace

// A serial port with the settings the controllers use. The device path is kept so that
// ImprimirSerie can see when the configured port has changed.
class TKqCF::TPuerto {
 public:
  QSerialPort sp;
  QString dispositivo;

  // On failure the port is left closed and `error` names the device, so a caller has nothing to
  // undo.
  bool Abrir(const QString& ruta, QString& error) {
    dispositivo = ruta;
    sp.setPortName(dispositivo);
    if (!sp.open(QIODevice::ReadWrite)) {
      error = dispositivo + S(": ") + sp.errorString();
      return false;
    }
    if (!(sp.setBaudRate(QSerialPort::Baud9600) && sp.setDataBits(QSerialPort::Data8) &&
          sp.setParity(QSerialPort::NoParity) && sp.setStopBits(QSerialPort::OneStop) &&
          sp.setFlowControl(QSerialPort::NoFlowControl))) {
      error = dispositivo + S(": ") + sp.errorString();
      sp.close();
      return false;
    }
    // Ports without modem lines (pseudo-terminals, some USB adaptors) refuse these; the
    // controllers answer without them.
    sp.setRequestToSend(true);
    sp.setDataTerminalReady(true);
    // Forgets the errors left by lines the port refused, so that they are not taken for a failure
    // of the exchange.
    sp.clearError();
    // Only what is waiting to be read is stale: flushing the output too would throw away the
    // acknowledgement of the previous reply if the device has not taken it yet.
    if (!sp.clear(QSerialPort::Input)) {
      error = dispositivo + S(": ") + sp.errorString();
      sp.close();
      return false;
    }
    return true;
  }

  // Queues the data first, as a write may accept part of it, and then waits until it has gone out.
  // Success means that nothing is left in the buffer.
  bool Escribir(const QByteArray& datos, QString& error) {
    qint64 escritos = 0;
    while (escritos < datos.size()) {
      const qint64 n = sp.write(datos.constData() + escritos, datos.size() - escritos);
      if (n < 0) break;
      escritos += n;
    }
    // The two seconds apply to each wait and not to the whole: a slow port may take longer as long
    // as it keeps moving.
    while (sp.bytesToWrite() > 0)
      if (!sp.waitForBytesWritten(2000)) break;
    if (escritos < datos.size() || sp.bytesToWrite() > 0) {
      error = sp.portName() + S(": ") + sp.errorString();
      return false;
    }
    return true;
  }

  // The bytes that arrive within `ms`; empty on a time-out. `fallo` on a read error.
  QByteArray Leer(int ms, bool& fallo) {
    fallo = false;
    // Bytes already buffered are given at once; waiting for new ones would miss a reply that has
    // arrived in full.
    if (sp.bytesAvailable() == 0 && !sp.waitForReadyRead(ms)) {
      // A time-out is an ordinary outcome and not a port failure. The error is cleared afterwards
      // so that the next read starts without it.
      fallo = sp.error() != QSerialPort::NoError && sp.error() != QSerialPort::TimeoutError;
      sp.clearError();
      return {};
    }
    return sp.read(4096);
  }
};

TKqCF::TKqCF(const QString& ficheroConfig, const QString& ficheroDispositivos)
    : ficheroConfig_(ficheroConfig.isEmpty() ? Plataforma::CarpetaPrograma() + S("kqcf.ini") : ficheroConfig),
      ficheroDispositivos_(ficheroDispositivos.isEmpty() ? Plataforma::CarpetaPrograma() + S("Lentora.ini")
                                                         : ficheroDispositivos),
      marcaDesc_(KqCF::DescripcionMarca(cfMarcaNinguna)) {}

// Defined here and not in the class, because destroying the owned port needs the complete TPuerto
// type.
TKqCF::~TKqCF() = default;

void TKqCF::SetMarca(TKqCFMarca marca) {
  if (marca == marca_) return;
  marca_ = marca;
  marcaDesc_ = KqCF::DescripcionMarca(marca);
  // What was learnt from the previous make no longer holds. Setting the same make again returns
  // above and keeps the state.
  inicializado_ = false;
}

void TKqCF::MostrarEstado(const QString& texto) {
  if (StatusDisplay) StatusDisplay->Mostrar(texto);
}

void TKqCF::RegistrarLinea(const QString& texto) {
  if (!LogWindow) return;
  LogWindow->Agregar(S("%1: %2").arg(LogWindow->Lineas(), 3).arg(texto));
}

// Logs the same bytes twice, in hexadecimal and as text, since the control characters cannot be
// read in the text line.
void TKqCF::RegistrarTrama(const QString& direccion, const QByteArray& bytes) {
  if (!LogWindow) return;
  QString hex;
  for (char c : bytes) hex += KqCF::ByteTraza(uint8_t(c)) + QLatin1Char(' ');
  LogWindow->Agregar(S("%1: %2 %3").arg(LogWindow->Lineas(), 3).arg(direccion, hex));
  LogWindow->Agregar(S("%1: %2 %3").arg(LogWindow->Lineas(), 3).arg(direccion, QString::fromLatin1(bytes)));
}

// Records the failure before showing it, so the state is already set while the message is on
// screen.
void TKqCF::FallaPuerto(const QString& mensaje) {
  Error = true;
  ErrorText = mensaje;
  if (MostrarMensaje) MostrarMensaje(mensaje);
}

// One full exchange: open the port, send the frame, read the reply and close. The result tells
// EnviarComando whether trying again makes sense; `campos` is filled even from a broken reply, for
// the log.
TKqCF::Intento TKqCF::Intentar(TPuerto& puerto, const QByteArray& trama, QList<QByteArray>& campos,
                               QString& errorPuerto) {
  campos.clear();
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  // The same port object serves the retries, and an open port cannot be opened again.
  if (puerto.sp.isOpen()) puerto.sp.close();
  QString error;
  if (!puerto.Abrir(p.dispositivo, error)) {
    errorPuerto = S("No se puede abrir el COM\n\n") + error;
    return Intento::Puerto;
  }
  // Byte 0 is STX, byte 1 the sequence and byte 2 the command, as ArmarTrama lays them out.
  RegistrarLinea(S("**ENVIANDO** Comando:") + KqCF::ByteTraza(uint8_t(trama[2])));
  RegistrarLinea(S("**ENVIANDO** Secuencia:") + KqCF::ByteTraza(uint8_t(trama[1])));
  // Cut after the last ETX: the trace shows the frame without its checksum.
  RegistrarTrama(S(">"), trama.left(trama.lastIndexOf(KqCF::ETX) + 1));

  if (!puerto.Escribir(trama, error)) {
    puerto.sp.close();
    errorPuerto = error + S("\n\nEl puerto ") + ComPort + S(" es ") + p.dispositivo +
                  S("\n\nNo se pueden enviar los datos.");
    return Intento::Puerto;
  }

  KqCF::TLectorRespuesta lector(marca_ == cfMarcaHasar);
  lector.Empezar();
  // The assumption until a complete reply arrives, so silence or a time-out leaves the loop with
  // this result.
  Intento r = Intento::Comunicacion;
  bool fallo = false;
  // The first wait has its own limit, as the device may work before it answers. Later reads use
  // the silence limit.
  QByteArray lote = puerto.Leer(tiempos_.primerByteMs, fallo);
  QElapsedTimer reloj;
  reloj.start();
  while (!lote.isEmpty()) {
    lector.Alimentar(lote);
    if (lector.ErrorProtocolo()) {
      r = Intento::Protocolo;
      break;
    }
    if (lector.Completa()) {
      // A reply that does not add up is not the device's answer: the frame goes again.
      if (!lector.ChecksumCorrecto()) {
        r = Intento::Protocolo;
      } else {
        r = Intento::Bien;
        if (lector.DebeAck()) {
          // A good reply whose acknowledgement cannot be sent does not count as done, so the frame
          // is sent again.
          if (!puerto.Escribir(QByteArray(1, KqCF::ACK), error)) r = Intento::Comunicacion;
        }
      }
      break;
    }
    // The overall limit runs from the end of the first read. Without it a device that keeps
    // sending busy bytes would hold the loop for ever, since each one ends the silence.
    const int resta = tiempos_.totalMs - int(reloj.elapsed());
    if (resta <= 0) break;
    lote = puerto.Leer(std::min(tiempos_.silencioMs, resta), fallo);
  }
  puerto.sp.close();

  // Field 0 holds the sequence and command bytes, 1 the printer's status and 2 the fiscal one, so
  // the data of a command start at field 3.
  campos = KqCF::DividirCampos(lector.Texto());
  if (!campos.isEmpty() && !campos[0].isEmpty())
    RegistrarLinea(S("**RECIBO** Secuencia recibida :") + KqCF::ByteTraza(uint8_t(campos[0][0])));
  for (const QByteArray& c : campos) RegistrarTrama(S("<"), c);
  // Without both status words the reply cannot be judged.
  if (r == Intento::Bien &&
      (campos.size() < 3 || !KqCF::LeerPalabraEstado(campos[1]) || !KqCF::LeerPalabraEstado(campos[2])))
    r = Intento::Protocolo;
  return r;
}

// Sends the fields in Campos and returns true when the device answered and reported no error.
// Error and ErrorText are set on each path, so callers may look at them instead of the result.
bool TKqCF::EnviarComando(uint8_t comando) {
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  if (p.tipo == Plataforma::TPuerto::Tipo::Ninguno || p.dispositivo.isEmpty()) {
    Error = true;
    ErrorText = SinPuerto;
    return false;
  }
  QList<QByteArray> datos;
  for (const QString& c : Campos) datos << c.toLatin1();
  // Built once, before the loop, so the retries carry the same sequence number as the first
  // attempt.
  const QByteArray trama = KqCF::ArmarTrama(secuencia_, comando, datos);
  TPuerto puerto;
  for (int fallidos = 0; fallidos < 3; ++fallidos) {
    QList<QByteArray> campos;
    QString errorPuerto;
    const Intento r = Intentar(puerto, trama, campos, errorPuerto);
    // Replaced after each attempt, so no field of an earlier command survives to be read as part
    // of this reply.
    respuesta_.clear();
    for (const QByteArray& c : campos) respuesta_ << QString::fromLatin1(c);
    // A port that does not open or write ends the command at once; retries are for lost or garbled
    // replies.
    if (r == Intento::Puerto) {
      FallaPuerto(errorPuerto);
      return false;
    }
    if (r == Intento::Bien) {
      // Advances on a valid reply even when the device reports an error in it: that command has
      // been answered, and the next one needs its own number.
      secuencia_ = KqCF::SiguienteSecuencia(secuencia_);
      ProcesarEstado(campos, *KqCF::LeerPalabraEstado(campos[1]), *KqCF::LeerPalabraEstado(campos[2]));
      return !Error;
    }
    MostrarEstado((r == Intento::Comunicacion ? S("Error de comunicación, reintento #%1")
                                              : S("Error de protocolo, reintento #%1"))
                      .arg(fallidos + 2));
  }
  Error = true;
  // Unlike a port failure, this is recorded without showing a message.
  ErrorText = S("Se reintentó muchas veces.");
  return false;
}

// Expects words already checked by Intentar. The status texts are stored as received, because
// AbortarComprobante reads their bits later.
void TKqCF::ProcesarEstado(const QList<QByteArray>& campos, uint16_t impresora, uint16_t fiscal) {
  StatusPrint = QString::fromLatin1(campos[1]);
  StatusFiscal = QString::fromLatin1(campos[2]);
  const KqCF::TEstadoDecodificado e = KqCF::DecodificarEstado(marca_, StatusPrint, impresora, StatusFiscal, fiscal);
  if (StatusMemo) StatusMemo->Reemplazar(e.texto);
  documentoFiscalAbierto_ = e.documentoAbierto;
  Error = e.error;
  // Called before the error is handled, so low paper is announced even when the command itself
  // failed.
  if (e.pocoPapel && OnPocoPapel) OnPocoPapel(*this);
  if (Error) {
    // The text of the message is the whole decoded status, not just the bit that caused the error.
    if (ErrorDisplay && MostrarMensaje) MostrarMensaje(e.texto);
    ErrorText = e.texto;
  } else {
    ErrorText.clear();
  }
}

bool TKqCF::TomarEstado() {
  MostrarEstado(S("Tomando estado"));
  Campos.clear();
  // Outside Hasar the command needs a field that says which status is wanted; Hasar takes it bare.
  if (marca_ != cfMarcaHasar) Campos << S("C");
  const bool ok = EnviarComando(42);
  MostrarEstado(QString());
  return ok;
}

bool TKqCF::TomarDatosControlador() {
  MostrarEstado(S("Tomando datos del controlador"));
  TCursorEspera espera;
  if (marca_ == cfMarcaEpson) {
    Modelo = S("(desconocido)");
    Campos = QStringList{S("N")};
    EnviarComando(42);
    // The result of the command is not looked at here; the number of fields decides whether there
    // is a register number to read.
    if (respuesta_.size() > 9) {
      NroRegistro = respuesta_[9];
      static const char* const modelos[][2] = {
          {"PEA", "TM-300"},   {"PEB", "TM-300AF+"}, {"PEC", "TM-2000AF+"}, {"PEE", "TM-U950F"},
          {"PEG", "LX-300F"},  {"PEI", "LX-300F+"},  {"PEJ", "TM-2002AF+"}, {"PEL", "TM-U220AF"},
      };
      // The first three characters of the register number tell the model. An unlisted prefix
      // leaves "(desconocido)", and the model tests elsewhere then take their general branch.
      for (const auto& m : modelos)
        if (NroRegistro.left(3) == QLatin1String(m[0])) Modelo = QString::fromLatin1(m[1]);
    }
  } else if (marca_ == cfMarcaHasar && Modelo != S("SMH/P-PR4F")) {
    Campos.clear();
    EnviarComando(127);
    // A device that does not answer this query with its model gets a plain status request, whose
    // outcome replaces Error. Not knowing the model is thus no failure by itself.
    if (respuesta_.size() < 4) {
      Campos.clear();
      EnviarComando(42);
    } else {
      static const char* const modelos[][2] = {
          {"SMH/P-715F", "SMH/P-715F"},       {"HASAR SMH/P-322F", "SMH/P-322F"},
          {"HASAR SMH/P-330F", "SMH/P-330F"}, {"HASAR SMH/PL-8F", "SMH/PL-8F"},
          {"HASAR SMH/P-PR5F", "SMH/P-PR5F"},
      };
      // Compared by prefix, so whatever follows the model name in the reply does not matter.
      // Without a match Modelo keeps its value.
      for (const auto& m : modelos)
        if (respuesta_[3].startsWith(QLatin1String(m[0]))) Modelo = QString::fromLatin1(m[1]);
    }
  }
  MostrarEstado(QString());
  return !Error;
}

bool TKqCF::TomarDatosContribuyente() {
  MostrarEstado(S("Tomando datos del contribuyente"));
  TCursorEspera espera;
  auto entero = [](const QString& t) {
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    // −1 marks a point of sale that could not be read, so that it is not confused with a real
    // number.
    return ok ? n : -1;
  };
  if (marca_ == cfMarcaEpson) {
    Campos = QStringList{S("C")};
    EnviarComando(42);
    // The TM-300 is let off the field count, and its taxpayer data are left as they were; the
    // other models must send at least five fields.
    if (Error || (Modelo != S("TM-300") && respuesta_.size() < 5)) {
      // "-1" and −1 are the marks InicializarControlador checks to refuse the controller.
      Cuit = S("-1");
      PtoVta = -1;
    } else if (Modelo != S("TM-300")) {
      Cuit = respuesta_[3];
      PtoVta = entero(respuesta_[4]);
    }
  } else if (marca_ == cfMarcaHasar) {
    Campos.clear();
    EnviarComando(115);
    if (Error) {
      if (Modelo == S("SMH/P-715F") || Modelo == S("SMH/P-PR5F")) {
        Cuit.clear();
      } else {
        Cuit = S("-1");
        PtoVta = -1;
      }
    } else if (respuesta_.size() > 6) {
      Cuit = respuesta_[3];
      NroRegistro = respuesta_[5];
      // a reply of seven fields stops before the point of sale: it cannot be told
      PtoVta = respuesta_.size() > 7 ? entero(respuesta_[7]) : -1;
      // This model is recognised by its register number, not by the model query, so it is known
      // from here on and not earlier.
      if (respuesta_[5].startsWith(QLatin1String("HHD"))) Modelo = S("SMH/P-PR4F");
    }
    // An empty number becomes eleven zeros, which is not the "-1" that stands for a failed
    // reading.
    if (Cuit.isEmpty()) Cuit = S("00000000000");
  }
  MostrarEstado(QString());
  return !Error;
}

// Runs at the start of each ticket and invoice. The order matters: the status shows whether the
// device answers, the model decides how the taxpayer's data are read, and a document left open is
// cancelled last, when the model is known.
bool TKqCF::InicializarControlador() {
  MostrarEstado(S("Inicializando controlador fiscal..."));
  TCursorEspera espera;
  // Cleared first so that the model of a device connected before is not used for this one.
  NroRegistro = Modelo = S("(no detectado)");
  bool resultado = true;
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  // The plain printer of LPT1 needs no serial port.
  if (marca_ != cfMarcaLPT && (p.tipo == Plataforma::TPuerto::Tipo::Ninguno || p.dispositivo.isEmpty())) {
    Error = true;
    ErrorText = SinPuerto;
    resultado = false;
  } else {
    // An error from an earlier document must not decide this one; makes without a device would
    // otherwise carry it along.
    Error = false;
    ErrorText.clear();
    if (EsDispositivo()) {
      TomarEstado();
      if (!Error) {
        TomarDatosControlador();
        TomarDatosContribuyente();
      }
      // Settled before the cancellation below, so how that one ends does not change the result.
      resultado = !Error && Cuit != S("-1") && PtoVta != -1;
      // a document left open (a power cut, an earlier failure) would refuse the next one
      if (documentoFiscalAbierto_) AbortarComprobante();
    }
  }
  inicializado_ = resultado;
  if (OnInit) OnInit(*this);
  MostrarEstado(QString());
  return resultado;
}

// The file holds the number the next document will take. A missing or unreadable entry starts at
// 1.
int TKqCF::LeerContador(const QString& clave) const {
  bool ok = false;
  const int n = Plataforma::Ini::Leer(ficheroConfig_, S("numeradores"), clave).value_or(QString()).toInt(&ok);
  return ok ? n : 1;
}

// A counter that cannot be saved is reported through Error and a message. The document is already
// printed, so its number is still returned by the closing call.
void TKqCF::EscribirContador(const QString& clave, int valor) {
  if (!Plataforma::Ini::Escribir(ficheroConfig_, S("numeradores"), clave, QString::number(valor))) {
    Error = true;
    ErrorText = S("No se pudo guardar el contador en %1.").arg(ficheroConfig_);
    if (MostrarMensaje) MostrarMensaje(ErrorText);
  }
}

namespace {
// Together with the next function this splits the makes in two: those whose numbers come from the
// device and those counted in the configuration file. The two lists must not overlap, or a number
// would be read in one place and advanced in the other.
bool CuentaEnDispositivo(TKqCFMarca m) {
  return m == cfMarcaEpson || m == cfMarcaHasar || m == cfMarcaOtros || int(m) > 6;
}
bool CuentaEnFichero(TKqCFMarca m) {
  return m == cfMarcaNinguna || m == cfMarcaLPT || m == cfMarcaCOM || m == cfMarcaLx;
}
}  // namespace

int TKqCF::NumeroTicket() {
  if (CuentaEnDispositivo(marca_)) return TomarAcumulador(1);
  return LeerContador(S("ticket"));
}

// Letter A has a number series of its own; the other letters share the one of the tickets, in the
// device as in the file.
int TKqCF::NumeroFactura() {
  const bool a = letraFactura_ == QLatin1Char('A');
  if (CuentaEnDispositivo(marca_)) return TomarAcumulador(a ? 2 : 1);
  return LeerContador(a ? S("facturaa") : S("ticket"));
}

// Does nothing for a make whose device counts, since the device advances its own number.
void TKqCF::IncrementarNumeroTicket() {
  if (CuentaEnFichero(marca_)) EscribirContador(S("ticket"), NumeroTicket() + 1);
}

void TKqCF::IncrementarNumeroFactura() {
  if (!CuentaEnFichero(marca_)) return;
  if (letraFactura_ == QLatin1Char('A'))
    EscribirContador(S("facturaa"), NumeroFactura() + 1);
  else
    EscribirContador(S("ticket"), NumeroTicket() + 1);
}

QStringList TKqCF::LineasFinales() const {
  bool ok = false;
  int n = Plataforma::Ini::Leer(ficheroConfig_, S("config"), S("endlines")).value_or(QString()).toInt(&ok);
  // Five lines when the setting is missing. A line without text in the file is a single blank, so
  // it still feeds the paper.
  if (!ok) n = 5;
  QStringList lineas;
  for (int i = 1; i <= n; ++i)
    lineas << Plataforma::Ini::Leer(ficheroConfig_, S("config"), S("endline%1").arg(i)).value_or(S(" "));
  return lineas;
}

// Asks the device for the last number of a series; 0 means it was not obtained. The field that
// holds it depends on the make, and on Epson also on the model.
int TKqCF::TomarAcumulador(int tipo) {
  MostrarEstado(S("Tomando Acumulador..."));
  TCursorEspera espera;
  int numero = 0;
  if (marca_ == cfMarcaEpson) {
    int campo = -1;
    switch (tipo) {
      case 1: campo = Modelo == S("TM-300") ? 3 : 5; break;
      case 2: campo = 7; break;
      case 3: campo = 11; break;
      case 4: campo = 12; break;
    }
    // The query is repeated up to three times while it gives no number; a failed reading counts as
    // a try.
    for (int i = 0; i < 3 && numero == 0; ++i) {
      Campos = QStringList{S("A")};
      EnviarComando(42);
      if (campo >= 0 && !Error) numero = std::max(0, Campo(campo).trimmed().toInt());
    }
    // A zero that came without a device error is made one here, so that it is not used as a
    // document number. NumeroTrasCerrar undoes this after a closing.
    if (numero == 0) {
      Error = true;
      if (ErrorText.isEmpty()) ErrorText = S("El controlador fiscal no devolvió el número del acumulador.");
    }
  } else if (marca_ == cfMarcaHasar) {
    Campos.clear();
    EnviarComando(42);
    if (!Error) numero = std::max(0, Campo(tipo == 1 ? 3 : 5).trimmed().toInt());
  }
  // Kept for AbortarComprobante, which gives it back for the models it does not ask again. A
  // failed reading stores 0.
  ultimoNumero_ = numero;
  MostrarEstado(QString());
  return numero;
}

// Opens and closes the device for each line. The open mode asks for something that exists, so a
// wrong path fails instead of creating a file and printing into it.
bool TKqCF::ImprimirLPT(const QString& linea) {
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(S("LPT1"), ficheroDispositivos_);
  QFile f(p.dispositivo);
  bool ok = !p.dispositivo.isEmpty() &&
            f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly | QIODevice::Unbuffered);
  // ESC @ resets the printer, so no line inherits a mode left by other output.
  ok = ok && f.write("\x1b@", 2) == 2 && f.flush();
  const QByteArray datos = linea.toLatin1() + "\r\n";
  ok = ok && f.write(datos) == datos.size();
  if (!ok) {
    FallaPuerto(p.dispositivo + S(": ") + f.errorString());
    return false;
  }
  f.close();
  return true;
}

bool TKqCF::ImprimirSerie(const QString& linea) {
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  if (p.tipo == Plataforma::TPuerto::Tipo::Ninguno || p.dispositivo.isEmpty()) {
    Error = true;
    ErrorText = SinPuerto;
    return false;
  }
  QString error;
  // The port stays open between the lines of a document and is opened again when the configured
  // device has changed.
  if (!serie_ || !serie_->sp.isOpen() || serie_->dispositivo != p.dispositivo) {
    serie_ = std::make_unique<TPuerto>();
    if (!serie_->Abrir(p.dispositivo, error)) {
      serie_.reset();
      FallaPuerto(S("No se puede abrir el COM\n\n") + error);
      return false;
    }
  }
  if (!serie_->Escribir(linea.toLatin1() + "\r\n", error)) {
    // Dropped after a failed write, so the next line starts with a fresh port and not with the
    // half-sent rest of this one.
    serie_.reset();
    FallaPuerto(error);
    return false;
  }
  return true;
}

void TKqCF::CerrarSerie() { serie_.reset(); }

// --- settings ----------------------------------------------------------------------------------

bool TKqCF::LeerConfiguracion() {
  const QString marca = Plataforma::Ini::Leer(ficheroConfig_, S("config"), S("marca")).value_or(QString()).trimmed();
  ComPort = Plataforma::Ini::Leer(ficheroConfig_, S("config"), S("puerto")).value_or(QString()).trimmed();
  bool ok = true;
  // An empty setting counts as 0, no controller, and is not an error; a text that is no number is.
  const int n = marca.isEmpty() ? 0 : marca.toInt(&ok);
  if (!ok || n < cfMarcaNinguna || n > cfMarcaLx) {
    // A make out of range falls back to none, so no command goes to a device that is not known.
    SetMarca(cfMarcaNinguna);
    Error = true;
    ErrorText = S("El tipo de impresora fiscal \"%1\" de %2 no es válido (0 a 6).").arg(marca, ficheroConfig_);
    return false;
  }
  SetMarca(TKqCFMarca(n));
  return true;
}

// --- documents ---------------------------------------------------------------------------------

namespace {
const QString Guiones27 = S("---------------------------");
const QString Guiones40 = QString(40, QLatin1Char('-'));

QString Izquierda(const QString& t, int ancho) { return t.leftJustified(ancho, QLatin1Char(' ')); }

// "N°:" + point of sale to 4 digits + "-" + number to 8 digits.
QString LineaNumero(int ptoVta, int numero) {
  // Point of sale 3 and number 125 give "N°:0003-00000125". Longer numbers are not cut.
  return QString::fromUtf8("N°:") + QString::number(ptoVta).rightJustified(4, QLatin1Char('0')) +
         QLatin1Char('-') + QString::number(numero).rightJustified(8, QLatin1Char('0'));
}

// Fiscal word bit.
bool BitFiscal(const QString& palabra, int bit) {
  const auto v = KqCF::LeerPalabraEstado(palabra.toLatin1());
  // An unreadable or empty status word counts as the bit not being set.
  return v && (*v & (1u << bit));
}

// A Hasar internal-tax coefficient, or the Epson one, from a line's figures.
QString CoeficienteEpson(double internos, double neto, double base, double total) {
  if (internos == 0) return S("00000000");
  QString t = KqCF::Formatear((neto - base) / total, 0, 8);
  t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
  return t.mid(1, 8);
}
QString CoeficienteHasar(double internos, double base) {
  // Sent as zero when there is no internal tax, though the formula would give 1. With a base of
  // 100 and 25 of internal tax it gives 0.8000000.
  if (internos == 0) return S("0.00000000");
  return KqCF::H("%10.7f", 1 / (internos / base + 1));
}
}  // namespace

// Leaves the fields in Campos, overwriting what the previous command put there.
bool TKqCF::Enviar(uint8_t comando, const QStringList& campos) {
  Campos = campos;
  return EnviarComando(comando);
}

bool TKqCF::EsModelo(std::initializer_list<const char*> modelos) const {
  for (const char* m : modelos)
    if (Modelo == QLatin1String(m)) return true;
  return false;
}

bool TKqCF::ValidarItem(double cantidad, double precio) {
  // Both must be above zero, also for a line that subtracts: the sign travels in `resta`. The item
  // functions rely on it when they divide the total by the quantity.
  if (cantidad > 0 && precio > 0) return true;
  Error = true;
  ErrorText = S("Error en datos. Verifique cantidad y precio.");
  if (MostrarMensaje) MostrarMensaje(ErrorText);
  return false;
}

bool TKqCF::PieLPT() {
  // Unset footer lines are skipped, and the two blank ones after them feed the paper.
  for (const QString* p : {&Pie1, &Pie2, &Pie3})
    if (!p->isEmpty() && !ImprimirLPT(*p)) return false;
  return ImprimirLPT(S(" ")) && ImprimirLPT(S(" "));
}

int TKqCF::NumeroTrasCerrar(bool factura) {
  // Call it after a successful close: it clears the error that a failed number query leaves, so
  // the caller sees number 0 without Error.
  const int n = factura ? NumeroFactura() : NumeroTicket();
  // the document is closed: a number the device does not give back is no failure of the close
  if (n == 0) {
    Error = false;
    ErrorText.clear();
  }
  return n;
}

// Gives the ticket's number, or 0 when it could not be opened. For makes counted in the file the
// number is just read here; CerrarTicket advances it.
int TKqCF::AbrirTicket() {
  if (!InicializarControlador()) return 0;
  MostrarEstado(S("Abriendo ticket..."));
  TCursorEspera espera;
  int r = 0;
  switch (marca_) {
    case cfMarcaLPT: {
      // Marked open before the first line goes out, so a printer that fails halfway through the
      // heading still leaves a document that AbortarComprobante can cancel.
      documentoPlanoAbierto_ = true;
      totalPlano_ = 0;
      bool ok = true;
      for (const QString* e : {&Enc1, &Enc2, &Enc3})
        if (ok && !e->isEmpty()) ok = ImprimirLPT(*e);
      const int n = NumeroTicket();
      ok = ok && ImprimirLPT(LineaNumero(PtoVta, n)) && ImprimirLPT(S("Ticket a consumidor final")) &&
           ImprimirLPT(Guiones27);
      r = ok ? n : 0;
      break;
    }
    case cfMarcaEpson:
      // The number is asked for after the opening succeeded, so a failed opening costs no further
      // query.
      if (Enviar(64, {S("C")})) r = NumeroTicket();
      break;
    case cfMarcaHasar:
      // the customer lines 9 and 10 of a previous invoice are blanked first
      if (Enviar(93, {S("009"), S(" ")}) && Enviar(93, {S("010"), S(" ")}) && Enviar(64, {S("T"), S("T")}))
        r = NumeroTicket();
      break;
    case cfMarcaCOM: {
      documentoPlanoAbierto_ = true;
      totalPlano_ = 0;
      const int n = NumeroTicket();
      const QString fecha = QDateTime::currentDateTime().toString(S("dd/MM/yy hh:mm"));
      const bool ok = ImprimirSerie(Izquierda(fecha, 26) + S("Nro:") + QString::number(n).rightJustified(10)) &&
                      ImprimirSerie(S("Descripcion                      Importe")) && ImprimirSerie(Guiones40);
      r = ok ? n : 0;
      break;
    }
    default:
      // Makes that print nothing here still get the number of the file, so a sale can be numbered
      // without a device.
      r = CuentaEnFichero(marca_) ? NumeroTicket() : 0;
      break;
  }
  MostrarEstado(QString());
  return r;
}

bool TKqCF::ImprimirItemFiscal(const QString& descripcion, bool resta, double cantidad, double precio,
                               double impuestosInternos, double tasaAdicional, double iva) {
  Q_UNUSED(tasaAdicional);
  MostrarEstado(S("Imprimiendo item fiscal..."));
  TCursorEspera espera;
  bool ok = ValidarItem(cantidad, precio);
  if (ok) {
    const double total = cantidad * precio;
    // The internal tax comes per unit and the price includes both it and the VAT. One unit at 131
    // with 10 of internal tax and 21 % leaves 121 net of that tax and a base of 100.
    const double internos = cantidad * impuestosInternos;
    const double neto = total - internos;
    const double base = neto / (1 + iva / 100);
    const QString marcaItem = resta ? S("m") : S("M");
    switch (marca_) {
      case cfMarcaLPT:
        // Added before printing, so a line that fails on paper is already in the total.
        totalPlano_ += resta ? -total : total;
        ok = ImprimirLPT(S("Cant:") + KqCF::Formatear(cantidad, 0, 6) + S(" Precio:") + KqCF::Formatear(precio, 0, 4)) &&
             ImprimirLPT(Izquierda(descripcion, 20) + KqCF::Formatear(resta ? -total : total, 7, 2));
        break;
      case cfMarcaEpson:
        // Quantities, prices and rates travel without a point: 2 units at 60.50 with 21 % go as
        // "2000", "6050" and "2100".
        ok = Enviar(66, {descripcion.left(20), KqCF::F(cantidad, 5, 3), KqCF::F(total / cantidad, 7, 2), KqCF::F(iva, 2, 2),
                         marcaItem, S("1"), CoeficienteEpson(internos, neto, base, total), S("00000000")});
        break;
      case cfMarcaHasar:
        // This family takes the same figures with a point, such as "60.50" and "21.00".
        ok = Enviar(66, {descripcion.left(20), KqCF::H("%14.10f", cantidad), KqCF::H("%9.2f", total / cantidad),
                         KqCF::H("%5.2f", iva), marcaItem, CoeficienteHasar(internos, base), S("0"), S("T")});
        break;
      case cfMarcaCOM:
        // items go on the paper and into the total, so that TOTAL and the change are right
        totalPlano_ += resta ? -total : total;
        ok = ImprimirSerie(Izquierda(descripcion.left(30), 30) + KqCF::Formatear(resta ? -total : total, 10, 2));
        break;
      default:
        // Nothing is sent for these makes, so a valid item succeeds and an old error is cleared.
        Error = false;
        break;
    }
  }
  MostrarEstado(QString());
  return ok;
}

bool TKqCF::ComputarPago(const QString& descripcion, bool cancelar, double importe) {
  MostrarEstado(S("Computando pago..."));
  TCursorEspera espera;
  const QString tipo = cancelar ? S("C") : S("T");
  bool ok = true;
  switch (marca_) {
    case cfMarcaEpson: ok = Enviar(68, {descripcion, KqCF::F(importe, 7, 2), tipo}); break;
    case cfMarcaHasar: ok = Enviar(68, {descripcion.left(30), KqCF::H("%12.2f", importe), tipo, S("0")}); break;
    case cfMarcaCOM:
      // The change is the payment less the items so far: 100.00 against 87.50 gives 12.50. It must
      // run before CerrarTicket, which sets the total to zero.
      ok = ImprimirSerie(Guiones40) && ImprimirSerie(Izquierda(descripcion, 30) + KqCF::Formatear(importe, 10, 2)) &&
           ImprimirSerie(Izquierda(S("SU VUELTO"), 30) + KqCF::Formatear(importe - totalPlano_, 10, 2));
      break;
    default: break;
  }
  MostrarEstado(QString());
  return ok;
}

// Gives the number of the closed ticket, or 0 when the closing failed. A device may also have
// closed it without giving back a number; then 0 comes without Error.
int TKqCF::CerrarTicket() {
  MostrarEstado(S("Cerrando ticket fiscal..."));
  TCursorEspera espera;
  int r = 0;
  switch (marca_) {
    case cfMarcaLPT: {
      documentoPlanoAbierto_ = false;
      const bool ok = ImprimirLPT(Guiones27) &&
                      ImprimirLPT(S("TOTAL................") + KqCF::Formatear(totalPlano_, 6, 2)) && PieLPT();
      // The counter advances once the whole ending is on paper; after a failure the next ticket
      // takes the same number.
      if (ok) {
        r = NumeroTicket();
        IncrementarNumeroTicket();
      }
      break;
    }
    case cfMarcaEpson:
      if (Enviar(69, {S("T")})) r = NumeroTrasCerrar(false);
      break;
    case cfMarcaHasar:
      if (Enviar(69, {})) r = NumeroTrasCerrar(false);
      break;
    case cfMarcaCOM: {
      bool ok = ImprimirSerie(Guiones40) &&
                ImprimirSerie(S("TOTAL").rightJustified(30) + KqCF::Formatear(totalPlano_, 10, 2));
      totalPlano_ = 0;
      for (const QString& l : LineasFinales())
        if (ok) ok = ImprimirSerie(l);
      // The port is released even when a line failed, so the next ticket opens it again.
      CerrarSerie();
      documentoPlanoAbierto_ = false;
      if (ok) {
        r = NumeroTicket();
        IncrementarNumeroTicket();
      }
      break;
    }
    default:
      if (CuentaEnFichero(marca_)) {
        r = NumeroTicket();
        IncrementarNumeroTicket();
      }
      break;
  }
  MostrarEstado(QString());
  return r;
}

int TKqCF::AbrirFactura(QChar letra, int categoriaEmisor, int categoriaCliente, const QString& nombre,
                        const QString& nombre2, const QString& documento, const QString& domicilio1,
                        const QString& domicilio2, const QString& domicilio3, const QString& remito1,
                        const QString& remito2) {
  if (!InicializarControlador()) return 0;
  MostrarEstado(S("Abriendo ticket factura fiscal..."));
  TCursorEspera espera;
  // Set after the initialisation on purpose: cancelling a leftover document there still needs the
  // letter of that earlier invoice to pick its number.
  letraFactura_ = letra;
  int r = 0;
  switch (marca_) {
    case cfMarcaLPT: {
      documentoPlanoAbierto_ = true;
      totalPlano_ = 0;
      bool ok = true;
      for (const QString* e : {&Enc1, &Enc2, &Enc3})
        if (ok && !e->isEmpty()) ok = ImprimirLPT(*e);
      const int n = NumeroFactura();
      ok = ok && ImprimirLPT(LineaNumero(PtoVta, n)) && ImprimirLPT(S("Factura ") + letra) &&
           ImprimirLPT(Izquierda(nombre, 15)) && ImprimirLPT(Izquierda(documento, 15)) &&
           ImprimirLPT(Izquierda(domicilio1, 15)) && ImprimirLPT(Guiones27);
      r = ok ? n : 0;
      break;
    }
    case cfMarcaEpson: {
      QString nom = nombre, nom2 = nombre2, dom1 = domicilio1, dom2 = domicilio2, dom3 = domicilio3, rem1 = remito1,
              rem2 = remito2;
      if (Modelo == S("TM-U220AF")) {
        // this model refuses empty fields
        for (QString* t : {&dom1, &rem1, &nom})
          if (t->isEmpty()) *t = S(".");
        for (QString* t : {&dom2, &dom3, &rem2, &nom2})
          if (t->isEmpty()) *t = S(" ");
      }
      // These models print on forms and not on a ticket roll, and take "F" for both the document
      // and the paper field.
      const bool lx = EsModelo({"LX-300F", "LX-300F+"});
      QString sinGuiones = documento;
      sinGuiones.remove(QLatin1Char('-'));
      const QString limpio = sinGuiones.trimmed();
      QString tipoDoc, doc;
      // Category 6 is identified by a DNI when a document is given and by a placeholder when not;
      // the other categories go as CUIT, with the dashes removed.
      if (categoriaCliente == 6 && !limpio.isEmpty()) {
        tipoDoc = S("DNI");
        doc = limpio;
      } else if (categoriaCliente == 6) {
        tipoDoc = S(".");
        doc = S("00000000000");
      } else {
        tipoDoc = S("CUIT");
        doc = sinGuiones;
      }
      if (Enviar(96, {lx ? S("F") : S("T"), S("C"), QString(letra), S("1"), lx ? S("F") : S("P"), S("10"),
                      LetraIva(categoriaEmisor), LetraIva(categoriaCliente), nom, nom2, tipoDoc, doc, S("N"), dom1,
                      dom2, dom3, rem1, rem2, S("C")}))
        r = NumeroFactura();
      break;
    }
    case cfMarcaHasar: {
      // Stands in for an empty address line, so the device receives a field with something in it.
      const QString vacio(QChar(127));
      auto sinBlancosIniciales = [](QString t) {
        qsizetype i = 0;
        while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
        return t.mid(i);
      };
      const QString dom1 = domicilio1.isEmpty() ? vacio : domicilio1;
      const QString dom2 = domicilio2.isEmpty() ? vacio : domicilio2;
      bool ok = true;
      if (!EsModelo({"SMH/P-322F", "SMH/P-330F", "SMH/P-715F", "SMH/PL-8F"}))
        ok = Enviar(93, {S("0009"), sinBlancosIniciales(dom1)}) && Enviar(93, {S("0010"), sinBlancosIniciales(dom2)});
      const QString letraCliente = LetraIva(categoriaCliente);
      QString tipoDoc, doc;
      if (documento.isEmpty() && Modelo == S("SMH/P-PR4F")) {
        tipoDoc = doc = S(" ");
      } else if (letraCliente != S("C")) {
        tipoDoc = S("C");
        doc = documento;
      } else if (!documento.isEmpty()) {
        tipoDoc = S("2");
        // For this customer the number is cut out of the longer form: "20-12345678-9" gives
        // "12345678". The positions count the dashes, so they are removed afterwards.
        doc = documento.mid(3, 8);
      } else {
        tipoDoc = doc = S(" ");
      }
      doc.remove(QLatin1Char('-'));
      QStringList cliente{nombre, doc, letraCliente, tipoDoc};
      // These models take the address as a fifth field of the customer's data.
      if (EsModelo({"SMH/P-322F", "SMH/P-330F", "SMH/P-715F", "SMH/P-PR5F", "SMH/PL-8F"})) cliente << dom1;
      // The customer goes first and the opening after it, since the document is opened for the
      // customer already loaded.
      ok = ok && Enviar(98, cliente) && Enviar(64, {QString(letra), S("T")});
      // The delivery notes are printed as text of the document, so they need it open.
      if (ok && !remito1.isEmpty()) ok = ImprimirTexto(remito1);
      if (ok && !remito2.isEmpty()) ok = ImprimirTexto(remito2);
      if (ok) r = NumeroFactura();
      break;
    }
    default:
      r = CuentaEnFichero(marca_) ? NumeroFactura() : 0;
      break;
  }
  MostrarEstado(QString());
  return r;
}

bool TKqCF::ImprimirItemFactura(const QString& descripcion, const QString& texto1, double cantidad, double precio,
                                double impuestosInternos, double iva, double tasaAdicional, const QString& texto2,
                                const QString& texto3, bool resta) {
  MostrarEstado(S("Imprimiendo item fiscal..."));
  TCursorEspera espera;
  // checked as a ticket item: the device must not take a line it cannot charge
  bool ok = ValidarItem(cantidad, precio);
  if (ok) {
    const double total = cantidad * precio;
    const QString marcaItem = resta ? S("m") : S("M");
    switch (marca_) {
      case cfMarcaLPT:
        totalPlano_ += resta ? -total : total;
        ok = ImprimirLPT(S("Cant:") + KqCF::Formatear(cantidad, 0, 6) + S(" Precio:") + KqCF::Formatear(precio, 0, 4)) &&
             ImprimirLPT(Izquierda(descripcion, 20) + KqCF::Formatear(resta ? -total : total, 7, 2));
        break;
      case cfMarcaEpson: {
        // On an A invoice the unit price goes without taxes: 131 with 10 of internal tax and 21 %
        // VAT is sent as 100. Other letters send the price as charged.
        const double unitario =
            letraFactura_ == QLatin1Char('A') ? (precio - impuestosInternos) / (1 + iva / 100) : precio;
        ok = Enviar(98, {descripcion.left(20), KqCF::F(cantidad, 5, 3), KqCF::F(unitario, 7, 2), KqCF::F(iva, 2, 2),
                         marcaItem, S("1"), S("00000000"), texto1, texto2, texto3, KqCF::F(tasaAdicional, 2, 2),
                         KqCF::F(impuestosInternos, 9, 8)});
        break;
      }
      case cfMarcaHasar: {
        const double internos = cantidad * impuestosInternos;
        const double base = (total - internos) / (1 + iva / 100);
        // Extra texts are commands of their own and go before the item, which makes them appear
        // above it. A text that fails stops the item too.
        if (ok && !texto1.isEmpty()) ok = Enviar(65, {texto1, S("0")});
        if (ok && !texto2.isEmpty()) ok = Enviar(65, {texto2, S("0")});
        ok = ok && Enviar(66, {descripcion.left(20), KqCF::H("%14.10f", cantidad), KqCF::H("%9.2f", total / cantidad),
                               KqCF::H("%5.2f", iva), marcaItem, CoeficienteHasar(internos, base), S("0"), S("T")});
        break;
      }
      default:
        Error = false;
        break;
    }
  }
  MostrarEstado(QString());
  return ok;
}

bool TKqCF::ComputarPagoFactura(const QString& descripcion, bool cancelar, double importe) {
  MostrarEstado(S("Computando pago..."));
  TCursorEspera espera;
  const QString tipo = cancelar ? S("C") : S("T");
  // Makes without a fiscal controller have nothing to record and report success.
  bool ok = true;
  if (marca_ == cfMarcaEpson)
    ok = Enviar(100, {descripcion, KqCF::F(importe, 10, 2), tipo});
  else if (marca_ == cfMarcaHasar)
    ok = Enviar(68, {descripcion, KqCF::H("%10.2f", importe), tipo, S("0")});
  MostrarEstado(QString());
  return ok;
}

// Works as CerrarTicket does, with the invoice's counter: the letter given to AbrirFactura decides
// which number is returned and advanced.
int TKqCF::CerrarFactura() {
  MostrarEstado(S("Cerrando ticket factura..."));
  TCursorEspera espera;
  int r = 0;
  switch (marca_) {
    case cfMarcaLPT: {
      documentoPlanoAbierto_ = false;
      const bool ok = ImprimirLPT(Guiones27) &&
                      ImprimirLPT(S("TOTAL................") + KqCF::Formatear(totalPlano_, 6, 2)) && PieLPT();
      if (ok) {
        r = NumeroFactura();
        IncrementarNumeroFactura();
      }
      break;
    }
    case cfMarcaEpson:
      if (Enviar(101, {EsModelo({"LX-300F", "LX-300F+"}) ? S("F") : S("T"), QString(letraFactura_), QString()}))
        r = NumeroTrasCerrar(true);
      break;
    case cfMarcaHasar:
      if (Enviar(69, {})) r = NumeroTrasCerrar(true);
      break;
    default:
      if (CuentaEnFichero(marca_)) {
        r = NumeroFactura();
        IncrementarNumeroFactura();
      }
      break;
  }
  MostrarEstado(QString());
  return r;
}

bool TKqCF::ImprimirTexto(const QString& texto) {
  MostrarEstado(S("Imprimiendo texto"));
  TCursorEspera espera;
  bool ok = true;
  if (marca_ == cfMarcaLPT)
    ok = ImprimirLPT(texto);
  else if (marca_ == cfMarcaEpson)
    ok = Enviar(65, {texto});
  else if (marca_ == cfMarcaHasar)
    ok = Enviar(65, {texto, S("0")});
  MostrarEstado(QString());
  return ok;
}

bool TKqCF::ImprimirItemNoFiscal(const QString& texto) {
  MostrarEstado(S("Imprimiendo item no fiscal..."));
  TCursorEspera espera;
  bool ok = true;
  switch (marca_) {
    case cfMarcaLPT: ok = ImprimirLPT(texto); break;
    // This model refuses an empty field, so an empty line goes as a dot; on Hasar an empty text is
    // skipped and counts as printed.
    case cfMarcaEpson: ok = Enviar(73, {texto.isEmpty() && Modelo == S("TM-U220AF") ? S(".") : texto}); break;
    case cfMarcaHasar:
      if (!texto.isEmpty()) ok = Enviar(73, {texto, S("0")});
      break;
    case cfMarcaCOM: ok = ImprimirSerie(texto); break;
    default: break;
  }
  MostrarEstado(QString());
  return ok;
}

bool TKqCF::CerrarNoFiscal() {
  MostrarEstado(S("Cerrando comprobante no fiscal..."));
  TCursorEspera espera;
  bool ok = true;
  switch (marca_) {
    case cfMarcaLPT: ok = PieLPT(); break;
    case cfMarcaEpson: ok = Enviar(74, {S("T")}); break;
    case cfMarcaHasar: ok = Enviar(74, {}); break;
    case cfMarcaCOM:
      for (const QString& l : LineasFinales())
        if (ok) ok = ImprimirSerie(l);
      // Closed whatever the outcome, as at the end of a ticket.
      CerrarSerie();
      break;
    default: break;
  }
  MostrarEstado(QString());
  return ok;
}

// Cancels whatever is open, in the way each make and model needs, and gives the number of the
// cancelled document when it is known, else 0. InicializarControlador calls it too, so it must not
// call any function that opens a document.
int TKqCF::AbortarComprobante() {
  MostrarEstado(S("Abortando comprobante"));
  TCursorEspera espera;
  int r = 0;
  const QStringList cancela{S("CANCELA"), S("00000000"), S("C")};
  if (marca_ == cfMarcaLPT) {
    if (documentoPlanoAbierto_) {
      for (const QString& l : {S("****************"), S("*** ABORTADO ***"), S("****************"), QString(), QString()})
        if (!ImprimirLPT(l)) break;
      // Cleared even if the notice could not be printed, so a second call does not print it again.
      documentoPlanoAbierto_ = false;
      totalPlano_ = 0;
    }
  } else if (marca_ == cfMarcaEpson && Modelo == S("TM-300")) {
    Enviar(68, {S("CANCELADO!"), S("0000000.00"), S("C")});
  } else if (marca_ == cfMarcaEpson) {
    // Asks for the document in course: its status word tells whether one is open and field 3 of
    // which type.
    Enviar(42, {S("D")});
    const QString tipo = Campo(3);
    if (BitFiscal(StatusFiscal, 12) || BitFiscal(StatusFiscal, 13)) {
      MostrarEstado(S("Abortando..."));
      const bool lx = EsModelo({"LX-300F", "LX-300F+"});
      const bool u950 = Modelo == S("TM-U950F");
      // The same letter means different things by model: "T" is a ticket on the TM-2000AF+ but an
      // invoice on the TM-2002AF+. An unlisted model gets no letter, and no cancellation is
      // guessed for it.
      const QString tipoTicket =
          Modelo == S("TM-2000AF+") ? S("T") : EsModelo({"TM-2002AF+", "TM-U950F", "TM-U220AF"}) ? S("K") : QString();
      const QString tipoFactura = Modelo == S("TM-2000AF+")                              ? S("I")
                                  : EsModelo({"TM-2002AF+", "TM-U220AF", "TM-U950F"}) ? S("T")
                                  : lx                                                  ? S("F")
                                                                                        : QString();
      if (!tipoTicket.isEmpty() && tipo == tipoTicket) {
        // The TM-U950F is not asked again and gives the last number read; the others are queried
        // after the cancellation.
        if (Enviar(68, cancela)) r = u950 ? ultimoNumero_ : NumeroTicket();
      } else if (!tipoFactura.isEmpty() && tipo == tipoFactura) {
        if (Enviar(100, cancela)) r = (lx || u950) ? ultimoNumero_ : NumeroFactura();
      } else if (lx && tipo == S("N")) {
        if (Enviar(100, cancela)) r = ultimoNumero_;
      } else if (tipo == S("O")) {
        // A non-fiscal document has no payment to cancel: it gets a notice and is closed in the
        // normal way.
        if (ImprimirItemNoFiscal(S("**ABORTADO**"))) Enviar(74, {S("T")});
      }
    }
  } else if (marca_ == cfMarcaHasar && EsModelo({"SMH/P-715F", "SMH/P-PR5F"})) {
    // which kind is open is not asked: each closing is tried
    ComputarPagoFactura(S("CANCELACION"), true, 0);
    ComputarPago(S("CANCELACION"), true, 0);
    CerrarTicket();
    // The result is that of the invoice closing, the last one tried, and replaces nothing from the
    // ticket's.
    r = CerrarFactura();
  } else if (marca_ == cfMarcaHasar && Modelo == S("SMH/P-330F")) {
    Enviar(152, {});
    CerrarTicket();
    r = CerrarFactura();
  } else if (marca_ == cfMarcaHasar) {
    Enviar(42, {});
    // A fiscal document is cancelled through its payment; one open without the fiscal bit takes
    // the other command below.
    if (BitFiscal(StatusFiscal, 12)) {
      MostrarEstado(S("Abortando..."));
      if (Enviar(68, {S("CANCELADO"), S("000000000.00"), S("C"), S("0")}))
        r = letraFactura_ == QLatin1Char('A') ? NumeroFactura() : NumeroTicket();
    } else if (BitFiscal(StatusFiscal, 13)) {
      Enviar(129, {S("0")});
    } else {
      ImprimirItemNoFiscal(S("**ABORTADO**"));
      CerrarNoFiscal();
      // With no open document reported, these two commands may well be refused, and that refusal
      // must not be left as an error.
      Error = false;
    }
  } else if (marca_ == cfMarcaCOM && documentoPlanoAbierto_) {
    for (const QString& l : {S("***************************"), S("** COMPROBANTE CANCELADO **"),
                             S("***************************")})
      if (!ImprimirSerie(l)) break;
    // Releasing the port and clearing the total leave the state as it was before the document was
    // opened.
    CerrarSerie();
    documentoPlanoAbierto_ = false;
    totalPlano_ = 0;
  }
  MostrarEstado(QString());
  return r;
}

bool TKqCF::CierreZ(TKqCFResultadoZ& z) {
  // Emptied first, so a closing that fails or brings no figures does not leave those of an earlier
  // one.
  z = TKqCFResultadoZ();
  MostrarEstado(S("Emitiendo CIERRE Z..."));
  TCursorEspera espera;
  bool ok = false;
  // A field that is no number gives 0 here, so conCifras is what tells a real zero from a closing
  // without figures.
  auto entero = [this](int campo) { return Campo(campo).trimmed().toInt(); };
  auto importe = [this](int campo) { return Campo(campo).trimmed().toDouble(); };  // "." whatever the locale
  switch (marca_) {
    case cfMarcaLPT:
      ok = ImprimirLPT(S("------------------------")) && ImprimirLPT(S("-- Emitiendo Cierre Z --")) &&
           ImprimirLPT(S("------------------------"));
      break;
    case cfMarcaEpson:
      ok = Enviar(57, {S("Z"), S("P")});
      if (ok && !Campo(3).isEmpty()) {
        for (int i = 0; i < 7; ++i) z.enteros[i] = entero(3 + i);
        // Epson sends the amounts in cents without a point: "12345" is 123.45. The integers are
        // fields 3 to 9 and 13, with the three amounts between them.
        for (int i = 0; i < 3; ++i) z.importes[i] = importe(10 + i) / 100;
        z.enteros[7] = entero(13);
        z.conCifras = true;
      }
      break;
    case cfMarcaHasar:
      ok = Enviar(57, {S("Z")});
      if (ok && !Campo(3).isEmpty()) {
        // Here the eight integers come together in fields 3 to 10, and the amounts in 11 to 13
        // already carry their point, so they are not divided.
        for (int i = 0; i < 8; ++i) z.enteros[i] = entero(3 + i);
        for (int i = 0; i < 3; ++i) z.importes[i] = importe(11 + i);
        z.conCifras = true;
      }
      break;
    default:
      // nothing to close: no figures are made up
      Error = true;
      ErrorText = S("No hay controlador fiscal que cerrar: el tipo de impresora es \"%1\".").arg(marcaDesc_);
      break;
  }
  MostrarEstado(QString());
  return ok;
}
