// A statement kept prepared between reads gives what the driver gives: the same columns (name,
// type, length, precision, required, table) and the same values (type, null or not, value) for
// every column type a list reads, with parameters of each type; what it cannot read that way
// (a blob) it leaves to the driver; it is prepared once for all its reads and let go when the
// dataset closes.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"
#include "dataset/LecturaPreparada.h"

namespace {

// Reads the same statements through QSqlQuery and through TLecturaPreparada, flattens both results
// to text and compares them, so a difference in metadata, null state or value shows as a differing
// string. TConsulta carries a statement with its named parameters; the fixture fills a table of
// many column types and writes each reading down through Columnas and Valor. Later tests count the
// prepared statements from a second connection, change the table under a kept statement, and let
// two readers share one transaction.
struct TConsulta {
  const char* nombre;
  const char* sql;
  std::vector<std::pair<const char*, QVariant>> valores;
};

class LecturaPreparada : public ::testing::Test {
 protected:
  void SetUp() override {
    // Row 1 gets extreme values and accented text, row 2 zeros, empty strings and early dates, and
    // row 3 leaves null every column but the two declared NOT NULL, ID and NN.
    db.Exec("CREATE TABLE AX_TIPOS (ID BIGINT NOT NULL PRIMARY KEY, TXT VARCHAR(40), CH CHAR(5), "
            "SI SMALLINT, ENT INTEGER, BI BIGINT, DBL DOUBLE PRECISION, FL FLOAT, IMP NUMERIC(15,2), "
            "PCT DECIMAL(5,3), SN NUMERIC(4,1), FE DATE, HO TIME, TS TIMESTAMP, NN VARCHAR(10) NOT NULL, "
            "NOTA BLOB SUB_TYPE TEXT)");
    db.Exec(QString::fromUtf8(
        "INSERT INTO AX_TIPOS VALUES (1, 'Núñez García', 'ñá', -7, 2147483647, 9223372036854775807, "
        "-1.25e-3, 3.5, -1234567.89, 12.345, -99.9, '2026-02-28', '23:59:58.1230', "
        "'2026-12-26 21:30:15.4560', 'x', 'nota')"));
    db.Exec(QString::fromUtf8("INSERT INTO AX_TIPOS VALUES (2, '€ y ü', '', 0, 0, -1, 0, 0, 0, 0, 0, "
                              "'1900-01-01', '00:00:00', '1900-01-01 00:00:00', '', NULL)"));
    db.Exec("INSERT INTO AX_TIPOS (ID, NN) VALUES (3, 'nulos')");
    // SUSPEND hands out one row per pass of the loop, so the procedure can be read with SELECT
    // like a table; a DESDE of 2 gives rows 2 and 3.
    db.Exec("CREATE PROCEDURE AX_DOBLES (DESDE BIGINT) RETURNS (ID BIGINT, DOBLE NUMERIC(18,4), TEXTO VARCHAR(20)) AS "
            "BEGIN FOR SELECT ID, IMP * 2, TXT FROM AX_TIPOS WHERE ID >= :DESDE INTO :ID, :DOBLE, :TEXTO DO SUSPEND; END");
  }

  // The driver's reading of a statement, column by column and row by row, as text.
  static std::vector<std::string> Driver(QSqlDatabase cn, const TConsulta& c) {
    QSqlQuery q(cn);
    q.setForwardOnly(true);
    // A failure comes back as a single string, which the size check in the test tells apart from a
    // reading with rows.
    if (!q.prepare(QString::fromUtf8(c.sql))) return {"prepare: " + q.lastError().text().toStdString()};
    // The names in valores carry no colon, but Qt's named placeholders are bound with one.
    // Preparada looks names up without it.
    for (const auto& [n, v] : c.valores) q.bindValue(QLatin1Char(':') + QLatin1String(n), v);
    if (!q.exec()) return {"exec: " + q.lastError().text().toStdString()};
    std::vector<std::string> out = Columnas(q.record());
    while (q.next())
      for (int i = 0; i < q.record().count(); ++i) out.push_back(Valor(q.value(i)));
    return out;
  }
  static std::vector<std::string> Preparada(TLecturaPreparada& l, QSqlDatabase cn, const TConsulta& c) {
    // Parameters are supplied by name on request; a name that is not in the list gets an invalid
    // QVariant, which counts as null.
    auto valor = [&](const QString& nombre) {
      for (const auto& [n, v] : c.valores)
        if (nombre == QLatin1String(n)) return v;
      return QVariant();
    };
    // False means that the reader declined the statement. The one string returned then differs
    // from the driver's reading, so the comparison fails.
    if (!l.Ejecutar(cn, QString::fromUtf8(c.sql), valor)) return {"not read"};
    std::vector<std::string> out = Columnas(l.Registro());
    while (l.Siguiente())
      for (int i = 0; i < l.Registro().count(); ++i) out.push_back(Valor(l.Valor(i)));
    // An error halfway ends the loop just as the last row does; adding its text keeps a cut
    // reading from passing for a complete one.
    if (l.Error().isValid()) out.push_back("error: " + l.Error().text().toStdString());
    // Ends this read but not the reader: the caller passes the same l again for the next statement
    // or a repeat.
    l.Terminar();
    return out;
  }
  static std::vector<std::string> Columnas(const QSqlRecord& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.count(); ++i) {
      const QSqlField f = r.field(i);
      // One line of text per column, so two columns are equal only if all six properties are, and
      // a mismatch can be read directly in the failure output.
      out.push_back(QStringLiteral("%1 %2 len=%3 prec=%4 req=%5 table=%6")
                        .arg(f.name(), QString::fromLatin1(f.metaType().name()))
                        .arg(f.length())
                        .arg(f.precision())
                        .arg(int(f.requiredStatus()))
                        .arg(f.tableName())
                        .toStdString());
    }
    return out;
  }
  // The type name and the null mark come first, so a null and a zero differ whatever text their
  // value gives. Times keep their milliseconds, and doubles are written with 17 significant
  // digits, enough to tell any two of them apart.
  static std::string Valor(const QVariant& v) {
    return QStringLiteral("%1%2:%3")
        .arg(QString::fromLatin1(v.metaType().name()), v.isNull() ? QStringLiteral(" null") : QString(),
             v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs)
             : v.metaType().id() == QMetaType::QTime   ? v.toTime().toString(Qt::ISODateWithMs)
             : v.metaType().id() == QMetaType::Double  ? QString::number(v.toDouble(), 'g', 17)
                                                       : v.toString())
        .toStdString();
  }

  TTestDatabase db;
};

TEST_F(LecturaPreparada, ReadsEveryColumnTypeAndParameterAsTheDriverDoes) {
  // With the parameters of each type, rows 1 and 2 qualify: IMP in row 1 is -1234567.89, one cent
  // below IMPORTE, and TXT in row 2 starts with the euro sign. Row 3 has nulls in the compared
  // columns, and ID = :ID with a null parameter is true for no row.
  const TConsulta consultas[] = {
      {"every type", "SELECT ID, TXT, CH, SI, ENT, BI, DBL, FL, IMP, PCT, SN, FE, HO, TS, NN FROM AX_TIPOS ORDER BY ID", {}},
      {"expressions", "SELECT ID + 1 AS SIGUIENTE, IMP * 3 AS TRIPLE, UPPER(TXT) AS MAYUS, COUNT(*) OVER () AS N, "
                      "CAST(TS AS DATE) AS DIA, 'fijo' AS FIJO FROM AX_TIPOS ORDER BY ID", {}},
      {"a procedure", "SELECT * FROM AX_DOBLES(:DESDE)", {{"DESDE", 2}}},
      {"parameters of each type",
       "SELECT ID FROM AX_TIPOS WHERE TXT STARTING WITH :PREFIJO OR IMP < :IMPORTE OR TS >= :DESDE OR FE = :DIA "
       "OR HO = :HORA OR DBL < :DOBLE OR SI = :CORTO OR ID = :ID OR CH = :CH ORDER BY ID",
       {{"PREFIJO", QString::fromUtf8("€")}, {"IMPORTE", QStringLiteral("-1234567.88")},
        {"DESDE", QDateTime(QDate(2030, 1, 1), QTime(0, 0))}, {"DIA", QDate(1800, 1, 1)}, {"HORA", QTime(1, 2, 3)},
        {"DOBLE", -1.0}, {"CORTO", 5}, {"ID", QVariant()}, {"CH", QStringLiteral("zz")}}},
      {"a name used twice and a colon inside quotes",
       "SELECT ID, ':NO' AS TEXTO FROM AX_TIPOS WHERE ID = :ID OR ID = :ID + 1 ORDER BY ID", {{"ID", 2}}},
      {"a null parameter", "SELECT ID FROM AX_TIPOS WHERE TXT IS NOT DISTINCT FROM :TXT", {{"TXT", QVariant()}}},
  };
  QSqlDatabase cn = db.Db();
  // One reader takes all the statements in turn, so going from one text to another is exercised as
  // well as repeating the same one.
  TLecturaPreparada l;
  for (const TConsulta& c : consultas) {
    const auto esperado = Driver(cn, c);
    // The driver's reading must hold more than one string, or an error text could be taken for the
    // expected result.
    ASSERT_GT(esperado.size(), 1u) << c.nombre << ": " << esperado.front();
    EXPECT_EQ(Preparada(l, cn, c), esperado) << c.nombre;
    EXPECT_EQ(Preparada(l, cn, c), esperado) << c.nombre << ", read again on the kept statement";
  }
}

TEST_F(LecturaPreparada, LeavesToTheDriverWhatItCannotReadTheSameWay) {
  QSqlDatabase cn = db.Db();
  TLecturaPreparada l;
  auto ninguno = [](const QString&) { return QVariant(); };
  EXPECT_FALSE(l.Ejecutar(cn, "SELECT ID, NOTA FROM AX_TIPOS", ninguno)) << "a blob column";
  EXPECT_FALSE(l.Ejecutar(cn, "SELECT ID FROM AX_TIPOS FOR UPDATE", ninguno)) << "a select for update";
  EXPECT_FALSE(l.Ejecutar(cn, "SELECT NADA FROM AX_NINGUNA", ninguno)) << "a statement that does not prepare";
  // Even the statement that failed to prepare leaves no error behind in the reader; the driver
  // reports it when the dataset turns to it.
  EXPECT_FALSE(l.Error().isValid());

  // The dataset reads them through the driver all the same, and the driver's errors stand.
  TClientDataSet ds;
  ds.SetConnectionName(db.ConnectionName());
  ds.SetKeepPrepared(true);
  ds.SetCommandText("SELECT ID, NOTA FROM AX_TIPOS ORDER BY ID");
  ds.Open();
  EXPECT_EQ(ds.FieldByName("NOTA")->AsString(), "nota");
  ds.Close();
  ds.SetCommandText("SELECT NADA FROM AX_NINGUNA");
  EXPECT_THROW(ds.Open(), EDatabaseError);
}

TEST_F(LecturaPreparada, IsPreparedOnceForEveryReadAndLetGoWhenTheDatasetCloses) {
  const QString sql = QStringLiteral("SELECT ID, TXT FROM AX_TIPOS WHERE ID >= :DESDE");
  const QString otra = db.OpenSecondConnection();
  // CURRENT_CONNECTION is the id of this attachment, the value that MON$ATTACHMENT_ID holds, so
  // statements of other connections are left out of the search.
  const qint64 atadura = db.Scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
  // The ids of the statements of that text the dataset's connection holds prepared.
  auto sentencias = [&] {
    QSqlQuery q(QSqlDatabase::database(otra));
    q.prepare("SELECT MON$STATEMENT_ID FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? AND MON$SQL_TEXT STARTING WITH ?");
    q.addBindValue(atadura);
    q.addBindValue(QStringLiteral("SELECT ID, TXT FROM AX_TIPOS"));
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QStringList ids;
    while (q.next()) ids << q.value(0).toString();
    return ids.join(QLatin1Char(' ')).toStdString();
  };
  TClientDataSet ds;
  ds.SetConnectionName(db.ConnectionName());
  ds.SetKeepPrepared(true);
  ds.SetCommandText(sql);
  ds.ParamByName("DESDE").SetValue(1);
  ds.Open();
  const std::string primera = sentencias();
  ASSERT_FALSE(primera.empty());
  // The ids are joined with spaces, so a space in the text would mean a second statement prepared
  // for the same SQL.
  EXPECT_EQ(primera.find(' '), std::string::npos) << primera;
  for (int desde : {2, 3, 1}) {
    ds.ParamByName("DESDE").SetValue(desde);
    ds.Refresh();
    // The table holds ids 1 to 3, so starting from 2 leaves 4 - 2 = 2 rows. The changing count
    // shows that the new parameter value reached the kept statement.
    EXPECT_EQ(ds.RecordCount(), 4 - desde);
    // Comparing the id, not just how many there are, also shows a statement that was freed and
    // prepared anew between reads.
    EXPECT_EQ(sentencias(), primera) << "from " << desde;
  }
  ds.Close();
  EXPECT_EQ(sentencias(), "");
  // Nothing kept stops a change of the table once the dataset is closed.
  db.Exec("ALTER TABLE AX_TIPOS DROP PCT");
}

TEST_F(LecturaPreparada, AChangedTableIsPreparedAgainOnceItsStatementsAreLetGo) {
  TClientDataSet ds;
  ds.SetConnectionName(db.ConnectionName());
  ds.SetKeepPrepared(true);
  ds.SetCommandText("SELECT ID, SN FROM AX_TIPOS");
  ds.Open();
  QSqlQuery q(db.Db());
  // The dataset stays open with its statement kept while the column is dropped. LiberarTodas must
  // come after this and before Refresh, so that the reread has to prepare the text against the
  // changed table.
  ASSERT_TRUE(q.exec("ALTER TABLE AX_TIPOS DROP SN")) << q.lastError().text().toStdString();
  TLecturaPreparada::LiberarTodas(db.ConnectionName());
  // As through the driver: the column is gone.
  try {
    ds.Refresh();
    ADD_FAILURE() << "the reread found the dropped column";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Mensaje().contains(QStringLiteral("SN"))) << e.Mensaje().toStdString();
  }
}

// Read-only reads sharing one transaction: one transaction for all of them until it is ended,
// each read still seeing what another connection committed before it, and their own
// transaction again once they leave it.
TEST_F(LecturaPreparada, ReadsInACommonTransactionShareItAndSeeWhatOthersCommit) {
  const QString otra = db.OpenSecondConnection();
  TLecturaPreparada precio, transaccion;
  for (TLecturaPreparada* l : {&precio, &transaccion}) l->SoloLectura(true);
  // A complete read each time: run, take the first value of the first row, and end. Ending it
  // matters, because the same reader is run again later.
  auto leer = [&](TLecturaPreparada& l, const char* sql) {
    EXPECT_TRUE(l.Ejecutar(db.Db(), QString::fromLatin1(sql), [](const QString&) { return QVariant(); }));
    const QString v = l.Siguiente() ? l.Valor(0).toString() : QStringLiteral("no row");
    EXPECT_FALSE(l.Error().isValid()) << l.Error().text().toStdString();
    l.Terminar();
    return v.toStdString();
  };
  // The cast has the server write the amount, so the comparison is with exact text such as 10.50.
  const char* kPrecio = "SELECT CAST(IMP AS VARCHAR(20)) FROM AX_TIPOS WHERE ID = 1";
  // CURRENT_TRANSACTION returns the id of the transaction the read runs in: equal ids mean a
  // shared transaction, different ids a new one.
  const char* kTransaccion = "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE";
  TLecturaPreparada::TTransaccionComun comun;
  precio.EnTransaccion(&comun);
  transaccion.EnTransaccion(&comun);
  const std::string t1 = leer(transaccion, kTransaccion);
  EXPECT_EQ(leer(precio, kPrecio), "-1234567.89");
  QSqlQuery cambio(QSqlDatabase::database(otra));
  ASSERT_TRUE(cambio.exec("UPDATE AX_TIPOS SET IMP = 10.50 WHERE ID = 1")) << cambio.lastError().text().toStdString();
  cambio.finish();
  // The common transaction began before the update, so reading 10.50 here shows that it is not
  // held to the data as they stood at its start.
  EXPECT_EQ(leer(precio, kPrecio), "10.50");
  EXPECT_EQ(leer(transaccion, kTransaccion), t1) << "one transaction for every read until it ends";
  comun.Terminar();
  const std::string t2 = leer(transaccion, kTransaccion);
  EXPECT_NE(t2, t1) << "a read after the end begins another";
  EXPECT_EQ(leer(transaccion, kTransaccion), t2);
  transaccion.EnTransaccion(nullptr);
  EXPECT_NE(leer(transaccion, kTransaccion), t2) << "out of it, a transaction of each read's own";
}

}  // namespace
