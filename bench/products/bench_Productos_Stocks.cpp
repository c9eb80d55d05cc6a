// The stock query and the sold products over many products and movements
// (LENTORA_BENCH_PRODUCTOS products, default 200,000, in five groups with twenty suppliers and a
// hundred brands; LENTORA_BENCH_MOVIMIENTOS movements, default 1,000,000: manual entries and
// exits and sale lines over 2025 at three shops): "PRD_Stocks" for every frame of every shop, and
// "PRD_RelacionVendidos" of frames at one shop over the year, each against the bare indexed
// aggregate of the same movements. Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "bench/support/StockBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "frame/data/Data.h"

namespace {

// Compares two whole-catalogue reports with hand-written SQL over the same movements: stock totals
// of one product group across all shops, and that group's sales at one shop over a year. main
// reads the sizes, the fill creates suppliers, brands, products and movements by arithmetic on a
// counter, and the four benchmark functions then run in pairs. Movimientos writes the stock
// expression for both bare queries, with or without a date limit. The product count is a
// file-level variable because the fill needs it both for the products and to keep movements within
// their ids, so main must set it before the session starts.
int productos = 200000;

int Leer(QSqlQuery& q) {
  // Before the first execution, lastError still holds what prepare left, so a statement that could
  // not be prepared is reported here. Neither message stops the run; a failed execution yields no
  // rows and returns 0.
  if (q.lastError().isValid()) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  if (!q.exec()) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  const int n = q.record().count();
  int filas = 0;
  while (q.next()) {
    ++filas;
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  q.finish();
  return filas;
}

// Each movement table's units of product %1 (up to :HASTA1 when %2 holds that condition),
// summed without the view.
QString Movimientos(const QString& x, bool hasta) {
  // Gives either a date condition on the named column or an empty string, so the same template
  // serves both queries. With the limit on, the caller must bind :HASTA1.
  const auto f = [&](const char* c) { return hasta ? QStringLiteral(" AND %1 < :HASTA1").arg(QString::fromLatin1(c)) : QString(); };
  // There is no shop condition, so the result is the stock of all shops together. That is why the
  // transfer term subtracts the units from themselves: 5 units moved between shops give 5 - 5 = 0,
  // yet the product's transfer lines are still read. Only entries, exits and sales take the date
  // limit.
  return QStringLiteral(
             "(SELECT COALESCE(SUM(E.PEN_UNIDADES), 0) FROM PR_ENTRADAS E WHERE E.PEN_PRD_ID = %1%2) "
             "- (SELECT COALESCE(SUM(S.PSA_UNIDADES), 0) FROM PR_SALIDAS S WHERE S.PSA_PRD_ID = %1%3) "
             "- (SELECT COALESCE(SUM(L.VPR_UNIDADES), 0) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0 "
             "   WHERE L.VPR_PRD_ID = %1 AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0%4) "
             "+ (SELECT COALESCE(SUM(A.ALE_UNIDADES), 0) FROM CO_ALB_LINEAS I JOIN CO_ALI_ENTRADAS A ON A.ALE_ALI_ID = I.ALI_ID "
             "   WHERE I.ALI_PRD_ID = %1 AND A.ALE_VALIDAR_STOCK = 0 AND A.ALE_OCULTO = 0) "
             "+ (SELECT COALESCE(SUM(T.TLI_UNIDADES - T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T WHERE T.TLI_PRD_ID = %1)")
      .arg(x, f("E.PEN_FECHA"), f("S.PSA_FECHA"), f("V.VTA_FECHA"));
}

void BM_Stocks(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  QStringList nulos;
  // With the two arguments written in the text this makes 33, which has to equal the number the
  // procedure is called with.
  for (int i = 0; i < 31; ++i) nulos << QStringLiteral("NULL");
  q.prepare(QStringLiteral("SELECT * FROM \"PRD_Stocks\"(NULL, 1, ") + nulos.join(QStringLiteral(", ")) +
            QStringLiteral(")"));
  // Nothing is bound, so the loop times only the execution and the reading.
  for (auto _ : state) benchmark::DoNotOptimize(Leer(q));
}

void BM_StocksDesnudo(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // The inner select works out each product's stock once under the name S, and the outer one uses
  // it three times, for the units and for both price totals: 3 units at 25 add 75. In this fill a
  // brand number fixes the supplier number, and group 1 meets 20 of the 100 brands, so the result
  // has 20 rows once there are 100 products or more.
  q.prepare(QStringLiteral("SELECT X.PRV, X.MAR, SUM(X.S), SUM(X.S * X.PVP), SUM(X.S * X.PVC) FROM "
                           "(SELECT P.PRD_PRV_ID AS PRV, P.PRD_MAR_ID AS MAR, P.PRD_PVP AS PVP, P.PRD_PVC AS PVC, ") +
            Movimientos(QStringLiteral("P.ID"), false) +
            QStringLiteral(" AS S FROM PR_PRODUCTOS P WHERE P.PRD_PRG_ID = 1) X GROUP BY 1, 2"));
  for (auto _ : state) benchmark::DoNotOptimize(Leer(q));
}

void BM_Vendidos(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT * FROM \"PRD_RelacionVendidos\"(1, 1, NULL, NULL, NULL, TIMESTAMP '2025-01-01', "
                           "TIMESTAMP '2025-12-31', 0)"));
  for (auto _ : state) benchmark::DoNotOptimize(Leer(q));
}

void BM_VendidosDesnudo(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // Per frame: its stock at the end of the year and the year's sales at the shop, by index.
  q.prepare(QStringLiteral("SELECT P.ID, P.PRD_NOMBRE, ") + Movimientos(QStringLiteral("P.ID"), true) +
            QStringLiteral(", (SELECT SUM(L.VPR_UNIDADES) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0 "
                           "WHERE L.VPR_PRD_ID = P.ID AND L.ID_EMPRESA = 1 AND V.VTA_VENTA = 1 "
                           "AND V.VTA_FECHA >= DATE '2025-01-01' AND V.VTA_FECHA < :HASTA1), "
                           "(SELECT SUM(L.VPR_IMPORTE_TOTAL) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0 "
                           "WHERE L.VPR_PRD_ID = P.ID AND L.ID_EMPRESA = 1 AND V.VTA_VENTA = 1 "
                           "AND V.VTA_FECHA >= DATE '2025-01-01' AND V.VTA_FECHA < :HASTA1) "
                           "FROM PR_PRODUCTOS P WHERE P.PRD_PRG_ID = 1"));
  for (auto _ : state) {
    // An exclusive limit at the first midnight after the year, so movements at any hour of the
    // last day still count. One bind by name serves the three dated stock terms and both sales
    // sums.
    q.bindValue(QStringLiteral(":HASTA1"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    benchmark::DoNotOptimize(Leer(q));
  }
}

// Products in five groups, suppliers and brands; two fifths of the movements manual entries,
// one fifth manual exits, two fifths sale lines (two a sale), spread over products, three shops
// and 2025.
bool Rellenar(QSqlDatabase cn, int movimientos) {
  // Integer division rounds down. 1,000,000 movements give 400,000 entries, 200,000 exits and
  // 200,000 sales of two lines; 11 give 4, 2 and 2 sales, so one movement is lost.
  const int entradas = movimientos * 2 / 5, salidas = movimientos / 5, ventas = (movimientos - entradas - salidas) / 2;
  const bool ok =
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20) DO BEGIN "
                                       "INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                                       "VALUES (:I, 'Proveedor ' || :I, 'Proveedor ' || :I); I = I + 1; END END")) &&
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100) DO BEGIN "
                                       "INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) "
                                       "VALUES (:I, 1 + MOD(:I, 20), 1, 'Marca ' || :I); I = I + 1; END END")) &&
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                       "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, "
                                       "PRD_PVP, PRD_PVC, PRD_MONT_FRENTE, PRD_OCULTO) VALUES (:I, 1, 1 + MOD(:I, 5), 1 + MOD(:I, 20), "
                                       "1 + MOD(:I, 100), 'Producto ' || :I, 10 + MOD(:I, 90), 5 + MOD(:I, 40), 40 + MOD(:I, 20), 0); "
                                       "I = I + 1; END END")
                            .arg(productos)) &&
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                       "INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES, PEN_DESCRIPCION) "
                                       "VALUES (:I, 1 + MOD(:I, 3), 1 + MOD(:I * 7, %2), DATEADD(MOD(:I, 365) DAY TO TIMESTAMP "
                                       "'2025-01-01'), 3, 'E'); I = I + 1; END END")
                            .arg(entradas)
                            .arg(productos)) &&
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                       "INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES, PSA_DESCRIPCION) "
                                       "VALUES (:I, 1 + MOD(:I, 3), 1 + MOD(:I * 11, %2), DATEADD(MOD(:I, 365) DAY TO TIMESTAMP "
                                       "'2025-01-01'), 1, 'S'); I = I + 1; END END")
                            .arg(salidas)
                            .arg(productos)) &&
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                       "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_VENTA, VTA_DTO) VALUES (:I, "
                                       "1 + MOD(:I, 3), DATEADD(MOD(:I, 365) DAY TO DATE '2025-01-01'), 1, MOD(:I, 2) * 10); "
                                       "INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PVP, "
                                       "VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (2 * :I, 1 + MOD(:I, 3), :I, "
                                       "1 + MOD(:I * 13, %2), 1, 50, 21, 50, 41.32); "
                                       "INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PVP, "
                                       "VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (2 * :I + 1, 1 + MOD(:I, 3), :I, "
                                       "1 + MOD(:I * 17 + 3, %2), 2, 30, 21, 60, 49.59); I = I + 1; END END")
                            .arg(ventas)
                            .arg(productos));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Selects Qt's windowless platform and must come before QApplication, which reads it when
  // constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Passes the default product count in and takes back the size to use, together with the number
  // of movements.
  const TTamanoStock tamano = LeerTamanoStock(productos);
  const int movimientos = tamano.movimientos;
  productos = tamano.productos;
  TSesionBench sesion;
  // The callback runs the fill on the connection it is given; if the session or the fill fails,
  // the program ends with 1 and measures nothing.
  if (!IniciarSesionStock(sesion, [&](QSqlDatabase cn) { return Rellenar(cn, movimientos); })) return 1;

  benchmark::Initialize(&argc, argv);
  // The first entry fixes the tuple type for the rest, so a new one needs the same function
  // signature and an int count. Each pair runs 3 times per side.
  for (const auto& [nombre, f, vueltas] :
       {std::tuple{"PRD_Stocks", &BM_Stocks, 3}, {"StocksDesnudo", &BM_StocksDesnudo, 3},
        {"PRD_RelacionVendidos", &BM_Vendidos, 3}, {"VendidosDesnudo", &BM_VendidosDesnudo, 3}})
    benchmark::RegisterBenchmark(nombre, f)->Unit(benchmark::kMillisecond)->Iterations(vueltas);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("products: %d, movements: %d\n", productos, movimientos);
  // Looks the timings up by the registered names, so renaming a benchmark means changing it here
  // too.
  ImprimirRatio("PRD_Stocks of every frame of every shop / bare indexed aggregate", rep.Ratio("PRD_Stocks", "StocksDesnudo"),
                3.0);
  ImprimirRatio("PRD_RelacionVendidos of frames over a year / bare indexed aggregate",
                rep.Ratio("PRD_RelacionVendidos", "VendidosDesnudo"), 3.0);
  return 0;
}
