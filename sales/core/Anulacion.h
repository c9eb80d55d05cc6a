#pragma once
// The cancellation of a sale: a credit sale with the lines given back, a credit voucher, the
// products taken in exchange and the cash refund. The amounts are plain functions on Money;
// the confirmation runs the database's four VTA_Anular_* procedures in one transaction
// (schema/04_sales/100_VTA_ANULAR.sql).
#include <QString>
#include <optional>
#include <vector>

#include "dataset/Money.h"

namespace Ventas {

// A line of the sale being cancelled: its stored total (before the sale discount) and whether
// it is given back.
struct TLineaAnulada {
  Money total;
  bool devolver = true;
};

// What the cancellation dialog knows.
struct TDatosAnulacion {
  Money pagado;    // paid on the sale: total − pending
  Money dtoVenta;  // the sale discount, %
  std::vector<TLineaAnulada> lineas;
  std::vector<Money> aCambio;  // each exchange row's total
  Money dtoACambio;            // the discount typed for the exchange (an amount)
  bool vale = false;           // a credit voucher is made
  Money importeVale;           // its amount as typed
};

struct TImportesAnulacion {
  Money devuelto;     // TOTAL: the lines given back under the sale discount
  Money noDevuelto;   // NO_DEVUELTO: the lines kept, likewise
  Money aAbonar;      // A = paid − kept, within 0 .. TOTAL
  Money totalACambio; // the exchange list's total
  Money dtoACambio;   // D = the typed discount within 0 .. the exchange total
  Money aCambio;      // X = exchange total − D, never below 0
  Money vale;         // V = the voucher amount when ticked, else 0
  Money efectivo;     // R = A − (V + X), never below 0
  Money pago;         // PAGO: what the credit pays of the exchange sale
  Money descuento;    // DESCUENTO: D over (X + D) as a percentage, four decimals
  bool operator==(const TImportesAnulacion&) const = default;
};

// The amounts, each worked to the cent:
// - TOTAL = (100 − sale discount) × Σ totals given back / 100, rounded once (what the credit
//   sale's total comes to); NO_DEVUELTO = the sale's total by the same rule over every line,
//   less TOTAL, so the two add up to the sale's total;
// - A, D, X, R as above; PAGO = the smaller of X and A − V (0 without exchange rows, never
//   below 0); DESCUENTO = D × 100 / (X + D) (0 when X + D is 0).
TImportesAnulacion CalcularAnulacion(const TDatosAnulacion& d);

// Why the confirmation cannot go on, or nothing: a negative voucher, a voucher above A, an
// empty voucher when ticked, nothing given back.
std::optional<QString> MotivoNoAnular(const TDatosAnulacion& d, const TImportesAnulacion& i);

// The units of an exchange row after "+" (paso 1) or "-" (paso −1): never below one.
int UnidadesACambio(int unidades, int paso);

// A product taken in exchange, with its figures by the line formula (CalcularLinea).
struct TProductoACambio {
  qint64 producto = 0;
  int unidades = 1;
  Money pvp, dto, iva;
  Money base, total;
};

// The choices of a confirmed cancellation.
struct TAnulacion {
  qint64 venta = 0;
  qint64 optica = 0;
  qint64 empleado = 0;
  std::vector<qint64> lineas;  // ID_LINEA of each line given back, in list order
  std::vector<TProductoACambio> aCambio;
  TImportesAnulacion importes;
};

struct TResultadoAnulacion {
  qint64 abono = 0;    // the credit sale
  qint64 aCambio = 0;  // the exchange sale, 0 without one
  qint64 vale = 0;     // the voucher product, 0 without one
  qint64 factura = 0;  // the credit sale's invoice, 0 when not invoiced
};

// Runs the whole confirmation in one TTransaccion on `conexion` (joined when one is open):
// VTA_Anular_Abono, VTA_Anular_Abono_Producto per line, VTA_Anular_ACambio and
// VTA_Anular_ACambio_Producto per row when there are exchange rows, and the credit sale's
// invoice when the cancelled sale was invoiced with a total other than 0. Any failure rolls
// everything back and comes out as EDatabaseError; nothing is written then.
TResultadoAnulacion ConfirmarAnulacion(const QString& conexion, const TAnulacion& a);

}  // namespace Ventas
