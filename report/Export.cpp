/*
 * Turns a prepared report into a PDF, a CSV or text file, or a print job. PDF and printing draw
 * page by page with DibujarPagina, into the rectangle that Encajar fits to the paper. CSV and text
 * instead group each page's text items into rows with Filas, build the whole output in memory and
 * pass it to Escribir as UTF-8. The two functions that choose a printer both end in ImprimirEn.
 */
#include "report/Export.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "platform/Ficheros.h"
#include "report/Ganchos.h"
#include "report/Painter.h"

namespace {

void Fallo(QString* error, const QString& texto) {
  if (error) *error = texto;
}

// Takes the smaller of the two ratios so that neither side overflows, then centres the result. A
// 210 x 297 page in a 2100 x 3300 area has ratios 10 and 11.1, so it becomes 2100 x 2970 with 165
// free above and below.
QRectF Encajar(const TfrxPaginaPreparada& pag, const QRectF& area) {
  const double escala = std::min(area.width() / pag.ancho, area.height() / pag.alto);
  const QSizeF s(pag.ancho * escala, pag.alto * escala);
  return QRectF(area.left() + (area.width() - s.width()) / 2, area.top() + (area.height() - s.height()) / 2,
                s.width(), s.height());
}

// The cells point into the page's own `elementos`, so a row must not outlive the page or a change
// to that list.
struct Fila {
  double y;
  std::vector<const TfrxElemento*> celdas;
};

std::vector<Fila> Filas(const TfrxPaginaPreparada& p) {
  std::vector<const TfrxElemento*> textos;
  for (const auto& e : p.elementos)
    if (e.tipo == TfrxTipoElemento::Texto && !e.texto.isEmpty()) textos.push_back(&e);
  std::stable_sort(textos.begin(), textos.end(), [](auto* a, auto* b) { return a->rect.top() < b->rect.top(); });
  std::vector<Fila> filas;
  for (auto* e : textos) {
    // The distance is measured from the row's first item, not the previous one, so a row cannot
    // drift downwards: tops of 10.0, 10.4 and 10.8 give two rows, the second starting at 10.8.
    // This relies on the sort by top above.
    if (filas.empty() || e->rect.top() - filas.back().y > 0.5) filas.push_back({e->rect.top(), {}});
    filas.back().celdas.push_back(e);
  }
  for (auto& f : filas)
    std::stable_sort(f.celdas.begin(), f.celdas.end(), [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
  return filas;
}

// Line feeds become spaces, so they cannot split a record. With ';' as delimiter, a"b;c comes out
// as "a""b;c".
QString CampoCSV(QString s, QChar delim) {
  s.replace('\n', ' ');
  if (s.contains(delim) || s.contains('"')) s = '"' + s.replace("\"", "\"\"") + '"';
  return s;
}

bool Escribir(const QString& fichero, const QByteArray& datos, QString* error) {
  QString motivo;
  if (Plataforma::GuardarBytes(fichero, datos, &motivo)) return true;
  Fallo(error, motivo);
  return false;
}

}  // namespace

bool ExportarPDFInforme(const TfrxPreparedReport& informe, const QString& fichero, QString* error,
                        const std::function<void(int)>& alPagina) {
  if (informe.NumPaginas() == 0) {
    Fallo(error, TraducirInforme("El informe no tiene páginas"));
    QFile::remove(fichero);
    return false;
  }
  // QSaveFile collects the output in a temporary file, which takes the final name only on
  // commit().
  QSaveFile f(fichero);
  if (!f.open(QIODevice::WriteOnly)) {
    Fallo(error, f.errorString());
    QFile::remove(fichero);  // never leave an older file that looks like this one
    return false;
  }
  const bool horizontal = informe.paginas.front().Horizontal();
  // The letter size is already given wide, so the layout below stays Portrait for both sizes;
  // Landscape would swap the sides again.
  const QPageSize tamano = horizontal ? QPageSize(QSizeF(792, 612), QPageSize::Point, "Letter landscape", QPageSize::ExactMatch)
                                      : QPageSize(QPageSize::A4);
  bool ok = true;
  {
    // The inner block destroys the painter and the writer before commit(), so nothing still writes
    // to `f` by then.
    QPdfWriter pdf(&f);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(tamano, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    pdf.setCreator("Lentora");
    QPainter p;
    if (!p.begin(&pdf)) ok = false;
    for (int i = 0; ok && i < informe.NumPaginas(); ++i) {
      if (alPagina) alPagina(i + 1);
      // begin() has already opened the first page, so newPage() is called from the second on.
      if (i > 0 && !pdf.newPage()) ok = false;
      const QRectF area(0, 0, pdf.width(), pdf.height());
      DibujarPagina(p, informe.paginas[i], Encajar(informe.paginas[i], area));
    }
    if (p.isActive() && !p.end()) ok = false;
  }
  // After a drawing failure commit() is not even tried.
  if (!ok || !f.commit()) {
    Fallo(error, f.errorString().isEmpty() ? TraducirInforme("No se ha podido escribir el PDF") : f.errorString());
    f.cancelWriting();
    QFile::remove(fichero);
    return false;
  }
  return true;
}

QStringList FilasTexto(const TfrxPaginaPreparada& pagina) {
  QStringList r;
  for (const Fila& f : Filas(pagina)) {
    QStringList c;
    for (auto* e : f.celdas) c << e->texto;
    r << c.join(' ');
  }
  return r;
}

// Pages follow one another with no mark between them, and a report without pages is not refused as
// it is for PDF.
bool ExportarCSVInforme(const TfrxPreparedReport& informe, const QString& fichero, QChar delim, QString* error) {
  QString s;
  for (const auto& p : informe.paginas)
    for (const Fila& f : Filas(p)) {
      QStringList c;
      for (auto* e : f.celdas) c << CampoCSV(e->texto, delim);
      s += c.join(delim) + "\r\n";
    }
  return Escribir(fichero, s.toUtf8(), error);
}

bool ExportarTextoInforme(const TfrxPreparedReport& informe, const QString& fichero, QString* error) {
  // One character column is 2 mm of page; a page ends with a form feed.
  constexpr double kMmPorColumna = 2.0;
  QString s;
  for (int i = 0; i < informe.NumPaginas(); ++i) {
    for (const Fila& f : Filas(informe.paginas[i])) {
      QString linea;
      for (auto* e : f.celdas) {
        // An item at 50 mm aims for column 25: a line of 10 characters gets 15 spaces first, while
        // one already 30 long gets a single space, so texts never run together.
        const int col = int(e->rect.left() / kMmPorColumna);
        if (linea.size() < col) linea += QString(col - linea.size(), ' ');
        else if (!linea.isEmpty()) linea += ' ';
        linea += QString(e->texto).replace('\n', ' ');
      }
      s += linea + "\r\n";
    }
    // The form feed goes between pages; the last one gets none.
    if (i + 1 < informe.NumPaginas()) s += "\f";
  }
  return Escribir(fichero, s.toUtf8(), error);
}

bool ImprimirEn(const TfrxPreparedReport& informe, QPrinter& impresora, QString* error) {
  if (informe.NumPaginas() == 0) {
    Fallo(error, TraducirInforme("El informe no tiene páginas"));
    return false;
  }
  auto disposicion = [&](const TfrxPaginaPreparada& pag) {
    // The size is given short side first because Landscape turns it: a 297 x 210 page becomes 210
    // x 297 plus Landscape.
    const QSizeF mm(std::min(pag.ancho, pag.alto), std::max(pag.ancho, pag.alto));
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), pag.Horizontal() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
  };
  impresora.setFullPage(true);
  impresora.setPageLayout(disposicion(informe.paginas.front()));
  QPainter p;
  if (!p.begin(&impresora)) {
    Fallo(error, TraducirInforme("No se ha podido empezar la impresión"));
    return false;
  }
  int desde = 0, hasta = informe.NumPaginas() - 1;
  // The printer counts pages from 1 and the loop from 0; a fromPage() of 0 means no range was set.
  // Pages 2 to 9 of a five-page report give indices 1 to 4.
  if (impresora.printRange() == QPrinter::PageRange && impresora.fromPage() > 0) {
    desde = impresora.fromPage() - 1;
    hasta = std::min(hasta, impresora.toPage() - 1);
  }
  for (int i = desde; i <= hasta; ++i) {
    if (i > desde) {
      // The layout has to change before newPage(), since it applies to the page opened next.
      impresora.setPageLayout(disposicion(informe.paginas[i]));
      if (!impresora.newPage()) {
        p.end();
        Fallo(error, TraducirInforme("No se ha podido imprimir la página") + " " + QString::number(i + 1));
        return false;
      }
    }
    // Read again for each page, because paper size and orientation may differ between pages.
    const QRectF area = impresora.pageLayout().fullRectPixels(impresora.resolution());
    DibujarPagina(p, informe.paginas[i], Encajar(informe.paginas[i], QRectF(QPointF(0, 0), area.size())));
  }
  if (!p.end()) {
    Fallo(error, TraducirInforme("No se ha podido terminar la impresión"));
    return false;
  }
  return true;
}

bool ImprimirConDialogo(const TfrxPreparedReport& informe, QWidget* padre, QString* error, const QString& nombre) {
  QPrinter impresora(QPrinter::HighResolution);
  if (!nombre.isEmpty())
    for (const QPrinterInfo& i : QPrinterInfo::availablePrinters())
      if (i.printerName() == nombre) impresora.setPrinterName(nombre);
  QPrintDialog dlg(&impresora, padre);
  // The maximum is kept at 1 or more so the range stays valid for an empty report, which
  // ImprimirEn then rejects.
  dlg.setMinMax(1, std::max(1, informe.NumPaginas()));
  if (EjecutarModalInforme(&dlg) != QDialog::Accepted) {
    // Cancelling clears the message, so a caller can tell it from a failed print, which sets one.
    Fallo(error, QString());
    return false;
  }
  return ImprimirEn(informe, impresora, error);
}

bool ImprimirDirecto(const TfrxPreparedReport& informe, const QString& nombre, QString* error) {
  QPrinter impresora(QPrinter::HighResolution);
  for (const QPrinterInfo& i : QPrinterInfo::availablePrinters())
    if (i.printerName() == nombre) impresora.setPrinterName(nombre);
  impresora.setCopyCount(1);
  return ImprimirEn(informe, impresora, error);
}
