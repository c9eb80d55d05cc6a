/*
 * Decides who may validate a transfer, computes its amounts and writes the two validations to the
 * database. The first functions are pure: they work on values passed in and touch neither window
 * nor database. ValidarSalida and ValidarLlegada each open their own transaction and commit only
 * after checking how many lines changed. The exit has to be validated before the arrival, a rule
 * kept both in ValidacionPosible and again in the database by ValidarLlegada.
 */
#include "products/Productos_Transferencias_Reglas.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "platform/Errores.h"

namespace Transferencias {

// Shop 0 means not set and never acts, even at a workstation whose own shop is 0.
bool Actua(const TPuesto& p, qint64 optica) { return optica != 0 && optica == p.optica && p.ubicacion == p.rubOptica; }

// When the origin acts its flag keeps its value and is not cleared: flags 0/0 become 0/1 and 1/0
// become 1/1. Otherwise the result is 1/1.
TFlags FlagsTrasCambio(TFlags actuales, bool actuaOrigen) {
  TFlags f = actuales;
  if (!actuaOrigen) f.validarOrigen = 1;
  f.validarDestino = 1;
  return f;
}

// Example: 3 units at 10.00, discount 10, VAT 21. Gross 30.00, base 27.00, VAT 5.67, total 32.67,
// and discount 36.30 - 32.67 = 3.63.
TImportesLinea TotalesLinea(const TLinea& l) {
  const Money bruto = l.pvp * l.unidades;
  TImportesLinea r;
  r.base = Money::MulDiv(bruto, Money(100) - l.dto, Money(100));
  r.iva = Money::MulDiv(l.iva, r.base, Money(100));
  r.total = r.base + r.iva;
  r.dto = Money::MulDiv(bruto, l.iva + Money(100), Money(100)) - r.total;
  return r;
}

// Example: totals adding up to 121.00, bases to 100.00 and d = 10 give discount 12.10, base 90.00,
// total 108.90 and VAT 18.90. VAT is taken as a difference so that base plus VAT matches the total
// to the cent.
TImportesCabecera CalcularTotales(const std::vector<std::pair<TLinea, TImportesLinea>>& lineas, Money d) {
  Money sumTotal, sumBase;
  for (const auto& [l, i] : lineas) {
    if (l.oculta) continue;
    sumTotal += i.total;
    sumBase += i.base;
  }
  TImportesCabecera c;
  c.subtotal = sumTotal;
  c.dto = Money::MulDiv(d, c.subtotal, Money(100));
  c.base = Money::MulDiv(Money(100) - d, sumBase, Money(100));
  c.total = c.subtotal - c.dto;
  c.iva = c.total - c.base;
  return c;
}

// The order of the tests is the priority: a withdrawn line gives 1 whatever its stock, and a short
// one gives 2 even with flags pending. Stock equal to the units is not short.
int Color(bool oculta, int stock, int unidades, TFlags f) {
  if (oculta) return 1;
  if (stock < unidades) return 2;
  if (f.validarOrigen != 0 || f.validarDestino != 0) return 3;
  return 0;
}

TValidacion ValidacionPosible(bool actuaOrigen, bool actuaDestino, int pteOrigen, int pteDestino) {
  // The origin is decided first and returns at once, so pending arrivals are not looked at there.
  // For the destination, 2 exits and 3 arrivals pending give SalidaPendiente.
  if (actuaOrigen) return pteOrigen > 0 ? TValidacion::Salida : TValidacion::Ninguna;
  if (actuaDestino) {
    if (pteOrigen > 0) return TValidacion::SalidaPendiente;
    if (pteDestino > 0) return TValidacion::Llegada;
  }
  return TValidacion::Ninguna;
}

bool BotonValidarHabilitado(bool actuaOrigen, bool actuaDestino, int pteOrigen, int pteDestino) {
  const TValidacion v = ValidacionPosible(actuaOrigen, actuaDestino, pteOrigen, pteDestino);
  return v == TValidacion::Salida || v == TValidacion::Llegada;
}

QString ComprobarOrigenDestino(qint64 origen, qint64 destino) {
  // Unset shops are tested before equality, otherwise two zeros would be reported as the same
  // shop.
  if (origen == 0) return QStringLiteral("Debe especificar el Origen de la Transferencia");
  if (destino == 0) return QStringLiteral("Debe especificar el Destino de la Transferencia");
  if (origen == destino) return QStringLiteral("Debe especificar dos Ópticas distintas");
  return {};
}

namespace {

// Runs a statement whose single placeholder is the transfer's id. The affected row count lets the
// callers detect that nothing was waiting.
int Ejecutar(QSqlDatabase db, const QString& sql, qint64 traId) {
  QSqlQuery q(db);
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(traId);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.numRowsAffected();
}

}  // namespace

void ValidarSalida(const QString& conexion, qint64 traId) {
  TTransaccion t(conexion);
  const int n = Ejecutar(QSqlDatabase::database(conexion, false),
                         QStringLiteral("UPDATE PR_TRA_LINEAS SET TLI_VALIDAR_STOCK_ORIGEN = 0 "
                                        "WHERE TLI_TRA_ID = ? AND TLI_VALIDAR_STOCK_ORIGEN = 1"),
                         traId);
  // Zero rows means that no line was waiting; the test also catches the -1 Qt returns when the
  // count is unknown.
  if (n <= 0) throw ERechazo(QStringLiteral("La Salida de estos Productos ya estaba validada"));
  t.Commit();
}

void ValidarLlegada(const QString& conexion, qint64 traId) {
  TTransaccion t(conexion);
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  // The exit is checked in the same transaction: an exit reopened meanwhile stops it.
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = ? AND TLI_VALIDAR_STOCK_ORIGEN = 1"));
  q.addBindValue(traId);
  if (!q.exec() || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (q.value(0).toInt() > 0)
    throw ERechazo(QStringLiteral("Aún no se ha validado la Salida de estos Productos de su Óptica de Origen"));
  // Ends the read before the same connection runs the updates.
  q.finish();
  const int n = Ejecutar(db,
                         QStringLiteral("UPDATE PR_TRA_LINEAS SET TLI_VALIDAR_STOCK_DESTINO = 0 "
                                        "WHERE TLI_TRA_ID = ? AND TLI_VALIDAR_STOCK_DESTINO = 1"),
                         traId);
  if (n <= 0) throw ERechazo(QStringLiteral("La Llegada de estos Productos ya estaba validada"));
  // The count is ignored here, since a transfer may have no withdrawn lines.
  Ejecutar(db, QStringLiteral("DELETE FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = ? AND TLI_OCULTO = 1"), traId);
  t.Commit();
}

// UNIDADES adds only the lines that are waiting, not the whole document. In the second half
// COALESCE keeps one null part from making the whole text null, and SUBSTRING cuts it to the 100
// characters of the column.
QString ConsultaPteValidar() {
  return QStringLiteral(
      "SELECT 1 AS TIPO, T.TRA_ID AS ID, CAST('Transferencia' AS VARCHAR(20)) AS TIPO_DESCRIPCION, "
      "T.TRA_FECHA AS FECHA, CAST(T.TRA_CONCEPTO AS VARCHAR(100)) AS CONCEPTO, SUM(L.TLI_UNIDADES) AS UNIDADES "
      "FROM PR_TRANSFERENCIAS T JOIN PR_TRA_LINEAS L ON L.TLI_TRA_ID = T.TRA_ID "
      "WHERE (T.TRA_EMP_ID_ORIGEN = :EMP_ID AND L.TLI_VALIDAR_STOCK_ORIGEN = 1) "
      "OR (T.TRA_EMP_ID_DESTINO = :EMP_ID AND L.TLI_VALIDAR_STOCK_DESTINO = 1 AND NOT EXISTS ("
      "SELECT 1 FROM PR_TRA_LINEAS X WHERE X.TLI_TRA_ID = T.TRA_ID AND X.TLI_VALIDAR_STOCK_ORIGEN = 1)) "
      "GROUP BY T.TRA_ID, T.TRA_FECHA, T.TRA_CONCEPTO "
      "UNION ALL "
      "SELECT 2, A.ALB_ID, CAST('Albarán Entrada' AS VARCHAR(20)), A.ALB_FECHA, "
      "CAST(SUBSTRING(COALESCE(P.PRV_NOMBRE_COMERCIAL, '') || ' - Alb nº ' || COALESCE(A.ALB_NUMERO, '') || '(' "
      "|| COALESCE(A.ALB_CONCEPTO, '') || ')' FROM 1 FOR 100) AS VARCHAR(100)), SUM(E.ALE_UNIDADES) "
      "FROM CO_ALBARANES A JOIN CO_ALI_ENTRADAS E ON E.ALE_ALB_ID = A.ALB_ID "
      "LEFT JOIN PR_PROVEEDORES P ON P.ID = A.ALB_PRV_ID "
      "WHERE E.ALE_VALIDAR_STOCK = 1 AND E.ALE_EMP_ID = :EMP_ID "
      "GROUP BY A.ALB_ID, A.ALB_FECHA, P.PRV_NOMBRE_COMERCIAL, A.ALB_NUMERO, A.ALB_CONCEPTO");
}

}  // namespace Transferencias
