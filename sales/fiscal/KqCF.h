#pragma once
// Driver of an Argentine fiscal controller (Epson or Hasar families) over a serial port, with a
// plain printer on LPT1 and a plain serial printer as fallbacks. It shows nothing itself: what it
// is doing goes to the optional observers, and errors to the message sink the program binds to
// MostrarError.
//
// The frame protocol (KqCF:: functions) is kept apart from the component so that it can be
// checked byte for byte.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

enum TKqCFMarca {
  cfMarcaNinguna = 0,  // no device; counters in kqcf.ini
  cfMarcaLPT = 1,      // plain text to LPT1; counters in kqcf.ini
  cfMarcaEpson = 2,    // fiscal frames; counters from the device
  cfMarcaHasar = 3,    // fiscal frames; counters from the device
  cfMarcaOtros = 4,    // nothing is sent; counters asked from the device
  cfMarcaCOM = 5,      // plain text lines on the serial port; counters in kqcf.ini
  cfMarcaLx = 6,       // nothing is sent; counters in kqcf.ini
};

namespace KqCF {

inline constexpr char STX = 2, ETX = 3, ENQ = 5, ACK = 6, DC2 = 18, NAK = 21, FS = 28;

// The description of a device kind ("Sin CF", "CF Epson", ...).
QString DescripcionMarca(TKqCFMarca marca);

// The sum of the bytes as "%4.4X": at least four digits, never cut.
QByteArray Checksum(const QByteArray& bytes);

// STX, sequence, command, FS + field per field, ETX, checksum of every byte before it.
QByteArray ArmarTrama(uint8_t secuencia, uint8_t comando, const QList<QByteArray>& campos);

// The sequence that follows `secuencia` (32 to 127, 127 wraps to 32).
uint8_t SiguienteSecuencia(uint8_t secuencia);

// Reads a reply byte by byte with the byte rules of the brand.
class TLectorRespuesta {
 public:
  enum Estado { Inactivo = 0, EsperandoInicio = 1, Datos = 2, Checksum = 3 };
  explicit TLectorRespuesta(bool hasar) : hasar_(hasar) {}
  void Empezar();
  // Feeds a batch. Stops at the first protocol error or once the reply is complete.
  void Alimentar(const QByteArray& lote);
  bool Completa() const { return completa_; }
  bool ErrorProtocolo() const { return errorProtocolo_; }
  // The checksum characters are the sum, in hexadecimal, of STX, the text and ETX.
  bool ChecksumCorrecto() const;
  // Hasar: one ACK is owed once the checksum has arrived and is right.
  bool DebeAck() const { return hasar_ && completa_ && ChecksumCorrecto(); }
  const QByteArray& Texto() const { return texto_; }
  const QByteArray& TextoChecksum() const { return checksum_; }
  Estado EstadoActual() const { return estado_; }

 private:
  bool hasar_;
  Estado estado_ = Inactivo;
  QByteArray texto_, checksum_;
  bool completa_ = false, errorProtocolo_ = false;
};

// The reply text split at FS: field 0 is the echoed sequence and command.
QList<QByteArray> DividirCampos(const QByteArray& texto);

// A status word of four hexadecimal characters at most; nothing when it is not one.
std::optional<uint16_t> LeerPalabraEstado(const QByteArray& campo);

struct TEstadoDecodificado {
  QString texto;              // "Status Fiscal:  [...]" ... "Status Printer: [...]" ...
  bool error = false;
  bool documentoAbierto = false;  // fiscal bits 12, 13 or 14
  bool pocoPapel = false;         // printer bits 4 or 5
};
TEstadoDecodificado DecodificarEstado(TKqCFMarca marca, const QString& statusPrint, uint16_t impresora,
                                      const QString& statusFiscal, uint16_t fiscal);

// The VAT letter of category 1 to 6 for the brand; empty outside that range.
QString LetraIva(TKqCFMarca marca, int categoria);

// A byte as the trace writes it: "%2X" (upper case, padded with a blank).
QString ByteTraza(uint8_t b);

// Numbers as the devices take them, whatever the workstation's separators. A real is written
// from the shortest decimal that reads back as it (so 2.675 is 2.675, not the binary
// 2.67499...), rounded to `decimales` with halves to even, as the program's money rounds.
// "%<ancho>.<decimales>f" in the C locale.
QString Formatear(double valor, int ancho, int decimales);
// Epson: formatted, then every blank, comma and point removed (F(5, 3) of 2 is "2000").
QString F(double valor, int ancho, int decimales);
// Hasar: `formato` is "%W.Df"; formatted, leading blanks removed, commas turned into points.
QString H(const char* formato, double valor);

}  // namespace KqCF

// The figures of a Z closing, in the order of the device's reply.
struct TKqCFResultadoZ {
  int enteros[8] = {};
  double importes[3] = {};
  bool conCifras = false;  // the device answered with them
};

// Where the driver shows what it is doing: an empty text hides it.
class TKqCFEtiqueta {
 public:
  virtual ~TKqCFEtiqueta() = default;
  virtual void Mostrar(const QString& texto) = 0;
};
// Receives the decoded status, replacing what it held.
class TKqCFMemo {
 public:
  virtual ~TKqCFMemo() = default;
  virtual void Reemplazar(const QString& texto) = 0;
};
// Receives the frame trace one line at a time.
class TKqCFRegistro {
 public:
  virtual ~TKqCFRegistro() = default;
  virtual int Lineas() const = 0;
  virtual void Agregar(const QString& linea) = 0;
};

class TKqCF {
 public:
  // Reading limits of a reply: the first byte, then silence between bytes, then the whole reply.
  struct TTiempos {
    int primerByteMs = 1000;
    int silencioMs = 2000;
    int totalMs = 60000;
  };

  // `ficheroConfig` is kqcf.ini (by default beside the program); `ficheroDispositivos` maps
  // port names to devices (by default the program's Lentora.ini).
  explicit TKqCF(const QString& ficheroConfig = QString(), const QString& ficheroDispositivos = QString());
  ~TKqCF();
  TKqCF(const TKqCF&) = delete;
  TKqCF& operator=(const TKqCF&) = delete;

  // The serial port as the settings name it ("COM2", or a device path); empty for none.
  QString ComPort;
  QString Cuit = QStringLiteral("99999999999");
  int PtoVta = 0;
  bool Error = false;
  bool ErrorDisplay = true;
  QString ErrorText;
  QString StatusPrint, StatusFiscal;
  QString Modelo, NroRegistro;
  QString Enc1, Enc2, Enc3, Pie1, Pie2, Pie3;
  TKqCFEtiqueta* StatusDisplay = nullptr;
  TKqCFMemo* StatusMemo = nullptr;
  TKqCFRegistro* LogWindow = nullptr;
  std::function<void(TKqCF&)> OnPocoPapel;
  std::function<void(TKqCF&)> OnInit;
  // Errors for the user (the program binds MostrarError).
  std::function<void(const QString&)> MostrarMensaje;

  TKqCFMarca Marca() const { return marca_; }
  void SetMarca(TKqCFMarca marca);
  QString MarcaDesc() const { return marcaDesc_; }
  bool Inicializado() const { return inicializado_; }
  bool DocumentoFiscalAbierto() const { return documentoFiscalAbierto_; }
  int UltimoNumero() const { return ultimoNumero_; }
  QChar LetraFactura() const { return letraFactura_; }
  void SetLetraFactura(QChar letra) { letraFactura_ = letra; }
  const QString& FicheroConfig() const { return ficheroConfig_; }

  // The fields of the next command, and those of the last reply.
  QStringList Campos;
  const QStringList& Respuesta() const { return respuesta_; }
  uint8_t Secuencia() const { return secuencia_; }

  void SetTiempos(const TTiempos& t) { tiempos_ = t; }

  bool EnviarComando(uint8_t comando);
  bool InicializarControlador();
  bool TomarEstado();
  bool TomarDatosControlador();
  bool TomarDatosContribuyente();

  int NumeroTicket();
  int NumeroFactura();
  void IncrementarNumeroTicket();
  void IncrementarNumeroFactura();
  int TomarAcumulador(int tipo);
  // The closing lines of a plain serial document ([config] endlines, endline1..N).
  QStringList LineasFinales() const;
  // The device kind and serial port of [config] "marca" (0 to 6) and "puerto" (a port name
  // of the settings, "COM2", or a device path). False, with the reason in ErrorText, when the
  // kind is not one of the table; the kind is then cfMarcaNinguna.
  bool LeerConfiguracion();

  // --- documents ---------------------------------------------------------------------------------
  // The operations that open a document initialise the controller first and return the
  // document's number, 0 when it could not be opened. The others return true when the device
  // (or the plain printer) took what was sent; Error and ErrorText tell why not. A number read
  // after a refused command is never taken as a success: the refused command's error stays.
  int AbrirTicket();
  bool ImprimirItemFiscal(const QString& descripcion, bool resta, double cantidad, double precio,
                          double impuestosInternos, double tasaAdicional, double iva);
  bool ComputarPago(const QString& descripcion, bool cancelar, double importe);
  int CerrarTicket();
  int AbrirFactura(QChar letra, int categoriaEmisor, int categoriaCliente, const QString& nombre,
                   const QString& nombre2, const QString& documento, const QString& domicilio1,
                   const QString& domicilio2, const QString& domicilio3, const QString& remito1,
                   const QString& remito2);
  bool ImprimirItemFactura(const QString& descripcion, const QString& texto1, double cantidad, double precio,
                           double impuestosInternos, double iva, double tasaAdicional, const QString& texto2,
                           const QString& texto3, bool resta);
  bool ComputarPagoFactura(const QString& descripcion, bool cancelar, double importe);
  int CerrarFactura();
  bool ImprimirTexto(const QString& texto);
  bool ImprimirItemNoFiscal(const QString& texto);
  bool CerrarNoFiscal();
  int AbortarComprobante();
  // False, with the figures empty, when there is no device to close or it refused.
  bool CierreZ(TKqCFResultadoZ& resultado);

  bool DocumentoPlanoAbierto() const { return documentoPlanoAbierto_; }
  double TotalPlano() const { return totalPlano_; }

  void MostrarEstado(const QString& texto);
  bool ImprimirLPT(const QString& linea);
  // A line and CR LF to the plain serial printer; its port stays open until CerrarSerie.
  bool ImprimirSerie(const QString& linea);
  void CerrarSerie();
  void RegistrarLinea(const QString& texto);
  void RegistrarTrama(const QString& direccion, const QByteArray& bytes);
  QString LetraIva(int categoria) const { return KqCF::LetraIva(marca_, categoria); }

 private:
  class TPuerto;
  enum class Intento { Bien, Comunicacion, Protocolo, Puerto };
  Intento Intentar(TPuerto& puerto, const QByteArray& trama, QList<QByteArray>& campos, QString& errorPuerto);
  void FallaPuerto(const QString& mensaje);
  void ProcesarEstado(const QList<QByteArray>& campos, uint16_t impresora, uint16_t fiscal);
  bool EsDispositivo() const { return marca_ == cfMarcaEpson || marca_ == cfMarcaHasar; }
  int LeerContador(const QString& clave) const;
  void EscribirContador(const QString& clave, int valor);
  QString Campo(int i) const { return i < respuesta_.size() ? respuesta_[i] : QString(); }
  bool Enviar(uint8_t comando, const QStringList& campos);
  bool ValidarItem(double cantidad, double precio);
  bool EsModelo(std::initializer_list<const char*> modelos) const;
  bool PieLPT();
  int NumeroTrasCerrar(bool factura);

  QString ficheroConfig_, ficheroDispositivos_;
  TKqCFMarca marca_ = cfMarcaNinguna;
  QString marcaDesc_;
  QStringList respuesta_;
  uint8_t secuencia_ = 32;
  bool inicializado_ = false;
  bool documentoFiscalAbierto_ = false;
  QChar letraFactura_ = QLatin1Char('B');
  int ultimoNumero_ = 0;
  bool documentoPlanoAbierto_ = false;
  double totalPlano_ = 0;
  TTiempos tiempos_;
  std::unique_ptr<TPuerto> serie_;
};
