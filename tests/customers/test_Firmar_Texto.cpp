// The consent text filled in: small RTF texts read as the window reads them, the merge fields
// applied, and the text and formats read back from the document.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "customers/Firmar_Texto.h"
#include "rtf/Rtf.h"

namespace {

// Each pair ties a placeholder to the column that fills it. DATE is missing on purpose, since its
// value is the date passed as an argument and not a column.
const std::vector<TCampoConsentimiento> kCampos = {
    {"NOMBRE", "CLI_NOMBRE"},
    {"REPRESENTANTE_LEGAL", "CLI_LOPD_REPRESENTANTE_LEGAL"},
    {"REPRESENTANTE_NIF", "CLI_LOPD_REPRESENTANTE_NIF"},
    {"TITULAR", "EMP_LOPD_TITULAR"},
    {"FIRMADO", "CLI_LOPD_FECHA_FIRMA"},
    {"CUENTA", "NO_ES_COLUMNA"},  // a column the row does not have
};

// Reads the RTF, fills it in and returns the plain text. The read is checked with EXPECT because
// the fatal ASSERT macros cannot be used in a function that returns a value.
QString Compuesto(const QByteArray& rtf, const QHash<QString, QVariant>& valores, const QDate& fecha = QDate(2026, 3, 9)) {
  QTextDocument doc;
  EXPECT_TRUE(Rtf::Leer(rtf, doc));
  ComponerConsentimiento(doc, kCampos, valores, fecha);
  return doc.toPlainText();
}

// Builds a row whose representative is chosen by the caller. Both a null value and an empty string
// count as having none; the first case of the table uses one of each.
QHash<QString, QVariant> Fila(const QVariant& representante, const QVariant& nif) {
  return {{"CLI_NOMBRE", QString::fromUtf8("Núria")},
          {"CLI_LOPD_REPRESENTANTE_LEGAL", representante},
          {"CLI_LOPD_REPRESENTANTE_NIF", nif},
          {"EMP_LOPD_TITULAR", QStringLiteral("Ópticas Vall SL")},
          {"CLI_LOPD_FECHA_FIRMA", QDateTime(QDate(2025, 12, 1), QTime(0, 0))}};
}

// One row of the table: the template, the values of the row and the plain text expected, with a
// name that is printed when it fails.
struct Caso {
  const char* nombre;
  QByteArray rtf;
  QHash<QString, QVariant> valores;
  QString esperado;
};

// The last case guards against searching inside text just inserted: with the value "[NOMBRE]x", a
// search that resumed at the start of the value would find the placeholder again and never end.
// Resuming after it fills the two places once each.
TEST(ComponerConsentimiento, FillsTheFieldsAsTheTableSays) {
  // The blank lines differ in length: 34 underscores for the name of the representative and 15 for
  // the tax id.
  const QString guiones15(15, '_'), guiones34(34, '_');
  const Caso casos[] = {
      {"without a representative: lines to write by hand",
       "{\\rtf1\\ansi {\\b Yo}, [NOMBRE], repr. [REPRESENTANTE_LEGAL] NIF [REPRESENTANTE_NIF].\\par}",
       Fila(QVariant(), QString()), QString::fromUtf8("Yo, Núria, repr. ") + guiones34 + " NIF " + guiones15 + "."},
      {"with a representative: his name and tax id",
       "{\\rtf1\\ansi [NOMBRE], repr. [REPRESENTANTE_LEGAL] NIF [REPRESENTANTE_NIF].\\par}",
       Fila(QStringLiteral("Jordi Puig"), QStringLiteral("12345678Z")),
       QString::fromUtf8("Núria, repr. Jordi Puig NIF 12345678Z.")},
      {"a placeholder whose column is not in the row stays with its brackets",
       "{\\rtf1\\ansi [CUENTA] y [OTRO] de [TITULAR]\\par}", Fila(QVariant(), QVariant()),
       QString::fromUtf8("[CUENTA] y [OTRO] de Ópticas Vall SL")},
      {"every occurrence of a field, the DATE only in the first place",
       "{\\rtf1\\ansi [NOMBRE] [DATE] [NOMBRE] [DATE]\\par}", Fila(QVariant(), QVariant()),
       QString::fromUtf8("Núria 09/03/2026 Núria [DATE]")},
      {"a date column as dd/mm/yyyy", "{\\rtf1\\ansi Firmado el [FIRMADO]\\par}", Fila(QVariant(), QVariant()),
       QStringLiteral("Firmado el 01/12/2025")},
      {"a value holding its own placeholder is not replaced again", "{\\rtf1\\ansi [NOMBRE]-[NOMBRE]\\par}",
       {{"CLI_NOMBRE", QStringLiteral("[NOMBRE]x")}}, QStringLiteral("[NOMBRE]x-[NOMBRE]x")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Compared as standard strings so that a failure prints readable text.
    EXPECT_EQ(Compuesto(c.rtf, c.valores).toStdString(), c.esperado.toStdString());
  }
}

// The value takes the placeholder's character format: a bold placeholder gives a bold value, the
// text around it keeps its own.
TEST(ComponerConsentimiento, TheValueTakesThePlaceholdersFormat) {
  QTextDocument doc;
  ASSERT_TRUE(Rtf::Leer("{\\rtf1\\ansi Cliente: {\\b [NOMBRE]} fin.\\par}", doc));
  ComponerConsentimiento(doc, kCampos, Fila(QVariant(), QVariant()), QDate(2026, 3, 9));
  ASSERT_EQ(doc.toPlainText(), QString::fromUtf8("Cliente: Núria fin."));
  // A cursor reports the format of the character before it, so asking about the character at pos
  // means placing the cursor at pos + 1.
  auto negrita = [&](int pos) {
    QTextCursor c(&doc);
    c.setPosition(pos + 1);
    return c.charFormat().fontWeight() >= QFont::Bold;
  };
  const int inicio = doc.toPlainText().indexOf(QString::fromUtf8("Núria"));
  // The value has five letters and starts at position 9, after "Cliente: ". Each letter is
  // checked, as a format applied only to the first would still look right at the start.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(negrita(inicio + i)) << i;
  EXPECT_FALSE(negrita(0));
  // Position 9 + 6 = 15 is the f of "fin", past the value and the space after it.
  EXPECT_FALSE(negrita(inicio + 6));  // " fin."
}

// A placeholder inside a table cell and in a numbered clause is found as well.
TEST(ComponerConsentimiento, PlaceholdersInTablesAndListsAreFilled) {
  // The table's second cell holds one placeholder and the numbered clause after the table holds
  // another, so both lie outside ordinary paragraphs.
  const QByteArray rtf =
      "{\\rtf1\\ansi{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
      "\\trowd\\cellx3000\\cellx6000 Titular\\cell [TITULAR]\\cell\\row\\pard"
      "\\ls1\\ilvl0 Cl\\'e1usula de [NOMBRE]\\par}";
  QTextDocument doc;
  ASSERT_TRUE(Rtf::Leer(rtf, doc));
  ComponerConsentimiento(doc, kCampos, Fila(QVariant(), QVariant()), QDate(2026, 3, 9));
  const QString t = doc.toPlainText();
  EXPECT_TRUE(t.contains(QString::fromUtf8("Ópticas Vall SL"))) << t.toStdString();
  EXPECT_TRUE(t.contains(QString::fromUtf8("Cláusula de Núria"))) << t.toStdString();
  // The template has no other brackets, so a single one left over means that a placeholder was
  // missed.
  EXPECT_FALSE(t.contains('[')) << t.toStdString();
}

}  // namespace
