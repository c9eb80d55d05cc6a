/*
 * Works out an employee's commission on fully paid sales, in SQL for the list and in C++ from
 * separate lines, and converts the filter texts into query parameters. Unusable years and months
 * become null, which the query reads as no filter, while an unreadable commission becomes 0.
 */
#include "frame/admin/Empleado_Ventas.h"

#include <cmath>

// A sale belongs to the month of its last payment, or to its own date if it has none. The inner
// select computes that date so the outer one can filter and sort by it.
const char* const SqlVentasEmpleado =
    "SELECT X.ULTIMO_PAGO, X.ID, X.VTA_FECHA, X.VTA_CONCEPTO, T.VTP_TIPO, X.VTA_DTO_IMPORTE, X.VTA_IMPORTE_BASE, "
    "X.VTA_IMPORTE_TOTAL, "
    "CAST(COALESCE((SELECT SUM(CAST(P.VPR_IMPORTE_BASE AS DOUBLE PRECISION) * (100 - COALESCE(X.VTA_DTO, 0)) / 100 * "
    "COALESCE(NULLIF(M.MAR_COMISION, 0), CAST(:COMISION AS DOUBLE PRECISION)) / 100) "
    "FROM VT_PRODUCTOS P LEFT JOIN PR_MARCAS M ON M.ID = P.VPR_MAR_ID WHERE P.VPR_VTA_ID = X.ID), 0) "
    "AS NUMERIC(15, 2)) AS IMPORTE_COMISION "
    "FROM (SELECT V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, V.VTA_VTP_ID, V.VTA_DTO, V.VTA_DTO_IMPORTE, V.VTA_IMPORTE_BASE, "
    "V.VTA_IMPORTE_TOTAL, COALESCE(CAST((SELECT MAX(PA.VPA_FECHA) FROM VT_PAGOS PA WHERE PA.VPA_VTA_ID = V.ID) "
    "AS DATE), V.VTA_FECHA) AS ULTIMO_PAGO "
    "FROM VT_VENTAS V WHERE V.VTA_EPL_ID = :EPL_ID AND V.VTA_VENTA = 1 AND V.VTA_ANULADA = 0 "
    "AND V.VTA_IMPORTE_PENDIENTE = 0) X "
    "LEFT JOIN VT_TIPOS T ON T.ID = X.VTA_VTP_ID "
    "WHERE (CAST(:MES AS INTEGER) IS NULL OR EXTRACT(MONTH FROM X.ULTIMO_PAGO) = CAST(:MES AS INTEGER)) "
    "AND (CAST(:ANO AS INTEGER) IS NULL OR EXTRACT(YEAR FROM X.ULTIMO_PAGO) = CAST(:ANO AS INTEGER)) "
    "ORDER BY X.ULTIMO_PAGO, X.ID";

// A brand rate of 0 counts as missing. With 10 % discount and a general rate of 2, a base of 200
// at brand rate 5 gives 9.00 and a base of 100 without one gives 1.80, together 10.80.
double ImporteComisionVenta(const std::vector<TLineaComision>& lineas, double dtoVenta, double comision) {
  double total = 0;
  for (const TLineaComision& l : lineas) {
    const double tasa = l.comisionMarca && *l.comisionMarca != 0 ? *l.comisionMarca : comision;
    total += l.base * (100 - dtoVenta) / 100 * tasa / 100;
  }
  // Halves away from zero, as the database's cast to two decimals.
  return std::round(total * 100) / 100;
}

// Accepts a comma or a point as decimal mark: "7,5" gives 7.5, but "1.234,5" ends up with two
// points and gives 0.
double ComisionDeTexto(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// Points are dropped as thousands separators, so "2.024" is 2024.
QVariant AnoDeTexto(const QString& texto) {
  QString t = texto;
  t.remove(QLatin1Char('.'));
  bool ok = false;
  const int ano = t.toInt(&ok);
  return ok ? QVariant(ano) : QVariant();
}

// Position 3 is March; 0 or -1 gives null, meaning every month.
QVariant MesDePosicion(int posicion) { return posicion >= 1 && posicion <= 12 ? QVariant(posicion) : QVariant(); }
