#pragma once
// The rules of a stored sale as a whole document.
#include <QString>
#include <optional>

namespace Ventas {

// What decides whether a stored sale may be deleted.
struct TEstadoBorrado {
  bool cerrada = false;         // VTA_CERRADA
  QString numeroFactura;        // VTA_FAC_NUMERO: the sale is invoiced
  bool tieneCobros = false;     // payments or an amount on account: till movements
};
// Why the sale may not be deleted (translated), or nothing when it may. An invoiced or paid sale
// is cancelled instead, so that its invoice and till movements keep their sale.
std::optional<QString> MotivoNoBorrar(const TEstadoBorrado& e);

// The quotation accepted as a new sale (VTA_PasarAVenta, made by that shop and employee), in
// a TTransaccion scope on the connection (joining an open one): the new sale's key. The
// quotation stays, locked. Throws EDatabaseError with the server's reason.
qint64 PasarAVenta(const QString& conexion, qint64 idPresupuesto, qint64 idOptica, qint64 idEmpleado);

}  // namespace Ventas
