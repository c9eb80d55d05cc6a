// Barcode lookups over many products (LENTORA_BENCH_PRODUCTOS, default 200,000): the lookup's
// dataset opened on a scanned label (key) and on a maker's reference typed in lower case,
// against the bare indexed queries of the same rows, prepared once and prepared at each lookup
// (as the dataset does). Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "products/Productos_Rutinas.h"

namespace {

constexpr qint64 kOptica = 1;
// Rows found by each kind of lookup, added up over the run and printed at the end. With 2,000
// lookups that find one row each, both show 2000; another number means the times belong to a
// different amount of work.
int filasEtiqueta = 0, filasReferencia = 0;
int filas = 200000;

// Keys go up in steps of 100 and end in 01: 101, 201, and 20000001 for the last of 200,000
// products.
qint64 Clave(int i) { return qint64(i + 1) * 100 + 1; }
// The ñ makes the lookup deal with upper and lower case beyond plain ASCII letters.
QString Referencia(int i) { return QStringLiteral("REF-%1-ñ").arg(i); }

// The label of key (as printed: 12 digits and the EAN-13 check digit).
QString Etiqueta(qint64 clave) {
  // Key 101 becomes 000000000101. Digits at odd positions, counted from 0, weigh 3, so the two
  // ones add up to 6 and the check digit is 10 - 6 = 4. The last % 10 turns a 10 into 0 when the
  // sum is a multiple of ten.
  const QString s = QStringLiteral("%1").arg(clave, 12, 10, QLatin1Char('0'));
  int suma = 0;
  for (int i = 0; i < 12; ++i) suma += (s[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
  return s + QChar('0' + (10 - suma % 10) % 10);
}

// Expects a query already prepared and with its values bound. Reads each column of each row and
// returns the number of rows; finish() then lets the same query be bound and run again.
int Leer(QSqlQuery& q) {
  q.exec();
  const int n = q.record().count();
  int r = 0;
  while (q.next()) {
    ++r;
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  q.finish();
  return r;
}

void BM_Lookup(benchmark::State& state, bool porEtiqueta) {
  int i = 0;
  for (auto _ : state) {
    // Jumps through the table instead of walking it, so neighbouring lookups do not share pages:
    // 0, 7919, 15838 and so on, wrapping at filas. As 7919 is prime, no product repeats within
    // filas lookups unless filas is a multiple of it.
    const int p = (i++ * 7919) % filas;
    // The reference ends up in capitals, REF-5-Ñ for product 5, while the table holds REF-5-ñ. The
    // bare query binds the text as stored.
    const QString codigo = porEtiqueta ? Etiqueta(Clave(p)) : Referencia(p).toLower().toUpper();
    dmProductos_Rutinas->AbrirProductosCodigo({kOptica, 0, 0, 0, 0, 0}, codigo);
    (porEtiqueta ? filasEtiqueta : filasReferencia) += dmProductos_Rutinas->cdsProducto->RecordCount();
    // Closing is part of the timed lookup and makes the next one open its dataset again.
    dmProductos_Rutinas->cdsProducto->Close();
  }
}

// The same row by its primary key or its reference index, with supplier, brand and stock.
void BM_Desnuda(benchmark::State& state, bool porClave, bool prepararCadaVez) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // The first placeholder is the shop given to the stock procedure and the second the key or
  // reference, in the order they appear in the text. ON 1 = 1 keeps the product even when the
  // procedure returns no row.
  const QString sql = (QStringLiteral("SELECT P.ID, P.PRD_NOMBRE, V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, S.STOCK FROM PR_PRODUCTOS P "
                           "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
                           "LEFT JOIN \"PRD_Stock\"(P.ID, ?, NULL) S ON 1 = 1 WHERE ") +
            (porClave ? QStringLiteral("P.ID = ?") : QStringLiteral("P.PRD_REF_FABRICANTE = ?")));
  // Prepared before the loop and so not timed; with prepararCadaVez the loop prepares again and
  // pays for it.
  q.prepare(sql);
  int i = 0;
  for (auto _ : state) {
    const int p = (i++ * 7919) % filas;
    // The dataset prepares its statement at each open, as every window's dataset does.
    if (prepararCadaVez) q.prepare(sql);
    q.bindValue(0, kOptica);
    q.bindValue(1, porClave ? QVariant(Clave(p)) : QVariant(Referencia(p)));
    benchmark::DoNotOptimize(Leer(q));
  }
}

// The supplier and the brand go in first because each product points to number 1 of both. All is
// one transaction: a product that fails rolls everything back, and main stops on false.
bool Rellenar(QSqlDatabase cn) {
  if (!cn.transaction()) return false;
  QSqlQuery q(cn);
  q.exec("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (1, 'Proveedor', 'P SA')");
  q.exec("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) VALUES (1, 1, 'Marca')");
  QSqlQuery p(cn);
  p.prepare("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_REF_FABRICANTE, PRD_OCULTO) "
            "VALUES (?, ?, 1, 1, ?, ?, 0)");
  for (int i = 0; i < filas; ++i) {
    p.bindValue(0, Clave(i));
    p.bindValue(1, i % 5 + 1);
    p.bindValue(2, QStringLiteral("Producto %1").arg(i));
    p.bindValue(3, Referencia(i));
    if (!p.exec()) {
      std::fprintf(stderr, "%s\n", qPrintable(p.lastError().text()));
      cn.rollback();
      return false;
    }
  }
  return cn.commit();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_PRODUCTOS", &ok);
  // Has to be settled before Rellenar, since the lookups also use filas to choose products that
  // exist. Unset, unreadable or non-positive values keep the 200,000.
  if (ok && n > 0) filas = n;
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  if (!Rellenar(sesion.Data().Cn())) { std::fprintf(stderr, "filling the products failed\n"); return 1; }
  CrearModuloProductosRutinas(&app);

  benchmark::Initialize(&argc, argv);
  // Arguments after the function are handed on to it: here porEtiqueta, and for BM_Desnuda
  // porClave followed by prepararCadaVez. The fixed 2,000 rounds make each benchmark visit the
  // same products.
  benchmark::RegisterBenchmark("Etiqueta", BM_Lookup, true)->Unit(benchmark::kMicrosecond)->Iterations(2000);
  benchmark::RegisterBenchmark("Referencia", BM_Lookup, false)->Unit(benchmark::kMicrosecond)->Iterations(2000);
  benchmark::RegisterBenchmark("DesnudaClavePreparada", BM_Desnuda, true, true)->Unit(benchmark::kMicrosecond)->Iterations(2000);
  benchmark::RegisterBenchmark("DesnudaClave", BM_Desnuda, true, false)->Unit(benchmark::kMicrosecond)->Iterations(2000);
  benchmark::RegisterBenchmark("DesnudaReferencia", BM_Desnuda, false, false)->Unit(benchmark::kMicrosecond)->Iterations(2000);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("products: %d, rows found by label: %d, by reference: %d (one per lookup)\n", filas, filasEtiqueta,
              filasReferencia);
  // The label is measured against both bare forms: this one shows the full cost over a ready
  // statement, the next one what remains once both sides prepare at each lookup.
  std::printf("ratio lookup by label / bare query by primary key: %.2f\n", rep.Ratio("Etiqueta", "DesnudaClave"));
  std::printf("ratio lookup by label / bare query by primary key prepared at each lookup: %.2f\n",
              rep.Ratio("Etiqueta", "DesnudaClavePreparada"));
  std::printf("ratio lookup by lower-case reference / bare query on the reference index: %.2f\n",
              rep.Ratio("Referencia", "DesnudaReferencia"));
  return 0;
}
