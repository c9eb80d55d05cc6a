#pragma once
// The HTML editor of the e-mail composer: a QTextEdit with a toolbar of formatting commands,
// loading and exporting of HTML files, the page colour and the embedding of pictures.
#include <QStringList>
#include <QTextCharFormat>
#include <QTextListFormat>
#include <functional>
#include <QTextEdit>
#include <QWidget>

class QComboBox;
class QSpinBox;
class QToolButton;
class QFileDialog;

// The document view: pictures held as data: URIs are shown from their data.
class TEditorHTML : public QTextEdit {
  Q_OBJECT
 public:
  explicit TEditorHTML(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& nombre) override;
  // Ctrl+B, Ctrl+I and Ctrl+U format the document, ahead of any shortcut of the window.
  std::function<void(int tecla)> AlFormatoTeclado;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  static bool TeclaFormato(const QKeyEvent* e);
};

class TframEditor_HTML : public QWidget {
  Q_OBJECT
 public:
  explicit TframEditor_HTML(QWidget* parent = nullptr);

  // The family lists of the font box, by index; the box shows the first family without quotes.
  static const QStringList& Familias();
  // Point size of the HTML font sizes 1 to 7.
  static int PuntosTamano(int tamano);

  // An empty document, the font box on Verdana.
  void Inicializar();
  // The plain text of the document.
  QString ObtenerTexto() const;
  // The whole document as HTML, from its <html> tag; empty when there is none.
  QString ObtenerHTML() const;
  // Pictures that refer to files are held in the document as their data.
  void IncrustarImagenes();

  TEditorHTML* WebBrowser;
  QToolButton *btnNegrita, *btnItalica, *btnSubratllado, *btnTachado;
  QToolButton *btnAlineacion_Izquierda, *btnAlineacion_Centrada, *btnAlineacion_Derecha, *btnAlineacion_Completa;
  QToolButton *btnSuperIndice, *btnSubindice, *btnIndentar, *btnDesindentar, *btnLista, *btnListaOrdenada;
  QToolButton *btnLineaHorizontal, *btnCortar, *btnCopiar, *btnPegar, *btnImagen, *btnHiperenlace, *btnImprimir;
  QToolButton *btnDeshacer, *btnRehacer, *btnTexto_ColorFondo, *txtFuente_Color;
  QToolButton *btnVaciar, *btnCargar, *btnExportar, *btnFondo_Color;
  QComboBox* txtFuente_Tipo;
  QSpinBox* txtFuente_Tamano;

  void btnVaciarClick();
  void btnCargarClick();
  void btnExportarClick();
  void btnFondo_ColorClick();
  void btnImagenClick();
  void btnHiperenlaceClick();
  void btnImprimirClick();

 private:
  QToolButton* Boton(const char* nombre, const QString& hint, const QString& icono, const QString& texto = {});
  void Formato(const std::function<void(QTextCharFormat&)>& cambio);
  void Alinear(Qt::Alignment a);
  void Sangrar(int delta);
  void Lista(QTextListFormat::Style estilo);
  void AlternarVertical(QTextCharFormat::VerticalAlignment v);
  void MostrarFormatoActual();
  // A colour dialog through the frame's modal routine; invalid when cancelled.
  QColor ElegirColor(const QColor& inicial);
  QFileDialog* DialogoHTML(const QString& titulo, bool guardar);
  void CargarHTML(const QString& html, const QUrl& base = {});
};
