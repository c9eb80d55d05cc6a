// Numbers as shown under the program's Spanish locale: thousands grouped from the first
// thousand on, as they were shown before under German number data, in fields' display texts too.
#include <gtest/gtest.h>

#include <QLocale>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/TextoNumero.h"

namespace {

// Checks the texts TextoNumero gives for a locale, then the same grouping as seen through a
// dataset's fields. The first test passes the locale in; the second installs it as the default,
// since DisplayText takes none, and puts the earlier one back at the end.
const QLocale Espanol(QLocale::Spanish, QLocale::Spain);

TEST(TextoNumero, GroupsFourDigitAmountsLikeEveryOther) {
  struct Caso { double valor; char formato; int precision; const char* texto; };
  // Format 'f' pads to the given decimals, so -1234.5 ends in ,50, while 'g' keeps only the digits
  // needed; 1e20 needs more than 15 digits and turns to exponent form.
  const Caso casos[] = {
      {1234.56, 'f', 2, "1.234,56"},         {-1234.5, 'f', 2, "-1.234,50"},   {999.99, 'f', 2, "999,99"},
      {1000, 'f', 0, "1.000"},               {1234567.891, 'f', 2, "1.234.567,89"}, {-0.5, 'f', 2, "-0,50"},
      {0, 'f', 2, "0,00"},                   {12345.678, 'f', 3, "12.345,678"}, {1234.5, 'g', 15, "1.234,5"},
      {1e20, 'g', 15, "1E+20"},              {-0.001234, 'g', 15, "-0,001234"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(TextoNumero(c.valor, c.formato, c.precision, Espanol), QString::fromUtf8(c.texto));
  }
  EXPECT_EQ(TextoNumero(qint64(1234), Espanol), "1.234");
  EXPECT_EQ(TextoNumero(qint64(-123456789), Espanol), "-123.456.789");
  // Works on a copy, and shows that a locale's own wish to leave out group separators is
  // respected.
  QLocale sinGrupos = Espanol;
  sinGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
  EXPECT_EQ(TextoNumero(1234.56, 'f', 2, sinGrupos), "1234,56");
  EXPECT_EQ(TextoNumero(1234.56, 'f', 2, QLocale::c()), "1234.56") << "C stays as C prints";
}

TEST(TextoNumero, FieldsShowAmountsGroupedUnderTheSpanishDefault) {
  // A default-constructed QLocale copies the current default, so it must be taken before
  // setDefault replaces it.
  const QLocale previo;
  QLocale::setDefault(Espanol);
  TClientDataSet ds;
  ds.AddField("IMPORTE", TFieldType::ftMoney);
  ds.AddField("PRECIO", TFieldType::ftFloat);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("IMPORTE")->SetAsString("1234,56");
  ds.FieldByName("PRECIO")->SetValue(2345.5);
  ds.Post();
  ds.FieldByName("IMPORTE")->SetDisplayFormat("#,##0.00");
  ds.FieldByName("PRECIO")->SetDisplayFormat("#,##0.00");
  EXPECT_EQ(ds.FieldByName("IMPORTE")->DisplayText(), "1.234,56");
  EXPECT_EQ(ds.FieldByName("PRECIO")->DisplayText(), "2.345,50");
  // Without a format the fixed decimals go, but the grouping stays.
  ds.FieldByName("PRECIO")->SetDisplayFormat("");
  EXPECT_EQ(ds.FieldByName("PRECIO")->DisplayText(), "2.345,5");
  QLocale::setDefault(previo);
}

}  // namespace
