/*
 * Works out an expense's state and amounts purely from the values passed in; even today's date is
 * an argument, which callers can take from HoyGastos.
 */
#include "purchasing/core/Compras_Facturas_Gastos_Reglas.h"

namespace FacturasGastos {

std::function<QDate()>& HoyGastos() {
  // One shared function: assigning through the returned reference changes the clock for later
  // callers too.
  static std::function<QDate()> hoy = [] { return QDate::currentDate(); };
  return hoy;
}

int EstadoGasto(int estado, const QDate& vencimiento, const QDate& pago, const QDate& hoy) {
  if (!vencimiento.isValid() || vencimiento < hoy) estado = kEstadoPendiente;
  if (pago.isValid()) estado = kEstadoPagada;
  if (vencimiento.isValid() && vencimiento > hoy && !pago.isValid()) estado = kEstadoNoVencida;
  return estado;
}

std::optional<Money> ImporteRanura(std::optional<Money> base, std::optional<Money> tasa, std::optional<Money> importe) {
  if (!base || !tasa || importe) return std::nullopt;
  // A base of 50.00 at rate 21 gives 10.50.
  return Money::MulDiv(*base, *tasa, Money(100));
}

TTotalesGasto TotalesGasto(const std::array<TRanura, 4>& ranuras) {
  TTotalesGasto t;
  for (const TRanura& r : ranuras) {
    t.base += r.base.value_or(Money());
    t.iva += r.importeIva.value_or(Money()) + r.importeRecargo.value_or(Money());
  }
  t.total = t.base + t.iva;
  return t;
}

}  // namespace FacturasGastos
