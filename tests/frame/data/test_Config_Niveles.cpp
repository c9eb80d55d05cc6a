// The access threshold rule of the settings row's level columns.
#include <gtest/gtest.h>

#include "frame/data/Config_Row.h"
#include "frame/data/Niveles.h"

TEST(ConfigNiveles, LevelOpensAtOrAboveTheThresholdAndEmptyOpensToEveryone) {
  struct Caso {
    // The threshold keeps the type each row gives it, so the same rule is tried on an invalid
    // value, a null, integers and text.
    QVariant umbral;
    bool permite[5];  // levels 1 to 5
  };
  // Text "3" is read as the number 3, so levels 1 and 2 fail and 3 to 5 pass. Blank text counts as
  // no threshold, but "abc" is neither blank nor a number and closes the column to all but level
  // 5.
  const Caso casos[] = {
      {QVariant(), {true, true, true, true, true}},
      {QVariant(QMetaType(QMetaType::LongLong)), {true, true, true, true, true}},  // a null column value
      {QString(), {true, true, true, true, true}},
      {QString(" "), {true, true, true, true, true}},
      {0, {true, true, true, true, true}},
      {1, {true, true, true, true, true}},
      {qlonglong(2), {false, true, true, true, true}},
      {QString("3"), {false, false, true, true, true}},
      {4, {false, false, false, true, true}},
      {5, {false, false, false, false, true}},
      {6, {false, false, false, false, true}},       // the administrator always passes
      {QString("abc"), {false, false, false, false, true}},
  };
  for (const Caso& caso : casos)
    for (int nivel = 1; nivel <= 5; ++nivel)
      EXPECT_EQ(NivelPermite(caso.umbral, nivel), caso.permite[nivel - 1])
          << "threshold " << caso.umbral.toString().toStdString() << " level " << nivel;
}

TEST(ConfigNiveles, EveryLevelColumnOfTheRowIsKnownAsOne) {
  QStringList niveles;
  for (const ColumnaConfig& c : ColumnasConfig())
    if (c.tipo == TipoColumnaConfig::Nivel) niveles << QLatin1String(c.nombre);
  // List equality also compares order: a new level column must be added here at the place it holds
  // in ColumnasConfig().
  EXPECT_EQ(niveles, QStringList({"CFG_VTA_EMPLEADO_MOD_NIV_ID", "CFG_PRECIOS_COSTE_NIV_ID_ACCES",
                                  "CFG_PRODUCTOS_ALTA_NIV_ID", "CFG_PRODUCTOS_MODIFICAR_NIV_ID",
                                  "CFG_STOCK_MODIFICAR_NIV_ID", "CFG_VER_TOTALES_VENTAS_NIV_ID"}));
}
