/*
 * Sends short byte sequences to the pole display and the cash drawer, reading the settings file
 * afresh on each call. The display is written straight through its own serial port object, which
 * stays open between writes. The drawer goes through EscribirPuerto, which picks a serial, file or
 * print-queue route by the kind of port, or directly to a queue when no port is set. TPuertoSerie
 * must have its number set before it is opened or written to. Failures come back as false with an
 * optional text, and only IniciarVisor shows messages itself.
 */
#include "frame/data/Dispositivos.h"

#include <QFile>
#include <QSerialPort>
#include <QTimer>

#include "frame/data/Data.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/ImpresoraRaw.h"

#define S QStringLiteral

// Constructor and destructor are defined here because the header only forward-declares
// QSerialPort, and unique_ptr needs the full type to destroy it.
TPuertoSerie::TPuertoSerie() = default;
TPuertoSerie::~TPuertoSerie() = default;

void TPuertoSerie::SetNumero(int numero) {
  if (numero == numero_) return;
  // Abrir returns at once when a port is open, so without this close later bytes would still go to
  // the previous port.
  Cerrar();
  numero_ = numero;
}

bool TPuertoSerie::Abierto() const { return puerto_ && puerto_->isOpen(); }

bool TPuertoSerie::Abrir(QString* error) {
  if (Abierto()) return true;
  // Number 0 is the state before SetNumero, so it fails here with "COM0" as the text instead of
  // reaching the resolver.
  if (numero_ <= 0) {
    if (error) *error = S("COM%1").arg(numero_);
    return false;
  }
  const Plataforma::TPuerto p = TLentoraIni().ResolverPuerto(S("COM%1").arg(numero_));
  puerto_ = std::make_unique<QSerialPort>();
  puerto_->setPortName(p.dispositivo);
  if (!puerto_->open(QIODevice::ReadWrite)) {
    if (error) *error = p.dispositivo + S(": ") + puerto_->errorString();
    // The error text is taken before the object is dropped. Dropping it leaves the port closed, so
    // the next call starts afresh.
    puerto_.reset();
    return false;
  }
  // The line settings are applied after opening. If one is refused the port is discarded, so
  // Abierto never reports a port left with other settings.
  const bool ok = puerto_->setBaudRate(QSerialPort::Baud9600) && puerto_->setDataBits(QSerialPort::Data8) &&
                  puerto_->setParity(QSerialPort::NoParity) && puerto_->setStopBits(QSerialPort::OneStop) &&
                  puerto_->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    if (error) *error = p.dispositivo + S(": ") + puerto_->errorString();
    puerto_.reset();
    return false;
  }
  return true;
}

// Leaves the port open on return, so closing is the caller's choice. The two-second limit applies
// to each wait and not to the whole transfer: a slow device that keeps accepting bytes can take
// longer in total.
bool TPuertoSerie::Escribir(const QByteArray& datos, QString* error) {
  if (!Abrir(error)) return false;
  qint64 escritos = 0;
  while (escritos < datos.size()) {
    const qint64 n = puerto_->write(datos.constData() + escritos, datos.size() - escritos);
    if (n < 0) break;
    escritos += n;
  }
  // The counter's devices are written synchronously: the bytes are out when this returns.
  while (puerto_->bytesToWrite() > 0)
    if (!puerto_->waitForBytesWritten(2000)) break;
  // Both counts matter: the first shows bytes the port never accepted, the second bytes accepted
  // but still queued when a wait timed out.
  if (escritos < datos.size() || puerto_->bytesToWrite() > 0) {
    if (error) *error = puerto_->portName() + S(": ") + puerto_->errorString();
    return false;
  }
  return true;
}

void TPuertoSerie::Cerrar() {
  if (puerto_) puerto_->close();
  puerto_.reset();
}

namespace Dispositivos {

bool EscribirFichero(const QString& ruta, const QByteArray& datos, QString* error) {
  QFile f(ruta);
  // ExistingOnly makes a mistyped device name fail instead of creating an ordinary file with that
  // name. Unbuffered passes the bytes on at once, so a short write is noticed here and not at
  // close.
  if (ruta.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
    if (error) *error = ruta + S(": ") + f.errorString();
    return false;
  }
  const bool ok = f.write(datos) == datos.size();
  if (!ok && error) *error = ruta + S(": ") + f.errorString();
  f.close();
  return ok;
}

bool EscribirPuerto(const Plataforma::TPuerto& puerto, const QByteArray& datos, bool serieHardware,
                    TPuertoSerie& serie, const QString& titulo, QString* error) {
  using T = Plataforma::TPuerto::Tipo;
  switch (puerto.tipo) {
    case T::Ninguno:
      if (error) *error = puerto.nombre;
      return false;
    case T::Serie:
      if (serieHardware) {
        serie.SetNumero(puerto.numero);
        const bool ok = serie.Escribir(datos, error);
        // Closed after each job, whether it succeeded or not, so the port is held only while the
        // bytes go out.
        serie.Cerrar();
        return ok;
      }
      // Without the hardware flag the serial device is opened by name like a file, so the line
      // settings of TPuertoSerie are not applied.
      return EscribirFichero(puerto.dispositivo, datos, error);
    case T::Impresora: {
      const bool ok = Plataforma::EnviarRaw(puerto.dispositivo, datos, titulo);
      // EnviarRaw gives only true or false, so the error text is the queue's name, or the port's
      // own name when no queue is given.
      if (!ok && error) *error = puerto.dispositivo.isEmpty() ? puerto.nombre : puerto.dispositivo;
      return ok;
    }
    case T::Paralelo:
    case T::Dispositivo:
      return EscribirFichero(puerto.dispositivo, datos, error);
  }
  return false;
}

bool SinDispositivo(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return true;
  // The Spanish and Catalan literals are tested as well as their translations, so a value stored
  // in one interface language is still recognised in another.
  for (const char* n : {"(ninguno)", "(ninguna)", "(cap)"})
    if (t.compare(QLatin1String(n), Qt::CaseInsensitive) == 0 || t.compare(_(n), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace Dispositivos

// ---- TdmData's devices

TPuertoSerie& TdmData::ComPortVisor() {
  // Created on first use and then kept, so the open port survives from one display write to the
  // next.
  if (!visor_) visor_ = std::make_unique<TPuertoSerie>();
  return *visor_;
}

TPuertoSerie& TdmData::ComPortCaixa() {
  if (!caixa_) caixa_ = std::make_unique<TPuertoSerie>();
  return *caixa_;
}

bool TdmData::EnviarVisor(const QByteArray& bytes) {
  TLentoraIni ini;
  if (Dispositivos::SinDispositivo(ini.Texto(ClaveIni::PuertoVisor))) return false;
  const int numero = Plataforma::NumeroPuertoSerie(ini.Texto(ClaveIni::PuertoVisor));
  if (numero <= 0) return false;
  // The number is set on each write, so a port changed in the settings takes effect with the next
  // text. An unchanged number leaves the open port alone.
  ComPortVisor().SetNumero(numero);
  return ComPortVisor().Escribir(bytes);
}

// No configured display ends the start-up silently, while an unusable port or byte list is shown
// with its section, key and value. Both are checked before the port is opened. The delayed
// clearing uses this object as the timer's context, so it is dropped if the module is destroyed
// first.
void TdmData::IniciarVisor() {
  TLentoraIni ini;
  const QString puerto = ini.Texto(ClaveIni::PuertoVisor);
  if (Dispositivos::SinDispositivo(puerto)) return;
  const auto clave = [](const TClaveIni& c) { return S("[%1] %2").arg(QLatin1String(c.seccion), QLatin1String(c.clave)); };
  const int numero = Plataforma::NumeroPuertoSerie(puerto);
  if (numero <= 0) {
    MostrarAviso(_("El puerto del visor no es válido:") + S(" ") + clave(ClaveIni::PuertoVisor) + S(" = ") + puerto);
    return;
  }
  const auto bytes = ini.Bytes(ClaveIni::InicializacionVisor);
  if (!bytes) {
    MostrarAviso(_("Valor no válido en la configuración del visor:") + S(" ") + clave(ClaveIni::InicializacionVisor) +
                 S(" = ") + ini.Texto(ClaveIni::InicializacionVisor));
    return;
  }
  ComPortVisor().SetNumero(numero);
  QString error;
  if (!ComPortVisor().Escribir(*bytes, &error)) {
    MostrarAviso(_("No se ha podido abrir el visor:") + S(" ") + clave(ClaveIni::PuertoVisor) + S(" = ") + puerto +
                 S("\n") + error);
    return;
  }
  // The display clears a second after its set-up; the start-up does not wait for it.
  QTimer::singleShot(1000, this, [this] { ComPortVisor().Escribir(QByteArray(1, char(12))); });
}

bool TdmData::AbrirCajon(QString* motivo) {
  TLentoraIni ini;
  const QString puerto = ini.Texto(ClaveIni::PuertoCajon);
  const QString cola = ini.Texto(ClaveIni::ColaCajon);
  const bool paraPuerto = !Dispositivos::SinDispositivo(puerto);
  // Having no drawer is not a failure: motivo is left untouched, which is how callers tell it from
  // an error.
  if (!paraPuerto && Dispositivos::SinDispositivo(cola)) return false;
  // The values are checked one by one before anything is sent, so the message can name the exact
  // key at fault. BytesCajon applies the same range, -1 to 255, but reports only that some value
  // is bad.
  for (const TClaveIni& c : ClaveIni::CaracterCajon) {
    const auto v = ini.EnteroEstricto(c);
    if (!v || *v < -1 || *v > 255) {
      if (motivo)
        *motivo = _("Valor no válido en la configuración del cajón:") + S(" [%1] %2 = ").arg(QLatin1String(c.seccion), QLatin1String(c.clave)) +
                  ini.Texto(c);
      return false;
    }
  }
  const QByteArray bytes = ini.BytesCajon(!paraPuerto).value_or(QByteArray());
  QString error;
  bool ok = false;
  // A configured port wins over a configured queue; the queue is used only when the port names no
  // device.
  if (paraPuerto) {
    ok = Dispositivos::EscribirPuerto(ini.ResolverPuerto(puerto), bytes, ini.Flag(ClaveIni::ComHardwareCajon),
                                      ComPortCaixa(), S("Cajón"), &error);
  } else {
    ok = Plataforma::EnviarRaw(cola.trimmed(), bytes, S("Cajón"));
    if (!ok) error = cola;
  }
  if (!ok && motivo) *motivo = _("No se ha podido abrir el cajón portamonedas") + S("\n") + error;
  return ok;
}
