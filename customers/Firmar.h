#pragma once
// The data-protection consent window: the customer reads the consent text in force, in his
// language and filled with his and the shop's data, signs it on the screen with the mouse or a
// pen tablet, and the signature is stored in his row with the consent dates and the text signed.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTabletEvent;
class QTextEdit;
class QToolButton;
class TClientDataSet;

// The signature panel: a white sheet drawn on with a blue pen. While it shows a stored signature
// it refuses to draw until it is cleared.
class TPanelFirma : public QWidget {
  Q_OBJECT
 public:
  // The designed size; the pen is 6 pixels wide at that width, the stored picture this size.
  static constexpr int kAncho = 824;
  static constexpr int kAlto = 408;
  static constexpr int kPluma = 6;

  explicit TPanelFirma(QWidget* padre);

  void Limpiar();
  void MostrarImagen(const QImage& imagen);
  bool MuestraGuardada() const { return guardada_; }
  bool Escribiendo() const { return escribiendo_; }
  int AnchoPluma() const;
  // What the panel shows, at its own size.
  const QImage& Dibujo() const { return lienzo_; }

  std::function<void()> AlEmpezar;   // a stroke starts
  std::function<void()> AlTerminar;  // a stroke ended: something was drawn
  std::function<void()> AlRechazar;  // a press on a stored signature

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void tabletEvent(QTabletEvent* e) override;

 private:
  void Empezar(const QPoint& p);
  void Mover(const QPoint& p);
  void Terminar();
  QImage lienzo_;
  bool guardada_ = false;
  bool escribiendo_ = false;
  bool movido_ = false;
  QPoint ultimo_;
};

class TfrmFirmar : public QDialog {
  Q_OBJECT
 public:
  // The window for the customer, shown at once without owner and not modal; the callback gets
  // the normalised signature once it is stored. nullptr when the opening closed it.
  static TfrmFirmar* CreateFirma(qint64 idCliente, std::function<void(const QImage&)> alFirmar);
  static TfrmFirmar* CreateCliente(qint64 idCliente);
  // Shown modally: true, with the drawing in `imagen`, when it ended with OK after something
  // was drawn.
  static bool CapturarFirma(QImage& imagen, qint64 idCliente);

  ~TfrmFirmar() override;

  // Saves the signature; whether the window may close.
  bool iGuardar();
  void PrepararFirma();
  void ComponerTexto();
  void LimpiarPanel();
  void MostrarFirmaGuardada();
  // The drawing stretched onto the stored size, 8 bits per pixel.
  static QImage RedimensionarImagen(const QImage& dibujo);
  // The stored form of a signature: JPEG, quality 90, baseline.
  static QByteArray JpegFirma(const QImage& normalizada);

  qint64 IdCliente = 0;
  std::function<void(const QImage&)> AlFirmar;
  bool Firmado = false;
  QString InformeFirma;

  TClientDataSet *cdsLOPD, *cdsUltimoTextoLOPD, *cdsGuardarFirma;
  QTabWidget* pgcFirmar;
  QTextEdit* txtConsentimiento;
  TPanelFirma* pnlFirma;
  QLabel *lblFechaFirma, *lblFecha, *lblEscribiendo;
  QPushButton *btnGuardar, *btnCancelar, *btnBorrar;
  QToolButton *btnImprimir, *btnSalir;

  // Whether a consent text is loaded: without one nothing can be signed or stored.
  bool HayTexto() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  explicit TfrmFirmar(qint64 idCliente);
  // The creation handler; false when the window must close at once.
  bool Abrir();
  void Guardar();
  void Cancelar();
  void Imprimir();
  void Borrar();
  void Cerrar(bool aceptar);
  void PonerFecha(const QDate& fecha);
  void Escribiendo(bool si);
  bool modal_ = false;
  bool guardadoAlgunaVez_ = false;  // a stored signature to keep when nothing new was drawn
  QColor colorIndicador_;
};
