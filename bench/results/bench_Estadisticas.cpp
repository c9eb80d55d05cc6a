// The sales statistics over a year of a busy shop: 200,000 sales of three lines in two shops
// and six sellers. "CX_Estadistica" for two years of one shop, and the seller's days of one
// month, each against the bare grouped sum of the same lines (by month, by day). Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "frame/data/Data.h"
#include "results/core/Estadisticas_Consultas.h"

namespace {
// Times two statistics queries, each paired with a bare grouped sum over the same sale lines, and
// prints one ratio per pair. Llenar writes the sales and refreshes two indexes before any timing.
// The four timed functions prepare their SQL once and pass it to Leer on every iteration; the two
// bare ones share the sums built by Lineas. Shop, seller and dates are repeated within a pair, so
// a change to one side has to be made in the other.
constexpr int kVentas = 200000;

void Fallo(const QSqlQuery& q) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); }

// Written by the server in one block: the rows, not the round trips, are what is measured.
void Llenar(QSqlDatabase db) {
  QSqlQuery q(db);
  // Shop follows I % 2, seller I % 6 and discount I % 3, so a seller stays in one shop with one
  // discount: seller 2 has I = 1, 7, 13..., which is shop 2 and discount 5. The collection date
  // equals the sale date.
  if (!q.exec(QStringLiteral(
          "EXECUTE BLOCK AS "
          "DECLARE I INTEGER = 0; DECLARE D DATE; "
          "BEGIN "
          "  WHILE (I < %1) DO BEGIN "
          "    D = DATEADD(MOD(I * 365 / %1, 365) DAY TO DATE '2025-01-01'); "
          "    INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_EPL_ID, VTA_VTP_ID, VTA_FECHA, VTA_FECHA_COBRO, VTA_VENTA, VTA_DTO, "
          "      VTA_IMPORTE_TOTAL) VALUES (:I + 1, 1 + MOD(:I, 2), 1 + MOD(:I, 6), 4, :D, :D, 1, MOD(:I, 3) * 5, 0); "
          "    INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_PVO, "
          "      VPR_IMPORTE_TOTAL, VPR_PRG_ID) VALUES (:I * 3 + 1, 1 + MOD(:I, 2), :I + 1, 1, 120, 0, 21, 50, 120, 1); "
          "    INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_PVO, "
          "      VPR_IMPORTE_TOTAL, VPR_PRG_ID) VALUES (:I * 3 + 2, 1 + MOD(:I, 2), :I + 1, 2, 45.5, 10, 21, 20, 81.9, 2); "
          "    INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_PVO, "
          "      VPR_IMPORTE_TOTAL, VPR_PRG_ID) VALUES (:I * 3 + 3, 1 + MOD(:I, 2), :I + 1, 1, 9.95, 0, 21, 3.1, 9.95, 5); "
          "    I = I + 1; "
          "  END "
          "END")
                  .arg(kVentas)))
    Fallo(q);
  // Firebird does not update an index's selectivity as rows go in. Without this the optimizer
  // would choose its plans by the figures from before the filling.
  q.exec(QStringLiteral("SET STATISTICS INDEX IX_VTA_FECHA"));
  q.exec(QStringLiteral("SET STATISTICS INDEX IX_VPR_VTA"));
}

// Runs a query already prepared and bound, and reads it to the end so that fetching is timed too.
// finish closes the cursor, leaving the query ready for the next pass. A failed execution is
// printed and gives 0 rows.
int Leer(QSqlQuery& q) {
  if (!q.exec()) Fallo(q);
  int filas = 0;
  while (q.next()) ++filas;
  q.finish();
  return filas;
}

void BM_Estadistica(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // Two periods of a year each, for shop 1. Llenar dates its sales in 2025 only, so the 2024
  // period finds none of them.
  q.prepare("select * from \"CX_Estadistica\"('2024-01-01', '2024-12-31', '2025-01-01', '2025-12-31', 1, "
            "null, null, null, null, null, null)");
  for (auto _ : state) benchmark::DoNotOptimize(Leer(q));
}

// Returns the end of a select list together with FROM and WHERE. Callers put their grouping
// columns before it and more conditions after it, using the aliases V and P. It ends in a space,
// which is why they can write %1AND.
QString Lineas() {
  return QStringLiteral("SUM(P.VPR_UNIDADES), SUM(%1), SUM(%2), SUM(%3), SUM(P.VPR_IMPORTE_TOTAL) "
                        "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VENTA = 1 ")
      .arg(Estadisticas::SqlLineaPvp(), Estadisticas::SqlLineaPvo(), Estadisticas::SqlLineaDescuento());
}

// The two years of one shop, grouped by month straight from the lines.
void BM_SumaMeses(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // One range covers both periods of the procedure, and year and month are grouped together so
  // that equal months of different years stay apart.
  q.prepare(QStringLiteral("SELECT EXTRACT(YEAR FROM V.VTA_FECHA), EXTRACT(MONTH FROM V.VTA_FECHA), %1"
                           "AND V.VTA_FECHA BETWEEN '2024-01-01' AND '2025-12-31' AND V.ID_EMPRESA = 1 GROUP BY 1, 2")
                .arg(Lineas()));
  for (auto _ : state) benchmark::DoNotOptimize(Leer(q));
}

void BM_Vendedor(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(Estadisticas::SqlEstadisticaVendedor(false));
  for (auto _ : state) {
    // Seller 2 in March 2025, as in BM_SumaDias: about 91 sales a day, some 2,800 in the month.
    q.bindValue(":DESDE", QDate(2025, 3, 1));
    q.bindValue(":HASTA", QDate(2025, 3, 31));
    q.bindValue(":EMP_ID", -1);
    q.bindValue(":EPL_ID", 2);
    benchmark::DoNotOptimize(Leer(q));
  }
}

// The same seller's month grouped by day.
void BM_SumaDias(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // BETWEEN includes both ends, and Llenar stores plain dates, so the sales of 31 March are
  // counted.
  q.prepare(QStringLiteral("SELECT V.VTA_FECHA, %1AND V.VTA_FECHA BETWEEN '2025-03-01' AND '2025-03-31' AND V.VTA_EPL_ID = 2 "
                           "GROUP BY 1 ORDER BY 1")
                .arg(Lineas()));
  for (auto _ : state) benchmark::DoNotOptimize(Leer(q));
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  // Needs the started session, and comes before the benchmarks because they only read.
  Llenar(sesion.Data().Cn());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Estadistica_DosAnos", BM_Estadistica)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("SumaAgrupada_Meses", BM_SumaMeses)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Vendedor_Mes", BM_Vendedor)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("SumaAgrupada_Dias", BM_SumaDias)->Unit(benchmark::kMillisecond)->Iterations(5);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Each ratio divides a query by its own bare sum: the years by the months, the seller by the
  // days.
  ImprimirRatio("CX_Estadistica of two years over 200,000 sales of three lines / bare grouped sum by month",
                rep.Ratio("Estadistica_DosAnos", "SumaAgrupada_Meses"), 2);
  ImprimirRatio("Seller's days of one month / bare grouped sum by day", rep.Ratio("Vendedor_Mes", "SumaAgrupada_Dias"), 2);
  return 0;
}
