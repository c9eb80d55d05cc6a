#pragma once
// The figures of an invoice with a breakdown by VAT and surcharge rate, worked the same way by
// the corporate client's proforma invoice and by the supplier invoice: a line's base and total,
// the totals under an overall discount, the split of a total into monthly instalments, and the
// same totals written over an invoice's datasets. Every figure is money rounded once to cents
// (halves to even).
#include <QDate>
#include <QVariant>
#include <functional>
#include <vector>

#include "dataset/Money.h"

class TClientDataSet;
class TField;

namespace FacturaIva {

// base = units × price × (100 − discount) / 100; total = base × (100 + VAT + surcharge) / 100.
// Rates keep their decimals (5,2 % stays 5,2 %).
struct TImportesLinea {
  Money base, total;
  bool operator==(const TImportesLinea&) const = default;
};
TImportesLinea ImportesLinea(qint64 unidades, Money precio, Money dto, Money iva, Money recargo);
// The total of a line whose base is given (the base is kept as it stands).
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
// `dto`: the invoice's discount in percent. Each line's base under it is rounded on its own and
// the breakdown's bases add those up; the rates are compared as given.
TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dto);

struct TVencimiento {
  QDate fecha;
  Money importe;
  bool operator==(const TVencimiento&) const = default;
};
// `plazos` instalments of `total`: the i-th falls i months after `fecha` (on the month's last day
// when the day is beyond it); each but the last is total / plazos to the cent and the last takes
// the rest. None when plazos < 1.
std::vector<TVencimiento> PlazosMensuales(int plazos, const QDate& fecha, Money total);

// --- over an invoice's datasets ----------------------------------------------------------------

// A money column's value on the current row (null: zero).
Money Valor(const TClientDataSet* ds, const char* campo);
// A row's value read by position, without moving the cursor.
QVariant CrudoEn(const TClientDataSet* ds, int fila, const char* campo);
Money ValorEn(const TClientDataSet* ds, int fila, const char* campo);
// The sum of a money column over every row.
Money SumaColumna(const TClientDataSet* ds, const char* campo);
// Writes a computed column the user cannot type into (read-only in the window), leaving it
// read-only again; nothing is written when it already holds the value.
void PonerCalculado(TField* f, Money v);
// Whether a row has a payment date and no account.
bool HayPagoSinCuenta(const TClientDataSet* vencimientos, const char* fechaPago, const char* cuenta);

// The columns the totals read and write.
struct TColumnas {
  // the invoice row
  const char* facturaId;
  const char* importeDto;
  const char* importeBase;
  const char* importeIva;
  const char* importeRecargo;
  const char* importeTotal;
  // the lines
  const char* lineaBase;
  const char* lineaTotal;
  const char* lineaIva;
  const char* lineaRecargo;
  // the breakdown and its table (for its row keys)
  const char* tablaDesglose;
  const char* desgloseId;
  const char* desgloseFactura;
  const char* desgloseIva;
  const char* desgloseRecargo;
  const char* desgloseBase;
  const char* desgloseImporteIva;
  const char* desgloseImporteRecargo;
};

// The lines as the totals take them; the lines' cursor does not move.
std::vector<TLinea> LeerLineas(const TClientDataSet* lineas, const TColumnas& c);
// Writes `t` on the invoice row (which must be in edit) and its breakdown: a breakdown row stays
// while the totals have its rates, its figures worked again; the others are deleted and the
// missing ones added with keys from `NuevaClave(tabla)`. True when the total changed.
bool EscribirTotales(TClientDataSet* factura, TClientDataSet* desglose, const TTotales& t, const TColumnas& c,
                     const std::function<qint64(const char* tabla)>& NuevaClave);

}  // namespace FacturaIva
