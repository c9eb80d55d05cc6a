/*
 * Shows one picture in a card sized to fit it, and encodes pictures as JPEG. Both factories build
 * the card first and then hand the picture to Poner, which fills the label and resizes the window.
 */
#include "customers/Imagen.h"

#include <QBuffer>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "frame/data/Traduccion.h"

TfrmImagen::TfrmImagen(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmImagen"));
  setWindowTitle(_("Imagen"));
  setAttribute(Qt::WA_DeleteOnClose);
  PanelTienda->hide();
  auto* v = new QVBoxLayout(Cuerpo());
  v->setContentsMargins(0, 0, 0, 0);
  scrImagen = new QScrollArea(Cuerpo());
  scrImagen->setObjectName(QStringLiteral("scrImagen"));
  scrImagen->setFrameShape(QFrame::NoFrame);
  imgImagen = new QLabel(scrImagen);
  imgImagen->setObjectName(QStringLiteral("imgImagen"));
  scrImagen->setWidget(imgImagen);
  v->addWidget(scrImagen);
}

TfrmImagen* TfrmImagen::CreateConImagen(QWidget* owner, const QImage& imagen) {
  TfrmImagen* f = Create<TfrmImagen>(owner);
  f->Poner(imagen);
  return f;
}

TfrmImagen* TfrmImagen::CreateConGrafico(QWidget* owner, const QImage& grafico) {
  TfrmImagen* f = Create<TfrmImagen>(owner);
  f->Poner(grafico);
  return f;
}

void TfrmImagen::Poner(const QImage& imagen) {
  // copy() detaches the pixels from the caller's image and any buffer behind it.
  imagen_ = imagen.copy();
  imgImagen->setPixmap(QPixmap::fromImage(imagen_));
  // The scroll area does not resize its widget by default, so the label must take the picture's
  // size itself.
  imgImagen->resize(imagen_.size());
  AjustarTamano();
}

void TfrmImagen::AjustarTamano() {
  // Everything around the picture: the toolbar and the body's margins.
  if (layout()) layout()->activate();
  const QSize alrededor = size() - scrImagen->size();
  const QSize total = imagen_.size() + alrededor.expandedTo(QSize(0, ToolBar1->sizeHint().height()));
  // Inside an MDI area the subwindow's frame is added: total 800x640 with a frame of 8x30 gives
  // 808x670.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->resize(total + (sub->size() - size()));
  else
    resize(total);
}

// A failed save also returns empty bytes, never a partial file.
QByteArray JpegImagen(const QImage& imagen) {
  QByteArray bytes;
  if (imagen.isNull()) return bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  if (!imagen.save(&b, "JPG")) return {};
  return bytes;
}
