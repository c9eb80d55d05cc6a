#pragma once
// The rules of an expense invoice without its window: its state from its dates, a slot's VAT
// or surcharge amount from its base and rate, and the totals of the four slots.
#include <QDate>
#include <array>
#include <functional>
#include <optional>

#include "dataset/Money.h"

namespace FacturasGastos {

// The states an expense takes (CO_FAC_ESTADOS).
inline constexpr int kEstadoPendiente = 1;
inline constexpr int kEstadoPagada = 2;
inline constexpr int kEstadoNoVencida = 4;

// Today for the expense rules; the current date unless a test sets another.
std::function<QDate()>& HoyGastos();

// The state from the dates, in this order, a later rule overriding an earlier one: a due date
// earlier than today (a missing one counts as earlier) gives 1; a payment date gives 2; a due
// date later than today without payment gives 4. Otherwise (due today, unpaid) the state stays.
int EstadoGasto(int estado, const QDate& vencimiento, const QDate& pago, const QDate& hoy);

// A slot's amount when its rate changes: base × rate / 100 to the cent (halves to even), only
// while the slot has a base and no amount yet (an amount typed or worked once stays).
std::optional<Money> ImporteRanura(std::optional<Money> base, std::optional<Money> tasa, std::optional<Money> importe);

struct TRanura {
  std::optional<Money> base, importeIva, importeRecargo;
};
struct TTotalesGasto {
  Money base, iva, total;  // iva: the VAT and surcharge amounts together
  bool operator==(const TTotalesGasto&) const = default;
};
// Empty fields count as 0.
TTotalesGasto TotalesGasto(const std::array<TRanura, 4>& ranuras);

}  // namespace FacturasGastos
