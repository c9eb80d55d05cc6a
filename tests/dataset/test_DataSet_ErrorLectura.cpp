// A read the server breaks off after some rows (a procedure's exception, a subquery that finds
// several rows) is an error, never a shorter list: Open leaves the dataset closed, Refresh leaves
// the rows and the cursor it had; the same with the statement kept prepared between reads.
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"

namespace {

enum class TFuente { Procedimiento, Subconsulta };
enum class TLectura { Open, Refresh };

struct TCaso {
  TFuente fuente;
  TLectura lectura;
  const char* mensaje;  // part of the server's text the error carries
  bool preparada = false;  // the statement kept prepared between reads
};

class DataSetErrorLectura : public ::testing::TestWithParam<TCaso> {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE AX_FILAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    db.Exec("CREATE TABLE AX_NOTAS (FILA_ID INTEGER NOT NULL, NOTA VARCHAR(20))");
    for (int i = 1; i <= 5; ++i) {
      db.Exec(QStringLiteral("INSERT INTO AX_FILAS VALUES (%1, 'fila %1')").arg(i));
      db.Exec(QStringLiteral("INSERT INTO AX_NOTAS VALUES (%1, 'nota %1')").arg(i));
    }
    db.Exec("CREATE EXCEPTION AX_FALLO 'la fila no se puede dar'");
    db.Exec("CREATE PROCEDURE AX_FILAS_HASTA (FALLA INTEGER) RETURNS (ID INTEGER, NOMBRE VARCHAR(20)) AS "
            "BEGIN FOR SELECT ID, NOMBRE FROM AX_FILAS ORDER BY ID INTO :ID, :NOMBRE DO BEGIN "
            "IF (ID = FALLA) THEN EXCEPTION AX_FALLO; SUSPEND; END END");
    ds.SetConnectionName(db.ConnectionName());
    ds.SetKeepPrepared(GetParam().preparada);
    if (GetParam().fuente == TFuente::Procedimiento) {
      ds.SetCommandText("SELECT ID, NOMBRE FROM AX_FILAS_HASTA(:FALLA)");
      ds.ParamByName("FALLA").SetValue(0);
    } else {
      ds.SetCommandText("SELECT F.ID, (SELECT N.NOTA FROM AX_NOTAS N WHERE N.FILA_ID = F.ID) AS NOTA "
                        "FROM AX_FILAS F ORDER BY F.ID");
    }
  }
  // The third row can no longer be read.
  void Romper() {
    if (GetParam().fuente == TFuente::Procedimiento) ds.ParamByName("FALLA").SetValue(3);
    else db.Exec("INSERT INTO AX_NOTAS VALUES (3, 'otra nota')");
  }
  void Arreglar() {
    if (GetParam().fuente == TFuente::Procedimiento) ds.ParamByName("FALLA").SetValue(0);
    else db.Exec("DELETE FROM AX_NOTAS WHERE NOTA = 'otra nota'");
  }
  // Reads with the error expected; returns the message it carried.
  std::string LeerConError() {
    try {
      if (GetParam().lectura == TLectura::Open) ds.Open();
      else ds.Refresh();
    } catch (const EDatabaseError& e) {
      return e.Mensaje().toStdString();
    }
    ADD_FAILURE() << "the read reported success";
    return {};
  }
  std::string Ids() {
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName("ID")->AsString();
    return out.join(QLatin1Char(' ')).toStdString();
  }

  TTestDatabase db;
  TClientDataSet ds;
};

TEST_P(DataSetErrorLectura, ARowTheServerCannotGiveIsAnErrorAndLeavesNoHalfList) {
  if (GetParam().lectura == TLectura::Refresh) {
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 5);
    ASSERT_TRUE(ds.Locate("ID", 4));
  }
  Romper();
  const std::string mensaje = LeerConError();
  EXPECT_NE(mensaje.find(GetParam().mensaje), std::string::npos) << mensaje;

  if (GetParam().lectura == TLectura::Open) {
    EXPECT_FALSE(ds.Active());
  } else {
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 4);  // the row the user stood on
    EXPECT_EQ(Ids(), "1 2 3 4 5");
  }

  // Once the cause is gone the same dataset reads the whole list again.
  Arreglar();
  if (GetParam().lectura == TLectura::Open) ds.Open();
  else ds.Refresh();
  EXPECT_EQ(Ids(), "1 2 3 4 5");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DataSetErrorLectura,
    ::testing::Values(TCaso{TFuente::Procedimiento, TLectura::Open, "la fila no se puede dar"},
                      TCaso{TFuente::Procedimiento, TLectura::Refresh, "la fila no se puede dar"},
                      TCaso{TFuente::Subconsulta, TLectura::Open, "singleton"},
                      TCaso{TFuente::Subconsulta, TLectura::Refresh, "singleton"},
                      TCaso{TFuente::Procedimiento, TLectura::Open, "la fila no se puede dar", true},
                      TCaso{TFuente::Procedimiento, TLectura::Refresh, "la fila no se puede dar", true},
                      TCaso{TFuente::Subconsulta, TLectura::Open, "singleton", true},
                      TCaso{TFuente::Subconsulta, TLectura::Refresh, "singleton", true}),
    [](const ::testing::TestParamInfo<TCaso>& i) {
      return std::string(i.param.fuente == TFuente::Procedimiento ? "Procedimiento" : "Subconsulta") +
             (i.param.lectura == TLectura::Open ? "Open" : "Refresh") + (i.param.preparada ? "Preparada" : "");
    });

}  // namespace
