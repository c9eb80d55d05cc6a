#pragma once
// The rules of a corporate client's proforma invoice without its window: a line's base and
// total, the overall discount and the breakdown by VAT and surcharge rate, and the due dates of a
// payment term. Every figure is money rounded once to cents (halves to even).
#include <QDate>
#include <functional>
#include <optional>
#include <vector>

#include "dataset/Money.h"
#include "sales/core/FacturaIva.h"

class TClientDataSet;

namespace FacturasCC {

// The payment term whose instalments all fall on the invoice date.
inline constexpr qint64 kFormaContado = 1;

// A line's figures, the totals with their breakdown and the due dates' type are the invoices'
// common ones.
using FacturaIva::TImportesLinea;
using FacturaIva::ImportesLinea;
using FacturaIva::TotalLinea;
using FacturaIva::TLinea;
using FacturaIva::TTipo;
using FacturaIva::TTotales;
// `dto`: the invoice's discounts in percent, added together.
using FacturaIva::CalcularTotales;
using FacturaIva::TVencimiento;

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
