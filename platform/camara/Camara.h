#pragma once
// A video capture device of this workstation: the names of the devices, one started by name,
// its live frames, the current frame as a picture, the formats it offers and the picture
// settings it lets change. CrearCamara() gives the Qt Multimedia side, or what a test installs
// in FabricaCamara() (TCamaraPrueba, which delivers generated frames).
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Plataforma {

// One capture format a device offers.
struct TFormatoCamara {
  QSize resolucion;
  float fpsMinimo = 0;
  float fpsMaximo = 0;
  int pixel = 0;  // the device's own code for the pixel layout; told apart, never shown
  bool operator==(const TFormatoCamara& o) const {
    return resolucion == o.resolucion && fpsMinimo == o.fpsMinimo && fpsMaximo == o.fpsMaximo && pixel == o.pixel;
  }
  // "640 x 480, 30 fps" (or "15 - 30 fps" for a range).
  QString Texto() const;
};

// The picture settings a device lets change. A setting the device does not offer is left out
// of Posibles (false, an empty list, a maximum zoom of 1).
struct TAjustesImagen {
  float exposicion = 0;     // compensation in EV
  int balanceBlancos = 0;   // QCamera::WhiteBalanceMode
  float zoom = 1;
};
struct TAjustesPosibles {
  bool exposicion = false;
  float exposicionMinima = -2;
  float exposicionMaxima = 2;
  QList<int> balancesBlancos;
  float zoomMaximo = 1;
};

class TCamara : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~TCamara() override = default;

  virtual QStringList Dispositivos() const = 0;
  // Stops the running device and starts the one named; false when there is no such device or
  // it did not start.
  virtual bool Iniciar(const QString& nombre) = 0;
  virtual void Detener() = 0;
  virtual bool Activa() const = 0;
  virtual QString Dispositivo() const = 0;  // the one started last
  // A copy of the latest frame; a null picture before the first one.
  virtual QImage FotogramaActual() const = 0;

  virtual QList<TFormatoCamara> Formatos() const = 0;
  virtual TFormatoCamara FormatoActual() const = 0;
  virtual bool PonerFormato(const TFormatoCamara& formato) = 0;

  virtual TAjustesPosibles Posibles() const = 0;
  virtual TAjustesImagen Ajustes() const = 0;
  virtual void PonerAjustes(const TAjustesImagen& ajustes) = 0;

 signals:
  void Fotograma(const QImage& imagen);
};

using TFabricaCamara = std::function<std::unique_ptr<TCamara>()>;
// The factory CrearCamara uses; empty: the Qt Multimedia side.
TFabricaCamara& FabricaCamara();
std::unique_ptr<TCamara> CrearCamara();
// The Qt Multimedia side itself.
std::unique_ptr<TCamara> CrearCamaraQt();

}  // namespace Plataforma
