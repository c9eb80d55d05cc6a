#pragma once
// The stock query's filters as "PRD_Stocks" takes them: what the controls of the shown page hold
// becomes the procedure's 33 parameters, without a window. Page n (0 = "Monturas" … 4 =
// "Otros...") is group n + 1; a page's controls count only while it is shown.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace StockConsulta {

// A whole number typed into a range field: empty is no limit (a null value); anything else
// that is not made of digits is not a number (nullopt).
std::optional<QVariant> ParametroEntero(const QString& texto);
// A decimal typed into a range field, with a comma or a point: empty, "-" or a sign and comma
// alone is no limit (null); "-1,25", "1.5", "2," are numbers; anything else is nullopt.
std::optional<QVariant> ParametroDecimal(const QString& texto);

// The range fields of the five pages, by the name the window gives their controls' texts.
// The price fields of "Monturas" and "Otros..." are "MONT_PRECIO_DESDE/_HASTA" and
// "OTRO_PRECIO_DESDE/_HASTA"; the others are named as the parameter they fill.
enum class TTipoRango { Entero, Decimal };
struct TCampoRango {
  int pagina;
  const char* campo;
  TTipoRango tipo;
};
const std::vector<TCampoRango>& CamposRango();

// What the window's controls hold.
struct TFiltroStock {
  int pagina = 0;                      // the page shown
  QDate fecha;                         // "Stock a Fecha"; invalid when empty
  QVariant optica;                     // the list's shop; null for "(Todas)"
  std::array<QVariant, 5> categoria;   // each page's category; null for "(Todas)"
  QVariant sexo, materialMontura;      // "Monturas"
  QVariant materialCristal;            // "Cristales"
  bool precioVentaMonturas = true;     // the price check boxes: checked, a sale-price range
  bool precioVentaOtros = true;
  // Below the cost level a price range is a sale-price range whatever the boxes say.
  bool costesPermitidos = true;
  QHash<QString, QString> rangos;      // the range fields' texts (CamposRango)
};

// The 33 parameters of "PRD_Stocks" in their order, names and values (null for no limit);
// nullopt when a range field holds a text its kind cannot read.
using TParametros = std::vector<std::pair<QString, QVariant>>;
std::optional<TParametros> ParametrosStock(const TFiltroStock& filtro);

}  // namespace StockConsulta
