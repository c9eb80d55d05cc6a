/*
 * Compares the counted units of an inventory with the book stock of each product in its scope and
 * turns the differences into entry and exit rows. Leer reads the header and one row per product,
 * then hands the counts to Correcciones, which does arithmetic only and touches no database.
 * CalcularCorrecciones returns that result without writing, while Regularizar runs the same Leer
 * on its own transaction's connection and inserts what it gets, so both apply identical rules.
 */
#include "products/Productos_Inventario_Reglas.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "platform/Errores.h"

namespace Inventario {

std::vector<TCorreccion> Correcciones(const std::vector<TRecuento>& recuentos) {
  std::vector<TCorreccion> r;
  for (const TRecuento& x : recuentos) {
    // Equal figures give no correction, so unidades is positive in all that follow. The sign moves
    // into entrada: stock 5 counted 8 is an entry of 3, stock 5 counted 2 an exit of 3, and stock
    // -2 counted 0 an entry of 2.
    if (x.stock == x.contado) continue;
    const bool entrada = x.stock < x.contado;
    r.push_back({x.producto, entrada ? x.contado - x.stock : x.stock - x.contado, entrada, x.nombre, x.proveedor, x.marca});
  }
  std::stable_sort(r.begin(), r.end(), [](const TCorreccion& a, const TCorreccion& b) {
    if (a.entrada != b.entrada) return a.entrada;
    if (a.unidades != b.unidades) return a.unidades > b.unidades;
    return a.producto < b.producto;
  });
  return r;
}

namespace {

bool EsConflicto(const QString& texto) {
  // The match is on the server's message text, ignoring case, so a message worded otherwise is
  // reported as a plain database error.
  return texto.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("deadlock"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive);
}

QSqlQuery Consulta(QSqlDatabase db, const QString& sql, const QVariantList& valores) {
  // Values are bound by position, so their order must follow the question marks in the SQL. The
  // query comes back executed but before its first row.
  QSqlQuery q(db);
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

std::vector<TCorreccion> Leer(QSqlDatabase db, qint64 INV_ID) {
  QSqlQuery c = Consulta(db, QStringLiteral("SELECT INV_EMP_ID, INV_FECHA, INV_PRG_ID, INV_PRS_ID, INV_PRV_ID, INV_MAR_ID "
                                            "FROM PR_INVENTARIO WHERE INV_ID = ?"),
                         {INV_ID});
  if (!c.next()) throw ERechazo(QStringLiteral("No se encuentra el Inventario"));
  const QVariantList h = {c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5)};
  c.finish();
  // Each optional filter takes two placeholders, one for the null test and one for the comparison,
  // which is why h[3], h[4] and h[5] are passed twice. The group has no null test, so an inventory
  // without one matches no products. Starting from the products keeps uncounted ones, with a count
  // of 0: stock 3 and no line becomes an exit of 3.
  QSqlQuery q = Consulta(
      db,
      QStringLiteral("SELECT P.ID, CAST(P.PRD_NOMBRE AS VARCHAR(100)), V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, "
                     "COALESCE(L.ILI_UNIDADES, 0), S.STOCK FROM PR_PRODUCTOS P "
                     "LEFT JOIN PR_INV_LINEAS L ON L.ILI_INV_ID = CAST(? AS BIGINT) AND L.ILI_PRD_ID = P.ID "
                     "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
                     "LEFT JOIN \"PRD_Stock\"(P.ID, CAST(? AS BIGINT), CAST(? AS TIMESTAMP)) S ON 1 = 1 "
                     "WHERE COALESCE(P.PRD_OCULTO, 0) = 0 AND P.PRD_PRG_ID = CAST(? AS BIGINT) "
                     "AND (CAST(? AS BIGINT) IS NULL OR P.PRD_PRS_ID = CAST(? AS BIGINT)) "
                     "AND (CAST(? AS BIGINT) IS NULL OR P.PRD_PRV_ID = CAST(? AS BIGINT)) "
                     "AND (CAST(? AS BIGINT) IS NULL OR P.PRD_MAR_ID = CAST(? AS BIGINT))"),
      {INV_ID, h[0], h[1], h[2], h[3], h[3], h[4], h[4], h[5], h[5]});
  std::vector<TRecuento> r;
  while (q.next())
    r.push_back({q.value(0).toLongLong(), q.value(4).toInt(), q.value(5).toInt(), q.value(1).toString(),
                 q.value(2).toString(), q.value(3).toString()});
  return Correcciones(r);
}

}  // namespace

std::vector<TCorreccion> CalcularCorrecciones(const QString& conexion, qint64 INV_ID) {
  // The false argument keeps Qt from opening the connection, so it must already be open.
  return Leer(QSqlDatabase::database(conexion, false), INV_ID);
}

int Regularizar(const QString& conexion, qint64 INV_ID, qint64 empleado) {
  TTransaccion t(conexion);
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  // The inventory's row is held while its corrections are worked out and written: a second
  // workstation regularising it waits for this one and is then refused.
  {
    QSqlQuery l(db);
    // Assigning the column to itself changes no data but takes the row lock. An unknown INV_ID
    // updates nothing without an error and is rejected later by Leer.
    l.prepare(QStringLiteral("UPDATE PR_INVENTARIO SET INV_OCULTO = INV_OCULTO WHERE INV_ID = ?"));
    l.addBindValue(INV_ID);
    if (!l.exec()) {
      const QString m = MensajeServidor(l.lastError());
      if (EsConflicto(m)) throw ERechazo(QStringLiteral("El Inventario se ha regularizado desde otro puesto"));
      throw EDatabaseError(m);
    }
  }
  const std::vector<TCorreccion> correcciones = Leer(db, INV_ID);
  QSqlQuery c = Consulta(db, QStringLiteral("SELECT I.INV_EMP_ID, I.INV_FECHA, C.CFG_MAX_UBICACIONS, C.CFG_RUB_ID "
                                            "FROM PR_INVENTARIO I CROSS JOIN (SELECT FIRST 1 * FROM AX_CONFIG) C "
                                            "WHERE I.INV_ID = ?"),
                         {INV_ID});
  if (!c.next()) throw ERechazo(QStringLiteral("No se encuentra el Inventario"));
  const QVariant optica = c.value(0), fecha = c.value(1), max = c.value(2), rub = c.value(3);
  c.finish();
  const QString descripcion = QStringLiteral("Regularización de Stocks desde Inventario");
  for (const TCorreccion& k : correcciones) {
    // Keys interleave by rub: with max 10 and rub 3, generator value 57 gives 573. Both statements
    // list their columns in the same order, so one list of values serves either.
    const QString sql =
        k.entrada ? QStringLiteral("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_EPL_ID, PEN_FECHA, PEN_UNIDADES, "
                                   "PEN_DESCRIPCION) VALUES (GEN_ID(PR_ENTRADAS_GEN, 1) * ? + ?, ?, ?, ?, ?, ?, ?)")
                  : QStringLiteral("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_EPL_ID, PSA_FECHA, PSA_UNIDADES, "
                                   "PSA_DESCRIPCION) VALUES (GEN_ID(PR_SALIDAS_GEN, 1) * ? + ?, ?, ?, ?, ?, ?, ?)");
    Consulta(db, sql, {max, rub, optica, k.producto, empleado, fecha, k.unidades, descripcion});
  }
  // Reached only when every insert has succeeded, since Consulta throws on the first failure.
  t.Commit();
  return int(correcciones.size());
}

}  // namespace Inventario
