/*
 * Builds a small window that asks a camera for whatever it serves at a typed IPv4 address and
 * shows the answer as a picture or a page. The four boxes feed Direccion(), Abrir() sends one
 * request for it, and the reply in pendiente_ is the current one: signals from a superseded reply
 * are ignored. Datos() cuts frames out of a multipart stream while it arrives; a snapshot or a
 * page waits for Terminado(), which reads the whole body once. Both paths put pictures on screen
 * through MostrarImagen(), and a page then requests its own pictures one by one.
 */
#include "customers/Camara_IP.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"

namespace {

const QString kSeccion = QStringLiteral("Camara IP");
// The keys count from 1 while the boxes count from 0: box 0 is kept under "Direccion IP 1" and box
// 3 under "Direccion IP 4".
QString Clave(int i) { return QStringLiteral("Direccion IP %1").arg(i + 1); }

// One number of the address: "." goes on to the next box, entering selects the text. A "."
// right after the third digit moved on is the one the user types anyway, so it is swallowed.
class TCajaIP : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Set by CajaCambiada() on the box that has just received the focus by the automatic jump.
  bool recienSaltado = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The mark is cleared by whatever key comes next, so it swallows one "." at most. Typing 192.
    // jumps after the 2 and the "." stays in the second box; without the mark it would go on to
    // the third.
    const bool saltado = std::exchange(recienSaltado, false);
    if (e->text() == QLatin1String(".")) {
      if (!saltado) focusNextChild();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    // Selected once the current event is over: a mouse press that gives the focus goes on to place
    // the cursor, which would undo a selection made here.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
  }
};

// A camera page shows only the pictures the window has fetched over the network for it; it
// never reads local files.
class TVistaPagina : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int tipo, const QUrl& url) override {
    // The key is the picture's name as the HTML writes it, not the resolved address. A name not
    // received yet gives an invalid value, so the page is laid out without that picture, and not
    // calling the base class keeps its own file look-up out.
    if (tipo == QTextDocument::ImageResource && imagenes.contains(url.toString())) return imagenes.value(url.toString());
    return {};
  }
  QHash<QString, QImage> imagenes;  // by the name written in the page
};

// The names of the pictures of a page as written in it.
QStringList ImagenesDe(const QTextDocument* doc) {
  QStringList nombres;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      // A name is listed once however often the page repeats it, so a picture used three times is
      // downloaded once.
      if (f.isImageFormat() && !nombres.contains(f.toImageFormat().name())) nombres << f.toImageFormat().name();
    }
  return nombres;
}

}  // namespace

TfrmCamara_IP::TfrmCamara_IP(QWidget* owner) : QWidget(owner, Qt::Window), red_(new QNetworkAccessManager(this)) {
  setObjectName(QStringLiteral("frmCamara_IP"));
  setWindowTitle(_("Control de Cámaras IP"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* capa = new QVBoxLayout(this);
  auto* fila = new QHBoxLayout;
  fila->addWidget(new QLabel(_("Dirección Cámara"), this));
  const TIniFile ini(FicheroIni);
  for (int i = 0; i < 4; ++i) {
    auto* caja = new TCajaIP(this);
    caja->setObjectName(QStringLiteral("txtIP%1").arg(i + 1));
    // The validator lets through up to three digits, and so also 999 or an empty box; the range 0
    // to 255 is checked in Direccion().
    caja->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), caja));
    caja->setMaximumWidth(48);
    caja->setText(QString::number(ini.ReadInteger(kSeccion, Clave(i), 0)));
    txtIP[i] = caja;
    fila->addWidget(caja);
    if (i < 3) fila->addWidget(new QLabel(QStringLiteral("."), this));
  }
  // Connected once the four boxes exist, because CajaCambiada() reads all of them. textEdited
  // comes from typing and not from setText(), so loading the settings does not write them back.
  for (int i = 0; i < 4; ++i) connect(txtIP[i], &QLineEdit::textEdited, this, [this, i] { CajaCambiada(i); });
  btnAbrir = new QPushButton(_("Abrir"), this);
  btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
  btnNavegador = new QPushButton(_("Abrir en el navegador"), this);
  btnNavegador->setObjectName(QStringLiteral("btnNavegador"));
  auto* cerrar = new QPushButton(_("Cerrar"), this);
  fila->addWidget(btnAbrir);
  fila->addWidget(btnNavegador);
  fila->addStretch();
  fila->addWidget(cerrar);
  connect(btnAbrir, &QPushButton::clicked, this, &TfrmCamara_IP::Abrir);
  connect(btnNavegador, &QPushButton::clicked, this, [this] {
    if (const auto url = Direccion()) QDesktopServices::openUrl(*url);
  });
  connect(cerrar, &QPushButton::clicked, this, &QWidget::close);

  lblEstado = new QLabel(this);
  lblEstado->setObjectName(QStringLiteral("lblEstado"));
  imgVista = new QLabel(this);
  imgVista->setObjectName(QStringLiteral("imgVista"));
  imgVista->setAlignment(Qt::AlignCenter);
  imgVista->setMinimumSize(320, 240);
  Navegador = new TVistaPagina(this);
  Navegador->setObjectName(QStringLiteral("Navegador"));
  // A click on a link in the page does not navigate.
  Navegador->setOpenLinks(false);
  Navegador->hide();
  capa->addLayout(fila);
  capa->addWidget(lblEstado);
  capa->addWidget(imgVista, 1);
  capa->addWidget(Navegador, 1);
  resize(720, 560);

  int suma = 0;
  for (QLineEdit* c : txtIP) suma += c->text().toInt();
  if (suma > 0) QTimer::singleShot(0, this, &TfrmCamara_IP::Abrir);
}

TfrmCamara_IP* TfrmCamara_IP::Mostrar() {
  auto* f = new TfrmCamara_IP();
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
  } else {
    f->show();
  }
  return f;
}

void TfrmCamara_IP::CajaCambiada(int i) {
  TIniFile ini(FicheroIni);
  // The four numbers are written at each edit, an empty box as 0. The third digit in a box moves
  // on to the next one, except in the last box.
  for (int k = 0; k < 4; ++k) ini.WriteInteger(kSeccion, Clave(k), txtIP[k]->text().toInt());
  if (txtIP[i]->text().size() > 2 && i < 3) {
    static_cast<TCajaIP*>(txtIP[i + 1])->recienSaltado = true;
    txtIP[i + 1]->setFocus(Qt::TabFocusReason);
  }
}

std::optional<QUrl> TfrmCamara_IP::Direccion() const {
  QStringList partes;
  for (QLineEdit* c : txtIP) {
    bool ok = false;
    // An empty box fails the conversion and leaves the address undefined. The number is written
    // again from its value, so 010 becomes 10 in the address.
    const int n = c->text().toInt(&ok);
    if (!ok || n < 0 || n > 255) return std::nullopt;
    partes << QString::number(n);
  }
  QUrl url(QStringLiteral("http://") + partes.join(QLatin1Char('.')) + QLatin1Char('/'));
  if (Puerto != 80) url.setPort(Puerto);
  return url;
}

void TfrmCamara_IP::Abrir() {
  const auto url = Direccion();
  if (!url) {
    lblEstado->setText(_("La dirección de la cámara no es válida: cada número va de 0 a 255."));
    return;
  }
  if (QNetworkReply* anterior = pendiente_) {
    // Cleared before abort(), which emits finished at once: Terminado() then sees a reply that is
    // no longer the current one, disposes of it and shows no error for it.
    pendiente_ = nullptr;
    anterior->abort();
  }
  flujo_.clear();
  esFlujo_ = false;
  fotogramas_ = 0;
  imagenesPagina_ = 0;
  lblEstado->setText(_("Conectando con %1 ...").arg(url->toDisplayString()));
  QNetworkRequest peticion(*url);
  peticion.setTransferTimeout(EsperaMs);
  QNetworkReply* r = red_->get(peticion);
  pendiente_ = r;
  connect(r, &QNetworkReply::readyRead, this, [this, r] {
    if (r == pendiente_) Datos();
  });
  connect(r, &QNetworkReply::finished, this, [this, r] { Terminado(r); });
}

// An MJPEG stream never ends: each complete JPEG in it is shown as it arrives.
void TfrmCamara_IP::Datos() {
  QNetworkReply* r = pendiente_;
  const QString tipo = r->header(QNetworkRequest::ContentTypeHeader).toString();
  esFlujo_ = tipo.startsWith(QLatin1String("multipart/x-mixed-replace"), Qt::CaseInsensitive);
  // What is not a stream stays unread in the reply, so that Terminado() gets the body whole.
  if (!esFlujo_) return;
  flujo_ += r->readAll();
  for (;;) {
    // A JPEG starts with FF D8 and ends with FF D9. Bytes before the start, such as the part's
    // headers, go away with the frame. With a start at 40 and an end at 900, bytes 40 to 901 are
    // shown and 902 are removed; a frame without its end waits for more data.
    const qsizetype inicio = flujo_.indexOf("\xFF\xD8");
    if (inicio < 0) break;
    const qsizetype fin = flujo_.indexOf("\xFF\xD9", inicio + 2);
    if (fin < 0) break;
    MostrarImagen(flujo_.mid(inicio, fin + 2 - inicio));
    flujo_.remove(0, fin + 2);
  }
  if (flujo_.size() > 32 * 1024 * 1024) flujo_.clear();  // no frame end in sight
}

void TfrmCamara_IP::MostrarImagen(const QByteArray& jpeg) {
  QImage imagen;
  // Data that does not decode leaves the previous picture on screen and is not counted.
  if (!imagen.loadFromData(jpeg)) return;
  Navegador->hide();
  imgVista->show();
  imgVista->setPixmap(QPixmap::fromImage(imagen).scaled(imgVista->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  ++fotogramas_;
  lblEstado->setText(QString());
}

void TfrmCamara_IP::Terminado(QNetworkReply* r) {
  // Ahead of the check below, so that a superseded reply is released too.
  r->deleteLater();
  if (r != pendiente_) return;
  pendiente_ = nullptr;
  if (r->error() != QNetworkReply::NoError) {
    // A transfer timeout reaches here as a cancelled operation. The window's own abort() does not,
    // since it has already cleared pendiente_.
    const bool tiempo = r->error() == QNetworkReply::OperationCanceledError || r->error() == QNetworkReply::TimeoutError;
    lblEstado->setText(tiempo ? _("La cámara no responde (%1).").arg(r->url().toDisplayString())
                              : _("No se ha podido abrir la cámara: %1").arg(r->errorString()));
    return;
  }
  // A stream that the camera closes leaves its last frame in view.
  if (esFlujo_) return;
  const QString tipo = r->header(QNetworkRequest::ContentTypeHeader).toString();
  const QByteArray cuerpo = r->readAll();
  if (tipo.startsWith(QLatin1String("image/"), Qt::CaseInsensitive)) {
    MostrarImagen(cuerpo);
    return;
  }
  imgVista->hide();
  Navegador->show();
  auto* vista = static_cast<TVistaPagina*>(Navegador);
  // Emptied before the new page is set, or a picture of the earlier page with the same name would
  // appear in this one.
  vista->imagenes.clear();
  const QString html = QString::fromUtf8(cuerpo);
  Navegador->setHtml(html);
  lblEstado->setText(QString());
  const QUrl base = r->url();
  for (const QString& nombre : ImagenesDe(Navegador->document())) {
    // A relative name is resolved against the address the page came from; schemes other than http
    // and https are skipped.
    const QUrl url = base.resolved(QUrl(nombre));
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) continue;
    QNetworkRequest peticion(url);
    peticion.setTransferTimeout(EsperaMs);
    QNetworkReply* img = red_->get(peticion);
    connect(img, &QNetworkReply::finished, this, [this, vista, img, nombre, html] {
      img->deleteLater();
      QImage imagen;
      // A picture that fails is left out of the page without a message.
      if (img->error() != QNetworkReply::NoError || !imagen.loadFromData(img->readAll())) return;
      vista->imagenes.insert(nombre, imagen);
      ++imagenesPagina_;
      vista->setHtml(html);  // laid out again with the picture
    });
  }
}
