#pragma once
// The webcam window "Captura de Imagen": the live picture of a camera of this workstation and
// one captured frame handed to the window that opened it. Each window captures once: the
// capture, "Salir" and closing stop the device and free the window.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/camara/Camara.h"

class QComboBox;
class QLabel;
class QPushButton;

class TfrmWebCam : public QWidget {
  Q_OBJECT
 public:
  // The receiver gets its own copy of the frame; what it throws is shown as
  // "No se ha podido guardar Imagen".
  using TAlCapturar = std::function<void(const QImage& imagen)>;

  // Shown at once with the first device started (an MDI child when there is a main window).
  // Without any device: the error box, no window (nullptr) and the receiver is never called.
  // Freed with its owner at the latest.
  static TfrmWebCam* Create(QWidget* owner, TAlCapturar alCapturar);
  ~TfrmWebCam() override;

  Plataforma::TCamara* Camara() const { return camara_.get(); }
  void Capturar();
  void ConfigurarImagen();
  void ConfigurarCamara();

  QComboBox* cmbCamara;
  QLabel* imgVista;
  QPushButton* btnCapturar;
  QPushButton* btnConfigurarImagen;
  QPushButton* btnConfigurarCamara;
  QPushButton* btnSalir;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  TfrmWebCam(std::unique_ptr<Plataforma::TCamara> camara, TAlCapturar alCapturar);
  void Iniciar(const QString& nombre);
  void Cerrar();
  std::unique_ptr<Plataforma::TCamara> camara_;
  TAlCapturar alCapturar_;
  bool capturada_ = false;
};

// The names of the white-balance modes a camera offers, in Spanish.
QString NombreBalanceBlancos(int modo);
