#pragma once
// The amounts of the lens price table: a maker's price with the optician's surcharge and a
// brand supplement added, and what a choice on that grid hands back.
#include <optional>

#include "dataset/Money.h"

// The surcharge boxes: a whole percentage and a fixed amount.
struct TRecargoTarifa {
  int porcentaje = 0;
  Money fijo;
};

// The supplement chosen in the supplements grid; key -1 (or none above 0) is "(ninguno)".
struct TSuplementoTarifa {
  qint64 id = -1;
  Money pvp;
  std::optional<Money> porcentaje;  // empty counts as 0
};

struct TImportesTarifa {
  // Shown in the surcharged grid: price + surcharge + supplement. Empty for an empty price.
  std::optional<Money> conRecargosSuplementos;
  // Handed to the price callback: price + surcharge, without the supplement. Empty for an
  // empty price.
  std::optional<Money> precio;
  // Handed to the supplement callback with the supplement's key; empty when no supplement
  // (key not above 0) is chosen.
  std::optional<Money> suplemento;
};

// `porcentaje` % of `importe`, computed exactly and rounded once to cents (VariantAMoneda).
Money PorcentajeRedondeado(Money importe, Money porcentaje);

TImportesTarifa CalcularImportesTarifa(const std::optional<Money>& pvp, const TRecargoTarifa& recargo,
                                       const TSuplementoTarifa& suplemento);
