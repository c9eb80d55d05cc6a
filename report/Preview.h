#pragma once
// Preview window of a prepared report: zoom, page navigation, find, print, save as PDF, CSV or
// text. Dialogs (print, save) and messages go through the hooks of Ganchos.h.
#include <QWidget>

#include "report/Prepared.h"

class QLineEdit;
class QScrollArea;
class QSpinBox;
class QLabel;
class TfrxPaginaVista;

class TfrxPreview : public QWidget {
  Q_OBJECT
 public:
  // Takes its own copy of the pages; the window frees itself when closed when shown with Mostrar.
  explicit TfrxPreview(TfrxPreparedReport informe, QWidget* padre = nullptr);
  static TfrxPreview* Mostrar(TfrxPreparedReport informe, const QString& titulo, QWidget* padre = nullptr);

  const TfrxPreparedReport& Informe() const { return informe_; }
  int PaginaActual() const { return pagina_; }  // 0-based
  double Zoom() const { return zoom_; }         // 1 = 100 %

  void IrAPagina(int pagina);
  void SetZoom(double zoom);
  void AjustarAncho();
  // Looks for the text from the item after the last match on; true when found (page changes).
  bool Buscar(const QString& texto);
  bool Imprimir();
  // The printer the print dialog starts on (empty: the current printer).
  void SetImpresora(const QString& nombre) { impresora_ = nombre; }
  const QString& Impresora() const { return impresora_; }
  // Saves by the file's extension: .pdf, .csv (";" delimited) or .txt. Errors are shown.
  bool Guardar(const QString& fichero);

  // While detached (an export from the preview is running) the window does not repaint.
  void Desconectar();
  void Conectar();

 signals:
  // The pages went to a printer (not when the print dialog was cancelled or printing failed).
  void Impreso();

 private:
  void Actualizar();
  void GuardarComo();
  TfrxPreparedReport informe_;
  int pagina_ = 0;
  double zoom_ = 1.0;
  int ultimoHallazgo_ = -1;  // index of the item found on the current page
  bool conectada_ = true;
  QString impresora_;
  TfrxPaginaVista* vista_;
  QScrollArea* scroll_;
  QSpinBox* spnPagina_;
  QLabel* lblPaginas_;
  QLineEdit* txtBuscar_;
};
