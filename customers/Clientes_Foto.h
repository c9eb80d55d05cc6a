#pragma once
// The photo window "Foto": one picture of a customer's face on which the optician marks two
// reference points of known width, the pupils and the nose, and reads the interpupillary and
// naso-pupillary distances for far vision; "Guardar" puts them into the customer's latest
// examination. The arithmetic is Clientes_Foto_Calculos.h.
#include <QImage>
#include <QWidget>
#include <optional>

#include "customers/Clientes_Foto_Calculos.h"
#include "frame/forms/Ficha.h"

class QLineEdit;
class QPushButton;
class QToolButton;

// The picture area: the 640 x 480 drawing stretched proportionally from its top left corner;
// a press tells where it landed in the area's own pixels.
class TAreaFoto : public QWidget {
  Q_OBJECT
 public:
  explicit TAreaFoto(QWidget* padre);
  void PonerDibujo(const QImage& dibujo);
  const QImage& Dibujo() const { return dibujo_; }
 signals:
  void Pulsado(const QPoint& posicion);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage dibujo_;
};

class TfrmClientes_Foto : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  enum class TModo { Ninguno, ReferenciaOD, ReferenciaOI, PupilaOD, PupilaOI, Nariz };

  // A copy of `imagen` (none: a white area); idCliente 0 = a picture of no customer.
  static TfrmClientes_Foto* CreateFoto(QWidget* owner, const QImage& imagen, qint64 idCliente);

  bool Cerrar() override;

  // The white 640 x 480 area with the picture at its top left corner and the marks.
  void Dibujar();
  void EliminarPuntos();
  void Calcular();
  void CapturarImagen();
  void Guardar();
  void PonerImagen(const QImage& imagen);
  // The latest examination of a customer: the greatest key among those of his latest date.
  static std::optional<qint64> UltimaOptometria(const QString& conexion, qint64 idCliente);

  const DistanciasFoto::TPuntos& Puntos() const { return puntos_; }
  TModo Modo() const { return modo_; }
  const QImage& ImagenTrabajo() const { return imagen_; }
  qint64 IdCliente = 0;

  TAreaFoto* imgFoto;
  QPushButton* btnReferenciaOD;
  QPushButton* btnReferenciaOI;
  QPushButton* btnPupilaOD;
  QPushButton* btnPupilaOI;
  QPushButton* btnNariz;
  QPushButton* btnEliminarPuntos;
  QLineEdit* txtDistanciaReferencia;
  QLineEdit* txtDistanciaInterpupilar;
  QLineEdit* txtDistanciaNasopupilarOD;
  QLineEdit* txtDistanciaNasopupilarOI;
  QPushButton* btnGuardarDistancias;
  QToolButton* btnCapturarImagen;

 protected:
  explicit TfrmClientes_Foto(QWidget* owner);

 private:
  void ElegirModo(TModo modo);
  void Pulsado(const QPoint& posicion);
  void ReferenciaTerminada();
  QImage imagen_;
  DistanciasFoto::TPuntos puntos_;
  TModo modo_ = TModo::Ninguno;
  // The distances shown and what they were worked from; "Guardar" takes them only while both
  // still hold.
  std::optional<DistanciasFoto::TDistancias> distancias_;
  DistanciasFoto::TPuntos puntosCalculados_;
  double referenciaCalculada_ = 0;
};
