// Client dataset against the raw driver, measured in the same run:
//   load      Open() of N rows / raw forward-only QSqlQuery iteration reading every column
//   apply     ApplyUpdates() of 1,000 inserted rows / raw prepared inserts in one transaction
//   filter    filtering an N-row clone / one raw pass over the same query
//   sort      ordering N rows by a text column / the bare in-memory sort of the same texts
//   reload    a sorted list's filter switched off and on / one sort
//   reread    Refresh() of a short list with money columns / the same read raw, prepared each time
// Rows default to 100,000; LENTORA_BENCH_ROWS changes it.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"

#include <QCollator>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"

namespace {

// Points at the TTestDatabase on main's stack. The benchmark functions and Populate read it
// without a check, so main sets it before Populate and clears it when the measurements are over.
TTestDatabase* gDb = nullptr;
int gRows = 100000;
TMedidas gMedidas;  // best seconds per measurement

// Both the raw loops and the datasets run this same text, so each ratio compares equal reads. It
// has no ORDER BY: the sort benchmarks ask for their order in memory.
const char* kSelect = "SELECT ID, ART_NOMBRE, ART_GRUPO, ART_PRECIO, ART_ALTA FROM ARTICULOS";
const char* kPreciosSelect = "SELECT * FROM PRECIOS ORDER BY ID";
// Rows of PRECIOS. Populate inserts this many and BM_RereadDataSet checks the count after its
// refreshes.
constexpr int kPrecios = 50;


// Fills ARTICULOS and PRECIOS with values worked out from the row number, so runs with the same
// gRows measure the same data. DESTINO has the columns of ARTICULOS and stays empty here: the two
// apply benchmarks write to it.
void Populate() {
  gDb->Exec("CREATE TABLE ARTICULOS (ID BIGINT NOT NULL PRIMARY KEY, ART_NOMBRE VARCHAR(60), ART_GRUPO INTEGER, "
            "ART_PRECIO NUMERIC(15,4), ART_ALTA DATE)");
  gDb->Exec("CREATE TABLE DESTINO (ID BIGINT NOT NULL PRIMARY KEY, ART_NOMBRE VARCHAR(60), ART_GRUPO INTEGER, "
            "ART_PRECIO NUMERIC(15,4), ART_ALTA DATE)");
  QSqlDatabase db = gDb->Db();
  db.transaction();
  QSqlQuery q(db);
  q.prepare("INSERT INTO ARTICULOS VALUES (?, ?, ?, ?, ?)");
  for (int i = 0; i < gRows; ++i) {
    q.bindValue(0, qlonglong(i + 1));
    q.bindValue(1, QStringLiteral("Articulo %1").arg(i));
    q.bindValue(2, i % 10);
    // The price is joined as text, with no padding of the decimals: i = 1234 gives 234.34, and i =
    // 1205 gives 205.5, not 205.05.
    q.bindValue(3, QStringLiteral("%1.%2").arg(i % 500).arg(i % 100));
    q.bindValue(4, QDate(2020, 1, 1).addDays(i % 1000));
    // A failed insert is printed and ends the loop, but the commit below still runs. The short
    // table then shows up as "wrong row count" in BM_LoadDataSet.
    if (!q.exec()) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); break; }
  }
  db.commit();
  gDb->Exec("CREATE TABLE PRECIOS (ID BIGINT NOT NULL PRIMARY KEY, PRE_NOMBRE VARCHAR(60), PRE_PVP NUMERIC(15,4), "
            "PRE_COSTE NUMERIC(15,4), PRE_DTO NUMERIC(15,2))");
  db.transaction();
  q.prepare("INSERT INTO PRECIOS VALUES (?, ?, ?, ?, ?)");
  for (int i = 0; i < kPrecios; ++i) {
    q.bindValue(0, qlonglong(i + 1));
    q.bindValue(1, QStringLiteral("Lente %1").arg(i));
    q.bindValue(2, QStringLiteral("%1.25").arg(i));
    q.bindValue(3, QStringLiteral("%1.5").arg(i));
    q.bindValue(4, QStringLiteral("10"));
    q.exec();
  }
  db.commit();
}

// Times the whole read, from running the query to the last row. Its "load_raw" figure serves twice
// in main: as divisor of the load ratio and of the filter ratio.
void BM_LoadRaw(benchmark::State& st) {
  for (auto _ : st) {
    gMedidas.Tiempo("load_raw", [] {
      QSqlQuery q(gDb->Db());
      // Has to come before exec, since it decides how the driver fetches. Forward-only spares the
      // result a cache of the rows already passed.
      q.setForwardOnly(true);
      q.exec(kSelect);
      const int n = q.record().count();
      qint64 count = 0;
      while (q.next()) {
        // Each value goes through DoNotOptimize; otherwise the compiler could drop reads whose
        // result nobody uses.
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
        ++count;
      }
      benchmark::DoNotOptimize(count);
    });
  }
}

// Each round builds a new dataset, so no round profits from rows loaded earlier. Setting up,
// counting and destroying it fall outside the timed call.
void BM_LoadDataSet(benchmark::State& st) {
  for (auto _ : st) {
    TClientDataSet ds;
    ds.SetConnectionName(gDb->ConnectionName());
    ds.SetCommandText(kSelect);
    gMedidas.Tiempo("load_dataset", [&] { ds.Open(); });
    if (ds.RecordCount() != gRows) st.SkipWithError("wrong row count");
  }
}

// The source dataset is opened once, before the loop. Each round filters a new clone of it, so no
// filter is left over from the round before and the load is not part of the figure.
void BM_FilterClone(benchmark::State& st) {
  TClientDataSet ds;
  ds.SetConnectionName(gDb->ConnectionName());
  ds.SetCommandText(kSelect);
  ds.Open();
  for (auto _ : st) {
    TClientDataSet clone;
    clone.CloneCursor(&ds, true);
    gMedidas.Tiempo("filter_clone", [&] {
      // Covers three kinds of comparison: an integer, a decimal and a text pattern. Group 3 holds
      // the rows with i % 10 = 3, and the pattern takes names ending in 99, such as "Articulo
      // 199".
      clone.SetFilter("ART_GRUPO = 3 and ART_PRECIO >= 100 or ART_NOMBRE like '%99'");
      clone.SetFiltered(true);
      // The count is asked for inside the timed part, so any filtering put off until the rows are
      // needed is measured too.
      benchmark::DoNotOptimize(clone.RecordCount());
    });
  }
}

constexpr int kApplyRows = 1000;

void BM_ApplyRaw(benchmark::State& st) {
  int round = 0;
  for (auto _ : st) {
    // Emptied before the clock starts. Each round inserts the keys 1 to 1000 again, which the
    // primary key would refuse if the last round's rows were still there.
    gDb->Exec("DELETE FROM DESTINO");
    ++round;
    gMedidas.Tiempo("apply_raw", [&] {
      QSqlDatabase db = gDb->Db();
      // Begin, prepare, the 1,000 inserts and the commit are all timed. With one transaction the
      // cost of a commit is paid once, not per row.
      db.transaction();
      QSqlQuery q(db);
      q.prepare("INSERT INTO DESTINO (ID, ART_NOMBRE, ART_GRUPO, ART_PRECIO, ART_ALTA) VALUES (?, ?, ?, ?, ?)");
      for (int i = 0; i < kApplyRows; ++i) {
        q.bindValue(0, qlonglong(i + 1));
        q.bindValue(1, QStringLiteral("Nuevo %1").arg(i));
        q.bindValue(2, i % 10);
        q.bindValue(3, QStringLiteral("12.5"));
        q.bindValue(4, QDate(2024, 1, 1));
        q.exec();
      }
      db.commit();
    });
  }
}

// Builds the same 1,000 rows as BM_ApplyRaw, with the same keys and values, as pending inserts of
// a dataset opened on the empty table. Appending and posting happen before the clock starts; the
// figure is ApplyUpdates alone.
void BM_ApplyDataSet(benchmark::State& st) {
  for (auto _ : st) {
    gDb->Exec("DELETE FROM DESTINO");
    TClientDataSet ds;
    ds.SetConnectionName(gDb->ConnectionName());
    ds.SetCommandText("SELECT * FROM DESTINO");
    ds.Open();
    for (int i = 0; i < kApplyRows; ++i) {
      ds.Append();
      ds.FieldByName("ID")->SetValue(qlonglong(i + 1));
      ds.FieldByName("ART_NOMBRE")->SetValue(QStringLiteral("Nuevo %1").arg(i));
      ds.FieldByName("ART_GRUPO")->SetValue(i % 10);
      ds.FieldByName("ART_PRECIO")->SetAsString(QStringLiteral("12.5"));
      ds.FieldByName("ART_ALTA")->SetValue(QDate(2024, 1, 1));
      ds.Post();
    }
    gMedidas.Tiempo("apply_dataset", [&] { ds.ApplyUpdates(); });
  }
}

// A list sort: the dataset's order on a text column against the bare in-memory sort of the
// same texts with the same collation and keys built once per row.
void BM_SortBaseline(benchmark::State& st) {
  // The dataset serves here just to fetch the texts. They are copied into textos before the loop,
  // so the timed part touches no dataset.
  TClientDataSet ds;
  ds.SetConnectionName(gDb->ConnectionName());
  ds.SetCommandText(kSelect);
  ds.Open();
  std::vector<QString> textos;
  textos.reserve(size_t(ds.RecordCount()));
  const int col = ds.FieldByName("ART_NOMBRE")->Index();
  for (int r = 0; r < ds.RecordCount(); ++r) textos.push_back(ds.ValueAt(r, col).toString());
  // Order follows the Spanish rules, where ñ is a letter after n, and ignores case. A plain
  // comparison of QString would go by character code and be much cheaper, which would make the
  // ratio meaningless.
  QCollator orden(QLocale(QLocale::Spanish, QLocale::Spain));
  orden.setCaseSensitivity(Qt::CaseInsensitive);
  for (auto _ : st) {
    gMedidas.Tiempo("sort_baseline", [&] {
      // The keys are built anew in each round, inside the clock, because making them is part of
      // the cost of a sort.
      std::vector<QCollatorSortKey> claves;
      claves.reserve(textos.size());
      for (const QString& t : textos) claves.push_back(orden.sortKey(t));
      // Row positions are sorted and the texts stay where they are. For "b", "a", "B" the result
      // is 1, 0, 2: "b" and "B" compare equal and the stable sort keeps them in their first order.
      std::vector<size_t> filas(textos.size());
      for (size_t i = 0; i < filas.size(); ++i) filas[i] = i;
      std::stable_sort(filas.begin(), filas.end(), [&](size_t a, size_t b) { return claves[a].compare(claves[b]) < 0; });
      benchmark::DoNotOptimize(filas.data());
    });
  }
}

void BM_SortDataSet(benchmark::State& st) {
  TClientDataSet ds;
  ds.SetConnectionName(gDb->ConnectionName());
  ds.SetCommandText(kSelect);
  ds.Open();
  for (auto _ : st) {
    // Drops the order left by the last round, outside the clock. Without it, from the second round
    // on the dataset would be asked for the order it already has. The count that follows settles
    // pending work before timing starts.
    ds.SetIndexFieldNames(QString());
    ds.RecordCount();
    gMedidas.Tiempo("sort_dataset", [&] {
      ds.SetIndexFieldNames("ART_NOMBRE DESC");
      benchmark::DoNotOptimize(ds.RecordCount());
    });
  }
}

// A list reloaded the way the browse window applies its filters after opening: the filter
// switched off, changed and on again, over a sorted view.
void BM_ReloadFilters(benchmark::State& st) {
  TClientDataSet ds;
  ds.SetConnectionName(gDb->ConnectionName());
  ds.SetCommandText(kSelect);
  ds.Open();
  // Changes the filter text in each round: the groups left out are 1, 2 and 3 in three rounds.
  // Each group holds a tenth of the rows, so 90,000 of 100,000 remain.
  int n = 0;
  for (auto _ : st) {
    ds.SetIndexFieldNames(QString());
    ds.RecordCount();
    // The timed part holds one change of order plus the filter going off, changing and coming on.
    // Divided by "sort_dataset", it shows whether the filter steps cost further sorts.
    gMedidas.Tiempo("reload_filters", [&] {
      ds.SetIndexFieldNames("ART_NOMBRE DESC");
      ds.SetFiltered(false);
      ds.SetFilter(QStringLiteral("ART_GRUPO <> %1").arg(++n % 10));
      ds.SetFiltered(true);
      benchmark::DoNotOptimize(ds.RecordCount());
    });
    // Leaves the next round to start from an unfiltered view, outside the clock.
    ds.SetFiltered(false);
  }
}

// A short list with money columns read again: the driver's record (a catalogue query per
// NUMERIC column) is asked only when the statement's columns differ from the last read's.
void BM_RereadRaw(benchmark::State& st) {
  for (auto _ : st) {
    gMedidas.Tiempo("reread_raw", [] {
      // Twenty reads per measurement, because one read of 50 rows is too short to time steadily.
      // BM_RereadDataSet repeats as often, so the ratio holds for a single read.
      for (int i = 0; i < 20; ++i) {
        QSqlQuery q(gDb->Db());
        q.setForwardOnly(true);
        q.prepare(kPreciosSelect);
        q.exec();
        // The 5 below is the number of columns of PRECIOS; a column added to the table has to be
        // added there as well.
        while (q.next())
          for (int c = 0; c < 5; ++c) benchmark::DoNotOptimize(q.value(c));
      }
    });
  }
}

// Open runs before the loop, so what the first read costs is left out and the figure covers
// repeated Refresh calls on a dataset that already knows its columns.
void BM_RereadDataSet(benchmark::State& st) {
  TClientDataSet ds;
  ds.SetConnectionName(gDb->ConnectionName());
  ds.SetCommandText(kPreciosSelect);
  ds.Open();
  for (auto _ : st) {
    gMedidas.Tiempo("reread_dataset", [&] {
      for (int i = 0; i < 20; ++i) ds.Refresh();
    });
    if (ds.RecordCount() != kPrecios) st.SkipWithError("wrong row count");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // At least 1,000 rows: a value of 200 gives 1,000, and so does text that is not a number, which
  // reads as 0.
  if (qEnvironmentVariableIsSet("LENTORA_BENCH_ROWS")) gRows = qMax(1000, qEnvironmentVariableIntValue("LENTORA_BENCH_ROWS"));
  TTestDatabase db;
  gDb = &db;
  Populate();
  const int reps = 3;
  benchmark::RegisterBenchmark("LoadRaw", BM_LoadRaw)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LoadDataSet", BM_LoadDataSet)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FilterClone", BM_FilterClone)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ApplyRaw", BM_ApplyRaw)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ApplyDataSet", BM_ApplyDataSet)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SortBaseline", BM_SortBaseline)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SortDataSet", BM_SortDataSet)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReloadFilters", BM_ReloadFilters)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RereadRaw", BM_RereadRaw)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RereadDataSet", BM_RereadDataSet)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The names passed here are the ones given to Tiempo, such as "load_dataset", not the registered
  // ones, such as "LoadDataSet". A --benchmark_filter that leaves out one side leaves its ratio
  // without a measurement.
  auto ratio = [](const char* a, const char* b) { return gMedidas.Ratio(a, b); };
  std::printf("load %d rows dataset/raw ratio: %.2f (goal <= 1.5)\n", gRows, ratio("load_dataset", "load_raw"));
  std::printf("apply %d inserts dataset/raw ratio: %.2f (goal <= 1.5)\n", kApplyRows, ratio("apply_dataset", "apply_raw"));
  std::printf("filter %d-row clone / raw pass ratio: %.2f\n", gRows, ratio("filter_clone", "load_raw"));
  std::printf("sort %d rows by text dataset / in-memory sort ratio: %.2f (goal <= 1.5)\n", gRows,
              ratio("sort_dataset", "sort_baseline"));
  std::printf("sorted list with its filter switched off and on / one sort ratio: %.2f (goal <= 1.5)\n",
              ratio("reload_filters", "sort_dataset"));
  std::printf("reread of %d rows with money columns dataset / raw ratio: %.2f (goal <= 1.5)\n", kPrecios,
              ratio("reread_dataset", "reread_raw"));
  gDb = nullptr;
  return 0;
}
