/*
 * Checks small calculations and text rules: rounding to quarter dioptres, turning a radius into
 * dioptres, measuring and cutting SMS texts, and accepting email addresses. Each test feeds
 * literal values to free functions and compares the results, with no fixture or state between
 * them. The SMS cases tie the two functions together, since a cut text is measured again against
 * the limit of 160.
 */
#include <gtest/gtest.h>

#include "frame/data/Rutines.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(Optica, RedondearCuartoToQuarterDioptres) {
  struct Caso {
    double x, esperado;
  } casos[] = {
      {7.30, 7.25},  {7.38, 7.5},   {7.90, 8.0},   {7.10, 7.0},   {7.0, 7.0},    {7.125, 7.25},
      {7.124, 7.0},  {7.375, 7.5},  {7.625, 7.75}, {7.875, 8.0},  {0.2, 0.25},   {0.05, 0.0},
      {-7.30, -7.25}, {-7.38, -7.5}, {-7.90, -8.0}, {-7.10, -7.0}, {-0.05, 0.0}, {-0.2, -0.25},
  };
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(RedondearCuarto(c.x), c.esperado) << c.x;
}

// The expected values follow 337.5 / radius, as in 337.5 / 7.5 = 45. A zero or negative radius
// gives 0 instead of a division.
TEST(Optica, RadioADioptrias) {
  struct Caso {
    double radio, dioptrias;
  } casos[] = {{7.5, 45.0}, {8.0, 42.1875}, {6.75, 50.0}, {0.0, 0.0}, {-7.5, 0.0}};
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(RadioADioptrias(c.radio), c.dioptrias) << c.radio;
}

TEST(SMS, ExtensionCharactersCountTwiceAndCutKeepsLimit) {
  // 158 plain characters plus two that count double: 158 + 2 * 2 = 162.
  EXPECT_EQ(LongitudSMS(QString(158, 'a') + "€["), 162);
  const QString justo = QString(156, 'a') + "€[";  // 158 characters, length 160
  EXPECT_EQ(LongitudSMS(justo), 160);
  EXPECT_EQ(RecortarSMS(justo), justo);
  // Nine characters, each counting double.
  EXPECT_EQ(LongitudSMS("\\[]{}^~|€"), 18);
  EXPECT_EQ(LongitudSMS("hola"), 4);

  struct Caso {
    QString texto;
    QString recortado;
  } casos[] = {
      {QString(161, 'a'), QString(160, 'a')},
      {QString(159, 'a') + "|", QString(159, 'a')},        // the double character no longer fits
      {QString(158, 'a') + "|b", QString(158, 'a') + "|"},  // 158 + 2 fits once "b" is gone
      {QString(159, 'a') + "|b", QString(159, 'a')},        // 159 + 2 + 1: both go
      {QString(100, '{'), QString(80, '{')},
      {"", ""},
  };
  // Cutting removes whole characters from the end until the length fits, so the result can stop at
  // 159 when the next character needs two places.
  for (const auto& c : casos) {
    const QString r = RecortarSMS(c.texto);
    EXPECT_EQ(r, c.recortado) << c.texto.size();
    EXPECT_LE(LongitudSMS(r), 160);
  }
}

TEST(Email, Addresses) {
  struct Caso {
    const char* direccion;
    bool valido;
  } casos[] = {
      {"ana.garcia@optica.es", true},
      {"Ana.Garcia@Optica.ES", true},     // upper-case letters are fine
      {"JUAN@OPTICA.COM", true},
      {"ana+pedidos@optica.es", true},    // sub-addressing
      {"ana_g-1@mail.optica.com", true},
      {"ana.optica.es", false},           // no @
      {"ana@@optica.es", false},
      {"ana@optica@es.com", false},
      {"ana..g@optica.es", false},
      {"ana@op.", false},
      {"ana@.optica.es", false},
      {"ana@optica.e", false},            // "." second to last
      {"ana@a.b", false},                 // domain too short
      {"ana@opticaes", false},
      {"ana garcia@optica.es", false},
      {"ana@optica+x.es", false},         // "+" only before the @
      {"@optica.es", false},
      {"niño@optica.es", false},
  };
  for (const auto& c : casos) EXPECT_EQ(EmailValido(QString::fromUtf8(c.direccion)), c.valido) << c.direccion;
  // The character check alone accepts an empty text and refuses "+", even though a whole address
  // may carry one before the @.
  EXPECT_TRUE(CaracteresEmailValidos(""));
  EXPECT_TRUE(CaracteresEmailValidos("Ab-9._"));
  EXPECT_FALSE(CaracteresEmailValidos("a+b"));
}
