/*
 * Writes the text of two statistics queries from shared pieces: the column that dates a sale and
 * the SQL expressions for the money of one line. ImputarPorUltimoCobro reads the setting whose
 * result the two query builders take as their flag; the builders run nothing and leave named
 * parameters to be bound. The line expressions name their tables V and P, so a query that embeds
 * them must use those aliases.
 */
#include "results/core/Estadisticas_Consultas.h"

#include <QSqlQuery>

namespace Estadisticas {

bool ImputarPorUltimoCobro(const QSqlDatabase& db) {
  QSqlQuery q(db);
  // A failed query, an empty table, a null and a value other than 1 all give false, which selects
  // the sale's own date.
  return q.exec(QStringLiteral("SELECT CFG_VTA_IMPUTAR_X_ULTIMO_COBRO FROM AX_CONFIG")) && q.next() && q.value(0).toInt() == 1;
}

QString ColumnaFechaVenta(bool porUltimoCobro) {
  return porUltimoCobro ? QStringLiteral("VTA_FECHA_COBRO") : QStringLiteral("VTA_FECHA");
}

QString SqlLineaPvp() {
  // Nulls count as 0 before the arithmetic, since one null would make the whole expression null. A
  // line of 80.00 in a sale with a 10 % discount gives 80 - 80 * 10 / 100 = 72.00.
  return QStringLiteral(
      "CAST(COALESCE(P.VPR_IMPORTE_TOTAL, 0) - COALESCE(P.VPR_IMPORTE_TOTAL, 0) * COALESCE(V.VTA_DTO, 0) / 100 AS NUMERIC(18,2))");
}

QString SqlLineaPvo() {
  return QStringLiteral(
      "CAST(COALESCE(P.VPR_UNIDADES, 0) * COALESCE(P.VPR_PVO, 0) * (100 + COALESCE(P.VPR_IVA, 0)) / 100 AS NUMERIC(18,2))");
}

QString SqlLineaDescuento() {
  return QStringLiteral(
      "CAST(COALESCE(P.VPR_UNIDADES, 0) * COALESCE(P.VPR_PVP, 0) * COALESCE(P.VPR_DTO, 0) / 100 "
      "+ COALESCE(P.VPR_IMPORTE_TOTAL, 0) * COALESCE(V.VTA_DTO, 0) / 100 AS NUMERIC(18,2))");
}

QString SqlEstadisticaVendedor(bool porUltimoCobro) {
  const QString f = ColumnaFechaVenta(porUltimoCobro);
  // The lines are rounded before they are summed, so a day's figure is the sum of its rounded
  // lines. DTO_PVO is a constant zero that only keeps its place in the result.
  return QStringLiteral(
             "SELECT V.%1 AS VTA_FECHA, SUM(COALESCE(P.VPR_UNIDADES, 0)) AS UNIDADES, SUM(%2) AS DESCUENTOS, "
             "SUM(%3) AS PVP, SUM(%4) AS PVO, SUM(COALESCE(P.VPR_IMPORTE_TOTAL, 0)) AS TOTAL, "
             "CAST(0 AS NUMERIC(18,2)) AS DTO_PVO "
             "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID "
             "WHERE V.VTA_VENTA = 1 AND V.%1 BETWEEN :DESDE AND :HASTA "
             "AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID) AND (:EPL_ID = -1 OR V.VTA_EPL_ID = :EPL_ID) "
             "GROUP BY V.%1 ORDER BY 1")
      .arg(f, SqlLineaDescuento(), SqlLineaPvp(), SqlLineaPvo());
}

QString SqlVentasCobros(bool porUltimoCobro) {
  const QString f = ColumnaFechaVenta(porUltimoCobro);
  // One pass over each source, summed by month with a row of zeros per month (a derived table
  // joined to the months would be read again for each month).
  const QString cero = QStringLiteral("CAST(0 AS NUMERIC(18,2))");
  // A row holds eight figures, four for each year: collections, on account, PVP and PVO. A source
  // fills its own places and leaves typed zeros in the others, so the union's columns agree. Year
  // n starts at (n - 1) * 4: the on-account figure of year 2 goes to 4 + 1 = 5, read outside as
  // A2.
  auto fila = [&](int posicion, const QString& valor) {
    QStringList c(8, cero);
    c[posicion] = valor;
    return c.join(QStringLiteral(", "));
  };
  // The upper bound is the day after :HASTA, excluded, so a payment stamped with a time on the
  // last day still counts.
  auto pagos = [&](int n) {
    return QStringLiteral("UNION ALL SELECT EXTRACT(MONTH FROM G.VPA_FECHA), %1 FROM VT_PAGOS G "
                          "WHERE G.VPA_FECHA >= :DESDE_%2 AND G.VPA_FECHA < DATEADD(1 DAY TO CAST(:HASTA_%2 AS DATE)) "
                          "AND (:EMP_ID = -1 OR G.ID_EMPRESA = :EMP_ID) ")
        .arg(fila((n - 1) * 4, QStringLiteral("CAST(COALESCE(G.VPA_IMPORTE, 0) AS NUMERIC(18,2))")))
        .arg(n);
  };
  // The amount on account belongs to the sale and has a branch of its own: joined to the lines, it
  // would be added once per line.
  auto acuenta = [&](int n) {
    return QStringLiteral("UNION ALL SELECT EXTRACT(MONTH FROM V.%1), %2 FROM VT_VENTAS V WHERE V.VTA_VENTA = 1 "
                          "AND V.%1 BETWEEN :DESDE_%3 AND :HASTA_%3 AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID) ")
        .arg(f, fila((n - 1) * 4 + 1, QStringLiteral("CAST(COALESCE(V.VTA_A_CTA_IMPORTE, 0) AS NUMERIC(18,2))")))
        .arg(n);
  };
  auto lineas = [&](int n) {
    QStringList c(8, cero);
    c[(n - 1) * 4 + 2] = SqlLineaPvp();
    c[(n - 1) * 4 + 3] = SqlLineaPvo();
    return QStringLiteral("UNION ALL SELECT EXTRACT(MONTH FROM V.%1), %2 FROM VT_VENTAS V JOIN VT_PRODUCTOS P "
                          "ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VENTA = 1 AND V.%1 BETWEEN :DESDE_%3 AND :HASTA_%3 "
                          "AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID) ")
        .arg(f, c.join(QStringLiteral(", ")))
        .arg(n);
  };
  return QStringLiteral(
             "SELECT (SELECT A.MES_DESCRIPCION FROM AX_MESES A WHERE A.MES_NUMERO = X.MES) AS MES_DESCRIPCION, "
             "X.MES AS MES_NUMERO, SUM(X.C1) AS COBROS_1, SUM(X.A1) AS ACUENTA_1, SUM(X.P1) AS PVP_1, SUM(X.O1) AS PVO_1, "
             "SUM(X.C2) AS COBROS_2, SUM(X.A2) AS ACUENTA_2, SUM(X.P2) AS PVP_2, SUM(X.O2) AS PVO_2 "
             "FROM (SELECT M.MES_NUMERO, %1 FROM AX_MESES M ")
             .arg(QStringList(8, cero).join(QStringLiteral(", "))) +
         pagos(1) + acuenta(1) + lineas(1) + pagos(2) + acuenta(2) + lineas(2) +
         QStringLiteral(") X (MES, C1, A1, P1, O1, C2, A2, P2, O2) GROUP BY X.MES ORDER BY X.MES");
}

}  // namespace Estadisticas
