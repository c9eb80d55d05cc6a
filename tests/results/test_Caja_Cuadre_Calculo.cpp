// The cash count's arithmetic as a table of counts and the figures they give.
#include <gtest/gtest.h>

#include "results/core/Caja_Cuadre_Calculo.h"

namespace {

// Reads plain texts with a decimal point, for inputs and expected figures alike, unlike
// CuadreLeerImporte, which takes amounts as typed in Spanish.
Money M(const char* texto) { return Money::FromString(QString::fromLatin1(texto)); }

// One row of the table: the fields up to hayCuenta are typed or read, the rest are expected. Rows
// are filled by position, so the order of the fields matters.
struct CasoCuadre {
  const char* nombre;
  // Index 4 is the 0.20 coin and index 11 the 50 note: 3 and 2 of them make 100.60. An empty {}
  // counts nothing.
  std::array<int, 15> cantidades;
  const char* efectivoTecleado;
  const char* tarjetas;
  const char* apertura;
  const char* entradas;
  const char* salidas;
  const char* ingresar;
  bool hayCuenta;
  // what follows
  const char* efectivo;
  const char* total;
  const char* estimada;
  const char* diferencia;
  // The estimate less the deposit: 500 - 300 = 200, and a deposit of -10 gives 510.
  const char* cierre;
  bool faltaCuenta;
  bool escribeIngreso;
};

//                                   0.01 .02 .05 .10 .20 .50 1 2 5 10 20 50 100 200 500
const CasoCuadre kCasos[] = {
    {"coins and notes replace the typed cash", {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}, "80", "0", "0", "100.60",
     "0", "0", false, "100.60", "100.60", "100.60", "0", "100.60", false, false},
    {"typed cash stays while nothing is counted", {}, "80", "15", "0", "95", "0", "0", false, "80", "95", "95", "0",
     "95", false, false},
    {"twenty missing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 2, 0}, "0", "0", "100", "450", "50", "0", false, "480",
     "480", "500", "20", "500", false, false},
    {"twenty too many", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}, "0", "0", "100", "450", "50", "0", false, "520",
     "520", "500", "-20", "500", false, false},
    {"a deposit without its account", {}, "500", "0", "0", "500", "0", "300", false, "500", "500", "500", "0", "200",
     true, true},
    {"a deposit with its account", {}, "500", "0", "0", "500", "0", "300", true, "500", "500", "500", "0", "200", false,
     true},
    {"a negative deposit passes and writes nothing", {}, "500", "0", "0", "500", "0", "-10", true, "500", "500", "500",
     "0", "510", false, false},
    {"one of each", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "0", "0", "0", "0", "0", "0", false, "888.88",
     "888.88", "0", "-888.88", "0", false, false},
};

class Cuadre : public ::testing::TestWithParam<CasoCuadre> {};

// The figures feed one another as in the count. For "twenty missing", 4 × 20 + 2 × 200 = 480 in
// the till against 100 + 450 - 50 = 500 estimated gives 20: a positive difference is missing
// money, a negative one a surplus.
TEST_P(Cuadre, Figures) {
  const CasoCuadre& c = GetParam();
  const Money contado = CuadreEfectivoContado(c.cantidades);
  const Money efectivo = CuadreEfectivo(contado, M(c.efectivoTecleado));
  const Money total = CuadreTotalCaja(efectivo, M(c.tarjetas));
  const Money estimada = CuadreCajaEstimada(M(c.apertura), M(c.entradas), M(c.salidas));
  EXPECT_EQ(efectivo, M(c.efectivo)) << efectivo.ToPlainString().toStdString();
  EXPECT_EQ(total, M(c.total));
  EXPECT_EQ(estimada, M(c.estimada));
  EXPECT_EQ(CuadreDiferencia(estimada, total), M(c.diferencia));
  EXPECT_EQ(CuadreImporteCierre(estimada, M(c.ingresar)), M(c.cierre));
  EXPECT_EQ(CuadreFaltaCuentaIngreso(M(c.ingresar), c.hayCuenta), c.faltaCuenta);
  EXPECT_EQ(CuadreEscribeIngreso(M(c.ingresar)), c.escribeIngreso);
}

INSTANTIATE_TEST_SUITE_P(Casos, Cuadre, ::testing::ValuesIn(kCasos), [](const auto& i) {
  std::string n = i.param.nombre;
  // GoogleTest names take letters, digits and underscores, so "twenty missing" becomes
  // twenty_missing; two rows must not end up with the same name.
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// An empty text is a valid zero, while a refused one gives zero with ok false. "1.234,50" has a
// thousands point and passes; "3,456" has three decimals and does not.
TEST(CuadreImportes, TypedAmountsAreReadAsTheCountShowsThem) {
  struct {
    const char* texto;
    const char* valor;
    bool ok;
  } casos[] = {{"", "0", true},           {"100,6", "100.60", true}, {"1.234,50", "1234.50", true},
               {"-20", "-20", true},      {"20,", "20", true},       {"abc", "0", false},
               {"1,2,3", "0", false},     {"3,456", "0", false},     {"300 €", "300", true}};
  for (const auto& c : casos) {
    // Starts as true, so a refused text has to clear it.
    bool ok = true;
    const Money m = CuadreLeerImporte(QString::fromUtf8(c.texto), &ok);
    EXPECT_EQ(ok, c.ok) << c.texto;
    EXPECT_EQ(m, M(c.valor)) << c.texto;
  }
  EXPECT_EQ(CuadreTextoImporte(M("1234.5")), QStringLiteral("1.234,50"));
  EXPECT_EQ(CuadreTextoImporte(M("-20")), QStringLiteral("-20,00"));
  EXPECT_EQ(CuadreTextoImporte(M("0.6")), QStringLiteral("0,60"));
}

}  // namespace
