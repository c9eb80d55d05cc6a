// The keratometry rules as textbook keratometry (index 1.3375: D = 337.5 / r in mm), run the
// way the card runs them: a change of one column, the record read through a map, the
// assignments it makes in order.
#include <gtest/gtest.h>

#include <QHash>
#include <QMap>

#include "customers/Clientes_V_Queratometria_Calculos.h"

using namespace Queratometria;

// gtest finds a PrintTo through the namespace of the printed type, so this one must sit where
// QString lives, which these macros open when Qt is built inside a namespace. With it a failed
// comparison shows the quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using TFila = QMap<QString, QVariant>;

// Takes literals that parse as a decimal: the result of DeTexto is dereferenced without a check.
Decimal8 D(const char* t) { return *Decimal8::DeTexto(QString::fromLatin1(t)); }

// Runs the rules of `campo` after it took `valor`, applying each assignment and the rules of the
// assigned columns in turn, as the card's field handlers do.
TFila Cambiar(TFila fila, const QString& campo, const QVariant& valor) {
  // The new value goes in before the rules run, since they read the record through the map and
  // would otherwise work from the old one. The record is a by-value copy, so the caller's stays as
  // it was.
  fila[campo] = valor;
  // A std::function gives the lambda a name it can call itself by. Its void return is also what
  // lets ASSERT_LT stand inside, as a fatal assertion returns without a value and could not be
  // used directly in Cambiar.
  std::function<void(const QString&, int)> reglas = [&](const QString& c, int profundidad) {
    // The changed column runs at depth 0 and the deepest chain accepted is 19. A failure here
    // leaves this one call, and the callers above go on with their own lists.
    ASSERT_LT(profundidad, 20) << "rules calling each other without end";
    // The list is obtained whole before its first assignment is applied. A column absent from the
    // map reads as a null QVariant, the same as one that was emptied.
    const auto lista = ReglasQueratometria(c, [&fila](const QString& n) { return fila.value(n); });
    for (const TAsignacion& a : lista) {
      fila[a.campo] = a.valor;
      // Depth first: whatever an assignment sets off is settled before the next one of the same
      // list is written. A power that came from a radius thus runs the power's own rules at once.
      reglas(a.campo, profundidad + 1);
    }
  };
  reglas(campo, 0);
  return fila;
}

// An empty column gives nullopt while a zero gives a value, so the cases can tell "no astigmatism
// known" from an astigmatism of 0.
std::optional<Decimal8> Leer(const TFila& f, const char* c) { return Decimal8::DeVariant(f.value(QString::fromLatin1(c))); }

std::string Txt(const std::optional<Decimal8>& d) { return d ? d->TextoPlano().toStdString() : "(vacío)"; }

}  // namespace

TEST(QueratometriaCalculos, SharedRoutinesOnDecimals) {
  // 337.5 / 7.5 is exactly 45, and 337.5 / 7.8 = 43.269230769... is kept to eight decimals, with
  // no rounding to a quarter at this stage. A zero or negative radius gives 0 instead of a
  // division.
  EXPECT_EQ(RadioADioptrias(D("7.5")), D("45"));
  EXPECT_EQ(RadioADioptrias(D("7.8")), D("43.26923077"));
  EXPECT_EQ(RadioADioptrias(D("0")), D("0"));
  EXPECT_EQ(RadioADioptrias(D("-7.8")), D("0"));
  // A tie between quarters goes up: 7.125 is 28.5 quarters and becomes 29, that is 7.25, while
  // 7.124 is 28.496 and falls to 7. Below zero the expected result is the whole part, -7 for -7.3
  // and 0 for -0.9.
  const struct {
    const char* x;
    const char* esperado;
  } cuartos[] = {{"7.30", "7.25"}, {"7.38", "7.5"}, {"7.90", "8"},  {"7.10", "7"},   {"7.125", "7.25"},
                 {"7.124", "7"},   {"42.1875", "42.25"}, {"43.26923077", "43.25"}, {"-7.3", "-7"}, {"-0.9", "0"}};
  for (const auto& c : cuartos) EXPECT_EQ(RedondearCuarto(D(c.x)), D(c.esperado)) << c.x;
  // Half up on the exact decimal in one step: 7.8049 goes to 7.80 and is not first lifted to
  // 7.805.
  EXPECT_EQ(RedondearCentesimas(D("7.805")), D("7.81"));
  EXPECT_EQ(RedondearCentesimas(D("7.8049")), D("7.80"));
  // The mean comes back unrounded. Rounding to hundredths is a separate step, which is why the
  // record in the cases below holds 7.81 for these same radii.
  EXPECT_EQ(RadioMedio(D("7.81"), D("7.80")), D("7.805"));
  // Axes up to 90 gain 90 and larger ones lose 90, so 90 gives 180 and not 0.
  for (const auto& [eje, perpendicular] : {std::pair{180, 90}, std::pair{30, 120}, std::pair{90, 180}, std::pair{0, 90},
                                           std::pair{45, 135}})
    EXPECT_EQ(EjePerpendicular(eje), perpendicular) << eje;
  // A missing axis has no perpendicular; taken as 0 it would give 90.
  EXPECT_EQ(EjePerpendicular(std::optional<int>()), std::nullopt);
}

// One change on a record, what the record then holds.
TEST(QueratometriaCalculos, TextbookKeratometry) {
  // The starting record is stored as given, without running its rules, so it may hold a radius
  // with no power yet. In the case of 7.80 and 7.60 the change of the second radius must therefore
  // fill both powers: 43.25 and 44.5, with 337.5 / 7.7 = 43.83 giving a mean of 43.75 and 43.25 -
  // 44.5 = -1.25 of astigmatism.
  const struct {
    const char* caso;
    TFila antes;
    const char* campo;
    QVariant valor;
    std::vector<std::pair<const char*, const char*>> esperado;  // column, value ("" = empty)
  } casos[] = {
      {"manual 7.50 mm", {}, "QUE_OD_RADIO_H", "7.5", {{"QUE_OD_POT_H", "45"}}},
      {"manual 7.80 mm, not rounded", {}, "QUE_OI_RADIO_V", "7.8", {{"QUE_OI_POT_V", "43.26923077"}}},
      {"manual power typed with no radius stays", {}, "QUE_OD_POT_H", "44.5", {{"QUE_OD_POT_H", "44.5"}}},
      {"a radius cleared keeps the power", {{"QUE_OD_POT_H", "45"}}, "QUE_OD_RADIO_H", QVariant(),
       {{"QUE_OD_POT_H", "45"}}},
      {"manual second axis of 180", {}, "QUE_OD_EJE_H", 180, {{"QUE_OD_EJE_V", "90"}}},
      {"manual second axis of 30", {}, "QUE_OI_EJE_H", 30, {{"QUE_OI_EJE_V", "120"}}},
      {"manual second axis of 90", {}, "QUE_OD_EJE_H", 90, {{"QUE_OD_EJE_V", "180"}}},
      {"manual first axis cleared", {{"QUE_OD_EJE_V", 90}}, "QUE_OD_EJE_H", QVariant(), {{"QUE_OD_EJE_V", ""}}},
      {"auto 7.80 mm", {}, "QUE_AUTO_OD_RADIO_H", "7.8",
       {{"QUE_AUTO_OD_POT_H", "43.25"}, {"QUE_AUTO_OD_EJE_H", "180"}, {"QUE_AUTO_OD_RADIO_AVE", ""},
        {"QUE_AUTO_OD_POT_AVE", ""}, {"QUE_AUTO_OD_ASTIGMATISMO", ""}}},
      {"auto 8.00 mm on meridian 2", {}, "QUE_AUTO_OI_RADIO_V", "8",
       {{"QUE_AUTO_OI_POT_V", "42.25"}, {"QUE_AUTO_OI_EJE_V", "90"}}},
      {"auto 7.50 mm keeps an axis", {{"QUE_AUTO_OD_EJE_H", 170}}, "QUE_AUTO_OD_RADIO_H", "7.5",
       {{"QUE_AUTO_OD_POT_H", "45"}, {"QUE_AUTO_OD_EJE_H", "170"}}},
      {"auto means of 7.80 and 7.60", {{"QUE_AUTO_OD_RADIO_H", "7.8"}}, "QUE_AUTO_OD_RADIO_V", "7.6",
       {{"QUE_AUTO_OD_RADIO_AVE", "7.7"}, {"QUE_AUTO_OD_POT_AVE", "43.75"}, {"QUE_AUTO_OD_POT_H", "43.25"},
        {"QUE_AUTO_OD_POT_V", "44.5"}, {"QUE_AUTO_OD_ASTIGMATISMO", "-1.25"}, {"QUE_AUTO_OD_EJE_AVE", "180"}}},
      {"mean of 7.81 and 7.80, half up", {{"QUE_AUTO_OI_RADIO_H", "7.81"}}, "QUE_AUTO_OI_RADIO_V", "7.8",
       {{"QUE_AUTO_OI_RADIO_AVE", "7.81"}}},
      {"powers 43.25 and 44.00", {{"QUE_AUTO_OD_EJE_H", 10}, {"QUE_AUTO_OD_EJE_V", 100}, {"QUE_AUTO_OD_POT_H", "43.25"}},
       "QUE_AUTO_OD_POT_V", "44", {{"QUE_AUTO_OD_ASTIGMATISMO", "-0.75"}, {"QUE_AUTO_OD_EJE_AVE", "10"}}},
      {"powers 44.00 and 43.25", {{"QUE_AUTO_OD_EJE_H", 10}, {"QUE_AUTO_OD_EJE_V", 100}, {"QUE_AUTO_OD_POT_H", "44"}},
       "QUE_AUTO_OD_POT_V", "43.25", {{"QUE_AUTO_OD_ASTIGMATISMO", "-0.75"}, {"QUE_AUTO_OD_EJE_AVE", "100"}}},
      {"equal powers", {{"QUE_AUTO_OI_EJE_H", 10}, {"QUE_AUTO_OI_EJE_V", 100}, {"QUE_AUTO_OI_POT_H", "43"}},
       "QUE_AUTO_OI_POT_V", "43", {{"QUE_AUTO_OI_ASTIGMATISMO", "0"}, {"QUE_AUTO_OI_EJE_AVE", "10"}}},
      {"a missing radius empties the means",
       {{"QUE_AUTO_OD_RADIO_H", "7.8"}, {"QUE_AUTO_OD_RADIO_V", "7.6"}, {"QUE_AUTO_OD_RADIO_AVE", "7.7"},
        {"QUE_AUTO_OD_POT_H", "43.25"}, {"QUE_AUTO_OD_POT_V", "44.5"}, {"QUE_AUTO_OD_POT_AVE", "43.75"}},
       "QUE_AUTO_OD_RADIO_V", QVariant(),
       {{"QUE_AUTO_OD_RADIO_AVE", ""}, {"QUE_AUTO_OD_POT_AVE", ""}, {"QUE_AUTO_OD_ASTIGMATISMO", "-1.25"}}},
      {"astigmatism empty with one power", {{"QUE_AUTO_OD_ASTIGMATISMO", "-1"}}, "QUE_AUTO_OD_POT_H", "43",
       {{"QUE_AUTO_OD_ASTIGMATISMO", ""}, {"QUE_AUTO_OD_EJE_AVE", ""}}},
      {"auto second axis", {}, "QUE_AUTO_OI_EJE_H", 30, {{"QUE_AUTO_OI_EJE_V", "120"}}},
      {"auto first axis cleared", {{"QUE_AUTO_OD_EJE_V", 90}}, "QUE_AUTO_OD_EJE_H", QVariant(),
       {{"QUE_AUTO_OD_EJE_V", ""}}},
      {"the other eye is left alone", {}, "QUE_AUTO_OD_RADIO_H", "7.8", {{"QUE_AUTO_OI_POT_H", ""}, {"QUE_AUTO_OI_EJE_H", ""}}},
  };
  for (const auto& c : casos) {
    const TFila despues = Cambiar(c.antes, QString::fromLatin1(c.campo), c.valor);
    // Just the listed columns are checked; a rule that also writes another column passes unnoticed
    // unless the case names it.
    for (const auto& [col, val] : c.esperado) {
      const auto leido = Leer(despues, col);
      // An empty expected text asks for an empty column, not for a zero. Other values pass through
      // Decimal8 on both sides, so the way a number was written in the record does not matter.
      if (!*val)
        EXPECT_FALSE(leido) << c.caso << ": " << col << " = " << Txt(leido);
      else
        EXPECT_EQ(Txt(leido), Txt(D(val))) << c.caso << ": " << col;
    }
  }
}

TEST(QueratometriaCalculos, AValueAlreadyThereIsNotWrittenAgain) {
  // The power is stored as "45.00000000" to prove that the rule compares numbers and not texts. An
  // empty list means the card has nothing to write.
  const TFila fila = {{"QUE_OD_RADIO_H", "7.5"}, {"QUE_OD_POT_H", "45.00000000"}, {"QUE_OD_EJE_H", 180}, {"QUE_OD_EJE_V", 90}};
  auto leer = [&fila](const QString& n) { return fila.value(n); };
  EXPECT_TRUE(ReglasQueratometria("QUE_OD_RADIO_H", leer).isEmpty());
  EXPECT_TRUE(ReglasQueratometria("QUE_OD_EJE_H", leer).isEmpty());
  EXPECT_TRUE(ReglasQueratometria("QUE_OBSERVACIONES", leer).isEmpty());
}

TEST(QueratometriaCalculos, ManualAstigmatism) {
  // The astigmatism is minus the distance between the powers, whichever comes first. With one of
  // them missing there is no value, rather than 0.
  EXPECT_EQ(PotenciaAstigmatismo("43.25", "44"), D("-0.75"));
  EXPECT_EQ(PotenciaAstigmatismo("44", "43.25"), D("-0.75"));
  EXPECT_EQ(PotenciaAstigmatismo("44", QVariant()), std::nullopt);
  // The axis is that of the meridian with the lower power: 43.25 on the first gives 180, and
  // swapping the powers gives 90.
  EXPECT_EQ(EjeAstigmatismo(180, 90, "43.25", "44"), QVariant(180));
  EXPECT_EQ(EjeAstigmatismo(180, 90, "44", "43.25"), QVariant(90));
  EXPECT_EQ(EjeAstigmatismo(180, 90, QVariant(), QVariant()), QVariant(180)) << "without powers the first axis";
}

TEST(QueratometriaCalculos, Texts) {
  // The second argument drops the sign and its blank here, and the degree mark in TextoEje. Zero
  // carries a plus, and an empty value gives an empty text.
  EXPECT_EQ(TextoDioptrias("43.26923077", false), "+ 43,27");
  EXPECT_EQ(TextoDioptrias("-0.75", false), "- 0,75");
  EXPECT_EQ(TextoDioptrias("0", false), "+ 0,00");
  EXPECT_EQ(TextoDioptrias("43.26923077", true), "43,27");
  EXPECT_EQ(TextoDioptrias(QVariant(), false), "");
  EXPECT_EQ(TextoEje(90, false), QString::fromUtf8("90º"));
  EXPECT_EQ(TextoEje(90, true), "90");
  // Axis 0 is a real value and is printed, unlike an empty one.
  EXPECT_EQ(TextoEje(0, false), QString::fromUtf8("0º"));
  EXPECT_EQ(TextoEje(QVariant(), false), "");
  EXPECT_EQ(TextoRadio("7.8"), "7,80");
  EXPECT_EQ(TextoRadio("7.805"), "7,81");
  EXPECT_EQ(TextoRadio(QVariant()), "");
}

TEST(QueratometriaCalculos, NextVisitClampedToTheMonth) {
  // A day the target month lacks becomes that month's last: 31 January plus one month is 28
  // February, or 29 in the leap year 2028. Six months from 31 August also crosses into the next
  // year.
  EXPECT_EQ(ProximaVisita(QDate(2026, 1, 31), 1), QDate(2026, 2, 28));
  EXPECT_EQ(ProximaVisita(QDate(2028, 1, 31), 1), QDate(2028, 2, 29));
  EXPECT_EQ(ProximaVisita(QDate(2026, 8, 31), 6), QDate(2027, 2, 28));
  EXPECT_EQ(ProximaVisita(QDate(2026, 3, 15), 6), QDate(2026, 9, 15));
  EXPECT_FALSE(ProximaVisita(QDate(), 6).isValid());
}

TEST(QueratometriaCalculos, RefractionFromANewerOptometry) {
  const QDateTime antes(QDate(2026, 3, 1), QTime(0, 0)), despues(QDate(2026, 5, 1), QTime(0, 0));
  // The copied date goes first and the optometry's second. The optometry must be strictly later,
  // so equal dates take nothing.
  EXPECT_TRUE(RefraccionDeOptometria(antes, despues));
  EXPECT_FALSE(RefraccionDeOptometria(despues, antes));
  EXPECT_FALSE(RefraccionDeOptometria(despues, despues));
  EXPECT_TRUE(RefraccionDeOptometria(QVariant(), despues)) << "no copied date: the optometry wins";
  EXPECT_FALSE(RefraccionDeOptometria(antes, QVariant())) << "no optometry: nothing to take";
  EXPECT_FALSE(RefraccionDeOptometria(QVariant(), QVariant()));
}

TEST(QueratometriaCalculos, CopiesInTheirOrder) {
  const QStringList& c = ColumnasCopiaQueratometria();
  // Fatal on purpose, as the fixed indexes below would run past a shorter list. The blocks start
  // at 0, 18, 19, 33 and 36, which is why the copied date is at 18 and the automatic readings
  // begin at 36.
  ASSERT_EQ(c.size(), 18 + 1 + 14 + 3 + 20);
  EXPECT_EQ(c.first(), "QUE_OD_EJE_H");
  EXPECT_EQ(c[9], "QUE_OI_EJE_H");
  EXPECT_EQ(c[18], "QUE_OPT_FECHA");
  EXPECT_EQ(c[36], "QUE_AUTO_OD_RADIO_H");
  EXPECT_EQ(c.last(), "QUE_AUTO_OI_ASTIGMATISMO");
  // These columns must stay out of the copy, so a new visit does not inherit them.
  for (const char* ausente : {"QUE_OD_SCHIRMER", "QUE_OD_BUT", "QUE_PRD_OD_MAR_ID", "QUE_MANT_PRD_ID", "QUE_OBSERVACIONES"})
    EXPECT_FALSE(c.contains(ausente)) << ausente;
  const auto& p = ParesOptometria();
  // Each pair holds the keratometry column and then the optometry column it is filled from. The
  // names do not follow from one another by a change of prefix, as p[5] shows, so the table has to
  // spell them out.
  ASSERT_EQ(p.size(), 1u + 14u + 3u);
  EXPECT_EQ(p.front(), std::pair(QString("QUE_OPT_FECHA"), QString("OPT_FECHA")));
  EXPECT_EQ(p[5], std::pair(QString("QUE_OPT_OD_AV_CON"), QString("OPT_SUBJ_OD_AV")));
  EXPECT_EQ(p[13], std::pair(QString("QUE_OPT_OI_AV_SIN"), QString("OPT_OI_AV_SIN")));
}

// The fitting grid's power: sphere, cylinder and axis in the order the settings give, signed
// without a blank; the sphere alone without a cylinder; nothing without either.
TEST(QueratometriaCalculos, FittingPowerText) {
  struct Caso {
    QVariant esfera, cilindro, eje;
    int formato;
    QString esperado;
  };
  // Format 1 puts the sphere first; 0 and 2 both put the axis first. A cylinder of zero is still
  // written, but a missing one drops the axis too, even when there is one. A cylinder without a
  // sphere gets +0,00 in the sphere's place, and an axis alone gives nothing.
  const Caso casos[] = {
      {"-2.00", "-1.25", 180, 1, "-2,00 -1,25 180º"},
      {"-2.00", "-1.25", 180, 0, "180º -1,25 -2,00"},
      {"-2.00", "-1.25", 180, 2, "180º -1,25 -2,00"},
      {"1.5", "0", 90, 1, "+1,50 +0,00 90º"},
      {"3.25", QVariant(), QVariant(), 1, "+3,25"},
      {"-0.75", QVariant(), 45, 0, "-0,75"},
      {"0", QVariant(), QVariant(), 0, "+0,00"},
      {QVariant(), QVariant(), 180, 1, ""},
      {QVariant(), QVariant(), QVariant(), 0, ""},
      {QVariant(), "-0.50", 10, 1, "+0,00 -0,50 10º"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(TextoPotenciaAdaptacion(c.esfera, c.cilindro, c.eje, c.formato), c.esperado)
        << c.esfera.toString().toStdString() << " " << c.cilindro.toString().toStdString() << " " << c.formato;
}

// A fitting's keratometer radius gives its power to a quarter, for both eyes, each time.
TEST(QueratometriaCalculos, FittingKeratometerPowers) {
  // The left eye has no second radius, so three powers are expected and not four. The right eye's
  // first power already holds its result, 43.25, and is still assigned, unlike in
  // ReglasQueratometria, which skips a value already there.
  QHash<QString, QVariant> fila = {{"ADA_OD_QUE_RADIO_H", "7.80"}, {"ADA_OD_QUE_RADIO_V", "8.00"},
                                   {"ADA_OI_QUE_RADIO_H", "7.50"}, {"ADA_OD_QUE_POT_H", "43.25"}};
  auto leer = [&](const QString& c) { return fila.value(c); };
  const QList<TAsignacion> l = ReglasAdaptacion("ADA_OD_QUE_RADIO_H", leer);
  ASSERT_EQ(l.size(), 3);
  EXPECT_EQ(l[0].campo, "ADA_OD_QUE_POT_H");
  EXPECT_EQ(Decimal8::DeVariant(l[0].valor), Decimal8::DeVariant("43.25"));
  EXPECT_EQ(l[1].campo, "ADA_OD_QUE_POT_V");
  // 337.5 / 8.00 = 42.1875, which rounds to the quarter 42.25.
  EXPECT_EQ(Decimal8::DeVariant(l[1].valor), Decimal8::DeVariant("42.25"));
  // The left eye's power is assigned although the column that changed belongs to the right eye.
  EXPECT_EQ(l[2].campo, "ADA_OI_QUE_POT_H");
  EXPECT_EQ(Decimal8::DeVariant(l[2].valor), Decimal8::DeVariant("45.00"));
  EXPECT_TRUE(ReglasAdaptacion("ADA_OD_QUE_POT_H", leer).isEmpty()) << "only a radius runs it";
}
