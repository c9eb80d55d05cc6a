/*
 * Runs the invoicing operations as SELECTs over server procedures and hands their results back as
 * keys or line structs. Invoicing, numbering, crediting and copying go through Clave, which gives
 * ClaveProcedimiento the connection name, the statement with its values, the test for a held
 * numbering and the waiting limit. LineasAFacturar only reads rows, so it queries the connection
 * directly and has no retry. The object's only state is the connection name.
 */
#include "sales/core/Facturacion.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "sales/core/Procedimiento.h"

namespace Ventas {

TFacturacion::TFacturacion(const QString& conexion) : conexion_(conexion) {}

// Either text is enough: the exception's name in any letter case, or the Spanish phrase exactly as
// written. Clave passes this function as the test that tells a held numbering from other errors,
// so a change of wording on the server must be matched here.
bool TFacturacion::NumeracionOcupada(const QString& mensaje) {
  return mensaje.contains(QStringLiteral("FAC_NUMERACION_OCUPADA"), Qt::CaseInsensitive) ||
         mensaje.contains(QStringLiteral("en uso en otro puesto"));
}

qint64 TFacturacion::Clave(const QString& sql, const QVariantList& valores) const {
  return ClaveProcedimiento(conexion_, sql, valores, &NumeracionOcupada, kEsperaMs);
}

qint64 TFacturacion::FacturarVenta(qint64 idVenta, const QVariant& serie, const QVariant& fecha) const {
  // Null, 0 and text that is not a number all give true here, so they reach the procedure as null;
  // a series 7 goes through unchanged.
  const bool sinSerie = serie.isNull() || serie.toLongLong() == 0;
  // The nulls carry a type, so the driver still knows what kind of parameter it binds. The
  // procedure's name is quoted because it has mixed case, which the server would otherwise fold to
  // capitals.
  return Clave(QStringLiteral("SELECT FAC_ID FROM \"VTA_Facturar\"(?, ?, ?)"),
               {idVenta, sinSerie ? QVariant(QMetaType(QMetaType::LongLong)) : serie,
                fecha.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : fecha});
}

void TFacturacion::NumerarFactura(qint64 idFactura) const {
  // The counter the statement returns is dropped: a caller that needs the new number has to read
  // the invoice again.
  Clave(QStringLiteral("SELECT CONTADOR FROM FAC_AsignarNumero(?)"), {idFactura});
}

qint64 TFacturacion::Abonar(qint64 idFactura, qint64 idOptica, qint64 idEmpleado) const {
  return Clave(QStringLiteral("SELECT FAC_ID_GEN FROM FAC_Abonar(?, ?, ?)"), {idFactura, idOptica, idEmpleado});
}

qint64 TFacturacion::Duplicar(qint64 idFactura, qint64 idOptica, qint64 idEmpleado) const {
  return Clave(QStringLiteral("SELECT FAC_ID_GEN FROM FAC_Duplicar(?, ?, ?)"), {idFactura, idOptica, idEmpleado});
}

std::vector<TLineaAFacturar> TFacturacion::LineasAFacturar(qint64 idVenta) const {
  // The false keeps Qt from opening a closed connection by itself; the query then fails and the
  // error is thrown below.
  QSqlQuery q(QSqlDatabase::database(conexion_, false));
  // The columns are read below by position, 0 to 15, so a change in this list must be made in both
  // places.
  q.prepare(QStringLiteral("SELECT VPR_ID, CONCEPTO, UNIDADES, IVA, REC_EQ, PVP_CON_IMPUESTOS, PVP_BASE, DTO, IMPORTE_BASE, "
                           "IMPORTE_IVA, IMPORTE_TOTAL, IMPORTE_DTO, VTA_FECHA, VTA_CONCEPTO, CLI_ID, CLI_NOMBRE_COMPLETO "
                           "FROM VTA_LineasAFacturar(?)"));
  q.addBindValue(idVenta);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  std::vector<TLineaAFacturar> v;
  while (q.next()) {
    TLineaAFacturar l;
    l.idLinea = q.value(0).toLongLong();
    l.concepto = q.value(1).toString();
    l.unidades = q.value(2).toInt();
    l.iva = VariantAMoneda(q.value(3));
    l.recargo = VariantAMoneda(q.value(4));
    l.pvp = VariantAMoneda(q.value(5));
    l.pvpBase = VariantAMoneda(q.value(6));
    l.dto = q.value(7);
    l.base = VariantAMoneda(q.value(8));
    l.cuota = VariantAMoneda(q.value(9));
    l.total = VariantAMoneda(q.value(10));
    l.descuento = VariantAMoneda(q.value(11));
    l.fechaVenta = q.value(12);
    l.conceptoVenta = q.value(13).toString();
    l.cliente = q.value(14);
    l.nombreCliente = q.value(15).toString();
    v.push_back(l);
  }
  // next() gives false both at the end and on a failed fetch. Without this check a list cut short
  // by an error would pass for a complete one.
  if (q.lastError().isValid()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return v;
}

}  // namespace Ventas
