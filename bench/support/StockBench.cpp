/*
 * Prepares the data of the stock benchmarks: sizes are read from the environment, a session is
 * started, and the caller's filling function runs inside one transaction. Failures are printed to
 * stderr and returned as false.
 */
#include "bench/support/StockBench.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

TTamanoStock LeerTamanoStock(int productos) {
  TTamanoStock t;
  t.productos = productos;
  bool ok = false;
  const int m = qEnvironmentVariableIntValue("LENTORA_BENCH_MOVIMIENTOS", &ok);
  if (ok && m > 0) t.movimientos = m;
  const int p = qEnvironmentVariableIntValue("LENTORA_BENCH_PRODUCTOS", &ok);
  if (ok && p > 0) t.productos = p;
  return t;
}

bool EjecutarBench(QSqlDatabase cn, const QString& sql) {
  QSqlQuery q(cn);
  if (q.exec(sql)) return true;
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

bool IniciarSesionStock(TSesionBench& sesion, const std::function<bool(QSqlDatabase)>& rellenar) {
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
  }
  QSqlDatabase cn = sesion.Data().Cn();
  bool ok = cn.transaction();
  if (ok) {
    ok = rellenar(cn);
    // A failed commit also turns the result into false.
    if (ok) ok = cn.commit();
    else cn.rollback();
  }
  if (!ok) std::fprintf(stderr, "filling the movements failed\n");
  return ok;
}

bool RellenarMovimientosAlternos(QSqlDatabase cn, int movimientos, int productos) {
  // One block runs the whole loop in the server, without a round trip per row. With 3 products, I
  // = 4 is an entry at shop 1 + 1 / 2 = 1 (integer division), product 1 + 1 = 2, on 5 January; I =
  // 5 is an exit at shop 1 + 2 / 2 = 2, product 3. One movement in three goes to shop 2, and the
  // largest offset, 364 days, is still 31 December 2025.
  return EjecutarBench(
      cn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                         "IF (MOD(I, 2) = 0) THEN INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, "
                         "PEN_FECHA, PEN_UNIDADES, PEN_DESCRIPCION) VALUES (:I, 1 + MOD(:I, 3) / 2, "
                         "1 + MOD(:I, %2), DATEADD(MOD(:I, 365) DAY TO TIMESTAMP '2025-01-01'), 2, 'E'); "
                         "ELSE INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES, "
                         "PSA_DESCRIPCION) VALUES (:I, 1 + MOD(:I, 3) / 2, 1 + MOD(:I, %2), "
                         "DATEADD(MOD(:I, 365) DAY TO TIMESTAMP '2025-01-01'), 1, 'S'); I = I + 1; END END")
              .arg(movimientos)
              .arg(productos));
}
