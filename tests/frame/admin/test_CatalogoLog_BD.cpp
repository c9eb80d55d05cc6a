// The log catalogue against the tables it names: every table number a card or list carries has
// its row, its key and soft-delete columns exist and the table is logged, so that its history
// and reactivation work.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "tests/support/BaseDatosPrueba.h"

namespace {

int Columnas(TBaseDatosPrueba& bd, const QString& tabla, const QString& columna) {
  return bd.Valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE TRIM(RDB$RELATION_NAME) = ? AND TRIM(RDB$FIELD_NAME) = ?",
                  {tabla, columna})
      .toInt();
}

int Disparadores(TBaseDatosPrueba& bd, int lta) {
  return bd.Valor("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE TRIM(RDB$TRIGGER_NAME) = ?", {QStringLiteral("LO_LOG_%1").arg(lta)})
      .toInt();
}

}  // namespace

TEST(CatalogoLog, EveryNumberTheWindowsCarryHasARowWithExistingColumns) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  // The TablaHistorico of the cards and lists built so far.
  // 31: the banks, opened from the change browser.
  for (int tabla : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 21, 27, 31, 40, 41, 51, 56, 57, 58}) {
    EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM LO_TAULES T JOIN RDB$RELATIONS R ON TRIM(R.RDB$RELATION_NAME) = TRIM(T.LTA_TAULA) "
                       "WHERE T.LTA_ID = ?",
                       {tabla})
                  .toInt(),
              1)
        << tabla << " has no row naming an existing table";
    EXPECT_EQ(Disparadores(bd, tabla), 1) << tabla << " is not logged";
  }
}

TEST(CatalogoLog, EveryRowOfAnExistingTableNamesItsKeyAndIsLogged) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida());
  QSqlQuery q = bd.Ejecutar("SELECT LTA_ID, TRIM(LTA_TAULA), TRIM(LTA_CAMP_ID), TRIM(LTA_CAMP_OCULTO), TRIM(LTA_FILA_EDICIO) "
                            "FROM LO_TAULES ORDER BY LTA_ID");
  int existentes = 0;
  while (q.next()) {
    const int lta = q.value(0).toInt();
    const QString tabla = q.value(1).toString(), clave = q.value(2).toString(), oculto = q.value(3).toString(),
                  edicion = q.value(4).toString();
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(lta).arg(tabla).toStdString());
    if (bd.Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE TRIM(RDB$RELATION_NAME) = ?", {tabla}).toInt() == 0) {
      // A table not built yet keeps its row and gets no trigger.
      EXPECT_EQ(Disparadores(bd, lta), 0);
      continue;
    }
    ++existentes;
    EXPECT_EQ(Columnas(bd, tabla, clave), 1) << "key column " << clave.toStdString();
    if (!oculto.isEmpty()) {
      EXPECT_EQ(Columnas(bd, tabla, oculto), 1) << "soft-delete column " << oculto.toStdString();
    }
    // The card's key is the logged key itself unless a query finds it.
    if (!edicion.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
      EXPECT_EQ(edicion.toUpper().toStdString(), clave.toUpper().toStdString());
    }
    EXPECT_EQ(Disparadores(bd, lta), 1) << "not logged";
  }
  EXPECT_GE(existentes, 14);
}
