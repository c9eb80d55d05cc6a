// The optometry card's rules that need no window.
#include <gtest/gtest.h>

#include "customers/Clientes_V_Optometria_Reglas.h"

namespace {

// A colour becomes text such as "128,255,128" and a missing one "none", so one EXPECT_EQ covers
// both. Alpha is left out: a change in transparency would go unnoticed.
std::string Texto(const std::optional<QColor>& c) {
  if (!c) return "none";
  return QStringLiteral("%1,%2,%3").arg(c->red()).arg(c->green()).arg(c->blue()).toStdString();
}
// Joins the assignments in list order as column=value pairs, so the expected texts fix their order
// and number as well as their values. A null is spelled "null" to keep it apart from 0; an empty
// list gives an empty text.
std::string Texto(const TAsignaciones& a) {
  QStringList r;
  for (const auto& [c, v] : a) r << c + '=' + (v.isNull() ? QStringLiteral("null") : v.toString());
  return r.join(QStringLiteral(" ")).toStdString();
}
const char* kVerde = "128,255,128";
const char* kAmarillo = "255,255,128";
const char* kRojo = "255,128,128";

TEST(OptometriaReglas, NextVisitFromTheAgeBands) {
  // Age 11 falls in {0, 17, 6} and also in the incomplete {10, 12}. The latter starts later and
  // would win if it took part, so the expected six months, 10 March to 10 September, show that it
  // is dropped.
  const std::vector<TIntervaloRevision> bandas = {
      {40, 120, 24},  // given out of order: the start decides
      {0, 17, 6},
      {18, 60, 12},   // overlaps the first; comes earlier by its start
      {10, 12, std::nullopt},  // incomplete row: left out
  };
  struct Caso {
    QDate fecha;
    std::optional<int> edad;
    std::optional<QDate> esperada;
  };
  // Ordered by start, the band from 40 is the last one that covers 45, so its 24 months apply: 10
  // March 2025 becomes 10 March 2027. An invalid date gives no proposal even though age 30 has a
  // band.
  const Caso casos[] = {
      {{2025, 3, 10}, 8, QDate(2025, 9, 10)},
      {{2025, 3, 10}, 17, QDate(2025, 9, 10)},       // band ends included
      {{2025, 3, 10}, 18, QDate(2026, 3, 10)},
      {{2025, 3, 10}, 45, QDate(2027, 3, 10)},       // both cover 45: the later band wins
      {{2025, 3, 10}, 11, QDate(2025, 9, 10)},
      {{2025, 3, 10}, 121, std::nullopt},             // no band
      {{2025, 3, 10}, std::nullopt, std::nullopt},   // age unknown: no proposal
      {{}, 30, std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ProximaVisita(c.fecha, c.edad, bandas), c.esperada) << c.edad.value_or(-1);
  // Month ends are clipped, leap years included.
  EXPECT_EQ(ProximaVisita({2025, 1, 31}, 30, {{0, 99, 1}}), QDate(2025, 2, 28));
  EXPECT_EQ(ProximaVisita({2024, 1, 31}, 30, {{0, 99, 1}}), QDate(2024, 2, 29));
  // Thirteen months run into the next year: 31 August 2025 reaches September 2026, which has 30
  // days, so the day drops to 30.
  EXPECT_EQ(ProximaVisita({2025, 8, 31}, 30, {{0, 99, 13}}), QDate(2026, 9, 30));
  // Two bands with the same start keep the order they were read in.
  EXPECT_EQ(ProximaVisita({2025, 3, 10}, 30, {{20, 40, 3}, {20, 40, 9}}), QDate(2025, 12, 10));
}

// The limits apply to the value without its sign and without rounding: below 18 green, from 18 to
// below 20 yellow, from 20 red. So 19.99 stays yellow and -21 is judged as 21. Null and empty text
// give no colour instead of counting as 0.
TEST(OptometriaReglas, PressureColoursByAbsoluteValue) {
  struct Caso {
    QVariant valor;
    const char* color;
  };
  const Caso casos[] = {
      {17.99, kVerde}, {18, kAmarillo}, {19, kAmarillo}, {19.99, kAmarillo}, {20, kRojo}, {35, kRojo},
      {-18, kAmarillo}, {-17, kVerde}, {-21, kRojo}, {0, kVerde}, {QStringLiteral("19,5"), kAmarillo},
      {QVariant(), "none"}, {QStringLiteral(""), "none"},
  };
  for (const Caso& c : casos) EXPECT_EQ(Texto(ColorTonometria(c.valor)), c.color) << c.valor.toString().toStdString();
  // The pressure columns reached through ColorPrueba() keep the rules above: 20 is red, and null
  // has no colour, unlike the empty test fields below.
  EXPECT_EQ(Texto(ColorPrueba(QStringLiteral("OPT_OI_TONO"), 20)), kRojo);
  EXPECT_EQ(Texto(ColorPrueba(QStringLiteral("OPT_OD_TONO"), QVariant())), "none");
}

TEST(OptometriaReglas, TestFieldTrafficLights) {
  struct Caso {
    const char* columna;
    QVariant valor;
    const char* color;
  };
  // OPT_PPC_ROTURA is green from 6 to 10, OPT_PPC_RECOBRO from 10 to 14, OPT_ES_MINUTOS_ARO up to
  // 40. Since an empty value counts as 0, it is red where 0 lies below the range and green where
  // there is only an upper limit. Rounding comes before the limits: 10.6 becomes 11 and fails.
  const Caso casos[] = {
      {"OPT_PPC_ROTURA", 5, kRojo},        {"OPT_PPC_ROTURA", 6, kVerde},      {"OPT_PPC_ROTURA", 10, kVerde},
      {"OPT_PPC_ROTURA", 11, kRojo},       {"OPT_PPC_ROTURA", QVariant(), kRojo},  // empty counts as 0
      {"OPT_PPC_ROTURA", 10.4, kVerde},    {"OPT_PPC_ROTURA", 10.6, kRojo},    // rounded to a whole number
      {"OPT_PPC_RECOBRO", 9, kRojo},       {"OPT_PPC_RECOBRO", 10, kVerde},    {"OPT_PPC_RECOBRO", 14, kVerde},
      {"OPT_PPC_RECOBRO", 15, kRojo},
      {"OPT_FA_FL_OD", 10, kRojo},         {"OPT_FA_FL_OD", 11, kVerde},       {"OPT_FA_FL_OI", 10, kRojo},
      {"OPT_FA_FL_OI", 11, kVerde},        {"OPT_FA_FL_AO", 7, kRojo},         {"OPT_FA_FL_AO", 8, kVerde},
      {"OPT_FV_CICLOS", 11, kRojo},        {"OPT_FV_CICLOS", 12, kVerde},
      {"OPT_ES_MINUTOS_ARO", 40, kVerde},  {"OPT_ES_MINUTOS_ARO", 41, kRojo},  {"OPT_ES_MINUTOS_ARO", QVariant(), kVerde},
      {"OPT_VC_FALLOS_OD", 6, kVerde},     {"OPT_VC_FALLOS_OD", 7, kRojo},     {"OPT_VC_FALLOS_OI", 7, kRojo},
      {"OPT_VC_FALLOS_OI", 0, kVerde},
      {"OPT_VC_TEST_OD", 30, "none"},      {"OPT_OD_LEJOS", 1, "none"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Texto(ColorPrueba(QString::fromLatin1(c.columna), c.valor)), c.color)
        << c.columna << " " << c.valor.toString().toStdString();
  // Every coloured column has a colour, so the card can paint them all after a load.
  for (const QString& c : ColumnasColoreadas())
    EXPECT_TRUE(ColorPrueba(c, 1).has_value()) << c.toStdString();
  // Nine columns of the table above take a colour, and the pressure of the two eyes makes eleven.
  // The loop passes 1 rather than an empty value because an empty pressure has no colour.
  EXPECT_EQ(ColumnasColoreadas().size(), 11u);
}

// Follows a click through three functions: PulsarCasilla() gives the new boxes, ValoresAnamnesis()
// their column values, and CasillasAnamnesis() reads those columns back. The last must return the
// boxes of the first, or an answer would change between saving and loading.
TEST(OptometriaReglas, AnamnesisGroupsCheckOneBoxAndWriteTheirColumns) {
  const auto& grupos = GruposAnamnesis();
  ASSERT_EQ(grupos.size(), 3u);
  const TGrupoAnamnesis& diabetes = grupos[0];
  const TGrupoAnamnesis& hipertension = grupos[1];
  struct Caso {
    const TGrupoAnamnesis* grupo;
    std::vector<bool> antes;
    int pulsada;
    bool marcada;
    std::vector<bool> despues;
    const char* columnas;
  };
  // Diabetes has one column per box: the checked one gets 1, the others 0. Hypertension and
  // allergy have two boxes on one column, where the first box writes 0 and the second 1.
  // Unchecking a box leaves null, which means no answer and must not turn into a "no".
  const Caso casos[] = {
      {&diabetes, {true, false, false}, 1, true, {false, true, false},
       "OPT_ANAMNESIS_DIABETIS_NO=0 OPT_ANAMNESIS_DIABETIS_TIPO_1=1 OPT_ANAMNESIS_DIABETIS_TIPO_2=0"},
      {&diabetes, {false, true, false}, 1, false, {false, false, false},
       "OPT_ANAMNESIS_DIABETIS_NO=null OPT_ANAMNESIS_DIABETIS_TIPO_1=null OPT_ANAMNESIS_DIABETIS_TIPO_2=null"},
      {&diabetes, {false, false, false}, 0, true, {true, false, false},
       "OPT_ANAMNESIS_DIABETIS_NO=1 OPT_ANAMNESIS_DIABETIS_TIPO_1=0 OPT_ANAMNESIS_DIABETIS_TIPO_2=0"},
      {&diabetes, {false, true, false}, 2, true, {false, false, true},
       "OPT_ANAMNESIS_DIABETIS_NO=0 OPT_ANAMNESIS_DIABETIS_TIPO_1=0 OPT_ANAMNESIS_DIABETIS_TIPO_2=1"},
      {&hipertension, {false, false}, 0, true, {true, false}, "OPT_ANAMNESIS_HIPERTENSION=0"},
      {&hipertension, {true, false}, 1, true, {false, true}, "OPT_ANAMNESIS_HIPERTENSION=1"},
      {&hipertension, {false, true}, 1, false, {false, false}, "OPT_ANAMNESIS_HIPERTENSION=null"},
      {&grupos[2], {false, false}, 1, true, {false, true}, "OPT_ANAMNESIS_ALERGIA=1"},
  };
  for (const Caso& c : casos) {
    const std::vector<bool> despues = PulsarCasilla(*c.grupo, c.pulsada, c.marcada);
    EXPECT_EQ(despues, c.despues) << c.columnas;
    const TAsignaciones valores = ValoresAnamnesis(*c.grupo, despues);
    EXPECT_EQ(Texto(valores), c.columnas);
    // Shown again from the columns, the boxes are the same.
    TFilaOptometria fila;
    for (const auto& [col, v] : valores) fila[col] = v;
    EXPECT_EQ(CasillasAnamnesis(*c.grupo, fila), c.despues) << c.columnas;
  }
  // Each box shows its own column: a stored 0 is "NO", an empty value neither.
  EXPECT_EQ(CasillasAnamnesis(hipertension, {{"OPT_ANAMNESIS_HIPERTENSION", 0}}), (std::vector<bool>{true, false}));
  EXPECT_EQ(CasillasAnamnesis(hipertension, {}), (std::vector<bool>{false, false}));
  EXPECT_EQ(CasillasAnamnesis(diabetes, {{"OPT_ANAMNESIS_DIABETIS_NO", 0}, {"OPT_ANAMNESIS_DIABETIS_TIPO_1", 0},
                                         {"OPT_ANAMNESIS_DIABETIS_TIPO_2", 1}}),
            (std::vector<bool>{false, false, true}));
}

TEST(OptometriaReglas, NewExaminationCarriesThePreviousPrescriptionAsLensometry) {
  EXPECT_TRUE(ArrastreOptometria(std::nullopt).empty());  // the first examination takes nothing

  // OPT_ANAMNESIS_HIPERTENSION is absent from this row, and the end of the test relies on that:
  // the column must still be carried, with a null value.
  const TFilaOptometria anterior = {
      {"OPT_FECHA", QDateTime(QDate(2024, 5, 6), QTime())},
      {"OPT_OD_EJE", 90}, {"OPT_OD_CILINDRO", -0.5}, {"OPT_OD_LEJOS", -1.25}, {"OPT_OD_ADICION", 2},
      {"OPT_OD_PRISMA", "1 BN"}, {"OPT_OD_AV_CON", "1,0"}, {"OPT_OD_AV_CON_CERCA", "0,8"},
      {"OPT_OI_EJE", 180}, {"OPT_OI_LEJOS", -1.5},
      {"OPT_AV_CON_BINOCULAR", "1,2"}, {"OPT_AV_CON_BINOCULAR_CERCA", "1,0"},
      {"OPT_OD_CERCA", 0.75}, {"OPT_OD_MEDIA", -0.25}, {"OPT_ADICION_DISTANCIA", 40},  // not carried
      {"OPT_PPC_ROTURA", 8}, {"OPT_SUBJ_OD_ESFERA", -1},                                // not carried
      {"OPT_OD_NP_LEJOS", 32}, {"OPT_OI_NP_LEJOS", 31}, {"OPT_IP_LEJOS", 63}, {"OPT_IP_CERCA", 60},
      {"OPT_OJO_DOMINANTE", "Derecho"}, {"OPT_OI_TROPIA", 2}, {"OPT_OI_TROPIA_ID", 3},
      {"OPT_ANAMNESIS_MOTIVO", "Ve mal de cerca"}, {"OPT_ANAMNESIS_DIABETIS_TIPO_2", 1},
      {"OPT_ANAMENSIS_TRATAMIENTOS", "Colirio"}, {"OPT_ANAMNESIS_ALERGIA", 0},
  };
  QMap<QString, QVariant> nueva;
  for (const auto& [c, v] : ArrastreOptometria(anterior)) {
    // Checked before the value goes in, since the map keeps one value per column and would hide a
    // second assignment.
    EXPECT_FALSE(nueva.contains(c)) << c.toStdString() << " assigned twice";
    nueva[c] = v;
  }
  struct Caso {
    const char* destino;
    QVariant valor;
  };
  // The prescription changes names on the way: OPT_OD_LEJOS becomes OPT_LENSO_OD_ESFERA, so -1.25
  // is expected there, and OPT_OD_AV_CON becomes OPT_LENSO_OD_AV. The lensometry date is that of
  // the previous examination. Distances, dominant eye, tropia and anamnesis keep their column
  // names.
  const Caso casos[] = {
      {"OPT_LENSO_FECHA", QDateTime(QDate(2024, 5, 6), QTime())},
      {"OPT_LENSO_OD_EJE", 90}, {"OPT_LENSO_OD_CILINDRO", -0.5}, {"OPT_LENSO_OD_ESFERA", -1.25},
      {"OPT_LENSO_OD_ADICION", 2}, {"OPT_LENSO_OD_PRISMA", "1 BN"}, {"OPT_LENSO_OD_AV", "1,0"},
      {"OPT_LENSO_OD_AV_CERCA", "0,8"}, {"OPT_LENSO_OI_EJE", 180}, {"OPT_LENSO_OI_ESFERA", -1.5},
      {"OPT_LENSO_AV_BINOCULAR", "1,2"}, {"OPT_LENSO_AV_BINOCULAR_CERCA", "1,0"},
      {"OPT_OD_NP_LEJOS", 32}, {"OPT_OI_NP_LEJOS", 31}, {"OPT_IP_LEJOS", 63}, {"OPT_IP_CERCA", 60},
      {"OPT_OJO_DOMINANTE", "Derecho"}, {"OPT_OI_TROPIA", 2}, {"OPT_OI_TROPIA_ID", 3},
      {"OPT_ANAMNESIS_MOTIVO", "Ve mal de cerca"}, {"OPT_ANAMNESIS_DIABETIS_TIPO_2", 1},
      {"OPT_ANAMENSIS_TRATAMIENTOS", "Colirio"}, {"OPT_ANAMNESIS_ALERGIA", 0},
  };
  for (const Caso& c : casos) {
    // Fatal and ahead of the read: operator[] on a non-const QMap inserts a null for a missing
    // key, which would blur a column not carried with one carried empty.
    ASSERT_TRUE(nueva.contains(c.destino)) << c.destino;
    EXPECT_EQ(nueva[c.destino], c.valor) << c.destino;
  }
  // The prescription itself, the near and intermediate values and the tests start empty.
  for (const char* c : {"OPT_OD_EJE", "OPT_OD_LEJOS", "OPT_OD_CERCA", "OPT_OD_MEDIA", "OPT_LENSO_OD_CERCA",
                        "OPT_LENSO_OD_MEDIA", "OPT_ADICION_DISTANCIA", "OPT_PPC_ROTURA", "OPT_SUBJ_OD_ESFERA",
                        "OPT_FECHA", "OPT_CLI_ID"})
    EXPECT_FALSE(nueva.contains(c)) << c;
  // Anamnesis answers the previous examination left empty are carried as empty.
  ASSERT_TRUE(nueva.contains("OPT_ANAMNESIS_HIPERTENSION"));
  EXPECT_TRUE(nueva["OPT_ANAMNESIS_HIPERTENSION"].isNull());
}

TEST(OptometriaReglas, PupillaryDistancesFillEachOther) {
  struct Caso {
    const char* nombre;
    TFilaOptometria fila;
    const char* columna;
    QVariant valor;
    // Tells a person's typing from a value set by the program. A far total of 64 is split into 32
    // and 32 when typed, and not at all when set by the program. A single eye's distance fills the
    // others even with false.
    bool tecleada;
    const char* resultado;
  };
  const TFilaOptometria vacia;
  // The texts follow a chain that goes deep first. 64 typed gives the right eye 32; that sets its
  // near distance to 30, two less; the left near distance copies it, the near total becomes 60,
  // and only then does the left far distance get 32. The column being changed is not in the
  // result. Its new value replaces the stored one in the sum: 33 over a stored 31, with 32 on the
  // right, gives 65.
  const Caso casos[] = {
      {"far DIP typed on an empty examination", vacia, "OPT_IP_LEJOS", 64, true,
       "OPT_OD_NP_LEJOS=32 OPT_OD_NP_CERCA=30 OPT_OI_NP_CERCA=30 OPT_IP_CERCA=60 OPT_OI_NP_LEJOS=32"},
      {"right far distance on an empty examination", vacia, "OPT_OD_NP_LEJOS", 32, false,
       "OPT_OD_NP_CERCA=30 OPT_OI_NP_CERCA=30 OPT_IP_CERCA=60 OPT_OI_NP_LEJOS=32 OPT_IP_LEJOS=64"},
      {"far DIP set by the program splits nothing", vacia, "OPT_IP_LEJOS", 64, false, ""},
      {"far DIP of 0 splits nothing", vacia, "OPT_IP_LEJOS", 0, true, ""},
      {"odd DIP gives halves", {{"OPT_OD_NP_CERCA", 30}, {"OPT_OI_NP_CERCA", 30}, {"OPT_IP_CERCA", 60}},
       "OPT_IP_LEJOS", 63, true, "OPT_OD_NP_LEJOS=31.5 OPT_OI_NP_LEJOS=31.5"},
      {"near DIP typed", {{"OPT_OD_NP_LEJOS", 33}, {"OPT_OI_NP_LEJOS", 31}, {"OPT_IP_LEJOS", 64}},
       "OPT_IP_CERCA", 60, true, "OPT_OD_NP_CERCA=30 OPT_OI_NP_CERCA=30"},
      {"filled distances are kept, the sum follows",
       {{"OPT_OD_NP_LEJOS", 32}, {"OPT_OI_NP_LEJOS", 31}, {"OPT_OD_NP_CERCA", 30}, {"OPT_OI_NP_CERCA", 29},
        {"OPT_IP_LEJOS", 63}, {"OPT_IP_CERCA", 59}},
       "OPT_OI_NP_LEJOS", 33, false, "OPT_IP_LEJOS=65"},
      {"left near distance fills the right one", vacia, "OPT_OI_NP_CERCA", 29, false,
       "OPT_OD_NP_CERCA=29 OPT_IP_CERCA=58"},
      {"an emptied distance fills nothing", {{"OPT_OD_NP_LEJOS", 32}}, "OPT_OD_NP_LEJOS", QVariant(), false, ""},
      {"not a distance", vacia, "OPT_OD_LEJOS", 1, true, ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Texto(CascadaDistancias(c.fila, QString::fromLatin1(c.columna), c.valor, c.tecleada)), c.resultado)
        << c.nombre;
  // A total needs both eyes: 32 + 31 gives 63 for far, while the near one is left out because the
  // left near distance is missing.
  EXPECT_EQ(Texto(SumasDistancias({{"OPT_OD_NP_LEJOS", 32}, {"OPT_OI_NP_LEJOS", 31}, {"OPT_OD_NP_CERCA", 30}})),
            "OPT_IP_LEJOS=63");
}

TEST(OptometriaReglas, ToolbarPerPage) {
  struct Caso {
    TPaginaOptometria pagina;
    bool imprimir, menus, hint;
  };
  using P = TPaginaOptometria;
  // The loop further down goes over this table and not over the enumeration, so a page added there
  // is tested only once it has a row here.
  const Caso casos[] = {
      {P::General, true, true, false},           {P::Anamnesis, false, false, false},
      {P::Preliminares, false, false, false},    {P::Acomodativas, false, false, false},
      {P::Binoculares, false, false, false},     {P::Sensoriales, false, false, false},
      {P::TerapiaVisual, true, false, true},     {P::Biomicroscopia, true, false, false},
      {P::FondoOcular, true, false, false},      {P::TopografiaCorneal, true, false, false},
      {P::Comentarios, false, false, false},
  };
  for (const Caso& c : casos) {
    const TBarraOptometria b = BarraOptometria(c.pagina);
    EXPECT_EQ(b.imprimir, c.imprimir) << int(c.pagina);
    EXPECT_EQ(b.menusGenerales, c.menus) << int(c.pagina);
    EXPECT_EQ(b.hintLargo, c.hint) << int(c.pagina);
  }
}

}  // namespace
