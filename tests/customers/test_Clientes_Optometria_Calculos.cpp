// The examination's computations without a window: checks, near/far/addition, transposition,
// device readings, retinoscopy, cover-test copies and the dysfunction proposals.
#include <gtest/gtest.h>

#include <map>

#include "customers/Clientes_V_Optometria_Calculos.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
// A null pointer gives a null QVariant, which is how the tables below write an empty field. Other
// values stay text, so they reach the rules without passing through a double.
QVariant V(const char* decimal) { return decimal ? QVariant(QString::fromUtf8(decimal)) : QVariant(); }

// An examination in memory that runs the rules of each assigned field, the way the card does.
struct TExamen {
  // Fields by name. A missing key and a stored null both read as empty. Tests write here directly
  // to set up a state without running rules or collecting warnings.
  std::map<QString, QVariant> valores;
  QStringList avisos;
  // The last button state that a rule reported. It is kept when a later change reports none, and
  // stays empty until the first report.
  std::optional<TEstadoBotonForma> boton;
  bool mensajesOpt = true;
  // Nesting level of Poner, used to stop rules that keep triggering each other.
  int profundidad = 0;

  QVariant Leer(const QString& c) const {
    auto it = valores.find(c);
    return it == valores.end() ? QVariant() : it->second;
  }
  // The reader captures this object and not a copy, so it sees the values current at the moment of
  // each read. It must not outlive the examination.
  TLectorOptometria Lector() const { return [this](const QString& c) { return Leer(c); }; }
  // Stores the value first, so the rules read the new state, then stores what they assign through
  // Poner again, so a computed field runs its own rules too. Proposals returned by the rules are
  // not kept here; the proposal tests ask for them directly.
  void Poner(const QString& campo, const QVariant& valor) {
    // The 30th nested call fails the test and returns before storing anything. The function
    // returns void because a fatal gtest assertion needs it.
    ASSERT_LT(++profundidad, 30) << "rules keep calling each other on " << campo.toStdString();
    valores[campo] = valor;
    TResultadoReglas r = ReglasRefraccion(campo, Lector(), mensajesOpt);
    // Both rule sets read the same state, before any assignment of either is stored. The
    // refraction results come first in the merged lists.
    const TResultadoReglas b = ReglasBinoculares(campo, Lector(), mensajesOpt);
    r.asignaciones += b.asignaciones;
    r.avisos += b.avisos;
    avisos += r.avisos;
    // Replaced only when a state was reported, and before the assignments run, so a state reported
    // by a nested change wins over this one.
    if (r.botonForma) boton = r.botonForma;
    // Depth first: an assignment and everything it triggers is finished before the next one is
    // stored. The values in the list were computed beforehand and do not change on the way.
    for (const TAsignacion& a : r.asignaciones) Poner(a.campo, a.valor);
    --profundidad;
  }
  // Keeps the order of the list, which decides both the intermediate states the rules see and the
  // order of the warnings.
  void Aplicar(const QList<TAsignacion>& l) { for (const TAsignacion& a : l) Poner(a.campo, a.valor); }
  // The value as the card shows it, so that 2 and "2.00000000" compare equal.
  QString Ver(const char* campo) const { return Format_Dioptries(Leer(QLatin1String(campo)), false, QLatin1Char('.')); }
};

TEST(OptometriaDecimal, ExactEightPlaces) {
  // Raw counts units of the eighth decimal place: 1.25 x 100000000 = 125000000. Comma and point
  // are both accepted as separator, and spaces around the number are ignored.
  EXPECT_EQ(Decimal8::DeTexto("1,25")->Raw(), 125000000);
  EXPECT_EQ(Decimal8::DeTexto(" -0.5 ")->Raw(), -50000000);
  EXPECT_EQ(Decimal8::DeTexto("+2")->Raw(), 200000000);
  EXPECT_EQ(Decimal8::DeTexto("0.123456785")->Raw(), 12345678);  // ninth place: half to even
  // 12345677.5 goes up to 12345678, while 12345678.5 above goes down to it. Rounding half up would
  // give 12345679 for the first, so the two lines together pin the rule.
  EXPECT_EQ(Decimal8::DeTexto("0.123456775")->Raw(), 12345678);
  // A lone sign, two separators, an exponent, letters and digits outside ASCII give no value at
  // all, rather than zero or the part that could be read.
  for (const char* malo : {"", "-", "1,2.5", "1e3", "abc", "٣"}) EXPECT_FALSE(Decimal8::DeTexto(U(malo))) << malo;
  // A double from the driver counts at its eight-place value, so 1.3 is exactly 1.30.
  EXPECT_EQ(Decimal8::DeVariant(1.3)->Raw(), 130000000);
  // In binary this sum is slightly off -0.3; rounding to eight places removes the error.
  EXPECT_EQ(Decimal8::DeVariant(-0.1 - 0.2)->Raw(), -30000000);
  EXPECT_EQ(Decimal8::DeVariant(7)->Raw(), 700000000);
  // Empty stays distinct from zero; rules that treat it as zero have to do so themselves.
  EXPECT_FALSE(Decimal8::DeVariant(QVariant()));
  // Plain text drops trailing zeros, uses a point, and writes even the smallest unit without an
  // exponent.
  EXPECT_EQ(Decimal8::DeTexto("-14.2900")->TextoPlano(), "-14.29");
  EXPECT_EQ(Decimal8::DeTexto("0.00000001")->TextoPlano(), "0.00000001");
  // The constructor takes whole units, not a raw count.
  EXPECT_EQ(Decimal8(3).TextoPlano(), "3");
}

// The second argument selects the editing text, which has no plus sign and no space after the
// sign. Two places are rounded half away from zero: 14.285 gives 14,29 and -0.005 gives -0,01,
// where half to even would give 14,28 and zero.
TEST(OptometriaFormato, ShownAndEditedTexts) {
  struct Caso { QVariant v; const char* mostrado; const char* editado; };
  const Caso casos[] = {
      {1.25, "+ 1,25", "1,25"},         {-0.5, "- 0,50", "-0,50"},       {0, "+ 0,00", "0,00"},
      {QVariant(), "", ""},             {V("10.5"), "+ 10,50", "10,50"}, {V("14.285"), "+ 14,29", "14,29"},
      {V("-0.004"), "+ 0,00", "0,00"},  // no "- 0,00" for a value that shows as zero
      {V("-0.005"), "- 0,01", "-0,01"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Format_Dioptries(c.v, false), U(c.mostrado)) << c.mostrado;
    EXPECT_EQ(Format_Dioptries(c.v, true), U(c.editado)) << c.editado;
  }
}

TEST(OptometriaComprobaciones, QuarterAndAxis) {
  // An empty value passes, so clearing a field does not warn. 0.125 fails although it is exact in
  // binary, because 0.125 / 0.25 = 0.5 is not whole.
  const std::pair<QVariant, bool> cuartos[] = {{1.30, false}, {1.25, true},   {-0.75, true},  {0, true},
                                               {10.50, true}, {QVariant(), true}, {V("0.125"), false}, {V("-2,5"), true}};
  for (const auto& [v, bien] : cuartos) {
    EXPECT_EQ(EsMultiploCuarto(v), bien) << v.toString().toStdString();
    EXPECT_EQ(iValidarDioptries(v), bien ? std::nullopt
                                         : std::optional<QString>(U("ATENCIÓN !! Ha introducido una dioptria que no es múltiplo de 0,25")));
  }
  // Both ends of the range are valid, and an empty axis passes as well.
  const std::pair<QVariant, bool> ejes[] = {{181, false}, {-5, false}, {0, true}, {180, true}, {QVariant(), true}};
  for (const auto& [v, bien] : ejes)
    EXPECT_EQ(ValidarEje(v), bien ? std::nullopt
                                  : std::optional<QString>(U("ATENCIÓN !! El Eje introducido no se encuentra entre 0º y 180º")))
        << v.toString().toStdString();
}

// Field names of one refraction for the right eye, plus the left eye's addition that receives the
// copy. The three sets differ in their names but must follow the same near and addition rules.
struct TFamiliaPrueba { const char* lejos; const char* cerca; const char* adicion; const char* adicionOI; };
constexpr TFamiliaPrueba kFamilias[] = {
    {"OPT_OD_LEJOS", "OPT_OD_CERCA", "OPT_OD_ADICION", "OPT_OI_ADICION"},
    {"OPT_SUBJ_OD_ESFERA", "OPT_SUBJ_OD_CERCA", "OPT_SUBJ_OD_ADICION", "OPT_SUBJ_OI_ADICION"},
    {"OPT_LENSO_OD_ESFERA", "OPT_LENSO_OD_CERCA", "OPT_LENSO_OD_ADICION", "OPT_LENSO_OI_ADICION"},
};

TEST(OptometriaCercaAdicion, FarThenAdditionThenFarAgain) {
  for (const TFamiliaPrueba& f : kFamilias) {
    // The same expectations run for three sets of fields, so a failure has to name the set it came
    // from.
    SCOPED_TRACE(f.lejos);
    TExamen e;
    e.Poner(QLatin1String(f.lejos), V("-1"));
    // Near is far plus addition: -1 + 2 = 1.
    e.Poner(QLatin1String(f.adicion), V("2"));
    EXPECT_EQ(e.Ver(f.cerca), "+ 1.00");
    EXPECT_EQ(e.Ver(f.adicionOI), "+ 2.00");  // copied to the empty other eye
    e.Poner(QLatin1String(f.lejos), V("-1.5"));  // the far sphere keeps the near one
    EXPECT_EQ(e.Ver(f.cerca), "+ 1.00");
    // With near held at 1, the addition absorbs the change of the far sphere: 1 - (-1.5) = 2.50.
    EXPECT_EQ(e.Ver(f.adicion), "+ 2.50");
    EXPECT_EQ(e.Ver(f.adicionOI), "+ 2.00");  // a filled addition is never overwritten
    // A change of near also moves the addition and not the far sphere: 1.75 - (-1.5) = 3.25.
    e.Poner(QLatin1String(f.cerca), V("1.75"));
    EXPECT_EQ(e.Ver(f.adicion), "+ 3.25");
    EXPECT_TRUE(e.avisos.isEmpty());
  }
}

TEST(OptometriaCercaAdicion, OtherEyeGetsTheFirstAdditionOnly) {
  TExamen e;
  e.Poner("OPT_OD_ADICION", V("2.5"));
  EXPECT_EQ(e.Ver("OPT_OI_ADICION"), "+ 2.50");
  // The left eye was filled by the first copy, so from here on it counts as having its own
  // addition.
  e.Poner("OPT_OD_ADICION", V("2.75"));
  EXPECT_EQ(e.Ver("OPT_OI_ADICION"), "+ 2.50");
  TExamen izquierdo;  // and the reverse
  izquierdo.Poner("OPT_SUBJ_OI_ADICION", V("1"));
  EXPECT_EQ(izquierdo.Ver("OPT_SUBJ_OD_ADICION"), "+ 1.00");
}

// A computed result is stored only if it differs from the present one, and an empty field compares
// as 0. A result of 0 therefore leaves an empty field empty.
TEST(OptometriaCercaAdicion, EmptyCountsAsZeroInTheComparison) {
  TExamen e;
  e.Poner("OPT_OD_LEJOS", V("-2"));
  e.Poner("OPT_OD_ADICION", V("2"));
  // -2 + 2 = 0 equals the empty near sphere, so nothing is assigned.
  EXPECT_TRUE(e.Leer("OPT_OD_CERCA").isNull());
  TExamen f;
  f.Poner("OPT_SUBJ_OD_ESFERA", V("1.5"));
  f.Poner("OPT_SUBJ_OD_CERCA", V("1.5"));
  // 1.5 - 1.5 = 0, the same case for the addition.
  EXPECT_TRUE(f.Leer("OPT_SUBJ_OD_ADICION").isNull());
}

TEST(OptometriaCercaAdicion, FailedQuarterSkipsOnlyWhatTheTableSays) {
  // Prescription far: the addition follows in any case; the other refractions skip it.
  TExamen e;
  // The near spheres are stored without rules, so no addition exists yet and no warning has been
  // counted.
  e.valores = {{"OPT_OD_CERCA", V("1")}, {"OPT_SUBJ_OD_CERCA", V("1")}};
  e.Poner("OPT_OD_LEJOS", V("-1.1"));
  // 1 - (-1.1) = 2.10, which is itself not a quarter and so adds a warning of its own.
  EXPECT_EQ(e.Ver("OPT_OD_ADICION"), "+ 2.10");
  e.Poner("OPT_SUBJ_OD_ESFERA", V("-1.1"));
  // The same numbers would give 2.10 here too, but the failed check stops the computation.
  EXPECT_TRUE(e.Leer("OPT_SUBJ_OD_ADICION").isNull());
  // An addition that fails still reaches the empty other eye, but does not set the near one.
  e.Poner("OPT_LENSO_OD_ESFERA", V("0"));
  e.Poner("OPT_LENSO_OD_ADICION", V("1.1"));
  // 0 + 1.1 would be 1.10 if the near sphere were computed.
  EXPECT_TRUE(e.Leer("OPT_LENSO_OD_CERCA").isNull());
  EXPECT_EQ(e.Ver("OPT_LENSO_OI_ADICION"), "+ 1.10");
  // Each value that is not a quarter warns once, computed and copied ones included: the far
  // sphere, its addition and that addition's copy; the subjective far; the lensometry's two.
  EXPECT_EQ(e.avisos.size(), 6);
}

// The arguments are the right and left cylinder. The button needs at least one that is neither
// empty nor zero, and no opposite signs; zero goes with either sign. Negative cylinders offer the
// transposed form, positive ones the regular form. A disabled state carries no title.
TEST(OptometriaTransposicion, ButtonStates) {
  struct Caso { QVariant od, oi; bool habilitado; const char* titulo; };
  const Caso casos[] = {
      {QVariant(), QVariant(), false, nullptr}, {0.5, -0.5, false, nullptr}, {0, 0, false, nullptr},
      {0, QVariant(), false, nullptr},          {-0.5, QVariant(), true, "Forma Transpuesta"},
      {QVariant(), 0.25, true, "Forma Regular"}, {0.25, 0, true, "Forma Regular"}, {-1, -0.75, true, "Forma Transpuesta"},
  };
  for (const Caso& c : casos) {
    const TEstadoBotonForma b = ActualizarBotonForma(c.od, c.oi);
    EXPECT_EQ(b.habilitado, c.habilitado) << c.od.toString().toStdString() << " " << c.oi.toString().toStdString();
    EXPECT_EQ(b.titulo, c.titulo ? std::optional<QString>(U(c.titulo)) : std::nullopt);
  }
  // The axis turns by 90 and stays in range: from 90 up it loses 90, below that it gains 90. So 90
  // becomes 0 and not 180.
  const std::pair<int, int> ejes[] = {{90, 0}, {180, 90}, {0, 90}, {45, 135}, {135, 45}};
  for (const auto& [eje, transpuesto] : ejes) EXPECT_EQ(EjeTranspuesto(eje), transpuesto) << eje;
}

TEST(OptometriaTransposicion, TwoEyesBackAndForth) {
  TExamen e;
  e.Poner("OPT_OD_LEJOS", V("-1"));
  e.Poner("OPT_OD_EJE", 90);
  e.Poner("OPT_OD_CILINDRO", V("-0.5"));
  e.Poner("OPT_OI_LEJOS", V("-1"));
  e.Poner("OPT_OI_EJE", 180);
  e.Poner("OPT_OI_CILINDRO", V("-0.75"));
  // Checks that a state was reported before the title is read from it.
  ASSERT_TRUE(e.boton && e.boton->habilitado);
  EXPECT_EQ(e.boton->titulo, U("Forma Transpuesta"));
  // Transposing adds the cylinder to the sphere, flips the cylinder's sign and turns the axis: -1
  // with -0.5 at 90 becomes -1.5 with +0.5 at 0. While one cylinder has turned and the other has
  // not, their signs differ, so the title is meaningful only after the whole list is applied.
  e.Aplicar(btnFormaGraduacionClick(e.Lector()));
  EXPECT_EQ(e.Ver("OPT_OD_LEJOS") + " " + e.Ver("OPT_OD_CILINDRO"), "- 1.50 + 0.50");
  EXPECT_EQ(e.Leer("OPT_OD_EJE").toInt(), 0);
  EXPECT_EQ(e.Ver("OPT_OI_LEJOS") + " " + e.Ver("OPT_OI_CILINDRO"), "- 1.75 + 0.75");
  EXPECT_EQ(e.Leer("OPT_OI_EJE").toInt(), 90);
  EXPECT_EQ(e.boton->titulo, U("Forma Regular"));
  // The second click restores sphere and cylinder: -1.5 + 0.5 = -1. The left axis, now 90, turns
  // to 0 as the right one did before, so its first value of 180 returns as 0, the same meridian.
  e.Aplicar(btnFormaGraduacionClick(e.Lector()));
  EXPECT_EQ(e.Ver("OPT_OD_LEJOS") + " " + e.Ver("OPT_OD_CILINDRO"), "- 1.00 - 0.50");
  EXPECT_EQ(e.Leer("OPT_OD_EJE").toInt(), 90);
  EXPECT_EQ(e.boton->titulo, U("Forma Transpuesta"));
}

TEST(OptometriaTransposicion, NearAndAdditionSurviveAndEmptySpheresBecomeZero) {
  TExamen e;
  // The state is consistent before the click, far 1 + addition 2 = near 3, and is stored without
  // rules so that the click is the first thing to run them.
  e.valores = {{"OPT_OD_LEJOS", V("1")},     {"OPT_OD_CERCA", V("3")}, {"OPT_OD_MEDIA", V("2")},
               {"OPT_OD_ADICION", V("2")},   {"OPT_OD_CILINDRO", V("-1")}, {"OPT_OD_EJE", 10},
               {"OPT_OI_ADICION", V("2")},   {"OPT_OI_CILINDRO", V("-1.25")}, {"OPT_OI_EJE", 170}};
  e.Aplicar(btnFormaGraduacionClick(e.Lector()));
  // The far, middle and near spheres all move by the cylinder of -1: 1 to 0, 2 to 1, 3 to 2.
  EXPECT_EQ(e.Ver("OPT_OD_LEJOS") + e.Ver("OPT_OD_MEDIA") + e.Ver("OPT_OD_CERCA"), "+ 0.00+ 1.00+ 2.00");
  // The addition is the difference of near and far, 2 - 0 = 2, so moving both by the same amount
  // leaves it as it was. It may differ while only one of them has moved.
  EXPECT_EQ(e.Ver("OPT_OD_ADICION"), "+ 2.00");
  EXPECT_EQ(e.Leer("OPT_OD_EJE").toInt(), 100);
  // The left eye had no sphere: its far sphere is 0 before the cylinder moves into it.
  EXPECT_EQ(e.Ver("OPT_OI_LEJOS") + " " + e.Ver("OPT_OI_CILINDRO"), "- 1.25 + 1.25");
  EXPECT_TRUE(e.Leer("OPT_OI_CERCA").isNull());  // no near sphere to move
  // Far -1.25 and this addition would give a near sphere of 0.75, but transposing does not fill it
  // in.
  EXPECT_EQ(e.Ver("OPT_OI_ADICION"), "+ 2.00");
  EXPECT_EQ(e.Leer("OPT_OI_EJE").toInt(), 80);
  // An eye without cylinder keeps its values.
  TExamen sin;
  sin.valores = {{"OPT_OD_LEJOS", V("1")}, {"OPT_OD_EJE", 10}, {"OPT_OI_CILINDRO", V("-1")}, {"OPT_OI_LEJOS", V("0")}};
  const QList<TAsignacion> l = btnFormaGraduacionClick(sin.Lector());
  // Looks at the field names rather than the values, so that the right eye is not even rewritten
  // with equal values, which would run its rules again.
  for (const TAsignacion& a : l) EXPECT_TRUE(a.campo.startsWith("OPT_OI_")) << a.campo.toStdString();
}

TEST(OptometriaDispositivos, KeratometerPushUpMinusLens) {
  // The powers fit 337.5 / radius rounded to the nearest quarter: 337.5 / 7.8 = 43.27 gives 43.25.
  // For 12 the result, 28.125, lies halfway and goes up to 28.25.
  const std::pair<QVariant, const char*> radios[] = {{7.80, "43.25"}, {V("7.5"), "45"},  {0, nullptr},
                                                     {-7, nullptr},   {QVariant(), nullptr}, {V("12"), "28.25"}};
  for (const auto& [radio, potencia] : radios) {
    TExamen e;
    // A power already stored tells "left alone" from "emptied": a zero, negative or empty radius
    // must keep the 40.
    e.valores["OPT_QUERATO_OI_POTENCIA"] = V("40");
    e.Poner("OPT_QUERATO_OI_RADIO", radio);
    EXPECT_EQ(e.Leer("OPT_QUERATO_OI_POTENCIA"), V(potencia ? potencia : "40")) << radio.toString().toStdString();
  }
  // 100 / distance to two places, halves going to the even digit: 100 / 32 = 3.125 gives 3.12 and
  // 100 / 160 = 0.625 gives 0.62. This differs from the display, which rounds halves away from
  // zero. A distance of 0 gives 0 instead of dividing, and an empty one assigns nothing.
  const std::pair<QVariant, const char*> distancias[] = {
      {8, "12.5"}, {7, "14.29"}, {0, "0"}, {32, "3.12"}, {V("160"), "0.62"}, {QVariant(), nullptr}};
  for (const auto& [cm, potencia] : distancias) {
    TExamen e;
    e.Poner("OPT_AA_PA_OD_DISTANCIA", cm);
    EXPECT_EQ(e.Leer("OPT_AA_PA_OD_POTENCIA"), V(potencia)) << cm.toString().toStdString();
  }
  // The total is the lens without its sign plus 2.5, so -3 and 3 both give 5.5. A lens of 0 still
  // gives a total; an empty one does not.
  const std::pair<QVariant, const char*> lentes[] = {{-3, "5.5"}, {3, "5.5"}, {0, "2.5"}, {QVariant(), nullptr}};
  for (const auto& [lente, total] : lentes) {
    TExamen e;
    e.Poner("OPT_AA_LN_OI", lente);
    EXPECT_EQ(e.Leer("OPT_AA_LN_OI_TOTAL"), V(total)) << lente.toString().toStdString();
  }
}

TEST(OptometriaDispositivos, AutorefractometerCompletion) {
  TExamen e;
  e.Poner("OPT_OD_CILINDRO_AUTO", V("-0.3"));  // warns, and completes all the same
  // The zeros filled in for axis and sphere pass their own checks, so the cylinder's warning is
  // the only one.
  EXPECT_EQ(e.avisos.size(), 1);
  EXPECT_EQ(e.Leer("OPT_OD_EJE_AUTO").toInt(), 0);
  EXPECT_EQ(e.Ver("OPT_OD_LEJOS_AUTO"), "+ 0.00");
  e.valores["OPT_OD_EJE_AUTO"] = 35;
  e.valores["OPT_OD_LEJOS_AUTO"] = V("-2");
  // Completion fills only empty fields: the axis and sphere that are already there stay.
  e.Poner("OPT_OD_CILINDRO_AUTO", V("-0.5"));
  EXPECT_EQ(e.Leer("OPT_OD_EJE_AUTO").toInt(), 35);
  EXPECT_EQ(e.Ver("OPT_OD_LEJOS_AUTO"), "- 2.00");
  // Clearing the cylinder also clears the axis, but the sphere is kept.
  e.Poner("OPT_OD_CILINDRO_AUTO", QVariant());
  EXPECT_TRUE(e.Leer("OPT_OD_EJE_AUTO").isNull());
  EXPECT_EQ(e.Ver("OPT_OD_LEJOS_AUTO"), "- 2.00");
  EXPECT_TRUE(e.Leer("OPT_OI_EJE_AUTO").isNull());
}

TEST(OptometriaMiopizacion, WindowAndSetting) {
  const QString aviso = U("La diferencia en más de 1.00 dioptría entre el valor de la refracción subjetiva y el obtenido en el "
                          "Autorrefractometro es un posible factor de riesgo de miopización. Por lo cual se recomienda una "
                          "segunda visita en 3/6 meses para comprobar la variación de la miopía (si es posible a la misma hora).");
  struct Caso { const char* lejos; const char* autorref; bool activo; int avisos; };
  // The far sphere must lie between -2 and -0.5, both included, and differ from the reading by
  // 1.00 or more in either direction. -2.25 and -0.25 fall outside in spite of differences of 1.25
  // and 1.75, and -1 against -1.75 differs by too little.
  const Caso casos[] = {
      {"-1", "-2.25", true, 1}, {"-2.25", "-3.5", true, 0}, {"-1", nullptr, true, 0}, {"-1", "-2.25", false, 0},
      {"-0.5", "0.5", true, 1}, {"-2", "-3", true, 1},      {"-0.25", "-2", true, 0}, {"-1", "-1.75", true, 0},
  };
  for (const Caso& c : casos) {
    TExamen e;
    e.mensajesOpt = c.activo;
    // Stored without rules, so that only the change of the far sphere can warn.
    e.valores["OPT_OD_LEJOS_AUTO"] = V(c.autorref);
    e.Poner("OPT_OD_LEJOS", V(c.lejos));
    EXPECT_EQ(e.avisos.size(), c.avisos) << c.lejos << " " << (c.autorref ? c.autorref : "-");
    for (const QString& a : e.avisos) EXPECT_EQ(a, aviso);
  }
  // Both eyes are tested on each change, so one change can warn twice.
  TExamen e;
  // The left eye differs by 1.25 and the right one, after the change, by exactly 1.00.
  e.valores = {{"OPT_OI_LEJOS", V("-1")}, {"OPT_OI_LEJOS_AUTO", V("0.25")}, {"OPT_OD_LEJOS_AUTO", V("-2.5")}};
  e.Poner("OPT_OD_LEJOS", V("-1.5"));
  EXPECT_EQ(e.avisos, QStringList({aviso, aviso}));
  e.avisos.clear();
  e.Poner("OPT_OD_LEJOS", V("-1.3"));  // not a quarter: only the quarter warning
  EXPECT_EQ(e.avisos.size(), 1);
  // Both eyes still differ enough (1.25 left, 1.2 right), so it is the failed quarter check that
  // suppresses their warning.
  EXPECT_NE(e.avisos[0], aviso);
}

TEST(OptometriaRetinoscopia, MeridiansToMinusCylinder) {
  struct Caso { QVariant ph, ah, pv, av; const char* esf; const char* cil; int eje; };
  // The greater power becomes the sphere and gives its axis; the cylinder is the smaller minus the
  // greater, so it is zero or negative. For -2 at 10 and -1.25 at 100: sphere -1.25, cylinder -2 -
  // (-1.25) = -0.75, axis 100. Empty powers and axes count as 0.
  const Caso casos[] = {
      {1.0, 180, -0.5, 90, "+ 1.00", "- 1.50", 180},
      {0.75, 0, 0.75, 90, "+ 0.75", "+ 0.00", 90},  // equal: the vertical meridian's axis
      {QVariant(), QVariant(), QVariant(), QVariant(), "+ 0.00", "+ 0.00", 0},
      {-2.0, 10, -1.25, 100, "- 1.25", "- 0.75", 100},
  };
  for (const Caso& c : casos) {
    TExamen e;
    e.valores = {{"OPT_OI_POTENCIA_H", c.ph}, {"OPT_OI_EJE_H", c.ah}, {"OPT_OI_POTENCIA_V", c.pv}, {"OPT_OI_EJE_V", c.av}};
    const QList<TAsignacion> l = btnRefraccionClick(e.Lector());
    ASSERT_EQ(l.size(), 6);
    QStringList orden;
    for (const TAsignacion& a : l) orden << a.campo;
    // Right eye before left, and axis, cylinder, sphere within an eye. Since the list is applied
    // in this order, warnings come out in it too.
    EXPECT_EQ(orden, QStringList({"OPT_OD_EJE_RETINO", "OPT_OD_CILINDRO_RETINO", "OPT_OD_LEJOS_RETINO", "OPT_OI_EJE_RETINO",
                                  "OPT_OI_CILINDRO_RETINO", "OPT_OI_LEJOS_RETINO"}));
    e.Aplicar(l);
    EXPECT_EQ(e.Ver("OPT_OI_LEJOS_RETINO"), c.esf) << c.esf;
    EXPECT_EQ(e.Ver("OPT_OI_CILINDRO_RETINO"), c.cil) << c.esf;
    EXPECT_EQ(e.Leer("OPT_OI_EJE_RETINO").toInt(), c.eje) << c.esf;
    // The right eye has no readings here and still receives zeros.
    EXPECT_EQ(e.Ver("OPT_OD_LEJOS_RETINO"), "+ 0.00");
    EXPECT_TRUE(e.avisos.isEmpty());
  }
  TExamen e;  // the result fields run their checks
  // The empty vertical power counts as 0, so the sphere is 1.1, the cylinder 0 - 1.1 = -1.1 and
  // the axis 190; each fails its check. The left eye's zeros add no warning.
  e.valores = {{"OPT_OD_POTENCIA_H", V("1.1")}, {"OPT_OD_EJE_H", 190}};
  e.Aplicar(btnRefraccionClick(e.Lector()));
  EXPECT_EQ(e.avisos.size(), 3);  // axis, cylinder and sphere
}

TEST(OptometriaBinocular, TypeDefaults) {
  struct Caso { const char* campo; QVariant valor; const char* tipo; int id; };
  // A magnitude of zero, whether integer, double or text, brings its type with it: 2 for the
  // tropias, 1 for the phorias and the vergence rows. Empty is not taken as zero here, and a zero
  // in an unrelated field gives nothing.
  const Caso casos[] = {
      {"OPT_OD_TROPIA", 0, "OPT_OD_TROPIA_ID", 2},           {"OPT_OI_TROPIA", V("0.00"), "OPT_OI_TROPIA_ID", 2},
      {"OPT_FORIA_CC_CERCA", 0, "OPT_FORIA_ID_CC_CERCA", 1}, {"OPT_FORIA_SC_LEJOS", 0, "OPT_FORIA_ID_SC_LEJOS", 1},
      {"OPT_VM_V_CERCA_POT", 0, "OPT_VM_V_CERCA_FOR_ID", 1}, {"OPT_VG_H_LEJOS_POT", 0.0, "OPT_VG_H_LEJOS_FOR_ID", 1},
      {"OPT_VG_H_LEJOS_POT", 2, nullptr, 0},                 {"OPT_OD_TROPIA", QVariant(), nullptr, 0},
      {"OPT_OD_LEJOS", 0, nullptr, 0},
  };
  for (const Caso& c : casos) {
    const auto t = TipoPorDefecto(U(c.campo), c.valor);
    EXPECT_EQ(t, c.tipo ? std::optional<TAsignacion>(TAsignacion{U(c.tipo), c.id}) : std::nullopt) << c.campo;
  }
}

TEST(OptometriaBinocular, CoverTestCopy) {
  // Stored data in horizontal and vertical rows, which shows both when a copy is blocked and that
  // the rows of the other direction are emptied.
  const std::map<QString, QVariant> usados = {{"OPT_VG_H_LEJOS_POT", V("2")}, {"OPT_VG_H_LEJOS_FOR_ID", 5},
                                              {"OPT_VG_V_LEJOS_POT", V("1")}, {"OPT_VM_V_LEJOS_FOR_ID", 7}};
  struct Caso { int binoculares; bool conDatos; QVariant magnitud, tipo; bool copia; };
  // With OPT_PRB_BINOCULARES at 0 the copy overwrites what is there; at 1 it needs the target rows
  // to be empty. Either way it needs a magnitude and a type, and type 2 is not copied.
  const Caso casos[] = {
      {0, true, V("4"), 3, true},  {1, true, V("4"), 3, false}, {1, false, V("4"), 3, true},
      {0, true, QVariant(), 3, false}, {0, true, V("4"), QVariant(), false}, {0, true, V("4"), 2, false},
  };
  for (const Caso& c : casos) {
    TExamen e;
    if (c.conDatos) e.valores = usados;
    e.valores["OPT_PRB_BINOCULARES"] = c.binoculares;
    e.valores["OPT_FORIA_SC_LEJOS"] = c.magnitud;
    e.valores["OPT_FORIA_ID_SC_LEJOS"] = c.tipo;
    const QList<TAsignacion> l = ComprobarForia_Lejos(e.Lector());
    EXPECT_EQ(l.isEmpty(), !c.copia) << c.binoculares << c.conDatos;
    e.Aplicar(l);
    if (!c.copia) continue;
    // Type 3 goes to the horizontal rows of both the VG and the VM groups.
    for (const char* p : {"OPT_VG_H_LEJOS_", "OPT_VM_H_LEJOS_"}) {
      EXPECT_EQ(e.Ver((QByteArray(p) + "POT").constData()), "+ 4.00");
      EXPECT_EQ(e.Leer(U(p) + "FOR_ID").toInt(), 3);
    }
    for (const char* v : {"OPT_VG_V_LEJOS_POT", "OPT_VG_V_LEJOS_FOR_ID", "OPT_VM_V_LEJOS_POT", "OPT_VM_V_LEJOS_FOR_ID"})
      EXPECT_TRUE(e.Leer(U(v)).isNull()) << v;
  }
  // A vertical deviation near fills the vertical rows (still empty though data are stored)
  // and empties the horizontal ones.
  TExamen e;
  e.valores = {{"OPT_PRB_BINOCULARES", 1}, {"OPT_VG_H_CERCA_POT", V("3")}, {"OPT_FORIA_SC_CERCA", V("1.5")},
               {"OPT_FORIA_ID_SC_CERCA", 9}, {"OPT_VG_H_LEJOS_POT", V("8")}};
  e.Aplicar(ComprobarForia_Cerca(e.Lector()));
  EXPECT_EQ(e.Ver("OPT_VM_V_CERCA_POT"), "+ 1.50");
  EXPECT_EQ(e.Leer("OPT_VG_V_CERCA_FOR_ID").toInt(), 9);
  EXPECT_TRUE(e.Leer("OPT_VG_H_CERCA_POT").isNull());
  // The near copy leaves the far rows alone.
  EXPECT_EQ(e.Ver("OPT_VG_H_LEJOS_POT"), "+ 8.00");
}

TEST(OptometriaBinocular, FarExophoriaOnNewExamination) {
  const QString aviso = U("En caso de Exoforia de Lejos es recomendable revisar las distancias Interpupilares\n"
                          "sobre todo en adaptaciones de progresivos, realizando varios tests de medidas");
  TExamen e;
  // The type is stored first and without rules, since the warning and the copy start from the
  // change of magnitude and read the type. The 0 in OPT_PRB_BINOCULARES also lets the second
  // change below overwrite the rows filled by the first.
  e.valores = {{"OPT_PRB_BINOCULARES", 0}, {"OPT_FORIA_ID_SC_LEJOS", 3}};
  e.Poner("OPT_FORIA_SC_LEJOS", V("4"));
  EXPECT_EQ(e.avisos, QStringList{aviso});
  EXPECT_EQ(e.Ver("OPT_VM_H_LEJOS_POT"), "+ 4.00");
  EXPECT_EQ(e.Leer("OPT_VG_H_LEJOS_FOR_ID").toInt(), 3);
  // 0 sets "no deviation" first, and the copy carries that type, not the old one.
  e.avisos.clear();
  e.Poner("OPT_FORIA_SC_LEJOS", 0);
  EXPECT_EQ(e.Leer("OPT_FORIA_ID_SC_LEJOS").toInt(), 1);
  EXPECT_EQ(e.Leer("OPT_VG_H_LEJOS_FOR_ID").toInt(), 1);
  EXPECT_EQ(e.Leer("OPT_VM_H_LEJOS_FOR_ID").toInt(), 1);
  EXPECT_TRUE(e.avisos.isEmpty());
  struct Caso { const char* m; int t; bool activo; bool avisa; };
  // The warning needs type 3, a magnitude of at least 3 and the setting switched on; each of the
  // last three rows breaks one of these.
  for (const Caso& c : {Caso{"3", 3, true, true}, Caso{"2.75", 3, true, false}, Caso{"4", 5, true, false}, Caso{"4", 3, false, false}}) {
    TExamen f;
    f.valores = {{"OPT_FORIA_SC_LEJOS", V(c.m)}, {"OPT_FORIA_ID_SC_LEJOS", c.t}};
    EXPECT_EQ(AvisarExoforiaLejos(f.Lector(), c.activo).has_value(), c.avisa) << c.m << " " << c.t;
  }
}

TEST(OptometriaPropuestas, VergenceThresholds) {
  struct Caso { QVariant r; int tl; const char* ml; int tc; const char* mc; const char* propuesta; };
  // Ratios 0 to 2, 4 and 8 each lead to their own pair of proposals. Type 5 counts above 1 (1.25
  // is enough, 1 is not) and type 3 above 6 (7 is enough, 6 is not). At 4 and below, type 5 is
  // looked for far and type 3 near; at 8 it is the reverse. If both apply at ratio 4, the far one
  // wins. An empty ratio proposes nothing, while 0 is a valid ratio.
  const Caso casos[] = {
      {4, 5, "2", 0, nullptr, "Endoforia Básica"},   {4, 5, "1", 0, nullptr, nullptr},
      {4, 0, nullptr, 3, "7", "Exoforia Básica"},    {4, 0, nullptr, 3, "6", nullptr},
      {4, 5, "2", 3, "7", "Endoforia Básica"},       {4, 3, "9", 5, "9", nullptr},
      {8, 0, nullptr, 5, "2", "Exceso de Convergencia"}, {8, 3, "7", 0, nullptr, "Exceso de Divergencia"},
      {8, 3, "6", 0, nullptr, nullptr},              {8, 5, "4", 3, "9", nullptr},
      {2, 5, "3", 0, nullptr, "Insuficiencia de Divergencia"}, {1, 0, nullptr, 3, "8", "Insuficiencia de Convergencia"},
      {2, 0, nullptr, 3, "6", nullptr},              {2, 5, "1", 0, nullptr, nullptr},
      {QVariant(), 5, "9", 3, "9", nullptr},         {0, 5, "1.25", 0, nullptr, "Insuficiencia de Divergencia"},
  };
  for (const Caso& c : casos) {
    TExamen e;
    e.valores = {{"OPT_TV_ACA_LEJOS_RELACION", c.r}, {"OPT_FORIA_ID_SC_LEJOS", c.tl}, {"OPT_FORIA_SC_LEJOS", V(c.ml)},
                 {"OPT_FORIA_ID_SC_CERCA", c.tc}, {"OPT_FORIA_SC_CERCA", V(c.mc)}};
    const auto p = Calcular_DisfuncionesVergenciales(e.Lector());
    // Names the row in failure messages, because several rows share the same expected proposal or
    // expect none.
    const std::string traza = c.r.toString().toStdString() + " " + std::to_string(c.tl) + "/" + (c.ml ? c.ml : "-") + " " +
                              std::to_string(c.tc) + "/" + (c.mc ? c.mc : "-");
    ASSERT_EQ(p.has_value(), c.propuesta != nullptr) << traza;
    if (!p) continue;
    EXPECT_EQ(p->disfuncion, U(c.propuesta)) << traza;
    EXPECT_EQ(p->pregunta, U("La Aplicación le propone la siguiente disfunción vergencial: ") + U(c.propuesta) + U("\n¿ La acepta ?"));
    e.valores[p->campo] = 1;  // already ticked: nothing is asked
    EXPECT_FALSE(Calcular_DisfuncionesVergenciales(e.Lector())) << traza;
  }
}

TEST(OptometriaPropuestas, AcceptingTicksOneAndClearsItsSiblings) {
  TExamen e;
  e.valores = {{"OPT_TV_ACA_LEJOS_RELACION", 2}, {"OPT_FORIA_ID_SC_LEJOS", 5}, {"OPT_FORIA_SC_LEJOS", V("3")}};
  const QStringList vergencia = {"OPT_TV_VG_INSUF_CONVER", "OPT_TV_VG_INSUF_DIVER", "OPT_TV_VG_EXCESO_CONVER",
                                 "OPT_TV_VG_EXCESO_DIVER", "OPT_TV_VG_ENDOFORIA_BASICA", "OPT_TV_VG_EXOFORIA_BASICA"};
  for (const QString& f : vergencia) e.valores[f] = 1;
  // The dysfunction to be proposed must start unticked, or nothing would be asked.
  e.valores["OPT_TV_VG_INSUF_DIVER"] = 0;
  // This field shares the prefix of the six but is not one of the alternatives, so accepting must
  // leave it ticked.
  e.valores["OPT_TV_VG_VISION_BIN_INEFICAZ"] = 1;
  e.valores["OPT_TV_AV_FORIA_VERTICAL"] = 1;
  const auto p = Calcular_DisfuncionesVergenciales(e.Lector());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->campo, "OPT_TV_VG_INSUF_DIVER");
  e.Aplicar(p->alAceptar);
  for (const QString& f : vergencia) EXPECT_EQ(e.Leer(f).toInt(), f == "OPT_TV_VG_INSUF_DIVER" ? 1 : 0) << f.toStdString();
  EXPECT_EQ(e.Leer("OPT_TV_VG_VISION_BIN_INEFICAZ").toInt(), 1);
  EXPECT_EQ(e.Leer("OPT_TV_AV_FORIA_VERTICAL").toInt(), 1);
}

TEST(OptometriaPropuestas, AccommodativePairs) {
  struct Caso { int positivo, negativo; const char* propuesta; const char* campo; };
  // Both failures mean inflexibility, the positive one alone excess, the negative one alone
  // insufficiency; without a failure nothing is proposed.
  const Caso casos[] = {{1, 1, "Inflexibilidad Acomodativa", "OPT_TV_AA_INFLEXIBILIDAD"},
                        {1, 0, "Exceso Acomodativo", "OPT_TV_AA_EXCESO"},
                        {0, 1, "Insuficiencia Acomodativa", "OPT_TV_AA_INSUFICIENCIA"},
                        {0, 0, nullptr, nullptr}};
  const QStringList flags = {"OPT_TV_AA_INSUFICIENCIA", "OPT_TV_AA_EXCESO", "OPT_TV_AA_INFLEXIBILIDAD"};
  for (const Caso& c : casos) {
    TExamen e;
    for (const QString& f : flags) e.valores[f] = 1;
    e.valores["OPT_TV_AA_MAL_SOSTENIDA"] = 1;
    // The siblings stay ticked to show that accepting clears them; only the expected one is
    // unticked so that it can be asked.
    if (c.campo) e.valores[U(c.campo)] = 0;
    e.valores["OPT_TV_ACO_FALLA_POSITIVO"] = c.positivo;
    e.valores["OPT_TV_ACO_FALLA_NEGATIVO"] = c.negativo;
    const auto p = ReglasBinoculares("OPT_TV_ACO_FALLA_NEGATIVO", e.Lector(), true).propuesta;
    ASSERT_EQ(p.has_value(), c.propuesta != nullptr) << c.positivo << c.negativo;
    if (!p) continue;
    EXPECT_EQ(p->pregunta, U("La Aplicación le propone la siguiente disfunción acomodativa: ") + U(c.propuesta) + U("\n¿ La acepta ?"));
    e.Aplicar(p->alAceptar);
    for (const QString& f : flags) EXPECT_EQ(e.Leer(f).toInt(), f == U(c.campo) ? 1 : 0) << f.toStdString();
    EXPECT_EQ(e.Leer("OPT_TV_AA_MAL_SOSTENIDA").toInt(), 1);
    EXPECT_FALSE(Calcular_DisfuncionesAcomodativas(e.Lector()));  // ticked now: not asked again
  }
}

TEST(OptometriaPropuestas, ChangesThatAsk) {
  TExamen e;
  // Ratio 4 with type 3 near and 8, above the limit of 6, leads to one fixed proposal. The rules
  // only read this state, so it is the same for every field in the loop.
  e.valores = {{"OPT_TV_ACA_LEJOS_RELACION", 4}, {"OPT_FORIA_ID_SC_CERCA", 3}, {"OPT_FORIA_SC_CERCA", V("8")}};
  for (const char* campo : {"OPT_FORIA_SC_LEJOS", "OPT_FORIA_ID_SC_LEJOS", "OPT_FORIA_SC_CERCA", "OPT_FORIA_ID_SC_CERCA",
                            "OPT_TV_ACA_LEJOS_RELACION"}) {
    // The setting is off here: it silences warnings but not proposals.
    const auto p = ReglasBinoculares(U(campo), e.Lector(), false).propuesta;
    ASSERT_TRUE(p) << campo;
    EXPECT_EQ(p->disfuncion, U("Exoforia Básica"));
  }
  // The stored values would still justify the vergence proposal, so these two lines show that a
  // change in either field does not ask for it.
  EXPECT_FALSE(ReglasBinoculares("OPT_FORIA_CC_CERCA", e.Lector(), true).propuesta);
  EXPECT_FALSE(ReglasBinoculares("OPT_TV_ACO_FALLA_POSITIVO", e.Lector(), true).propuesta);
}

}  // namespace
