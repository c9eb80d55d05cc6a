/*
 * Checks how a SQL script goes from raw bytes to separate statements. Decodificar turns the bytes
 * into text using the character set the script declares, Dividir cuts that text into statements
 * with their type and starting line, and Ejecutar refuses a script that cannot be divided. Errors
 * come back through a QString that names the script, when given, and the line where there is one.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>

#include "frame/data/ScriptSQL.h"

TEST(ScriptSQL, SplitsOnTerminatorsCommentsAndQuotes) {
  const QString script =
      "/* header; with a semicolon */\n"
      "CREATE TABLE A (X VARCHAR(10));\n"
      "INSERT INTO A VALUES ('it''s; fine');\n"
      "COMMIT;\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P RETURNS (N INTEGER) AS\n"
      "BEGIN\n"
      "  N = 1; -- inner ; stays\n"
      "END^\n"
      "SET TERM ; ^\n"
      "set sql dialect 3;\n"
      "commit work;\n";
  const auto s = TScriptSQL::Dividir(script);
  // The header comment, both SET TERM lines and the dialect line produce no entry, which leaves
  // the table, the insert, two commits and the procedure.
  ASSERT_EQ(s.size(), 5);
  EXPECT_EQ(s[0].texto, "CREATE TABLE A (X VARCHAR(10))");
  EXPECT_EQ(s[0].linea, 2);
  EXPECT_EQ(s[1].texto, "INSERT INTO A VALUES ('it''s; fine')");
  EXPECT_EQ(s[2].tipo, TSentenciaSQL::Tipo::Commit);
  EXPECT_TRUE(s[3].texto.startsWith("CREATE PROCEDURE P"));
  // While "^" is the terminator, a semicolon is ordinary text and the procedure body stays in one
  // piece.
  EXPECT_TRUE(s[3].texto.contains("N = 1;"));
  EXPECT_TRUE(s[3].texto.endsWith("END"));
  EXPECT_EQ(s[3].linea, 6);
  // Commit is recognised in lower case and with the optional WORK.
  EXPECT_EQ(s[4].tipo, TSentenciaSQL::Tipo::Commit);
}

TEST(ScriptSQL, UnclosedCommentIsAnErrorNamingItsLineAndNothingRuns) {
  const QString script =
      "CREATE TABLE A (X INTEGER);\n"
      "\n"
      "/* the rest was meant to run\n"
      "INSERT INTO A VALUES (1);\n";
  QString error;
  const auto s = TScriptSQL::Dividir(script, &error);
  EXPECT_EQ(error, QString::fromUtf8("línea 3: el comentario \"/*\" no se cierra"));
  // The statement before the open comment is still returned, so a caller has to look at the error
  // and not just at the list.
  ASSERT_EQ(s.size(), 1);
  // Refused before any statement reaches the connection (an invalid one would fail otherwise).
  error.clear();
  // A default-constructed QSqlDatabase cannot run anything, so an error about the comment shows
  // that the division came first.
  EXPECT_FALSE(TScriptSQL::Ejecutar(QSqlDatabase(), script, &error, "x.sql"));
  EXPECT_EQ(error, QString::fromUtf8("x.sql, línea 3: el comentario \"/*\" no se cierra"));

  // The error still holds the previous message here; a successful division has to empty it.
  EXPECT_TRUE(TScriptSQL::Dividir("SELECT 1 FROM RDB$DATABASE; /* closed */", &error).size() == 1);
  EXPECT_TRUE(error.isEmpty());
}

TEST(ScriptSQL, ScriptIsReadInTheCharacterSetItDeclaresOrRefused) {
  struct Caso {
    QByteArray bytes;
    const char* texto;  // nullptr: refused
    const char* error;
  };
  // A declaration stays in the decoded text, while a UTF-8 byte order mark is dropped. Invalid
  // bytes are reported with their line; an unknown character set has none to report.
  const Caso casos[] = {
      {"INSERT INTO A VALUES ('ni\xC3\xB1o');", "INSERT INTO A VALUES ('niño');", nullptr},  // UTF-8 by default
      {"\xEF\xBB\xBFINSERT INTO A VALUES ('ni\xC3\xB1o');", "INSERT INTO A VALUES ('niño');", nullptr},
      {"SET NAMES ISO8859_1;\nINSERT INTO A VALUES ('ni\xF1o');", "SET NAMES ISO8859_1;\nINSERT INTO A VALUES ('niño');", nullptr},
      {"-- charset: WIN1252\nINSERT INTO A VALUES ('\x80');", "-- charset: WIN1252\nINSERT INTO A VALUES ('€');", nullptr},
      {"set names utf8;\nINSERT INTO A VALUES ('ni\xC3\xB1o');", "set names utf8;\nINSERT INTO A VALUES ('niño');", nullptr},
      {"CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES ('ni\xF1o');", nullptr, "s.sql, línea 2: el texto no es UTF-8 válido"},
      {"SET NAMES ASCII;\nINSERT INTO A VALUES ('ni\xC3\xB1o');", nullptr, "s.sql, línea 2: el texto no es ASCII válido"},
      {"SET NAMES KOI8R;\nSELECT 1 FROM RDB$DATABASE;", nullptr,
       "s.sql, el script declara el juego de caracteres \"KOI8R\", que no se puede leer"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bytes.toStdString());
    QString error;
    const auto texto = TScriptSQL::Decodificar(c.bytes, &error, "s.sql");
    if (c.texto) {
      ASSERT_TRUE(texto.has_value()) << error.toStdString();
      EXPECT_EQ(*texto, QString::fromUtf8(c.texto));
    } else {
      EXPECT_FALSE(texto.has_value());
      EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
  }
}
