#pragma once
// Composition of product names and generic names from a product's attributes. The same
// routine names an item in the catalogue and on any document line, so the texts match.
// Every attribute is a nullable value: a null one leaves its piece (and its label) out.
#include <QString>
#include <QVariant>
#include <optional>

// Product groups, fixed by their keys.
namespace GrupoProducto {
inline constexpr int Monturas = 1;
inline constexpr int Lentes = 2;
inline constexpr int Lentillas = 3;
inline constexpr int Audifonos = 4;
inline constexpr int Otros = 5;
}  // namespace GrupoProducto

// Size of the name columns (PRD_NOMBRE and the name columns of the lines).
inline constexpr int LongitudNombreProducto = 100;

// What the naming and pricing routines read: cached lookups by key and one setting.
class TFuenteProductos {
 public:
  virtual ~TFuenteProductos() = default;
  // `columna` of the row of lookup `lookup` whose ID is `id`; nullopt when there is no such row.
  virtual std::optional<QVariant> Buscar(const QString& lookup, const QVariant& id, const QString& columna) const = 0;
  // CFG_FORMATO_ESF_CIL_EJE: 0 = axis-cylinder-sphere, anything else = sphere-cylinder-axis.
  virtual int FormatoEsfCilEje() const = 0;
};

// Fixed-width number: sign (when signed), the absolute value with `decimales` decimals and the
// program's decimal comma, padded on the left with blanks; a longer text keeps its rightmost
// characters. Null gives an empty text.
QString FormatNumeroFix(const QVariant& valor, int digitosEnteros, int decimales, bool conSigno);
QString RepetirCadena(const QString& texto, int veces);

QString ComposarNomMontura(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& marca,
                           const QVariant& modelo, const QVariant& puente, const QVariant& frente,
                           const QVariant& color);
QString ComposarNomLent(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& modelo,
                        const QVariant& derecho, const QVariant& izquierdo, const QVariant& diametro,
                        const QVariant& eje, const QVariant& cilindro, const QVariant& esfera,
                        const QVariant& adicion);
QString ComposarNomLentilla(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& modelo,
                            const QVariant& derecho, const QVariant& izquierdo, const QVariant& curvaBase,
                            const QVariant& diametro, const QVariant& eje, const QVariant& cilindro,
                            const QVariant& esfera, const QVariant& adicion);
QString ComposarNomAudifon(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& marca,
                           const QVariant& modelo, const QVariant& derecho, const QVariant& izquierdo,
                           const QVariant& gananciaMaxima, const QVariant& potenciaMaxima);
QString ComposarNomAltres(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& marca,
                          const QVariant& modelo);

// Generic names: the group's name, then the category and (frames, spectacle lenses) the material
// when found. The measurements are accepted and do not change the text.
QString ComposarDescripcioMontura(const TFuenteProductos& f, const QVariant& categoria, const QVariant& material);
QString ComposarDescripcioLent(const TFuenteProductos& f, const QVariant& categoria, const QVariant& material,
                               const QVariant& diametro, const QVariant& eje, const QVariant& cilindro,
                               const QVariant& esfera, const QVariant& adicion);
QString ComposarDescripcioLentilla(const TFuenteProductos& f, const QVariant& categoria, const QVariant& curvaBase,
                                   const QVariant& diametro, const QVariant& eje, const QVariant& cilindro,
                                   const QVariant& esfera, const QVariant& adicion);
QString ComposarDescripcioAudifon(const TFuenteProductos& f, const QVariant& categoria);
QString ComposarDescripcioAltres(const TFuenteProductos& f, const QVariant& categoria);
// Chooses the generic name by group (1 to 5); any other group gives an empty text.
QString ComposarDescripcioProducte(const TFuenteProductos& f, const QVariant& grupo, const QVariant& categoria,
                                   const QVariant& materialMontura, const QVariant& materialCristal,
                                   const QVariant& crisDiametro, const QVariant& crisEje,
                                   const QVariant& crisCilindro, const QVariant& crisEsfera,
                                   const QVariant& crisAdicion, const QVariant& lentCurvaBase,
                                   const QVariant& lentDiametro, const QVariant& lentEje,
                                   const QVariant& lentCilindro, const QVariant& lentEsfera,
                                   const QVariant& lentAdicion);

// A composed name cut to the size of its column; the one place where names are shortened.
QString AjustarLongitudNombre(const QString& nombre, int longitud = LongitudNombreProducto);
