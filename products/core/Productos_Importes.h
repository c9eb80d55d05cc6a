#pragma once
// The price triangle kept wherever a price is stored: cost (PVC, without VAT), sale price with
// VAT (PVP) and the commercial margin on cost, related by
//   PVP = PVC x (100 + margin) / 100 x (100 + VAT) / 100.
#include "dataset/Money.h"

#include <QString>
#include <optional>

class TFuenteProductos;

enum class TImporteCalculado { Ninguno, Coste, Venta, Margen, Rechazado };

struct TResultadoImportes {
  TImporteCalculado calculado = TImporteCalculado::Ninguno;
  QString error;  // why the missing amount could not be computed (Rechazado only)
};

// Fills at most one empty amount from the other two (an empty value counts as 0, and no amount
// is derived from a zero operand): the cost first, then the sale price, then the margin. Amounts
// are rounded to cents; the margin is not rounded. Never changes an amount that is not empty.
// A margin or VAT of -100 that would divide by zero is refused and nothing changes.
TResultadoImportes CalcularImportsProducte(const std::optional<Money>& iva, std::optional<Money>& pvc,
                                           std::optional<Money>& pvp, std::optional<double>& margen);

// A brand's fixed cost, fixed sale price and margin (each 0 when the brand has none). Returns
// false and leaves the outputs untouched when the brand is not in cdsMarcas. The VAT does not
// take part.
bool AplicarPreusMarca(const TFuenteProductos& f, qint64 marca, const std::optional<Money>& iva, Money& pvc,
                       Money& pvp, int& margen);
