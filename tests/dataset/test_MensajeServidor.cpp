// What the user reads of a database error: an exception's own sentence without the engine's
// decoration around it; any other error as the server gave it.
#include <gtest/gtest.h>

#include <QSqlError>

#include "dataset/DataSetTypes.h"

TEST(MensajeServidor, ExceptionTextWithoutTheEnginesDecoration) {
  struct Caso {
    const char* servidor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"exception 12 - VTA_BORRAR_CERRADA - El Presupuesto está Cerrado. - At procedure 'VTA_BORRAR' line: 9, col: 5",
       "El Presupuesto está Cerrado."},
      {"exception 3\nFAC_SIN_SERIE\nNo hay serie para esta Óptica.\nAt procedure 'FAC_ELEGIRSERIE' line: 4, col: 3",
       "No hay serie para esta Óptica."},
      // The user's sentence may hold dashes of its own.
      {"exception 7 - TAR_EN_USO - No se puede eliminar: está asignada a A - B. - At trigger 'TAR_BD' line: 2, col: 1",
       "No se puede eliminar: está asignada a A - B."},
      {"exception 8 - CX_FECHA_CERRADA - Esta fecha ya está Cerrada", "Esta fecha ya está Cerrada"},
      {"exception 9 - LO_NO_REACTIVABLE - Esta ficha no se puede reactivar - At block line: 3, col: 7",
       "Esta ficha no se puede reactivar"},
      // Anything else stays as the server wrote it.
      {"violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"X\"",
       "violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"X\""},
      {"Dynamic SQL Error - SQL error code = -204 - Table unknown - NO_EXISTE",
       "Dynamic SQL Error - SQL error code = -204 - Table unknown - NO_EXISTE"},
  };
  for (const Caso& c : casos) {
    const QSqlError e(QStringLiteral("Unable to execute query"), QString::fromUtf8(c.servidor), QSqlError::StatementError);
    EXPECT_EQ(MensajeServidor(e), QString::fromUtf8(c.esperado)) << c.servidor;
  }
  // Without a database text, the driver's.
  EXPECT_EQ(MensajeServidor(QSqlError(QStringLiteral("Could not connect"), QString(), QSqlError::ConnectionError)),
            QStringLiteral("Could not connect"));
}
