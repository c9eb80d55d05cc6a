// The minimum-stock selection of a delivery note over LENTORA_BENCH_PRODUCTOS products of one
// supplier (default 20,000, a minimum on four of five) and LENTORA_BENCH_MOVIMIENTOS manual
// entries and exits (default 1,000,000) at two shops: "ALB_StockMinimo" of shop 1 against the
// bare indexed aggregate per product over every movement table, and against asking "PRD_Stock"
// once per product as a client would. Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "bench/support/StockBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <vector>

#include "frame/data/Data.h"

namespace {

constexpr qint64 kOptica = 1;
constexpr qint64 kProveedor = 1;
constexpr int kGrupo = 2;
// Units added to each product's minimum before its stock is subtracted. In the bare query, minimum
// 20 and stock 15 give 20 + 2 - 15 = 7 units; with stock 22 the result is 0 and the product is
// left out.
constexpr int kMargen = 2;
// Holds the default until main replaces it with the size read at start-up. Rellenar uses it, so
// the replacement must come before the data is created.
int productos = 20000;

// Runs a query that is already prepared and bound, and returns its row count. Every column is read
// through DoNotOptimize so that fetching the values stays in the measured work. The final finish
// releases the cursor, leaving the query ready to be bound and run again. A failed exec counts as
// 0 rows.
int Leer(QSqlQuery& q) {
  q.exec();
  const int n = q.record().count();
  int filas = 0;
  while (q.next()) {
    ++filas;
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  q.finish();
  return filas;
}

void BM_StockMinimo(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // Prepared once outside the loop, so the timing covers binding, execution and fetching but not
  // preparation.
  q.prepare(QStringLiteral("SELECT PRD_ID, UNIDADES FROM \"ALB_StockMinimo\"(?, ?, ?, NULL, NULL, ?)"));
  int filas = 0;
  for (auto _ : state) {
    q.bindValue(0, kOptica);
    q.bindValue(1, kProveedor);
    q.bindValue(2, kGrupo);
    q.bindValue(3, kMargen);
    filas = Leer(q);
  }
  // The bare query reports the same counter, so a difference between the two selections shows up
  // in the results.
  state.counters["filas"] = filas;
}

// The bare aggregate over every movement table for product P.ID at the shop (given once per
// table): what "PRD_Stock" sums, written without the view.
const char* const kSumaDesnuda =
    "(SELECT COALESCE(SUM(E.PEN_UNIDADES), 0) FROM PR_ENTRADAS E WHERE E.PEN_PRD_ID = P.ID AND E.ID_EMPRESA = ?) "
    "- (SELECT COALESCE(SUM(S.PSA_UNIDADES), 0) FROM PR_SALIDAS S WHERE S.PSA_PRD_ID = P.ID AND S.ID_EMPRESA = ?) "
    "- (SELECT COALESCE(SUM(L.VPR_UNIDADES), 0) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0 "
    "   WHERE L.VPR_PRD_ID = P.ID AND L.ID_EMPRESA = ? AND V.VTA_VENTA = 1 AND COALESCE(V.VTA_OCULTO, 0) = 0) "
    "+ (SELECT COALESCE(SUM(A.ALE_UNIDADES), 0) FROM CO_ALB_LINEAS I JOIN CO_ALI_ENTRADAS A ON A.ALE_ALI_ID = I.ALI_ID "
    "   WHERE I.ALI_PRD_ID = P.ID AND A.ALE_EMP_ID = ? AND A.ALE_VALIDAR_STOCK = 0 AND A.ALE_OCULTO = 0) "
    "- (SELECT COALESCE(SUM(T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T JOIN PR_TRANSFERENCIAS R ON R.TRA_ID = T.TLI_TRA_ID + 0 "
    "   WHERE T.TLI_PRD_ID = P.ID AND R.TRA_EMP_ID_ORIGEN = ? AND T.TLI_VALIDAR_STOCK_ORIGEN = 0 AND T.TLI_OCULTO = 0) "
    "+ (SELECT COALESCE(SUM(T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T JOIN PR_TRANSFERENCIAS R ON R.TRA_ID = T.TLI_TRA_ID + 0 "
    "   WHERE T.TLI_PRD_ID = P.ID AND R.TRA_EMP_ID_DESTINO = ? AND T.TLI_VALIDAR_STOCK_DESTINO = 0 AND T.TLI_OCULTO = 0)";

// The same rows from the movement tables themselves, through their product indexes.
void BM_StockMinimoDesnudo(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // The inner select works out the missing units and the outer one filters on them, because a
  // column alias cannot be used in the WHERE of the select that defines it.
  q.prepare(QStringLiteral("SELECT ID, UNIDADES FROM (SELECT P.ID, P.PRD_STOCK_MINIMO + CAST(? AS INTEGER) - (") +
            QString::fromLatin1(kSumaDesnuda) +
            QStringLiteral(") AS UNIDADES FROM PR_PRODUCTOS P WHERE P.PRD_PRV_ID = ? AND P.PRD_PRG_ID = ? "
                           "AND P.PRD_OCULTO = 0 AND P.PRD_STOCK_MINIMO > 0) WHERE UNIDADES > 0 ORDER BY ID"));
  int filas = 0;
  for (auto _ : state) {
    int i = 0;
    // Values are bound in the order the placeholders appear in the text: the margin, the shop six
    // times (once per subquery of kSumaDesnuda), then supplier and group. Another subquery with a
    // shop placeholder needs the count of 6 raised, or the supplier and group would land in the
    // wrong places.
    q.bindValue(i++, kMargen);
    for (int t = 0; t < 6; ++t) q.bindValue(i++, kOptica);
    q.bindValue(i++, kProveedor);
    q.bindValue(i++, kGrupo);
    filas = Leer(q);
  }
  state.counters["filas"] = filas;
}

// A client asking the stock of each product in turn.
void BM_StockPorProducto(benchmark::State& state) {
  // Read before the loop, so the timing holds only the stock calls. The filter matches the bare
  // query's: visible products of the supplier and group with a minimum above 0.
  std::vector<std::pair<qint64, int>> lista;
  {
    QSqlQuery p(dmData->Cn());
    p.setForwardOnly(true);
    p.exec(QStringLiteral("SELECT ID, PRD_STOCK_MINIMO FROM PR_PRODUCTOS WHERE PRD_PRV_ID = %1 AND PRD_PRG_ID = %2 "
                          "AND PRD_OCULTO = 0 AND PRD_STOCK_MINIMO > 0 ORDER BY ID")
               .arg(kProveedor)
               .arg(kGrupo));
    while (p.next()) lista.emplace_back(p.value(0).toLongLong(), p.value(1).toInt());
  }
  QSqlQuery q(dmData->Cn());
  q.prepare(QStringLiteral("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)"));
  for (auto _ : state) {
    int filas = 0;
    for (const auto& [id, minimo] : lista) {
      q.bindValue(0, id);
      q.bindValue(1, kOptica);
      q.exec();
      // The same condition as UNIDADES > 0 in the bare query, rearranged. With a minimum of 40, a
      // stock of 41 counts and one of 42 does not.
      if (q.next() && q.value(0).toInt() < minimo + kMargen) ++filas;
      q.finish();
    }
    benchmark::DoNotOptimize(filas);
  }
}

// The steps are chained with &&, so the first failure skips the rest and makes the result false.
// The supplier goes in first because the products refer to it, and the movements come last because
// they need the products. The product loop runs inside the server, saving a round trip per row.
// MOD(I, 5) * 20 gives minimums of 20, 40, 60, 80 and 0 in turn, so 20,000 products leave 16,000
// with a minimum.
bool Rellenar(QSqlDatabase cn, int movimientos) {
  const bool ok =
      EjecutarBench(cn, QStringLiteral("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                                       "VALUES (%1, 0, 'Proveedor', 'Proveedor SL')")
                            .arg(kProveedor)) &&
      EjecutarBench(cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                       "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_OCULTO, "
                                       "PRD_STOCK_MINIMO) VALUES (:I, 1, %2, %3, 'Producto ' || :I, 0, MOD(:I, 5) * 20); "
                                       "I = I + 1; END END")
                            .arg(productos)
                            .arg(kGrupo)
                            .arg(kProveedor)) &&
      RellenarMovimientosAlternos(cn, movimientos, productos);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when the platform plugin is chosen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The current value of productos goes in as the default, and the size returned overwrites it
  // below.
  const TTamanoStock tamano = LeerTamanoStock(productos);
  const int movimientos = tamano.movimientos;
  productos = tamano.productos;
  TSesionBench sesion;
  // The lambda reads the global productos as well as the captured movement count, so both must be
  // final by now. A failed start or fill ends the program before anything is measured.
  if (!IniciarSesionStock(sesion, [&](QSqlDatabase cn) { return Rellenar(cn, movimientos); })) return 1;

  benchmark::Initialize(&argc, argv);
  // Only the first entry spells out std::tuple; the other braced entries take its type. The
  // per-product benchmark gets one iteration because a single pass already makes one call per
  // listed product.
  for (const auto& [nombre, f, vueltas] :
       {std::tuple{"ALB_StockMinimo", &BM_StockMinimo, 3}, {"StockMinimoDesnudo", &BM_StockMinimoDesnudo, 3},
        {"PRD_StockPorProducto", &BM_StockPorProducto, 1}})
    benchmark::RegisterBenchmark(nombre, f)->Unit(benchmark::kMillisecond)->Iterations(vueltas);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("products of the supplier: %d, manual movements: %d\n", productos, movimientos);
  // The names given to Ratio must be the ones registered above.
  ImprimirRatio("minimum-stock selection / bare indexed aggregate per product",
                rep.Ratio("ALB_StockMinimo", "StockMinimoDesnudo"), 3.0);
  ImprimirRatio("minimum-stock selection / PRD_Stock asked per product", rep.Ratio("ALB_StockMinimo", "PRD_StockPorProducto"),
                1.0);
  return 0;
}
