#pragma once
// One image page of the optometry examination (slit lamp, fundus camera, topographer): four
// pictures per eye, each with its comment, in sixteen columns of the examination row. A picture
// comes from a file, the webcam or the device's own folder, which the frame watches every second
// and whose pictures it takes into the active side's current slot; an imported file is moved to
// the folder's "Importadas", so it is taken once. The page prints its own report.
#include <QByteArray>
#include <QDateTime>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class TClientDataSet;
class TDataSource;
class TWzMemoAvancat;

// One slot's panel: its caption ("Imagen n") over the picture scaled to fit.
class TPanelImagen : public QFrame {
  Q_OBJECT
 public:
  TPanelImagen(int numero, QWidget* padre);
  void PonerImagen(const QImage& imagen);
  const QImage& Imagen() const { return imagen_; }
  // Raised navy with a white caption (the active side's slot), raised workspace grey with a black
  // caption (the other side's slot), or flat button face with a black caption.
  enum class TEstado { Plano, Seleccionado, SeleccionadoActivo };
  void PonerEstado(TEstado e);
  TEstado Estado() const { return estado_; }
  QLabel* lblTitulo;
  QLabel* imgImagen;
 signals:
  void Pulsado();
  void DobleClic();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Escalar();
  QImage imagen_;
  TEstado estado_ = TEstado::Plano;
};

class TfrmClientes_V_Opt_Imagenes : public QWidget {
  Q_OBJECT
 public:
  enum class TLado { OD, OI };
  static constexpr int kHuecos = 4;

  explicit TfrmClientes_V_Opt_Imagenes(QWidget* padre = nullptr);

  // The sixteen columns (right pictures 1-4, left pictures 1-4, right comments 1-4, left
  // comments 1-4) and the report template; the examination card's data source; the device folder.
  void Configurar(TDataSource* datos, const QStringList& campos, const QString& carpeta);
  QStringList Campos;
  QString CarpetaImportacion;
  int ActualOD = 1;
  int ActualOI = 1;
  TLado LadoActivo = TLado::OD;
  // Whether this frame's examination may take the folder's pictures now (only the examination
  // card the user worked in last does, so a picture never lands in another customer's record).
  std::function<bool()> PuedeImportar;
  // Opens the report designer on a template (the card's, with its rights).
  std::function<void(const QString& plantilla)> AbrirDisenador;

  // The eight pictures from the row; the right side active, both on slot 1.
  void Refrescar();
  // The stored row's report ("select * from CL_OPTOMETRIAS where ID = :OPT_ID").
  void Imprimir(bool disenar);
  void MostrarSeleccion();
  // The slot's picture as a JPEG into its column (the examination put in edit).
  void GuardarImagen(TLado lado, int hueco);
  void CapturaOD(const QImage& imagen);
  void CapturaOI(const QImage& imagen);
  // "Cargar Imagen" of a file already chosen: false (and the error box) when it is no picture.
  bool CargarFichero(TLado lado, const QString& fichero);
  void Elegir(TLado lado, int hueco);
  void TimerImportacioTimer();

  const QImage& Imagen(TLado lado, int hueco) const;
  TPanelImagen* Panel(TLado lado, int hueco) const;
  QString CampoImagen(TLado lado, int hueco) const;
  QString CampoComentario(TLado lado, int hueco) const;
  QString Plantilla() const { return Campos.value(16); }

  QTimer* TimerImportacio;
  std::array<TPanelImagen*, kHuecos> pnlOD{};
  std::array<TPanelImagen*, kHuecos> pnlOI{};
  QLabel* lblOD;
  QLabel* lblOI;
  QPushButton *btnCapturarOD, *btnCargarOD, *btnZoomOD, *btnBorrarOD;
  QPushButton *btnCapturarOI, *btnCargarOI, *btnZoomOI, *btnBorrarOI;
  TWzMemoAvancat* memOD;
  TWzMemoAvancat* memOI;

 private:
  TClientDataSet* Datos() const;
  bool PonerEnEdicion();
  void Capturar(TLado lado);
  void CargarImagen(TLado lado);
  void Zoom(TLado lado);
  void Borrar(TLado lado);
  void Avanzar(TLado lado);
  int& Actual(TLado lado) { return lado == TLado::OD ? ActualOD : ActualOI; }
  int Actual(TLado lado) const { return lado == TLado::OD ? ActualOD : ActualOI; }
  // A picture (decoded) and the bytes to store: the file's own or a JPEG conversion.
  bool Tomar(TLado lado, const QImage& imagen, const QByteArray& bytes);
  void Importar();

  QPointer<TDataSource> datos_;
  QString fallido_;  // a file that failed once: a second failure unchanged is told and skipped
};

// A page's sixteen columns for the family `prefijo` ("OPT_BIOM_"), in the frame's order, then
// its report template.
QStringList CamposImagenes(const QString& prefijo, const QString& plantilla);
