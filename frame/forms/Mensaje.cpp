#include "frame/forms/Mensaje.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLabel>
#include <QBuffer>
#include <QMimeData>
#include <QMovie>
#include <QScreen>
#include <cmath>

namespace {

// The hourglass of the notice as an animated GIF made here, so no picture file has to travel
// with the program: a dot going round a ring, 12 frames of 32x32 in four colours. The image
// data is LZW with a clear code every two pixels, so every code stays three bits wide.
QByteArray GifEspera() {
  constexpr int lado = 32, cuadros = 12;
  QByteArray g("GIF89a");
  auto u16 = [&g](int v) { g.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  u16(lado);
  u16(lado);
  g.append(char(0xF1)).append('\0').append('\0');  // global table of 4 colours
  const unsigned char paleta[] = {255, 255, 255, 200, 200, 200, 40, 90, 200, 0, 0, 0};
  g.append(reinterpret_cast<const char*>(paleta), sizeof paleta);
  g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
  for (int c = 0; c < cuadros; ++c) {
    g.append("\x21\xF9\x04\x00", 4);
    u16(8);  // 80 ms
    g.append('\0').append('\0');
    g.append(',');
    u16(0);
    u16(0);
    u16(lado);
    u16(lado);
    g.append('\0');
    g.append(char(2));  // minimum code size
    const double angulo = 2 * M_PI * c / cuadros;
    const double cx = 16 + 10 * std::cos(angulo), cy = 16 + 10 * std::sin(angulo);
    QByteArray bits;
    quint32 acumulado = 0;
    int n = 0;
    auto codigo = [&](int v) {
      acumulado |= quint32(v) << n;
      n += 3;
      while (n >= 8) {
        bits.append(char(acumulado & 0xFF));
        acumulado >>= 8;
        n -= 8;
      }
    };
    for (int i = 0; i < lado * lado; ++i) {
      if (i % 2 == 0) codigo(4);  // clear
      const double x = i % lado, y = i / lado;
      const double r = std::hypot(x - 16, y - 16);
      int color = (r > 8 && r < 12) ? 1 : 0;
      if (std::hypot(x - cx, y - cy) < 4) color = 2;
      codigo(color);
    }
    codigo(5);  // end of information
    if (n > 0) bits.append(char(acumulado & 0xFF));
    for (int i = 0; i < bits.size(); i += 255) {
      const QByteArray bloque = bits.mid(i, 255);
      g.append(char(bloque.size())).append(bloque);
    }
    g.append('\0');
  }
  g.append(';');
  return g;
}

}  // namespace

TfrmMensaje::TfrmMensaje() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmMensaje"));
  setWindowTitle(QStringLiteral("Mirandel"));
  setModal(false);
  auto* capa = new QVBoxLayout(this);
  lblMensaje = new QLabel(this);
  lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
  lblMensaje->setWordWrap(true);
  lblMensaje->setAlignment(Qt::AlignCenter);
  lblMensaje->setMinimumWidth(320);
  auto* animacion = new QLabel(this);
  animacion->setObjectName(QStringLiteral("imgAnimacion"));
  animacion->setAlignment(Qt::AlignCenter);
  auto* datos = new QBuffer(this);
  datos->setData(GifEspera());
  auto* pelicula = new QMovie(datos, "gif", this);
  animacion->setMovie(pelicula);
  pelicula->start();
  capa->addWidget(lblMensaje);
  capa->addWidget(animacion);
}

TfrmMensaje* TfrmMensaje::CreateMensaje(const QString& texto) {
  auto* f = new TfrmMensaje;
  f->lblMensaje->setText(texto);
  f->adjustSize();
  if (QScreen* pantalla = QGuiApplication::primaryScreen())
    f->move(pantalla->availableGeometry().center() - f->rect().center());
  f->show();
  f->reloj_ = std::make_unique<TRelojEspera>();
  // Painted now: the work that follows may not return to the loop for minutes.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  f->repaint();
  return f;
}

void TfrmMensaje::Ocultar() {
  reloj_.reset();
  hide();
  delete this;
}

TFileCatcher::TFileCatcher(const QMimeData* datos) {
  if (!datos || !datos->hasUrls()) return;
  for (const QUrl& u : datos->urls())
    if (u.isLocalFile()) ficheros_ << u.toLocalFile();
}

QString TFileCatcher::NombreFichero(int indice) const {
  return indice >= 0 && indice < ficheros_.size() ? ficheros_.at(indice) : QString();
}
