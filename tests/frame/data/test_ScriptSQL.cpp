#include <gtest/gtest.h>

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
  ASSERT_EQ(s.size(), 5);
  EXPECT_EQ(s[0].texto, "CREATE TABLE A (X VARCHAR(10))");
  EXPECT_EQ(s[0].linea, 2);
  EXPECT_EQ(s[1].texto, "INSERT INTO A VALUES ('it''s; fine')");
  EXPECT_EQ(s[2].tipo, TSentenciaSQL::Tipo::Commit);
  EXPECT_TRUE(s[3].texto.startsWith("CREATE PROCEDURE P"));
  EXPECT_TRUE(s[3].texto.contains("N = 1;"));
  EXPECT_TRUE(s[3].texto.endsWith("END"));
  EXPECT_EQ(s[3].linea, 6);
  EXPECT_EQ(s[4].tipo, TSentenciaSQL::Tipo::Commit);
}
