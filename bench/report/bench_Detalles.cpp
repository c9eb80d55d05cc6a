// Master rows with three detail rows each, prepared and exported to PDF, against drawing the
// same rows straight to a QPdfWriter: read from the same sources, turned into the same texts,
// drawn in the same face at the same size and resolution, a page break wherever a band would
// cross the bottom margin. At 10,000 and 100,000 masters, so that the cost per row can be
// compared between the two sizes: it must stay flat. Each size runs in a few rounds, the two sides
// next to each other in time, and each side keeps its best time (the machine may be shared).
// After the first round's timing both PDFs are checked to hold the expected pages, and the
// engine's pages the very texts the direct drawing drew.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/report/PaginasPdf.h"
#include "bench/support/Medidas.h"
#include "dataset/Money.h"
#include "report/Export.h"
#include "report/Fuentes.h"
#include "report/Report.h"

namespace {

constexpr int kDetallesPorMaestro = 3;
constexpr double kAltoMaestro = 6, kAltoDetalle = 5, kMargen = 10, kAltoPagina = 297;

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

Datos& DatosDe(int maestros) {
  static std::map<int, std::unique_ptr<Datos>> hechos;
  auto& d = hechos[maestros];
  if (!d) d = std::make_unique<Datos>(maestros);
  return *d;
}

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

// "#,##0.00" of a money value written by hand: cents rounded half away from zero, thousands
// grouped with points.
QString Importe(const QVariant& v) {
  const qint64 raw = v.value<Money>().Raw();
  const qint64 c = ((raw < 0 ? -raw : raw) + 50) / 100;
  QString enteros = QString::number(c / 100);
  for (int i = int(enteros.size()) - 3; i > 0; i -= 3) enteros.insert(i, '.');
  return (raw < 0 && c ? "-" : "") + enteros + ',' + QString::number(c % 100).rightJustified(2, '0');
}

// The rows walked as a program of its own would: masters in order, each with the detail rows
// that follow it in the detail source (both sorted by sale). `texto(y, x, ancho, s, derecha)`
// gets each text at its place; `pagina()` is called when a band would cross the bottom margin.
template <class Texto, class Pagina>
void Recorrer(Datos& d, Texto&& texto, Pagina&& pagina) {
  double y = kMargen;
  auto banda = [&](double alto) {
    if (y + alto > kAltoPagina - kMargen + 1e-6) {
      pagina();
      y = kMargen;
    }
  };
  d.lineas.First();
  for (d.ventas.First(); !d.ventas.Eof(); d.ventas.Next()) {
    const QVariant id = d.ventas.Valor("VTA_ID");
    banda(kAltoMaestro);
    texto(y, kMargen, 120, id.toString() + ' ' + d.ventas.Valor("CLIENTE").toString(), false);
    texto(y, kMargen + 150, 40, Importe(d.ventas.Valor("IMPORTE")), true);
    y += kAltoMaestro;
    for (; !d.lineas.Eof() && d.lineas.Valor("VTA_ID") == id; d.lineas.Next()) {
      banda(kAltoDetalle);
      texto(y, kMargen + 10, 110, d.lineas.Valor("PRODUCTO").toString(), false);
      texto(y, kMargen + 150, 40, Importe(d.lineas.Valor("PVP")), true);
      y += kAltoDetalle;
    }
  }
}

// What the checks after the timing found wrong; main fails when there is anything.
QStringList fallos;
std::map<std::string, int> paginas;  // pages found in each benchmark's PDF

void Motor(benchmark::State& state, int maestros) {
  Datos& datos = DatosDe(maestros);
  QTemporaryDir dir;
  const QString fichero = dir.filePath("motor.pdf");
  TfrxPreparedReport p;
  for (auto _ : state) {
    TfrxReport r;
    r.plantilla.CargarDeTexto(Plantilla(), "Ventas.frf");
    r.RegistrarDatos(&datos.ventas);
    r.RegistrarDatos(&datos.lineas);
    p = r.Preparar();
    QString error;
    if (!ExportarPDFInforme(p, fichero, &error)) state.SkipWithError(qPrintable(error));
  }
  // Untimed: the pages hold, in print order, the texts the direct drawing draws.
  const QString nombre = QString("Motor_%1").arg(maestros);
  if (paginas.count(nombre.toStdString())) return;  // checked in an earlier round
  const int enPdf = paginas[nombre.toStdString()] = PaginasPDF(fichero);
  QStringList esperados, impresos;
  Recorrer(datos, [&](double, double, double, const QString& s, bool) { esperados << s; }, [] {});
  for (const auto& pag : p.paginas)
    for (const auto& e : pag.elementos) impresos << e.texto;
  for (qsizetype i = 0; i < std::max(esperados.size(), impresos.size()); ++i)
    if (impresos.value(i) != esperados.value(i)) {
      fallos << QString("%1: text %2 printed \"%3\", drawn \"%4\"").arg(nombre).arg(i + 1).arg(impresos.value(i), esperados.value(i));
      break;
    }
  if (p.NumPaginas() != enPdf) fallos << QString("%1: %2 pages prepared, %3 in the PDF").arg(nombre).arg(p.NumPaginas()).arg(enPdf);
}

void Directo(benchmark::State& state, int maestros) {
  Datos& datos = DatosDe(maestros);
  QTemporaryDir dir;
  const QString fichero = dir.filePath("directo.pdf");
  int hechas = 0;
  for (auto _ : state) {
    QPdfWriter pdf(fichero);
    pdf.setResolution(300);  // as the export
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    const double esc = pdf.width() / 210.0;
    p.scale(esc / 100, esc / 100);  // hundredths of a millimetre, as the engine draws text
    QFont f = FuenteInforme("Arial");
    f.setPixelSize(qRound(10 / 72.0 * 25.4 * 100));
    p.setFont(f);
    hechas = 1;
    Recorrer(
        datos,
        [&](double y, double x, double ancho, const QString& s, bool derecha) {
          const double w = derecha ? p.fontMetrics().horizontalAdvance(s) / 100.0 : 0;
          p.drawText(QPointF((x + (derecha ? ancho - w : 0)) * 100, (y + 3.2) * 100), s);
        },
        [&] {
          pdf.newPage();
          ++hechas;
        });
  }
  const QString nombre = QString("Directo_%1").arg(maestros);
  if (paginas.count(nombre.toStdString())) return;
  const int enPdf = paginas[nombre.toStdString()] = PaginasPDF(fichero);
  if (enPdf != hechas) fallos << QString("%1: %2 pages drawn, %3 in the PDF").arg(nombre).arg(hechas).arg(enPdf);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int tamanos[] = {10000, 100000};
  for (int n : tamanos) {
    const std::string s = std::to_string(n);
    for (int ronda = 0; ronda < (n > 10000 ? 2 : 3); ++ronda) {
      benchmark::RegisterBenchmark(("Directo_" + s).c_str(), Directo, n)->Iterations(1)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Motor_" + s).c_str(), Motor, n)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  for (int n : tamanos) {
    // 13 masters with their lines fill a page: (297 - 20) / (6 + 3 * 5) mm.
    const int esperadas = (n + 12) / 13;
    for (const QString& b : {QString("Directo_%1").arg(n), QString("Motor_%1").arg(n)}) {
      const auto it = paginas.find(b.toStdString());
      if (it != paginas.end() && it->second != esperadas)
        fallos << QString("%1: %2 pages, not %3").arg(b).arg(it->second).arg(esperadas);
    }
  }
  const double r10 = rep.Ratio("Motor_10000", "Directo_10000"), r100 = rep.Ratio("Motor_100000", "Directo_100000");
  ImprimirRatio("engine / direct, 10000 masters", r10, 2);
  ImprimirRatio("engine / direct, 100000 masters", r100, 2);
  // Time per master row at 100,000 against at 10,000: about 1 when the cost per row is flat.
  ImprimirRatio("engine per row, 100000 / 10000", rep.Ratio("Motor_100000", "Motor_10000") / 10, 1.3);
  for (const QString& f : fallos) std::printf("error: %s\n", qPrintable(f));
  return fallos.isEmpty() ? 0 : 1;
}
