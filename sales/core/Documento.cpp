#include "sales/core/Documento.h"

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace Ventas {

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

}  // namespace Ventas
