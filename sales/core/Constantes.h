#pragma once
// Catalogue rows the sale's rules depend on by key: product groups and categories, sale types
// and payment forms. They are rows of the database's first-day data; only these keys carry
// meaning in the code.

namespace Ventas {

// PR_GRUPOS
inline constexpr int kGrupoMonturas = 1;
inline constexpr int kGrupoCristales = 2;  // spectacle lenses
inline constexpr int kGrupoLentillas = 3;
inline constexpr int kGrupoAudifonos = 4;
inline constexpr int kGrupoOtros = 5;
inline constexpr int kGrupoVales = 8;  // vouchers: negative prices, never ordered

// PR_SUBGRUPOS
inline constexpr int kSubgrupoGafasSol = 2;         // frames: sunglasses
inline constexpr int kSubgrupoSinAdicion = 4;       // spectacle lenses without addition
inline constexpr int kSubgrupoValeVenta = 61;       // voucher of a sale
inline constexpr int kSubgrupoValePorcentaje = 62;  // customer's voucher, a fixed percentage of the sale
inline constexpr int kSubgrupoValeAbono = 64;       // credit voucher (a return gives it back with -1 units)

// VT_TIPOS
inline constexpr int kTipoGafas = 1;
inline constexpr int kTipoLentillas = 2;
inline constexpr int kTipoAudifonos = 3;
inline constexpr int kTipoOtros = 4;
inline constexpr int kTipoReparaciones = 5;
inline constexpr int kTipoVentaDirecta = 6;
inline constexpr int kTipoDevolucion = 7;

// AX_FORMAS_PAGO
inline constexpr int kFormaPagoEfectivo = 1;  // the default of every payment
inline constexpr int kFormaPagoTalon = 2;     // asks for the cheque number

}  // namespace Ventas
