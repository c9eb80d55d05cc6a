// Creating the data module (connect, settings row, every cached lookup) against running the
// same queries raw through the driver on the same database. Prints the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "dataset/ClientDataSet.h"
#include "frame/data/Conexion.h"
#include "frame/data/Data.h"
#include "frame/data/IniFile.h"

namespace {
TSesionBench* g_sesion = nullptr;
QStringList g_sql;

void BM_CrearDataModule(benchmark::State& state) {
  for (auto _ : state) {
    TdmData d;
    d.SetCarpetaPrograma(g_sesion->Carpeta());
    if (!d.DataModuleCreate({"Lentora"})) state.SkipWithError("start failed");
    if (g_sql.isEmpty())
      for (const QString& n : d.NombresLookups())
        if (TClientDataSet* ds = d.Lookup(n); ds && !ds->CommandText().isEmpty()) g_sql << ds->CommandText();
  }
}

void BM_ConsultasCrudas(benchmark::State& state) {
  TIniFile ini(g_sesion->Carpeta() + "Lentora.ini");
  for (auto _ : state) {
    TParametrosConexion p = LeerParametrosConexion(ini);
    p.rol = "APLICACION";
    QString error;
    AbrirConexion("crudo", p, &error);
    {
      QSqlDatabase cn = QSqlDatabase::database("crudo", false);
      for (const QString& sql : g_sql) {
        QSqlQuery q(cn);
        q.setForwardOnly(true);
        q.exec(sql);
        const int n = q.record().count();
        while (q.next())
          for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
      }
      cn.close();
    }
    QSqlDatabase::removeDatabase("crudo");
  }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  g_sesion = &sesion;
  QString error;
  if (!sesion.CrearBase(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("CrearDataModule", BM_CrearDataModule)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("ConsultasCrudas", BM_ConsultasCrudas)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("ratio CrearDataModule / raw queries: %.2f\n", rep.Ratio("CrearDataModule", "ConsultasCrudas"));
  return 0;
}
