#pragma once
// The VAT of a sale or invoice line: one rule for every window that makes lines (the sale, its
// line editors, the assistants, the invoice).
#include <QVariant>
#include <optional>

#include "dataset/Money.h"

class TClientDataSet;

namespace Ventas {

struct TIva {
  Money iva, recargo;  // VAT and equivalence surcharge, in percent
  bool operator==(const TIva&) const = default;
};

// What is known of a line when its VAT is decided; a source left empty is unknown there.
struct TFuentesIva {
  std::optional<TIva> tipoFacturacion{};  // the customer's invoicing type of the document
  std::optional<TIva> producto{};       // PRD_IVA, PRD_REC_EQ
  std::optional<TIva> subgrupo{};       // PRS_IVA, PRS_REC_EQ
  std::optional<TIva> grupo{};          // PRG_IVA, PRG_REC_EQ
};

// With VAT by the customer's invoicing type (CFG_FACTURAR_IVA_X_TIPO_CLIENT) the type decides,
// and nothing else changes a line's VAT; otherwise the most specific source known: the product,
// then its category, then its group. Nothing: the line keeps what it has (a new line: 0 %).
std::optional<TIva> IvaLinea(bool porTipoCliente, const TFuentesIva& f);

// A price of the product's VAT at the line's: moved once to cents when the two differ.
Money PrecioEnIvaLinea(Money pvp, Money ivaProducto, Money ivaLinea);

// The rates of a row of the data module's cached lists; none when the list or the row is not
// there: an invoicing type (cdsTiposFacturacion), a category (cdsProductosSubgrupos), a group
// (cdsProductosGrupos).
std::optional<TIva> IvaTipoFacturacion(const QVariant& idTipo);
std::optional<TIva> IvaSubgrupo(const QVariant& idSubgrupo);
std::optional<TIva> IvaGrupo(const QVariant& idGrupo);

// Writes the rates into a line's columns (a sale line's unless told).
void AsignarIva(TClientDataSet& linea, const TIva& i, const char* iva = "VPR_IVA", const char* recargo = "VPR_REC_EQ");

}  // namespace Ventas
