/*
 * Composes the names and descriptions of products from their fields. The name functions join a
 * supplier prefix, brand, model and the measures of each kind of product, while the description
 * functions share Descripcio, which joins group, category and material. Texts behind an id are
 * looked up through TFuenteProductos, which also gives the order in which optical values are
 * written. An empty measure drops out together with its label, and ComposarDescripcioProducte
 * picks the description by product group.
 */
#include "products/core/Productos_Nombres.h"

#include "dataset/Money.h"
#include "frame/data/Traduccion.h"

#include <cmath>

namespace {

// The program writes numbers with a decimal comma after login.
constexpr QChar kSeparadorDecimal = QLatin1Char(',');

bool Nulo(const QVariant& v) { return v.isNull() || !v.isValid(); }

double ComoDouble(const QVariant& v) {
  // Money and text values are converted through Money; other types use QVariant's own conversion.
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().ToDouble();
  if (v.typeId() == QMetaType::QString) return Money::FromString(v.toString()).ToDouble();
  return v.toDouble();
}

// Absolute value with `decimales` decimals, halves away from zero on the decimal digits, so that
// 0.125 reads 0,13 as a person would write it and not as the nearest double happens to fall.
QString FormatoAbsoluto(double valor, int decimales) {
  valor = std::fabs(valor);
  if (decimales < 0) decimales = 0;
  // Money holds four decimals, so a longer format is written from the double itself.
  if (decimales > 4) return QString::number(valor, 'f', decimales).replace(QLatin1Char('.'), kSeparadorDecimal);
  // Works on whole ten-thousandths. For 0.125 with two decimals raw is 1250 and den is 100, so q =
  // (1250 + 50) / 100 = 13, which is written as "0,13".
  const qint64 raw = Money::FromDouble(valor).Raw();
  qint64 den = 1;
  for (int i = decimales; i < 4; ++i) den *= 10;
  const qint64 q = (raw + den / 2) / den;
  qint64 escala = 1;
  for (int i = 0; i < decimales; ++i) escala *= 10;
  QString texto = QString::number(q / escala);
  // The decimal part is filled with zeros on the left: 1.05 gives q = 105, so 1 and 5, and must
  // read "1,05" and not "1,5".
  if (decimales > 0) texto += kSeparadorDecimal + QStringLiteral("%1").arg(q % escala, decimales, 10, QLatin1Char('0'));
  return texto;
}

QString Entero(const QVariant& v) { return QString::number(qRound64(ComoDouble(v))); }

// "0.00": two decimals, the sign only when negative.
QString DosDecimales(const QVariant& v) {
  const double d = ComoDouble(v);
  return (d < 0 ? QStringLiteral("-") : QString()) + FormatoAbsoluto(d, 2);
}

// Two decimals always preceded by its sign, zero counting as positive.
QString ConSigno(const QVariant& v) {
  const double d = ComoDouble(v);
  return (d < 0 ? QStringLiteral("-") : QStringLiteral("+")) + FormatoAbsoluto(d, 2);
}

// Only the value 1 marks an eye; null, 0 or another number does not.
bool Marcado(const QVariant& bandera) { return !Nulo(bandera) && bandera.toInt() == 1; }

// A null id is not looked up. An id that is not found gives an empty text, the same as an empty
// column.
QString Texto(const TFuenteProductos& f, const char* lookup, const QVariant& id, const char* columna) {
  if (Nulo(id)) return QString();
  const std::optional<QVariant> v = f.Buscar(QString::fromLatin1(lookup), id, QString::fromLatin1(columna));
  return v ? v->toString() : QString();
}

// Tells a missing row from one with an empty text, which Texto cannot do. Callers use it to decide
// whether to add the separating blank.
bool Existe(const TFuenteProductos& f, const char* lookup, const QVariant& id, const char* columna) {
  return !Nulo(id) && f.Buscar(QString::fromLatin1(lookup), id, QString::fromLatin1(columna)).has_value();
}

// First three characters of the supplier's trade name in upper case; nothing when not found.
QString PrefijoProveedor(const TFuenteProductos& f, const QVariant& proveedor, bool recortar) {
  // The cut comes before the trim: "La Vista" gives "LA " with its blank, and "LA" when `recortar`
  // is set. Trimming first would not remove that inner blank.
  QString p = Texto(f, "cdsProveedores", proveedor, "PRV_NOMBRE_COMERCIAL").left(3).toUpper();
  return recortar ? p.trimmed() : p;
}

// The blank belongs to the brand's piece, so a brand that is not found leaves no double blank in
// the name.
QString Marca(const TFuenteProductos& f, const QVariant& marca) {
  if (!Existe(f, "cdsMarcas", marca, "MAR_MARCA")) return QString();
  return QLatin1Char(' ') + Texto(f, "cdsMarcas", marca, "MAR_MARCA");
}

// Unlike Marca, the leading blank is kept even when the model is null.
QString Modelo(const QVariant& modelo) { return QLatin1Char(' ') + (Nulo(modelo) ? QString() : modelo.toString()); }

// Category and material are added only when found, each after a blank. `lookupMaterial` may be
// null for groups without a material; it is tested first so that a null name does not reach the
// lookup.
QString Descripcio(const TFuenteProductos& f, int grupo, const QVariant& categoria, const char* lookupMaterial,
                   const char* columnaMaterial, const QVariant& material) {
  QString texto = Texto(f, "cdsProductosGrupos", grupo, "PRG_GRUPO");
  if (Existe(f, "cdsProductosSubgrupos", categoria, "PRS_SUBGRUPO"))
    texto += QLatin1Char(' ') + Texto(f, "cdsProductosSubgrupos", categoria, "PRS_SUBGRUPO");
  if (lookupMaterial && Existe(f, lookupMaterial, material, columnaMaterial))
    texto += QLatin1Char(' ') + Texto(f, lookupMaterial, material, columnaMaterial);
  return texto;
}

}  // namespace

QString FormatNumeroFix(const QVariant& valor, int digitosEnteros, int decimales, bool conSigno) {
  if (Nulo(valor)) return QString();
  // The width counts the sign and the comma. With 2 integer digits, 2 decimals and a sign it is 2
  // + 1 + 3 = 6, so -1.5 gives " -1,50", padded on the left. Longer text keeps its last
  // characters, so `digitosEnteros` must be large enough for the value or the leading ones are
  // lost.
  const int ancho = digitosEnteros + (conSigno ? 1 : 0) + (decimales > 0 ? decimales + 1 : 0);
  const double d = ComoDouble(valor);
  QString texto;
  if (conSigno) texto = d < 0 ? QStringLiteral("-") : QStringLiteral("+");
  texto += FormatoAbsoluto(d, decimales);
  if (texto.size() < ancho) return QString(ancho - texto.size(), QLatin1Char(' ')) + texto;
  return texto.right(ancho);
}

QString RepetirCadena(const QString& texto, int veces) { return veces > 0 ? texto.repeated(veces) : QString(); }

// Supplier "Optica Sur", brand "Luna", model "A1", front 52 and bridge 18 give "OPT Luna A1 Cal.
// 52 X 18" before translation. Front and bridge are rounded to whole numbers and are independent:
// either can appear without the other.
QString ComposarNomMontura(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& marca,
                           const QVariant& modelo, const QVariant& puente, const QVariant& frente,
                           const QVariant& color) {
  QString n = PrefijoProveedor(f, proveedor, true) + Marca(f, marca) + Modelo(modelo);
  if (!Nulo(frente)) n += _(" Cal. ") + Entero(frente);
  if (!Nulo(puente)) n += QStringLiteral(" X ") + Entero(puente);
  if (!Nulo(color)) n += _(" Color ") + color.toString();
  return n;
}

// Here the optical values come first and the supplier and model last, the reverse of the other
// names. Numbers have a fixed width, so names of lenses with the same fields line up in a list.
QString ComposarNomLent(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& modelo,
                        const QVariant& derecho, const QVariant& izquierdo, const QVariant& diametro,
                        const QVariant& eje, const QVariant& cilindro, const QVariant& esfera,
                        const QVariant& adicion) {
  // Each piece carries its own blank at the end, so the pieces can be joined in either order and a
  // missing one leaves no gap.
  const auto potencia = [](const QVariant& v) { return Nulo(v) ? QString() : FormatNumeroFix(v, 2, 2, true) + QLatin1Char(' '); };
  const QString ejeTxt = Nulo(eje) ? QString() : FormatNumeroFix(eje, 3, 0, false) + QStringLiteral("º ");
  QString n;
  // Non-zero writes sphere, cylinder, axis; zero writes axis, cylinder, sphere. Axis and cylinder
  // are each written if present, without requiring the other.
  if (f.FormatoEsfCilEje() != 0)
    n = potencia(esfera) + potencia(cilindro) + ejeTxt;
  else
    n = ejeTxt + potencia(cilindro) + potencia(esfera);
  if (!Nulo(adicion)) n += _("Ad. ") + potencia(adicion);
  if (!Nulo(diametro)) n += QStringLiteral("ø: ") + FormatNumeroFix(diametro, 2, 0, false) + QLatin1Char(' ');
  if (Marcado(derecho)) n += _(" D ");
  if (Marcado(izquierdo)) n += _(" I ");
  // Lens names keep the supplier's three characters as they are, blanks included.
  n += PrefijoProveedor(f, proveedor, false);
  return n + Modelo(modelo);
}

QString ComposarNomLentilla(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& modelo,
                            const QVariant& derecho, const QVariant& izquierdo, const QVariant& curvaBase,
                            const QVariant& diametro, const QVariant& eje, const QVariant& cilindro,
                            const QVariant& esfera, const QVariant& adicion) {
  // Contact lens values are not padded to a width, and each piece starts with its blank instead of
  // ending with it.
  QString n = PrefijoProveedor(f, proveedor, true) + Modelo(modelo);
  if (Marcado(derecho)) n += _(" Der.");
  if (Marcado(izquierdo)) n += _(" Izq.");
  if (!Nulo(curvaBase)) n += _(" Radio: ") + DosDecimales(curvaBase);
  if (!Nulo(diametro)) n += QStringLiteral(" ø: ") + DosDecimales(diametro);
  // An axis without a cylinder (or the other way round) says nothing about the lens.
  const bool astigmatismo = !Nulo(eje) && !Nulo(cilindro);
  const QString esf = Nulo(esfera) ? QString() : QLatin1Char(' ') + ConSigno(esfera);
  // With sphere -2, cylinder -0.75 and axis 90 this branch adds " -2,00 -0,75 90º"; the other adds
  // " 90º -0,75 -2,00".
  if (f.FormatoEsfCilEje() != 0) {
    n += esf;
    if (astigmatismo) n += QLatin1Char(' ') + ConSigno(cilindro) + QLatin1Char(' ') + Entero(eje) + QStringLiteral("º");
  } else {
    if (astigmatismo) n += QLatin1Char(' ') + Entero(eje) + QStringLiteral("º ") + ConSigno(cilindro);
    n += esf;
  }
  if (!Nulo(adicion)) n += _(" Ad. ") + ConSigno(adicion);
  return n;
}

// Begins like a frame's name, then adds the ear marks. Maximum gain and power are rounded to whole
// numbers.
QString ComposarNomAudifon(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& marca,
                           const QVariant& modelo, const QVariant& derecho, const QVariant& izquierdo,
                           const QVariant& gananciaMaxima, const QVariant& potenciaMaxima) {
  QString n = PrefijoProveedor(f, proveedor, true) + Marca(f, marca) + Modelo(modelo);
  if (Marcado(derecho)) n += _(" Der.");
  if (Marcado(izquierdo)) n += _(" Izq.");
  if (!Nulo(gananciaMaxima)) n += _(" Ganancia: ") + Entero(gananciaMaxima);
  if (!Nulo(potenciaMaxima)) n += _(" Potencia: ") + Entero(potenciaMaxima);
  return n;
}

// These products have no measures in their name, so it ends with the model.
QString ComposarNomAltres(const TFuenteProductos& f, const QVariant& proveedor, const QVariant& marca,
                          const QVariant& modelo) {
  return PrefijoProveedor(f, proveedor, true) + Marca(f, marca) + Modelo(modelo);
}

QString ComposarDescripcioMontura(const TFuenteProductos& f, const QVariant& categoria, const QVariant& material) {
  return Descripcio(f, GrupoProducto::Monturas, categoria, "cdsProd_Monturas_Materiales", "PMM_MATERIAL", material);
}

QString ComposarDescripcioLent(const TFuenteProductos& f, const QVariant& categoria, const QVariant& material,
                               const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&) {
  return Descripcio(f, GrupoProducto::Lentes, categoria, "cdsProd_Cristales_Materiales", "PCM_MATERIAL", material);
}

QString ComposarDescripcioLentilla(const TFuenteProductos& f, const QVariant& categoria, const QVariant&,
                                   const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                                   const QVariant&) {
  // The null lookup leaves out the material, so the text is the group and, when found, the
  // category.
  return Descripcio(f, GrupoProducto::Lentillas, categoria, nullptr, nullptr, QVariant());
}

QString ComposarDescripcioAudifon(const TFuenteProductos& f, const QVariant& categoria) {
  return Descripcio(f, GrupoProducto::Audifonos, categoria, nullptr, nullptr, QVariant());
}

QString ComposarDescripcioAltres(const TFuenteProductos& f, const QVariant& categoria) {
  return Descripcio(f, GrupoProducto::Otros, categoria, nullptr, nullptr, QVariant());
}

QString ComposarDescripcioProducte(const TFuenteProductos& f, const QVariant& grupo, const QVariant& categoria,
                                   const QVariant& materialMontura, const QVariant& materialCristal,
                                   const QVariant& crisDiametro, const QVariant& crisEje,
                                   const QVariant& crisCilindro, const QVariant& crisEsfera,
                                   const QVariant& crisAdicion, const QVariant& lentCurvaBase,
                                   const QVariant& lentDiametro, const QVariant& lentEje,
                                   const QVariant& lentCilindro, const QVariant& lentEsfera,
                                   const QVariant& lentAdicion) {
  if (Nulo(grupo)) return QString();
  bool ok = false;
  // A group held as text, such as "2", is accepted when it converts to a whole number; other text
  // gives an empty description, as does a number outside the listed groups.
  const qlonglong g = grupo.toLongLong(&ok);
  if (!ok) return QString();
  switch (g) {
    // Both materials can be passed in whatever the product is: the group decides which one is
    // used, the frame's here and the lens's in the next case.
    case GrupoProducto::Monturas: return ComposarDescripcioMontura(f, categoria, materialMontura);
    case GrupoProducto::Lentes:
      return ComposarDescripcioLent(f, categoria, materialCristal, crisDiametro, crisEje, crisCilindro, crisEsfera,
                                    crisAdicion);
    case GrupoProducto::Lentillas:
      return ComposarDescripcioLentilla(f, categoria, lentCurvaBase, lentDiametro, lentEje, lentCilindro, lentEsfera,
                                        lentAdicion);
    case GrupoProducto::Audifonos: return ComposarDescripcioAudifon(f, categoria);
    case GrupoProducto::Otros: return ComposarDescripcioAltres(f, categoria);
    default: return QString();
  }
}

// Keeps the first `longitud` characters, counted as QString's UTF-16 units; a name that already
// fits is returned unchanged, without padding.
QString AjustarLongitudNombre(const QString& nombre, int longitud) {
  return nombre.size() > longitud ? nombre.left(longitud) : nombre;
}
