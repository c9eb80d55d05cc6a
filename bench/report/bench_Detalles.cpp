// Master rows with three detail rows each, prepared and exported to PDF, against drawing the
// same texts straight to a QPdfWriter; at 10,000 and 100,000 masters, so the cost per row can be
// compared between the two sizes (a detail walk per master row would make it grow).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "dataset/Money.h"
#include "report/Export.h"
#include "report/Report.h"

namespace {

constexpr int kDetallesPorMaestro = 3;
constexpr double kAltoMaestro = 6, kAltoDetalle = 5, kMargen = 10;

struct Datos {
  TfrxMemoryDataSource ventas{"fdsReport", {"VTA_ID", "CLIENTE", "IMPORTE"}};
  TfrxMemoryDataSource lineas{"fdsLineas", {"VTA_ID", "PRODUCTO", "PVP"}};
  explicit Datos(int maestros) {
    for (int i = 0; i < maestros; ++i) {
      ventas.Agregar({i, QString("Cliente %1").arg(i), QVariant::fromValue(Money::FromRaw(qint64(i) * 1250))});
      for (int j = 0; j < kDetallesPorMaestro; ++j)
        lineas.Agregar({i, QString("Producto %1-%2").arg(i).arg(j), QVariant::fromValue(Money::FromRaw(j * 30000 + 5000))});
    }
  }
};

QByteArray Plantilla() {
  return R"(<report version="1" name="Ventas" dataset="fdsReport">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <band type="MasterData" name="Venta" height="6" dataset="fdsReport">
    <text name="Cliente" x="0" y="0" width="120" height="5">[VTA_ID] [CLIENTE]</text>
    <text name="Importe" x="150" y="0" width="40" height="5" halign="right" format="#,##0.00">[IMPORTE]</text>
  </band>
  <band type="DetailData" name="Linea" height="5" dataset="fdsLineas" masterField="VTA_ID" detailField="VTA_ID">
    <text name="Producto" x="10" y="0" width="110" height="5">[PRODUCTO]</text>
    <text name="Pvp" x="150" y="0" width="40" height="5" halign="right" format="#,##0.00">[PVP]</text>
  </band>
</report>)";
}

void Motor(benchmark::State& state, int maestros) {
  Datos datos(maestros);
  QTemporaryDir dir;
  for (auto _ : state) {
    TfrxReport r;
    r.plantilla.CargarDeTexto(Plantilla(), "Ventas.frf");
    r.RegistrarDatos(&datos.ventas);
    r.RegistrarDatos(&datos.lineas);
    const TfrxPreparedReport p = r.Preparar();
    QString error;
    if (!ExportarPDFInforme(p, dir.filePath("motor.pdf"), &error)) state.SkipWithError(qPrintable(error));
  }
}

// The same texts at the same places, laid out by hand.
void Directo(benchmark::State& state, int maestros) {
  QTemporaryDir dir;
  for (auto _ : state) {
    QPdfWriter pdf(dir.filePath("directo.pdf"));
    pdf.setResolution(1200);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    const double esc = pdf.width() / 210.0;
    p.scale(esc / 100, esc / 100);  // hundredths of a millimetre, as the engine draws text
    QFont f("Arial");
    f.setPixelSize(qRound(10 / 72.0 * 25.4 * 100));
    p.setFont(f);
    const double alto = kAltoMaestro + kDetallesPorMaestro * kAltoDetalle;
    double y = kMargen;
    auto texto = [&](double x, double yy, double ancho, const QString& s, bool derecha) {
      const double w = derecha ? p.fontMetrics().horizontalAdvance(s) / 100.0 : 0;
      p.drawText(QPointF((x + (derecha ? ancho - w : 0)) * 100, (yy + 3.2) * 100), s);
    };
    for (int i = 0; i < maestros; ++i) {
      if (y + alto > 297 - kMargen) {
        pdf.newPage();
        y = kMargen;
      }
      texto(kMargen, y, 120, QString("%1 Cliente %1").arg(i), false);
      texto(kMargen + 150, y, 40, Money::FromRaw(qint64(i) * 1250).ToString(2, ','), true);
      y += kAltoMaestro;
      for (int j = 0; j < kDetallesPorMaestro; ++j, y += kAltoDetalle) {
        texto(kMargen + 10, y, 110, QString("Producto %1-%2").arg(i).arg(j), false);
        texto(kMargen + 150, y, 40, Money::FromRaw(j * 30000 + 5000).ToString(2, ','), true);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  for (int n : {10000, 100000}) {
    const std::string s = std::to_string(n);
    benchmark::RegisterBenchmark(("Directo_" + s).c_str(), Directo, n)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Motor_" + s).c_str(), Motor, n)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  const double r10 = rep.Ratio("Motor_10000", "Directo_10000"), r100 = rep.Ratio("Motor_100000", "Directo_100000");
  ImprimirRatio("engine / direct, 10000 masters", r10, 2);
  ImprimirRatio("engine / direct, 100000 masters", r100, 2);
  // Time per master row at 100,000 against at 10,000: about 1 when the cost per row is flat.
  ImprimirRatio("engine per row, 100000 / 10000", rep.Ratio("Motor_100000", "Motor_10000") / 10, 1.25);
  return 0;
}
