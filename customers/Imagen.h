#pragma once
// The image viewer "Imagen": one picture at its own size in a card without a row (no data, only
// the exit button), freed when closed.
#include <QImage>

#include "frame/forms/Ficha.h"

class QLabel;
class QScrollArea;

class TfrmImagen : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A copy of a picture control's picture (the examination images) or of a picture object
  // (the customer card's picture documents).
  static TfrmImagen* CreateConImagen(QWidget* owner, const QImage& imagen);
  static TfrmImagen* CreateConGrafico(QWidget* owner, const QImage& grafico);

  // The client area takes the picture's width and its height plus the toolbar's.
  void AjustarTamano();
  const QImage& Imagen() const { return imagen_; }

  QScrollArea* scrImagen;
  QLabel* imgImagen;

 protected:
  explicit TfrmImagen(QWidget* owner);

 private:
  void Poner(const QImage& imagen);
  QImage imagen_;
};

// A picture as the JPEG this program stores (Qt's default quality); empty for a null picture.
QByteArray JpegImagen(const QImage& imagen);
