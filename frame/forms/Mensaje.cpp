#include "frame/forms/Mensaje.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>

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
  // An indicator that moves by itself while the work keeps the loop busy between repaints.
  auto* animacion = new QProgressBar(this);
  animacion->setObjectName(QStringLiteral("imgAnimacion"));
  animacion->setRange(0, 0);
  animacion->setTextVisible(false);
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
