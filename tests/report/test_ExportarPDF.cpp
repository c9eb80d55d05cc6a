// PDF export of prepared reports: one PDF page per report page, page sizes, progress, failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Datos.h"
#include "report/Export.h"
#include "report/ExportPack.h"

namespace {

// Exports prepared reports to PDF and reads the files back as raw bytes to count and measure their
// pages. Paginas builds small reports directly in memory, without template or data, while the last
// test prepares the example template. TExportFR works on a pointer to the report, so the report
// has to live until the export ends. ErroresCapturados collects the error texts through the global
// hook, for one test or one round of a loop at a time.
TfrxPreparedReport Paginas(std::initializer_list<std::pair<double, double>> tamanos) {
  TfrxPreparedReport r;
  int i = 0;
  for (auto [w, h] : tamanos) {
    TfrxPaginaPreparada p;
    p.ancho = w;
    p.alto = h;
    TfrxElemento e;
    e.rect = QRectF(10, 10, 100, 8);
    // Raised before use, so the captions start at 1.
    e.texto = QString("Página %1").arg(++i);
    p.elementos.push_back(e);
    r.paginas.push_back(p);
  }
  return r;
}

// Page count and the MediaBox of every page of a PDF file.
std::vector<QSizeF> PaginasPDF(const QString& fichero) {
  QFile f(fichero);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fichero.toStdString();
  // Latin-1 maps each byte to one character, so compressed binary parts cannot upset the
  // conversion.
  const QString texto = QString::fromLatin1(f.readAll());
  std::vector<QSizeF> r;
  // The word boundary and the final class leave out /Type /Pages, the node that groups the pages.
  static const QRegularExpression pagina(R"(/Type\s*/Page\b[^s])");
  static const QRegularExpression caja(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
  // Each page object carries its MediaBox.
  for (auto it = caja.globalMatch(texto); it.hasNext();) {
    const auto m = it.next();
    // The box holds two corners in points, so the size is their difference: 0 0 595 842 gives 595
    // by 842.
    r.push_back(QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                       m.captured(4).toDouble() - m.captured(2).toDouble()));
  }
  int n = 0;
  for (auto it = pagina.globalMatch(texto); it.hasNext(); it.next()) ++n;
  // Both counts agree only if every page has a box of its own, not one inherited from the page
  // tree.
  EXPECT_EQ(n, int(r.size()));
  return r;
}

struct ErroresCapturados {
  QStringList errores;
  // The lambda points to this object, so the destructor must clear the hook before the list is
  // gone.
  ErroresCapturados() { GanchosInforme().mostrarError = [this](const QString& s) { errores << s; }; }
  ~ErroresCapturados() { GanchosInforme().mostrarError = nullptr; }
};

}  // namespace

TEST(ExportarPDF, TamanoDePaginaSegunLaPrimera) {
  struct Caso {
    std::initializer_list<std::pair<double, double>> paginas;
    QSizeF esperado;
  };
  // Sizes go in as millimetres and are expected in points, 72 to the inch: 279.4 / 25.4 × 72 =
  // 792, and 210 / 25.4 × 72 = 595.3, hence the tolerance of 1 below.
  const Caso casos[] = {
      {{{297, 210}}, QSizeF(792, 612)},                           // landscape: letter landscape
      {{{279.4, 215.9}, {210, 297}}, QSizeF(792, 612)},           // every page as the first
      {{{210, 297}, {297, 210}, {210, 297}}, QSizeF(595, 842)},   // portrait first: portrait pages
  };
  QTemporaryDir dir;
  for (const Caso& c : casos) {
    const auto informe = Paginas(c.paginas);
    TExportFR exp;
    exp.Informe = &informe;
    ErroresCapturados errores;
    ASSERT_TRUE(exp.ExportarPDF(dir.filePath("Pedido"), true, false));
    EXPECT_TRUE(errores.errores.isEmpty());
    // The exporter adds the extension in capitals, which matters where file names are
    // case-sensitive. Each round writes over the file of the one before.
    const auto paginas = PaginasPDF(dir.filePath("Pedido.PDF"));
    ASSERT_EQ(int(paginas.size()), informe.NumPaginas());
    for (const QSizeF& s : paginas) {
      EXPECT_NEAR(s.width(), c.esperado.width(), 1);
      EXPECT_NEAR(s.height(), c.esperado.height(), 1);
    }
  }
}

TEST(ExportarPDF, ProgresoCuentaLasPaginas) {
  const auto informe = Paginas({{210, 297}, {210, 297}, {210, 297}});
  TExportFR exp;
  exp.Informe = &informe;
  QStringList textos;
  // Called as the export advances. Comparing the whole list afterwards proves one call per page,
  // in order.
  exp.alAvanzar = [&](TFPrgrs* p) {
    EXPECT_EQ(p->windowTitle(), "Exportando...");
    textos << p->Accion->text();
  };
  QTemporaryDir dir;
  ASSERT_TRUE(exp.ExportarPDF(dir.filePath("Factura nº 12"), true, false));
  EXPECT_EQ(textos, QStringList({"Página... 1 de 3", "Página... 2 de 3", "Página... 3 de 3"}));
  EXPECT_EQ(PaginasPDF(dir.filePath("Factura nº 12.PDF")).size(), 3u);
}

TEST(ExportarPDF, CarpetaInexistenteFallaYLoDice) {
  const auto informe = Paginas({{210, 297}});
  TExportFR exp;
  exp.Informe = &informe;
  ErroresCapturados errores;
  EXPECT_FALSE(exp.ExportarPDF("/no/existe/carpeta/Pedido", true, false));
  // The user gets one general message, without the path.
  EXPECT_EQ(errores.errores, QStringList({"Error exportando informe"}));
}

TEST(ExportarPDF, UnFalloNoDejaUnFicheroAnterior) {
  // A report without pages cannot be written: an older file of that name must not stay behind
  // and be sent as if it were this one.
  QTemporaryDir dir;
  QFile viejo(dir.filePath("Pedido.PDF"));
  ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
  viejo.write("%PDF-1.4 viejo");
  // Closed so that the old content is on disk and the file is not held open during the export.
  viejo.close();
  TfrxPreparedReport vacio;
  TExportFR exp;
  exp.Informe = &vacio;
  ErroresCapturados errores;
  EXPECT_FALSE(exp.ExportarPDF(dir.filePath("Pedido"), true, false));
  // A failed export must also remove what was there under the same name.
  EXPECT_FALSE(QFile::exists(dir.filePath("Pedido.PDF")));
  EXPECT_EQ(errores.errores.size(), 1);
}

TEST(ExportarPDF, InformeDeEjemploCompleto) {
  // Every object kind goes through the painter into a PDF.
  TDatosEjemplo d(40, 10);
  TfrxReport r;
  r.CargarPlantilla(PlantillaEjemplo());
  d.Registrar(r);
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::blue);
  // Set before Preparar, which builds the pages from the data and variables it has at that point.
  r.SetVariable("Logo", logo);
  const auto informe = r.Preparar();
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(ExportarPDFInforme(informe, dir.filePath("ejemplo.pdf"), &error)) << error.toStdString();
  EXPECT_EQ(int(PaginasPDF(dir.filePath("ejemplo.pdf")).size()), informe.NumPaginas());
  // CSV and text exports carry the same texts as rows.
  ASSERT_TRUE(ExportarCSVInforme(informe, dir.filePath("ejemplo.csv")));
  QFile csv(dir.filePath("ejemplo.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString contenido = QString::fromUtf8(csv.readAll());
  // Row of sale 1: number and customer share a cell, the date is 1 March 2024 plus one day, and
  // the amount 1.0 is written 1,00. The semicolon keeps cells apart from the decimal comma.
  EXPECT_TRUE(contenido.contains("1 Cliente 1;02/03/2024;1,00\r\n")) << contenido.left(400).toStdString();
  EXPECT_TRUE(contenido.contains("Cliente;Importe €\r\n"));
}
