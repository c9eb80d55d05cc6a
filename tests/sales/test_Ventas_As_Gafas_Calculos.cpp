// The glasses assistant's figures and texts, case by case.
#include <gtest/gtest.h>

#include <QLocale>

#include "sales/Ventas_As_Gafas_Calculos.h"

using namespace VentasGafas;

namespace {
// Checks the pure functions behind the glasses assistant, with no database and no window. The
// tests mostly run a table of cases through one function at a time and compare the result with a
// figure or text worked out by hand, covering sphere choice, pair price, sale concept, line
// amounts, dioptre text and workshop measures. Missing input, given as an empty QVariant or an
// empty optional, is tried beside ordinary values, because a zero and an absent value lead to
// different results in several of these functions.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }
// An absent measure for the workshop table, whose columns are optionals; a plain 0 there would be
// a measure that is present.
std::optional<double> N() { return std::nullopt; }
}  // namespace

TEST(VentasGafasCalculos, EachKindTakesItsSphereAndItsWord) {
  struct Caso {
    int tipo;
    double esfera;
    const char* columna;
    const char* palabra;
  } casos[] = {
      {1, 1.0, "OPT_OD_LEJOS", "Lejos"},      {2, 3.0, "OPT_OD_CERCA", "Cerca"},
      {3, 1.0, "OPT_OD_LEJOS", "Sol"},        {4, 1.0, "OPT_OD_LEJOS", "Progresivas"},
      {5, 1.0, "OPT_OD_LEJOS", "Bifocales"},  {6, 2.0, "OPT_OD_MEDIA", "Intermedia"},
      {0, 1.0, "OPT_OD_LEJOS", ""},           {9, 1.0, "OPT_OD_LEJOS", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    // The three spheres are passed as far 1, intermediate 2 and near 3, so the number that comes
    // back tells which argument was picked. Sun glasses, type 3, share the far sphere and differ
    // only in their word; the unlisted types 0 and 9 fall back to the far sphere with no word.
    EXPECT_EQ(EsferaPorTipo(c.tipo, 1.0, 2.0, 3.0).toDouble(), c.esfera);
    EXPECT_EQ(ColumnaEsfera(c.tipo, QStringLiteral("OD")), QString::fromLatin1(c.columna));
    EXPECT_EQ(PalabraTipo(c.tipo), QString::fromLatin1(c.palabra));
  }
  EXPECT_TRUE(EsferaPorTipo(2, 1.0, 2.0, QVariant()).isNull()) << "a missing near sphere stays empty";
}

TEST(VentasGafasCalculos, ThePairsPriceCountsMissingLinesAsZero) {
  struct Caso {
    TPartesGafas partes;
    const char* precio;
  } casos[] = {
      {{}, "0"},
      {{QVariant("80"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}, "80"},
      {{QVariant("80"), QVariant("5.5"), QVariant("45"), QVariant("10"), QVariant("45"), QVariant()}, "185.5"},
      {{QVariant(), QVariant(), QVariant("45.25"), QVariant("12.75"), QVariant("40"), QVariant("2")}, "100"},
  };
  for (const Caso& c : casos) EXPECT_EQ(PrecioGafas(c.partes), M(c.precio)) << c.precio;
}

// The frame decides between "Gafa" with its model and "Lentes" without it. One lens text is used,
// the right one when both eyes are present and the left one only when the right is absent.
TEST(VentasGafasCalculos, TheConceptNamesWhatThePairHolds) {
  struct Caso {
    bool montura;
    int tipo;
    bool od, oi;
    const char* concepto;
  } casos[] = {
      {true, 1, true, true, "Gafa Lejos M-1, LD"},  {true, 9, true, false, "Gafa M-1, LD"},
      {true, 2, false, true, "Gafa Cerca M-1, LI"}, {true, 3, false, false, "Gafa Sol M-1"},
      {false, 4, true, true, "Lentes Progresivas LD"}, {false, 0, false, true, "Lentes LI"},
      {false, 6, false, false, "Lentes Intermedia"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Concepto(c.montura, c.tipo, "M-1", c.od, "LD", c.oi, "LI"), QString::fromLatin1(c.concepto));
}

TEST(VentasGafasCalculos, SupplementTextFiguresAndPercentages) {
  EXPECT_EQ(TextoSuplementos({}), "");
  EXPECT_EQ(TextoSuplementos({{"AR", "Antirreflejante"}, {"", "Tintado"}, {"UV", "Filtro"}}),
            "(AR) Antirreflejante, Tintado, (UV) Filtro");
  EXPECT_EQ(ImportePorcentaje(M("45.55"), M("15")), M("6.8325")) << "four decimals kept";
  EXPECT_EQ(ImportePorcentaje(M("0"), M("15")), M("0"));
  // Price 40 plus supplement 12.5 gives 52.5; two units make 105, less 10 % is 94.5, and 94.5 /
  // 1.21 gives the base of 78.1 once rounded.
  const TFigurasLinea f = FigurasLinea("40", "12.5", "10", 2, "21");
  EXPECT_EQ(f.pvp, M("52.5"));
  EXPECT_EQ(f.total, M("94.5"));
  EXPECT_EQ(f.base, M("78.1"));
  const TFigurasLinea vacia = FigurasLinea({}, {}, {}, 1, {});
  EXPECT_EQ(vacia.pvp, M("0"));
  EXPECT_EQ(FormatoDioptrias(QVariant()), "");
  const QString coma = QLocale().decimalPoint();
  EXPECT_EQ(FormatoDioptrias(1.25), "+ 1" + coma + "25");
  EXPECT_EQ(FormatoDioptrias(-0.5), "- 0" + coma + "50");
  EXPECT_EQ(FormatoDioptrias(0), "+ 0" + coma + "00");
  EXPECT_EQ(EliminarMes("+1,25"), "1,25");
}

// The expected figures follow from centres 52 + 18 = 70. The right eye is off by 31 - 70 / 2 = -4,
// and its diameter fits 52 + 2 × 4 + 2 = 62; the left is off by 33 - 35 = -2, with 52 + 2 × 2 + 2
// = 58.
TEST(VentasGafasCalculos, WorkshopFigures) {
  // Eye size 52, bridge 18, DNP 31 on the right: centres 70, minimum diameter 62, decentration -4.
  TDatosTaller d = CalcularTaller(52, 18, 31, 33);
  EXPECT_EQ(d.centros, 70);
  EXPECT_EQ(d.diametroOD, 62);
  EXPECT_EQ(d.desplazamientoOD, -4);
  EXPECT_EQ(d.diametroOI, 58);
  EXPECT_EQ(d.desplazamientoOI, -2);
  // A missing frame or bridge empties all five results, while a missing eye distance empties only
  // that eye's diameter and decentration and leaves the centres.
  struct Caso {
    std::optional<double> frente, puente, od, oi;
    bool centros, diametroOD, diametroOI, desplazamientoOD, desplazamientoOI;
  } casos[] = {
      {N(), 18, 31, 31, false, false, false, false, false},
      {52, N(), 31, 31, false, false, false, false, false},
      {52, 18, N(), 31, true, false, true, false, true},
      {52, 18, 31, N(), true, true, false, true, false},
      {N(), N(), N(), N(), false, false, false, false, false},
  };
  for (const Caso& c : casos) {
    const TDatosTaller t = CalcularTaller(c.frente, c.puente, c.od, c.oi);
    EXPECT_EQ(t.centros.has_value(), c.centros);
    EXPECT_EQ(t.diametroOD.has_value(), c.diametroOD);
    EXPECT_EQ(t.diametroOI.has_value(), c.diametroOI);
    EXPECT_EQ(t.desplazamientoOD.has_value(), c.desplazamientoOD);
    EXPECT_EQ(t.desplazamientoOI.has_value(), c.desplazamientoOI);
  }
  // The eye's own distance, else half the interpupillary one, else nothing.
  EXPECT_EQ(DistanciaNasopupilar(31.5, 64), 31.5);
  EXPECT_EQ(DistanciaNasopupilar(QVariant(), 60), 30);
  // A stored 0 counts as not measured, so the half of 61 is used.
  EXPECT_EQ(DistanciaNasopupilar(0, 61), 30.5);
  EXPECT_FALSE(DistanciaNasopupilar(QVariant(), QVariant()).has_value());
  EXPECT_FALSE(DistanciaNasopupilar(0, 0).has_value());
  EXPECT_EQ(Medida(QStringLiteral("31,5")), 31.5);
  EXPECT_FALSE(Medida(QStringLiteral("")).has_value());
  EXPECT_EQ(TextoMedida(62.0), "62");
  EXPECT_EQ(TextoMedida(N()), "");
}
