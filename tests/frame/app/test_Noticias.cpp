// The news page against a local server: what it shows, its failures, and its links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "frame/app/Noticias.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorHttp.h"

namespace {

// Records the addresses handed to the desktop's browser instead of opening them.
class TNavegadorEscritorio : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> abiertas;
 public slots:
  // QDesktopServices calls this by name, so it has to remain a slot taking one QUrl.
  void Abrir(const QUrl& url) { abiertas << url; }
};

class Noticias : public ::testing::Test {
 protected:
  // Each test starts with no registered openers and a settings path in its own folder. The desktop
  // handlers are installed before any page exists, so no link can start a real browser.
  void SetUp() override {
    ASSERT_TRUE(carpeta.isValid());
    FicheroIni = carpeta.filePath(QStringLiteral("Lentora.ini"));
    VaciarAperturas();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &escritorio, "Abrir");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &escritorio, "Abrir");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmNoticias*>(w)) w->close();
    // Deletes at once the windows whose closing only scheduled their deletion. Otherwise they
    // could live on into the next test and Abierta() might find an old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    FicheroIni.clear();
  }
  void Servidor(const QString& url) { TIniFile(FicheroIni).WriteString("Noticias", "Servidor", url); }
  static TfrmNoticias* Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmNoticias*>(w)) return f;
    return nullptr;
  }
  // Waits (at most 10 s) until the page no longer says it is loading.
  static bool Esperar(TfrmNoticias* f) {
    // Keeps the event loop running while it waits, which the network reply needs. It returns false
    // if the loading text is still there at the limit.
    return QTest::qWaitFor([f] { return !f->Navegador->toPlainText().startsWith(QStringLiteral("Cargando")); }, 10000);
  }
  QTemporaryDir carpeta;
  TServidorHttp http;
  TNavegadorEscritorio escritorio;
  TRespondedorPrueba r;
};

TEST_F(Noticias, WithoutAServerTheActionHasNoOpener) {
  // An empty setting, a scheme other than http or https, and text that is no address must each
  // leave the action without an opener.
  for (const char* valor : {"", "ftp://noticias.example/", "no es una direccion"}) {
    Servidor(QString::fromLatin1(valor));
    RegistrarNoticias();
    EXPECT_FALSE(HayApertura("actAyuda_VerNoticias")) << valor;
  }
}

TEST_F(Noticias, ShowsThePublishersPageAndAsksBeforeALinkLeaves) {
  ASSERT_TRUE(http.Escuchando());
  http.Responder(QStringLiteral("/noticias/index.htm"), "text/html; charset=utf-8",
                 "<html><body><h1>Novedades de otoño</h1><script>document.write('ejecutado')</script>"
                 "<p><a href=\"https://fabricante.example/lentes\">Lentes nuevas</a></p></body></html>");
  Servidor(http.Url().toString());
  RegistrarNoticias();
  ASSERT_TRUE(HayApertura("actAyuda_VerNoticias"));
  ASSERT_TRUE(AbrirVentana("actAyuda_VerNoticias"));
  TfrmNoticias* f = Abierta();
  ASSERT_TRUE(f);
  ASSERT_TRUE(Esperar(f));
  // The list must hold exactly one path, so an extra request for anything else on the page would
  // fail here too.
  EXPECT_EQ(http.Pedidas, QStringList{QStringLiteral("/noticias/index.htm")});
  const QString texto = f->Navegador->toPlainText();
  EXPECT_TRUE(texto.contains(QStringLiteral("Novedades de otoño"))) << texto.toStdString();
  // The script would have written this word into the page, so its absence shows that the script
  // was not run.
  EXPECT_FALSE(texto.contains(QStringLiteral("ejecutado")));

  // Declined: nothing opens; accepted: the desktop's browser gets the address.
  r.Respuestas({Respuesta::No, Respuesta::Si});
  // Emitting the signal stands in for a click on the link. The two prepared answers are used in
  // order: the first click is declined and the second accepted.
  emit f->Navegador->anchorClicked(QUrl(QStringLiteral("https://fabricante.example/lentes")));
  EXPECT_TRUE(escritorio.abiertas.isEmpty());
  emit f->Navegador->anchorClicked(QUrl(QStringLiteral("https://fabricante.example/lentes")));
  EXPECT_EQ(escritorio.abiertas, QList<QUrl>{QUrl(QStringLiteral("https://fabricante.example/lentes"))});
  // A local file is never handed on.
  emit f->Navegador->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  EXPECT_EQ(escritorio.abiertas.size(), 1);
}

// Uses one window for two loads. Both failures must end as text on the page, and the responder
// must have seen no message box by the end.
TEST_F(Noticias, FailuresAreShownOnThePage) {
  ASSERT_TRUE(http.Escuchando());
  // No page on the server.
  auto* f = TfrmFicha::Create<TfrmNoticias>(nullptr);
  f->Navegar(http.Url());
  ASSERT_TRUE(Esperar(f));
  EXPECT_TRUE(f->Navegador->toPlainText().contains(QStringLiteral("No se han podido cargar las noticias")));

  // A server that never answers, after the time-out.
  http.Mudo = true;
  f->EsperaMs = 500;
  QElapsedTimer reloj;
  reloj.start();
  f->Navegar(http.Url());
  ASSERT_TRUE(Esperar(f));
  // The time-out is 500 ms, and 400 allows for timer tolerance. The lower bound also shows that
  // Esperar() waited for the second load instead of accepting the first error still on the page.
  EXPECT_GE(reloj.elapsed(), 400);
  EXPECT_TRUE(f->Navegador->toPlainText().contains(QStringLiteral("no ha respondido a tiempo")))
      << f->Navegador->toPlainText().toStdString();
  EXPECT_TRUE(r.Mensajes().empty());
}

}  // namespace

#include "test_Noticias.moc"
