#include "sales/fiscal/KqCF.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QSerialPort>
#include <algorithm>
#include <cctype>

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

QByteArray Checksum(const QByteArray& bytes) {
  uint32_t suma = 0;
  for (char c : bytes) suma += uint8_t(c);
  return QByteArray::number(suma, 16).toUpper().rightJustified(4, '0');
}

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

uint8_t SiguienteSecuencia(uint8_t secuencia) { return secuencia >= 127 ? 32 : uint8_t(secuencia + 1); }

void TLectorRespuesta::Empezar() {
  estado_ = EsperandoInicio;
  texto_.clear();
  checksum_.clear();
  completa_ = errorProtocolo_ = false;
}

void TLectorRespuesta::Alimentar(const QByteArray& lote) {
  for (char c : lote) {
    if (completa_ || errorProtocolo_) return;
    if (c == DC2) continue;  // the device is busy
    if (hasar_ && c == ACK) continue;
    if (c == STX) {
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
  uint32_t suma = uint8_t(STX) + uint8_t(ETX);
  for (char c : texto_) suma += uint8_t(c);
  return (suma & 0xFFFF) == recibido;
}

QList<QByteArray> DividirCampos(const QByteArray& texto) {
  if (texto.isEmpty()) return {};
  return texto.split(FS);
}

std::optional<uint16_t> LeerPalabraEstado(const QByteArray& campo) {
  if (campo.isEmpty() || campo.size() > 4) return std::nullopt;
  for (char c : campo)
    if (!std::isxdigit(uint8_t(c))) return std::nullopt;
  return uint16_t(campo.toUInt(nullptr, 16));
}

namespace {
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
  r.error = Bit(fiscal, 0) || Bit(fiscal, 1) || Bit(fiscal, 3) || Bit(fiscal, 7) || Bit(fiscal, bitMarca) ||
            (Bit(fiscal, 15) && !Bit(fiscal, 8));
  if (!hasar && Bit(impresora, 14)) r.error = true;
  if (Bit(impresora, 6) || Bit(impresora, 3) || Bit(impresora, 2)) r.error = true;
  r.pocoPapel = Bit(impresora, 4) || Bit(impresora, 5);
  return r;
}

QString LetraIva(TKqCFMarca marca, int categoria) {
  if (categoria < 1 || categoria > 6) return QString();
  static const char* const epson[] = {"I", "R", "N", "E", "M", "F"};
  static const char* const hasar[] = {"I", "N", "N", "E", "M", "C"};
  return QString::fromLatin1((marca == cfMarcaHasar ? hasar : epson)[categoria - 1]);
}

QString ByteTraza(uint8_t b) { return QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char(' ')); }

}  // namespace KqCF

// ---------------------------------------------------------------------------------------------

namespace {
// The hourglass while an operation runs, when there is a screen to show it on.
class TCursorEspera {
 public:
  TCursorEspera() : activo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (activo_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~TCursorEspera() {
    if (activo_) QGuiApplication::restoreOverrideCursor();
  }

 private:
  bool activo_;
};

const QString SinPuerto = S("No se asignó puerto de comunicaciones.");
}  // namespace

class TKqCF::TPuerto {
 public:
  QSerialPort sp;
  QString dispositivo;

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

  bool Escribir(const QByteArray& datos, QString& error) {
    qint64 escritos = 0;
    while (escritos < datos.size()) {
      const qint64 n = sp.write(datos.constData() + escritos, datos.size() - escritos);
      if (n < 0) break;
      escritos += n;
    }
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
    if (sp.bytesAvailable() == 0 && !sp.waitForReadyRead(ms)) {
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

TKqCF::~TKqCF() = default;

void TKqCF::SetMarca(TKqCFMarca marca) {
  if (marca == marca_) return;
  marca_ = marca;
  marcaDesc_ = KqCF::DescripcionMarca(marca);
  inicializado_ = false;
}

void TKqCF::MostrarEstado(const QString& texto) {
  if (StatusDisplay) StatusDisplay->Mostrar(texto);
}

void TKqCF::RegistrarLinea(const QString& texto) {
  if (!LogWindow) return;
  LogWindow->Agregar(S("%1: %2").arg(LogWindow->Lineas(), 3).arg(texto));
}

void TKqCF::RegistrarTrama(const QString& direccion, const QByteArray& bytes) {
  if (!LogWindow) return;
  QString hex;
  for (char c : bytes) hex += KqCF::ByteTraza(uint8_t(c)) + QLatin1Char(' ');
  LogWindow->Agregar(S("%1: %2 %3").arg(LogWindow->Lineas(), 3).arg(direccion, hex));
  LogWindow->Agregar(S("%1: %2 %3").arg(LogWindow->Lineas(), 3).arg(direccion, QString::fromLatin1(bytes)));
}

void TKqCF::FallaPuerto(const QString& mensaje) {
  Error = true;
  ErrorText = mensaje;
  if (MostrarMensaje) MostrarMensaje(mensaje);
}

TKqCF::Intento TKqCF::Intentar(TPuerto& puerto, const QByteArray& trama, QList<QByteArray>& campos,
                               QString& errorPuerto) {
  campos.clear();
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  if (puerto.sp.isOpen()) puerto.sp.close();
  QString error;
  if (!puerto.Abrir(p.dispositivo, error)) {
    errorPuerto = S("No se puede abrir el COM\n\n") + error;
    return Intento::Puerto;
  }
  RegistrarLinea(S("**ENVIANDO** Comando:") + KqCF::ByteTraza(uint8_t(trama[2])));
  RegistrarLinea(S("**ENVIANDO** Secuencia:") + KqCF::ByteTraza(uint8_t(trama[1])));
  RegistrarTrama(S(">"), trama.left(trama.lastIndexOf(KqCF::ETX) + 1));

  if (!puerto.Escribir(trama, error)) {
    puerto.sp.close();
    errorPuerto = error + S("\n\nEl puerto ") + ComPort + S(" es ") + p.dispositivo +
                  S("\n\nNo se pueden enviar los datos.");
    return Intento::Puerto;
  }

  KqCF::TLectorRespuesta lector(marca_ == cfMarcaHasar);
  lector.Empezar();
  Intento r = Intento::Comunicacion;
  bool fallo = false;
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
          if (!puerto.Escribir(QByteArray(1, KqCF::ACK), error)) r = Intento::Comunicacion;
        }
      }
      break;
    }
    const int resta = tiempos_.totalMs - int(reloj.elapsed());
    if (resta <= 0) break;
    lote = puerto.Leer(std::min(tiempos_.silencioMs, resta), fallo);
  }
  puerto.sp.close();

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

bool TKqCF::EnviarComando(uint8_t comando) {
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  if (p.tipo == Plataforma::TPuerto::Tipo::Ninguno || p.dispositivo.isEmpty()) {
    Error = true;
    ErrorText = SinPuerto;
    return false;
  }
  QList<QByteArray> datos;
  for (const QString& c : Campos) datos << c.toLatin1();
  const QByteArray trama = KqCF::ArmarTrama(secuencia_, comando, datos);
  TPuerto puerto;
  for (int fallidos = 0; fallidos < 3; ++fallidos) {
    QList<QByteArray> campos;
    QString errorPuerto;
    const Intento r = Intentar(puerto, trama, campos, errorPuerto);
    respuesta_.clear();
    for (const QByteArray& c : campos) respuesta_ << QString::fromLatin1(c);
    if (r == Intento::Puerto) {
      FallaPuerto(errorPuerto);
      return false;
    }
    if (r == Intento::Bien) {
      secuencia_ = KqCF::SiguienteSecuencia(secuencia_);
      ProcesarEstado(campos, *KqCF::LeerPalabraEstado(campos[1]), *KqCF::LeerPalabraEstado(campos[2]));
      return !Error;
    }
    MostrarEstado((r == Intento::Comunicacion ? S("Error de comunicación, reintento #%1")
                                              : S("Error de protocolo, reintento #%1"))
                      .arg(fallidos + 2));
  }
  Error = true;
  ErrorText = S("Se reintentó muchas veces.");
  return false;
}

void TKqCF::ProcesarEstado(const QList<QByteArray>& campos, uint16_t impresora, uint16_t fiscal) {
  StatusPrint = QString::fromLatin1(campos[1]);
  StatusFiscal = QString::fromLatin1(campos[2]);
  const KqCF::TEstadoDecodificado e = KqCF::DecodificarEstado(marca_, StatusPrint, impresora, StatusFiscal, fiscal);
  if (StatusMemo) StatusMemo->Reemplazar(e.texto);
  documentoFiscalAbierto_ = e.documentoAbierto;
  Error = e.error;
  if (e.pocoPapel && OnPocoPapel) OnPocoPapel(*this);
  if (Error) {
    if (ErrorDisplay && MostrarMensaje) MostrarMensaje(e.texto);
    ErrorText = e.texto;
  } else {
    ErrorText.clear();
  }
}

bool TKqCF::TomarEstado() {
  MostrarEstado(S("Tomando estado"));
  Campos.clear();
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
    if (respuesta_.size() > 9) {
      NroRegistro = respuesta_[9];
      static const char* const modelos[][2] = {
          {"PEA", "TM-300"},   {"PEB", "TM-300AF+"}, {"PEC", "TM-2000AF+"}, {"PEE", "TM-U950F"},
          {"PEG", "LX-300F"},  {"PEI", "LX-300F+"},  {"PEJ", "TM-2002AF+"}, {"PEL", "TM-U220AF"},
      };
      for (const auto& m : modelos)
        if (NroRegistro.left(3) == QLatin1String(m[0])) Modelo = QString::fromLatin1(m[1]);
    }
  } else if (marca_ == cfMarcaHasar && Modelo != S("SMH/P-PR4F")) {
    Campos.clear();
    EnviarComando(127);
    if (respuesta_.size() < 4) {
      Campos.clear();
      EnviarComando(42);
    } else {
      static const char* const modelos[][2] = {
          {"SMH/P-715F", "SMH/P-715F"},       {"HASAR SMH/P-322F", "SMH/P-322F"},
          {"HASAR SMH/P-330F", "SMH/P-330F"}, {"HASAR SMH/PL-8F", "SMH/PL-8F"},
          {"HASAR SMH/P-PR5F", "SMH/P-PR5F"},
      };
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
    return ok ? n : -1;
  };
  if (marca_ == cfMarcaEpson) {
    Campos = QStringList{S("C")};
    EnviarComando(42);
    if (Error || (Modelo != S("TM-300") && respuesta_.size() < 5)) {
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
      if (respuesta_[5].startsWith(QLatin1String("HHD"))) Modelo = S("SMH/P-PR4F");
    }
    if (Cuit.isEmpty()) Cuit = S("00000000000");
  }
  MostrarEstado(QString());
  return !Error;
}

bool TKqCF::InicializarControlador() {
  MostrarEstado(S("Inicializando controlador fiscal..."));
  TCursorEspera espera;
  NroRegistro = Modelo = S("(no detectado)");
  bool resultado = true;
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(ComPort, ficheroDispositivos_);
  // The plain printer of LPT1 needs no serial port.
  if (marca_ != cfMarcaLPT && (p.tipo == Plataforma::TPuerto::Tipo::Ninguno || p.dispositivo.isEmpty())) {
    Error = true;
    ErrorText = SinPuerto;
    resultado = false;
  } else {
    Error = false;
    ErrorText.clear();
    if (EsDispositivo()) {
      TomarEstado();
      if (!Error) {
        TomarDatosControlador();
        TomarDatosContribuyente();
      }
      resultado = !Error && Cuit != S("-1") && PtoVta != -1;
    }
  }
  inicializado_ = resultado;
  if (OnInit) OnInit(*this);
  MostrarEstado(QString());
  return resultado;
}

int TKqCF::LeerContador(const QString& clave) const {
  bool ok = false;
  const int n = Plataforma::Ini::Leer(ficheroConfig_, S("numeradores"), clave).value_or(QString()).toInt(&ok);
  return ok ? n : 1;
}

void TKqCF::EscribirContador(const QString& clave, int valor) {
  if (!Plataforma::Ini::Escribir(ficheroConfig_, S("numeradores"), clave, QString::number(valor))) {
    Error = true;
    ErrorText = S("No se pudo guardar el contador en %1.").arg(ficheroConfig_);
    if (MostrarMensaje) MostrarMensaje(ErrorText);
  }
}

namespace {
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

int TKqCF::NumeroFactura() {
  const bool a = letraFactura_ == QLatin1Char('A');
  if (CuentaEnDispositivo(marca_)) return TomarAcumulador(a ? 2 : 1);
  return LeerContador(a ? S("facturaa") : S("ticket"));
}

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
  if (!ok) n = 5;
  QStringList lineas;
  for (int i = 1; i <= n; ++i)
    lineas << Plataforma::Ini::Leer(ficheroConfig_, S("config"), S("endline%1").arg(i)).value_or(S(" "));
  return lineas;
}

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
    for (int i = 0; i < 3 && numero == 0; ++i) {
      Campos = QStringList{S("A")};
      EnviarComando(42);
      if (campo >= 0 && !Error) numero = std::max(0, Campo(campo).trimmed().toInt());
    }
    if (numero == 0) {
      Error = true;
      if (ErrorText.isEmpty()) ErrorText = S("El controlador fiscal no devolvió el número del acumulador.");
    }
  } else if (marca_ == cfMarcaHasar) {
    Campos.clear();
    EnviarComando(42);
    if (!Error) numero = std::max(0, Campo(tipo == 1 ? 3 : 5).trimmed().toInt());
  }
  ultimoNumero_ = numero;
  MostrarEstado(QString());
  return numero;
}

bool TKqCF::ImprimirLPT(const QString& linea) {
  const Plataforma::TPuerto p = Plataforma::ResolverPuerto(S("LPT1"), ficheroDispositivos_);
  QFile f(p.dispositivo);
  bool ok = !p.dispositivo.isEmpty() &&
            f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly | QIODevice::Unbuffered);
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
  if (!serie_ || !serie_->sp.isOpen() || serie_->dispositivo != p.dispositivo) {
    serie_ = std::make_unique<TPuerto>();
    if (!serie_->Abrir(p.dispositivo, error)) {
      serie_.reset();
      FallaPuerto(S("No se puede abrir el COM\n\n") + error);
      return false;
    }
  }
  if (!serie_->Escribir(linea.toLatin1() + "\r\n", error)) {
    serie_.reset();
    FallaPuerto(error);
    return false;
  }
  return true;
}

void TKqCF::CerrarSerie() { serie_.reset(); }
