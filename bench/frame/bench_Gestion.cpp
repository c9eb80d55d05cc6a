// Browse list against the raw driver, measured in the same run:
//   open     a list over N rows opened and shown (query, grid, layout) / raw forward-only read
//   search   typing a name letter by letter into the grid's incremental search, and narrowing
//            the rows by a literal text as the search window does / one raw pass
// Rows default to 100,000; LENTORA_BENCH_ROWS changes it.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "frame/forms/Gestion.h"
#include "TestDatabase.h"

namespace {

TTestDatabase* gDb = nullptr;
int gRows = 100000;
TMedidas gMedidas;  // best seconds per measurement
const char* kSelect = "SELECT ID, ART_NOMBRE, ART_GRUPO, ART_EMP_ID, ART_PRECIO FROM ARTICULOS";


class TfrmArticulos : public TfrmGestion {
 public:
  explicit TfrmArticulos(QWidget* owner) : TfrmGestion(owner) {
    setWindowTitle("Articulos");
    cdsDatos->SetConnectionName(gDb->ConnectionName());
    cdsDatos->SetCommandText(kSelect);
  }
};

void Populate() {
  gDb->Exec("CREATE TABLE ARTICULOS (ID BIGINT NOT NULL PRIMARY KEY, ART_NOMBRE VARCHAR(60), ART_GRUPO INTEGER, "
            "ART_EMP_ID BIGINT, ART_PRECIO NUMERIC(15,4))");
  QSqlDatabase db = gDb->Db();
  db.transaction();
  QSqlQuery q(db);
  q.prepare("INSERT INTO ARTICULOS VALUES (?, ?, ?, ?, ?)");
  for (int i = 0; i < gRows; ++i) {
    q.bindValue(0, qlonglong(i + 1));
    q.bindValue(1, QStringLiteral("Articulo %1").arg(i));
    q.bindValue(2, i % 10);
    q.bindValue(3, qlonglong(i % 3));
    q.bindValue(4, QStringLiteral("%1.%2").arg(i % 500).arg(i % 100));
    if (!q.exec()) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); break; }
  }
  db.commit();
}

void BM_Raw(benchmark::State& st) {
  for (auto _ : st) {
    gMedidas.Tiempo("raw", [] {
      QSqlQuery q(gDb->Db());
      q.setForwardOnly(true);
      q.exec(kSelect);
      const int n = q.record().count();
      while (q.next())
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
    });
  }
}

void BM_OpenList(benchmark::State& st) {
  for (auto _ : st) {
    TfrmArticulos* l = nullptr;
    gMedidas.Tiempo("open", [&] { l = TfrmGestion::Create<TfrmArticulos>(nullptr); });
    st.PauseTiming();
    // Incremental search: the name typed one letter at a time, the last row as the target.
    const QString nombre = QStringLiteral("articulo %1").arg(gRows - 1);
    l->gridResultats->MoverColumna("ART_NOMBRE", 0);
    st.ResumeTiming();
    gMedidas.Tiempo("search", [&] {
      for (int k = 1; k <= nombre.size(); ++k) l->gridResultats->BuscarIncremental(nombre.left(k));
    });
    // Literal narrowing as the search window does it, on top of the list's own filter.
    gMedidas.Tiempo("narrow", [&] {
      TClientDataSet* ds = l->cdsDatos;
      const int idx = ds->FieldByName("ART_NOMBRE")->Index();
      for (const QString& t : {QStringLiteral("9"), QStringLiteral("99"), QStringLiteral("999")}) {
        ds->OnFilterRecord = [idx, t](TClientDataSet& d) { return d.Fields(idx)->AsString().contains(t, Qt::CaseInsensitive); };
        ds->SetFiltered(false);
        ds->SetFiltered(true);
        benchmark::DoNotOptimize(ds->RecordCount());
      }
      ds->OnFilterRecord = nullptr;
      ds->SetFiltered(false);
    });
    st.PauseTiming();
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    st.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("LENTORA_BENCH_ROWS")) gRows = qMax(1000, qEnvironmentVariableIntValue("LENTORA_BENCH_ROWS"));
  TTestDatabase db;
  gDb = &db;
  Populate();
  const int reps = 3;
  benchmark::RegisterBenchmark("Raw", BM_Raw)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenList", BM_OpenList)->Iterations(reps)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto ratio = [](const char* a, const char* b) { return gMedidas.Ratio(a, b); };
  std::printf("open list of %d rows / raw read ratio: %.2f\n", gRows, ratio("open", "raw"));
  std::printf("incremental search, %d keystrokes / raw read ratio: %.2f\n",
              int(QStringLiteral("articulo %1").arg(gRows - 1).size()), ratio("search", "raw"));
  std::printf("literal narrowing, 3 texts / raw read ratio: %.2f\n", ratio("narrow", "raw"));
  gDb = nullptr;
  return 0;
}
