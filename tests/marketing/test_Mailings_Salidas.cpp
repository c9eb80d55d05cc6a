// The positions left blank before a mailing's first label (two across) or card (three across).
#include <gtest/gtest.h>

#include "marketing/Mailings_Salidas.h"

using namespace Mailings;

TEST(MailingsSalidas, BlankPositionsBeforeTheFirstLabelOrCard) {
  struct Caso {
    const char* porque;
    int fila, columna, etiquetas, carnets;
  } casos[] = {
      {"the first position: none", 1, 1, 0, 0},
      {"labels row 3 column 2", 3, 2, 5, 7},
      {"cards row 2 column 3", 2, 3, 4, 5},
      {"first row, last card", 1, 3, 2, 2},
      {"a position below 1 counts as 1", 0, -2, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(EtiquetasEnBlanco(c.fila, c.columna), c.etiquetas);
    EXPECT_EQ(CarnetsEnBlanco(c.fila, c.columna), c.carnets);
  }
}
