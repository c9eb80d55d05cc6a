// Preparing and exporting a long report to PDF, against drawing the same texts with QPainter
// straight to a QPdfWriter. Prints the ratio.
// Pages: LENTORA_BENCH_PAGINAS (default 1000).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "report/Export.h"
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

double Segundos(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double tMotor = 0, tCrudo = 0;

void BM_Motor(benchmark::State& state) {
  TfrxMemoryDataSource datos("fdsReport", {"ID", "NOMBRE", "IMPORTE"});
  for (int i = 0; i < Paginas() * kFilasPorPagina; ++i) datos.Agregar({i, QString("Cliente %1").arg(i), i * 1.5});
  QTemporaryDir dir;
  for (auto _ : state) {
    tMotor = Segundos([&] {
      TfrxReport r;
      r.plantilla = Plantilla();
      r.RegistrarDatos(&datos);
      const auto p = r.Preparar();
      if (p.NumPaginas() != Paginas()) state.SkipWithError("unexpected page count");
      ExportarPDFInforme(p, dir.filePath("motor.pdf"));
    });
  }
}

void BM_QPainterDirecto(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    tCrudo = Segundos([&] {
      QPdfWriter pdf(dir.filePath("crudo.pdf"));
      pdf.setResolution(300);
      pdf.setPageSize(QPageSize(QPageSize::A4));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter p(&pdf);
      const double esc = pdf.width() / 210.0;
      p.scale(esc, esc);
      QFont f("Arial");
      f.setPointSizeF(10 * 25.4 / pdf.logicalDpiY());
      p.setFont(f);
      int id = 0;
      for (int pag = 0; pag < Paginas(); ++pag) {
        if (pag) pdf.newPage();
        for (int fila = 0; fila < kFilasPorPagina; ++fila, ++id) {
          const double y = 10 + fila * 27;
          p.drawText(QRectF(10, y, 120, 5), Qt::AlignLeft | Qt::TextWordWrap, QString("%1 Cliente %1").arg(id));
          p.drawText(QRectF(160, y, 40, 5), Qt::AlignRight | Qt::TextWordWrap,
                     QString::number(id * 1.5, 'f', 2).replace('.', ','));
        }
      }
    });
  }
}

BENCHMARK(BM_QPainterDirecto)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Motor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (tCrudo > 0 && tMotor > 0) ImprimirRatio("engine / direct drawing, long report to PDF", tMotor / tCrudo, 2);
  return 0;
}
