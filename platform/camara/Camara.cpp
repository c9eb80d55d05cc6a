/*
 * Runs one capture device through Qt Multimedia, presents it as a TCamara and chooses which
 * TCamara the program gets. A start finds the device by name, joins a new QCamera to a capture
 * session that is kept between starts, and lets the video sink deliver the frames; each usable one
 * is stored as the current picture and then emitted. Whether a QCamera is held is the state that
 * the format and settings methods check first, so with none they answer with defaults or do
 * nothing. CrearCamara takes the installed factory when there is one.
 */
#include "platform/camara/Camara.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace Plataforma {

QString TFormatoCamara::Texto() const {
  const auto fps = [](float f) { return QString::number(double(f), 'g', 3); };
  // One rate is shown when both ends are equal or the lower one is unknown: 30 and 30 give "30",
  // 15 and 30 give "15 - 30". Three significant digits turn 29.97 into "30" and keep 7.5.
  const QString tasa = fpsMinimo == fpsMaximo || fpsMinimo <= 0 ? fps(fpsMaximo)
                                                                : fps(fpsMinimo) + QStringLiteral(" - ") + fps(fpsMaximo);
  return QStringLiteral("%1 x %2, %3 fps").arg(resolucion.width()).arg(resolucion.height()).arg(tasa);
}

namespace {

TFormatoCamara Formato(const QCameraFormat& f) {
  return {f.resolution(), f.minFrameRate(), f.maxFrameRate(), int(f.pixelFormat())};
}

class TCamaraQt : public TCamara {
 public:
  TCamaraQt() = default;
  ~TCamaraQt() override { Detener(); }

  QStringList Dispositivos() const override {
    QStringList l;
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) l << d.description();
    return l;
  }
  bool Iniciar(const QString& nombre) override {
    // Comes before the search, so an unknown name also leaves the previous device stopped.
    Detener();
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
      // Devices are told apart by description alone; of two with the same one, the first listed is
      // started.
      if (d.description() != nombre) continue;
      Sesion();
      camara_ = std::make_unique<QCamera>(d);
      sesion_->setCamera(camara_.get());
      dispositivo_ = nombre;
      // Dropped so that FotogramaActual does not hand out the previous device's picture before the
      // new one delivers.
      actual_ = QImage();
      camara_->start();
      return camara_->isActive() || camara_->error() == QCamera::NoError;
    }
    return false;
  }
  void Detener() override {
    if (!camara_) return;
    camara_->stop();
    // The session only points to the camera, so it is detached before the camera is destroyed. The
    // name and the last picture are kept after a stop.
    sesion_->setCamera(nullptr);
    camara_.reset();
  }
  bool Activa() const override { return camara_ && camara_->isActive(); }
  QString Dispositivo() const override { return dispositivo_; }
  QImage FotogramaActual() const override { return actual_; }

  QList<TFormatoCamara> Formatos() const override {
    QList<TFormatoCamara> l;
    if (camara_)
      for (const QCameraFormat& f : camara_->cameraDevice().videoFormats()) l << Formato(f);
    return l;
  }
  TFormatoCamara FormatoActual() const override { return camara_ ? Formato(camara_->cameraFormat()) : TFormatoCamara{}; }
  bool PonerFormato(const TFormatoCamara& formato) override {
    if (!camara_) return false;
    // The request is compared with the device's own list, as a TFormatoCamara cannot be turned
    // back into a QCameraFormat. The pixel code separates formats of equal size and rates.
    for (const QCameraFormat& f : camara_->cameraDevice().videoFormats())
      if (Formato(f) == formato) {
        // Some backends take a new format only while stopped.
        const bool activa = camara_->isActive();
        if (activa) camara_->stop();
        camara_->setCameraFormat(f);
        if (activa) camara_->start();
        return true;
      }
    return false;
  }

  TAjustesPosibles Posibles() const override {
    TAjustesPosibles p;
    if (!camara_) return p;
    p.exposicion = camara_->supportedFeatures().testFlag(QCamera::Feature::ExposureCompensation);
    for (QCamera::WhiteBalanceMode m : {QCamera::WhiteBalanceAuto, QCamera::WhiteBalanceManual, QCamera::WhiteBalanceSunlight,
                                        QCamera::WhiteBalanceCloudy, QCamera::WhiteBalanceShade,
                                        QCamera::WhiteBalanceTungsten, QCamera::WhiteBalanceFluorescent,
                                        QCamera::WhiteBalanceFlash, QCamera::WhiteBalanceSunset})
      if (camara_->isWhiteBalanceModeSupported(m)) p.balancesBlancos << int(m);
    // Never below 1, the value that means no zoom; PonerAjustes relies on it before it clamps.
    p.zoomMaximo = std::max(1.0f, camara_->maximumZoomFactor());
    return p;
  }
  TAjustesImagen Ajustes() const override {
    TAjustesImagen a;
    if (!camara_) return a;
    a.exposicion = camara_->exposureCompensation();
    a.balanceBlancos = int(camara_->whiteBalanceMode());
    a.zoom = camara_->zoomFactor();
    return a;
  }
  void PonerAjustes(const TAjustesImagen& a) override {
    if (!camara_) return;
    // Each setting is applied only if the device offers it; the others are passed over without an
    // error.
    const TAjustesPosibles p = Posibles();
    if (p.exposicion) camara_->setExposureCompensation(a.exposicion);
    if (p.balancesBlancos.contains(a.balanceBlancos))
      camara_->setWhiteBalanceMode(QCamera::WhiteBalanceMode(a.balanceBlancos));
    if (p.zoomMaximo > 1) camara_->setZoomFactor(std::clamp(a.zoom, 1.0f, p.zoomMaximo));
  }

 private:
  // Made with the first start: a workstation without a camera never builds a capture pipeline.
  void Sesion() {
    // A second pass would build another sink and connect it again, so the session is made once.
    if (sesion_) return;
    sesion_ = std::make_unique<QMediaCaptureSession>();
    sumidero_ = std::make_unique<QVideoSink>();
    sesion_->setVideoSink(sumidero_.get());
    // With this object as context, the frame is handled in its thread even when the sink signals
    // from another one.
    connect(sumidero_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
      // A frame that arrives after the stop is dropped; one that cannot be converted leaves the
      // last good picture in place.
      if (!camara_ || !camara_->isActive()) return;
      QImage img = f.toImage();
      if (img.isNull()) return;
      actual_ = img.convertToFormat(QImage::Format_RGB32);
      emit Fotograma(actual_);
    });
  }
  std::unique_ptr<QMediaCaptureSession> sesion_;
  std::unique_ptr<QVideoSink> sumidero_;
  std::unique_ptr<QCamera> camara_;
  QString dispositivo_;
  QImage actual_;
};

}  // namespace

TFabricaCamara& FabricaCamara() {
  // Built at the first call, so a factory can be installed whatever the order in which static
  // objects are initialised.
  static TFabricaCamara f;
  return f;
}

std::unique_ptr<TCamara> CrearCamaraQt() { return std::make_unique<TCamaraQt>(); }

std::unique_ptr<TCamara> CrearCamara() { return FabricaCamara() ? FabricaCamara()() : CrearCamaraQt(); }

}  // namespace Plataforma
