// The log catalogue against the tables it names: every table number a card or list carries has
// its row, its key and soft-delete columns exist and the table is logged, so that its history
// and reactivation work.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "tests/support/BaseDatosPrueba.h"

TEST(CatalogoLog, EveryNumberTheWindowsCarryHasARowWithExistingColumns) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  // The TablaHistorico of the cards and lists built so far.
  for (int tabla : {6, 12, 14, 40, 57, 58})
    EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM LO_TAULES WHERE LTA_ID = ?", {tabla}).toInt(), 1) << tabla;
  QSqlQuery q = bd.Ejecutar("SELECT LTA_ID, TRIM(LTA_TAULA), TRIM(LTA_CAMP_ID), TRIM(LTA_CAMP_OCULTO) FROM LO_TAULES "
                            "WHERE LTA_ID IN (6, 12, 14, 40, 57, 58)");
  int filas = 0;
  while (q.next()) {
    ++filas;
    const QString tabla = q.value(1).toString();
    for (int c : {2, 3}) {
      if (q.value(c).isNull() || q.value(c).toString().isEmpty()) continue;
      EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE TRIM(RDB$RELATION_NAME) = ? AND TRIM(RDB$FIELD_NAME) = ?",
                         {tabla, q.value(c).toString()})
                    .toInt(),
                1)
          << q.value(0).toInt() << " " << tabla.toStdString() << "." << q.value(c).toString().toStdString();
    }
    EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE TRIM(RDB$TRIGGER_NAME) = ?",
                       {QStringLiteral("LO_LOG_%1").arg(q.value(0).toInt())})
                  .toInt(),
              1)
        << tabla.toStdString() << " is not logged";
  }
  EXPECT_EQ(filas, 6);
}
