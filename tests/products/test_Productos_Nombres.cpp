// Composition of product and generic names.
#include <gtest/gtest.h>

#include "products/Productos_Rutinas.h"
#include "tests/products/FuentePrueba.h"

namespace {

// Checks the names built for products by comparing whole strings, blanks included. The fixture
// fills a test source with a few suppliers, brands, groups and materials; the routines receive
// keys and look the texts up there, so each case covers both the lookup and the composition. The
// two lens tests also set the format in that source before each call, since it decides the order
// of the powers. The last test puts the module's methods over the same source to compare them with
// the plain routines.
const QVariant N;  // a missing attribute
QVariant V(double d) { return d; }
QVariant T(const char* s) { return QString::fromUtf8(s); }
// Turns each middle dot into a blank, so that leading, doubled and trailing blanks can be counted
// in the expected texts: "·+1,25" is six characters.
QString B(const char* s) { return QString::fromUtf8(s).replace(QStringLiteral("·"), QStringLiteral(" ")); }

class Nombres : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Fila("cdsProveedores", 1, "PRV_NOMBRE_COMERCIAL", T("Gafas del Norte"));
    f.Fila("cdsProveedores", 2, "PRV_NOMBRE_COMERCIAL", T("Lentes Claras"));
    // Shorter than the three letters a name takes from its supplier: it gives "OX", with nothing
    // added to fill the third place.
    f.Fila("cdsProveedores", 3, "PRV_NOMBRE_COMERCIAL", T("Ox"));
    // The third character is a blank, which separates the routines: a frame gives "LA A", a
    // spectacle lens keeps it and gives "LA··X".
    f.Fila("cdsProveedores", 4, "PRV_NOMBRE_COMERCIAL", T("la Vista"));
    f.Fila("cdsMarcas", 10, "MAR_MARCA", T("Vista"));
    f.Fila("cdsProductosGrupos", 1, "PRG_GRUPO", T("Monturas"));
    f.Fila("cdsProductosGrupos", 2, "PRG_GRUPO", T("Lentes"));
    f.Fila("cdsProductosGrupos", 3, "PRG_GRUPO", T("Lentillas"));
    f.Fila("cdsProductosGrupos", 4, "PRG_GRUPO", T("Audífonos"));
    f.Fila("cdsProductosGrupos", 5, "PRG_GRUPO", T("Otros"));
    f.Fila("cdsProductosSubgrupos", 20, "PRS_SUBGRUPO", T("Metálicas"));
    f.Fila("cdsProd_Monturas_Materiales", 30, "PMM_MATERIAL", T("Titanio"));
    f.Fila("cdsProd_Cristales_Materiales", 40, "PCM_MATERIAL", T("Orgánico"));
  }
  TFuentePrueba f;
};

// The width is the integer places, plus the comma and the decimals if there are decimals, plus one
// for the sign if asked for. With 2, 2 and a sign that is 6: 1.25 gains a blank on the left, while
// +100,25 has 7 characters and loses its sign. Without the sign, -3 shows as 3. A null gives an
// empty text, not blanks.
TEST(FormatNumeroFixTest, PadsSignsAndKeepsTheRightmostCharacters) {
  struct Caso { QVariant valor; int enteros, decimales; bool signo; const char* esperado; };
  const Caso casos[] = {
      {V(1.25), 2, 2, true, "·+1,25"},  {V(-10.5), 2, 2, true, "-10,50"},  {V(90), 3, 0, false, "·90"},
      {V(0), 2, 2, true, "·+0,00"},     {V(-0.25), 2, 2, true, "·-0,25"},  {V(180), 3, 0, false, "180"},
      {V(5), 3, 0, false, "··5"},       {V(0.125), 2, 2, true, "·+0,13"},  {V(100.25), 2, 2, true, "100,25"},
      {V(-3), 3, 0, false, "··3"},      {N, 2, 2, true, ""},               {T("1,5"), 2, 2, false, "·1,50"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(FormatNumeroFix(c.valor, c.enteros, c.decimales, c.signo), B(c.esperado))
        << c.valor.toString().toStdString() << " " << c.enteros << "," << c.decimales;
}

// A count of zero or below gives an empty text, so a caller may pass a computed difference without
// checking it first.
TEST(RepetirCadenaTest, RepeatsOrGivesEmpty) {
  EXPECT_EQ(RepetirCadena("ab", 3), "ababab");
  EXPECT_EQ(RepetirCadena("ab", 0), "");
  EXPECT_EQ(RepetirCadena("ab", -2), "");
}

// Size, bridge and colour bring their own label and leading blank, so a missing one leaves no gap.
// A key without a row counts as a null key.
TEST_F(Nombres, Frame) {
  struct Caso { QVariant prv, mar, modelo, puente, frente, color; const char* esperado; };
  const Caso casos[] = {
      {1, 10, T("M12"), 18, 52, T("Negro"), "GAF Vista M12 Cal. 52 X 18 Color Negro"},
      {N, N, T("M12"), N, N, N, "·M12"},
      {99, 99, T("M12"), N, N, N, "·M12"},          // supplier and brand not found
      {1, N, N, N, 52, N, "GAF· Cal. 52"},          // a null model keeps its blank
      {3, N, T("A"), 18, N, T("Rojo"), "OX A X 18 Color Rojo"},
      {4, N, T("A"), N, N, N, "LA A"},              // the blank among the three letters is dropped
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ComposarNomMontura(f, c.prv, c.mar, c.modelo, c.puente, c.frente, c.color), B(c.esperado));
}

// Format 0 writes axis, cylinder, sphere; format 1 writes sphere, cylinder, axis. Powers have a
// fixed width, hence the doubled blanks before short ones.
TEST_F(Nombres, SpectacleLensInBothOrders) {
  struct Caso { int formato; QVariant prv, modelo, der, izq, diam, eje, cil, esf, ad; const char* esperado; };
  const Caso casos[] = {
      {0, 2, T("Orma"), 1, 0, 65, 90, V(-0.5), V(1.25), V(2), "·90º··-0,50··+1,25·Ad.··+2,00·ø:·65··D·LEN·Orma"},
      {1, 2, T("Orma"), 1, 0, 65, 90, V(-0.5), V(1.25), V(2), "·+1,25··-0,50··90º·Ad.··+2,00·ø:·65··D·LEN·Orma"},
      {1, 2, T("Orma"), 0, 0, N, N, N, V(-2.75), N, "·-2,75·LEN·Orma"},
      {0, 2, T("Orma"), 0, 0, N, N, N, V(-2.75), N, "·-2,75·LEN·Orma"},
      {1, 2, T("Orma"), 0, 1, N, 180, V(0), V(1), N, "·+1,00··+0,00·180º··I·LEN·Orma"},  // cylinder 0 stays
      {1, 4, T("X"), 1, 1, 70, N, N, N, N, "ø:·70··D··I·LA··X"},                          // keeps the blank
      {1, 3, T("X"), 0, 0, N, N, N, N, N, "OX·X"},
  };
  for (const Caso& c : casos) {
    // The routine reads the order from the source, not from an argument, so this must come before
    // the call.
    f.formato = c.formato;
    EXPECT_EQ(ComposarNomLent(f, c.prv, c.modelo, c.der, c.izq, c.diam, c.eje, c.cil, c.esf, c.ad), B(c.esperado));
  }
}

// Unlike the spectacle lens, the name starts with supplier and model, and the powers are not
// padded. Cylinder and axis appear only as a pair, while a sphere of 0 is still written as +0,00.
TEST_F(Nombres, ContactLensInBothOrders) {
  struct Caso { int formato; QVariant eje, cil, esf, ad; const char* potencias; };
  const Caso casos[] = {
      {1, 90, V(-1.25), V(-3), V(1.5), " -3,00 -1,25 90º Ad. +1,50"},
      {0, 90, V(-1.25), V(-3), V(1.5), " 90º -1,25 -3,00 Ad. +1,50"},
      {1, 90, N, V(0), N, " +0,00"},   // an axis without a cylinder shows neither
      {0, N, V(-1), V(0), N, " +0,00"},
      {0, N, N, N, N, ""},
  };
  for (const Caso& c : casos) {
    f.formato = c.formato;
    EXPECT_EQ(ComposarNomLentilla(f, 2, T("Air"), 1, 1, V(8.6), V(14.2), c.eje, c.cil, c.esf, c.ad),
              QString::fromUtf8("LEN Air Der. Izq. Radio: 8,60 ø: 14,20") + QString::fromUtf8(c.potencias));
  }
  // With nothing but the supplier, the trailing blank stays: the result is not trimmed.
  EXPECT_EQ(ComposarNomLentilla(f, 4, N, 0, 0, N, N, N, N, N, N), "LA ");
}

// The blank before the model is written even when supplier and brand are missing, so a product
// without any data is named by a single blank.
TEST_F(Nombres, HearingAidAndOtherGoods) {
  EXPECT_EQ(ComposarNomAudifon(f, 1, 10, T("H1"), 1, 0, 45, 120), "GAF Vista H1 Der. Ganancia: 45 Potencia: 120");
  EXPECT_EQ(ComposarNomAudifon(f, N, N, T("H1"), 0, 1, N, N), " H1 Izq.");
  EXPECT_EQ(ComposarNomAltres(f, 1, 10, T("Estuche")), "GAF Vista Estuche");
  EXPECT_EQ(ComposarNomAltres(f, 99, N, N), " ");
}

// The group decides which material counts: the frame's for 1, the lens's for 2, neither for 3 and
// 4. An unknown category or material is left out without a gap, but an unknown or null group
// empties the whole name, even with a valid category.
TEST_F(Nombres, GenericNamesByGroup) {
  struct Caso { QVariant grupo, categoria, matMontura, matCristal; const char* esperado; };
  const Caso casos[] = {
      {1, 20, 30, 40, "Monturas Metálicas Titanio"}, {1, N, 30, N, "Monturas Titanio"},
      {1, 99, 99, N, "Monturas"},                    {2, 20, 30, 40, "Lentes Metálicas Orgánico"},
      {3, 20, 30, 40, "Lentillas Metálicas"},        {4, 20, 30, 40, "Audífonos Metálicas"},
      {5, N, 30, 40, "Otros"},                       {6, 20, 30, 40, ""},
      {N, 20, 30, 40, ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ComposarDescripcioProducte(f, c.grupo, c.categoria, c.matMontura, c.matCristal, 65, 90, V(-1), V(2),
                                         V(1), V(8.6), V(14), 90, V(-1), V(2), V(1)),
              QString::fromUtf8(c.esperado))
        << c.grupo.toString().toStdString();
  // The measurements do not change a generic name.
  EXPECT_EQ(ComposarDescripcioLent(f, 20, 40, N, N, N, N, N), ComposarDescripcioLent(f, 20, 40, 70, 5, 1, 2, 3));
}

TEST_F(Nombres, ModuleCutsNamesToTheColumn) {
  TdmProductos_Rutinas m(nullptr, &f);
  // "GAF Vista " takes 10 characters, so the uncut name has 160 and must pass the column's length.
  const QString largo(150, QLatin1Char('x'));
  const QString nombre = m.ComposarNomAltres(1, 10, largo);
  EXPECT_EQ(nombre.size(), LongitudNombreProducto);
  EXPECT_TRUE(nombre.startsWith("GAF Vista xxx"));
  EXPECT_EQ(m.ComposarNomLent(2, T("Orma"), 1, 0, N, N, N, V(1), N), B("·+1,00··D·LEN·Orma"));
  // The plain routine itself does not cut.
  EXPECT_EQ(ComposarNomAltres(f, 1, 10, largo).size(), 160);
}

}  // namespace
