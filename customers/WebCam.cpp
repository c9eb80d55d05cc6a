/*
 * Shows the live picture of a camera and hands one captured frame to the caller's callback. Create
 * looks for devices, builds the window around the camera it will own, and starts the first device;
 * from then on each Fotograma signal repaints the view. Capturar takes the current frame, stops
 * the camera, runs the callback and closes, so one window delivers at most one picture. The two
 * settings dialogs read what the device offers and write back only when accepted. Several closing
 * paths call Detener on the same camera, so it has to accept being called again once stopped.
 */
#include "customers/WebCam.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"

using Plataforma::TAjustesImagen;
using Plataforma::TAjustesPosibles;
using Plataforma::TFormatoCamara;

// Translates the names by position, so their order must follow the mode numbers: 0 gives
// "Automático" and 8 "Puesta de sol". A mode outside the table, such as 9, is shown as its number.
QString NombreBalanceBlancos(int modo) {
  static const char* const nombres[] = {"Automático", "Manual",       "Luz solar", "Nublado",     "Sombra",
                                        "Tungsteno",  "Fluorescente", "Flash",     "Puesta de sol"};
  if (modo < 0 || modo >= int(std::size(nombres))) return QString::number(modo);
  return _(QString::fromUtf8(nombres[modo]));
}

// Returns null, after an error box, when there is no device; the callback is then never called.
// Otherwise the window is returned even if the camera failed to start. It deletes itself on
// closing, so the pointer must not be used after that.
TfrmWebCam* TfrmWebCam::Create(QWidget* owner, TAlCapturar alCapturar) {
  std::unique_ptr<Plataforma::TCamara> camara = Plataforma::CrearCamara();
  const QStringList nombres = camara->Dispositivos();
  if (nombres.isEmpty()) {
    MostrarError(_("No se ha encontrado ninguna cámara disponible"));
    return nullptr;
  }
  auto* f = new TfrmWebCam(std::move(camara), std::move(alCapturar));
  f->cmbCamara->addItems(nombres);
  QWidget* ventana = f;
  // Inside the main area the subwindow is the outer frame, so it is the one sized, centred and
  // shown, and it too must delete itself on closing.
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ventana = sub;
  }
  ventana->resize(680, 600);
  // An area 1000 wide puts the 680 wide window at x = 160.
  if (QWidget* padre = ventana->parentWidget())  // centred in the area, or on the screen
    ventana->move((padre->width() - ventana->width()) / 2, (padre->height() - ventana->height()) / 2);
  else if (QScreen* pantalla = f->screen())
    ventana->move(pantalla->availableGeometry().center() - ventana->rect().center());
  // With f as the context, the connection ends when the window goes first, so the lambda never
  // runs on a deleted window.
  if (owner) connect(owner, &QObject::destroyed, f, [f] { f->Cerrar(); });
  ventana->show();
  f->Iniciar(nombres.first());
  // Chosen after the first start, so the first device starts once.
  connect(f->cmbCamara, &QComboBox::currentTextChanged, f, [f](const QString& n) { f->Iniciar(n); });
  return f;
}

TfrmWebCam::TfrmWebCam(std::unique_ptr<Plataforma::TCamara> camara, TAlCapturar alCapturar)
    : camara_(std::move(camara)), alCapturar_(std::move(alCapturar)) {
  setObjectName(QStringLiteral("frmWebCam"));
  setWindowTitle(_("Captura de Imagen"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  auto* fila = new QHBoxLayout();
  fila->addWidget(new QLabel(_("Cámara"), this));
  cmbCamara = new QComboBox(this);
  cmbCamara->setObjectName(QStringLiteral("cmbCamara"));
  cmbCamara->setMinimumWidth(220);
  fila->addWidget(cmbCamara, 1);
  // Stores each button in its member and appends it to the row, so the order of the calls is the
  // order on screen.
  auto boton = [&](QPushButton*& b, const char* nombre, const char* texto) {
    b = new QPushButton(_(QString::fromUtf8(texto)), this);
    b->setObjectName(QString::fromLatin1(nombre));
    fila->addWidget(b);
  };
  boton(btnCapturar, "btnCapturar", "Capturar Imagen");
  boton(btnConfigurarImagen, "btnConfigurarImagen", "Configurar Imagen");
  boton(btnConfigurarCamara, "btnConfigurarCamara", "Configurar Cámara");
  boton(btnSalir, "btnSalir", "Salir");
  v->addLayout(fila);
  imgVista = new QLabel(this);
  imgVista->setObjectName(QStringLiteral("imgVista"));
  imgVista->setAlignment(Qt::AlignCenter);
  imgVista->setMinimumSize(320, 240);
  // Without this the label's size hint would follow the pixmap it shows, and the frames would
  // influence the layout that they are scaled to fit.
  imgVista->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  imgVista->setStyleSheet(QStringLiteral("background: black;"));
  v->addWidget(imgVista, 1);

  connect(camara_.get(), &Plataforma::TCamara::Fotograma, this, [this](const QImage& img) {
    // Scaled to fit whole: a 640x480 frame in a 600x500 label is drawn at 600x450, and the black
    // background fills the rest. The fast mode keeps the cost per frame low.
    imgVista->setPixmap(QPixmap::fromImage(img.scaled(imgVista->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
  });
  connect(btnCapturar, &QPushButton::clicked, this, [this] { Capturar(); });
  connect(btnConfigurarImagen, &QPushButton::clicked, this, [this] { ConfigurarImagen(); });
  connect(btnConfigurarCamara, &QPushButton::clicked, this, [this] { ConfigurarCamara(); });
  connect(btnSalir, &QPushButton::clicked, this, [this] { Cerrar(); });
}

// Covers a window destroyed without a close event; the camera object itself is released after this
// body.
TfrmWebCam::~TfrmWebCam() {
  if (camara_) camara_->Detener();
}

// The view is cleared first so that no frame of the previous device remains if the new one fails.
// After a failure the window stays open and another camera can be chosen.
void TfrmWebCam::Iniciar(const QString& nombre) {
  imgVista->clear();
  if (!camara_->Iniciar(nombre)) MostrarError(_("No se ha podido iniciar la cámara: ") + nombre);
}

void TfrmWebCam::Capturar() {
  if (capturada_) return;
  // A copy: the receiver keeps it as long as it likes.
  const QImage imagen = camara_->FotogramaActual().copy();
  if (imagen.isNull()) {
    MostrarAviso(_("La cámara todavía no ha entregado ninguna imagen"));
    return;
  }
  // Set before the callback runs: if that opens a dialog, another click on the button returns at
  // the top. With no frame yet it is not set, so the user can try again.
  capturada_ = true;
  camara_->Detener();
  // An exception from the receiver must not escape into Qt's event handling; it is reported, and
  // the window closes either way.
  try {
    if (alCapturar_) alCapturar_(imagen);
  } catch (const std::exception& e) {
    MostrarError(_("No se ha podido guardar Imagen") + SaltosLinea(2) + QString::fromUtf8(e.what()));
  } catch (...) {
    MostrarError(_("No se ha podido guardar Imagen"));
  }
  Cerrar();
}

void TfrmWebCam::Cerrar() {
  camara_->Detener();
  // In the main area the frame has to be closed, not just the widget within it, or an empty
  // subwindow could remain.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

void TfrmWebCam::closeEvent(QCloseEvent* e) {
  camara_->Detener();
  QWidget::closeEvent(e);
}

// Picture settings: what the device lets change, applied on "Aceptar".
void TfrmWebCam::ConfigurarImagen() {
  const TAjustesPosibles p = camara_->Posibles();
  // One white balance leaves nothing to choose and a maximum zoom of 1 means no zoom, so neither
  // counts as adjustable.
  if (!p.exposicion && p.balancesBlancos.size() < 2 && p.zoomMaximo <= 1) {
    MostrarAviso(_("La cámara no permite cambiar los ajustes de la imagen"));
    return;
  }
  // Starts from the current settings, so a value without a control below goes back to the device
  // unchanged.
  TAjustesImagen a = camara_->Ajustes();
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("dlgConfigurarImagen"));
  dlg.setWindowTitle(_("Configurar Imagen"));
  auto* form = new QFormLayout(&dlg);
  QDoubleSpinBox* exposicion = nullptr;
  QComboBox* balance = nullptr;
  QDoubleSpinBox* zoom = nullptr;
  if (p.exposicion) {
    exposicion = new QDoubleSpinBox(&dlg);
    exposicion->setObjectName(QStringLiteral("spnExposicion"));
    exposicion->setRange(p.exposicionMinima, p.exposicionMaxima);
    exposicion->setSingleStep(0.5);
    exposicion->setValue(a.exposicion);
    form->addRow(_("Compensación de exposición (EV)"), exposicion);
  }
  if (p.balancesBlancos.size() > 1) {
    balance = new QComboBox(&dlg);
    balance->setObjectName(QStringLiteral("cmbBalanceBlancos"));
    for (int m : p.balancesBlancos) balance->addItem(NombreBalanceBlancos(m), m);
    // findData gives -1 when the current mode is not among those offered; the first entry is then
    // selected.
    balance->setCurrentIndex(std::max(0, balance->findData(a.balanceBlancos)));
    form->addRow(_("Balance de blancos"), balance);
  }
  if (p.zoomMaximo > 1) {
    zoom = new QDoubleSpinBox(&dlg);
    zoom->setObjectName(QStringLiteral("spnZoom"));
    zoom->setRange(1, p.zoomMaximo);
    zoom->setSingleStep(0.5);
    zoom->setValue(a.zoom);
    form->addRow(_("Zoom"), zoom);
  }
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  botones->button(QDialogButtonBox::Ok)->setText(_("Aceptar"));
  botones->button(QDialogButtonBox::Cancel)->setText(_("Cancelar"));
  connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  form->addRow(botones);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return;
  // A control that was not built is still null, which is why each one is tested.
  if (exposicion) a.exposicion = float(exposicion->value());
  if (balance) a.balanceBlancos = balance->currentData().toInt();
  if (zoom) a.zoom = float(zoom->value());
  camara_->PonerAjustes(a);
}

// Capture format: the resolutions and frame rates the device offers.
void TfrmWebCam::ConfigurarCamara() {
  const QList<TFormatoCamara> formatos = camara_->Formatos();
  if (formatos.isEmpty()) {
    MostrarAviso(_("La cámara no ofrece ningún formato de captura"));
    return;
  }
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("dlgConfigurarCamara"));
  dlg.setWindowTitle(_("Configurar Cámara"));
  auto* form = new QFormLayout(&dlg);
  auto* cmb = new QComboBox(&dlg);
  cmb->setObjectName(QStringLiteral("cmbFormato"));
  const TFormatoCamara actual = camara_->FormatoActual();
  for (int i = 0; i < formatos.size(); ++i) {
    // Each entry carries its index in formatos, which is not changed while the dialog is open, so
    // the index read after accepting still finds the same format. If none equals the current
    // format, the first entry stays selected.
    cmb->addItem(formatos[i].Texto(), i);
    if (formatos[i] == actual) cmb->setCurrentIndex(i);
  }
  form->addRow(_("Resolución"), cmb);
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  botones->button(QDialogButtonBox::Ok)->setText(_("Aceptar"));
  botones->button(QDialogButtonBox::Cancel)->setText(_("Cancelar"));
  connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  form->addRow(botones);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return;
  if (!camara_->PonerFormato(formatos.value(cmb->currentData().toInt())))
    MostrarError(_("La cámara no ha aceptado el formato elegido"));
}
