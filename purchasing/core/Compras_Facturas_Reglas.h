#pragma once
// The rules of a supplier invoice without its window: a line's base and total, the totals with
// the discounts and the breakdown by VAT and surcharge rate, the due dates of a payment form
// and the state before a save. Every figure is money rounded once to cents (halves to even).
#include <QDate>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "dataset/Money.h"
#include "sales/core/FacturaIva.h"

class TClientDataSet;

namespace FacturasCompra {

// Payment forms the due dates know by key.
inline constexpr qint64 kFormaContado = 1;        // one due date on the invoice date
inline constexpr qint64 kFormaProximoViernes = 14;  // one due date on the first Friday after it

// The states the program writes.
inline constexpr int kEstadoPendiente = 1;
inline constexpr int kEstadoPagada = 2;
inline constexpr int kEstadoDevuelta = 3;

// A line's figures and the totals with their breakdown are the invoices' common ones.
using FacturaIva::TImportesLinea;
using FacturaIva::ImportesLinea;
using FacturaIva::TotalLinea;
using FacturaIva::TLinea;
using FacturaIva::TTipo;
using FacturaIva::TTotales;
// Discounts in percent: commercial and prompt payment.
TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dtoComercial, Money dtoPP);

using FacturaIva::TVencimiento;
// The due dates of `total` for payment form `forma` with `plazos` monthly instalments (none or
// zero: one, on the invoice date). The i-th instalment falls i months after the invoice date
// (on the month's last day when the day is beyond it); each but the last is total / plazos to
// the cent and the last takes the rest.
std::vector<TVencimiento> CalcularVencimientos(qint64 forma, std::optional<int> plazos, const QDate& fecha,
                                               Money total);
QDate ProximoViernes(const QDate& fecha);

struct TEstadoVencimiento {
  Money importe;
  bool pagado = false;
};
// The state a save writes: only 1 and 2 follow the due dates (3 stays): 1 when the due dates do
// not add up to the total, else 2 when every one is paid (or there is none), else 1.
int EstadoAlGuardar(int estado, Money total, const std::vector<TEstadoVencimiento>& vencimientos);

// The same rules over the card's four datasets (the invoice row and its nested lines,
// breakdown and due dates). `NuevaClave(tabla)` gives a row key of that table.
class TReglasFactura {
 public:
  TClientDataSet* factura = nullptr;
  TClientDataSet* lineas = nullptr;
  TClientDataSet* desglose = nullptr;
  TClientDataSet* vencimientos = nullptr;
  std::function<qint64(const char* tabla)> NuevaClave;

  // The invoice's totals and breakdown (the invoice must be in edit). Breakdown rows are
  // kept where a line still has their rates, their bases worked again, and the others deleted;
  // the current line stays current. True when the total changed.
  bool CalcularTotales();
  // Deletes the due dates and makes those of the payment form `forma` (plazos as in
  // CalcularVencimientos; no form: none).
  void RehacerVencimientos(std::optional<qint64> forma, std::optional<int> plazos);
  // A new due date's amount: the total less the due dates there are.
  Money ImporteRestante() const;
  // The state of the invoice before its save.
  int Estado() const;
  // Whether a due date has a payment date and no account.
  bool HayPagoSinCuenta() const;
  bool HayPagos() const;
};

}  // namespace FacturasCompra
