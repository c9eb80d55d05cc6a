// Creating the data module (connect, settings row, every cached lookup) against running the
// same queries raw through the driver on the same database. Prints the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>

#include "Version.h"
#include "dataset/ClientDataSet.h"
#include "frame/Conexion.h"
#include "frame/CrearBBDD.h"
#include "frame/Data.h"
#include "frame/Globales.h"
#include "frame/IniFile.h"
#include "frame/Rutines.h"

namespace {
struct TSilencio : TRespondedor {
  Respuesta Responder(TipoMensaje, const QString&) override { return Respuesta::No; }
  int Dialogo(QDialog*) override { return 0; }
};
QTemporaryDir* g_dir = nullptr;
QStringList g_sql;

void PrepararVersion() {
  VersionMayor = LENTORA_VERSION_MAJOR;
  VersionMenor = LENTORA_VERSION_MINOR;
  VersionRevision = LENTORA_VERSION_PATCH;
}

void BM_CrearDataModule(benchmark::State& state) {
  for (auto _ : state) {
    PrepararVersion();
    TdmData d;
    d.SetCarpetaPrograma(g_dir->path() + '/');
    if (!d.DataModuleCreate({"Lentora"})) state.SkipWithError("start failed");
    if (g_sql.isEmpty())
      for (const QString& n : d.NombresLookups())
        if (TClientDataSet* ds = d.Lookup(n); ds && !ds->CommandText().isEmpty()) g_sql << ds->CommandText();
  }
}

void BM_ConsultasCrudas(benchmark::State& state) {
  TIniFile ini(g_dir->path() + "/Lentora.ini");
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
  QTemporaryDir dir;
  g_dir = &dir;
  TOpcionesCreacion o;
  o.database = dir.filePath("Optica.fdb");
  o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
  o.passwordAdministrador = "bench";
  QString error;
  if (!CrearBaseDatos(o, &error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  TIniFile(dir.filePath("Lentora.ini")).WriteString("Conexion", "Database", o.database);
  TSilencio silencio;
  InstalarRespondedor(&silencio);

  benchmark::Initialize(&argc, argv);
  auto* a = benchmark::RegisterBenchmark("CrearDataModule", BM_CrearDataModule)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  auto* b = benchmark::RegisterBenchmark("ConsultasCrudas", BM_ConsultasCrudas)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  (void)a; (void)b;
  struct Reporter : benchmark::ConsoleReporter {
    double modulo = 0, crudo = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const auto& r : runs) {
        if (r.benchmark_name().rfind("CrearDataModule", 0) == 0) modulo = r.GetAdjustedRealTime();
        if (r.benchmark_name().rfind("ConsultasCrudas", 0) == 0) crudo = r.GetAdjustedRealTime();
      }
      ConsoleReporter::ReportRuns(runs);
    }
  } rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  if (rep.crudo > 0) std::printf("ratio CrearDataModule / raw queries: %.2f\n", rep.modulo / rep.crudo);
  return 0;
}
