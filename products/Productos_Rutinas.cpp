/*
 * Binds the free naming, description and pricing functions of products/core to the application's
 * cached lookups and settings. A TdmProductos_Rutinas chooses its source in Fuente(), hands it
 * with the arguments to the global function of the same name, and cuts composed texts with
 * AjustarLongitudNombre. The shared instance sits in dmProductos_Rutinas, which
 * CrearModuloProductosRutinas fills and the instance's destructor clears. The supplier test at the
 * end stands apart: it works on the dataset passed to it and needs no instance.
 */
#include "products/Productos_Rutinas.h"

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"

// Null until CrearModuloProductosRutinas runs, and null again once the shared instance is
// destroyed.
TdmProductos_Rutinas* dmProductos_Rutinas = nullptr;

// An empty optional means the question could not be answered: no data module, null id, list absent
// or closed, ID or column missing, or no such row. A filled optional may still hold a null
// QVariant, which means the row exists and its column is empty.
std::optional<QVariant> TFuenteDmData::Buscar(const QString& lookup, const QVariant& id, const QString& columna) const {
  // The fallback to dmData is resolved at each call, so a source built before the data module
  // starts working as soon as that module exists.
  const TdmData* data = data_ ? data_ : dmData;
  if (!data || id.isNull()) return std::nullopt;
  TClientDataSet* ds = data->Lookup(lookup);
  if (!ds || !ds->Active() || !ds->FindField(QStringLiteral("ID")) || !ds->FindField(columna)) return std::nullopt;
  // Lookup leaves the cursor of the shared dataset where its grids have it.
  if (ds->Lookup(QStringLiteral("ID"), id, QStringLiteral("ID")).isNull()) return std::nullopt;
  // The row was first looked up by its own ID because a null from this second lookup alone could
  // mean either a missing row or an empty column.
  return ds->Lookup(QStringLiteral("ID"), id, columna);
}

// Without a data module the format falls back to 0.
int TFuenteDmData::FormatoEsfCilEje() const {
  const TdmData* data = data_ ? data_ : dmData;
  return data ? data->Config().CFG_FORMATO_ESF_CIL_EJE() : 0;
}

// fuente is kept as a bare pointer and not owned, so it must outlive this object. fuenteData_ gets
// null on purpose: it then follows dmData at call time.
TdmProductos_Rutinas::TdmProductos_Rutinas(QObject* owner, const TFuenteProductos* fuente)
    : QObject(owner), fuente_(fuente), fuenteData_(nullptr) {
  setObjectName(QStringLiteral("dmProductos_Rutinas"));
  // Gives cdsProducto and buscarProducto their values; neither has an initializer, so this must
  // run before any barcode lookup.
  CrearComponentesCodiBarres();
}

TdmProductos_Rutinas::~TdmProductos_Rutinas() {
  // Owned instances are deleted by their QObject parent, so the global is cleared here to keep it
  // from dangling. The comparison lets a second instance, such as one with its own source, die
  // without touching the shared one.
  if (dmProductos_Rutinas == this) dmProductos_Rutinas = nullptr;
}

// Both arms are lvalues and the second converts to its base by reference, so the virtual calls
// still reach TFuenteDmData.
const TFuenteProductos& TdmProductos_Rutinas::Fuente() const { return fuente_ ? *fuente_ : fuenteData_; }

QString TdmProductos_Rutinas::ComposarNomMontura(const QVariant& proveedor, const QVariant& marca,
                                                 const QVariant& modelo, const QVariant& puente,
                                                 const QVariant& frente, const QVariant& color) const {
  // The leading :: is required: without it the name would find this member, which hides the global
  // function. The same holds for the wrappers below.
  return AjustarLongitudNombre(::ComposarNomMontura(Fuente(), proveedor, marca, modelo, puente, frente, color));
}

QString TdmProductos_Rutinas::ComposarNomLent(const QVariant& proveedor, const QVariant& modelo,
                                              const QVariant& derecho, const QVariant& izquierdo,
                                              const QVariant& diametro, const QVariant& eje,
                                              const QVariant& cilindro, const QVariant& esfera,
                                              const QVariant& adicion) const {
  return AjustarLongitudNombre(
      ::ComposarNomLent(Fuente(), proveedor, modelo, derecho, izquierdo, diametro, eje, cilindro, esfera, adicion));
}

// Every argument is a QVariant, so the compiler cannot notice two swapped ones. Compared with
// ComposarNomLent, curvaBase comes in between izquierdo and diametro.
QString TdmProductos_Rutinas::ComposarNomLentilla(const QVariant& proveedor, const QVariant& modelo,
                                                  const QVariant& derecho, const QVariant& izquierdo,
                                                  const QVariant& curvaBase, const QVariant& diametro,
                                                  const QVariant& eje, const QVariant& cilindro,
                                                  const QVariant& esfera, const QVariant& adicion) const {
  return AjustarLongitudNombre(::ComposarNomLentilla(Fuente(), proveedor, modelo, derecho, izquierdo, curvaBase,
                                                     diametro, eje, cilindro, esfera, adicion));
}

QString TdmProductos_Rutinas::ComposarNomAudifon(const QVariant& proveedor, const QVariant& marca,
                                                 const QVariant& modelo, const QVariant& derecho,
                                                 const QVariant& izquierdo, const QVariant& gananciaMaxima,
                                                 const QVariant& potenciaMaxima) const {
  return AjustarLongitudNombre(::ComposarNomAudifon(Fuente(), proveedor, marca, modelo, derecho, izquierdo,
                                                    gananciaMaxima, potenciaMaxima));
}

QString TdmProductos_Rutinas::ComposarNomAltres(const QVariant& proveedor, const QVariant& marca,
                                                const QVariant& modelo) const {
  return AjustarLongitudNombre(::ComposarNomAltres(Fuente(), proveedor, marca, modelo));
}

QString TdmProductos_Rutinas::ComposarDescripcioMontura(const QVariant& categoria, const QVariant& material) const {
  return AjustarLongitudNombre(::ComposarDescripcioMontura(Fuente(), categoria, material));
}

QString TdmProductos_Rutinas::ComposarDescripcioLent(const QVariant& categoria, const QVariant& material,
                                                     const QVariant& diametro, const QVariant& eje,
                                                     const QVariant& cilindro, const QVariant& esfera,
                                                     const QVariant& adicion) const {
  return AjustarLongitudNombre(
      ::ComposarDescripcioLent(Fuente(), categoria, material, diametro, eje, cilindro, esfera, adicion));
}

QString TdmProductos_Rutinas::ComposarDescripcioLentilla(const QVariant& categoria, const QVariant& curvaBase,
                                                         const QVariant& diametro, const QVariant& eje,
                                                         const QVariant& cilindro, const QVariant& esfera,
                                                         const QVariant& adicion) const {
  return AjustarLongitudNombre(
      ::ComposarDescripcioLentilla(Fuente(), categoria, curvaBase, diametro, eje, cilindro, esfera, adicion));
}

QString TdmProductos_Rutinas::ComposarDescripcioAudifon(const QVariant& categoria) const {
  return AjustarLongitudNombre(::ComposarDescripcioAudifon(Fuente(), categoria));
}

QString TdmProductos_Rutinas::ComposarDescripcioAltres(const QVariant& categoria) const {
  return AjustarLongitudNombre(::ComposarDescripcioAltres(Fuente(), categoria));
}

// Fifteen arguments of one type: the cris... measurements come before the lent... ones, and the
// second set alone starts with a base curve. Keep the order identical in the declaration, here and
// in the forwarded call.
QString TdmProductos_Rutinas::ComposarDescripcioProducte(
    const QVariant& grupo, const QVariant& categoria, const QVariant& materialMontura,
    const QVariant& materialCristal, const QVariant& crisDiametro, const QVariant& crisEje,
    const QVariant& crisCilindro, const QVariant& crisEsfera, const QVariant& crisAdicion,
    const QVariant& lentCurvaBase, const QVariant& lentDiametro, const QVariant& lentEje,
    const QVariant& lentCilindro, const QVariant& lentEsfera, const QVariant& lentAdicion) const {
  return AjustarLongitudNombre(::ComposarDescripcioProducte(
      Fuente(), grupo, categoria, materialMontura, materialCristal, crisDiametro, crisEje, crisCilindro, crisEsfera,
      crisAdicion, lentCurvaBase, lentDiametro, lentEje, lentCilindro, lentEsfera, lentAdicion));
}

// iva is input; pvc, pvp and margen go by reference and may come back changed. No source is
// passed, so the result does not depend on the cached lists.
TResultadoImportes TdmProductos_Rutinas::CalcularImportsProducte(const std::optional<Money>& iva,
                                                                 std::optional<Money>& pvc, std::optional<Money>& pvp,
                                                                 std::optional<double>& margen) const {
  return ::CalcularImportsProducte(iva, pvc, pvp, margen);
}

// Unlike the calculation above, this one receives Fuente(), because it works from a brand key. Its
// prices are plain values and its margin a whole number, so a caller holding optionals has to
// convert.
bool TdmProductos_Rutinas::AplicarPreusMarca(qint64 marca, const std::optional<Money>& iva, Money& pvc, Money& pvp,
                                             int& margen) const {
  return ::AplicarPreusMarca(Fuente(), marca, iva, pvc, pvp, margen);
}

void CrearModuloProductosRutinas(QObject* owner) {
  // Deleting first lets the old destructor null the global before the new pointer is stored;
  // deleting null does nothing, so the first call needs no test.
  delete dmProductos_Rutinas;
  dmProductos_Rutinas = new TdmProductos_Rutinas(owner);
}

namespace {
// The position is the group number less one: group 1 reads PRV_MONT and group 5 PRV_OTRO.
// Reordering the list would reassign the groups.
const char* const kSuministraGrupo[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};

// Shared by both overloads; leer is the one difference, reading a flag from a given row or from
// the current one.
template <class Leer>
bool SuministraGrupo(const TClientDataSet& proveedores, int grupo, Leer leer) {
  bool alguno = false;
  for (int g = 1; g <= 5; ++g) {
    TField* f = proveedores.FindField(QString::fromLatin1(kSuministraGrupo[g - 1]));
    // A missing column counts as a flag that is not set.
    const bool marca = f && leer(f) > 0;
    if (marca && g == grupo) return true;
    alguno = alguno || marca;
  }
  // With flags 0,1,0,0,0 group 2 returns true inside the loop, while group 1 ends here with alguno
  // true and gets false. With 0,0,0,0,0 the supplier passes for any group.
  return !alguno;
}
}  // namespace

// Reads by row number, so a caller can go through the list without moving its cursor; fila must be
// an existing row.
bool ProveedorSuministraGrupo(const TClientDataSet& proveedores, int fila, int grupo) {
  return SuministraGrupo(proveedores, grupo, [&](TField* f) { return proveedores.ValueAt(fila, f->Index()).toInt(); });
}

// Depends on the cursor: the list must stand on the supplier in question.
bool ProveedorSuministraGrupo(const TClientDataSet& proveedores, int grupo) {
  return SuministraGrupo(proveedores, grupo, [](TField* f) { return f->AsInteger(); });
}
