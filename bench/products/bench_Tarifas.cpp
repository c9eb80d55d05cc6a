// Pricing 10,000 lenses (own price, maker's range price, supplier surcharge) against running
// only the bare range query raw through the driver for the same lenses (one statement prepared
// once). Both loops check that their lenses arrived. Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "frame/data/Conexion.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "products/Tarifas.h"

namespace {
constexpr int kLentes = 10000;
// Cylinder and sphere of lens i: every one fits exactly one price row of the brand.
double Cilindro(int i) { return -0.25 * (i % 9); }
double Esfera(int i) { return -6 + 0.25 * (i % 48); }

// Lenses that got their row's price and range, and rows the bare query read: each loop checks
// that its lenses arrived.
int preciadas = 0, filasLeidas = 0;

void BM_TarificarLent(benchmark::State& state) {
  Money coste, pvp;
  QVariant rango, diametro;
  preciadas = 0;
  for (auto _ : state)
    for (int i = 0; i < kLentes; ++i) {
      dmTarifas->TarificarLent(9002, QStringLiteral("65"), Cilindro(i), Esfera(i), coste, pvp, rango, diametro, {});
      benchmark::DoNotOptimize(pvp);
      if (coste == Money(10) && !pvp.IsZero() && rango.toLongLong() == 1) ++preciadas;
    }
}

void BM_ConsultaRango(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select * from \"PRD_CRIS_Tarifa\"(?, ?, ?, ?)"));
  // The columns counted once, as a program keeps a prepared statement's description: the
  // driver reads the catalogue each time a result's record is asked for.
  int n = -1;
  filasLeidas = 0;
  for (auto _ : state)
    for (int i = 0; i < kLentes; ++i) {
      q.bindValue(0, 9002);
      q.bindValue(1, QStringLiteral("65"));
      q.bindValue(2, Cilindro(i));
      q.bindValue(3, Esfera(i));
      q.exec();
      if (n < 0) n = q.record().count();
      while (q.next()) {
        ++filasLeidas;
        for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
      }
      q.finish();
    }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  TdmData& data = sesion.Data();
  {
    QSqlQuery q(data.Cn());
    q.exec("update AX_CONFIG set CFG_TARIFICAR_PROPIAS = 1, CFG_TARIFICAR_FABRICANTE = 1");
    q.exec("insert into PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) values (20, 2, 'Monofocal')");
    q.exec("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA) values (9002, 100, 2, 20, 'B')");
    q.exec("insert into PR_PROVEEDORES_REC_DTOS (RDT_ID, RDT_PRV_ID, RDT_PRG_ID, RDT_PRS_ID, RDT_REC_PORCENTAJE, "
           "RDT_REC_FIJO) values (1, 100, 2, 20, 12.5, 2.5)");
    // A brand list: cylinder steps of 0.25 up to -2, spheres in 1-dioptre bands, two diameters.
    q.prepare("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
              "TAR_ESF_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP) values (?, 9002, 1, ?, ?, ?, ?, ?, ?, 10, ?)");
    int id = 0;
    for (const char* d : {"65", "70"})
      for (int c = 0; c < 9; ++c)
        for (int e = -6; e < 6; ++e) {
          const QVariantList v = {++id, -0.25 * c, -0.25 * c, double(e), e + 0.99, d, d, 20 + c + e};
          for (int k = 0; k < v.size(); ++k) q.bindValue(k, v[k]);
          q.exec();
        }
  }
  data.Config().Refrescar();
  TdmTarifas tarifas;

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("TarificarLent_10000", BM_TarificarLent)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("ConsultaRango_10000", BM_ConsultaRango)->Unit(benchmark::kMillisecond)->Iterations(1);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  if (preciadas != kLentes || filasLeidas != kLentes) {
    std::fprintf(stderr, "lenses priced: %d, rows read bare: %d, of %d\n", preciadas, filasLeidas, kLentes);
    return 1;
  }
  ImprimirRatio("TarificarLent of 10,000 lenses / the bare range query of the same lenses",
                rep.Ratio("TarificarLent_10000", "ConsultaRango_10000"), 2);
  return 0;
}
