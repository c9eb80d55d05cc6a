// The stock matrix's arithmetic: cylinder codes, the columns a brand's range shows and their
// captions, the transposed ranges and their limits, the sphere texts and groups, the value box.
#include <gtest/gtest.h>

#include <QStringList>

#include "purchasing/core/Stock_Lentes_Matriz.h"

using namespace StockLentes;

// Feeds fixed inputs to the matrix functions and compares the results, with no window or database
// involved. Spheres and cylinders are whole hundredths of a dioptre in steps of 25, so -0.25 is
// -25. CalcularLimites turns a brand's bounds into a direct and a transposed range, and the
// column, caption and sphere functions then work from those ranges. PrintTo sits in Qt's namespace
// so that argument-dependent lookup finds it and a failed comparison prints the text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QStringList Titulos(const TRangos& r) {
  QStringList t;
  for (int c : CilindrosMostrados(r)) t << TituloCilindro(c);
  return t;
}

// Passes the range's own sign along with each cylinder, because 0 alone cannot tell whether its
// column is colN000 or colP000.
QStringList Columnas(const TRangos& r) {
  QStringList t;
  for (int c : CilindrosMostrados(r)) t << NombreColumnaGrid(c, r.positivo);
  return t;
}

}  // namespace

// There are 20 steps of 25 on each side of zero, plus zero itself: 41 codes. A cylinder c sits at
// index (c + 500) / 25, so -25 is at 19 and 0 at 20. Zero carries the P prefix in these codes
// whatever the range.
TEST(StockLentesMatriz, CodigosDeCilindro) {
  const std::vector<QString> c = CodigosCilindro();
  ASSERT_EQ(c.size(), 41u);
  EXPECT_EQ(c.front(), "N500");
  EXPECT_EQ(c[19], "N025");
  EXPECT_EQ(c[20], "P000");
  EXPECT_EQ(c[21], "P025");
  EXPECT_EQ(c.back(), "P500");
  EXPECT_EQ(NombreColumna(-25, QStringLiteral("PVP")), "N025_PVP");
  EXPECT_EQ(NombreColumna(0, QStringLiteral("STOCK")), "P000_STOCK");
  EXPECT_EQ(NombreColumna(150, QStringLiteral("DISPONIBILIDAD")), "P150_DISPONIBILIDAD");
}

// The columns and their order for a brand's range, as a table.
TEST(StockLentesMatriz, ColumnasDelRango) {
  struct Caso {
    int esfDesde, esfHasta, cilDesde, cilHasta;
    bool positivo;
    QStringList titulos;
  };
  const Caso casos[] = {
      // -2.00 to 0: nine negative columns, from +0,00 down to -2,00.
      {-400, 400, -200, 0, false,
       {"+0,00", "-0,25", "-0,50", "-0,75", "-1,00", "-1,25", "-1,50", "-1,75", "-2,00"}},
      // Given upper first: the bounds are put in order.
      {-400, 400, 0, -200, false,
       {"+0,00", "-0,25", "-0,50", "-0,75", "-1,00", "-1,25", "-1,50", "-1,75", "-2,00"}},
      // -1.00 to +1.00: negative, the positive half dropped.
      {0, 200, -100, 100, false, {"+0,00", "-0,25", "-0,50", "-0,75", "-1,00"}},
      // Wholly negative: from the upper bound down.
      {0, 200, -200, -100, false, {"-1,00", "-1,25", "-1,50", "-1,75", "-2,00"}},
      // Positive: ascending.
      {0, 200, 0, 100, true, {"+0,00", "+0,25", "+0,50", "+0,75", "+1,00"}},
      {0, 200, 50, 100, true, {"+0,50", "+0,75", "+1,00"}},
      // Only 0: one negative column.
      {0, 200, 0, 0, false, {"+0,00"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.cilDesde << ".." << c.cilHasta);
    // The sphere bounds do not affect the columns; each case varies the cylinder bounds and checks
    // both the sign chosen and the caption order.
    const TLimites l = CalcularLimites(c.esfDesde, c.esfHasta, c.cilDesde, c.cilHasta);
    EXPECT_EQ(l.directos.positivo, c.positivo);
    EXPECT_EQ(Titulos(l.directos), c.titulos);
  }
}

// Unlike the field names, the grid's zero column follows the sign of the range: N000 when it runs
// to negative cylinders, P000 when it runs to positive ones.
TEST(StockLentesMatriz, NombresDeColumnaDelGrid) {
  const TLimites l = CalcularLimites(0, 100, -50, 0);
  EXPECT_EQ(Columnas(l.directos), (QStringList{"colN000", "colN025", "colN050"}));
  const TLimites p = CalcularLimites(0, 100, 0, 50);
  EXPECT_EQ(Columnas(p.directos), (QStringList{"colP000", "colP025", "colP050"}));
}

// Sphere 0 to +4.00 with cylinder -2.00 to 0, transposed: spheres -2.00 to +4.00, cylinders 0
// to +2.00 (positive), a cell within the limits only when sphere + cylinder is in 0 .. +4.00.
TEST(StockLentesMatriz, TrasponerYLimites) {
  // Transposing adds the cylinder to the sphere and flips the cylinder's sign. The lowest sphere
  // becomes 0 + (-200) = -200, the highest stays 400 + 0 = 400, and cylinders -200..0 become
  // 0..200.
  const TLimites l = CalcularLimites(0, 400, -200, 0);
  EXPECT_EQ(l.directos.esfera, (TRango{0, 400}));
  EXPECT_EQ(l.directos.cilindro, (TRango{-200, 0}));
  EXPECT_EQ(l.traspuestos.esfera, (TRango{-200, 400}));
  EXPECT_EQ(l.traspuestos.cilindro, (TRango{0, 200}));
  EXPECT_TRUE(l.traspuestos.positivo);
  EXPECT_EQ(Titulos(l.traspuestos).front(), "+0,00");
  EXPECT_EQ(Titulos(l.traspuestos).back(), "+2,00");
  // Both ends count: (400 - (-200)) / 25 + 1 = 25 rows.
  EXPECT_EQ(Esferas(l.traspuestos.esfera).size(), 25u);

  struct Caso {
    int esfera, cilindro;
    bool dentro;
  };
  const Caso casos[] = {
      {-200, 200, true},   // -2.00 + 2.00 = 0
      {-200, 175, false},  // -0.25
      {-25, 0, false},     // below 0 without cylinder
      {0, 0, true},
      {400, 0, true},      // +4.00
      {400, 25, false},    // +4.25
      {225, 175, true},    // +4.00
      {300, 200, false},   // +5.00
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.esfera << " " << c.cilindro);
    // The range passed is the direct sphere range, not the transposed one: sphere plus cylinder
    // gives back the direct sphere, which is what the brand limits. Hence -200 with 175 gives -25
    // and falls outside although both values are in the transposed ranges.
    EXPECT_EQ(DinsDeLimits(true, l.directos.esfera, c.esfera, c.cilindro), c.dentro);
    // With the first argument false the limits are not applied, so even the cells rejected above
    // are accepted.
    EXPECT_TRUE(DinsDeLimits(false, l.directos.esfera, c.esfera, c.cilindro));
  }
}

// The codes end at 500 on either side. The bound itself is accepted, while 525, a single step
// beyond, is refused.
TEST(StockLentesMatriz, CilindrosQueLosCodigosNoMuestranSeRechazan) {
  EXPECT_TRUE(CilindroRepresentable(CalcularLimites(0, 100, -500, 0).directos.cilindro));
  EXPECT_TRUE(CilindroRepresentable(CalcularLimites(0, 100, 0, 500).directos.cilindro));
  EXPECT_FALSE(CilindroRepresentable(CalcularLimites(0, 100, -600, 0).directos.cilindro));
  EXPECT_FALSE(CilindroRepresentable(CalcularLimites(0, 100, 0, 525).directos.cilindro));
}

TEST(StockLentesMatriz, EsferasYSusGrupos) {
  struct Caso {
    int esfera, minima;
    const char* texto;
    const char* grupo;
  };
  // Zero takes its sign from the range's minimum: with spheres starting at -200 it joins the
  // negative group, with a minimum of 0 the positive one. Text and group must agree on this.
  const Caso casos[] = {
      {125, -200, "+ 1,25", "Positiva (+)"},
      {-50, -200, "- 0,50", "Negativa (-)"},
      {0, -200, "- 0,00", "Negativa (-)"},
      {0, 0, "+ 0,00", "Positiva (+)"},
      {1000, 0, "+ 10,00", "Positiva (+)"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(TextoEsfera(c.esfera, c.minima), QString::fromUtf8(c.texto));
    EXPECT_EQ(SignoEsfera(c.esfera, c.minima), QString::fromUtf8(c.grupo));
  }
}

// Each value counts as its whole dioptres without sign, and the cell is even when the two counts
// add up to an even number. The fraction is cut, not floored: flooring -75 would give -1 and make
// the second case odd.
TEST(StockLentesMatriz, ParidadDeLasCeldas) {
  EXPECT_TRUE(CeldaPar(0, 0));
  EXPECT_TRUE(CeldaPar(75, -75));    // 0 + 0
  EXPECT_FALSE(CeldaPar(100, -25));  // 1 + 0
  EXPECT_FALSE(CeldaPar(-25, -100)); // 0 + 1
  EXPECT_TRUE(CeldaPar(-125, -150)); // 1 + 1
}

TEST(StockLentesMatriz, LimitesRedondeadosAlCuartoDeDioptria) {
  EXPECT_EQ(Centesimas(Money::FromString(QStringLiteral("-2.00"))), -200);
  // 130 / 25 = 5.2 quarters, which rounds to 5 and gives 125.
  EXPECT_EQ(Centesimas(Money::FromString(QStringLiteral("1.30"))), 125);
  // Exactly half a quarter rounds away from zero, so -12.5 becomes -25 rather than 0.
  EXPECT_EQ(Centesimas(Money::FromString(QStringLiteral("-0.125"))), -25);
  EXPECT_EQ(Centesimas(-0.5), -50);
  EXPECT_EQ(Dioptrias(-175), Money::FromString(QStringLiteral("-1.75")));
}

TEST(StockLentesMatriz, CajaDeValor) {
  struct Caso {
    const char* texto;
    bool entero, ok;
    std::optional<Money> valor;
  };
  const auto m = [](const char* t) { return std::optional<Money>(Money::FromString(QString::fromLatin1(t))); };
  // Empty or blank text is valid and clears the value. Comma and point both work as decimal
  // separator, but not together, and exponents are refused. The entero flag also refuses a
  // fraction, as in 3,5.
  const Caso casos[] = {
      {"", false, true, std::nullopt},
      {"  ", false, true, std::nullopt},
      {"12", false, true, m("12")},
      {"12,5", false, true, m("12.5")},
      {"12.50", false, true, m("12.5")},
      {"-1,25", false, true, m("-1.25")},
      {"0", true, true, m("0")},
      {"3", true, true, m("3")},
      {"3,5", true, false, m("99")},
      {"abc", false, false, m("99")},
      {"1.234,56", false, false, m("99")},
      {"-", false, false, m("99")},
      {",", false, false, m("99")},
      {"1e3", false, false, m("99")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    // The 99 is there to show what a refused text does: the caller's value must still be 99
    // afterwards, while an accepted blank must replace it with nullopt.
    std::optional<Money> v = Money::FromLargeInt(99);
    EXPECT_EQ(LeerValor(QString::fromLatin1(c.texto), c.entero, v), c.ok);
    EXPECT_EQ(v, c.valor);
  }
}
