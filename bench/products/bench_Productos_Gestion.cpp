// The product list's procedure over many products (LENTORA_BENCH_PRODUCTOS, default 200,000),
// each with stock from its movements, filtered by group, a model prefix typed without accents
// in lower case, and "only in stock" of the current shop: "PRD_Gestion" read raw, against the bare indexed query
// of the same rows, without and with the stock written inline. Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "frame/data/Data.h"

namespace {

// Times one filtered product listing three ways and prints the procedure's ratio to each bare
// query. main opens the session, then Rellenar writes the products, one transfer and the sales in
// a single transaction, and after that the benchmark functions run, each preparing its statement
// outside the timed loop and draining the rows through Leer. The procedure and the stock query
// leave their row counts in two file-level integers, which main prints so that a reader can
// compare what both sides listed. The fill and the queries use the same shop constant, and the
// prefix has to match one of the surnames below.
const char* const kModelos[] = {"Núñez", "García", "Pérez", "López", "Martínez", "Sánchez", "Gómez", "Fernández",
                                "Ruiz", "Díaz", "Álvarez", "Muñoz", "Romero", "Alonso", "Gutiérrez", "Navarro",
                                "Torres", "Domínguez", "Vázquez", "Ramos", "Gil", "Ramírez", "Serrano", "Blanco",
                                "Molina", "Morales", "Suárez", "Ortega", "Delgado", "Castro", "Ortiz", "Rubio",
                                "Marín", "Sanz", "Iglesias", "Medina", "Garrido", "Cortés", "Castillo", "Santos"};
constexpr int kNumModelos = int(sizeof(kModelos) / sizeof(kModelos[0]));
// Reaches "Núñez 0" or "Núñez 200" only where the column's comparison ignores case and accents.
// The same text is bound in all three queries, so they face the same search.
const QString kPrefijo = QStringLiteral("nunez");
constexpr qint64 kOptica = 1;
// Holds the rows of the latest iteration, not a running total, and stays 0 if a command-line
// filter leaves the benchmark out.
int filasLeidas = 0;
int filasDesnudas = 0;

// Expects a statement already prepared and bound. It reads every column of every row, because
// stopping after the execution would leave the fetching out of the measured time. The column count
// is taken once per execution, outside the row loop.
int Leer(QSqlQuery& q) {
  q.exec();
  const int n = q.record().count();
  int filas = 0;
  while (q.next()) {
    ++filas;
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  // Closes the cursor but keeps the statement prepared, so the next iteration can bind and run it
  // again.
  q.finish();
  return filas;
}

void BM_Procedimiento(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  // Has to be set before the statement runs. It spares Qt from caching rows for backward moves, a
  // cost that would blur the comparison.
  q.setForwardOnly(true);
  // Bind positions count the question marks, not the procedure's arguments: position 0 is the
  // first argument, position 1 the ninth.
  q.prepare(QStringLiteral("SELECT * FROM \"PRD_Gestion\"(?, 1, NULL, NULL, NULL, NULL, NULL, NULL, ?, 1, "
                           "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
  for (auto _ : state) {
    q.bindValue(0, kOptica);
    q.bindValue(1, kPrefijo);
    filasLeidas = Leer(q);
  }
}

// The rows alone, on the same index.
void BM_ConsultaDesnuda(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT P.ID, P.PRD_NOMBRE, P.PRD_REF_FABRICANTE, P.PRD_OFERTA_PVP, P.PRD_PVP "
                           "FROM PR_PRODUCTOS P WHERE P.PRD_PRG_ID = 1 AND P.PRD_MODELO STARTING WITH ? "
                           "AND P.PRD_OCULTO = 0"));
  for (auto _ : state) {
    q.bindValue(0, kPrefijo);
    // The count is dropped because this query has no stock condition and also lists products at
    // zero or below, so it can't be compared with the other two.
    Leer(q);
  }
}

// The same rows with the stock summed inline over the movements, and only those in stock.
void BM_ConsultaDesnudaStock(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // The stock is computed in an inner select because WHERE can't use an alias of its own level.
  // Adding 0 to the header id turns it into an expression no plain index serves, which steers the
  // join from the product's own lines to their header.
  q.prepare(QStringLiteral(
      "SELECT * FROM (SELECT P.ID, P.PRD_NOMBRE, P.PRD_REF_FABRICANTE, P.PRD_OFERTA_PVP, P.PRD_PVP, "
      "  (SELECT COALESCE(SUM(T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T JOIN PR_TRANSFERENCIAS R "
      "     ON R.TRA_ID = T.TLI_TRA_ID + 0 WHERE T.TLI_PRD_ID = P.ID AND T.TLI_VALIDAR_STOCK_DESTINO = 0 "
      "     AND R.TRA_EMP_ID_DESTINO = ?) "
      "- (SELECT COALESCE(SUM(T.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS T JOIN PR_TRANSFERENCIAS R "
      "     ON R.TRA_ID = T.TLI_TRA_ID + 0 WHERE T.TLI_PRD_ID = P.ID AND T.TLI_VALIDAR_STOCK_ORIGEN = 0 "
      "     AND R.TRA_EMP_ID_ORIGEN = ?) "
      "- (SELECT COALESCE(SUM(L.VPR_UNIDADES), 0) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0 "
      "     WHERE L.VPR_PRD_ID = P.ID AND L.ID_EMPRESA = ? AND V.VTA_VENTA = 1 "
      "     AND COALESCE(V.VTA_OCULTO, 0) = 0) AS STOCK "
      "FROM PR_PRODUCTOS P WHERE P.PRD_PRG_ID = 1 AND P.PRD_MODELO STARTING WITH ? AND P.PRD_OCULTO = 0) "
      "WHERE STOCK > 0"));
  for (auto _ : state) {
    // The three shop marks come first in the text (transfer destination, transfer origin, sales),
    // and the prefix is the fourth.
    for (int i = 0; i < 3; ++i) q.bindValue(i, kOptica);
    q.bindValue(3, kPrefijo);
    filasDesnudas = Leer(q);
  }
}

// Prints the error before rolling back and always returns false, so a caller can report, undo and
// leave in one return.
bool Fallo(QSqlQuery& q, QSqlDatabase& cn) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  cn.rollback();
  return false;
}

// Every product enters shop 1 by a transfer of 5 units and sells 0 to 6 of them, so some
// are out of stock.
bool Rellenar(QSqlDatabase cn, int filas) {
  // One transaction covers the whole fill: a failed insert undoes everything before it, and the
  // rows don't pay for a commit each.
  if (!cn.transaction()) return false;
  QSqlQuery p(cn), v(cn), l(cn), t(cn), tl(cn);
  p.prepare("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_OCULTO) "
            "VALUES (?, ?, ?, ?, ?, 100, 0)");
  v.prepare("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_VTP_ID, VTA_VENTA) VALUES (?, ?, ?, 4, 1)");
  l.prepare("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES) "
            "VALUES (?, ?, ?, ?, ?)");
  t.prepare("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
            "VALUES (1, CURRENT_TIMESTAMP, 99, ?)");
  t.addBindValue(kOptica);
  // Runs before the loop because each transfer line refers to this row. Its origin is 99, so it
  // adds nothing to what shop 1 sends out.
  if (!t.exec()) return Fallo(t, cn);
  tl.prepare("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
             "TLI_VALIDAR_STOCK_DESTINO) VALUES (?, 1, ?, 5, 0, 0)");
  const QDate hoy = QDate::currentDate();
  for (int i = 0; i < filas; ++i) {
    // Gives 101, 201, 301 and so on; the product, its transfer line and its sale line share the
    // number.
    const qint64 id = qint64(i + 1) * 100 + 1;
    // Five consecutive products, one per group, share a surname. "Núñez" returns every 200
    // products (5 x 40), and only the first of its five is in group 1, so 200,000 products give
    // 1,000 candidates.
    const QString modelo = QString::fromUtf8(kModelos[(i / 5) % kNumModelos]) + QStringLiteral(" %1").arg(i);
    p.bindValue(0, id);
    p.bindValue(1, kOptica);
    p.bindValue(2, i % 5 + 1);
    p.bindValue(3, QStringLiteral("Producto %1").arg(i));
    p.bindValue(4, modelo);
    if (!p.exec()) return Fallo(p, cn);
    tl.bindValue(0, id);
    tl.bindValue(1, id);
    if (!tl.exec()) return Fallo(tl, cn);
    // One sale serves 1,000 products and is inserted before the first line that names it. The id
    // formula must stay equal to the one bound in the line below.
    if (i % 1000 == 0) {
      v.bindValue(0, qint64(i / 1000 + 1) * 100 + 1);
      v.bindValue(1, kOptica);
      v.bindValue(2, hoy);
      if (!v.exec()) return Fallo(v, cn);
    }
    l.bindValue(0, id);
    l.bindValue(1, kOptica);
    l.bindValue(2, qint64(i / 1000 + 1) * 100 + 1);
    l.bindValue(3, id);
    // Product 14 sells 2 and keeps 3, while product 35 sells 5 and keeps 0, so it drops out of the
    // listing. Of the 1,000 candidates, 716 stay in stock.
    l.bindValue(4, (i / 7) % 7);
    if (!l.exec()) return Fallo(l, cn);
  }
  return cn.commit();
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bool ok = false;
  int filas = qEnvironmentVariableIntValue("LENTORA_BENCH_PRODUCTOS", &ok);
  // Covers a variable that is unset, not a number, zero or negative.
  if (!ok || filas <= 0) filas = 200000;
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  if (!Rellenar(sesion.Data().Cn(), filas)) { std::fprintf(stderr, "filling the products failed\n"); return 1; }

  benchmark::Initialize(&argc, argv);
  // Fixed iterations give each statement the same number of runs. The names are the keys passed to
  // Ratio below, so both places must change together.
  benchmark::RegisterBenchmark("PRD_Gestion", BM_Procedimiento)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("ConsultaDesnuda", BM_ConsultaDesnuda)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("ConsultaDesnudaStock", BM_ConsultaDesnudaStock)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("products: %d, rows listed (group 1, model \"%s\", in stock): %d, by the bare query: %d\n", filas,
              qPrintable(kPrefijo), filasLeidas, filasDesnudas);
  std::printf("ratio PRD_Gestion / bare indexed query with inline stock: %.2f\n",
              rep.Ratio("PRD_Gestion", "ConsultaDesnudaStock"));
  std::printf("ratio PRD_Gestion / bare indexed query of the rows alone: %.2f\n",
              rep.Ratio("PRD_Gestion", "ConsultaDesnuda"));
  return 0;
}
