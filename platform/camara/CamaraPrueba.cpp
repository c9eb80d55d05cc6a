/*
 * Stands in for a real device with plain coloured pictures made on demand. Iniciar and the timer
 * both go through Emitir, which paints, stores and emits a frame while the device is active. The
 * counters are shared by all instances in the process and have no lock, so the cameras belong in
 * one thread.
 */
#include "platform/camara/CamaraPrueba.h"

#include <QColor>

namespace Plataforma {

namespace {
int activas = 0;
int arranques = 0;
int fotogramas = 0;  // over every device of the process, so no two frames look alike
}  // namespace

TCamaraPrueba::TCamaraPrueba(QStringList dispositivos, QObject* padre)
    : TCamara(padre), dispositivos_(std::move(dispositivos)) {
  formato_ = Formatos().value(0);
  connect(&temporizador_, &QTimer::timeout, this, &TCamaraPrueba::Emitir);
}

TCamaraPrueba::~TCamaraPrueba() { Detener(); }

bool TCamaraPrueba::Iniciar(const QString& nombre) {
  Detener();
  if (!dispositivos_.contains(nombre)) return false;
  dispositivo_ = nombre;
  activa_ = true;
  ++activas;
  ++arranques;
  // The first frame is emitted before Iniciar returns, so receivers must be connected earlier;
  // activa_ is already set because Emitir does nothing without it.
  Emitir();
  if (Intervalo > 0) temporizador_.start(Intervalo);
  return true;
}

void TCamaraPrueba::Detener() {
  temporizador_.stop();
  // Counted down only if running, so repeated stops and the destructor do not take the count below
  // zero.
  if (activa_) --activas;
  activa_ = false;
}

QList<TFormatoCamara> TCamaraPrueba::Formatos() const {
  return {{QSize(320, 240), 30, 30, 1}, {QSize(640, 480), 15, 30, 1}};
}

bool TCamaraPrueba::PonerFormato(const TFormatoCamara& formato) {
  if (!Formatos().contains(formato)) return false;
  formato_ = formato;
  return true;
}

TAjustesPosibles TCamaraPrueba::Posibles() const {
  TAjustesPosibles p;
  p.exposicion = true;
  p.balancesBlancos = {0, 1};
  p.zoomMaximo = 4;
  return p;
}

QColor TCamaraPrueba::Color(int dispositivo, int n) {
  // Device 1 at frame 3 gets hue 97 + 123 = 220. As 41 and 360 share no factor, one device's hues
  // repeat only after 360 values of n.
  return QColor::fromHsv((dispositivo * 97 + n * 41) % 360, 200, 220);
}

void TCamaraPrueba::Emitir() {
  if (!activa_) return;
  QImage img(formato_.resolucion, QImage::Format_RGB32);
  img.fill(Color(int(dispositivos_.indexOf(dispositivo_)), fotogramas++));
  actual_ = img;
  emit Fotograma(actual_);
}

int TCamaraPrueba::Activas() { return activas; }
int TCamaraPrueba::Arranques() { return arranques; }

void InstalarCamaraPrueba(const QStringList& dispositivos, int intervaloMs) {
  FabricaCamara() = [dispositivos, intervaloMs] {
    auto c = std::make_unique<TCamaraPrueba>(dispositivos);
    c->Intervalo = intervaloMs;
    return c;
  };
}

}  // namespace Plataforma
