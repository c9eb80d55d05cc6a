#pragma once
// A view of the shop's network camera at the IPv4 address kept in this workstation's settings
// ([Camara IP]). Shows what the camera serves: a page, a JPEG snapshot or an MJPEG stream.
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTextBrowser;

class TfrmCamara_IP : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCamara_IP(QWidget* owner = nullptr);
  // Opened as a child of the main window's MDI area when there is one.
  static TfrmCamara_IP* Mostrar();

  // The address of the four boxes; nothing while one of them is not 0 to 255.
  std::optional<QUrl> Direccion() const;
  void Abrir();
  int Fotogramas() const { return fotogramas_; }
  int ImagenesPagina() const { return imagenesPagina_; }  // pictures of the page received

  std::array<QLineEdit*, 4> txtIP{};
  QPushButton* btnAbrir;
  QPushButton* btnNavegador;  // the address in the desktop's browser, for pages that need more
  QLabel* lblEstado;
  QLabel* imgVista;
  QTextBrowser* Navegador;
  quint16 Puerto = 80;    // the camera's web port
  int EsperaMs = 10000;   // without a byte for this long, the window says so

 private:
  void CajaCambiada(int i);
  void Datos();
  void Terminado(QNetworkReply* r);
  void MostrarImagen(const QByteArray& jpeg);
  QNetworkAccessManager* red_;
  QPointer<QNetworkReply> pendiente_;
  QByteArray flujo_;
  bool esFlujo_ = false;
  int fotogramas_ = 0;
  int imagenesPagina_ = 0;
};
