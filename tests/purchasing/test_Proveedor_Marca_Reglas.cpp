// The brand, lens range and tariff rules as plain functions.
#include <gtest/gtest.h>

#include "purchasing/core/Proveedor_Marca_Reglas.h"

namespace {

// Amounts are parsed from text with a decimal point, so expected values such as 90.91 do not pass
// through a double.
Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }
// A null pointer in a test table stands for an empty value and becomes std::nullopt.
std::optional<Money> O(const char* t) { return t ? std::optional<Money>(M(t)) : std::nullopt; }
// The same convention for the tariff row, whose cells are variants: a null pointer gives an
// invalid QVariant.
QVariant V(const char* t) { return t ? QVariant::fromValue(M(t)) : QVariant(); }
// A variant holding no Money gives a default-built one here, so the tests ask isValid() where
// emptiness itself matters.
Money D(const QVariant& v) { return v.value<Money>(); }

// --- prices -------------------------------------------------------------------------------

struct CasoImportes {
  // Says whether the brand has a category, apart from the category's VAT, because a category may
  // be set while its rate is unknown.
  bool categoria;
  const char *ivaCategoria, *ivaGrupo, *pvc, *pvp;
  // The margin is a double, unlike the amounts, and is compared with a tolerance.
  std::optional<double> margen;
  const char *pvcEsperado, *pvpEsperado;
  std::optional<double> margenEsperado;
};

class ImportesMarca : public ::testing::TestWithParam<CasoImportes> {};

// Gives the function one empty value out of three and checks all three afterwards, so a change to
// a value that was already there fails too.
TEST_P(ImportesMarca, ConElIvaDeLaCategoriaOElDelGrupo) {
  const CasoImportes& c = GetParam();
  std::optional<Money> pvc = O(c.pvc), pvp = O(c.pvp);
  std::optional<double> margen = c.margen;
  // The two prices and the margin go in by reference, and the empty one is filled in place.
  CalculaImportsMarca(c.categoria, O(c.ivaCategoria), O(c.ivaGrupo), pvc, pvp, margen);
  EXPECT_EQ(pvc, O(c.pvcEsperado));
  EXPECT_EQ(pvp, O(c.pvpEsperado));
  // Both sides must agree on being empty or not before either is dereferenced below.
  ASSERT_EQ(margen.has_value(), c.margenEsperado.has_value());
  if (margen) {
    EXPECT_NEAR(*margen, *c.margenEsperado, 1e-9);
  }
}

// cost = pvp x 10000 / ((100 + margin) x (100 + VAT)); pvp = cost x (100 + m) x (100 + VAT) / 10000;
// margin = 100 x pvp / ((100 + VAT) x cost / 100) - 100.
INSTANTIATE_TEST_SUITE_P(
    Tabla, ImportesMarca,
    ::testing::Values(
        // 220 x 10000 / (200 x 110) = 100
        CasoImportes{true, "10", "21", nullptr, "220", 100.0, "100", "220", 100.0},
        // without a category the group's 21 %: 2200000 / 24200 = 90.909.. -> 90.91
        CasoImportes{false, "10", "21", nullptr, "220", 100.0, "90.91", "220", 100.0},
        // a category with no VAT known does not fall back on the group's
        CasoImportes{true, nullptr, "21", nullptr, "220", 100.0, "110", "220", 100.0},
        // 100 x 121 / (110 x 100 / 100) - 100 = 10
        CasoImportes{true, "10", "21", "100", "121", std::nullopt, "100", "121", 10.0},
        // 100 x 121 / 121 - 100 = 0
        CasoImportes{false, "10", "21", "100", "121", std::nullopt, "100", "121", 0.0},
        // 50 x 130 x 104 / 10000 = 67.60
        CasoImportes{true, "4", "21", "50", nullptr, 30.0, "50", "67.6", 30.0},
        // nothing empty: nothing changes, even when inconsistent
        CasoImportes{true, "10", "21", "1", "2", 3.0, "1", "2", 3.0}));

// --- cylinder sign ------------------------------------------------------------------------

struct CasoSignoCarga {
  const char *desde, *hasta;
  bool positivo;
};
class SignoAlCargar : public ::testing::TestWithParam<CasoSignoCarga> {};
// The bounds are judged by size, not by position: 2 to 0.5 counts as positive just like 0.5 to 2.
// From -1 to 2 the smaller is negative, so the range is not positive.
TEST_P(SignoAlCargar, PositivoSoloConElMenorNoNegativoYElMayorSobreCero) {
  EXPECT_EQ(CilindroPositivo(O(GetParam().desde), O(GetParam().hasta)), GetParam().positivo);
}
// A range of 0 to 0 and one with both bounds empty come out as not positive. With a single bound
// the other does not count against it, so an empty lower one and an upper 1 are positive.
INSTANTIATE_TEST_SUITE_P(Tabla, SignoAlCargar,
                         ::testing::Values(CasoSignoCarga{"0", "2", true}, CasoSignoCarga{"0.5", "2", true},
                                           CasoSignoCarga{"2", "0.5", true}, CasoSignoCarga{"-2", "-0.5", false},
                                           CasoSignoCarga{"0", "0", false}, CasoSignoCarga{nullptr, nullptr, false},
                                           CasoSignoCarga{"-1", "2", false}, CasoSignoCarga{nullptr, "1", true}));

struct CasoSigno {
  const char *desde, *hasta;
  // The sign mode to apply, not a result: true wants bounds of zero or above, false wants zero or
  // below.
  bool positivo;
  const char *desdeEsperado, *hastaEsperado;
};
class SignoCilindroTabla : public ::testing::TestWithParam<CasoSigno> {};
// Ordering has to follow the change of sign, because negating reverses the order: 0.5 and 2 become
// -0.5 and -2, and then change places.
TEST_P(SignoCilindroTabla, NiegaLoQueContradiceYOrdena) {
  const CasoSigno& c = GetParam();
  std::optional<Money> d = O(c.desde), h = O(c.hasta);
  AplicarSignoCilindro(d, h, c.positivo);
  EXPECT_EQ(d, O(c.desdeEsperado));
  EXPECT_EQ(h, O(c.hastaEsperado));
}
// Zero fits either mode and is kept, so 0 to 2 in negative mode gives 0 and -2, ordered as -2 to
// 0. An empty bound keeps its place, since there is nothing to compare it with.
INSTANTIATE_TEST_SUITE_P(
    Tabla, SignoCilindroTabla,
    ::testing::Values(CasoSigno{"0.5", "2", false, "-2", "-0.5"},    // typed positive in negative mode
                      CasoSigno{"-2", "-0.5", true, "0.5", "2"},     // switched to positive
                      CasoSigno{"-0.5", "-2", false, "-2", "-0.5"},  // already negative, only ordered
                      CasoSigno{"0", "2", false, "-2", "0"},
                      CasoSigno{nullptr, "2", false, nullptr, "-2"},  // an empty bound stays empty
                      CasoSigno{"1", "3", true, "1", "3"}));

// The rule for a single bound, without any ordering. Zero and an empty bound come back as they
// went in, whatever the mode.
TEST(SignoCilindro, UnLimiteTecleadoSoloCambiaDeSignoSiContradice) {
  EXPECT_EQ(SignoCilindro(O("0.5"), false), O("-0.5"));
  EXPECT_EQ(SignoCilindro(O("-0.5"), false), O("-0.5"));
  EXPECT_EQ(SignoCilindro(O("-0.5"), true), O("0.5"));
  EXPECT_EQ(SignoCilindro(O("0"), true), O("0"));
  EXPECT_EQ(SignoCilindro(std::nullopt, true), std::nullopt);
}

TEST(OrdenarLimites, CambiaSoloCuandoElSuperiorEsMenor) {
  std::optional<Money> d = O("4"), h = O("-2");
  OrdenarLimites(d, h);
  EXPECT_EQ(d, O("-2"));
  EXPECT_EQ(h, O("4"));
  // With the upper bound empty nothing is swapped, so 4 stays the lower one.
  d = O("4"), h = std::nullopt;
  OrdenarLimites(d, h);
  EXPECT_EQ(d, O("4"));
  EXPECT_EQ(h, std::nullopt);
}

// --- price row ----------------------------------------------------------------------------

struct CasoCilindro {
  const char *desde, *hasta;
};
class CilindroHasta : public ::testing::TestWithParam<CasoCilindro> {};
// Assigning one cell sets off the others in a chain: the lower cylinder gives the upper one, and
// the upper one resets the sphere to 0 to 2.
TEST_P(CilindroHasta, DesdeMas175AlEnteroConMitadesAPar) {
  TFilaTarifa f;
  // The sphere starts away from 0 to 2, so the test can tell that the chain reached it.
  f.esfDesde = V("6");
  f.esfHasta = V("8");
  AsignarTarifa(f, TCampoTarifa::CilDesde, V(GetParam().desde));
  EXPECT_EQ(D(f.cilDesde), M(GetParam().desde));
  EXPECT_EQ(D(f.cilHasta), M(GetParam().hasta));
  // and the upper cylinder's own rule runs on from it
  EXPECT_EQ(D(f.esfDesde), M("0"));
  EXPECT_EQ(D(f.esfHasta), M("2"));
}
// The upper cylinder is the lower one plus 1.75, rounded to a whole number with halves going to
// the even neighbour. Rounding halves up would give 3 instead of 2 for 0.75, and 5 instead of 4
// for 2.75.
INSTANTIATE_TEST_SUITE_P(Tabla, CilindroHasta,
                         ::testing::Values(CasoCilindro{"0.25", "2"}, CasoCilindro{"0.75", "2"},  // 2.5 -> 2
                                           CasoCilindro{"1.25", "3"}, CasoCilindro{"2.25", "4"},
                                           CasoCilindro{"2.75", "4"},                            // 4.5 -> 4
                                           CasoCilindro{"0", "2"}, CasoCilindro{"1.75", "4"},  // 3.5 -> 4
                                           CasoCilindro{"-0.25", "2"}));                      // 1.5 -> 2

class RangoODiametro : public ::testing::TestWithParam<TCampoTarifa> {};
// The row starts with values that all differ from those expected, so each of the four cells has to
// be reset.
TEST_P(RangoODiametro, DejaCilindro0a0YEsfera0a2) {
  TFilaTarifa f;
  f.cilDesde = V("1");
  f.cilHasta = V("3");
  f.esfDesde = V("4.25");
  f.esfHasta = V("6");
  // The range is a whole number while the diameters are texts, so the assigned value depends on
  // the column under test.
  AsignarTarifa(f, GetParam(), GetParam() == TCampoTarifa::Rango ? QVariant(7) : QVariant(QStringLiteral("70")));
  EXPECT_EQ(D(f.cilDesde), M("0"));
  // The upper cylinder must end at 0. Had the lower cylinder's own rule run last, 0 + 1.75 would
  // have been rounded to 2.
  EXPECT_EQ(D(f.cilHasta), M("0"));
  EXPECT_EQ(D(f.esfDesde), M("0"));
  EXPECT_EQ(D(f.esfHasta), M("2"));
}
INSTANTIATE_TEST_SUITE_P(Tabla, RangoODiametro,
                         ::testing::Values(TCampoTarifa::Rango, TCampoTarifa::DiaDesde, TCampoTarifa::DiaHasta));

// The list of effects is empty for the two sphere bounds and the two prices, so assigning one of
// them leaves the other cells alone.
TEST(FilaTarifa, LasDemasColumnasNoTienenReglas) {
  for (TCampoTarifa c : {TCampoTarifa::EsfDesde, TCampoTarifa::EsfHasta, TCampoTarifa::Pvo, TCampoTarifa::Pvp})
    EXPECT_TRUE(EfectosAsignarTarifa(c, V("1")).empty()) << NombreCampoTarifa(c).toStdString();
}

TEST(FilaTarifa, UnaFilaNuevaContinuaLaEsferaConLoDemasIgual) {
  TFilaTarifa a;
  a.diaDesde = QStringLiteral("65");
  a.rango = 3;
  a.cilDesde = V("0.25");
  a.cilHasta = V("2");
  a.esfDesde = V("0");
  a.esfHasta = V("2");
  // The raw value is 12.3456, which a rounding to two decimals during the copy would turn into
  // 12.35.
  a.pvo = QVariant::fromValue(Money::FromRaw(123456));  // four decimals kept
  a.pvp = V("45.9");
  const TFilaTarifa n = FilaTarifaNueva(a);
  EXPECT_EQ(n.diaDesde.toString(), QStringLiteral("65"));
  EXPECT_EQ(n.rango.toInt(), 3);
  // the range and diameter reset the cylinder, the kept cylinder comes after and stays
  EXPECT_EQ(D(n.cilDesde), M("0.25"));
  EXPECT_EQ(D(n.cilHasta), M("2"));
  // The new sphere starts a quarter above the end of the previous row, 2 + 0.25 = 2.25, so the two
  // rows do not overlap.
  EXPECT_EQ(D(n.esfDesde), M("2.25"));
  // It ends two above the previous end: 2 + 2 = 4.
  EXPECT_EQ(D(n.esfHasta), M("4"));
  EXPECT_EQ(D(n.pvo), Money::FromRaw(123456));
  EXPECT_EQ(D(n.pvp), M("45.9"));
}

// Without a previous sphere to continue, the new row gets 0 to 0 and not 0.25 to 2.
TEST(FilaTarifa, DeUnaFilaVaciaSaleTodoACero) {
  const TFilaTarifa n = FilaTarifaNueva(TFilaTarifa{});
  // The diameter and the range stay empty, while the numeric cells checked below become zero.
  EXPECT_FALSE(n.diaDesde.isValid());
  EXPECT_FALSE(n.rango.isValid());
  for (const QVariant* v : {&n.cilDesde, &n.cilHasta, &n.esfDesde, &n.esfHasta, &n.pvo, &n.pvp})
    EXPECT_EQ(D(*v), M("0"));
}

TEST(FilaTarifa, ElCilindroGuardadoNoSeRecalculaAlCopiar) {
  // kept 0.75 to 3: the copy must not end with the computed 2
  TFilaTarifa a;
  a.cilDesde = V("0.75");
  a.cilHasta = V("3");
  // The sphere goes on upwards from a negative end as well: -2 + 0.25 = -1.75, and -2 + 2 = 0. The
  // lower sphere bound was left empty and is not needed for this.
  a.esfHasta = V("-2");
  const TFilaTarifa n = FilaTarifaNueva(a);
  EXPECT_EQ(D(n.cilDesde), M("0.75"));
  // The computed upper cylinder would be 0.75 + 1.75 = 2.5, rounded to 2. The stored 3 has to be
  // assigned after the lower bound for it to survive that rule.
  EXPECT_EQ(D(n.cilHasta), M("3"));
  // The sphere must be set after the cylinder, because assigning the upper cylinder resets it to 0
  // to 2.
  EXPECT_EQ(D(n.esfDesde), M("-1.75"));
  EXPECT_EQ(D(n.esfHasta), M("0"));
}

}  // namespace
