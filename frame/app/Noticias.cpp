/*
 * Fetches one HTML page from the configured server and shows it in a text browser.
 * RegistrarNoticias ties the opening to an action name only when ServidorNoticias yields an
 * address; the opened window then gets that address through Navegar. The request is asynchronous:
 * Navegar keeps the current reply in pendiente_, and Recibido shows the answer only if it is still
 * that one. Clicked links come to EnlacePulsado instead of being followed in the view.
 */
#include "frame/app/Noticias.h"

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/data/Aperturas.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {

// The page's links and pictures may not pull local files or other schemes into the view.
class TNavegadorSeguro : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  // An empty variant for every request leaves pictures and style sheets out, whatever their
  // address; only the text passed to setHtml is shown.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

bool EsWeb(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace

QUrl ServidorNoticias() {
  QUrl url(TLentoraIni().Texto(ClaveIni::ServidorNoticias).trimmed());
  if (!EsWeb(url)) return {};
  if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
  return url;
}

void RegistrarNoticias() {
  if (ServidorNoticias().isEmpty()) {
    QuitarApertura(QStringLiteral("actAyuda_VerNoticias"));
    return;
  }
  RegistrarApertura(QStringLiteral("actAyuda_VerNoticias"), [] {
    if (auto* f = TfrmFicha::Create<TfrmNoticias>(nullptr)) f->Navegar(ServidorNoticias());
  });
}

TfrmNoticias::TfrmNoticias(QWidget* owner) : TfrmFicha(owner), red_(new QNetworkAccessManager(this)) {
  setObjectName(QStringLiteral("frmNoticias"));
  setWindowTitle(_("Noticias"));
  PanelTienda->hide();
  Navegador = new TNavegadorSeguro(Cuerpo());
  Navegador->setObjectName(QStringLiteral("Navegador"));
  Navegador->setOpenLinks(false);
  connect(Navegador, &QTextBrowser::anchorClicked, this, &TfrmNoticias::EnlacePulsado);
  auto* capa = new QVBoxLayout(Cuerpo());
  capa->setContentsMargins(0, 0, 0, 0);
  capa->addWidget(Navegador);
  connect(red_, &QNetworkAccessManager::finished, this, &TfrmNoticias::Recibido);
  resize(720, 540);
}

void TfrmNoticias::Navegar(const QUrl& servidor) {
  if (QNetworkReply* anterior = pendiente_) {
    // Must come before abort(), which emits finished at once: Recibido then finds that the reply
    // is not the pending one and leaves the page alone.
    pendiente_ = nullptr;  // its answer no longer concerns the page
    anterior->abort();
  }
  pagina_ = servidor.resolved(QUrl(QStringLiteral("noticias/index.htm")));
  Navegador->setPlainText(_("Cargando las noticias..."));
  QNetworkRequest peticion(pagina_);
  peticion.setTransferTimeout(EsperaMs);
  peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  pendiente_ = red_->get(peticion);
}

void TfrmNoticias::Recibido(QNetworkReply* r) {
  // Each reply is released here, also the replaced ones, and deferred because the reply is still
  // emitting its signal.
  r->deleteLater();
  if (r != pendiente_) return;
  const int estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (r->error() != QNetworkReply::NoError || estado >= 400) {
    const QString motivo = (r->error() == QNetworkReply::OperationCanceledError || r->error() == QNetworkReply::TimeoutError) ? _("el servidor no ha respondido a tiempo")
                                                                               : r->errorString();
    Navegador->setHtml(QStringLiteral("<h3>%1</h3><p>%2</p><p>%3</p>")
                           .arg(_("No se han podido cargar las noticias.").toHtmlEscaped(),
                                pagina_.toDisplayString().toHtmlEscaped(), motivo.toHtmlEscaped()));
    return;
  }
  Navegador->setHtml(QString::fromUtf8(r->readAll()));
}

void TfrmNoticias::EnlacePulsado(const QUrl& enlace) {
  // Relative links are completed against the page's address first, so that EsWeb judges the full
  // address.
  const QUrl url = pagina_.resolved(enlace);
  if (!EsWeb(url)) {
    MostrarAviso(_("Este enlace no es una dirección web y no se abrirá: %1").arg(url.toDisplayString()));
    return;
  }
  if (Confirmar(_("¿Desea abrir esta dirección en el navegador?") + QStringLiteral("\n") + url.toDisplayString()))
    QDesktopServices::openUrl(url);
}
