/*
 * Previews the generated web shop in a text browser and regenerates it on demand. A page is an XML
 * file in carpeta_; MostrarPagina turns it into HTML through TransformarPaginaWeb, using the
 * stylesheet the page names, and hands the result to navegador. A clicked link comes back through
 * EnlacePulsado to MostrarPagina, so navigation stays within that folder. ActualizarTienda has
 * TCatalogoWeb rewrite the folder and then returns to index.xml.
 */
#include "products/Web_Tienda.h"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/forms/Marco.h"
#include "platform/Errores.h"
#include "platform/Procesos.h"
#include "products/Web_Tienda_Catalogo.h"

namespace {
// A stylesheet may neither write files nor reach the network: it only presents a page.
void ProtegerXslt() {
  // The static runs the lambda on the first call alone. The preferences become the libxslt default
  // for the whole process, so they are kept and not freed. Reading local files is not restricted,
  // which lets a stylesheet be loaded from disk.
  static const bool hecho = [] {
    xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetDefaultSecurityPrefs(p);
    return true;
  }();
  (void)hecho;
}
}  // namespace

QString TransformarPaginaWeb(const QString& fichero) {
  ProtegerXslt();
  const QByteArray ruta = QFile::encodeName(fichero);
  // XML_PARSE_NONET keeps the parser from fetching a DTD or an entity over the network.
  xmlDocPtr doc = xmlReadFile(ruta.constData(), nullptr, XML_PARSE_NONET);
  if (!doc)
    throw EMensajeUsuario(QStringLiteral("No se ha podido leer la página \"%1\".").arg(QDir::toNativeSeparators(fichero)));
  // The stylesheet's relative path is resolved against the page's own location, so "xsl/index.xsl"
  // is looked for beside index.xml.
  xsltStylesheetPtr hoja = xsltLoadStylesheetPI(doc);
  if (!hoja) {
    xmlFreeDoc(doc);
    throw EMensajeUsuario(QStringLiteral("No se ha podido leer la hoja de estilo de la página \"%1\".")
                              .arg(QDir::toNativeSeparators(fichero)));
  }
  xmlDocPtr resultado = xsltApplyStylesheet(hoja, doc, nullptr);
  QString html;
  // From here on a failure is only noted, and the exception waits until the libxml2 and libxslt
  // objects are freed; throwing earlier would leak them.
  bool bien = false;
  if (resultado) {
    xmlChar* texto = nullptr;
    int longitud = 0;
    if (xsltSaveResultToString(&texto, &longitud, resultado, hoja) == 0) {
      // The bytes are taken as UTF-8, so the stylesheets must keep that as their output encoding.
      html = QString::fromUtf8(reinterpret_cast<const char*>(texto), longitud);
      bien = true;
    }
    xmlFree(texto);
    xmlFreeDoc(resultado);
  }
  xsltFreeStylesheet(hoja);
  xmlFreeDoc(doc);
  if (!bien)
    throw EMensajeUsuario(QStringLiteral("No se ha podido presentar la página \"%1\".").arg(QDir::toNativeSeparators(fichero)));
  return html;
}

TfrmWeb_Tienda::TfrmWeb_Tienda(QWidget* owner, QString carpeta) : QWidget(owner), carpeta_(std::move(carpeta)) {
  setObjectName(QStringLiteral("frmWeb_Tienda"));
  setWindowTitle(QStringLiteral("Tienda Web"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* barra = new QToolBar(this);
  btnActualizar = new QToolButton(barra);
  btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
  btnActualizar->setText(QStringLiteral("Actualizar Tienda"));
  btnActualizar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  barra->addWidget(btnActualizar);
  // Publishing the folder to a web server is not done by the program.
  btnSubir = new QToolButton(barra);
  btnSubir->setObjectName(QStringLiteral("btnSubir"));
  btnSubir->setText(QStringLiteral("Subir Web"));
  btnSubir->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnSubir->setEnabled(false);
  barra->addWidget(btnSubir);
  navegador = new QTextBrowser(this);
  navegador->setObjectName(QStringLiteral("navegador"));
  // With openLinks off a click only emits anchorClicked. Otherwise the browser would load the XML
  // itself, without its stylesheet.
  navegador->setOpenLinks(false);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(barra);
  l->addWidget(navegador);
  resize(800, 600);
  connect(btnActualizar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { ActualizarTienda(); }); });
  connect(navegador, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& u) { EjecutarProtegido([this, u] { EnlacePulsado(u); }); });
  MostrarPagina(QStringLiteral("index.xml"));
}

// addSubWindow makes the subwindow the owner of the form; without an MDI area it is a top-level
// window. It deletes itself on closing either way, so the returned pointer must not be used after
// that.
TfrmWeb_Tienda* TfrmWeb_Tienda::CreateTienda() {
  auto* f = new TfrmWeb_Tienda(nullptr, TCatalogoWeb::CarpetaPorDefecto());
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(f);
    ColocarVentanaInicial(f);
    sub->show();
  } else {
    ColocarVentanaInicial(f);
    f->show();
  }
  return f;
}

void TfrmWeb_Tienda::ActualizarTienda() {
  {
    // The block ends reloj before the page is shown, and also when Generar throws.
    TRelojEspera reloj;
    const QString programa = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
    TCatalogoWeb(dmData->Cn(), carpeta_, programa).Generar(IdOptica, QDate::currentDate());
  }
  navegador->clear();
  MostrarPagina(QStringLiteral("index.xml"));
}

void TfrmWeb_Tienda::MostrarPagina(const QString& pagina) {
  const QDir d(carpeta_);
  const QString fichero = d.filePath(pagina);
  if (!QFileInfo::exists(fichero)) {
    navegador->setHtml(QStringLiteral("<p>La tienda web aún no se ha generado. Pulse «Actualizar Tienda».</p>"));
    return;
  }
  QString html;
  // The constructor calls this method outside EjecutarProtegido, so an unreadable page is reported
  // here and the window still opens, empty.
  try {
    html = TransformarPaginaWeb(fichero);
  } catch (const EMensajeUsuario& e) {
    navegador->clear();
    MostrarExcepcion(e);
    return;
  }
  // Relative pictures such as "img/PRD_5.jpg" are found from the folder. The base URL needs its
  // final slash: without it the folder's name would count as a file and be dropped when resolving.
  navegador->setSearchPaths({carpeta_});
  navegador->document()->setBaseUrl(QUrl::fromLocalFile(d.absolutePath() + QLatin1Char('/')));
  navegador->setHtml(html);
}

void TfrmWeb_Tienda::EnlacePulsado(const QUrl& url) {
  // Only the catalogue's own pages are followed, by their name within the folder.
  const QString nombre = QFileInfo(url.path()).fileName();
  // Only the last part of the path counts: "../otra/MAR_7.xml" is looked up as MAR_7.xml in
  // carpeta_. A link with no such page there does nothing.
  if (nombre.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && QFileInfo::exists(QDir(carpeta_).filePath(nombre)))
    MostrarPagina(nombre);
}
