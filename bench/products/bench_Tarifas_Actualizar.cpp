// The price-list import of a file holding 50,000 lens price rows of one enabled supplier,
// against a raw copy of the same rows (read them, insert them with one prepared statement in
// one transaction). Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "frame/data/Conexion.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/IniFile.h"
#include "products/Tarifas_Actualizar.h"

namespace {
constexpr int kFilas = 50000;
// Default-constructed, so neither handle is usable until main assigns it an open named connection.
// Both benchmark functions rely on that having happened.
QSqlDatabase origen, destino;

// Ends the process instead of returning, so callers go straight on after a check without an error
// path of their own.
void Fallo(const char* que, const QSqlError& e) {
  std::fprintf(stderr, "%s: %s\n", que, qPrintable(e.text()));
  std::exit(1);
}

// Construction, header reading and copying are all inside the timed part. A failure ends the
// process, so no ratio is printed from an import that did not finish.
void BM_Importacion(benchmark::State& state) {
  for (auto _ : state) {
    TImportacionTarifas imp(origen, destino);
    QString error;
    if (!imp.LeerCabecera(&error) || !imp.Copiar(&error)) {
      std::fprintf(stderr, "import: %s\n", qPrintable(error));
      std::exit(1);
    }
  }
}

void BM_CopiaBruta(benchmark::State& state) {
  for (auto _ : state) {
    // Each round copies the same IDs, so rows left by an earlier round are removed first, off the
    // clock. The inner block destroys the delete query before timing resumes.
    state.PauseTiming();
    {
      QSqlQuery borrar(destino);
      if (!borrar.exec("delete from PR_CRIS_TARIFA")) Fallo("delete", borrar.lastError());
    }
    state.ResumeTiming();
    // Without an explicit transaction, each of the 50,000 inserts would be committed on its own.
    destino.transaction();
    QSqlQuery q(origen);
    // This has to be set before exec to take effect. It spares the query from caching rows that
    // are read just once.
    q.setForwardOnly(true);
    // Fetches numeric columns in a form that keeps their exact decimals instead of passing them
    // through double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec("select ID, TCT_MAR_ID, TCT_TRA_ID, TCT_CIL_DESDE, TCT_CIL_HASTA, TCT_ESF_DESDE, TCT_ESF_HASTA, TCT_ADI_DESDE, "
                "TCT_ADI_HASTA, TCT_DIA_DESDE, TCT_DIA_HASTA, TCT_PVO, TCT_PVP, TCT_IVA, TCT_GRUPO, TCT_GRUPO_COL, "
                "TCT_GRUPO_FILA from TA_CRIS_TARIFA order by ID"))
      Fallo("select", q.lastError());
    QSqlQuery ins(destino);
    // The 17 columns are in the same order as in the select above, so one index serves both for
    // reading and for binding. A column added to one list must be added at the same place in the
    // other, and the loop bound raised.
    ins.prepare("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
                "TAR_ESF_HASTA, TAR_ADI_DESDE, TAR_ADI_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP, TAR_IVA, "
                "TAR_GRUPO, TAR_GRUPO_COL, TAR_GRUPO_FILA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (q.next()) {
      for (int c = 0; c < 17; ++c) ins.bindValue(c, q.value(c));
      if (!ins.exec()) Fallo("insert", ins.lastError());
    }
    destino.commit();
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin while being constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  const TParametrosConexion principal = LeerParametrosConexion(TIniFile(sesion.Carpeta() + "Lentora.ini"));
  const QString fichero = principal.ConFicheroHermano("TARIFAS.DAT").database;
  if (!CrearTarifasVacias(fichero, "SYSDBA", "", LENTORA_SOURCE_DIR "/schema_tarifas", &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  // Both connections start from the main parameters: the source changes only the database file,
  // the destination only the role.
  TParametrosConexion p = principal;
  p.database = fichero;
  TParametrosConexion d = principal;
  d.rol = QString::fromLatin1(TfrmTarifas_Actualizar::RolActualizacion);
  if (!AbrirConexion("bench_origen", p, &error) || !AbrirConexion("bench_destino", d, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  // A QSqlDatabase copy refers to the same named connection, so these assignments hand the opened
  // connections to the benchmarks.
  origen = QSqlDatabase::database("bench_origen");
  destino = QSqlDatabase::database("bench_destino");
  {
    QSqlQuery q(sesion.Data().Cn());
    // An update creates nothing, so supplier 100 must already be in the session's database. It is
    // the same ID that the price-list rows use below.
    if (!q.exec("update PR_PROVEEDORES set PRV_ACTUALIZAR_TARIFA = 1 where ID = 100")) Fallo("supplier", q.lastError());
  }
  {
    origen.transaction();
    QSqlQuery q(origen);
    q.exec("update AX_CONFIG set CFG_FECHA_DISTRIBUCION = '2024-03-01 10:00:00'");
    // No row affected means the configuration table is still empty, so the date is inserted
    // instead.
    if (q.numRowsAffected() == 0) q.exec("insert into AX_CONFIG (CFG_ID, CFG_FECHA_DISTRIBUCION) values (1, '2024-03-01 10:00:00')");
    q.exec("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_TARIFA_EN_POSITIVO) values (100, 'Indo', 'Indo SA', 0)");
    q.exec("insert into TA_CRIS_MARCAS (MAR_ID, MAR_PRV_ID, MAR_DESCRIPCION, MAR_PRODUCTO, MAR_INDICE) values (7001, 100, 'Indo 1.5', 'I15', 1.5)");
    if (!q.prepare("insert into TA_CRIS_TARIFA (ID, TCT_MAR_ID, TCT_TRA_ID, TCT_CIL_DESDE, TCT_CIL_HASTA, TCT_ESF_DESDE, "
                   "TCT_ESF_HASTA, TCT_ADI_DESDE, TCT_ADI_HASTA, TCT_DIA_DESDE, TCT_DIA_HASTA, TCT_PVO, TCT_PVP, TCT_IVA, "
                   "TCT_GRUPO, TCT_GRUPO_COL, TCT_GRUPO_FILA) values (?, 7001, ?, ?, ?, ?, ?, 0, 3.5, '65', '70', ?, ?, 21, ?, ?, ?)"))
      Fallo("prepare", q.lastError());
    for (int i = 1; i <= kFilas; ++i) {
      // The order follows the 11 placeholders. For i = 50: transaction column 1, cylinder -1.25 at
      // both ends, sphere -4 to -3.01, prices 10 and 70, group 2, column 5, row 2.
      const QVariantList v = {i, i % 7, -0.25 * (i % 9), -0.25 * (i % 9), -6 + (i % 12), -5.01 + (i % 12),
                              10 + i % 50, 20 + i % 90, i % 4, i % 9, i % 12};
      for (int k = 0; k < v.size(); ++k) q.bindValue(k, v[k]);
      if (!q.exec()) Fallo("rows", q.lastError());
    }
    // Committed before any benchmark runs, so that loading the rows is not part of a measurement.
    origen.commit();
  }

  benchmark::Initialize(&argc, argv);
  // Each three times, alternating; the best time of each counts.
  for (int i = 0; i < 3; ++i) {
    // One iteration per registration makes each registration a single complete pass.
    benchmark::RegisterBenchmark("CopiaBruta_50000", BM_CopiaBruta)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Importacion_50000", BM_Importacion)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("ratio price-list import / raw copy of the same rows: %.2f\n", rep.Ratio("Importacion_50000", "CopiaBruta_50000"));
  // The handles are globals that outlive main's locals, so the connections are closed here while
  // the application object still exists.
  origen.close();
  destino.close();
  return 0;
}
