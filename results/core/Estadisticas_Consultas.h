#pragma once
// The statistics' own queries, written once for the windows and the benchmarks.
// The day a sale counts on is its date, or the date of its last payment when the setting
// CFG_VTA_IMPUTAR_X_ULTIMO_COBRO is 1; the text names that one column, so its index drives.
#include <QSqlDatabase>
#include <QString>

namespace Estadisticas {

// The setting of the connection's database; false when it cannot be read.
bool ImputarPorUltimoCobro(const QSqlDatabase& db);
// "VTA_FECHA" or "VTA_FECHA_COBRO".
QString ColumnaFechaVenta(bool porUltimoCobro);

// A sale line's figures, each rounded to cents (V: the sale, P: the line), as "CX_Estadistica"
// works them.
QString SqlLineaPvp();        // net of the sale discount
QString SqlLineaPvo();        // cost with VAT
QString SqlLineaDescuento();  // line discount plus the line's share of the sale discount

// Per day of the period (:DESDE, :HASTA; :EMP_ID and :EPL_ID, -1 for all): VTA_FECHA (the day
// the sales count on), UNIDADES, DESCUENTOS, PVP, PVO, TOTAL, DTO_PVO; ordered by day.
QString SqlEstadisticaVendedor(bool porUltimoCobro);
// Per month of AX_MESES (:DESDE_1/:HASTA_1 and :DESDE_2/:HASTA_2 the two years, :EMP_ID -1 for
// all): MES_DESCRIPCION, MES_NUMERO, COBROS_n (payments by their date), ACUENTA_n (amounts on
// account of the sales), PVP_n, PVO_n (their lines).
QString SqlVentasCobros(bool porUltimoCobro);

}  // namespace Estadisticas
