// The change browser's default week (the rows of the last seven days, each with the description
// of its row) out of a small log (LENTORA_BENCH_LOG_POCAS, default 10,000 rows) and then out of
// a large one (LENTORA_BENCH_LOG, default 1,000,000): the same week must cost about the same,
// and stay close to the bare indexed query of the same rows joined to their descriptions, read
// raw through the driver. Prints the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "dataset/ClientDataSet.h"
#include "frame/admin/Historico.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"

namespace {

constexpr int kClientes = 500;
constexpr int kSemana = 2000;  // rows of the last seven days, the same in both logs

int Pedidas(const char* variable, int defecto) {
  const int n = qEnvironmentVariableIntValue(variable);
  return n > 0 ? n : defecto;
}

bool Ejecutar(const QString& sql) {
  QSqlQuery q(dmData->Cn());
  if (q.exec(sql)) return true;
  std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
  return false;
}

// Customers 1..kClientes and the week's rows about them, spread over the last seven days.
bool Preparar() {
  return Ejecutar(QStringLiteral(
             "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
             "INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) "
             "VALUES (1000000 + :I, %2, 'Cliente', 'Número ' || :I); I = I + 1; END END")
                     .arg(kClientes)
                     .arg(IdOptica)) &&
         Ejecutar(QStringLiteral("DELETE FROM LO_LOG")) &&
         Ejecutar(QStringLiteral(
             "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
             "INSERT INTO LO_LOG (LLO_ID, LLO_LTA_ID, LLO_FILA_ID, LLO_TIPUS, LLO_DATA) "
             "VALUES (GEN_ID(LO_LOG_GEN, 1), 12, 1000000 + MOD(:I, %2) + 1, 'U', "
             "DATEADD(-MOD(:I * 37, 600000) SECOND TO CURRENT_TIMESTAMP)); I = I + 1; END END")
                     .arg(kSemana)
                     .arg(kClientes));
}

// Older rows (before the week), up to `total` in the log.
bool Envejecer(int total) {
  QSqlQuery c(dmData->Cn());
  c.exec(QStringLiteral("SELECT COUNT(*) FROM LO_LOG"));
  const int actuales = c.next() ? c.value(0).toInt() : 0;
  c.finish();
  const int faltan = total - actuales;
  if (faltan <= 0) return true;
  return Ejecutar(QStringLiteral(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
      "INSERT INTO LO_LOG (LLO_ID, LLO_LTA_ID, LLO_FILA_ID, LLO_TIPUS, LLO_DATA) "
      "VALUES (GEN_ID(LO_LOG_GEN, 1), 12, 1000000 + MOD(:I, %2) + 1, 'U', "
      "DATEADD(-(8 + MOD(:I, 1800)) DAY TO CURRENT_TIMESTAMP)); I = I + 1; END END")
                      .arg(faltan)
                      .arg(kClientes));
}

TfrmHistorico_Gestion* g_ventana = nullptr;

void BM_VentanaSemana(benchmark::State& state) {
  for (auto _ : state) {
    g_ventana->Filtrar();
    benchmark::DoNotOptimize(g_ventana->cdsHistorico->RecordCount());
  }
  if (g_ventana->cdsHistorico->RecordCount() != kSemana) state.SkipWithError("the week shows other rows");
}

void BM_ConsultaSemana(benchmark::State& state) {
  for (auto _ : state) {
    QSqlQuery q(dmData->Cn());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT L.LLO_TIPUS, L.LLO_DATA, T.LTA_ID, T.LTA_DESCRIPCIO, E.EPL_NOMBRE_COMPLETO, L.LLO_FILA_ID, "
        "C.CLI_NOMBRE_COMPLETO FROM LO_LOG L JOIN LO_TAULES T ON T.LTA_ID = L.LLO_LTA_ID "
        "LEFT JOIN AX_EMPLEADOS E ON E.ID = L.LLO_EPL_ID LEFT JOIN CL_CLIENTES C ON C.ID = L.LLO_FILA_ID "
        "WHERE L.LLO_DATA >= :DESDE AND L.LLO_DATA < :HASTA ORDER BY L.LLO_DATA DESC, L.LLO_ID DESC"));
    q.bindValue(QStringLiteral(":DESDE"), QDateTime(QDate::currentDate().addDays(-7), QTime(0, 0)));
    q.bindValue(QStringLiteral(":HASTA"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    q.exec();
    const int n = q.record().count();
    int filas = 0;
    while (q.next()) {
      ++filas;
      for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
    }
    if (filas != kSemana) state.SkipWithError("the bare query reads other rows");
  }
}

// Each pair three times, in turn: the ratios take the best of each, so that a busy moment of the
// machine does not land on one side only.
void Registrar(const char* ventana, const char* consulta) {
  for (int vez = 0; vez < 3; ++vez) {
    benchmark::RegisterBenchmark(ventana, BM_VentanaSemana)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark(consulta, BM_ConsultaSemana)->Unit(benchmark::kMillisecond)->MinTime(0.5);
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
  NivelSeguridad = 5;
  const int pocas = Pedidas("LENTORA_BENCH_LOG_POCAS", 10000);
  const int muchas = Pedidas("LENTORA_BENCH_LOG", 1000000);
  if (!Preparar() || !Envejecer(pocas)) return 1;
  Ejecutar(QStringLiteral("SET STATISTICS INDEX LO_LOG_DATA"));

  TfrmHistorico_Gestion ventana;
  g_ventana = &ventana;
  // The default week, every employee.
  ventana.cmbEmpleado->setCurrentIndex(ventana.cmbEmpleado->findData(QVariant(qint64(0))));
  ventana.txtDesde->setDate(QDate::currentDate().addDays(-7));
  ventana.txtHasta->setDate(QDate::currentDate());

  benchmark::Initialize(&argc, argv);
  TReporterRatios rep;
  Registrar("VentanaSemanaPocas", "ConsultaSemanaPocas");
  benchmark::RunSpecifiedBenchmarks(&rep);

  if (!Envejecer(muchas)) return 1;
  Ejecutar(QStringLiteral("SET STATISTICS INDEX LO_LOG_DATA"));
  benchmark::ClearRegisteredBenchmarks();
  Registrar("VentanaSemanaMuchas", "ConsultaSemanaMuchas");
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("log rows: %d and %d; the week: %d rows over %d customers\n", pocas, muchas, kSemana, kClientes);
  ImprimirRatio("browser week, large log / small log", rep.Ratio("VentanaSemanaMuchas", "VentanaSemanaPocas"), 1.5);
  ImprimirRatio("browser week, large log / bare indexed query with descriptions",
                rep.Ratio("VentanaSemanaMuchas", "ConsultaSemanaMuchas"), 1.5);
  return 0;
}
