// Creating the data module (connect, settings row, every cached lookup) against running the
// same queries raw through the driver on the same database, first on a new (empty) file, then
// with many customers (LENTORA_BENCH_CLIENTES, default 200,000, one corporate in a thousand):
// the start must not grow with the customers. Prints the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "bench/support/ClientesBench.h"
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "dataset/ClientDataSet.h"
#include "frame/data/Conexion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"

namespace {
TSesionBench* g_sesion = nullptr;
// The SQL of the lookups, collected by the first BM_CrearDataModule and read by
// BM_ConsultasCrudas. With an empty list the raw side would time little more than connecting.
QStringList g_sql;

// Each round creates, starts and destroys a whole module, so connecting is part of the figure, as
// it is on the raw side.
void BM_CrearDataModule(benchmark::State& state) {
  for (auto _ : state) {
    TdmData d;
    d.SetCarpetaPrograma(g_sesion->Carpeta());
    if (!d.DataModuleCreate({"Lentora"})) state.SkipWithError("start failed");
    // Runs while d is alive, and stops once the list has entries. Lookups that are null or have no
    // command text are passed over.
    if (g_sql.isEmpty())
      for (const QString& n : d.NombresLookups())
        if (TClientDataSet* ds = d.Lookup(n); ds && !ds->CommandText().isEmpty()) g_sql << ds->CommandText();
  }
}

// Opens the connection "crudo" with the settings of the session's Lentora.ini and the role
// APLICACION. A failure is printed and the handle is returned all the same; the false keeps
// database() from trying to open it again.
QSqlDatabase AbrirCruda() {
  TParametrosConexion p = LeerParametrosConexion(TIniFile(g_sesion->Carpeta() + "Lentora.ini"));
  p.rol = "APLICACION";
  QString error;
  if (!AbrirConexion("crudo", p, &error)) std::fprintf(stderr, "%s\n", qPrintable(error));
  return QSqlDatabase::database("crudo", false);
}

void BM_ConsultasCrudas(benchmark::State& state) {
  for (auto _ : state) {
    {
      QSqlDatabase cn = AbrirCruda();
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
    // The inner block has ended by now, so cn and the queries are gone. Qt warns and breaks
    // remaining queries if a connection is removed while in use.
    QSqlDatabase::removeDatabase("crudo");
  }
}

// The module goes first because its run fills g_sql for the raw queries.
void Registrar(const char* crear, const char* crudas) {
  benchmark::RegisterBenchmark(crear, BM_CrearDataModule)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark(crudas, BM_ConsultasCrudas)->Unit(benchmark::kMillisecond)->MinTime(1.0);
}
}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when the QApplication is built, so this has to come before it. No
  // display is needed then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  g_sesion = &sesion;
  QString error;
  if (!sesion.CrearBase(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  const int filas = TClientesBench::FilasPedidas();

  benchmark::Initialize(&argc, argv);
  TReporterRatios rep;
  Registrar("CrearDataModuleVacia", "ConsultasCrudasVacia");
  benchmark::RunSpecifiedBenchmarks(&rep);

  // The shop the start chose is the one the customers belong to.
  bool lleno = false;
  {
    QSqlDatabase cn = AbrirCruda();
    lleno = TClientesBench::Rellenar(cn, filas, IdOptica);
    cn.close();
  }
  // Frees the name for the AbrirCruda calls of the second run.
  QSqlDatabase::removeDatabase("crudo");
  if (!lleno) { std::fprintf(stderr, "filling the customers failed\n"); return 1; }
  // Otherwise the second run would repeat the empty-file pair over the filled tables and add to
  // its figures.
  benchmark::ClearRegisteredBenchmarks();
  Registrar("CrearDataModuleClientes", "ConsultasCrudasClientes");
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("customers: %d (corporate: %d)\n", filas, filas / TClientesBench::CorporativoCada);
  ImprimirRatio("data module start, empty file / same lookups raw",
                rep.Ratio("CrearDataModuleVacia", "ConsultasCrudasVacia"), 1.5);
  ImprimirRatio("data module start over the customers / same lookups raw",
                rep.Ratio("CrearDataModuleClientes", "ConsultasCrudasClientes"), 1.5);
  // Compares the module with itself, without the raw side: this is the ratio that shows growth
  // with the customers.
  ImprimirRatio("data module start over the customers / on an empty file",
                rep.Ratio("CrearDataModuleClientes", "CrearDataModuleVacia"), 1.5);
  return 0;
}
