#include "sales/core/Servicios.h"

namespace Ventas {

TServiciosVentas& Servicios() {
  static TServiciosVentas s;
  // Joined to the frame's reset at first use: before it there is nothing to forget.
  static const bool vaciable = (AlVaciarAperturas([] { s = TServiciosVentas{}; }), true);
  (void)vaciable;
  return s;
}

}  // namespace Ventas
