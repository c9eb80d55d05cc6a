#pragma once
// The rules of a corporate client's proforma invoice without its window: a line's base and
// total, the overall discount and the breakdown by VAT and surcharge rate, and the due dates of a
// payment term. Every figure is money rounded once to cents (halves to even).
#include <QDate>
#include <functional>
#include <optional>
#include <vector>

#include "dataset/Money.h"

class TClientDataSet;

namespace FacturasCC {

// The payment term whose instalments all fall on the invoice date.
inline constexpr qint64 kFormaContado = 1;

// base = units × price × (100 − discount) / 100; total = base × (100 + VAT + surcharge) / 100.
// Rates keep their decimals (5,2 % stays 5,2 %).
struct TImportesLinea {
  Money base, total;
  bool operator==(const TImportesLinea&) const = default;
};
TImportesLinea ImportesLinea(qint64 unidades, Money precio, Money dto, Money iva, Money recargo);
// The total of a line whose base is given.
Money TotalLinea(Money base, Money iva, Money recargo);

struct TLinea {
  Money base, total, iva, recargo;
};
struct TTipo {
  Money iva, recargo, base, importeIva, importeRecargo;
  bool operator==(const TTipo&) const = default;
};
struct TTotales {
  Money dto;   // the discount over the lines' totals, taxes included
  Money base;  // the sum of the breakdown's bases, so that base + VAT + surcharge adds up
  Money iva, recargo, total;
  std::vector<TTipo> desglose;  // one per (VAT, surcharge) pair, in order of first appearance
};
// `dto`: the invoice's discounts in percent, added together.
TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dto);

struct TVencimiento {
  QDate fecha;
  Money importe;
  bool operator==(const TVencimiento&) const = default;
};
// `plazos` instalments of `total`: the i-th falls i months after the invoice date (on the
// month's last day when the day is beyond it), or on the invoice date itself for term 1; each
// but the last is total / plazos to the cent and the last takes the rest. None when plazos < 1.
std::vector<TVencimiento> CalcularVencimientos(qint64 forma, int plazos, const QDate& fecha, Money total);

// The same rules over the card's four datasets: the invoice row and its nested lines (aggregates
// Suma_Total, Suma_Base), breakdown (Suma_IVA, Suma_RecEq) and due dates (Suma_Vencimientos).
// `NuevaClave(tabla)` gives a row key of that table.
class TReglasFacturaCC {
 public:
  TClientDataSet* factura = nullptr;
  TClientDataSet* lineas = nullptr;
  TClientDataSet* desglose = nullptr;
  TClientDataSet* vencimientos = nullptr;
  std::function<qint64(const char* tabla)> NuevaClave;

  // The invoice's discount, totals and breakdown (the invoice must be in edit). A breakdown row
  // stays while a line has its rates, its figures worked again; the others are deleted. True
  // when the total changed.
  bool CalcularTotales();
  // Deletes the due dates and makes those of term `forma` with `plazos` instalments (no term:
  // none). `empleado` is recorded on each.
  void RehacerVencimientos(std::optional<qint64> forma, int plazos, qint64 empleado);
  Money SumaVencimientos() const;
  // A new due date's amount: the part of the total not yet covered.
  Money ImporteRestante() const;
  // Whether a due date has a payment date and no account.
  bool HayPagoSinCuenta() const;
};

}  // namespace FacturasCC
