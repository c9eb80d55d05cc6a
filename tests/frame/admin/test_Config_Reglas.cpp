// The settings window's rules apart from its widgets: what each choice writes, how stored
// values are shown and how typed text is read.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "frame/admin/Config_Reglas.h"
#include "frame/data/Lentora_Ini.h"

namespace {

using namespace ReglasConfig;

TEST(ConfigReglas, TheDrawerRadiosWriteAllThreeFlagsWithOnlyTheChosenOneOn) {
  const char* columnas[] = {"CFG_VTA_ABRIR_CAJA_AL_A_CTA", "CFG_VTA_ABRIR_CAJA_AL_GUARDAR", "CFG_VTA_ABRIR_CAJA_AL_TICKET"};
  for (int elegido = 0; elegido < 3; ++elegido) {
    const TCambios c = AperturaCajon(elegido);
    ASSERT_EQ(c.size(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c[i].first, columnas[i]);
      EXPECT_EQ(c[i].second.toInt(), i == elegido ? 1 : 0) << elegido << "/" << i;
    }
    EXPECT_EQ(AperturaCajonElegida(c[0].second.toInt(), c[1].second.toInt(), c[2].second.toInt()), elegido);
  }
  EXPECT_EQ(AperturaCajonElegida(0, 0, 0), -1);
}

TEST(ConfigReglas, TheVatModeSetsExactlyOneOfItsTwoFlags) {
  for (bool cliente : {false, true}) {
    const TCambios c = ModoIva(cliente);
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].first, "CFG_FACTURAR_IVA_X_TIPO_PROD");
    EXPECT_EQ(c[1].first, "CFG_FACTURAR_IVA_X_TIPO_CLIENT");
    EXPECT_EQ(c[0].second.toInt(), cliente ? 0 : 1);
    EXPECT_EQ(c[1].second.toInt(), cliente ? 1 : 0);
  }
}

TEST(ConfigReglas, StoredValuesAreShownInTheirForms) {
  EXPECT_EQ(TextoMargenDiario(QVariant()), "-1");
  EXPECT_EQ(TextoMargenDiario(0), "-1");
  EXPECT_EQ(TextoMargenDiario(3), "3");
  EXPECT_EQ(TextoHora(QDateTime(QDate(1899, 12, 30), QTime(20, 5))), "20:05");
  EXPECT_EQ(TextoHora(QVariant()), "");
  EXPECT_EQ(DepositoLentes(0, 101), 101);
  EXPECT_EQ(DepositoLentes(203, 101), 203);
}

TEST(ConfigReglas, TypedNumbersAndHoursAreReadOrRefused) {
  struct Caso { const char* texto; std::optional<int> numero; bool vacio; };
  const Caso enteros[] = {{"12", 12, false}, {" -1 ", -1, false}, {"", std::nullopt, true}, {"12a", std::nullopt, false},
                          {"1,5", std::nullopt, false}, {"99999999999", std::nullopt, false}};
  for (const Caso& c : enteros) {
    SCOPED_TRACE(c.texto);
    const auto v = LeerEntero(c.texto, QVariant());
    if (c.numero) {
      ASSERT_TRUE(v);
      EXPECT_EQ(v->toInt(), *c.numero);
    } else if (c.vacio) {
      ASSERT_TRUE(v);
      EXPECT_TRUE(v->isNull()) << "empty writes no value";
    } else {
      EXPECT_FALSE(v) << "refused";
    }
  }
  EXPECT_EQ(LeerEntero("", 0)->toInt(), 0) << "the lock minutes write empty as 0";
  struct Hora { const char* texto; QTime hora; };
  const Hora horas[] = {{"20:30", QTime(20, 30)}, {"8:05", QTime(8, 5)}, {"21:15:00", QTime(21, 15)},
                        {"25:00", QTime()}, {"ocho", QTime()}, {"", QTime()}, {"20.30", QTime()}};
  for (const Hora& h : horas) {
    SCOPED_TRACE(h.texto);
    const auto leida = LeerHora(h.texto);
    if (h.hora.isValid()) {
      ASSERT_TRUE(leida);
      EXPECT_EQ(*leida, h.hora);
    } else {
      EXPECT_FALSE(leida);
    }
  }
}

TEST(ConfigReglas, SeriesPrefixAndKeysCarryTheShopAndTheSite) {
  struct Caso { qint64 optica, ubicacion; const char* prefijo; };
  const Caso casos[] = {{101, 1, "A01-"}, {203, 3, "B03-"}, {1, 1, "A01-"}, {2601, 1, "Z01-"},
                        {2701, 1, "AA01-"}, {2801, 12, "AB12-"}, {5301, 1, "BA01-"}};
  for (const Caso& c : casos) EXPECT_EQ(PrefijoSerie(c.optica, c.ubicacion, 100), c.prefijo) << c.optica;
  EXPECT_EQ(LetrasOptica(0), "");
  EXPECT_EQ(ClaveConUbicacion(7, 3), 703);
  EXPECT_EQ(ClaveConUbicacion(12, 1), 1201);
}

TEST(ConfigReglas, TheDrawerListShowsTheKeysInUseInKeyOrder) {
  QTemporaryDir dir;
  TLentoraIni ini(dir.filePath("Lentora.ini"));
  EXPECT_EQ(ListaBytesCajon(ini), "") << "no key: nothing in use";
  ASSERT_TRUE(ini.SetBytesCajon("27,112,48"));
  EXPECT_EQ(ListaBytesCajon(ini), "27,112,48");
  ASSERT_TRUE(ini.SetBytesCajon("7"));
  EXPECT_EQ(ListaBytesCajon(ini), "7") << "a shorter list leaves no stale byte";
}

}  // namespace
