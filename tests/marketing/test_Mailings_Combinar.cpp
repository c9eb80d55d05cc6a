// The merge of a letter's fields for one recipient: a table of letters and values, then the format
// the values take, checked on the document and on its RTF written out and read back.
#include <gtest/gtest.h>

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "marketing/Mailings_Combinar.h"
#include "rtf/Rtf.h"

using namespace Mailings;

namespace {

// Pairs the name written between brackets in a letter with the column that supplies its value. The
// two next-visit months are turned into month names, while the birth month is here to show that
// other months are not.
const std::vector<TCampoCarta> kCampos = {
    {"Nombre", "CLI_NOMBRE"},
    {"Apellidos", "CLI_APELLIDOS"},
    {"Mes Próxima Visita Optometría", "OPT_PROXIMA_VISITA_MES"},
    {"Mes Próxima Visita Queratometría", "QUE_PROXIMA_VISITA_MES"},
    {"Mes Nacimiento", "CLI_FECHA_NAC_MES"},
};

// Merges one plain-text letter with one row of values. A column missing from the row yields an
// invalid QVariant, the same as a null.
QString Combinar(const QString& carta, const QHash<QString, QVariant>& fila) {
  QTextDocument doc;
  doc.setPlainText(carta);
  CombinarCarta(doc, kCampos, [&](const QString& c) { return fila.value(c); });
  return doc.toPlainText();
}

struct TCaso {
  const char* nombre;
  QString carta;
  QHash<QString, QVariant> fila;
  QString esperado;
};

// Each case is a letter, a row and the text expected from them. Inserted values are not searched
// again, so a name containing "[Nombre]" appears once as it is instead of being replaced without
// end. A bracket that is never closed, or a name not in kCampos, stays in the text.
TEST(MailingsCombinar, TheLettersOfTheTable) {
  const QVariant nulo;
  const std::vector<TCaso> casos = {
      {"any case, twice", "Hola [nombre], [NOMBRE].", {{"CLI_NOMBRE", "Ana"}}, "Hola Ana, Ana."},
      {"next visit month by name", "En [Mes Próxima Visita Optometría]", {{"OPT_PROXIMA_VISITA_MES", "3"}}, "En Marzo"},
      {"keratometry month too", "[mes próxima visita queratometría]", {{"QUE_PROXIMA_VISITA_MES", "12"}}, "Diciembre"},
      {"no optometry: empty", "En [Mes Próxima Visita Optometría].", {{"OPT_PROXIMA_VISITA_MES", nulo}}, "En ."},
      {"a month that is not a number", "[Mes Próxima Visita Optometría]", {{"OPT_PROXIMA_VISITA_MES", "x"}}, ""},
      {"other months stay numbers", "[Mes Nacimiento]", {{"CLI_FECHA_NAC_MES", "3"}}, "3"},
      {"a value holding its placeholder goes in once", "[Nombre]!", {{"CLI_NOMBRE", "[Nombre] y [nombre]"}},
       "[Nombre] y [nombre]!"},
      {"unknown placeholders stay", "[Descuento] [Nombre", {{"CLI_NOMBRE", "Ana"}}, "[Descuento] [Nombre"},
      {"a null value is empty", "[Nombre] [Apellidos]", {{"CLI_NOMBRE", "Ana"}, {"CLI_APELLIDOS", nulo}}, "Ana "},
      {"across lines", "[Nombre]\n[Apellidos]", {{"CLI_NOMBRE", "Ana"}, {"CLI_APELLIDOS", "Pérez"}}, "Ana\nPérez"},
  };
  // The case name is printed on failure, since every case goes through this one line.
  for (const TCaso& c : casos) EXPECT_EQ(Combinar(c.carta, c.fila), c.esperado) << c.nombre;
}

// "Estimada [Nombre]:" with the placeholder in bold red 14-point, the rest plain.
void CartaConFormato(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertText(QStringLiteral("Estimada "), QTextCharFormat());
  QTextCharFormat campo;
  campo.setFontWeight(QFont::Bold);
  campo.setForeground(QColor(0xFF, 0, 0));
  campo.setFontPointSize(14);
  c.insertText(QStringLiteral("[Nombre]"), campo);
  // The plain format is passed explicitly. Without it the text would carry on in the bold red of
  // the placeholder just inserted.
  c.insertText(QStringLiteral(": su cita es en [Mes Próxima Visita Optometría]."), QTextCharFormat());
}

// The format of the character at `pos`.
QTextCharFormat FormatoEn(const QTextDocument& doc, int pos) {
  // QTextCursor needs a non-const document, though nothing is changed here.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  // charFormat() describes the character before the cursor, so the cursor goes one past pos.
  c.setPosition(pos + 1);
  return c.charFormat();
}

void ComprobarFormatos(const QTextDocument& doc, const char* donde) {
  const QString texto = doc.toPlainText();
  ASSERT_EQ(texto, "Estimada María José: su cita es en Marzo.") << donde;
  // "Estimada " takes positions 0 to 8, so the value starts at 9 and its ten characters, space
  // included, end at 18. Positions 8 and 19 are then the plain neighbours checked below.
  const int valor = int(texto.indexOf("María José"));
  for (int i = valor; i < valor + 10; ++i) {
    const QTextCharFormat f = FormatoEn(doc, i);
    EXPECT_EQ(f.fontWeight(), QFont::Bold) << donde << " at " << i;
    EXPECT_EQ(f.foreground().color(), QColor(0xFF, 0, 0)) << donde;
    EXPECT_EQ(f.fontPointSize(), 14) << donde;
  }
  EXPECT_NE(FormatoEn(doc, valor - 1).fontWeight(), QFont::Bold) << donde << ": the text before stays plain";
  EXPECT_NE(FormatoEn(doc, valor + 10).fontWeight(), QFont::Bold) << donde << ": the text after stays plain";
  // The second value replaced a plain placeholder, so it must not pick up the bold of the first.
  EXPECT_NE(FormatoEn(doc, int(texto.indexOf("Marzo"))).fontWeight(), QFont::Bold) << donde;
}

// The letter is merged after one trip through RTF, so the placeholders are found in a document
// built by the reader. The result makes a second trip, to show that the formats of the merged
// values survive being written.
TEST(MailingsCombinar, TheValueTakesThePlaceholdersFormatAlsoInTheRtf) {
  QTextDocument doc;
  CartaConFormato(doc);
  // The letter as stored, read back, merged.
  QTextDocument leida;
  ASSERT_TRUE(Rtf::Leer(Rtf::Escribir(doc), leida));
  const QHash<QString, QVariant> fila{{"CLI_NOMBRE", "María José"}, {"OPT_PROXIMA_VISITA_MES", "3"}};
  CombinarCarta(leida, kCampos, [&](const QString& c) { return fila.value(c); });
  ComprobarFormatos(leida, "merged");
  QTextDocument releida;
  ASSERT_TRUE(Rtf::Leer(Rtf::Escribir(leida), releida));
  ComprobarFormatos(releida, "written out and read back");
}

TEST(MailingsCombinar, FieldsWithoutAColumnAreNamedOnce) {
  // "cli_nombre" is accepted in lower case, so the comparison ignores case. "Descuento" is listed
  // twice but reported once, while "Dto" is reported too, because the result holds field names and
  // not columns.
  const std::vector<TCampoCarta> campos = {{"Nombre", "cli_nombre"}, {"Descuento", "CLI_DESCUENTO"}, {"Dto", "CLI_DESCUENTO"},
                                           {"Descuento", "CLI_DESCUENTO"}};
  EXPECT_EQ(CamposSinColumna(campos, ColumnasDatosCarta()), (QStringList{"Descuento", "Dto"}));
}

}  // namespace
