// What the database itself provides for optometry examinations: the page markers, the eye
// pressure of an examination, its pressure rows going with it, the keys and the latest
// examination of a customer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "frame/forms/Ficha.h"
#include "tests/support/BaseDatosPrueba.h"

namespace {

// gtest builds a new fixture object for a test, so a test works on its own bd member. The helpers
// insert rows under keys the test picks, which lets the expectations name them; a key must not be
// taken yet when it is inserted.
class OptometriaEsquema : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so no
    // statement runs on a database that did not open.
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    // The company and the employee are looked up, not inserted: the smallest key present serves as
    // a valid reference whatever its value.
    optica = bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    empleado = bd.Valor("SELECT MIN(ID) FROM AX_EMPLEADOS").toLongLong();
    for (qint64 c : {101, 201})
      bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE) VALUES (?, ?, 'Cliente')", {c, optica});
  }
  // fecha is a QVariant so that a test can pass an empty one and store NULL, as the undated
  // examination 1101 does. The values are bound by position and must keep the order of the column
  // list.
  void Optometria(qint64 id, qint64 cli, const QVariant& fecha) {
    bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_FECHA) VALUES (?, ?, ?, ?, ?)",
                {id, optica, cli, empleado, fecha});
  }
  void Tonometria(qint64 id, qint64 opt, const QDateTime& fecha, const QVariant& od, const QVariant& oi) {
    bd.Ejecutar("INSERT INTO CL_OPT_TONOMETRIA (OTO_ID, OTO_OPT_ID, OTO_FECHA, OTO_OD_TONOMETRIA, OTO_OI_TONOMETRIA) "
                "VALUES (?, ?, ?, ?, ?)",
                {id, opt, fecha, od, oi});
  }
  // A placeholder can stand for a value but not for a column name, so the name is spliced into the
  // text and the key is bound. Callers pass literals.
  QVariant Columna(const char* columna, qint64 id) {
    return bd.Valor(QStringLiteral("SELECT %1 FROM CL_OPTOMETRIAS WHERE ID = ?").arg(QLatin1String(columna)), {id});
  }
  // Joins the nine markers in page order, so a character's position tells the page: "101000000"
  // means OPT_PRB_ANAMNESIS and OPT_PRB_ACOMODATIVAS are set. A NULL marker would add nothing and
  // shorten the text, which fails the comparison too.
  QString Marcas(qint64 id) {
    QSqlQuery q = bd.Ejecutar(
        "SELECT OPT_PRB_ANAMNESIS, OPT_PRB_PRELIMINARES, OPT_PRB_ACOMODATIVAS, OPT_PRB_BINOCULARES, "
        "OPT_PRB_SENSORIALES, OPT_PRB_TERAPIA_VISUAL, OPT_PRB_BIOMICROSCOPIA, OPT_PRB_FONDO_OCULAR, "
        "OPT_PRB_TOPOGRAFIA_CORNEAL FROM CL_OPTOMETRIAS WHERE ID = ?",
        {id});
    // Differs from any row of digits, so a missing examination shows up as such in the failure
    // message.
    if (!q.next()) return QStringLiteral("no row");
    QString r;
    for (int i = 0; i < 9; ++i) r += q.value(i).toString();
    return r;
  }
  // Runs a statement that must fail; true when it did.
  bool Falla(const QString& sql, const QVariantList& valores = {}) {
    // The cause of the failure is not looked at, so a statement given here must be valid apart
    // from the one rule it is meant to break.
    QSqlQuery q(bd.Conexion());
    q.prepare(sql);
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    return !q.exec();
  }
  TBaseDatosPrueba bd;
  qint64 optica = 0, empleado = 0;
};

TEST_F(OptometriaEsquema, PageMarkersTellWhichPagesHoldData) {
  Optometria(11, 101, QDateTime(QDate(2025, 4, 1), QTime()));
  // New examination: a writer's own markers and the visual-therapy divisors are no data.
  bd.Ejecutar("UPDATE CL_OPTOMETRIAS SET OPT_PRB_BINOCULARES = 1, OPT_TV_ACA_LEJOS = 1, OPT_TV_ACA_CERCA = 1, "
              "OPT_FORIA_SC_LEJOS = 4, OPT_FORIA_ID_SC_LEJOS = 3 WHERE ID = 11");
  // The 1 written to OPT_PRB_BINOCULARES reads back as 0, because the markers follow the data
  // columns and not what a writer puts in them. OPT_FORIA_SC_LEJOS = 4 and OPT_FORIA_ID_SC_LEJOS =
  // 3 set no marker either.
  EXPECT_EQ(Marcas(11), "000000000");

  struct Caso {
    const char* asignacion;  // one page's column given data, on top of the previous cases
    const char* marcas;
  };
  // The order matters: the cases work on the same row, and an expected text differs from the one
  // before it in a single character. A case put in or taken out changes the texts of those after
  // it.
  const Caso casos[] = {
      {"OPT_ANAMNESIS_ALERGIA = 0", "100000000"},  // "no" is an answer
      {"OPT_FA_FL_OD = 12", "101000000"},
      {"OPT_PPC_HNL = 1", "111000000"},
      {"OPT_VM_V_CERCA_FOR_ID = 1", "111100000"},
      {"OPT_VC_FALLOS_OI = 0", "111110000"},
      {"OPT_TV_VG_EXOFORIA_BASICA = 1", "111111000"},
      {"OPT_BIOM_OBS_OI_4 = 'catarata incipiente'", "111111100"},
      {"OPT_FONDO_OD_2 = x'FFD8FF'", "111111110"},
      {"OPT_TOPOGRAFIA_OI_1 = x'FFD8FF'", "111111111"},
      // and taken away again
      {"OPT_ANAMNESIS_ALERGIA = NULL", "011111111"},
      {"OPT_FA_FL_OD = NULL", "010111111"},
      {"OPT_PPC_HNL = 0", "000111111"},
      {"OPT_TOPOGRAFIA_OI_1 = x'FFD8'", "000111110"},  // under 3 bytes is no picture
      {"OPT_BIOM_OBS_OI_4 = '   '", "000111010"},      // a blank comment is none
  };
  for (const Caso& c : casos) {
    bd.Ejecutar(QStringLiteral("UPDATE CL_OPTOMETRIAS SET %1 WHERE ID = 11").arg(QLatin1String(c.asignacion)));
    EXPECT_EQ(Marcas(11), c.marcas) << c.asignacion;
  }
  // Given on insert as well.
  bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, OPT_CLI_ID, OPT_ANAMNESIS_MOTIVO, OPT_OI_TROPIA, OPT_PRB_SENSORIALES) "
              "VALUES (21, 101, 'Cefaleas', 0, 1)");
  // OPT_OI_TROPIA = 0 sets the second marker, whereas OPT_PPC_HNL = 0 cleared it above: whether
  // zero counts as data depends on the column. The 1 given for OPT_PRB_SENSORIALES is dropped on
  // insert as it was on update.
  EXPECT_EQ(Marcas(21), "110000000");
}

TEST_F(OptometriaEsquema, EyePressureComesFromTheNewestMeasurementOfEachEye) {
  Optometria(11, 101, QDateTime(QDate(2025, 4, 1), QTime()));
  // Same customer and same date as examination 11, so that only the examination key can keep their
  // measurements apart.
  Optometria(21, 101, QDateTime(QDate(2025, 4, 1), QTime()));
  // Without a measurement the pressure is NULL, not 0.
  EXPECT_TRUE(Columna("OPT_OD_TONO", 11).isNull());
  Tonometria(31, 11, QDateTime(QDate(2025, 4, 1), QTime(10, 5)), 16, 19.5);
  Tonometria(41, 11, QDateTime(QDate(2025, 4, 1), QTime(10, 20)), 21, QVariant());  // left eye not measured
  Tonometria(51, 21, QDateTime(QDate(2025, 4, 1), QTime(11, 0)), 30, 30);
  // For the right eye 21 at 10:20 replaces 16 at 10:05. For the left eye the 10:20 row holds NULL
  // and is passed over, which leaves 19.5. The 30 taken at 11:00 is later still but belongs to
  // examination 21.
  EXPECT_DOUBLE_EQ(Columna("OPT_OD_TONO", 11).toDouble(), 21);
  EXPECT_DOUBLE_EQ(Columna("OPT_OI_TONO", 11).toDouble(), 19.5);
  // Correcting a pressure row must show in the examination without a write to CL_OPTOMETRIAS.
  bd.Ejecutar("UPDATE CL_OPT_TONOMETRIA SET OTO_OD_TONOMETRIA = 17 WHERE OTO_ID = 41");
  EXPECT_DOUBLE_EQ(Columna("OPT_OD_TONO", 11).toDouble(), 17);
  // Never written.
  EXPECT_TRUE(Falla("UPDATE CL_OPTOMETRIAS SET OPT_OD_TONO = 1 WHERE ID = 11"));
  EXPECT_DOUBLE_EQ(Columna("OPT_OD_TONO", 11).toDouble(), 17);
}

TEST_F(OptometriaEsquema, PressureRowsGoWithTheirExamination) {
  Optometria(11, 101, QDateTime(QDate(2025, 4, 1), QTime()));
  Optometria(21, 101, QDateTime(QDate(2025, 4, 2), QTime()));
  Tonometria(31, 11, QDateTime(QDate(2025, 4, 1), QTime(10, 5)), 16, 17);
  Tonometria(41, 11, QDateTime(QDate(2025, 4, 1), QTime(10, 6)), 18, 17);
  Tonometria(51, 21, QDateTime(QDate(2025, 4, 2), QTime(9, 0)), 15, 15);
  bd.Ejecutar("DELETE FROM CL_OPTOMETRIAS WHERE ID = 11");
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA WHERE OTO_OPT_ID = 11").toInt(), 0);
  // Rows 31 and 41 went with examination 11; the one left of the three is row 51 of examination
  // 21.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA").toInt(), 1);
  // A pressure row needs its examination; an examination its customer.
  EXPECT_TRUE(Falla("INSERT INTO CL_OPT_TONOMETRIA (OTO_ID, OTO_OPT_ID) VALUES (61, 11)"));
  EXPECT_TRUE(Falla("INSERT INTO CL_OPTOMETRIAS (ID, OPT_CLI_ID) VALUES (71, 999)"));
  // Examination 21 still belongs to customer 101. Deletion passes from an examination to its
  // pressure rows, but a customer who has examinations is refused.
  EXPECT_TRUE(Falla("DELETE FROM CL_CLIENTES WHERE ID = 101"));
}

TEST_F(OptometriaEsquema, KeyProceduresGiveTheNextValueAsTheirOutput) {
  for (const char* p : {"CL_OPTOMETRIAS_AutoInc", "CL_OPT_TONOMETRIA_AutoInc"}) {
    // Firebird keeps unquoted names in upper case, hence UPPER, and pads them with blanks, hence
    // TRIM. Parameter type 1 marks an output.
    EXPECT_EQ(bd.Valor("SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS "
                       "WHERE RDB$PROCEDURE_NAME = UPPER(?) AND RDB$PARAMETER_TYPE = 1",
                       {QString::fromLatin1(p)})
                  .toString(),
              "ID")
        << p;
    TProcedimientoClave clave{QString::fromLatin1(p)};
    // The first key is taken as found, since its value depends on what the database already holds;
    // what counts is that the following call gives the next one.
    const qint64 a = clave.Ejecutar(bd.NombreConexion());
    EXPECT_EQ(clave.Ejecutar(bd.NombreConexion()), a + 1) << p;
  }
}

TEST_F(OptometriaEsquema, LatestExaminationIsTheNewestDateThenTheGreatestKey) {
  // Joins the rows returned, so a second row would show up after "; " and fail the comparison, and
  // no row gives an empty text.
  auto ultima = [&](qint64 cli) {
    QSqlQuery q = bd.Ejecutar("SELECT ID, OPT_FECHA FROM CLI_UltimaOptometria(?)", {cli});
    QStringList r;
    while (q.next()) r << q.value(0).toString() + ' ' + q.value(1).toDate().toString(Qt::ISODate);
    return r.join(QStringLiteral("; ")).toStdString();
  };
  EXPECT_EQ(ultima(101), "");  // none yet
  Optometria(501, 101, QDateTime(QDate(2025, 5, 10), QTime()));
  Optometria(901, 101, QDateTime(QDate(2025, 5, 10), QTime()));  // same day, greater key
  Optometria(701, 101, QDateTime(QDate(2025, 5, 10), QTime()));
  Optometria(1001, 101, QDateTime(QDate(2024, 1, 3), QTime()));  // greater key, older
  Optometria(1101, 101, QVariant());                             // undated: oldest
  Optometria(1201, 201, QDateTime(QDate(2026, 1, 1), QTime()));  // another customer
  // 1101 has the greatest key of customer 101 but no date, and 701 was inserted after 901, so
  // neither the key alone nor the order of insertion decides.
  EXPECT_EQ(ultima(101), "901 2025-05-10");
  EXPECT_EQ(ultima(201), "1201 2026-01-01");
  // The customer card's summary shows the same date.
  EXPECT_EQ(bd.Valor("SELECT ULTIMAOPTOMETRIA FROM CLI_Resumen(101)").toDate(), QDate(2025, 5, 10));
  EXPECT_TRUE(bd.Valor("SELECT ULTIMAOPTOMETRIA FROM CLI_Resumen(999)").isNull());
}

}  // namespace
