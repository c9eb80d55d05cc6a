// The customer list over many customers (LENTORA_BENCH_CLIENTES, default 200,000; shops and
// update dates spread out): "CLI_Gestion" read raw for the list's opening filter (the current
// shop, updated in the last month), a phone typed with spaces and a surname prefix typed
// without accents in lower case, each against the bare query on the same index read raw through
// the driver; the opening and phone reads against the surname read; the list window rereading
// the surname rows; and the duplicate search of a new customer against its bare indexed query.
// Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/ClientesBench.h"
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <map>
#include <string>

#include "customers/Clientes_Gestion.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/forms/WzControles.h"

namespace {

const QString kPrefijo = QStringLiteral("nunez g");  // "Núñez García", "Núñez Gómez", ...
const QString kTelefono = QStringLiteral("93 000 12");  // the landlines 93 000 12xx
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

void BM_Lista(benchmark::State& state, TfrmClientes_Gestion* lista) {
  int vuelta = 0;
  for (auto _ : state) {
    // Alternate between two texts with the same rows so that every pass rereads them.
    lista->txtApellidos->setText(vuelta++ % 2 ? kPrefijo : kPrefijo.toUpper());
    lista->AplicarFiltro();
    g_filas["ListaClientes"] = lista->cdsDatos->RecordCount();
  }
}

// "CLI_Gestion" with the shop, surname, date and phone parameters; the others empty.
TLectura Gestion(const QVariant& emp, const QVariant& apellidos, const QVariant& fecha, const QVariant& telefono) {
  return {QStringLiteral("SELECT * FROM \"CLI_Gestion\"(?, 0, NULL, ?, NULL, NULL, ?, NULL, NULL, ?, NULL, NULL)"),
          {emp, apellidos, fecha, telefono}};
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
  lista->dtpFecha->setDate(lista->dtpFecha->minimumDate());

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
                                    {"Duplicados", "DuplicadosDesnuda"}};

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("ListaClientes", BM_Lista, lista)->Unit(benchmark::kMillisecond)->Iterations(20);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j)
      benchmark::RegisterBenchmark(nombres[i][j], BM_Lectura, lecturas[i][j], std::string(nombres[i][j]))->Unit(benchmark::kMillisecond)->Iterations(20);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("customers: %d; index statistics %s\n", filas,
              estadisticas ? "recomputed after filling" : "as made on the empty file");
  bool iguales = true;
  for (const auto& par : nombres) {
    std::printf("rows of %s: %d, of its bare query: %d\n", par[0], g_filas[par[0]], g_filas[par[1]]);
    iguales = iguales && g_filas[par[0]] == g_filas[par[1]] && g_filas[par[0]] > 0;
  }
  if (!iguales) std::printf("ERROR: a read and its bare query did not give the same rows\n");
  ImprimirRatio("opening filter CLI_Gestion / bare indexed query", rep.Ratio("Apertura", "AperturaDesnuda"), 1.5);
  ImprimirRatio("phone search CLI_Gestion / bare indexed query", rep.Ratio("Telefono", "TelefonoDesnuda"), 1.5);
  ImprimirRatio("surname search CLI_Gestion / bare indexed query", rep.Ratio("Apellidos", "ApellidosDesnuda"), 1.5);
  ImprimirRatio("opening filter / surname search (CLI_Gestion)", rep.Ratio("Apertura", "Apellidos"), 1.5);
  ImprimirRatio("phone search / surname search (CLI_Gestion)", rep.Ratio("Telefono", "Apellidos"), 1.5);
  ImprimirRatio("duplicate search CLI_BuscarExistente / bare indexed query", rep.Ratio("Duplicados", "DuplicadosDesnuda"), 1.5);
  ImprimirRatio("customer list window (surname) / bare indexed query", rep.Ratio("ListaClientes", "ApellidosDesnuda"), 1.5);
  lista->Cerrar();
  return iguales ? 0 : 1;
}
