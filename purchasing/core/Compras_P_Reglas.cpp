/*
 * Fills and recalculates a purchase line directly on its dataset row, with the column prefix
 * choosing between order and delivery-note lines. Group, category and brand changes look their
 * defaults up in the product source and write them to the row; CalcularImportes then completes the
 * prices, and Nombres builds texts from the finished columns. The calculando_ flag is shared by
 * the brand and price steps, so that writing one price does not start another calculation.
 * Duplicating goes through a map of values, read from one row and written to another.
 */
#include "purchasing/core/Compras_P_Reglas.h"

#include <QScopedValueRollback>
#include <optional>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Money.h"
#include "products/core/Productos_Importes.h"
#include "products/core/Productos_Nombres.h"

namespace {

// Keeps null apart from zero, because the price calculation has to know which figure is missing.
std::optional<Money> Importe(const TField* f) {
  if (f->IsNull()) return std::nullopt;
  return f->AsMoney();
}

// Null becomes 0 and a stored Money passes unchanged; other types are converted through their
// text.
Money ComoMoney(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return Money();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>();
  return Money::FromString(v.toString());
}

}  // namespace

// The product source is held by reference and must outlive this object. The prefix has to be upper
// case, since CamposDuplicables compares it with upper-cased column names.
TReglasLineaCompra::TReglasLineaCompra(QString prefijo, const TFuenteProductos& fuente, int margenPorDefecto)
    : prefijo_(std::move(prefijo)), fuente_(fuente), margenPorDefecto_(margenPorDefecto) {}

void TReglasLineaCompra::IniciarLinea(TClientDataSet& ds, int grupo, qint64 proveedor) const {
  ds.FieldByName(C("UNIDADES"))->SetValue(1);
  ds.FieldByName(C("PRV_ID"))->SetValue(proveedor);
  for (const char* c : {"PVC", "PVP", "MARGEN_COMERCIAL", "DTO_COMPRA", "DTO1", "DTO2", "DTO3", "DERECHO", "IZQUIERDO",
                        "LENT_DESHECHABLE"})
    ds.FieldByName(C(c))->SetValue(0);
  // The group's VAT stays until a category says otherwise: a line without a category still
  // prices with the rate of what it is.
  ds.FieldByName(C("PRG_ID"))->SetValue(grupo);
  // Reads PRG_ID from the row, so the group has to be written first.
  CambioGrupo(ds);
}

// Copies a VAT and surcharge pair from the row of `lista` whose key is in `campo`.
void TReglasLineaCompra::Tasas(TClientDataSet& ds, const char* lista, const char* campo, const char* iva,
                               const char* rec) const {
  const QVariant id = ds.FieldByName(C(campo))->Value();
  if (id.isNull()) return;
  const std::optional<QVariant> i = fuente_.Buscar(QString::fromLatin1(lista), id, QString::fromLatin1(iva));
  // An empty or unknown key leaves both old rates in place. Once the row is found both are
  // written, with 0 for a missing surcharge, so that a new VAT is never paired with the previous
  // surcharge.
  if (!i) return;
  const std::optional<QVariant> r = fuente_.Buscar(QString::fromLatin1(lista), id, QString::fromLatin1(rec));
  ds.FieldByName(C("IVA"))->SetAsMoney(ComoMoney(*i));
  ds.FieldByName(C("REC_EQ"))->SetAsMoney(r ? ComoMoney(*r) : Money());
}

void TReglasLineaCompra::CambioGrupo(TClientDataSet& ds) const {
  Tasas(ds, "cdsProductosGrupos", "PRG_ID", "PRG_IVA", "PRG_REC_EQ");
}

void TReglasLineaCompra::CambioCategoria(TClientDataSet& ds) const {
  Tasas(ds, "cdsProductosSubgrupos", "PRS_ID", "PRS_IVA", "PRS_REC_EQ");
}

void TReglasLineaCompra::CambioMarca(TClientDataSet& ds, const TOpcionesMarca& o) {
  TField* marca = ds.FieldByName(C("MAR_ID"));
  if (marca->IsNull()) return;
  const QVariant id = marca->Value();
  const QString lista = QStringLiteral("cdsMarcas");
  // A brand missing from the list changes nothing on the line.
  if (!fuente_.Buscar(lista, id, QStringLiteral("ID"))) return;
  auto columna = [&](const char* c) {
    const std::optional<QVariant> v = fuente_.Buscar(lista, id, QString::fromLatin1(c));
    return v ? *v : QVariant();
  };
  if (o.proveedorDeLaMarca) {
    const QVariant prv = columna("MAR_PRV_ID");
    // A brand without a supplier writes 0 here, replacing the supplier the line had.
    ds.FieldByName(C("PRV_ID"))->SetValue(prv.isNull() ? QVariant(0) : prv);
  }
  ds.FieldByName(C("DTO_COMPRA"))->SetAsMoney(ComoMoney(columna("MAR_DTO_COMPRA")));
  TField* categoria = ds.FieldByName(C("PRS_ID"));
  // A category of 0 counts as none; one already chosen is kept. This comes before IVA is read for
  // the prices, so a rate written in response to the new category is the one they use.
  if (categoria->IsNull() || categoria->AsLargeInt() == 0) {
    const QVariant c = columna("MAR_PRS_ID");
    if (!c.isNull()) categoria->SetValue(c);
  }
  Money pvc, pvp;
  int margen = 0;
  // When this returns false, the line keeps its cost, sale price and margin.
  if (AplicarPreusMarca(fuente_, marca->AsLargeInt(), Importe(ds.FieldByName(C("IVA"))), pvc, pvp, margen)) {
    // Written together: the triangle is not recomputed from half of it.
    QScopedValueRollback<bool> guarda(calculando_, true);
    ds.FieldByName(C("PVC"))->SetAsMoney(pvc);
    ds.FieldByName(C("PVP"))->SetAsMoney(pvp);
    // A margin of 0 means the brand has none: with a default of 50, the line gets 50.
    ds.FieldByName(C("MARGEN_COMERCIAL"))->SetValue(margen != 0 ? margen : margenPorDefecto_);
  }
  if (o.modeloEsMarca) ds.FieldByName(C("MODELO"))->SetValue(columna("MAR_MARCA"));
  // Values the brand lacks are passed on as empty, so the previous brand's lens data does not stay
  // behind.
  if (o.datosCristal) {
    ds.FieldByName(C("CRIS_MAT_ID"))->SetValue(columna("MAR_CRIS_PCM_ID"));
    ds.FieldByName(C("CRIS_INDICE"))->SetValue(columna("MAR_CRIS_INDICE"));
    ds.FieldByName(C("CRIS_ABBE"))->SetValue(columna("MAR_CRIS_ABBE"));
    ds.FieldByName(C("CRIS_DENSIDAD"))->SetValue(columna("MAR_CRIS_DENSIDAD"));
  }
}

void TReglasLineaCompra::CalcularImportes(TClientDataSet& ds) {
  // Writing a price below can lead back here through the dataset's change events; the flag ends
  // that second call at once, and the rollback restores it on leaving.
  if (calculando_) return;
  QScopedValueRollback<bool> guarda(calculando_, true);
  TField* fPvc = ds.FieldByName(C("PVC"));
  TField* fPvp = ds.FieldByName(C("PVP"));
  TField* fMargen = ds.FieldByName(C("MARGEN_COMERCIAL"));
  std::optional<Money> pvc = Importe(fPvc), pvp = Importe(fPvp);
  std::optional<double> margen = fMargen->IsNull() ? std::nullopt : std::optional<double>(fMargen->AsFloat());
  // The calculation fills the missing figure in these local copies and reports which one it was.
  const TResultadoImportes r = CalcularImportsProducte(Importe(ds.FieldByName(C("IVA"))), pvc, pvp, margen);
  // Just the column that was worked out is written, so figures the user typed are not touched or
  // rounded.
  switch (r.calculado) {
    case TImporteCalculado::Coste: fPvc->SetAsMoney(*pvc); break;
    // A margin of 33.4 is stored as 33, so working a price back from the stored margin can differ
    // slightly.
    case TImporteCalculado::Venta: fPvp->SetAsMoney(*pvp); break;
    // The column holds whole percents.
    case TImporteCalculado::Margen: fMargen->SetValue(qRound(*margen)); break;
    default: break;
  }
}

// Reads the columns that matter for the group and leaves the wording to the product name
// functions, so a purchase line is named like a catalogue product.
QPair<QString, QString> TReglasLineaCompra::Nombres(const TClientDataSet& ds, int grupo) const {
  auto v = [&](const char* c) { return ds.FieldByName(C(c))->Value(); };
  const TFuenteProductos& f = fuente_;
  QPair<QString, QString> n;
  switch (grupo) {
    case GrupoProducto::Monturas:
      n = {ComposarNomMontura(f, v("PRV_ID"), v("MAR_ID"), v("MODELO"), v("MONT_PUENTE"), v("MONT_FRENTE"), v("MONT_COLOR")),
           ComposarDescripcioMontura(f, v("PRS_ID"), v("MONT_MAT_ID"))};
      break;
    // Lenses and contact lenses pass no brand key, just the model; the modeloEsMarca option of
    // CambioMarca is what puts the brand's name there.
    case GrupoProducto::Lentes:
      n = {ComposarNomLent(f, v("PRV_ID"), v("MODELO"), v("DERECHO"), v("IZQUIERDO"), v("CRIS_DIAMETRO"), v("CRIS_EJE"),
                           v("CRIS_CILINDRO"), v("CRIS_ESFERA"), v("CRIS_ADICION")),
           ComposarDescripcioLent(f, v("PRS_ID"), v("CRIS_MAT_ID"), v("CRIS_DIAMETRO"), v("CRIS_EJE"), v("CRIS_CILINDRO"),
                                  v("CRIS_ESFERA"), v("CRIS_ADICION"))};
      break;
    case GrupoProducto::Lentillas:
      n = {ComposarNomLentilla(f, v("PRV_ID"), v("MODELO"), v("DERECHO"), v("IZQUIERDO"), v("LENT_CURVA_BASE"),
                               v("LENT_DIAMETRO"), v("LENT_EJE"), v("LENT_CILINDRO"), v("LENT_ESFERA"), v("LENT_ADICION")),
           ComposarDescripcioLentilla(f, v("PRS_ID"), v("LENT_CURVA_BASE"), v("LENT_DIAMETRO"), v("LENT_EJE"),
                                      v("LENT_CILINDRO"), v("LENT_ESFERA"), v("LENT_ADICION"))};
      break;
    case GrupoProducto::Audifonos:
      n = {ComposarNomAudifon(f, v("PRV_ID"), v("MAR_ID"), v("MODELO"), v("DERECHO"), v("IZQUIERDO"), v("AUDI_GAN_MAXIMA"),
                              v("AUDI_POT_MAXIMA")),
           ComposarDescripcioAudifon(f, v("PRS_ID"))};
      break;
    case GrupoProducto::Otros:
      n = {ComposarNomAltres(f, v("PRV_ID"), v("MAR_ID"), v("MODELO")), ComposarDescripcioAltres(f, v("PRS_ID"))};
      break;
    default:
      // An unknown group gives two empty texts, which Renombrar would write over the existing
      // names.
      return {};
  }
  return {AjustarLongitudNombre(n.first), AjustarLongitudNombre(n.second)};
}

void TReglasLineaCompra::Renombrar(TClientDataSet& ds, int grupo) const {
  const auto [nombre, generico] = Nombres(ds, grupo);
  ds.FieldByName(C("NOMBRE"))->SetValue(nombre);
  ds.FieldByName(C("NOMBRE_GENERICO"))->SetValue(generico);
}

// Suffixes are compared whole: with prefix PLI_, PLI_ID is left out but PLI_MAR_ID is copied.
// Columns without the prefix and calculated ones are skipped too.
QStringList TReglasLineaCompra::CamposDuplicables(const TClientDataSet& ds) const {
  static const char* const kFuera[] = {"ID", "PRD_ID", "VPR_ID", "PLI_ID", "OFERTA_PVP", "OFERTA_DESDE", "OFERTA_HASTA"};
  QStringList out;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const TField* f = ds.Fields(i);
    const QString n = f->FieldName().toUpper();
    if (f->IsCalculated() || !n.startsWith(prefijo_)) continue;
    const QString sufijo = n.mid(prefijo_.size());
    bool fuera = false;
    for (const char* x : kFuera) fuera = fuera || sufijo == QLatin1String(x);
    if (!fuera) out << f->FieldName();
  }
  return out;
}

// Takes the values out of the row, so the dataset can move to a new line before they are written.
QVariantMap TReglasLineaCompra::LeerDuplicado(const TClientDataSet& ds) const {
  QVariantMap m;
  for (const QString& c : CamposDuplicables(ds)) m.insert(c, ds.FieldByName(c)->Value());
  return m;
}

// The map is sorted by column name, so fields are assigned alphabetically, not in dataset order,
// and change events follow that order.
void TReglasLineaCompra::EscribirDuplicado(TClientDataSet& ds, const QVariantMap& valores) {
  for (auto it = valores.cbegin(); it != valores.cend(); ++it) ds.FieldByName(it.key())->SetValue(it.value());
}
