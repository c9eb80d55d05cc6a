// The contact-lens order's rules without a window: the keratometry's figures, where a new
// line's powers come from, the maker's price-list match, the lens price and the concept.
// Expected figures are worked by hand.
#include <gtest/gtest.h>

#include "sales/core/Lentillas.h"

namespace {

using namespace VentasLentillas;

// Exercises the contact-lens rules as plain function calls, with no database or window. The longer
// tests walk a table of cases, turn its text into arguments and compare the result with a figure
// also written as text. `M` makes the Money values, and `D` wraps a double in a QVariant, the type
// in which a power, a radius or a list price may also be empty. The tests share no state, so their
// order does not matter.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }
QVariant D(const char* s) { return QVariant(QString::fromLatin1(s).toDouble()); }

// The rounded powers only choose which axis is read. The figure itself is minus the absolute
// difference of the unrounded powers, shifted by half a unit when the chosen axis is near 90, 0 or
// 180. With 44.40 and 44.10 both powers round to 44, so the vertical axis is read; at 90 the
// result is −0.30 + 0.50 = 0.20, which shows that it can turn positive.
TEST(LentillasCalculos, CornealAstigmatismReadsTheAxisOfTheGreaterRoundedPower) {
  struct Caso {
    const char *potH, *potV;
    int ejeH, ejeV;
    const char* esperado;
  } casos[] = {
      // 43 and 44.5 (to 44, halves to even): vertical axis; |44.50 − 43.00| = 1.50.
      {"43.00", "44.50", 180, 90, "-1.00"},  // 80..100: +0.50
      {"43.00", "44.50", 180, 5, "-2.00"},   // 0..10: −0.50
      {"43.00", "44.50", 0, 45, "-1.50"},    // other axes leave it
      {"43.00", "44.50", 90, 170, "-2.00"},  // 170..180: −0.50 (the horizontal axis is not read)
      {"43.00", "44.50", 90, 100, "-1.00"},  // bounds inclusive
      {"43.00", "44.50", 90, 11, "-1.50"},
      {"43.00", "44.50", 90, 79, "-1.50"},
      // 44.75 to 45 and 44.25 to 44: horizontal axis; |44.25 − 44.75| = 0.50.
      {"44.75", "44.25", 90, 45, "0.00"},
      {"44.75", "44.25", 10, 90, "-1.00"},
      // 44.40 and 44.10 both to 44: vertical axis though the horizontal power is greater.
      {"44.40", "44.10", 90, 45, "-0.30"},
      {"44.40", "44.10", 45, 90, "0.20"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.potH) + "/" + c.potV + " " + std::to_string(c.ejeH) + "/" + std::to_string(c.ejeV));
    // The function takes each power next to its own axis, while the table lists both powers first.
    EXPECT_EQ(AstigmatismoCornea(D(c.potH), c.ejeH, D(c.potV), c.ejeV), M(c.esperado));
  }
  // Nothing recorded: powers and axes count 0, so axis 0 takes −0.50.
  EXPECT_EQ(AstigmatismoCornea({}, {}, {}, {}), M("-0.50"));
}

// The sum is halved even when a radius is missing, so 7.80 alone gives 3.90 and not 7.80. The
// first case, 15.45 / 2 = 7.725, needs the third decimal to be kept.
TEST(LentillasCalculos, MeanRadiusCountsAnEmptyRadiusAsZero) {
  EXPECT_EQ(KMedio(D("7.80"), D("7.65")), M("7.725"));
  EXPECT_EQ(KMedio(D("7.80"), {}), M("3.90"));
  EXPECT_EQ(KMedio({}, {}), M("0"));
}

// The function returns column names, not values. The sphere's suffix changes with the source,
// ESFERA in one and LEJOS in the other, so swapping the prefix alone would not give the right
// column.
TEST(LentillasCalculos, PowersComeFromTheKeratometryWhenTheSaleHasOneElseFromTheFarSphere) {
  const TColumnasPotencia q = ColumnasPotencia(true, true);
  EXPECT_TRUE(q.queratometria);
  EXPECT_EQ(q.eje, "QUE_OPT_OD_EJE");
  EXPECT_EQ(q.cilindro, "QUE_OPT_OD_CILINDRO");
  EXPECT_EQ(q.esfera, "QUE_OPT_OD_ESFERA");
  EXPECT_EQ(q.adicion, "QUE_OPT_OD_ADICION");
  const TColumnasPotencia o = ColumnasPotencia(false, false);
  EXPECT_FALSE(o.queratometria);
  EXPECT_EQ(o.eje, "OPT_OI_EJE");
  EXPECT_EQ(o.cilindro, "OPT_OI_CILINDRO");
  EXPECT_EQ(o.esfera, "OPT_OI_LEJOS");
  EXPECT_EQ(o.adicion, "OPT_OI_ADICION");
}

// An empty field in the row accepts whatever the line has, but a filled one needs an equal value
// in the line, and an empty line field does not equal 0. The match is therefore one-way: a toric
// line fits a row holding just its sphere, while a spherical line does not fit a toric row.
TEST(LentillasCalculos, APriceListRowFitsWhenEachPowerItHoldsIsTheLines) {
  const QVariant nada;
  // The members go axis, cylinder, sphere.
  const TPotenciasTarifa torica{90, D("-1.25"), D("-2.00")};
  const TPotenciasTarifa esferica{nada, nada, D("-2.00")};
  struct Caso {
    const char* caso;
    TPotenciasTarifa linea, fila;
    bool coincide;
  } casos[] = {
      {"toric row of the same powers", torica, {90, D("-1.25"), D("-2")}, true},
      {"toric line, row without axis nor cylinder", torica, {nada, nada, D("-2")}, true},
      {"toric line, row without axis", torica, {nada, D("-1.25"), D("-2")}, true},
      {"toric line, row of another axis", torica, {180, D("-1.25"), D("-2")}, false},
      {"toric line, row of another cylinder", torica, {90, D("-0.75"), D("-2")}, false},
      {"toric line, row of another sphere", torica, {90, D("-1.25"), D("-2.25")}, false},
      {"spherical line, spherical row", esferica, {nada, nada, D("-2")}, true},
      {"spherical line, toric row", esferica, {90, D("-1.25"), D("-2")}, false},
      {"spherical line, row with a cylinder only", esferica, {nada, D("-1.25"), D("-2")}, false},
      {"row without any power", esferica, {nada, nada, nada}, true},
      {"line without sphere, row with one", {nada, nada, nada}, {nada, nada, D("-2")}, false},
      {"a zero is a value, not empty", {0, nada, D("-2")}, {nada, nada, D("-2")}, true},
      {"an empty line axis against a zero axis", esferica, {0, nada, D("-2")}, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_EQ(CoincideTarifa(c.linea, c.fila), c.coincide);
  }
}

// Two steps are tested together. The price is first chosen: the fixed one if the fixed cost is not
// 0, else the list's, else 0. It is then moved from the category's rate to the type's, provided
// pricing goes by type and both rates are known.
TEST(LentillasCalculos, TheLensPriceTakesTheFixedBrandPriceTheListOrNothingAndMovesToTheInvoicingTypesVat) {
  const Ventas::TIva iva21{M("21"), M("5.2")}, iva10{M("10"), M("1.4")};
  struct Caso {
    const char* caso;
    // The fixed cost acts as a switch: 12 and 1 both select the fixed price, and neither amount
    // enters the result.
    const char *pvcFijo, *pvpFijo;
    QVariant lista;
    bool porTipo;
    std::optional<Ventas::TIva> tipo, categoria;
    const char* pvp;
    std::optional<Ventas::TIva> iva;
  } casos[] = {
      {"fixed cost: the fixed price whatever the list", "12", "39.90", D("25.50"), false, {}, {}, "39.90", {}},
      {"fixed cost with a fixed price of 0", "12", "0", D("25.50"), false, {}, {}, "0", {}},
      {"no fixed cost: the list", "0", "39.90", D("25.50"), false, {}, {}, "25.50", {}},
      {"no fixed cost, list empty", "0", "39.90", {}, false, {}, {}, "0", {}},
      // 25.50 × 110 / 121 = 23.1818… → 23.18, rounded once.
      {"by invoicing type at another rate", "0", "0", D("25.50"), true, iva10, iva21, "23.18", iva10},
      {"by invoicing type at the category's rate", "0", "0", D("25.50"), true, iva21, iva21, "25.50", iva21},
      // 39.90 × 110 / 121 = 36.2727… → 36.27.
      {"by invoicing type, fixed price moved", "1", "39.90", D("25.50"), true, iva10, iva21, "36.27", iva10},
      {"by invoicing type without the sale's type", "0", "0", D("25.50"), true, {}, iva21, "25.50", {}},
      {"by invoicing type without category", "0", "0", D("25.50"), true, iva10, {}, "25.50", {}},
      {"not by invoicing type: rates untouched", "0", "0", D("25.50"), false, iva10, iva21, "25.50", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    const TPrecioLentilla p = PrecioLentilla(M(c.pvcFijo), M(c.pvpFijo), c.lista, c.porTipo, c.tipo, c.categoria);
    EXPECT_EQ(p.pvp, M(c.pvp));
    // The rate comes back even when both rates are equal and the price stays put; it is empty when
    // either one is missing or pricing does not go by type.
    EXPECT_EQ(p.iva, c.iva);
  }
}

// In the concept the first name wins when both flags are set, the second is used when just its own
// is, and with neither the text ends without a trailing space.
TEST(LentillasCalculos, OrderPriceAndConcept) {
  EXPECT_EQ(PrecioPedido(D("25.50"), D("23.18")), M("48.68"));
  EXPECT_EQ(PrecioPedido({}, D("23.18")), M("23.18"));
  EXPECT_EQ(PrecioPedido({}, {}), M("0"));
  EXPECT_EQ(Concepto(true, "Biofinity", true, "Air Optix"), "Lentes de Contacto Biofinity");
  EXPECT_EQ(Concepto(false, "", true, "Air Optix"), "Lentes de Contacto Air Optix");
  EXPECT_EQ(Concepto(false, "", false, ""), "Lentes de Contacto");
}

}  // namespace
