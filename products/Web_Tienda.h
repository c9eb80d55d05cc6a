#pragma once
// The web shop window: previews the generated catalogue (each page transformed with the
// stylesheet it names) and regenerates it on request.
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;
class QUrl;

// The page turned into HTML through the stylesheet named in its xml-stylesheet instruction.
// Throws EMensajeUsuario when the page or its stylesheet cannot be read.
QString TransformarPaginaWeb(const QString& fichero);

class TfrmWeb_Tienda : public QWidget {
  Q_OBJECT
 public:
  // `carpeta`: the catalogue folder (TCatalogoWeb::CarpetaPorDefecto() in the program).
  TfrmWeb_Tienda(QWidget* owner, QString carpeta);
  // Opens the window over the program's catalogue, inside the main window when there is one.
  static TfrmWeb_Tienda* CreateTienda();

  void ActualizarTienda();
  // Shows a page of the catalogue folder ("index.xml", "MAR_1.xml"...).
  void MostrarPagina(const QString& pagina);

  QToolButton* btnActualizar = nullptr;
  QToolButton* btnSubir = nullptr;
  QTextBrowser* navegador = nullptr;

 private:
  void EnlacePulsado(const QUrl& url);
  QString carpeta_;
};
