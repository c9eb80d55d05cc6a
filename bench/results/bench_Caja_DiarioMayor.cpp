// The till ledger of one month (CX_DiarioMayor: every kind of movement, the opening balance of
// the month and the closed state) over a year of 200,000 movements spread over four tills whose
// days are closed up to the month before, as the shops do every evening, against a bare grouped
// sum by day of the same tables for that till and month. Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "frame/data/Data.h"

namespace {
// Times the CX_DiarioMayor procedure for one till and month, then a bare grouped sum over the same
// tables, and prints the ratio of the two. Llenar writes the movements and then closes the
// measured till's earlier days, once and outside the timing. The timed functions only read,
// through dmData, so the session is started before the filling and lives until the benchmarks have
// run. Till 9001 and September 2025 are written in both, and have to change together with the
// closing loop.
constexpr int kMovimientos = 200000;
constexpr int kCajas = 4;
const QDate kInicio(2025, 1, 1);

void Fallo(const QSqlQuery& q) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); }

// A year of movements: payments (half), amounts on account, entries and exits, transfers.
void Llenar(QSqlDatabase db) {
  QSqlQuery q(db);
  for (int c = 0; c < kCajas; ++c)
    if (!q.exec(QStringLiteral("insert into CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) values (%1, 1, 1, 'Caja %1')")
                    .arg(9001 + c)))
      Fallo(q);
  // One transaction for all the movements, so the server does not commit 200,000 times. The tills
  // go in before it, each insert on its own.
  db.transaction();
  QSqlQuery venta(db), pago(db), es(db), tra(db);
  venta.prepare("insert into VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_VENTA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, "
                "VTA_A_CTA_CUE_ID, VTA_A_CTA_FPA_ID) values (?, 1, ?, 1, 300, ?, ?, 1)");
  pago.prepare("insert into VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
               "values (?, 1, ?, ?, 1, ?, ?)");
  es.prepare("insert into CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_FECHA, ESA_IMPORTE, ESA_ENTRADA, ESA_SALIDA) "
             "values (?, 1, ?, ?, ?, ?, ?)");
  tra.prepare("insert into CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, TRA_IMPORTE, TRA_FECHA) "
              "values (?, 1, ?, ?, ?, ?)");
  qint64 ventaActual = 0;
  for (int i = 0; i < kMovimientos; ++i) {
    // The day offset runs from 0 to 364, so the rows go in by ascending date, about 548 a day. i =
    // 100,000 gives offset 182, 2 July, at 09:40.
    const QDateTime fecha(kInicio.addDays((i * 365LL) / kMovimientos), QTime(9 + i % 10, i % 60));
    // Tills turn by i % 4 and kinds by i % 10, so even kinds fall on 9001 and 9003, odd ones on
    // 9002 and 9004. Till 9001 thus gets amounts on account, payments, exits and, as destination,
    // the transfers whose i % 4 is 3.
    const int cuenta = 9001 + i % kCajas;
    const int importe = 5 + i % 97;
    QSqlQuery* q2 = nullptr;
    switch (i % 10) {
      case 0:
      case 1:  // a sale with its amount on account
        // The payments that follow refer to this key. Kinds 0 and 1 both set it, so the second
        // sale gets them: i = 12 to 16 pay sale 12, written at i = 11.
        ventaActual = i + 1;
        venta.bindValue(0, ventaActual);
        venta.bindValue(1, fecha.date());
        venta.bindValue(2, importe);
        venta.bindValue(3, cuenta);
        q2 = &venta;
        break;
      case 2: case 3: case 4: case 5: case 6:  // payments of it
        pago.bindValue(0, i + 1);
        pago.bindValue(1, ventaActual ? QVariant(ventaActual) : QVariant());
        pago.bindValue(2, cuenta);
        pago.bindValue(3, fecha);
        pago.bindValue(4, importe);
        q2 = &pago;
        break;
      case 7:
      case 8:
        es.bindValue(0, i + 1);
        es.bindValue(1, cuenta);
        es.bindValue(2, fecha);
        es.bindValue(3, importe);
        es.bindValue(4, i % 10 == 7 ? 1 : 0);
        es.bindValue(5, i % 10 == 7 ? 0 : 1);
        q2 = &es;
        break;
      default:
        tra.bindValue(0, i + 1);
        tra.bindValue(1, cuenta);
        // The next till in turn, the last going back to the first, so origin and destination
        // always differ: i = 19 goes from 9004 to 9001.
        tra.bindValue(2, 9001 + (i + 1) % kCajas);
        tra.bindValue(3, importe);
        tra.bindValue(4, fecha);
        q2 = &tra;
    }
    if (!q2->exec()) {
      Fallo(*q2);
      break;
    }
  }
  db.commit();
  // Closes till 9001 alone, in date order, from 1 January to 31 August (243 days), once its
  // movements are in. September, the month measured, stays open.
  for (QDate d = kInicio; d < QDate(2025, 9, 1); d = d.addDays(1)) {
    q.prepare("execute procedure \"CX_CerrarDia\"(?, ?, null)");
    q.addBindValue(9001);
    q.addBindValue(QDateTime(d, QTime(0, 0)));
    if (!q.exec()) {
      Fallo(q);
      break;
    }
  }
}

void BM_DiarioMayor(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // Month, year and till, bound by position. Prepared outside the loop, so a pass times the
  // execution and the reading of the rows.
  q.prepare("select * from \"CX_DiarioMayor\"(?, ?, ?, null, null)");
  for (auto _ : state) {
    q.bindValue(0, 9);
    q.bindValue(1, 2025);
    q.bindValue(2, 9001);
    if (!q.exec()) Fallo(q);
    int filas = 0;
    while (q.next()) ++filas;
    benchmark::DoNotOptimize(filas);
    q.finish();
  }
}

// The same month of the same till, grouped by day straight from the tables.
void BM_SumaAgrupada(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  // Each branch gives day, money in and money out. A transfer is read twice, out of its origin and
  // into its destination, and a negative payment counts as money out with its sign turned.
  q.prepare(
      "select D, sum(C), sum(P) from ("
      " select cast(VPA_FECHA as date) D, iif(VPA_IMPORTE > 0, VPA_IMPORTE, 0) C, iif(VPA_IMPORTE < 0, -VPA_IMPORTE, 0) P "
      "   from VT_PAGOS where VPA_CUE_ID = :C and VPA_FECHA >= :D and VPA_FECHA < :H"
      " union all select VTA_FECHA, VTA_A_CTA_IMPORTE, 0 from VT_VENTAS "
      "   where VTA_A_CTA_CUE_ID = :C and VTA_FECHA >= :D and VTA_FECHA < :H"
      " union all select cast(ESA_FECHA as date), iif(ESA_ENTRADA = 1, ESA_IMPORTE, 0), iif(ESA_ENTRADA = 1, 0, ESA_IMPORTE) "
      "   from CX_ENTRADAS_SALIDAS where ESA_CUE_ID = :C and ESA_FECHA >= :D and ESA_FECHA < :H"
      " union all select cast(TRA_FECHA as date), 0, TRA_IMPORTE from CX_TRANSFERENCIAS "
      "   where TRA_CUE_ID_ORIGEN = :C and TRA_FECHA >= :D and TRA_FECHA < :H"
      " union all select cast(TRA_FECHA as date), TRA_IMPORTE, 0 from CX_TRANSFERENCIAS "
      "   where TRA_CUE_ID_DESTINO = :C and TRA_FECHA >= :D and TRA_FECHA < :H"
      ") group by D order by D");
  for (auto _ : state) {
    q.bindValue(":C", 9001);
    q.bindValue(":D", QDate(2025, 9, 1));
    // The upper limit is excluded, so timestamps late on 30 September still count.
    q.bindValue(":H", QDate(2025, 10, 1));
    if (!q.exec()) Fallo(q);
    int filas = 0;
    while (q.next()) ++filas;
    benchmark::DoNotOptimize(filas);
    q.finish();
  }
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
  Llenar(sesion.Data().Cn());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("DiarioMayor_Mes", BM_DiarioMayor)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("SumaAgrupada_Mes", BM_SumaAgrupada)->Unit(benchmark::kMillisecond)->Iterations(5);
  // Collects the times in place of the console reporter. Ratio is asked for the registered names,
  // so a rename has to be done in both places.
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  ImprimirRatio("CX_DiarioMayor of one month over a year of 200,000 movements / bare grouped sum by day",
                rep.Ratio("DiarioMayor_Mes", "SumaAgrupada_Mes"), 10);
  return 0;
}
