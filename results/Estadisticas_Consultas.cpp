/*
 * Builds the SQL text of the sales statistics and runs nothing itself except the small
 * configuration query. That answer picks the date column, which the two query builders splice in
 * together with the line amount expressions. Those expressions name the aliases V (VT_VENTAS) and
 * P (VT_PRODUCTOS), so a query using them must join both tables.
 */
#include "results/Estadisticas_Consultas.h"

#include <QSqlQuery>

namespace Estadisticas {

// A failed query, an empty table or a null all give false, which leaves the sale date in use.
bool ImputarPorUltimoCobro(const QSqlDatabase& db) {
  QSqlQuery q(db);
  return q.exec(QStringLiteral("SELECT CFG_VTA_IMPUTAR_X_ULTIMO_COBRO FROM AX_CONFIG")) && q.next() && q.value(0).toInt() == 1;
}

QString ColumnaFechaVenta(bool porUltimoCobro) {
  return porUltimoCobro ? QStringLiteral("VTA_FECHA_COBRO") : QStringLiteral("VTA_FECHA");
}

// A line total of 200 with a sale discount of 10 gives 180.00; rounding happens per line, before
// any SUM.
QString SqlLineaPvp() {
  return QStringLiteral(
      "CAST(COALESCE(P.VPR_IMPORTE_TOTAL, 0) - COALESCE(P.VPR_IMPORTE_TOTAL, 0) * COALESCE(V.VTA_DTO, 0) / 100 AS NUMERIC(18,2))");
}

// Cost with VAT: 2 units at 50 and 21 % give 121.00.
QString SqlLineaPvo() {
  return QStringLiteral(
      "CAST(COALESCE(P.VPR_UNIDADES, 0) * COALESCE(P.VPR_PVO, 0) * (100 + COALESCE(P.VPR_IVA, 0)) / 100 AS NUMERIC(18,2))");
}

// Line discount plus sale discount: 1 unit at 100 with 10 % off gives 10, and 10 % of its line
// total of 90 gives 9, so 19.00.
QString SqlLineaDescuento() {
  return QStringLiteral(
      "CAST(COALESCE(P.VPR_UNIDADES, 0) * COALESCE(P.VPR_PVP, 0) * COALESCE(P.VPR_DTO, 0) / 100 "
      "+ COALESCE(P.VPR_IMPORTE_TOTAL, 0) * COALESCE(V.VTA_DTO, 0) / 100 AS NUMERIC(18,2))");
}

// For EMP_ID and EPL_ID, -1 means no filter.
QString SqlEstadisticaVendedor(bool porUltimoCobro) {
  const QString f = ColumnaFechaVenta(porUltimoCobro);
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
  // The half-open upper limit keeps payments made during the last day.
  auto cobros = [](const char* n) {
    return QStringLiteral(
               "LEFT JOIN (SELECT EXTRACT(MONTH FROM G.VPA_FECHA) AS MES, SUM(COALESCE(G.VPA_IMPORTE, 0)) AS IMPORTE "
               "FROM VT_PAGOS G WHERE G.VPA_FECHA >= :DESDE_%1 AND G.VPA_FECHA < DATEADD(1 DAY TO CAST(:HASTA_%1 AS DATE)) "
               "AND (:EMP_ID = -1 OR G.ID_EMPRESA = :EMP_ID) GROUP BY 1) C%1 ON C%1.MES = M.MES_NUMERO ")
        .arg(QLatin1String(n));
  };
  // Summed without joining the products, which would count the amount once per line.
  auto acuenta = [&f](const char* n) {
    return QStringLiteral(
               "LEFT JOIN (SELECT EXTRACT(MONTH FROM V.%2) AS MES, SUM(COALESCE(V.VTA_A_CTA_IMPORTE, 0)) AS IMPORTE "
               "FROM VT_VENTAS V WHERE V.VTA_VENTA = 1 AND V.%2 BETWEEN :DESDE_%1 AND :HASTA_%1 "
               "AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID) GROUP BY 1) A%1 ON A%1.MES = M.MES_NUMERO ")
        .arg(QLatin1String(n), f);
  };
  auto lineas = [&f](const char* n) {
    return QStringLiteral(
               "LEFT JOIN (SELECT EXTRACT(MONTH FROM V.%2) AS MES, SUM(%3) AS PVP, SUM(%4) AS PVO "
               "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VENTA = 1 "
               "AND V.%2 BETWEEN :DESDE_%1 AND :HASTA_%1 AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID) GROUP BY 1) L%1 "
               "ON L%1.MES = M.MES_NUMERO ")
        .arg(QLatin1String(n), f, SqlLineaPvp(), SqlLineaPvo());
  };
  // The left joins keep months without data, as zeros. Rows match by month number alone, so each
  // pair of limits must stay within one year.
  return QStringLiteral(
             "SELECT M.MES_DESCRIPCION, M.MES_NUMERO, "
             "CAST(COALESCE(C1.IMPORTE, 0) AS NUMERIC(18,2)) AS COBROS_1, CAST(COALESCE(A1.IMPORTE, 0) AS NUMERIC(18,2)) AS ACUENTA_1, "
             "CAST(COALESCE(L1.PVP, 0) AS NUMERIC(18,2)) AS PVP_1, CAST(COALESCE(L1.PVO, 0) AS NUMERIC(18,2)) AS PVO_1, "
             "CAST(COALESCE(C2.IMPORTE, 0) AS NUMERIC(18,2)) AS COBROS_2, CAST(COALESCE(A2.IMPORTE, 0) AS NUMERIC(18,2)) AS ACUENTA_2, "
             "CAST(COALESCE(L2.PVP, 0) AS NUMERIC(18,2)) AS PVP_2, CAST(COALESCE(L2.PVO, 0) AS NUMERIC(18,2)) AS PVO_2 "
             "FROM AX_MESES M ") +
         cobros("1") + acuenta("1") + lineas("1") + cobros("2") + acuenta("2") + lineas("2") +
         QStringLiteral("ORDER BY M.MES_NUMERO");
}

}  // namespace Estadisticas
