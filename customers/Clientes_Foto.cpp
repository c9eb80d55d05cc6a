/*
 * Takes five marks on a 640 x 480 drawing of a face and turns them, with a typed reference width,
 * into distances for the customer's latest examination. The chosen mode decides which mark a press
 * sets; the press is converted to picture units, stored, drawn and followed by a new calculation.
 * Results are kept beside the marks and reference they came from, and saving compares these with
 * the present ones to refuse stale figures. Saving fills an examination card already open, or else
 * updates the row and then opens its card.
 */
#include "customers/Clientes_Foto.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/Clientes_V_Optometria.h"
#include "customers/WebCam.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

using namespace DistanciasFoto;

namespace {
QString S(const char* c) { return QString::fromLatin1(c); }
const QString kOptometrias = QStringLiteral("actClientes_Gestion#Optometrias");

bool Iguales(const TPuntos& a, const TPuntos& b) {
  return a.referenciaOD == b.referenciaOD && a.referenciaOI == b.referenciaOI && a.pupilaOD == b.pupilaOD &&
         a.pupilaOI == b.pupilaOI && a.nariz == b.nariz;
}
}  // namespace

// --- picture area -------------------------------------------------------------------------------

TAreaFoto::TAreaFoto(QWidget* padre) : QWidget(padre) {
  setObjectName(S("imgFoto"));
  setMinimumSize(320, 240);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TAreaFoto::PonerDibujo(const QImage& dibujo) {
  dibujo_ = dibujo;
  update();
}

// The drawing keeps its proportions: an area of 1280 x 600 gives factor 0.8, so it is painted 800
// x 600 from the left and the remaining strip stays background. Nothing is painted before the
// first PonerDibujo or while the area has no size.
void TAreaFoto::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double f = Factor(size());
  if (f <= 0 || dibujo_.isNull()) return;
  // The inverse of the press mapping: picture units / factor.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, 0, kAncho / f, kAlto / f), dibujo_);
}

void TAreaFoto::mousePressEvent(QMouseEvent* e) {
  emit Pulsado(e->position().toPoint());
  QWidget::mousePressEvent(e);
}

// --- window -------------------------------------------------------------------------------------

TfrmClientes_Foto::TfrmClientes_Foto(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_Foto"));
  setWindowTitle(_("Foto"));
  setAttribute(Qt::WA_DeleteOnClose);
  PanelTienda->hide();
  btnCapturarImagen = new QToolButton(ToolBar1);
  btnCapturarImagen->setObjectName(S("btnCapturarImagen"));
  btnCapturarImagen->setText(_("Capturar Imágen"));
  btnCapturarImagen->setToolTip(_("Capturar Imágen"));
  btnCapturarImagen->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (auto* l = qobject_cast<QBoxLayout*>(ToolBar1->layout())) l->insertWidget(1, btnCapturarImagen);

  auto* h = new QHBoxLayout(Cuerpo());
  imgFoto = new TAreaFoto(Cuerpo());
  h->addWidget(imgFoto, 1);
  auto* lado = new QVBoxLayout();
  h->addLayout(lado);
  auto boton = [&](QPushButton*& b, const char* nombre, const char* texto) {
    b = new QPushButton(_(QString::fromUtf8(texto)), Cuerpo());
    b->setObjectName(S(nombre));
    lado->addWidget(b);
  };
  boton(btnReferenciaOD, "btnReferenciaOD", "Referencia OD");
  boton(btnReferenciaOI, "btnReferenciaOI", "Referencia OI");
  boton(btnPupilaOD, "btnPupilaOD", "Pupila OD");
  boton(btnPupilaOI, "btnPupilaOI", "Pupila OI");
  boton(btnNariz, "btnNariz", "Nariz");
  boton(btnEliminarPuntos, "btnEliminarPuntos", "Eliminar Puntos");

  auto* grupo = new QGroupBox(_("Cálculo de distancias Interpupilares"), Cuerpo());
  grupo->setObjectName(S("grpDistancias"));
  auto* g = new QGridLayout(grupo);
  auto caja = [&](QLineEdit*& e, const char* nombre, const char* texto, int fila, bool soloLectura) {
    e = new QLineEdit(grupo);
    e->setObjectName(S(nombre));
    e->setReadOnly(soloLectura);
    e->setMaximumWidth(90);
    e->setAlignment(Qt::AlignRight);
    g->addWidget(new QLabel(_(QString::fromUtf8(texto)), grupo), fila, 0);
    g->addWidget(e, fila, 1);
  };
  caja(txtDistanciaReferencia, "txtDistanciaReferencia", "Distancia Referencia", 0, false);
  caja(txtDistanciaInterpupilar, "txtDistanciaInterpupilar", "Distancia Interpupilar", 1, true);
  caja(txtDistanciaNasopupilarOD, "txtDistanciaNasopupilarOD", "Distancia Nasopupilar OD", 2, true);
  caja(txtDistanciaNasopupilarOI, "txtDistanciaNasopupilarOI", "OI", 3, true);
  // Set before textChanged is connected below, so building the window does not start a
  // calculation.
  txtDistanciaReferencia->setText(S("0"));
  btnGuardarDistancias = new QPushButton(_("Guardar"), grupo);
  btnGuardarDistancias->setObjectName(S("btnGuardarDistancias"));
  g->addWidget(btnGuardarDistancias, 4, 0, 1, 2);
  lado->addWidget(grupo);
  lado->addStretch();

  const std::pair<QPushButton*, TModo> modos[] = {{btnReferenciaOD, TModo::ReferenciaOD},
                                                  {btnReferenciaOI, TModo::ReferenciaOI},
                                                  {btnPupilaOD, TModo::PupilaOD},
                                                  {btnPupilaOI, TModo::PupilaOI},
                                                  {btnNariz, TModo::Nariz}};
  // The m = m gives each lambda its own copy; C++17 does not let a structured binding be captured
  // by its plain name.
  for (const auto& [b, m] : modos) connect(b, &QPushButton::clicked, this, [this, m = m] { ElegirModo(m); });
  connect(btnEliminarPuntos, &QPushButton::clicked, this, [this] { EliminarPuntos(); });
  connect(imgFoto, &TAreaFoto::Pulsado, this, [this](const QPoint& p) { Pulsado(p); });
  connect(txtDistanciaReferencia, &QLineEdit::textChanged, this, [this] { Calcular(); });
  connect(txtDistanciaReferencia, &QLineEdit::editingFinished, this, [this] { ReferenciaTerminada(); });
  // Guardar throws EDatabaseError when a query fails, and an exception must not leave a slot into
  // Qt's event loop, hence EjecutarProtegido.
  connect(btnGuardarDistancias, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { Guardar(); }); });
  connect(btnCapturarImagen, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { CapturarImagen(); }); });
  resize(900, 560);
}

// The pixels themselves are copied, so the caller's image may change or go away. EliminarPuntos
// comes last because it also draws, and needs imagen_ already set.
TfrmClientes_Foto* TfrmClientes_Foto::CreateFoto(QWidget* owner, const QImage& imagen, qint64 idCliente) {
  TfrmClientes_Foto* f = Create<TfrmClientes_Foto>(owner);
  f->IdCliente = idCliente;
  f->imagen_ = imagen.copy();
  f->EliminarPuntos();
  return f;
}

bool TfrmClientes_Foto::Cerrar() {
  imagen_ = QImage();
  return TfrmFicha::Cerrar();
}

void TfrmClientes_Foto::PonerImagen(const QImage& imagen) {
  imagen_ = imagen.copy();
  Dibujar();
}

void TfrmClientes_Foto::Dibujar() {
  // A new QImage holds undefined pixels, hence the white fill. The picture is drawn unscaled: a
  // smaller one leaves white to the right and below, a larger one is cut off. The marks go on this
  // image, so imagen_ stays unmarked.
  QImage d(kAncho, kAlto, QImage::Format_RGB32);
  d.fill(Qt::white);
  QPainter p(&d);
  if (!imagen_.isNull()) p.drawImage(QPoint(0, 0), imagen_);
  p.setPen(QPen(Qt::red, 1));
  for (const QPoint& r : {puntos_.referenciaOD, puntos_.referenciaOI})
    if (Marcado(r)) {
      p.drawLine(r.x() - 5, r.y(), r.x() + 5, r.y());
      p.drawLine(r.x(), r.y() - 5, r.x(), r.y() + 5);
    }
  p.setPen(QPen(Qt::yellow, 1));
  p.setBrush(Qt::yellow);
  // Starting the 6 x 6 box 3 units up and left centres the disc on the mark: (250, 200) gives a
  // box from (247, 197).
  for (const QPoint& q : {puntos_.pupilaOD, puntos_.pupilaOI})
    if (Marcado(q)) p.drawEllipse(QRect(q.x() - 3, q.y() - 3, 6, 6));
  if (const QPoint n = puntos_.nariz; Marcado(n)) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(Qt::NoBrush);
    // drawPolyline does not close the figure, so the first corner is repeated as the fifth point.
    const QPoint rombo[] = {{n.x() - 5, n.y()}, {n.x(), n.y() - 5}, {n.x() + 5, n.y()}, {n.x(), n.y() + 5}, {n.x() - 5, n.y()}};
    p.drawPolyline(rombo, 5);
  }
  p.end();
  imgFoto->PonerDibujo(d);
}

void TfrmClientes_Foto::ElegirModo(TModo modo) {
  modo_ = modo;
  imgFoto->setCursor(Qt::CrossCursor);
}

// Also leaves the marking mode, so presses do nothing until a button is chosen again. The boxes
// keep their last figures, but Guardar refuses them because the marks no longer match
// puntosCalculados_.
void TfrmClientes_Foto::EliminarPuntos() {
  puntos_ = TPuntos{};
  modo_ = TModo::Ninguno;
  imgFoto->unsetCursor();
  Dibujar();
}

void TfrmClientes_Foto::Pulsado(const QPoint& posicion) {
  if (modo_ == TModo::Ninguno) return;
  const std::optional<QPoint> p = PuntoImagen(imgFoto->size(), posicion);
  if (!p) return;
  QPoint* destino = nullptr;
  switch (modo_) {
    case TModo::ReferenciaOD: destino = &puntos_.referenciaOD; break;
    case TModo::ReferenciaOI: destino = &puntos_.referenciaOI; break;
    case TModo::PupilaOD: destino = &puntos_.pupilaOD; break;
    case TModo::PupilaOI: destino = &puntos_.pupilaOI; break;
    case TModo::Nariz: destino = &puntos_.nariz; break;
    case TModo::Ninguno: return;
  }
  *destino = *p;  // the mode stays: pressing again moves the same mark
  Dibujar();
  // Has no effect until all five marks exist, so the figures appear with the fifth and follow
  // later moves.
  Calcular();
}

// An empty or unreadable reference, a missing mark or two reference marks with the same x return
// early and leave the former figures showing. On success the distances, marks and reference are
// stored together, which is what Guardar relies on.
void TfrmClientes_Foto::Calcular() {
  if (txtDistanciaReferencia->text().trimmed().isEmpty()) return;
  const std::optional<double> referencia = LeerNumero(txtDistanciaReferencia->text());
  if (!referencia) return;  // told when the user leaves the box; the results stay
  const std::optional<TDistancias> d = DistanciasFoto::Calcular(puntos_, *referencia);
  if (!d) return;
  distancias_ = d;
  puntosCalculados_ = puntos_;
  referenciaCalculada_ = *referencia;
  txtDistanciaInterpupilar->setText(Texto(d->interpupilar));
  txtDistanciaNasopupilarOD->setText(Texto(d->nasopupilarOD));
  txtDistanciaNasopupilarOI->setText(Texto(d->nasopupilarOI));
}

void TfrmClientes_Foto::ReferenciaTerminada() {
  const QString t = txtDistanciaReferencia->text().trimmed();
  if (!t.isEmpty() && !LeerNumero(t))
    MostrarAviso(QStringLiteral("'%1' ").arg(t) + _("no es un valor numérico válido para la Distancia Referencia"));
}

void TfrmClientes_Foto::CapturarImagen() {
  // The picture may arrive after this window was closed and deleted; the QPointer is then null and
  // the picture is dropped.
  TfrmWebCam::Create(this, [f = QPointer<TfrmClientes_Foto>(this)](const QImage& img) {
    if (f) f->PonerImagen(img);
  });
}

// MAX over no rows still returns one row, holding NULL, so isNull is what detects a customer
// without examinations. With keys 9 and 10 on the latest date and key 12 on an earlier one, the
// answer is 10.
std::optional<qint64> TfrmClientes_Foto::UltimaOptometria(const QString& conexion, qint64 idCliente) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  q.prepare(S("SELECT MAX(ID) FROM CL_OPTOMETRIAS WHERE OPT_CLI_ID = :CLI AND OPT_FECHA = "
              "(SELECT MAX(OPT_FECHA) FROM CL_OPTOMETRIAS WHERE OPT_CLI_ID = :CLI2)"));
  q.bindValue(S(":CLI"), idCliente);
  q.bindValue(S(":CLI2"), idCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next() || q.value(0).isNull()) return std::nullopt;
  return q.value(0).toLongLong();
}

void TfrmClientes_Foto::Guardar() {
  if (IdCliente == 0) {
    MostrarAviso(_("La imagen no está asociada a ningún Cliente"));
    return;
  }
  const std::optional<double> referencia = LeerNumero(txtDistanciaReferencia->text());
  // Catches input changed since the last successful calculation: with figures worked from 120, a
  // box now holding 12x is refused although the figures still show. Exact comparison of the
  // doubles works because LeerNumero gives the same value for the same text.
  if (!distancias_ || !Iguales(puntosCalculados_, puntos_) || !referencia || *referencia != referenciaCalculada_) {
    MostrarAviso(_("Debe calcular las distancias"));
    return;
  }
  const QString conexion = S(TdmData::NombreConexion);
  const std::optional<qint64> id = UltimaOptometria(conexion, IdCliente);
  if (!id) {
    MostrarAviso(_("El Cliente no tiene ninguna Optometría donde asignar las distancias interpupilares"));
    return;
  }
  if (!TieneDerechoModificar(kOptometrias, true)) return;
  // The values as shown, read back as numbers.
  const auto valor = [](const QLineEdit* e) { return LeerNumero(e->text()).value_or(0); };
  // Reading the boxes stores what the user saw: 31.456 is shown as 31,46 and saved as 31.46. The
  // order must follow the SET list of the UPDATE below, whose placeholders are bound by position.
  const std::pair<const char*, double> columnas[] = {{"OPT_OD_NP_LEJOS", valor(txtDistanciaNasopupilarOD)},
                                                     {"OPT_OI_NP_LEJOS", valor(txtDistanciaNasopupilarOI)},
                                                     {"OPT_IP_LEJOS", valor(txtDistanciaInterpupilar)}};
  // A card already open on that examination receives them, so they are neither written behind
  // its back nor overwritten by its next save.
  for (QWidget* w : QApplication::allWidgets()) {
    auto* card = qobject_cast<TfrmClientes_Optometria*>(w);
    if (!card || card->Clave() != *id || !card->cdsDatos->Active()) continue;
    // A record already being edited stays in that state and just receives the three values.
    if (!card->cdsDatos->Editing()) card->cdsDatos->Edit();
    for (const auto& [c, v] : columnas) card->cdsDatos->FieldByName(S(c))->SetValue(v);
    // Inside an MDI area the card sits in a subwindow, and that frame is what has to be shown and
    // raised.
    QWidget* ventana = qobject_cast<QMdiSubWindow*>(card->parentWidget()) ? card->parentWidget() : card;
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
    // No UPDATE is run on this path: the values wait in the card's dataset until it is saved.
    return;
  }
  {
    // Done (and committed) before the card reads the row.
    QSqlQuery q(QSqlDatabase::database(conexion, false));
    q.prepare(S("UPDATE CL_OPTOMETRIAS SET OPT_OD_NP_LEJOS = ?, OPT_OI_NP_LEJOS = ?, OPT_IP_LEJOS = ? WHERE ID = ?"));
    for (const auto& [c, v] : columnas) q.addBindValue(v);
    q.addBindValue(*id);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  }
  TfrmClientes_Optometria::CreateOptometria(this, *id, nullptr, nullptr);
}
