/*
 * Decides whether a stored sale may be deleted and turns a quotation into a sale. The first is a
 * plain check on values the caller has gathered; the second leaves the work to a database
 * procedure and checks the key it returns.
 */
#include "sales/core/Documento.h"

#include "dataset/DataSetTypes.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Procedimiento.h"

namespace Ventas {

// The order counts: a closed sale reports only that, even when it is also invoiced or paid.
std::optional<QString> MotivoNoBorrar(const TEstadoBorrado& e) {
  if (e.cerrada) return _("La Venta está Cerrada, debe abrirla antes de poder eliminarla");
  if (!e.numeroFactura.isEmpty())
    return _(QStringLiteral("Esta Venta está Facturada, puede Anularla") + SaltosLinea(1) +
             QStringLiteral("o bien debe eliminar su Factura para poder borrar la Venta."));
  if (e.tieneCobros)
    return _(QStringLiteral("Esta Venta tiene Cobros o un importe A Cuenta, puede Anularla") + SaltosLinea(1) +
             QStringLiteral("para deshacerla, pero no eliminarla."));
  return std::nullopt;
}

qint64 PasarAVenta(const QString& conexion, qint64 idPresupuesto, qint64 idOptica, qint64 idEmpleado) {
  const qint64 nueva = ClaveProcedimiento(conexion, QStringLiteral("SELECT VTA_ID_GEN FROM VTA_PasarAVenta(?, ?, ?)"),
                                          {idPresupuesto, idOptica, idEmpleado});
  // A key of 0 or less means no sale was made, so it is raised as an error and never returned.
  if (nueva <= 0) throw EDatabaseError(_("No se ha podido pasar el Presupuesto a Venta."));
  return nueva;
}

}  // namespace Ventas
