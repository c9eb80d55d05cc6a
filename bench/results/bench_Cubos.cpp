// The sales cube over a year of a busy shop: 600,000 sale lines (200,000 sales of three lines in
// two shops). Generating the cube (the procedure's rows read into the dataset) and building the
// default pivot (shop and year by month, four measures), against the bare grouped sum of the same
// lines by shop, year and month. Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "results/core/Estadisticas_Consultas.h"
#include "results/core/Pivote.h"

namespace {
// Times the whole way from the CX_CUBO_Ventas procedure to a calculated pivot, and compares it
// with one SQL statement that lets the server do the grouping. Llenar writes the sales once,
// before the timing. BM_Cubo loads every row into a client dataset and groups it in memory, while
// BM_SumaAgrupada receives only the grouped rows, so the ratio includes the cost of moving the
// lines to the program.
constexpr int kVentas = 200000;

void Fallo(const QSqlQuery& q) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); }

void Llenar(QSqlDatabase db) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral(
          "EXECUTE BLOCK AS "
          "DECLARE I INTEGER = 0; DECLARE D DATE; "
          "BEGIN "
          "  WHILE (I < %1) DO BEGIN "
          "    D = DATEADD(MOD(I * 365 / %1, 365) DAY TO DATE '2025-01-01'); "
          "    INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_EPL_ID, VTA_VTP_ID, VTA_FECHA, VTA_VENTA, VTA_DTO, VTA_IMPORTE_TOTAL) "
          "      VALUES (:I + 1, 1 + MOD(:I, 2), 1 + MOD(:I, 6), 4, :D, 1, MOD(:I, 3) * 5, 0); "
          "    INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_PVO, "
          "      VPR_IMPORTE_TOTAL, VPR_PRG_ID, VPR_NOMBRE) VALUES (:I * 3 + 1, 1 + MOD(:I, 2), :I + 1, 1, 120, 0, 21, 50, 120, 1, 'Montura'); "
          "    INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_PVO, "
          "      VPR_IMPORTE_TOTAL, VPR_PRG_ID, VPR_NOMBRE) VALUES (:I * 3 + 2, 1 + MOD(:I, 2), :I + 1, 2, 45.5, 10, 21, 20, 81.9, 2, 'Lente'); "
          "    INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_PVO, "
          "      VPR_IMPORTE_TOTAL, VPR_PRG_ID, VPR_NOMBRE) VALUES (:I * 3 + 3, 1 + MOD(:I, 2), :I + 1, 1, 9.95, 0, 21, 3.1, 9.95, 5, 'Estuche'); "
          "    I = I + 1; "
          "  END "
          "END")
                  .arg(kVentas)))
    Fallo(q);
}

void BM_Cubo(benchmark::State& state) {
  for (auto _ : state) {
    // Built anew in each pass, so the loading is timed every time and no pass finds the rows of
    // the one before. It is declared before the pivot that points to it, and so is destroyed after
    // it.
    TClientDataSet cubo;
    cubo.SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
    cubo.SetCommandText(QStringLiteral("select * from \"CX_CUBO_Ventas\"(null, null, null, null, null, null, null, 0)"));
    cubo.Open();
    TModeloPivote p;
    p.SetDataSet(&cubo);
    p.SetCampo(QStringLiteral("EMPRESA"), TAreaPivote::Columnas);
    p.SetCampo(QStringLiteral("ANO"), TAreaPivote::Columnas);
    p.SetCampo(QStringLiteral("MES"), TAreaPivote::Filas);
    for (const char* m : {"UNIDADES", "PVP_REAL", "DESCUENTOS", "BENEFICIOS"}) p.SetCampo(QString::fromLatin1(m), TAreaPivote::Datos);
    // Comes after the dataset is open and the fields are placed. Two shops, one year and twelve
    // months make 24 groups with four measures each.
    p.Calcular();
    benchmark::DoNotOptimize(p.Valor(0, 0));
  }
}

// The same lines summed by shop, year and month straight from the tables.
void BM_SumaAgrupada(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // The price expression %1 is used twice, alone and less the cost %3 for the profit. The left
  // join keeps lines whose shop has no row in AX_EMPRESAS, under a null name. Grouping is by name,
  // so two shops with the same one would be added together.
  q.prepare(QStringLiteral("SELECT E.EMP_NOMBRE_COMERCIAL, EXTRACT(YEAR FROM V.VTA_FECHA), EXTRACT(MONTH FROM V.VTA_FECHA), "
                           "SUM(P.VPR_UNIDADES), SUM(%1), SUM(%2), SUM(%1 - %3) "
                           "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID LEFT JOIN AX_EMPRESAS E ON E.ID = V.ID_EMPRESA "
                           "WHERE V.VTA_VENTA = 1 GROUP BY 1, 2, 3")
                .arg(Estadisticas::SqlLineaPvp(), Estadisticas::SqlLineaDescuento(), Estadisticas::SqlLineaPvo()));
  for (auto _ : state) {
    if (!q.exec()) Fallo(q);
    int filas = 0;
    while (q.next()) ++filas;
    q.finish();
    benchmark::DoNotOptimize(filas);
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is built, since that is when Qt picks its platform;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  Llenar(sesion.Data().Cn());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Cubo_Ventas", BM_Cubo)->Unit(benchmark::kMillisecond)->Iterations(3);
  // A fixed number of passes, instead of letting the library choose one from the elapsed time.
  benchmark::RegisterBenchmark("SumaAgrupada_Cubo", BM_SumaAgrupada)->Unit(benchmark::kMillisecond)->Iterations(3);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  ImprimirRatio("Sales cube of 600,000 lines with its default pivot / bare grouped sum by shop, year and month",
                rep.Ratio("Cubo_Ventas", "SumaAgrupada_Cubo"), 20);
  return 0;
}
