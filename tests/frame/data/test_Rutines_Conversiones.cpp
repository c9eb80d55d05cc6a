/*
 * Pins down the text, number and date conversions of Rutines with fixed inputs and results, with
 * no database or files. The cases dwell on the edges: null variants, text that is no number,
 * values beyond int, rounding, and counts of zero or less.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "frame/data/Rutines.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(Conversiones, TextRoutines) {
  // A count of zero or less gives an empty text, and the list form puts breaks only between items,
  // not after the last.
  EXPECT_EQ(SaltosLinea(2), "\n\n");
  EXPECT_EQ(SaltosLinea(0), "");
  EXPECT_EQ(SaltosLinea(-3), "");
  EXPECT_EQ("a" + SaltosLinea(1) + "b", SaltosLinea({"a", "b"}));

  EXPECT_EQ(NombreMes(1), "Enero");
  EXPECT_EQ(NombreMes(9), "Septiembre");
  EXPECT_EQ(NombreMes(12), "Diciembre");
  EXPECT_EQ(NombreMes(0), "");
  EXPECT_EQ(NombreMes(13), "");

  // Positions count from 1, which leaves 0 free to mean not found: the first 'c' of "abcabc" is at
  // 3.
  EXPECT_EQ(PosicionCaracter("abcabc", 'c'), 3);
  EXPECT_EQ(PosicionCaracter("abc", 'z'), 0);
  EXPECT_EQ(PosicionCaracter("", 'a'), 0);

  // Asking for more characters than there are gives the whole text.
  EXPECT_EQ(CopiarDerecha("TOTAL 12,50", 5), "12,50");
  EXPECT_EQ(CopiarDerecha("abc", 10), "abc");
  EXPECT_EQ(RepetirCaracter('-', 4), "----");
  EXPECT_EQ(RepetirCaracter(' ', 0), "");

  // Matches do not overlap: in "aaa" the search goes on after the first two letters, and the
  // single 'a' left is no match. An empty search text counts as 0.
  EXPECT_EQ(ContarSubcadena("aa", "aaaa"), 2);
  EXPECT_EQ(ContarSubcadena("aa", "aaa"), 1);
  EXPECT_EQ(ContarSubcadena("x", "abc"), 0);
  EXPECT_EQ(ContarSubcadena("", "abc"), 0);

  // Accented letters keep their base letter; a character with no such base, like the euro sign,
  // becomes '?'.
  EXPECT_EQ(ConvertirAAscii("Óptica Peña, 12 €"), "Optica Pena, 12 ?");
}

TEST(Conversiones, WholeNumbersFromText) {
  struct Caso {
    const char* texto;
    bool entero;
    int valor;  // VariantTextoAEntero with default -7
  } casos[] = {
      {"42", true, 42},   {" -15 ", true, -15}, {"+3", true, 3},       {"4.5", false, -7},
      {"12a", false, -7}, {"", false, -7},      {"2147483647", true, 2147483647},
      {"2147483648", false, -7},
  };
  // Blanks around the number and a leading sign are accepted. 2147483648 is one above the largest
  // int, so it counts as no integer and gives the default instead of wrapping round.
  for (const auto& c : casos) {
    EXPECT_EQ(EsEntero(c.texto), c.entero) << c.texto;
    EXPECT_EQ(VariantTextoAEntero(QVariant(QString::fromUtf8(c.texto)), -7), c.valor) << c.texto;
  }
  EXPECT_EQ(VariantTextoAEntero(QVariant(), 9), 9);
  EXPECT_EQ(VariantTextoAEntero(QVariant(31), 9), 31);
}

TEST(Conversiones, DatasetValuesWithDefaults) {
  const QVariant nuloEntero(QMetaType::fromType<int>());  // how the SQL driver gives a NULL column
  const QVariant nuloTexto(QMetaType::fromType<QString>());
  EXPECT_EQ(VariantAEntero(nuloEntero, -1), -1);
  EXPECT_EQ(VariantAEntero(QVariant(), 5), 5);
  // The result must be wider than 32 bits, since 123456789012 comes back whole.
  EXPECT_EQ(VariantAEntero(QVariant(qint64(123456789012)), 0), 123456789012);
  EXPECT_EQ(VariantAEntero(QVariant(2.5), 0), 2);  // halves to even
  EXPECT_EQ(VariantAEntero(QVariant(3.5), 0), 4);
  // Rounding goes to the nearest integer, not towards zero, so -2.6 gives -3.
  EXPECT_EQ(VariantAEntero(QVariant(-2.6), 0), -3);
  EXPECT_EQ(VariantAEntero(QVariant("17"), 0), 17);
  EXPECT_EQ(VariantAEntero(QVariant("no"), 8), 8);

  EXPECT_EQ(VariantACadena(nuloTexto, "(vacío)"), "(vacío)");
  EXPECT_EQ(VariantACadena(QVariant(""), "x"), "");  // an empty text is a value
  EXPECT_EQ(VariantACadena(QVariant(12), "x"), "12");

  EXPECT_DOUBLE_EQ(VariantAReal(QVariant(QMetaType::fromType<double>()), 1.5), 1.5);
  EXPECT_DOUBLE_EQ(VariantAReal(QVariant(7), 0), 7.0);
  EXPECT_DOUBLE_EQ(VariantAReal(QVariant("2.25"), 0), 2.25);
  EXPECT_DOUBLE_EQ(VariantAReal(QVariant("abc"), -1), -1.0);
}

TEST(Conversiones, FieldTextUsesTheGivenDecimalSeparator) {
  // No thousands separator is added, and a whole number such as -3.0 loses its decimals.
  EXPECT_EQ(TextoValor(QVariant(1234.5), ','), "1234,5");
  EXPECT_EQ(TextoValor(QVariant(0.1), '.'), "0.1");
  EXPECT_EQ(TextoValor(QVariant(-3.0), ','), "-3");
  EXPECT_EQ(TextoValor(QVariant(QDate(2024, 2, 9)), ','), "09/02/2024");
  // A time of exactly midnight is left out, so a date held in a timestamp column reads like a
  // plain date.
  EXPECT_EQ(TextoValor(QVariant(QDateTime(QDate(2024, 2, 9), QTime(0, 0))), ','), "09/02/2024");
  EXPECT_EQ(TextoValor(QVariant(QDateTime(QDate(2024, 2, 9), QTime(8, 5, 3))), ','), "09/02/2024 08:05:03");
  EXPECT_EQ(TextoValor(QVariant(QMetaType::fromType<double>()), ','), "");
}
