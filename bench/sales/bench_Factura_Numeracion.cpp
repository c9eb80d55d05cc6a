// Numbering 1,000 invoices of one series in one transaction with FAC_AsignarNumero (counter
// row, date check, number text, invoice update) against inserting 1,000 invoice rows that
// already carry their numbers, raw through the driver in one transaction. Prints the ratio.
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
constexpr int kFacturas = 1000;
qint64 siguiente = 1;  // keys of the invoices, never reused
const QDateTime kFecha(QDate(2026, 5, 4), QTime(0, 0));

void Fallo(const QSqlQuery& q) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); }

// 1,000 unnumbered invoices of series 1, inserted and committed; returns the first key.
qint64 PrepararFacturas() {
  QSqlDatabase db = dmData->Cn();
  const qint64 primera = siguiente;
  db.transaction();
  {
    QSqlQuery q(db);
    q.prepare("insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID) values (?, 1, ?, 1)");
    for (int i = 0; i < kFacturas; ++i) {
      q.bindValue(0, siguiente++);
      q.bindValue(1, kFecha);
      if (!q.exec()) Fallo(q);
    }
  }
  db.commit();
  return primera;
}

void BM_Numerar(benchmark::State& state) {
  QSqlDatabase db = dmData->Cn();
  for (auto _ : state) {
    state.PauseTiming();
    const qint64 primera = PrepararFacturas();
    state.ResumeTiming();
    db.transaction();
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      q.prepare("select CONTADOR from FAC_AsignarNumero(?)");
      for (qint64 id = primera; id < primera + kFacturas; ++id) {
        q.bindValue(0, id);
        if (!q.exec() || !q.next()) Fallo(q);
        benchmark::DoNotOptimize(q.value(0));
        q.finish();
      }
    }
    db.commit();
  }
}

void BM_InsertarNumeradas(benchmark::State& state) {
  QSqlDatabase db = dmData->Cn();
  int contador = 1;
  for (auto _ : state) {
    db.transaction();
    {
      QSqlQuery q(db);
      q.prepare("insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, FAC_NUMERO) "
                "values (?, 1, ?, 2, ?, ?)");
      for (int i = 0; i < kFacturas; ++i, ++contador) {
        q.bindValue(0, siguiente++);
        q.bindValue(1, kFecha);
        q.bindValue(2, contador);
        q.bindValue(3, QStringLiteral("B-2026/%1").arg(contador, 6, 10, QLatin1Char('0')));
        if (!q.exec()) Fallo(q);
      }
    }
    db.commit();
  }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  {
    QSqlQuery q(sesion.Data().Cn());
    q.exec("insert into VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL) values (1, 'yyyy/', 1)");
    q.exec("insert into VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
           "values (1, 1, 1, 'A-', 6)");
    q.exec("insert into VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
           "values (2, 1, 1, 'B-', 6)");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Numerar_1000", BM_Numerar)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("InsertarNumeradas_1000", BM_InsertarNumeradas)->Unit(benchmark::kMillisecond)->Iterations(3);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  ImprimirRatio("numbering 1,000 invoices / bare insert of 1,000 numbered rows, one transaction each",
                rep.Ratio("Numerar_1000", "InsertarNumeradas_1000"), 3);
  return 0;
}
