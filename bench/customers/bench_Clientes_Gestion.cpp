// The customer list over many customers (LENTORA_BENCH_CLIENTES, default 200,000) filtered by a
// surname prefix typed without accents in lower case: the list window rereading its rows, and
// "CLI_Gestion" read raw, against the bare query on the same index read raw through the
// driver. Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "customers/Clientes_Gestion.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/forms/WzControles.h"

namespace {

const char* const kApellidos[] = {"Núñez", "García", "Pérez", "López", "Martínez", "Sánchez", "Gómez", "Fernández",
                                  "Ruiz", "Díaz", "Álvarez", "Muñoz", "Romero", "Alonso", "Gutiérrez", "Navarro",
                                  "Torres", "Domínguez", "Vázquez", "Ramos", "Gil", "Ramírez", "Serrano", "Blanco",
                                  "Molina", "Morales", "Suárez", "Ortega", "Delgado", "Castro", "Ortiz", "Rubio",
                                  "Marín", "Sanz", "Iglesias", "Medina", "Garrido", "Cortés", "Castillo", "Santos"};
constexpr int kNumApellidos = int(sizeof(kApellidos) / sizeof(kApellidos[0]));
const QString kPrefijo = QStringLiteral("nunez g");  // "Núñez García", "Núñez Gómez", ...
int filasLeidas = 0;

void BM_Lista(benchmark::State& state, TfrmClientes_Gestion* lista) {
  int vuelta = 0;
  for (auto _ : state) {
    // Alternate between two texts with the same rows so that every pass rereads them.
    lista->txtApellidos->setText(vuelta++ % 2 ? kPrefijo : kPrefijo.toUpper());
    lista->AplicarFiltro();
    filasLeidas = lista->cdsDatos->RecordCount();
  }
}

void Leer(QSqlQuery& q) {
  q.exec();
  const int n = q.record().count();
  while (q.next())
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
  q.finish();
}

void BM_Procedimiento(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT * FROM \"CLI_Gestion\"(NULL, 0, NULL, ?, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
  for (auto _ : state) {
    q.bindValue(0, kPrefijo);
    Leer(q);
  }
}

void BM_ConsultaDesnuda(benchmark::State& state) {
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral(
      "SELECT C.ID, C.ID_EMPRESA, C.CLI_CODIGO_EXTENDIDO, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NOMBRE_COMPLETO, "
      "C.CLI_CC_NOMBRE_COMERCIAL, C.CLI_CC_RAZON_SOCIAL, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, C.CLI_TELF1, "
      "C.CLI_MOVIL, C.CLI_FECHA_ACT, C.CLI_NIF, E.EMP_NOMBRE_COMERCIAL, C.CLI_OCULTO "
      "FROM CL_CLIENTES C LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA "
      "WHERE C.CLI_APELLIDOS COLLATE UNICODE_CI_AI STARTING WITH ?"));
  for (auto _ : state) {
    q.bindValue(0, kPrefijo);
    Leer(q);
  }
}

bool Rellenar(QSqlDatabase cn, int filas, qint64 optica) {
  if (!cn.transaction()) return false;
  QSqlQuery q(cn);
  q.prepare("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_POBLACION, CLI_CP, "
            "CLI_TELF1, CLI_FECHA_ACT, CLI_OCULTO) VALUES (?, ?, ?, ?, 'Calle Mayor 1', 'Barcelona', '08001', ?, "
            "CURRENT_TIMESTAMP, 0)");
  for (int i = 0; i < filas; ++i) {
    const QString apellidos = QString::fromUtf8(kApellidos[i % kNumApellidos]) + QLatin1Char(' ') +
                              QString::fromUtf8(kApellidos[(i / kNumApellidos) % kNumApellidos]);
    q.bindValue(0, qint64(i + 1) * 100 + 1);
    q.bindValue(1, optica);
    q.bindValue(2, QStringLiteral("Nombre %1").arg(i));
    q.bindValue(3, apellidos);
    q.bindValue(4, QStringLiteral("93%1").arg(i, 7, 10, QLatin1Char('0')));
    if (!q.exec()) {
      std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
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
  int filas = qEnvironmentVariableIntValue("LENTORA_BENCH_CLIENTES", &ok);
  if (!ok || filas <= 0) filas = 200000;
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  TdmData& data = sesion.Data();
  if (!Rellenar(data.Cn(), filas, IdOptica)) { std::fprintf(stderr, "filling the customers failed\n"); return 1; }
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };

  auto* lista = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  lista->dtpFecha->setDate(lista->dtpFecha->minimumDate());

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("ListaClientes", BM_Lista, lista)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("CLI_Gestion", BM_Procedimiento)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("ConsultaDesnuda", BM_ConsultaDesnuda)->Unit(benchmark::kMillisecond)->Iterations(20);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("customers: %d, rows of the prefix: %d\n", filas, filasLeidas);
  std::printf("ratio customer list / bare indexed query: %.2f\n", rep.Ratio("ListaClientes", "ConsultaDesnuda"));
  std::printf("ratio CLI_Gestion / bare indexed query: %.2f\n", rep.Ratio("CLI_Gestion", "ConsultaDesnuda"));
  lista->Cerrar();
  return 0;
}
