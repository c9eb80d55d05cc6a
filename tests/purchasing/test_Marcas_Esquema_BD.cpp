// The tables the brand card, the supplement card and the lens range's price editor write, as the
// program's account reaches them.
#include <gtest/gtest.h>

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "tests/support/BaseDatosPrueba.h"

namespace {

class MarcasEsquema : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString(); }
  // Reads the column names from Firebird's catalogue. Unquoted names are stored in upper case, so
  // tabla must be given that way. A table that does not exist yields an empty set, which then
  // fails as having every column missing. TRIM removes the padding of the fixed-length system
  // names.
  QSet<QString> Columnas(const QString& tabla) {
    QSqlQuery q = bd.Ejecutar("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?",
                              {tabla});
    QSet<QString> r;
    while (q.next()) r << q.value(0).toString();
    return r;
  }
  TBaseDatosPrueba bd;
};

// The cases are filled by position, so the order of these fields must match the brace lists in the
// test.
struct CasoTabla {
  const char* tabla;
  bool exacta;  // the table holds these columns and no other
  QStringList columnas;
};

TEST_F(MarcasEsquema, LasTablasTienenSusColumnas) {
  const QList<CasoTabla> casos = {
      {"PR_MARCAS", false,
       {"ID", "ID_EMPRESA", "MAR_PRV_ID", "MAR_PRG_ID", "MAR_PRS_ID", "MAR_MARCA", "MAR_DTO_COMPRA", "MAR_PVC_FIJO",
        "MAR_MARGEN_COMERCIAL", "MAR_PVP_FIJO", "MAR_COMISION", "MAR_DTO_VTA_1", "MAR_DTO_VTA_2", "MAR_DTO_VTA_3",
        "MAR_COMENTARIOS", "MAR_REF_FABRICANTE", "MAR_OCULTO", "MAR_CRIS_PCM_ID", "MAR_CRIS_PGE_ID",
        "MAR_CRIS_PMA_ID", "MAR_CRIS_INDICE", "MAR_CRIS_ABBE", "MAR_CRIS_DENSIDAD", "MAR_CRIS_CIL_DESDE",
        "MAR_CRIS_CIL_HASTA", "MAR_CRIS_ESF_DESDE", "MAR_CRIS_ESF_HASTA", "MAR_LIBRE_1", "MAR_LIBRE_2",
        "MAR_LIBRE_3", "MAR_CRIS_CODIGO"}},
      {"PR_MAR_PRV_ALTERNATIVO", true, {"MPA_ID", "MPA_MAR_ID", "MPA_PRV_ID", "MPA_DTO_COMPRA", "MPA_PVC_FIJO"}},
      {"PR_CRIS_SUPLEMENTOS", true,
       {"SUP_ID", "SUP_PRV_ID", "SUP_SUPLEMENTO", "SUP_DESCRIPCION", "SUP_SUT_ID", "SUP_PVO", "SUP_PVP",
        "SUP_PORCENTAJE", "SUP_CIL_DESDE", "SUP_CIL_HASTA", "SUP_LIBRE_1", "SUP_LIBRE_2", "SUP_LIBRE_3"}},
      {"PR_CRIS_TARIFA", true,
       {"TAR_ID", "TAR_MAR_ID", "TAR_DIA_DESDE", "TAR_DIA_HASTA", "TAR_RAN_ID", "TAR_CIL_DESDE", "TAR_CIL_HASTA",
        "TAR_ESF_DESDE", "TAR_ESF_HASTA", "TAR_ADI_DESDE", "TAR_ADI_HASTA", "TAR_PVO", "TAR_PVP", "TAR_IVA",
        "TAR_GRUPO", "TAR_GRUPO_COL", "TAR_GRUPO_FILA"}},
      {"PR_CRIS_SUP_X_MAR", true, {"SXP_ID", "SXP_MAR_ID", "SXP_SUP_ID", "SXP_PVO", "SXP_PVP", "SXP_PORCENTAJE"}},
  };
  for (const CasoTabla& c : casos) {
    const QSet<QString> hay = Columnas(QString::fromLatin1(c.tabla));
    // As sets, the order in which columns are listed does not matter.
    const QSet<QString> pedidas(c.columnas.begin(), c.columnas.end());
    // Passes when every requested column is present, whatever else the table has. The difference
    // pedidas - hay puts just the missing names in the message.
    EXPECT_TRUE(hay.contains(pedidas)) << c.tabla << " le faltan: "
                                       << QStringList((pedidas - hay).values()).join(' ').toStdString();
    if (c.exacta) {
      // The opposite difference names the extra columns: with A, B and C in the table and A and B
      // requested, it prints C. Being an EXPECT, it lets the remaining tables be checked too.
      EXPECT_EQ(hay, pedidas) << c.tabla << " de más: " << QStringList((hay - pedidas).values()).join(' ').toStdString();
    }
  }
}

TEST_F(MarcasEsquema, LaCuentaDelProgramaGeneraClavesYEscribeLasFilas) {
  // On an empty table MIN gives null, which converts to 0, so the assert below stops the test
  // before any row needs a supplier.
  const qint64 prv = bd.Valor("SELECT MIN(ID) FROM PR_PROVEEDORES").toLongLong();
  ASSERT_GT(prv, 0);
  qint64 anterior = 0;
  for (const char* p : {"PR_CRIS_SUPLEMENTOS_AutoInc", "PR_CRIS_TARIFA_AutoInc", "PR_CRIS_SUP_X_MAR_AutoInc",
                        "PR_MARCAS_AutoInc", "PR_MAR_PRV_ALTERNATIVO_AutoInc"}) {
    const QString sql = QStringLiteral("EXECUTE PROCEDURE %1").arg(QString::fromLatin1(p));
    // The declarators are evaluated from left to right, so a is the earlier key: 41 must be
    // followed by 42. Null results would read as 0 twice and fail the comparison.
    const qint64 a = bd.Valor(sql).toLongLong(), b = bd.Valor(sql).toLongLong();
    EXPECT_EQ(b, a + 1) << p;
    anterior = b;
  }
  EXPECT_GT(anterior, 0);
  // Brand 9001 and supplement 9002 go in first because the price, supplement and alternative
  // supplier rows below refer to them by these fixed IDs.
  bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (9001, ?, 2, 'Gama')", {prv});
  bd.Ejecutar("INSERT INTO PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_PRV_ID, SUP_SUPLEMENTO) VALUES (9002, ?, 'AR')", {prv});
  bd.Ejecutar("INSERT INTO PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_ESF_DESDE, TAR_ESF_HASTA, TAR_PVO, TAR_PVP) "
              "VALUES (9003, 9001, 0, 2, 10.1234, 20)");
  // The same brand and supplement pair is inserted again as 9009 at the end, under a different
  // key.
  bd.Ejecutar("INSERT INTO PR_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_SUP_ID) VALUES (9004, 9001, 9002)");
  bd.Ejecutar("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID, MPA_DTO_COMPRA, MPA_PVC_FIJO) "
              "VALUES (9005, 9001, ?, 12.5, 33.3333)",
              {prv});
  // Compared as text to see all four decimals: a column keeping two would give 33.33.
  EXPECT_EQ(bd.Valor("SELECT MPA_PVC_FIJO FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_ID = 9005").toString(),
            QStringLiteral("33.3333"));
  // a new alternative row starts with no discount and no fixed price
  bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (9006, ?, 2, 'Otra')", {prv});
  // Uses brand 9006 because 9001 already has a row for this supplier, and that pair may not
  // repeat.
  bd.Ejecutar("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) VALUES (9007, 9006, ?)", {prv});
  EXPECT_EQ(bd.Valor("SELECT MPA_DTO_COMPRA + MPA_PVC_FIJO FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_ID = 9007").toInt(),
            0);

  // the same supplier twice on one brand is refused by the table too
  QSqlQuery q(bd.Conexion());
  // The key 9008 is new, so what repeats is the pair of brand 9001 and supplier prv, already held
  // by row 9005. A separate query lets the test read the result of exec() itself, since failure is
  // what it expects here.
  q.prepare("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) VALUES (9008, 9001, ?)");
  q.addBindValue(prv);
  EXPECT_FALSE(q.exec());
  // a supplement may be listed twice on a brand: the distributed price lists fill that table too
  bd.Ejecutar("INSERT INTO PR_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_SUP_ID) VALUES (9009, 9001, 9002)");
}

}  // namespace
