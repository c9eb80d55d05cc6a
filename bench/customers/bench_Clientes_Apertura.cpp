// The customer list's opening filter (the current shop, updated in the last month) read through
// "CLI_Gestion" on 200,000 customers (bench/support/ClientesBench.h), and again after 800,000
// more that a shop's file gathers over the years (LENTORA_BENCH_CLIENTES_HISTORIA): customers of
// every shop last updated between two months and ten years ago, so the month's customers are
// the same rows. Against the bare query of the same rows on the same index. Prints the ratio
// against the bare query and the ratio of the larger file to the smaller.
#include "bench/support/ClientesBench.h"
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

#include "frame/data/Data.h"
#include "frame/data/Globales.h"

namespace {
constexpr int kRondas = 7;
constexpr int kLecturasPorRonda = 20;

bool Fallo(const QSqlQuery& q) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

int Historia() {
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_CLIENTES_HISTORIA");
  return n > 0 ? n : 800000;
}

// n customers after the first `desde`, spread over the twelve shops, updated 60 days to ten
// years ago.
bool Antiguos(QSqlDatabase db, qint64 desde, int n, qint64 optica) {
  // No bound values: the driver would take the block's ":" variables for named ones.
  const QString bloque = QStringLiteral(
      "execute block as declare DESDE BIGINT = %2; declare N INTEGER = %3; declare OPTICA BIGINT = %4; "
      "declare HOY TIMESTAMP = '%5'; declare I INTEGER = 0; declare T INTEGER; begin "
      "  while (I < N) do begin "
      "    T = MOD(I, %1); "
      "    insert into CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_POBLACION, CLI_CP, "
      "                             CLI_TELF1, CLI_FECHA_ACT, CLI_OCULTO, CLI_CC_CLIENTE_CORPORATIVO) "
      "    values ((:DESDE + :I + 1) * 100 + 1, CASE WHEN :T = 0 THEN :OPTICA ELSE :OPTICA + 1000 * :T END, "
      "            'Antonio', 'Sanz ' || :I, 'Calle Mayor 1', 'Barcelona', '08001', '93 ' || LPAD(:DESDE + :I, 7, '0'), "
      "            DATEADD(DAY, -(60 + MOD(:I * 7919, 3590)), :HOY), 0, 0); "
      "    I = I + 1; "
      "  end "
      "end");
  constexpr int kBloque = 100000;
  QSqlQuery q(db);
  const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 12:00"));
  for (int hecho = 0; hecho < n; hecho += kBloque) {
    db.transaction();
    if (!q.exec(bloque.arg(TClientesBench::Tiendas).arg(desde + hecho).arg(std::min(kBloque, n - hecho)).arg(optica).arg(hoy))) {
      db.rollback();
      return Fallo(q);
    }
    db.commit();
  }
  return true;
}

// Best time of one read over kRondas rounds of kLecturasPorRonda reads each; its rows in *filas.
double Medir(QSqlDatabase db, const QString& sql, const QVariantList& valores, int* filas) {
  TMedidas m;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) return Fallo(q), 0;
  int columnas = -1;
  for (int r = 0; r < kRondas; ++r)
    m.Tiempo("x", [&] {
      for (int k = 0; k < kLecturasPorRonda; ++k) {
        for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
        if (!q.exec()) {
          Fallo(q);
          return;
        }
        if (columnas < 0) columnas = q.record().count();
        *filas = 0;
        while (q.next()) {
          ++*filas;
          for (int c = 0; c < columnas; ++c) (void)q.value(c);
        }
        q.finish();
      }
    });
  return m.Mejor("x") / kLecturasPorRonda;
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
  QSqlDatabase db = sesion.Data().Cn();
  const int primeros = TClientesBench::FilasPedidas();
  if (!TClientesBench::Rellenar(db, primeros, IdOptica)) return 1;
  const QDateTime desde(QDate::currentDate().addMonths(-1), QTime());
  const QString programa = QStringLiteral(
      "SELECT * FROM \"CLI_Gestion\"(?, NULL, NULL, NULL, NULL, NULL, ?, NULL, NULL, NULL, NULL, NULL)");
  const QString desnuda = QStringLiteral(
      "SELECT C.ID, C.ID_EMPRESA, C.CLI_CODIGO_EXTENDIDO, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NOMBRE_COMPLETO, "
      "C.CLI_CC_NOMBRE_COMERCIAL, C.CLI_CC_RAZON_SOCIAL, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, C.CLI_TELF1, "
      "C.CLI_MOVIL, C.CLI_FECHA_ACT, C.CLI_NIF, E.EMP_NOMBRE_COMERCIAL, C.CLI_OCULTO "
      "FROM CL_CLIENTES C LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA "
      "WHERE C.ID_EMPRESA = ? AND C.CLI_FECHA_ACT >= ? AND COALESCE(C.CLI_OCULTO, 0) = 0");
  const QVariantList valores = {IdOptica, desde};
  int filasPocos = 0, filas = 0, filasDesnuda = 0;
  const double pocos = Medir(db, programa, valores, &filasPocos);
  const int historia = Historia();
  if (!Antiguos(db, primeros, historia, IdOptica)) return 1;
  const double muchos = Medir(db, programa, valores, &filas);
  const double bare = Medir(db, desnuda, valores, &filasDesnuda);
  std::printf("opening filter: %d customers %.2f ms (%d rows), %d customers %.2f ms (%d rows), bare query %.2f ms (%d rows)\n",
              primeros, pocos * 1e3, filasPocos, primeros + historia, muchos * 1e3, filas, bare * 1e3, filasDesnuda);
  if (filas != filasPocos || filas != filasDesnuda || filas == 0) {
    std::printf("The opening filter did not read the same rows: MISSED\n");
    return 2;
  }
  ImprimirRatio("The customer list's opening filter at a million customers / bare indexed query", muchos / bare, 1.5);
  ImprimirRatio("The customer list's opening filter at a million customers / at 200,000", muchos / pocos, 1.5);
  return 0;
}
