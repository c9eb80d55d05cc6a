// Stock over many movements (LENTORA_BENCH_MOVIMIENTOS manual entries and exits, default
// 1,000,000, over LENTORA_BENCH_PRODUCTOS products, default 20,000, at two shops): "PRD_Stock"
// of one product at one shop, the breakdown "PRD_DesgloseStocks" of one product, and the
// corrections of an inventory that counted every product, each against the bare indexed
// aggregate over the same tables. Prints the ratios.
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
#include "products/Productos_Inventario_Reglas.h"

namespace {

// Compares three stock calculations with hand-written SQL over the same tables: the stock of one
// product at one shop, its list of movements, and the corrections of an inventory. main settles
// the sizes and the measured product first, because the fill and the benchmark functions read them
// from file-level variables, then fills the database and runs the benchmarks in pairs. SumaDesnuda
// supplies the stock expression for both the single-product query and the per-product one. Except
// for the corrections call, which goes through the inventory code, each function prepares once and
// drains its result through Leer.
constexpr qint64 kOptica = 1;
constexpr qint64 kInventario = 1;
int productos = 20000;
// Replaced in main with half the product count, so 20,000 products measure product 10,000.
qint64 producto = 1;  // the one measured, in the middle of the keys

// The bare aggregate over every movement table, for the product `x` and the shop given twice
// as a parameter per table: what "PRD_Stock" sums, written without the view.
QString SumaDesnuda(const QString& x) {
  return QStringLiteral(
             "(SELECT COALESCE(SUM(E.PEN_UNIDADES), 0) FROM PR_ENTRADAS E WHERE E.PEN_PRD_ID = %1 AND E.ID_EMPRESA = :EMP) "
             "- (SELECT COALESCE(SUM(S.PSA_UNIDADES), 0) FROM PR_SALIDAS S WHERE S.PSA_PRD_ID = %1 AND S.ID_EMPRESA = :EMP) "
             "- (SELECT COALESCE(SUM(L.VPR_UNIDADES), 0) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0 "
             "   WHERE L.VPR_PRD_ID = %1 AND L.ID_EMPRESA = :EMP AND V.VTA_VENTA = 1 AND COALESCE(V.VTA_OCULTO, 0) = 0) "
             "+ (SELECT COALESCE(SUM(A.ALE_UNIDADES), 0) FROM CO_ALB_LINEAS I JOIN CO_ALI_ENTRADAS A ON A.ALE_ALI_ID = I.ALI_ID "
             "   WHERE I.ALI_PRD_ID = %1 AND A.ALE_EMP_ID = :EMP AND A.ALE_VALIDAR_STOCK = 0 AND A.ALE_OCULTO = 0) "
             "- (SELECT COALESCE(SUM(T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T JOIN PR_TRANSFERENCIAS R ON R.TRA_ID = T.TLI_TRA_ID + 0 "
             "   WHERE T.TLI_PRD_ID = %1 AND R.TRA_EMP_ID_ORIGEN = :EMP AND T.TLI_VALIDAR_STOCK_ORIGEN = 0 AND T.TLI_OCULTO = 0) "
             "+ (SELECT COALESCE(SUM(T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T JOIN PR_TRANSFERENCIAS R ON R.TRA_ID = T.TLI_TRA_ID + 0 "
             "   WHERE T.TLI_PRD_ID = %1 AND R.TRA_EMP_ID_DESTINO = :EMP AND T.TLI_VALIDAR_STOCK_DESTINO = 0 AND T.TLI_OCULTO = 0)")
      .arg(x);
}

int Leer(QSqlQuery& q) {
  q.exec();
  const int n = q.record().count();
  int filas = 0;
  while (q.next()) {
    ++filas;
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  // Releases the cursor while keeping the prepared statement for the next iteration.
  q.finish();
  return filas;
}

void BM_Stock(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.prepare(QStringLiteral("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)"));
  for (auto _ : state) {
    q.bindValue(0, producto);
    q.bindValue(1, kOptica);
    Leer(q);
  }
}

void BM_StockDesnudo(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  // RDB$DATABASE is Firebird's one-row system table, so the expression is evaluated exactly once.
  q.prepare(QStringLiteral("SELECT ") + SumaDesnuda(QStringLiteral(":PRD")) + QStringLiteral(" FROM RDB$DATABASE"));
  for (auto _ : state) {
    q.bindValue(QStringLiteral(":PRD"), producto);
    // The name occurs in all six subselects, and one bind by name fills every occurrence.
    q.bindValue(QStringLiteral(":EMP"), kOptica);
    Leer(q);
  }
}

void BM_Desglose(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT * FROM \"PRD_DesgloseStocks\"(?, ?)"));
  for (auto _ : state) {
    q.bindValue(0, producto);
    q.bindValue(1, kOptica);
    Leer(q);
  }
}

void BM_DesgloseDesnudo(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // Both halves must yield the same eight columns, so exits put NULL where entries have their
  // seventh. The last column carries the sign: an exit of 3 units shows 3 in the sixth column and
  // -3 in the eighth. Ordering is by position, date first and then id.
  q.prepare(QStringLiteral("SELECT PEN_ID, 'E', PEN_FECHA, 1, PEN_DESCRIPCION, PEN_UNIDADES, PEN_CADUCIDAD, PEN_UNIDADES "
                           "FROM PR_ENTRADAS WHERE PEN_PRD_ID = ? AND ID_EMPRESA = ? UNION ALL "
                           "SELECT PSA_ID, 'S', PSA_FECHA, 2, PSA_DESCRIPCION, PSA_UNIDADES, NULL, -PSA_UNIDADES "
                           "FROM PR_SALIDAS WHERE PSA_PRD_ID = ? AND ID_EMPRESA = ? ORDER BY 3, 1"));
  for (auto _ : state) {
    // Positional marks can't be shared between the halves of the union, so product and shop are
    // bound twice.
    q.bindValue(0, producto);
    q.bindValue(1, kOptica);
    q.bindValue(2, producto);
    q.bindValue(3, kOptica);
    Leer(q);
  }
}

void BM_Correcciones(benchmark::State& state) {
  // Takes the connection's name, not the connection, and looks it up again on each pass.
  // DoNotOptimize keeps the unused result from being discarded.
  for (auto _ : state) benchmark::DoNotOptimize(Inventario::CalcularCorrecciones(dmData->Cn().connectionName(), kInventario));
}

void BM_CorreccionesDesnudas(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // The inventory condition sits in the join, not in WHERE, so a product without a counted line is
  // still listed, with a count of 0. The stock expression is correlated with the outer row through
  // P.ID and is evaluated per product.
  q.prepare(QStringLiteral("SELECT P.ID, P.PRD_NOMBRE, COALESCE(L.ILI_UNIDADES, 0), ") + SumaDesnuda(QStringLiteral("P.ID")) +
            QStringLiteral(" FROM PR_PRODUCTOS P LEFT JOIN PR_INV_LINEAS L ON L.ILI_INV_ID = :INV AND L.ILI_PRD_ID = P.ID "
                           "WHERE P.PRD_PRG_ID = 5 AND COALESCE(P.PRD_OCULTO, 0) = 0"));
  for (auto _ : state) {
    q.bindValue(QStringLiteral(":EMP"), kOptica);
    q.bindValue(QStringLiteral(":INV"), kInventario);
    Leer(q);
  }
}

// Products of group 5, movements spread over products, both shops and a year, and an
// inventory of shop 1 that counted every product.
bool Rellenar(QSqlDatabase cn, int movimientos) {
  // The steps are chained with &&, so the first failure skips the rest. Products come first
  // because the inventory lines are selected from that table; each line counts the id modulo 7, so
  // product 10,000 is counted as 4.
  const bool ok =
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                       "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_NOMBRE, PRD_OCULTO) "
                                       "VALUES (:I, 1, 5, 'Producto ' || :I, 0); I = I + 1; END END")
                            .arg(productos)) &&
      RellenarMovimientosAlternos(cn, movimientos, productos) &&
      EjecutarBench(cn, QStringLiteral("INSERT INTO PR_INVENTARIO (INV_ID, INV_EMP_ID, INV_FECHA, INV_PRG_ID, INV_OCULTO) "
                                       "VALUES (%1, 1, TIMESTAMP '2026-01-01', 5, 0)")
                            .arg(kInventario)) &&
      EjecutarBench(cn, QStringLiteral("INSERT INTO PR_INV_LINEAS (ILI_ID, ILI_INV_ID, ILI_PRD_ID, ILI_UNIDADES) "
                                       "SELECT ID, %1, ID, MOD(ID, 7) FROM PR_PRODUCTOS")
                            .arg(kInventario));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The current value goes in as the default and the settled size comes back. Both globals must be
  // set before the session starts, since the fill reads the product count.
  const TTamanoStock tamano = LeerTamanoStock(productos);
  const int movimientos = tamano.movimientos;
  productos = tamano.productos;
  producto = productos / 2;
  TSesionBench sesion;
  // The fill is handed over as a callback that takes the connection; a false result ends the
  // program with 1.
  if (!IniciarSesionStock(sesion, [&](QSqlDatabase cn) { return Rellenar(cn, movimientos); })) return 1;

  benchmark::Initialize(&argc, argv);
  // Only the first entry names std::tuple and the others take its type, so each needs a string
  // literal, a function of the same signature and an int. Both halves of a pair get the same
  // iteration count: 200, 100 or 3.
  for (const auto& [nombre, f, vueltas] :
       {std::tuple{"PRD_Stock", &BM_Stock, 200}, {"StockDesnudo", &BM_StockDesnudo, 200},
        {"PRD_DesgloseStocks", &BM_Desglose, 100}, {"DesgloseDesnudo", &BM_DesgloseDesnudo, 100},
        {"Correcciones", &BM_Correcciones, 3}, {"CorreccionesDesnudas", &BM_CorreccionesDesnudas, 3}})
    benchmark::RegisterBenchmark(nombre, f)->Unit(benchmark::kMillisecond)->Iterations(vueltas);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("products: %d, manual movements: %d\n", productos, movimientos);
  // The names must equal those registered above, with the procedure or inventory code first and
  // the bare query second.
  ImprimirRatio("PRD_Stock of one product and shop / bare indexed aggregate", rep.Ratio("PRD_Stock", "StockDesnudo"), 3.0);
  ImprimirRatio("PRD_DesgloseStocks of one product / bare indexed rows", rep.Ratio("PRD_DesgloseStocks", "DesgloseDesnudo"),
                3.0);
  ImprimirRatio("inventory corrections / bare indexed aggregate per product", rep.Ratio("Correcciones", "CorreccionesDesnudas"),
                3.0);
  return 0;
}
