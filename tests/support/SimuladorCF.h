#pragma once
// A fiscal controller of our own on a pseudo-terminal pair: the driver opens the slave as its
// serial port, a thread answers on the master. Each frame received is checked (its checksum is
// the byte sum up to ETX) and answered with the next scripted reply, or with the responder's,
// or with both status words at 0000. Point the driver at Ruta() (a device path as port).
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct TRespuestaCF {
  enum class Tipo {
    Normal,       // STX seq cmd FS printer FS fiscal {FS field} ETX checksum
    Silencio,     // nothing at all
    Nak,          // one NAK byte
    Enq,          // one ENQ byte
    ChecksumMal,  // a normal reply whose checksum is one off
    SinEstado,    // a well-formed reply that carries only `campos` (no status words)
    Bruto,        // `bruto` as it is
  };
  Tipo tipo = Tipo::Normal;
  QByteArray impresora = "0000", fiscal = "0000";
  QList<QByteArray> campos;  // the answers after the status words
  int retardoMs = 0;          // before anything is sent
  int dc2 = 0;                // DC2 bytes sent first, one every `intervaloDc2Ms`
  int intervaloDc2Ms = 300;
  QByteArray bruto;
};

struct TTramaCF {
  uint8_t secuencia = 0, comando = 0;
  QList<QByteArray> campos;
  bool checksumBien = false;
  QByteArray bytes;  // the frame as received, checksum included
};

class TSimuladorCF {
 public:
  enum class Personalidad { Epson, Hasar };
  explicit TSimuladorCF(Personalidad p);
  ~TSimuladorCF();
  TSimuladorCF(const TSimuladorCF&) = delete;
  TSimuladorCF& operator=(const TSimuladorCF&) = delete;

  const QString& Ruta() const { return ruta_; }
  // Replies in order, one per frame received; then the responder's; then 0000/0000.
  void Encolar(const TRespuestaCF& r);
  void SetResponder(std::function<TRespuestaCF(const TTramaCF&)> f);
  QList<TTramaCF> Tramas() const;
  // Bytes received outside any frame (the driver's ACKs).
  QByteArray Fuera() const;
  // Fuera() once it holds `n` bytes or `ms` have passed (the driver's last byte may still travel).
  QByteArray EsperarFuera(qsizetype n, int ms = 2000) const;
  // The reply bytes written for each frame, in order.
  QList<QByteArray> Respuestas() const;

  // The bytes of a normal reply to `t`, checksum included.
  static QByteArray Respuesta(const TTramaCF& t, const QByteArray& impresora, const QByteArray& fiscal,
                              const QList<QByteArray>& campos);

 private:
  void Bucle();
  void Contestar(const TTramaCF& t);
  void Enviar(const QByteArray& b);

  Personalidad personalidad_;
  int maestro_ = -1, esclavo_ = -1;
  QString ruta_;
  std::atomic<bool> parar_{false};
  mutable std::mutex m_;
  QList<TRespuestaCF> cola_;
  std::function<TRespuestaCF(const TTramaCF&)> responder_;
  QList<TTramaCF> tramas_;
  QByteArray fuera_;
  QList<QByteArray> respuestas_;
  std::thread hilo_;
};
