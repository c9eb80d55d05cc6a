/*
 * Plays a serial device on a pseudo-terminal: the program under test opens the slave side while a
 * thread reads and writes the master. Bytes are cut into frames, checked, recorded and answered
 * with a queued reply, the responder function's or a default one. Recorded data, queue and
 * responder are shared with the test's thread under m_. Replies can be made wrong on purpose to
 * exercise the other side's error handling.
 */
#include "SimuladorCF.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace {
constexpr char STX = 2, ETX = 3, ENQ = 5, DC2 = 18, NAK = 21, FS = 28;

// Keeps the low 16 bits as four upper-case hex digits: 0x1AB gives "01AB".
QByteArray Hex4(uint32_t suma) { return QByteArray::number(suma & 0xFFFF, 16).toUpper().rightJustified(4, '0'); }

uint32_t Suma(const QByteArray& b) {
  uint32_t s = 0;
  // Without the cast a byte above 127 could count as negative where char is signed: 0xE9 must add
  // 233.
  for (char c : b) s += uint8_t(c);
  return s;
}
}  // namespace

TSimuladorCF::TSimuladorCF(Personalidad p) : personalidad_(p) {
  char nombre[256] = {};
  termios raw{};
  // Raw mode keeps the terminal layer from echoing or translating the control bytes the frames are
  // made of.
  cfmakeraw(&raw);
  // The slave descriptor stays open here too, so the master doesn't see a hang-up when the program
  // closes its end. On failure no thread is started.
  if (openpty(&maestro_, &esclavo_, nombre, &raw, nullptr) != 0) return;
  ruta_ = QString::fromLocal8Bit(nombre);
  hilo_ = std::thread([this] { Bucle(); });
}

TSimuladorCF::~TSimuladorCF() {
  parar_ = true;
  // The thread uses maestro_, so it is joined before the descriptors are closed.
  if (hilo_.joinable()) hilo_.join();
  if (maestro_ >= 0) close(maestro_);
  if (esclavo_ >= 0) close(esclavo_);
}

void TSimuladorCF::Encolar(const TRespuestaCF& r) {
  std::lock_guard l(m_);
  cola_ << r;
}

void TSimuladorCF::SetResponder(std::function<TRespuestaCF(const TTramaCF&)> f) {
  std::lock_guard l(m_);
  responder_ = std::move(f);
}

QList<TTramaCF> TSimuladorCF::Tramas() const {
  std::lock_guard l(m_);
  return tramas_;
}

QByteArray TSimuladorCF::Fuera() const {
  std::lock_guard l(m_);
  return fuera_;
}

// Looks every 10 ms until n bytes have come or the time is up; at the deadline it returns what
// there is, perhaps fewer than n.
QByteArray TSimuladorCF::EsperarFuera(qsizetype n, int ms) const {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const QByteArray b = Fuera();
    if (b.size() >= n || std::chrono::steady_clock::now() >= fin) return b;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

QList<QByteArray> TSimuladorCF::Respuestas() const {
  std::lock_guard l(m_);
  return respuestas_;
}

// The checksum covers everything from STX to ETX, both included. With sequence 0x20, command 0x2A,
// both states empty and no fields, the sum is 2+32+42+28+28+3 = 135, sent as "0087".
QByteArray TSimuladorCF::Respuesta(const TTramaCF& t, const QByteArray& impresora, const QByteArray& fiscal,
                                   const QList<QByteArray>& campos) {
  QByteArray b;
  b.append(STX);
  b.append(char(t.secuencia));
  b.append(char(t.comando));
  b.append(FS).append(impresora);
  b.append(FS).append(fiscal);
  for (const QByteArray& c : campos) b.append(FS).append(c);
  b.append(ETX);
  return b + Hex4(Suma(b));
}

// A write may take only part of the bytes, so it goes on from where it stopped; an error drops the
// rest.
void TSimuladorCF::Enviar(const QByteArray& b) {
  qsizetype hecho = 0;
  while (hecho < b.size()) {
    const ssize_t n = write(maestro_, b.constData() + hecho, size_t(b.size() - hecho));
    if (n <= 0) return;
    hecho += n;
  }
}

void TSimuladorCF::Contestar(const TTramaCF& t) {
  TRespuestaCF r;
  {
    std::lock_guard l(m_);
    if (!cola_.isEmpty())
      r = cola_.takeFirst();
    else if (responder_)
      r = responder_(t);
  }
  // Waits with m_ released, so the test can go on reading what was recorded.
  if (r.retardoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.retardoMs));
  // These bytes put off the real answer: 3 of them at 500 ms delay it by 1500 ms.
  for (int i = 0; i < r.dc2; ++i) {
    Enviar(QByteArray(1, DC2));
    std::this_thread::sleep_for(std::chrono::milliseconds(r.intervaloDc2Ms));
  }
  QByteArray b;
  switch (r.tipo) {
    case TRespuestaCF::Tipo::Normal: b = Respuesta(t, r.impresora, r.fiscal, r.campos); break;
    case TRespuestaCF::Tipo::Silencio: break;
    case TRespuestaCF::Tipo::Nak: b = QByteArray(1, NAK); break;
    case TRespuestaCF::Tipo::Enq: b = QByteArray(1, ENQ); break;
    case TRespuestaCF::Tipo::ChecksumMal: {
      b = Respuesta(t, r.impresora, r.fiscal, r.campos);
      const QByteArray sinSuma = b.left(b.size() - 4);
      // Only the sum is off, by one; the rest of the frame is well formed.
      b = sinSuma + Hex4(Suma(sinSuma) + 1);
      break;
    }
    // A frame with a correct checksum that lacks the two state fields.
    case TRespuestaCF::Tipo::SinEstado: {
      b.append(STX).append(char(t.secuencia)).append(char(t.comando));
      for (const QByteArray& c : r.campos) b.append(FS).append(c);
      b.append(ETX);
      b += Hex4(Suma(b));
      break;
    }
    case TRespuestaCF::Tipo::Bruto: b = r.bruto; break;
  }
  Enviar(b);
  std::lock_guard l(m_);
  // A silent reply is kept as an empty entry, so entries match the frames answered, in order.
  respuestas_ << b;
}

void TSimuladorCF::Bucle() {
  // Carries an incomplete frame over to the next read.
  QByteArray pendiente;
  while (!parar_) {
    pollfd p{maestro_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[512];
    const ssize_t n = read(maestro_, buf, sizeof buf);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pendiente.append(buf, int(n));
    // Whole frames: STX ... ETX and four checksum characters; anything before STX is outside.
    for (;;) {
      const qsizetype inicio = pendiente.indexOf(STX);
      if (inicio < 0) {
        std::lock_guard l(m_);
        fuera_ += pendiente;
        pendiente.clear();
        break;
      }
      if (inicio > 0) {
        std::lock_guard l(m_);
        fuera_ += pendiente.left(inicio);
        pendiente.remove(0, inicio);
      }
      const qsizetype fin = pendiente.indexOf(ETX);
      // A frame ends four checksum characters after ETX. For 02 20 2A 03 "004F", fin is 3 and 8
      // bytes are needed; the sum 2+32+42+3 = 79 is 0x4F, so it matches.
      if (fin < 0 || pendiente.size() < fin + 5) break;
      TTramaCF t;
      t.bytes = pendiente.left(fin + 5);
      pendiente.remove(0, fin + 5);
      const QByteArray cuerpo = t.bytes.left(fin + 1);
      t.checksumBien = t.bytes.mid(fin + 1, 4) == Hex4(Suma(cuerpo));
      if (cuerpo.size() >= 4) {
        t.secuencia = uint8_t(cuerpo[1]);
        t.comando = uint8_t(cuerpo[2]);
        // Leaves out STX, sequence, command and ETX, four bytes in all.
        const QByteArray datos = cuerpo.mid(3, cuerpo.size() - 4);
        if (!datos.isEmpty()) {
          QList<QByteArray> partes = datos.split(FS);
          partes.removeFirst();  // the data start with FS
          t.campos = partes;
        }
      }
      {
        std::lock_guard l(m_);
        // Recorded before answering, bad checksums included, so whoever gets the reply already
        // finds the frame in Tramas().
        tramas_ << t;
      }
      if (!t.checksumBien) {
        // a device does not act on a frame that does not add up
        if (personalidad_ == Personalidad::Hasar) Enviar(QByteArray(1, NAK));
        continue;
      }
      Contestar(t);
    }
  }
}
