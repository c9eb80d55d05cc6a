/*
 * Shows a prepared report in a window, one page at a time. Navigation, zoom and search change the
 * window's state and then go through Actualizar, which resizes and repaints the page widget. That
 * widget keeps no copy of the pages: it asks the window for the report, page and zoom whenever it
 * measures or paints. Printing and saving pass the whole report on, not just the page on show.
 */
#include "report/Preview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "report/Export.h"
#include "report/Ganchos.h"
#include "report/Painter.h"

class TfrxPaginaVista : public QWidget {
 public:
  TfrxPaginaVista(TfrxPreview* p) : QWidget(p), preview_(p) { setObjectName("PaginaVista"); }
  // Box of the last match on the page; a null rectangle draws no mark.
  QRectF resaltado;  // mm
  bool conectada = true;
  QSize sizeHint() const override { return Tamano(); }
  QSize Tamano() const {
    const auto& inf = preview_->Informe();
    if (inf.NumPaginas() == 0) return QSize(100, 100);
    const auto& pag = inf.paginas[preview_->PaginaActual()];
    // Pixels per millimetre: at 96 dpi and zoom 1 this is about 3.78, so a 210 mm page takes 793
    // px, and 813 with the margins.
    const double px = logicalDpiX() / 25.4 * preview_->Zoom();
    return QSize(int(pag.ancho * px) + 20, int(pag.alto * px) + 20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::gray);
    const auto& inf = preview_->Informe();
    // While detached, or without pages, only the grey background is painted.
    if (!conectada || inf.NumPaginas() == 0) return;
    const auto& pag = inf.paginas[preview_->PaginaActual()];
    const double px = logicalDpiX() / 25.4 * preview_->Zoom();
    // The 10 px offset is half of the 20 px that Tamano adds, which leaves an equal margin on both
    // sides.
    const QRectF destino(10, 10, pag.ancho * px, pag.alto * px);
    p.fillRect(destino, Qt::white);
    DibujarPagina(p, pag, destino);
    if (!resaltado.isNull()) {
      p.setPen(QPen(Qt::red, 2));
      // DibujarPagina restores the painter, so this draws in widget pixels again and the
      // millimetres must be scaled here.
      p.drawRect(QRectF(destino.left() + resaltado.left() * px, destino.top() + resaltado.top() * px,
                        resaltado.width() * px, resaltado.height() * px));
    }
  }

 private:
  TfrxPreview* preview_;
};

TfrxPreview::TfrxPreview(TfrxPreparedReport informe, QWidget* padre)
    : QWidget(padre, Qt::Window), informe_(std::move(informe)) {
  setObjectName("frxPreview");
  setWindowTitle(TraducirInforme("Vista previa"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* barra = new QToolBar(this);
  auto accion = [&](const char* nombre, const QString& texto, auto f) {
    QAction* a = barra->addAction(texto, this, f);
    a->setObjectName(nombre);
    return a;
  };
  accion("actZoomMas", TraducirInforme("Ampliar"), [this] { SetZoom(zoom_ * 1.25); });
  accion("actZoomMenos", TraducirInforme("Reducir"), [this] { SetZoom(zoom_ / 1.25); });
  accion("actAjustar", TraducirInforme("Ancho de página"), [this] { AjustarAncho(); });
  barra->addSeparator();
  accion("actPrimera", TraducirInforme("Primera"), [this] { IrAPagina(0); });
  accion("actAnterior", TraducirInforme("Anterior"), [this] { IrAPagina(pagina_ - 1); });
  spnPagina_ = new QSpinBox(this);
  spnPagina_->setObjectName("spnPagina");
  // An empty report still gets the valid range 1 to 1.
  spnPagina_->setRange(1, std::max(1, informe_.NumPaginas()));
  barra->addWidget(spnPagina_);
  lblPaginas_ = new QLabel(this);
  barra->addWidget(lblPaginas_);
  // The spin box counts from 1, `pagina_` from 0.
  connect(spnPagina_, &QSpinBox::valueChanged, this, [this](int v) { IrAPagina(v - 1); });
  accion("actSiguiente", TraducirInforme("Siguiente"), [this] { IrAPagina(pagina_ + 1); });
  accion("actUltima", TraducirInforme("Última"), [this] { IrAPagina(informe_.NumPaginas() - 1); });
  barra->addSeparator();
  txtBuscar_ = new QLineEdit(this);
  txtBuscar_->setObjectName("txtBuscar");
  txtBuscar_->setMaximumWidth(160);
  barra->addWidget(txtBuscar_);
  accion("actBuscar", TraducirInforme("Buscar"), [this] {
    if (!Buscar(txtBuscar_->text())) MostrarAvisoInforme(TraducirInforme("No se ha encontrado el texto"));
  });
  connect(txtBuscar_, &QLineEdit::returnPressed, this, [this] { Buscar(txtBuscar_->text()); });
  barra->addSeparator();
  accion("actImprimir", TraducirInforme("Imprimir"), [this] { Imprimir(); });
  accion("actGuardar", TraducirInforme("Guardar"), [this] { GuardarComo(); });
  accion("actSalir", TraducirInforme("Salir"), [this] { close(); });
  l->addWidget(barra);
  scroll_ = new QScrollArea(this);
  vista_ = new TfrxPaginaVista(this);
  scroll_->setWidget(vista_);
  scroll_->setAlignment(Qt::AlignHCenter);
  l->addWidget(scroll_);
  resize(900, 700);
  // Comes last because it uses the label, the spin box and the page view created above.
  Actualizar();
}

TfrxPreview* TfrxPreview::Mostrar(TfrxPreparedReport informe, const QString& titulo, QWidget* padre) {
  auto* v = new TfrxPreview(std::move(informe), padre);
  v->setAttribute(Qt::WA_DeleteOnClose);
  if (!titulo.isEmpty()) v->setWindowTitle(titulo);
  v->show();
  return v;
}

void TfrxPreview::Actualizar() {
  lblPaginas_->setText(" " + TraducirInforme("de") + " " + QString::number(informe_.NumPaginas()) + " ");
  {
    // Without the blocker, a changed value would run IrAPagina, and with it a second Actualizar,
    // from inside this one.
    QSignalBlocker b(spnPagina_);
    spnPagina_->setValue(pagina_ + 1);
  }
  // The scroll area does not resize its widget by itself, so the view takes the size of the new
  // page or zoom here.
  vista_->resize(vista_->Tamano());
  vista_->update();
}

void TfrxPreview::IrAPagina(int pagina) {
  if (informe_.NumPaginas() == 0) return;
  // Clamping lets the previous and next buttons pass -1 or one past the end and simply stay on the
  // page.
  const int p = std::clamp(pagina, 0, informe_.NumPaginas() - 1);
  if (p != pagina_) {
    // The match index counts items of the current page, so it means nothing on another one and
    // goes together with its mark.
    ultimoHallazgo_ = -1;
    vista_->resaltado = QRectF();
  }
  pagina_ = p;
  Actualizar();
}

void TfrxPreview::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.1, 8.0);
  Actualizar();
}

void TfrxPreview::AjustarAncho() {
  if (informe_.NumPaginas() == 0) return;
  const double px = vista_->logicalDpiX() / 25.4;
  // Takes off the 20 px of page margins and 4 px of slack before dividing by the page's width at
  // zoom 1.
  SetZoom((scroll_->viewport()->width() - 24) / (informe_.paginas[pagina_].ancho * px));
}

bool TfrxPreview::Buscar(const QString& texto) {
  if (texto.isEmpty() || informe_.NumPaginas() == 0) return false;
  const int n = informe_.NumPaginas();
  // Runs to n inclusive so that the search wraps: with 3 pages and the second on show it visits
  // pages 2, 3, 1 and 2 again. The first pass starts after the last match, the final one at the
  // page's first item, so a lone match is found again.
  for (int k = 0; k <= n; ++k) {
    const int p = (pagina_ + k) % n;
    const auto& elems = informe_.paginas[p].elementos;
    const int desde = k == 0 ? ultimoHallazgo_ + 1 : 0;
    for (int i = desde; i < int(elems.size()); ++i)
      if (elems[i].tipo == TfrxTipoElemento::Texto && elems[i].texto.contains(texto, Qt::CaseInsensitive)) {
        // Set directly, because IrAPagina would clear the match index and the mark when the page
        // changes.
        pagina_ = p;
        ultimoHallazgo_ = i;
        vista_->resaltado = elems[i].rect;
        Actualizar();
        return true;
      }
  }
  return false;
}

bool TfrxPreview::Imprimir() {
  QString error;
  const bool ok = ImprimirConDialogo(informe_, this, &error, impresora_);
  // A false result without an error text, such as a cancelled dialog, shows no message.
  if (!ok && !error.isEmpty()) MostrarErrorInforme(error);
  if (ok) emit Impreso();
  return ok;
}

bool TfrxPreview::Guardar(const QString& fichero) {
  // Lower case makes "PDF" and "pdf" the same; an extension other than pdf or csv falls through to
  // plain text.
  const QString ext = QFileInfo(fichero).suffix().toLower();
  QString error;
  bool ok;
  if (ext == "pdf") ok = ExportarPDFInforme(informe_, fichero, &error);
  else if (ext == "csv") ok = ExportarCSVInforme(informe_, fichero, ';', &error);
  else ok = ExportarTextoInforme(informe_, fichero, &error);
  if (!ok) MostrarErrorInforme(TraducirInforme("No se ha podido guardar el informe") + " " + fichero + ": " + error);
  return ok;
}

void TfrxPreview::GuardarComo() {
  QFileDialog dlg(this, TraducirInforme("Guardar informe"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setNameFilters({TraducirInforme("Documento PDF") + " (*.pdf)",
                      TraducirInforme("Valores separados por coma (.csv)") + " (*.csv)",
                      TraducirInforme("Texto") + " (*.txt)"});
  // Guardar chooses the format by extension, so a name typed without one becomes a PDF.
  dlg.setDefaultSuffix("pdf");
  if (EjecutarModalInforme(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  Guardar(dlg.selectedFiles().first());
}

void TfrxPreview::Desconectar() {
  conectada_ = false;
  // This copy of the flag is the one paintEvent tests.
  vista_->conectada = false;
}
void TfrxPreview::Conectar() {
  conectada_ = true;
  vista_->conectada = true;
  // Paints during the detachment left out the page, so it has to be drawn again now.
  vista_->update();
}
