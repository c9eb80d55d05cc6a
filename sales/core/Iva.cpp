/*
 * Chooses the VAT and surcharge rates of a line, moves its price to them and writes them into the
 * line's dataset. A caller first collects rates with the three lookups over the data module's
 * cached lists, then lets IvaLinea pick among them, and finally applies the choice with
 * PrecioEnIvaLinea and AsignarIva. An empty optional means "unknown" all along the way, which is
 * different from a known rate of 0 %.
 */
#include "sales/core/Iva.h"

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "sales/core/Ventas_Calculos.h"

namespace Ventas {

std::optional<TIva> IvaLinea(bool porTipoCliente, const TFuentesIva& f) {
  // The type is returned even when it is empty; there is no falling back to the product, category
  // or group.
  if (porTipoCliente) return f.tipoFacturacion;
  // Presence decides, not the value: a product known at 0 % wins over a group at 21 %.
  if (f.producto) return f.producto;
  if (f.subgrupo) return f.subgrupo;
  return f.grupo;
}

Money PrecioEnIvaLinea(Money pvp, Money ivaProducto, Money ivaLinea) {
  // Equal rates return the price untouched, so it takes no rounding from a conversion.
  return ivaProducto == ivaLinea ? pvp : MoverIva(pvp, ivaProducto, ivaLinea);
}

namespace {
std::optional<TIva> DeLista(const char* lista, const char* clave, const QVariant& id, const char* iva, const char* recargo) {
  if (!dmData || id.isNull()) return std::nullopt;
  TClientDataSet* l = dmData->Lookup(QString::fromLatin1(lista));
  // Locate leaves the shared list on the row found, and the two rates are read from that current
  // row.
  if (!l || !l->Active() || !l->Locate(QString::fromLatin1(clave), id)) return std::nullopt;
  return TIva{VariantAMoneda(l->FieldByName(QString::fromLatin1(iva))->Value()),
              VariantAMoneda(l->FieldByName(QString::fromLatin1(recargo))->Value())};
}
}  // namespace

std::optional<TIva> IvaTipoFacturacion(const QVariant& idTipo) {
  return DeLista("cdsTiposFacturacion", "FTP_ID", idTipo, "FTP_IVA", "FTP_REC_EQ");
}
std::optional<TIva> IvaSubgrupo(const QVariant& idSubgrupo) {
  return DeLista("cdsProductosSubgrupos", "ID", idSubgrupo, "PRS_IVA", "PRS_REC_EQ");
}
std::optional<TIva> IvaGrupo(const QVariant& idGrupo) {
  return DeLista("cdsProductosGrupos", "ID", idGrupo, "PRG_IVA", "PRG_REC_EQ");
}

// Only sets the two fields; putting the row in edit mode and posting it are left to the caller.
void AsignarIva(TClientDataSet& linea, const TIva& i, const char* iva, const char* recargo) {
  linea.FieldByName(QString::fromLatin1(iva))->SetAsMoney(i.iva);
  linea.FieldByName(QString::fromLatin1(recargo))->SetAsMoney(i.recargo);
}

}  // namespace Ventas
