// Preparing and exporting a long report to PDF, against drawing the same texts with QPainter
// straight to a QPdfWriter: the same rows turned into the same texts, in the same face and size,
// each in its box with word wrap as the engine lays it out. Prints the ratio. After the timing
// both PDFs are checked for their pages and the engine's pages for the texts drawn.
// Pages: LENTORA_BENCH_PAGINAS (default 1000).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "bench/report/PaginasPdf.h"
#include "bench/support/Medidas.h"
#include "report/Export.h"
#include "report/Fuentes.h"
#include "report/Report.h"

namespace {

int Paginas() {
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_PAGINAS");
  return n > 0 ? n : 1000;
}
constexpr int kFilasPorPagina = 10;  // (297 - 20) / 27 mm rows

TfrxTemplate Plantilla() {
  TfrxTemplate t;
  TfrxBand b;
  b.tipo = TfrxTipoBanda::MasterData;
  b.nombre = "MasterData1";
  b.dataset = "fdsReport";
  b.alto = 27;
  TfrxObject nombre;
  nombre.nombre = "Nombre";
  nombre.texto = "[ID] [NOMBRE]";
  nombre.ancho = 120;
  TfrxObject importe = nombre;
  importe.nombre = "Importe";
  importe.texto = "[IMPORTE]";
  importe.formato = "#,##0.00";
  importe.x = 150;
  importe.ancho = 40;
  importe.alineacion = Qt::AlignRight | Qt::AlignTop;
  b.objetos = {nombre, importe};
  t.bandas.push_back(b);
  return t;
}

// The texts of row `id` as a program of its own would write them: "#,##0.00" by hand.
QString TextoNombre(int id) { return QString("%1 Cliente %1").arg(id); }
QString TextoImporte(int id) {
  const qint64 centimos = qint64(id) * 150;  // id * 1.5, exact
  QString enteros = QString::number(centimos / 100);
  for (int i = int(enteros.size()) - 3; i > 0; i -= 3) enteros.insert(i, '.');
  return enteros + ',' + QString::number(centimos % 100).rightJustified(2, '0');
}

double Segundos(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each side runs a few times and keeps its best time (the machine may be shared).
double tMotor = 0, tCrudo = 0;
void Mejor(double& mejor, const std::function<void()>& f) {
  const double t = Segundos(f);
  if (mejor == 0 || t < mejor) mejor = t;
}
QStringList fallos;  // what the checks after the timing found wrong

void BM_Motor(benchmark::State& state) {
  TfrxMemoryDataSource datos("fdsReport", {"ID", "NOMBRE", "IMPORTE"});
  for (int i = 0; i < Paginas() * kFilasPorPagina; ++i) datos.Agregar({i, QString("Cliente %1").arg(i), i * 1.5});
  QTemporaryDir dir;
  const QString fichero = dir.filePath("motor.pdf");
  TfrxPreparedReport p;
  for (auto _ : state) {
    Mejor(tMotor, [&] {
      TfrxReport r;
      r.plantilla = Plantilla();
      r.RegistrarDatos(&datos);
      p = r.Preparar();
      if (p.NumPaginas() != Paginas()) state.SkipWithError("unexpected page count");
      ExportarPDFInforme(p, fichero);
    });
  }
  if (PaginasPDF(fichero) != Paginas()) fallos << QString("engine: %1 pages in the PDF").arg(PaginasPDF(fichero));
  QStringList impresos, esperados;
  for (const auto& pag : p.paginas)
    for (const auto& e : pag.elementos) impresos << e.texto;
  for (int id = 0; id < Paginas() * kFilasPorPagina; ++id) esperados << TextoNombre(id) << TextoImporte(id);
  for (qsizetype i = 0; i < std::max(esperados.size(), impresos.size()); ++i)
    if (impresos.value(i) != esperados.value(i)) {
      fallos << QString("engine: text %1 printed \"%2\", drawn \"%3\"").arg(i + 1).arg(impresos.value(i), esperados.value(i));
      break;
    }
}

void BM_QPainterDirecto(benchmark::State& state) {
  QTemporaryDir dir;
  const QString fichero = dir.filePath("crudo.pdf");
  for (auto _ : state) {
    Mejor(tCrudo, [&] {
      QPdfWriter pdf(fichero);
      pdf.setResolution(300);
      pdf.setPageSize(QPageSize(QPageSize::A4));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter p(&pdf);
      const double esc = pdf.width() / 210.0;
      p.scale(esc / 100, esc / 100);  // hundredths of a millimetre, as the engine draws text
      QFont f = FuenteInforme("Arial");
      f.setPixelSize(qRound(10 / 72.0 * 25.4 * 100));
      p.setFont(f);
      int id = 0;
      for (int pag = 0; pag < Paginas(); ++pag) {
        if (pag) pdf.newPage();
        for (int fila = 0; fila < kFilasPorPagina; ++fila, ++id) {
          const double y = 10 + fila * 27;
          p.drawText(QRectF(10 * 100, y * 100, 120 * 100, 5 * 100), Qt::AlignLeft | Qt::TextWordWrap, TextoNombre(id));
          p.drawText(QRectF(160 * 100, y * 100, 40 * 100, 5 * 100), Qt::AlignRight | Qt::TextWordWrap, TextoImporte(id));
        }
      }
    });
  }
  if (PaginasPDF(fichero) != Paginas()) fallos << QString("direct: %1 pages in the PDF").arg(PaginasPDF(fichero));
}

BENCHMARK(BM_QPainterDirecto)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Motor)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (tCrudo > 0 && tMotor > 0) ImprimirRatio("engine / direct drawing, long report to PDF", tMotor / tCrudo, 2);
  for (const QString& f : fallos) std::printf("error: %s\n", qPrintable(f));
  return fallos.isEmpty() ? 0 : 1;
}
