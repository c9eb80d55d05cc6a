/*
 * Turns what was typed and chosen in the stock query's window into the ordered parameters of its
 * stored procedure. ParametrosStock gathers the values of the shown page in a hash by parameter
 * name, reading each range text with ParametroEntero or ParametroDecimal as CamposRango tells it.
 * It then walks a fixed list of names to put them in position, leaving null where nothing was
 * gathered. One unreadable range text on the shown page rejects the whole set.
 */
#include "products/Productos_GestionStock_Parametros.h"

#include <QRegularExpression>

namespace StockConsulta {

std::optional<QVariant> ParametroEntero(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return QVariant();
  // Nine digits at most keep toInt within range: 999999999 fits in 32 bits, while ten digits might
  // not. A sign is refused too, so " 52 " gives 52 and "-5" gives nullopt.
  static const QRegularExpression digitos(QStringLiteral("^\\d{1,9}$"));
  if (!digitos.match(t).hasMatch()) return std::nullopt;
  return QVariant(t.toInt());
}

std::optional<QVariant> ParametroDecimal(const QString& texto) {
  QString t = texto.trimmed();
  // Both patterns below know only the comma. A text with a thousands point such as "1.234,5" ends
  // up with two commas and is refused.
  t.replace(QLatin1Char('.'), QLatin1Char(','));
  static const QRegularExpression vacio(QStringLiteral("^-?,?$"));
  if (vacio.match(t).hasMatch()) return QVariant();
  // Up to nine digits before the comma and four after it, and either side may be empty: ",5" reads
  // as 0.5, but "1,23456" gives nullopt.
  static const QRegularExpression numero(QStringLiteral("^(-?)(\\d{0,9})(?:,(\\d{0,4}))?$"));
  const QRegularExpressionMatch m = numero.match(t);
  if (!m.hasMatch()) return std::nullopt;
  // Read as written, without the locale: "1,5" is one and a half wherever the program runs.
  const QString entero = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
  const QString decimales = m.captured(3);
  return QVariant((m.captured(1) + entero + QLatin1Char('.') + (decimales.isEmpty() ? QStringLiteral("0") : decimales))
                      .toDouble());
}

const std::vector<TCampoRango>& CamposRango() {
  using T = TTipoRango;
  static const std::vector<TCampoRango> campos = {
      {0, "MONT_FRENTE_DESDE", T::Entero},       {0, "MONT_FRENTE_HASTA", T::Entero},
      {0, "MONT_PUENTE_DESDE", T::Entero},       {0, "MONT_PUENTE_HASTA", T::Entero},
      {0, "MONT_PRECIO_DESDE", T::Decimal},      {0, "MONT_PRECIO_HASTA", T::Decimal},
      {1, "CRIS_CILINDRO_DESDE", T::Decimal},    {1, "CRIS_CILINDRO_HASTA", T::Decimal},
      {1, "CRIS_ESFERA_DESDE", T::Decimal},      {1, "CRIS_ESFERA_HASTA", T::Decimal},
      {1, "CRIS_INDICE_DESDE", T::Decimal},      {1, "CRIS_INDICE_HASTA", T::Decimal},
      {1, "CRIS_DIAMETRO_DESDE", T::Entero},     {1, "CRIS_DIAMETRO_HASTA", T::Entero},
      {2, "LENT_ESFERA_DESDE", T::Decimal},      {2, "LENT_ESFERA_HASTA", T::Decimal},
      {2, "LENT_CURVA_BASE_DESDE", T::Decimal},  {2, "LENT_CURVA_BASE_HASTA", T::Decimal},
      {2, "LENT_HIDRATACION_DESDE", T::Entero},  {2, "LENT_HIDRATACION_HASTA", T::Entero},
      {3, "AUDI_GAN_DESDE", T::Entero},          {3, "AUDI_GAN_HASTA", T::Entero},
      {3, "AUDI_POT_DESDE", T::Entero},          {3, "AUDI_POT_HASTA", T::Entero},
      {4, "OTRO_PRECIO_DESDE", T::Decimal},      {4, "OTRO_PRECIO_HASTA", T::Decimal},
  };
  return campos;
}

std::optional<TParametros> ParametrosStock(const TFiltroStock& f) {
  // Positions in the result come from this list alone. A value stored in v under a name that is
  // not here would be dropped without notice, so a new range field needs its name here as well as
  // in CamposRango.
  static const char* const orden[] = {
      "A_FECHA", "PRG_ID", "PRS_ID", "EMP_ID", "PVP_DESDE", "PVP_HASTA", "PVC_DESDE", "PVC_HASTA",
      "MONT_SEX_ID", "MONT_MAT_ID", "MONT_FRENTE_DESDE", "MONT_FRENTE_HASTA", "MONT_PUENTE_DESDE",
      "MONT_PUENTE_HASTA", "CRIS_MAT_ID", "CRIS_CILINDRO_DESDE", "CRIS_CILINDRO_HASTA", "CRIS_ESFERA_DESDE",
      "CRIS_ESFERA_HASTA", "CRIS_DIAMETRO_DESDE", "CRIS_DIAMETRO_HASTA", "CRIS_INDICE_DESDE", "CRIS_INDICE_HASTA",
      "LENT_ESFERA_DESDE", "LENT_ESFERA_HASTA", "LENT_CURVA_BASE_DESDE", "LENT_CURVA_BASE_HASTA",
      "LENT_HIDRATACION_DESDE", "LENT_HIDRATACION_HASTA", "AUDI_GAN_DESDE", "AUDI_GAN_HASTA", "AUDI_POT_DESDE",
      "AUDI_POT_HASTA"};
  QHash<QString, QVariant> v;
  // The date is sent as the first moment of that day. An invalid one leaves A_FECHA null.
  if (f.fecha.isValid()) v.insert(QStringLiteral("A_FECHA"), f.fecha.startOfDay());
  // The clamp keeps the index inside the five entries of categoria: a page of 7 would be taken as
  // 4 and sent as group 5.
  const int pagina = qBound(0, f.pagina, 4);
  v.insert(QStringLiteral("PRG_ID"), pagina + 1);
  if (!f.optica.isNull()) v.insert(QStringLiteral("EMP_ID"), f.optica);
  if (!f.categoria[pagina].isNull()) v.insert(QStringLiteral("PRS_ID"), f.categoria[pagina]);
  if (pagina == 0) {
    if (!f.sexo.isNull()) v.insert(QStringLiteral("MONT_SEX_ID"), f.sexo);
    if (!f.materialMontura.isNull()) v.insert(QStringLiteral("MONT_MAT_ID"), f.materialMontura);
  }
  if (pagina == 1 && !f.materialCristal.isNull()) v.insert(QStringLiteral("CRIS_MAT_ID"), f.materialCristal);
  for (const TCampoRango& c : CamposRango()) {
    // Fields of other pages are skipped before their text is read, so a bad text left on a hidden
    // page does not block the query.
    if (c.pagina != pagina) continue;
    const QString campo = QString::fromLatin1(c.campo);
    // A field missing from the hash gives an empty text, which both readers turn into a null, that
    // is, no limit.
    const QString texto = f.rangos.value(campo);
    const std::optional<QVariant> valor = c.tipo == TTipoRango::Entero ? ParametroEntero(texto) : ParametroDecimal(texto);
    if (!valor) return std::nullopt;
    if (valor->isNull()) continue;
    QString nombre = campo;
    // Price fields have no parameter of their own name. The part after the second underscore is
    // kept and the prefix chosen: "MONT_PRECIO_DESDE" becomes "PVP_DESDE" for a sale price or
    // "PVC_DESDE" for a cost.
    if (campo.contains(QLatin1String("_PRECIO_"))) {
      const bool venta = !f.costesPermitidos || (pagina == 0 ? f.precioVentaMonturas : f.precioVentaOtros);
      nombre = (venta ? QStringLiteral("PVP_") : QStringLiteral("PVC_")) + campo.section(QLatin1Char('_'), 2);
    }
    v.insert(nombre, *valor);
  }
  TParametros r;
  r.reserve(std::size(orden));
  for (const char* n : orden) {
    const QString nombre = QString::fromLatin1(n);
    r.emplace_back(nombre, v.value(nombre));
  }
  return r;
}

}  // namespace StockConsulta
