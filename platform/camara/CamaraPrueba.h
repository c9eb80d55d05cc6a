#pragma once
// A camera for tests and demonstrations: the devices it is given, each delivering generated
// frames (a plain colour that changes with every frame of the process, so two captures differ) at the chosen
// format, one frame at start and then one every Intervalo ms.
#include <QTimer>

#include "platform/camara/Camara.h"

namespace Plataforma {

class TCamaraPrueba : public TCamara {
  Q_OBJECT
 public:
  explicit TCamaraPrueba(QStringList dispositivos, QObject* padre = nullptr);
  ~TCamaraPrueba() override;

  QStringList Dispositivos() const override { return dispositivos_; }
  bool Iniciar(const QString& nombre) override;
  void Detener() override;
  bool Activa() const override { return activa_; }
  QString Dispositivo() const override { return dispositivo_; }
  QImage FotogramaActual() const override { return actual_; }
  QList<TFormatoCamara> Formatos() const override;
  TFormatoCamara FormatoActual() const override { return formato_; }
  bool PonerFormato(const TFormatoCamara& formato) override;
  TAjustesPosibles Posibles() const override;
  TAjustesImagen Ajustes() const override { return ajustes_; }
  void PonerAjustes(const TAjustesImagen& ajustes) override { ajustes_ = ajustes; }

  // The next frame at once (tests that do not wait for the timer).
  void Emitir();
  // The colour of frame n of device d.
  static QColor Color(int dispositivo, int n);

  // Devices running now in the whole process, and every start so far.
  static int Activas();
  static int Arranques();

  int Intervalo = 40;  // 0: no frames but the first and those of Emitir

 private:
  QStringList dispositivos_;
  QString dispositivo_;
  TFormatoCamara formato_;
  TAjustesImagen ajustes_;
  QImage actual_;
  QTimer temporizador_;
  bool activa_ = false;
};

// Installs in FabricaCamara a factory of TCamaraPrueba over these devices (none: no camera),
// delivering a frame every intervaloMs (0: only the first one, so a test knows what is captured).
void InstalarCamaraPrueba(const QStringList& dispositivos, int intervaloMs = 40);

}  // namespace Plataforma
