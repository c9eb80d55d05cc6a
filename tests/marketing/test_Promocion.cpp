// The voucher rules without a database: prices, validity, the label sheet's rows and its pages.
#include <gtest/gtest.h>

#include <QDate>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "marketing/Promocion_Data.h"
#include "marketing/ventanas/Promocion_Imprimir.h"

using namespace Promociones;

namespace {
// Prices go from text straight to Money, so no binary fraction such as 199.90 held as a double can
// blur a cent the tests compare.
Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }
}  // namespace

// The order of the two roundings is the rule here: the percentage becomes a whole number first,
// and only then is it applied to the total and negated. 100.00 at 12.5 therefore gives -12.00 and
// not -12.50, while 199.90 at 10 gives 19.99, stored as -19.99.
TEST(Promocion, SaleVoucherPriceIsTheTotalTimesTheWholePercentage) {
  struct Caso {
    const char* total;
    // A variant, because the function must take a number, a null and a numeric text alike.
    QVariant porcentaje;
    const char* precio;
  } casos[] = {
      {"199.90", 10.0, "-19.99"},
      {"100.00", 12.5, "-12.00"},    // halves go to the even whole number
      {"100.00", 13.5, "-14.00"},
      {"100.00", 12.4999, "-12.00"},
      {"100.00", 12.51, "-13.00"},
      {"33.33", 15.0, "-5.00"},      // 4.9995 to the cent, halves to even
      {"33.35", 15.0, "-5.00"},      // 5.0025
      {"33.37", 15.0, "-5.01"},      // 5.0055
      {"150.00", QVariant(), "0.00"},
      {"150.00", QStringLiteral("10.00000000"), "-15.00"},  // as the driver gives a NUMERIC
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.total) + " " + c.porcentaje.toString().toStdString());
    EXPECT_EQ(PrecioValeVenta(M(c.total), c.porcentaje).ToString(2).toStdString(), c.precio);
  }
  // The whole percentage on its own: a null counts as 0, which is why 150.00 without a percentage
  // is priced 0.00 above.
  EXPECT_EQ(PorcentajeVentaEntero(12.5), 12);
  EXPECT_EQ(PorcentajeVentaEntero(13.5), 14);
  EXPECT_EQ(PorcentajeVentaEntero(QVariant()), 0);
}

// No sale total enters here: the promotion's amount only changes sign, so 7.50 becomes -7.50, and
// a null amount gives a plain 0.00.
TEST(Promocion, FixedVoucherPriceIsTheAmountNegatedOrZero) {
  EXPECT_EQ(PrecioValeFijo(20.0).ToString(2), QStringLiteral("-20.00"));
  EXPECT_EQ(PrecioValeFijo(QVariant()).ToString(2), QStringLiteral("0.00"));  // a percentage-only promotion
  EXPECT_EQ(PrecioValeFijo(QStringLiteral("7.50")).ToString(2), QStringLiteral("-7.50"));
}

// The day of the month is kept when the target month has it and otherwise becomes that month's
// last day: 30 November plus 3 months would be 30 February, so it ends on 28 February 2026. Zero
// months returns the starting date itself.
TEST(Promocion, ValidityAddsMonthsCutToTheMonthsEnd) {
  struct Caso {
    QDate desde;
    int meses;
    QDate hasta;
  } casos[] = {
      {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},  // leap year
      {QDate(2025, 1, 31), 1, QDate(2025, 2, 28)},
      {QDate(2025, 3, 31), 1, QDate(2025, 4, 30)},
      {QDate(2025, 1, 15), 1, QDate(2025, 2, 15)},
      {QDate(2025, 11, 30), 3, QDate(2026, 2, 28)},  // across the year
      {QDate(2025, 5, 10), 0, QDate(2025, 5, 10)},
      {QDate(2024, 2, 29), 12, QDate(2025, 2, 28)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.desde.toString(Qt::ISODate).toStdString() + " + " + std::to_string(c.meses));
    EXPECT_EQ(CaducidadVale(c.desde, c.meses), c.hasta);
  }
}

// Rows and columns count from 1 and a row holds three labels, so the result is (row - 1) × 3 +
// (column - 1): row 4, column 2 leaves 9 + 1 = 10 labels blank.
TEST(Promocion, BlankLabelsAheadOfTheFirstVoucher) {
  struct Caso {
    int fila, columna, vacias;
  } casos[] = {{1, 1, 0}, {1, 3, 2}, {2, 1, 3}, {2, 3, 5}, {4, 2, 10}};
  for (const Caso& c : casos) EXPECT_EQ(EtiquetasEnBlanco(c.fila, c.columna), c.vacias) << c.fila << "," << c.columna;
}

// The flags stand for the voucher, the mailing and the promotion, in that order. A key that is not
// given must leave no placeholder in the text, and one that is given must add its own condition.
TEST(Promocion, PrintDataFiltersOnlyByTheKeysGiven) {
  const QString todas = SqlDatosPromocion(false, false, false);
  EXPECT_FALSE(todas.contains(QLatin1String(":PRD_ID")));
  EXPECT_FALSE(todas.contains(QLatin1String(":MAI_ID")));
  EXPECT_FALSE(todas.contains(QLatin1String(":PRM_ID")));
  const QString dos = SqlDatosPromocion(false, true, true);
  EXPECT_FALSE(dos.contains(QLatin1String(":PRD_ID")));
  EXPECT_TRUE(dos.contains(QLatin1String("PRD_PROM_MAI_ID = :MAI_ID")));
  EXPECT_TRUE(dos.contains(QLatin1String("PRD_PROM_PRM_ID = :PRM_ID")));
}

namespace {
// Vouchers as the print data gives them.
void Vales(TClientDataSet& ds) {
  // The fields are declared by hand, so the sheet and the report run with no query behind them.
  // They have to be in place before CreateDataSet builds the dataset from them.
  ds.AddField(QStringLiteral("ID"), TFieldType::ftLargeint);
  ds.AddField(QStringLiteral("CLI_NOMBRE_COMPLETO"), TFieldType::ftString, 100);
  ds.AddField(QStringLiteral("PRM_CONCEPTO"), TFieldType::ftString, 50);
  ds.AddField(QStringLiteral("PRM_DESCRIPCION"), TFieldType::ftMemo);
  ds.AddField(QStringLiteral("PRM_PER_PORCENTAJE_VENTA"), TFieldType::ftFloat);
  ds.AddField(QStringLiteral("PRD_NOMBRE"), TFieldType::ftString, 100);
  ds.AddField(QStringLiteral("PRD_PROM_VALIDEZ"), TFieldType::ftDate);
  ds.AddField(QStringLiteral("PRD_PROM_VTA_ID"), TFieldType::ftLargeint);
  ds.AddField(QStringLiteral("PRD_PVP"), TFieldType::ftMoney);
  ds.AddField(QStringLiteral("PRD_PROM_UN_SOLO_USO"), TFieldType::ftSmallint);
  ds.AddField(QStringLiteral("PRD_PROM_PORCENTAJE_FIJO"), TFieldType::ftMoney);
  ds.CreateDataSet();
  // Appends and posts one row. PRM_PER_PORCENTAJE_VENTA and PRD_PROM_VTA_ID are never set, so both
  // rows look like vouchers that come from no sale.
  auto vale = [&](qint64 id, const char* cliente, const char* pvp, const char* porcentaje, const QDate& validez) {
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetValue(id);
    ds.FieldByName(QStringLiteral("CLI_NOMBRE_COMPLETO"))->SetValue(QString::fromUtf8(cliente));
    ds.FieldByName(QStringLiteral("PRM_CONCEPTO"))->SetValue(QStringLiteral("Primavera"));
    ds.FieldByName(QStringLiteral("PRM_DESCRIPCION"))->SetValue(QStringLiteral("No acumulable a otras ofertas"));
    // The price goes in positive, as the print data gives it; the minus sign on the label is added
    // by the report.
    ds.FieldByName(QStringLiteral("PRD_PVP"))->SetAsMoney(M(pvp));
    ds.FieldByName(QStringLiteral("PRD_PROM_PORCENTAJE_FIJO"))->SetAsMoney(M(porcentaje));
    ds.FieldByName(QStringLiteral("PRD_PROM_UN_SOLO_USO"))->SetValue(1);
    ds.FieldByName(QStringLiteral("PRD_PROM_VALIDEZ"))->SetValue(validez);
    ds.Post();
  };
  // One voucher has an amount and the other only a percentage with price 0, so the two forms of
  // the discount text both get printed.
  vale(101, "Marta Soler", "20.00", "0", QDate(2025, 2, 28));
  vale(201, "Joan Puig", "0", "15", QDate(2025, 3, 31));
}

// Reads one column from the first row to the last. It moves the dataset's cursor and leaves it at
// the end, so a caller cannot count on the current row afterwards.
QStringList Columna(TClientDataSet& ds, const char* campo) {
  QStringList v;
  for (ds.First(); !ds.Eof(); ds.Next()) v << ds.FieldByName(QString::fromLatin1(campo))->AsString();
  return v;
}
}  // namespace

// With 5 blanks and 2 copies, two vouchers give 5 + 2 × 2 = 9 rows. The copies of a voucher stand
// next to each other instead of the whole set being repeated, and a blank row reads "0" as its ID.
TEST(Promocion, SheetRowsBlankLabelsThenEachVoucherItsCopiesSideBySide) {
  TClientDataSet vales, hoja;
  Vales(vales);
  PrepararHojaPromocion(vales, hoja, 5, 2);
  EXPECT_EQ(Columna(hoja, "ID"), (QStringList{"0", "0", "0", "0", "0", "101", "101", "201", "201"}));
  EXPECT_EQ(Columna(hoja, "CLI_NOMBRE_COMPLETO").mid(5),
            (QStringList{"Marta Soler", "Marta Soler", "Joan Puig", "Joan Puig"}));
  // The same sheet is prepared again on purpose: its nine earlier rows must be replaced, leaving
  // two and not eleven.
  PrepararHojaPromocion(vales, hoja, 0, 1);
  EXPECT_EQ(Columna(hoja, "ID"), (QStringList{"101", "201"}));
}

TEST(Promocion, PagesShowValueCustomerConditionsAndValidityAfterTheBlankLabels) {
  TClientDataSet vales, hoja;
  Vales(vales);
  PrepararHojaPromocion(vales, hoja, 5, 2);
  const TfrxPreparedReport p = PrepararPromocion(hoja);
  ASSERT_EQ(p.NumPaginas(), 1);
  // Five empty positions, then Marta twice and Joan twice: each item of a label's object.
  auto textos = [&](const char* objeto) {
    // Gathers the texts of one report object on the first page, one per label, so an index in the
    // list is a position on the sheet counted from 0.
    QStringList t;
    for (const TfrxElemento* e : p.Elementos(0, QString::fromLatin1(objeto))) t << e->texto;
    return t;
  };
  const QStringList importes = textos("Importe");
  // Fatal, because the lines below index up to position 6. Blank labels count too: each still has
  // its object, with an empty text.
  ASSERT_EQ(importes.size(), 9);
  EXPECT_EQ(importes.mid(0, 5), QStringList(5, QString()));
  EXPECT_EQ(importes.mid(5), (QStringList{"DTO. -20,00 €", "DTO. -20,00 €", "DTO. -15 %", "DTO. -15 %"}));
  EXPECT_EQ(textos("Cliente").mid(5),
            (QStringList{"Cliente: Marta Soler", "Cliente: Marta Soler", "Cliente: Joan Puig", "Cliente: Joan Puig"}));
  EXPECT_EQ(textos("Condiciones").at(5), QStringLiteral("No acumulable a otras ofertas"));
  EXPECT_EQ(textos("Validez").mid(5, 3),
            (QStringList{"Promoción válida hasta: 28/02/2025", "Promoción válida hasta: 28/02/2025",
                         "Promoción válida hasta: 31/03/2025"}));
  // Row 2, column 3: the sixth position of the sheet (three across) holds the first voucher.
  const std::vector<const TfrxElemento*> e = p.Elementos(0, QStringLiteral("Importe"));
  EXPECT_NEAR(e[5]->rect.left(), e[2]->rect.left(), 0.01);
  EXPECT_GT(e[5]->rect.top(), e[2]->rect.top());
  // Position 6 is 2 × 3 + 0, so it falls in the third row, first column, under position 0.
  // Coordinates are compared with a small tolerance, being floating-point values.
  EXPECT_NEAR(e[6]->rect.left(), e[0]->rect.left(), 0.01);  // the copy begins the next row
}
