// The customer list over many customers (LENTORA_BENCH_CLIENTES, default 200,000; shops and
// update dates spread out): "CLI_Gestion" read raw for the list's opening filter (the current
// shop, updated in the last month), a phone typed with spaces and a surname prefix typed
// without accents in lower case, each against the bare query on the same index read raw through
// the driver, and a one-letter surname with the opening filter (the list's boxes as they open)
// against its bare query; the opening and phone reads against the surname read; the list window rereading
// the surname rows of every shop; the list with a saved sort and the shop filter against the bare
// query of its rows sorted in memory; the list with its date box emptied (every customer)
// against a raw fetch of the same rows, and the heap its rows take; and the duplicate search of
// a new customer against its bare indexed query. Prints the ratios. The short reads and the list
// lines run in rounds, each read next to its bare query in time, and a ratio is the median of its
// rounds' ratios: on a shared machine one burst of load would otherwise decide it.
#include <benchmark/benchmark.h>

#include "bench/support/ClientesBench.h"
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QCollator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

#include "customers/Clientes_Gestion.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"

namespace {

const QString kPrefijo = QStringLiteral("nunez g");  // "Núñez García", "Núñez Gómez", ...
const QString kTelefono = QStringLiteral("93 000 12");  // the landlines 93 000 12xx
const QString kInicial = QStringLiteral("n");  // "Núñez ...", "Navarro ..."
constexpr int kRondas = 5;
const QString kNombreDuplicado = QString::fromUtf8("maría");
const QString kApellidosDuplicado = QString::fromUtf8("Núñez García");
std::map<std::string, int> g_filas;

const char* const kColumnas =
    "SELECT C.ID, C.ID_EMPRESA, C.CLI_CODIGO_EXTENDIDO, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NOMBRE_COMPLETO, "
    "C.CLI_CC_NOMBRE_COMERCIAL, C.CLI_CC_RAZON_SOCIAL, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, C.CLI_TELF1, "
    "C.CLI_MOVIL, C.CLI_FECHA_ACT, C.CLI_NIF, E.EMP_NOMBRE_COMERCIAL, C.CLI_OCULTO "
    "FROM CL_CLIENTES C LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA ";

// One read: a prepared statement and its values.
struct TLectura {
  QString sql;
  QVariantList valores;
};

int Leer(QSqlQuery& q) {
  if (!q.exec()) {
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    return -1;
  }
  const int n = q.record().count();
  int filas = 0;
  while (q.next()) {
    ++filas;
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  q.finish();
  return filas;
}

void BM_Lectura(benchmark::State& state, TLectura l, std::string nombre) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  if (!q.prepare(l.sql)) {
    state.SkipWithError(q.lastError().text().toStdString().c_str());
    return;
  }
  int filas = 0;
  for (auto _ : state) {
    for (int i = 0; i < l.valores.size(); ++i) q.bindValue(i, l.valores[i]);
    filas = Leer(q);
    if (filas < 0) {
      state.SkipWithError("the read failed");
      return;
    }
  }
  g_filas[nombre] = filas;
}

// The same read with its statement prepared anew each time, as a reload that must see what was
// committed since has to through this driver (a kept statement reads in the transaction it was
// prepared in).
void BM_LecturaNueva(benchmark::State& state, TLectura l, std::string nombre) {
  for (auto _ : state) {
    QSqlQuery q(dmData->Cn());
    q.setForwardOnly(true);
    if (!q.prepare(l.sql)) {
      state.SkipWithError(q.lastError().text().toStdString().c_str());
      return;
    }
    for (int i = 0; i < l.valores.size(); ++i) q.bindValue(i, l.valores[i]);
    g_filas[nombre] = Leer(q);
  }
}

// Alternates a box between two texts with the same rows so that every pass rereads them.
// The list window is one per program: `preparar` sets it up for the pass (not timed).
void BM_Lista(benchmark::State& state, std::function<void()> preparar, TfrmClientes_Gestion* lista, QLineEdit* caja,
              QString a, QString b, std::string nombre) {
  preparar();
  // One pass untimed, as the bare queries are prepared untimed: a first read warms the caches.
  caja->setText(a + QLatin1Char(' '));
  lista->AplicarFiltro();
  int vuelta = 0;
  for (auto _ : state) {
    caja->setText(vuelta++ % 2 ? a : b);
    lista->AplicarFiltro();
    g_filas[nombre] = lista->cdsDatos->RecordCount();
  }
}

// The bare query read into memory, then its rows sorted on a text column the way a list sorts
// (Spanish order regardless of case, a key built once per row).
void BM_LecturaOrdenada(benchmark::State& state, TLectura l, int columna, std::string nombre) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  if (!q.prepare(l.sql)) {
    state.SkipWithError(q.lastError().text().toStdString().c_str());
    return;
  }
  QCollator orden(QLocale(QLocale::Spanish, QLocale::Spain));
  orden.setCaseSensitivity(Qt::CaseInsensitive);
  for (auto _ : state) {
    for (int i = 0; i < l.valores.size(); ++i) q.bindValue(i, l.valores[i]);
    if (!q.exec()) {
      state.SkipWithError("the read failed");
      return;
    }
    const int n = q.record().count();
    std::vector<std::vector<QVariant>> filas;
    while (q.next()) {
      std::vector<QVariant> f(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) f[size_t(c)] = q.value(c);
      filas.push_back(std::move(f));
    }
    q.finish();
    std::vector<QCollatorSortKey> claves;
    claves.reserve(filas.size());
    for (const auto& f : filas) claves.push_back(orden.sortKey(f[size_t(columna)].toString()));
    std::vector<size_t> indice(filas.size());
    for (size_t i = 0; i < indice.size(); ++i) indice[i] = i;
    std::stable_sort(indice.begin(), indice.end(), [&](size_t a, size_t b) { return claves[a].compare(claves[b]) < 0; });
    benchmark::DoNotOptimize(indice.data());
    g_filas[nombre] = int(filas.size());
  }
}

// Two reads alternated, as the list alternates its box.
void BM_LecturaAlterna(benchmark::State& state, TLectura a, TLectura b, std::string nombre) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  if (!q.prepare(a.sql)) {
    state.SkipWithError(q.lastError().text().toStdString().c_str());
    return;
  }
  int vuelta = 0;
  for (auto _ : state) {
    const TLectura& l = vuelta++ % 2 ? a : b;
    for (int i = 0; i < l.valores.size(); ++i) q.bindValue(i, l.valores[i]);
    const int filas = Leer(q);
    if (filas < 0) {
      state.SkipWithError("the read failed");
      return;
    }
    g_filas[nombre] = filas;
  }
}

size_t BytesMonticulo() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// "CLI_Gestion" with the shop, surname, date, phone and town parameters; the others empty.
TLectura Gestion(const QVariant& emp, const QVariant& apellidos, const QVariant& fecha, const QVariant& telefono,
                 const QVariant& poblacion = {}) {
  return {QStringLiteral("SELECT * FROM \"CLI_Gestion\"(?, 0, NULL, ?, NULL, NULL, ?, NULL, NULL, ?, ?, NULL)"),
          {emp, apellidos, fecha, telefono, poblacion}};
}

bool RecalcularEstadisticas(QSqlDatabase cn) {
  QSqlQuery q(cn);
  QStringList indices;
  if (!q.exec("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'CL_CLIENTES'")) return false;
  while (q.next()) indices << q.value(0).toString();
  for (const QString& i : indices)
    if (!q.exec(QStringLiteral("SET STATISTICS INDEX %1").arg(i))) {  // names from the catalogue
      std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int filas = TClientesBench::FilasPedidas();
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  TdmData& data = sesion.Data();
  if (!TClientesBench::Rellenar(data.Cn(), filas, IdOptica)) { std::fprintf(stderr, "filling the customers failed\n"); return 1; }
  // The server keeps an index's selectivity as it was when the index was made (here, on the
  // empty file) until it is recomputed; LENTORA_BENCH_ESTADISTICAS=1 recomputes them first, as
  // a restore does.
  const bool estadisticas = qEnvironmentVariableIntValue("LENTORA_BENCH_ESTADISTICAS") == 1;
  if (estadisticas && !RecalcularEstadisticas(data.Cn())) return 1;
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };

  auto* lista = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  lista->cmbOptica->setEnabled(true);
  auto optica = [lista](const QVariant& id) {
    lista->cmbOptica->setCurrentIndex(id.isNull() ? 0 : lista->cmbOptica->findData(id));  // 0: "(Todas)"
  };
  // Every shop, no date, no order: the surname rows of the bare query.
  auto porApellidos = [=] {
    optica(QVariant());
    lista->dtpFecha->setDate(lista->dtpFecha->minimumDate());
    lista->cdsDatos->SetIndexFieldNames(QString());
  };
  // This shop, sorted by surname as a saved layout sorts it.
  auto ordenOptica = [=] {
    optica(QVariant(IdOptica));
    lista->gridResultats->Ordenar(QStringLiteral("CLI_APELLIDOS"));
  };
  // Every customer: the heap the rows take (from a list of none), then rereads of them all;
  // every bench customer lives in Barcelona, so the town box alternates between empty and it.
  double bytesPor100000 = 0;
  auto todos = [=, &bytesPor100000] {
    optica(QVariant());
    lista->dtpFecha->setDate(lista->dtpFecha->minimumDate());
    lista->cdsDatos->SetIndexFieldNames(QString());
    lista->txtApellidos->setText(QStringLiteral("zzzz"));
    lista->AplicarFiltro();
    malloc_trim(0);
    const size_t antes = BytesMonticulo();
    lista->txtApellidos->clear();
    lista->AplicarFiltro();
    const double filas = lista->cdsDatos->RecordCount();
    bytesPor100000 = filas > 0 ? double(BytesMonticulo() - antes) * 100000.0 / filas : 0;
  };

  // The opening filter as the list sets it: today's date one calendar month back.
  const QDateTime desde(QDate::currentDate().addMonths(-1), QTime());
  const QString digitos = QString(kTelefono).remove(' ');
  const QString sql = QString::fromLatin1(kColumnas);
  const TLectura lecturas[][2] = {
      {Gestion(IdOptica, {}, desde, {}),
       {sql + "WHERE C.ID_EMPRESA = ? AND C.CLI_FECHA_ACT >= ?", {IdOptica, desde}}},
      {Gestion({}, {}, {}, kTelefono),
       {sql + "WHERE C.CLI_TELF1_DIGITOS STARTING WITH ? OR C.CLI_TELF2_DIGITOS STARTING WITH ? "
              "OR C.CLI_MOVIL_DIGITOS STARTING WITH ?",
        {digitos, digitos, digitos}}},
      {Gestion({}, kPrefijo, {}, {}), {sql + "WHERE C.CLI_APELLIDOS COLLATE UNICODE_CI_AI STARTING WITH ?", {kPrefijo}}},
      {Gestion(IdOptica, kInicial, desde, {}),
       {sql + "WHERE C.CLI_APELLIDOS COLLATE UNICODE_CI_AI STARTING WITH ? AND C.ID_EMPRESA = ? AND C.CLI_FECHA_ACT >= ?",
        {kInicial, IdOptica, desde}}},
      {{QStringLiteral("SELECT * FROM CLI_BuscarExistente(?, ?)"), {kNombreDuplicado, kApellidosDuplicado}},
       {QStringLiteral("SELECT C.ID, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, "
                       "C.CLI_TELF1, C.CLI_FECHA_ACT, C.CLI_NIF, E.EMP_NOMBRE_COMERCIAL "
                       "FROM CL_CLIENTES C LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA "
                       "WHERE C.CLI_NOMBRE = ? AND C.CLI_APELLIDOS STARTING WITH ? "
                       "ORDER BY C.CLI_FECHA_ACT DESC NULLS LAST, C.ID"),
        {kNombreDuplicado, kApellidosDuplicado}}},
  };
  const char* const nombres[][2] = {{"Apertura", "AperturaDesnuda"},
                                    {"Telefono", "TelefonoDesnuda"},
                                    {"Apellidos", "ApellidosDesnuda"},
                                    {"InicialApertura", "InicialAperturaDesnuda"},
                                    {"Duplicados", "DuplicadosDesnuda"}};

  benchmark::Initialize(&argc, argv);
  constexpr int kPares = int(sizeof(nombres) / sizeof(nombres[0]));
  auto enRonda = [](const std::string& nombre, int ronda) { return nombre + "@" + std::to_string(ronda); };
  for (int ronda = 0; ronda < kRondas; ++ronda) {
    for (int i = 0; i < kPares; ++i)
      for (int j = 0; j < 2; ++j)
        benchmark::RegisterBenchmark(enRonda(nombres[i][j], ronda).c_str(), BM_Lectura, lecturas[i][j], std::string(nombres[i][j]))
            ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark(enRonda("ApellidosNueva", ronda).c_str(), BM_LecturaNueva, lecturas[2][0], std::string("ApellidosNueva"))
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark(enRonda("ApellidosDesnudaNueva", ronda).c_str(), BM_LecturaNueva, lecturas[2][1], std::string("ApellidosDesnudaNueva"))
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    // The list after the reads, so that it does not pay the server's first reads after the filling.
    benchmark::RegisterBenchmark(enRonda("ListaClientes", ronda).c_str(), BM_Lista, porApellidos, lista, lista->txtApellidos, kPrefijo,
                                 kPrefijo.toUpper(), std::string("ListaClientes"))
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark(enRonda("ListaOrdenOptica", ronda).c_str(), BM_Lista, ordenOptica, lista, lista->txtApellidos, kPrefijo,
                                 kPrefijo.toUpper(), std::string("ListaOrdenOptica"))
        ->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark(enRonda("OrdenOpticaDesnuda", ronda).c_str(), BM_LecturaOrdenada,
                                 TLectura{sql + "WHERE C.CLI_APELLIDOS COLLATE UNICODE_CI_AI STARTING WITH ? AND C.ID_EMPRESA = ?",
                                          {kPrefijo, IdOptica}},
                                 4, std::string("OrdenOpticaDesnuda"))
        ->Unit(benchmark::kMillisecond)->Iterations(20);
  }
  benchmark::RegisterBenchmark("ListaTodos", BM_Lista, todos, lista, lista->txtPoblacion, QString(),
                               QStringLiteral("barcelona"), std::string("ListaTodos"))
      ->Unit(benchmark::kMillisecond)->Iterations(4);
  benchmark::RegisterBenchmark("TodosDesnuda", BM_LecturaAlterna, Gestion({}, {}, {}, {}),
                               Gestion({}, {}, {}, {}, QStringLiteral("barcelona")), std::string("TodosDesnuda"))
      ->Unit(benchmark::kMillisecond)->Iterations(4);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto mediana = [&](const std::string& a, const std::string& b) {
    std::vector<double> r;
    for (int ronda = 0; ronda < kRondas; ++ronda) r.push_back(rep.Ratio(enRonda(a, ronda), enRonda(b, ronda)));
    std::sort(r.begin(), r.end());
    return r[r.size() / 2];
  };

  std::printf("customers: %d; index statistics %s\n", filas,
              estadisticas ? "recomputed after filling" : "as made on the empty file");
  bool iguales = true;
  for (const auto& par : nombres) {
    std::printf("rows of %s: %d, of its bare query: %d\n", par[0], g_filas[par[0]], g_filas[par[1]]);
    iguales = iguales && g_filas[par[0]] == g_filas[par[1]] && g_filas[par[0]] > 0;
  }
  for (const auto& par : {std::pair<const char*, const char*>{"ListaClientes", "ApellidosDesnuda"},
                          {"ListaOrdenOptica", "OrdenOpticaDesnuda"}, {"ListaTodos", "TodosDesnuda"}}) {
    std::printf("rows of %s: %d, of its bare query: %d\n", par.first, g_filas[par.first], g_filas[par.second]);
    iguales = iguales && g_filas[par.first] == g_filas[par.second] && g_filas[par.first] > 0;
  }
  if (!iguales) std::printf("ERROR: a read and its bare query did not give the same rows\n");
  ImprimirRatio("opening filter CLI_Gestion / bare indexed query", mediana("Apertura", "AperturaDesnuda"), 1.5);
  ImprimirRatio("phone search CLI_Gestion / bare indexed query", mediana("Telefono", "TelefonoDesnuda"), 1.5);
  ImprimirRatio("surname search CLI_Gestion / bare indexed query", mediana("Apellidos", "ApellidosDesnuda"), 1.5);
  ImprimirRatio("one-letter surname with the opening filter CLI_Gestion / bare indexed query",
                mediana("InicialApertura", "InicialAperturaDesnuda"), 1.5);
  ImprimirRatio("opening filter / surname search (CLI_Gestion)", mediana("Apertura", "Apellidos"), 1.5);
  ImprimirRatio("phone search / surname search (CLI_Gestion)", mediana("Telefono", "Apellidos"), 1.5);
  ImprimirRatio("duplicate search CLI_BuscarExistente / bare indexed query", mediana("Duplicados", "DuplicadosDesnuda"), 1.5);
  ImprimirRatio("customer list window (surname) / bare indexed query", mediana("ListaClientes", "ApellidosDesnuda"), 1.5);
  // What the list adds to the procedure it reads (its statement prepared at every reload, so
  // that each one reads what was committed since), apart from the procedure's own cost.
  ImprimirRatio("customer list window (surname) / CLI_Gestion read raw", mediana("ListaClientes", "Apellidos"), 1.5);
  ImprimirRatio("customer list window (surname) / CLI_Gestion prepared at each read",
                mediana("ListaClientes", "ApellidosNueva"), 1.5);
  ImprimirRatio("surname search CLI_Gestion prepared at each read / kept prepared", mediana("ApellidosNueva", "Apellidos"), 1.5);
  ImprimirRatio("surname search bare query prepared at each read / kept prepared",
                mediana("ApellidosDesnudaNueva", "ApellidosDesnuda"), 1.5);
  ImprimirRatio("customer list with saved sort and shop filter / bare indexed query sorted in memory",
                mediana("ListaOrdenOptica", "OrdenOpticaDesnuda"), 1.5);
  ImprimirRatio("all-rows open / raw fetch", rep.Ratio("ListaTodos", "TodosDesnuda"), 1.5);
  std::printf("customer list: %.1f MB per 100,000 customers (the old program: 111 MB)\n", bytesPor100000 / 1e6);
  ImprimirRatio("customer list memory per 100,000 rows / old program's 111 MB", bytesPor100000 / 111e6, 0.5);
  lista->Cerrar();
  return iguales ? 0 : 1;
}
