// Stored values come back as they went in, whatever their type: through the field, through the
// model, after an edit, after the apply and a new read. Equal texts down a column stay each
// row's own when one of them is edited; clones see the same rows.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"

namespace {

// Stores values of many column types in a real table and checks that they survive each step: post,
// apply, new read, edit, cancel and revert. Abrir gives a fresh read, and EsperarIgual compares by
// the type of the expected value. Further tests cover equal texts in one column, clones, a filter
// written in code, and a table whose columns change between reads. Where rows are addressed by
// number, they rely on the ORDER BY ID of the default query.
class DataSetValores : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE VALORES (ID BIGINT NOT NULL PRIMARY KEY, TEXTO VARCHAR(8000), GRANDE BIGINT, "
            "IMPORTE NUMERIC(15,4), FECHA DATE, MOMENTO TIMESTAMP, PEQUENO SMALLINT, REAL_ DOUBLE PRECISION, "
            "DATOS BLOB SUB_TYPE 0, POBLACION VARCHAR(40))");
  }

  // Closes first, so the same dataset can be opened again and really reads from the database;
  // changes still pending should be applied before calling it.
  void Abrir(TClientDataSet& ds, const char* sql = "SELECT * FROM VALORES ORDER BY ID") {
    ds.Close();
    ds.SetConnectionName(db.ConnectionName());
    ds.SetCommandText(sql);
    ds.Open();
  }

  TTestDatabase db;
};

// A value read back equals the one stored: same type family, same null, same content.
void EsperarIgual(const QVariant& leido, const QVariant& esperado, const std::string& donde) {
  SCOPED_TRACE(donde);
  // A fatal assertion here leaves only this function; the calling test goes on with its next step.
  ASSERT_EQ(leido.isNull(), esperado.isNull()) << leido.toString().toStdString();
  if (esperado.isNull()) return;
  // The branch is chosen by the expected value. Money, timestamps, texts and blobs must also come
  // back with the same type, whereas doubles, dates and integers are compared by content alone.
  if (esperado.typeId() == qMetaTypeId<Money>()) {
    ASSERT_EQ(leido.typeId(), qMetaTypeId<Money>());
    // Compared by the raw integer, so a difference in the fourth decimal is not rounded away.
    EXPECT_EQ(leido.value<Money>().Raw(), esperado.value<Money>().Raw());
  } else if (esperado.typeId() == QMetaType::QDateTime) {
    ASSERT_EQ(leido.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(leido.toDateTime().toString(Qt::ISODateWithMs), esperado.toDateTime().toString(Qt::ISODateWithMs));
  } else if (esperado.typeId() == QMetaType::QString) {
    ASSERT_EQ(leido.typeId(), QMetaType::QString);
    EXPECT_FALSE(leido.toString().isNull());  // an empty text is not a null
    EXPECT_EQ(leido.toString(), esperado.toString());
  } else if (esperado.typeId() == QMetaType::QByteArray) {
    ASSERT_EQ(leido.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(leido.toByteArray(), esperado.toByteArray());
  } else if (esperado.typeId() == QMetaType::Double) {
    // Exact on purpose, with no tolerance: the same double must come back.
    EXPECT_EQ(leido.toDouble(), esperado.toDouble());
  } else if (esperado.typeId() == QMetaType::QDate) {
    EXPECT_EQ(leido.toDate(), esperado.toDate());
  } else {
    // Integers of any width meet here as 64 bits, so a SMALLINT or a BIGINT can be compared with a
    // plain int.
    EXPECT_EQ(leido.toLongLong(), esperado.toLongLong());
  }
}

// primero is inserted and read back, then segundo is written over it by an edit; columna is the
// one column of the row used besides ID.
struct TCaso {
  const char* nombre;
  const char* columna;
  QVariant primero;
  QVariant segundo;
};

std::vector<TCaso> Casos() {
  // 18 characters repeated 300 times make 5400, within the VARCHAR(8000) even with the euro sign
  // added for the second value.
  const QString largo = QString(QStringLiteral("Observación larga ")).repeated(300);
  // Values chosen at the edges: 9007199254740993 is 2^53 + 1, which a double cannot hold; raw
  // -1234567 is -123.4567 in Money; the first blob is given its length of 12 because it starts and
  // ends with a zero byte.
  return {
      {"null text to text", "TEXTO", QVariant(), QStringLiteral("Algo")},
      {"empty text", "TEXTO", QString(QLatin1String("")), QStringLiteral("x")},
      {"Latin-1 text", "TEXTO", QStringLiteral("Muñoz Álvarez, José"), QStringLiteral("Peña")},
      {"text outside Latin-1", "TEXTO", QStringLiteral("Gafas 120 € – ½ 😀"), QStringLiteral("Añadido ñ")},
      {"Latin-1 text to one outside it", "TEXTO", QStringLiteral("Óptica"), QStringLiteral("Óptica €")},
      {"long text", "TEXTO", largo, largo + QStringLiteral("€")},
      {"large BIGINT", "GRANDE", QVariant(qlonglong(9007199254740993LL)), QVariant(qlonglong(-9223372036854775807LL))},
      {"negative Money", "IMPORTE", QVariant::fromValue(Money::FromRaw(-1234567)), QVariant::fromValue(Money::FromRaw(5))},
      {"money to null", "IMPORTE", QVariant::fromValue(Money(12)), QVariant()},
      {"date", "FECHA", QDate(1900, 2, 28), QDate(2099, 12, 31)},
      {"timestamp with milliseconds", "MOMENTO", QDateTime(QDate(2024, 3, 30), QTime(2, 30, 15, 123)),
       QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
      {"smallint", "PEQUENO", QVariant(-32768), QVariant(32767)},
      {"double", "REAL_", QVariant(-1.0 / 3.0), QVariant(6.02214076e23)},
      {"blob", "DATOS", QByteArray("\x00\x01\xff binario\x00", 12), QByteArray(70000, '\x7f')},
  };
}

TEST_F(DataSetValores, EveryTypeReadsBackThroughFieldAndModelAfterEditApplyAndNewRead) {
  for (const TCaso& c : Casos()) {
    SCOPED_TRACE(c.nombre);
    // Each case inserts key 1 again, so the row of the case before has to go.
    db.Exec("DELETE FROM VALORES");
    TClientDataSet ds;
    Abrir(ds);
    // Created before the dataset is closed and opened again below, so the later checks also show
    // that the model follows the reopened dataset.
    TDataSetModel modelo(&ds);
    ds.Append();
    ds.FieldByName("ID")->SetValue(1);
    ds.FieldByName(c.columna)->SetValue(c.primero);
    ds.Post();
    EsperarIgual(ds.FieldByName(c.columna)->Value(), c.primero, "posted");
    ASSERT_EQ(ds.ApplyUpdates(), 0);

    Abrir(ds);
    ASSERT_EQ(ds.RecordCount(), 1);
    // Looked up after the reopen and used until the next one; after that the field is asked for by
    // name again.
    TField* f = ds.FieldByName(c.columna);
    EsperarIgual(f->Value(), c.primero, "read");
    const int col = modelo.ColumnOfField(c.columna);
    ASSERT_GE(col, 0);
    // The display text must be the one FormatValue gives for the original value and the field's
    // type, so the grid and the field agree.
    EXPECT_EQ(modelo.data(modelo.index(0, col), Qt::DisplayRole).toString(),
              TField::FormatValue(c.primero, f->DataType(), QString()));
    // Money is left out of this comparison; for that type the model is checked by its display text
    // alone.
    if (f->DataType() != TFieldType::ftMoney) EsperarIgual(modelo.data(modelo.index(0, col), Qt::EditRole), c.primero, "model");

    ds.Edit();
    EsperarIgual(f->Value(), c.primero, "edit buffer");
    f->SetValue(c.segundo);
    ds.Post();
    EsperarIgual(f->Value(), c.segundo, "edited");
    // After the post the old value is still the one read; only the apply makes the new value the
    // old one, as checked a few steps below.
    EsperarIgual(f->OldValue(), c.primero, "old value");
    EsperarIgual(ds.ValueAt(0, f->Index()), c.segundo, "ValueAt");
    ASSERT_EQ(ds.ApplyUpdates(), 0);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EsperarIgual(f->OldValue(), c.segundo, "old value after the apply");

    Abrir(ds);
    EsperarIgual(ds.FieldByName(c.columna)->Value(), c.segundo, "read again");
    EsperarIgual(ds.FieldByName("ID")->Value(), QVariant(qlonglong(1)), "key");
  }
}

// Cancel drops an edit not yet posted, while RevertRecord undoes one already posted; both must
// give back the values read, and the revert must leave no change pending.
TEST_F(DataSetValores, CancelledAndRevertedEditsGiveBackTheValuesRead) {
  db.Exec("INSERT INTO VALORES (ID, TEXTO, IMPORTE, MOMENTO) VALUES (1, 'Añil €', -2.5, '2024-01-02 03:04:05.678')");
  TClientDataSet ds;
  Abrir(ds);
  // Copies taken before any edit, to compare with after the cancel and the revert.
  const QVariant texto = ds.FieldByName("TEXTO")->Value();
  const QVariant momento = ds.FieldByName("MOMENTO")->Value();
  ds.Edit();
  ds.FieldByName("TEXTO")->SetValue(QStringLiteral("Otro"));
  ds.Cancel();
  EsperarIgual(ds.FieldByName("TEXTO")->Value(), texto, "cancelled");
  ds.Edit();
  ds.FieldByName("TEXTO")->SetValue(QStringLiteral("Otro"));
  // Sets a null, so the revert has to bring back a timestamp, milliseconds included, where there
  // is none.
  ds.FieldByName("MOMENTO")->Clear();
  ds.Post();
  EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usModified);
  ds.RevertRecord();
  EsperarIgual(ds.FieldByName("TEXTO")->Value(), QStringLiteral("Añil €"), "reverted");
  EsperarIgual(ds.FieldByName("MOMENTO")->Value(), momento, "reverted time");
  // Never edited, so it must come through the revert of its neighbours unchanged: -2.5 is raw
  // -25000, with four decimals.
  EsperarIgual(ds.FieldByName("IMPORTE")->Value(), QVariant::fromValue(Money::FromRaw(-25000)), "untouched");
  EXPECT_EQ(ds.ChangeCount(), 0);
}

// Rows read from the database share equal texts down a column: editing one row's text leaves
// the others theirs, in memory and in the database, and the order by that column holds.
TEST_F(DataSetValores, EqualTextsDownAColumnStayEachRowsOwnWhenOneIsEdited) {
  // Rows 1, 3 and 6 hold the same text and row 4 differs from them only in case; rows 2 and 7 are
  // the other equal pair.
  const char* const poblaciones[] = {"Ávila", "Zaragoza", "Ávila", "ávila", "Madrid", "Ávila", "Zaragoza", "Alcalá"};
  for (int i = 0; i < 8; ++i)
    db.Exec(QStringLiteral("INSERT INTO VALORES (ID, POBLACION) VALUES (%1, '%2')").arg(i + 1).arg(QString::fromUtf8(poblaciones[i])));
  TClientDataSet ds, clon;
  Abrir(ds);
  clon.CloneCursor(&ds, true);
  TField* p = ds.FieldByName("POBLACION");
  ASSERT_TRUE(ds.Locate("ID", 3));
  ds.Edit();
  p->SetValue(QStringLiteral("Segovia"));
  ds.Post();
  // Reads by row number, so neither cursor moves while the two lists are compared.
  auto columna = [](TClientDataSet& d) {
    QStringList out;
    const int c = d.FieldByName("POBLACION")->Index();
    for (int r = 0; r < d.RecordCount(); ++r) out << d.ValueAt(r, c).toString();
    return out;
  };
  const QStringList esperadas = {"Ávila", "Zaragoza", "Segovia", "ávila", "Madrid", "Ávila", "Zaragoza", "Alcalá"};
  EXPECT_EQ(columna(ds), esperadas);
  EXPECT_EQ(columna(clon), esperadas);  // a clone sees the edit

  // An edit through the clone reaches the dataset; the row it shares a text with keeps it.
  ASSERT_TRUE(clon.Locate("ID", 7));
  clon.Edit();
  clon.FieldByName("POBLACION")->SetValue(QStringLiteral("Zaragoza la Vieja"));
  clon.Post();
  ASSERT_TRUE(ds.Locate("ID", 7));
  EXPECT_EQ(p->AsString(), QStringLiteral("Zaragoza la Vieja"));
  // Row 2 had the same text as row 7, which was edited through the clone, and must still read
  // Zaragoza.
  ASSERT_TRUE(ds.Locate("ID", 2));
  EXPECT_EQ(p->AsString(), QStringLiteral("Zaragoza"));

  // Ávila and ávila count as equal here, so ID decides among them: 8 is Alcalá, then 1 4 6, then 5
  // Madrid, 3 Segovia, 2 Zaragoza and 7 Zaragoza la Vieja.
  ds.SetIndexFieldNames("POBLACION;ID");
  QStringList ids;
  for (int r = 0; r < ds.RecordCount(); ++r) ids << ds.ValueAt(r, ds.FieldByName("ID")->Index()).toString();
  EXPECT_EQ(ids.join(' '), QStringLiteral("8 1 4 6 5 3 2 7"));

  ASSERT_EQ(ds.ApplyUpdates(), 0);
  TClientDataSet otra;
  Abrir(otra);
  // Read in ID order by the query, whatever index ds has set, and with the edits from both cursors
  // in it.
  EXPECT_EQ(columna(otra), QStringList({"Ávila", "Zaragoza", "Segovia", "ávila", "Madrid", "Ávila", "Zaragoza la Vieja", "Alcalá"}));
}

// A column of mostly different texts stops sharing them part way through the read; the rows
// read before and after keep their own texts, the one that met the cut included.
TEST_F(DataSetValores, TextsStopBeingSharedPartWayWithoutLosingAny) {
  QSqlDatabase cn = db.Db();
  // One transaction for the 5000 inserts; it has to be committed before the datasets read the
  // table.
  ASSERT_TRUE(cn.transaction());
  QSqlQuery q(cn);
  ASSERT_TRUE(q.prepare("INSERT INTO VALORES (ID, POBLACION) VALUES (?, ?)"));
  // Rows 0 to 4094 are all different, row 4095 repeats the text of row 1, and from 4096 on seven
  // texts take turns: 4096 % 7 is 1, so that row is "Texto 1" again.
  auto texto = [](int i) { return i == 4095 ? QStringLiteral("Texto 1") : i >= 4096 ? QStringLiteral("Texto %1").arg(i % 7) : QStringLiteral("Texto %1").arg(i); };
  for (int i = 0; i < 5000; ++i) {
    q.bindValue(0, i);
    q.bindValue(1, texto(i));
    ASSERT_TRUE(q.exec());
  }
  ASSERT_TRUE(cn.commit());
  // The second round repeats the read with a new dataset, after the first one and its rows are
  // gone.
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    TClientDataSet ds;
    Abrir(ds);
    ASSERT_EQ(ds.RecordCount(), 5000);
    const int col = ds.FieldByName("POBLACION")->Index();
    // IDs start at 0 and the query orders by them, so the row number is also the argument of
    // texto.
    for (int i = 0; i < 5000; ++i)
      ASSERT_EQ(ds.ValueAt(i, col).toString(), texto(i)) << "row " << i;
    ds.Refresh();  // the rows read first go
    // The row with the first repeated text, looked at again in the newly read rows.
    ASSERT_EQ(ds.ValueAt(4095, col).toString(), texto(4095));
  }
}

// A row test in code reads the fields of the row being tested, not those of the cursor's row.
TEST_F(DataSetValores, FilterHandlerReadsTheRowItTests) {
  // Even rows are "par" and the amount is 1.25 times the ID: rows 2, 4 and 6 have 2.5, 5 and 7.5,
  // so only 4 and 6 exceed 3.
  for (int i = 1; i <= 6; ++i)
    db.Exec(QStringLiteral("INSERT INTO VALORES (ID, TEXTO, IMPORTE) VALUES (%1, '%2', %3)").arg(i).arg(i % 2 ? "impar" : "par").arg(i * 1.25));
  TClientDataSet ds;
  Abrir(ds);
  // The handler reads through the dataset it is passed; if those fields gave the cursor's row,
  // every row would get the same answer.
  ds.OnFilterRecord = [](TClientDataSet& d) {
    return d.FieldByName("TEXTO")->AsString() == QLatin1String("par") && d.FieldByName("IMPORTE")->AsMoney() > Money(3);
  };
  ds.SetFiltered(true);
  QStringList ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids << ds.FieldByName("ID")->AsString();
  EXPECT_EQ(ids, QStringList({"4", "6"}));
}

// A reread of the same command after the table changed shows the table as it is now.
TEST_F(DataSetValores, ARereadAfterTheColumnsChangedShowsTheNewColumns) {
  db.Exec("CREATE TABLE PRECIOS (ID BIGINT NOT NULL PRIMARY KEY, PVP NUMERIC(15,4), NOTA VARCHAR(10))");
  db.Exec("INSERT INTO PRECIOS VALUES (1, 12.3456, 'a')");
  TClientDataSet ds;
  // SELECT * leaves the columns to the table, so the same command can give different fields on a
  // later read.
  Abrir(ds, "SELECT * FROM PRECIOS");
  // A first reread with the table unchanged must keep the three columns as they were.
  ds.Refresh();
  ASSERT_EQ(ds.FieldCount(), 3);
  EXPECT_EQ(ds.FieldByName("PVP")->DataType(), TFieldType::ftMoney);
  EXPECT_EQ(ds.FieldByName("PVP")->AsMoney().Raw(), 123456);

  db.Exec("ALTER TABLE PRECIOS ADD COSTE NUMERIC(15,2)");
  db.Exec("ALTER TABLE PRECIOS ALTER NOTA TYPE VARCHAR(30)");
  db.Exec("UPDATE PRECIOS SET COSTE = -1.5, NOTA = 'una nota más larga'");
  ds.Refresh();
  ASSERT_EQ(ds.FieldCount(), 4);
  EXPECT_EQ(ds.FieldByName("COSTE")->DataType(), TFieldType::ftMoney);
  // Money keeps four decimals even though the column has two: -1.5 is raw -15000.
  EXPECT_EQ(ds.FieldByName("COSTE")->AsMoney().Raw(), -15000);
  EXPECT_EQ(ds.FieldByName("NOTA")->Size(), 30);
  EXPECT_EQ(ds.FieldByName("NOTA")->AsString(), QStringLiteral("una nota más larga"));

  // The same name comes back with another type and in last place, so both the position and the
  // type of PVP must be taken anew: after NOTA and COSTE, and ftFloat instead of ftMoney.
  db.Exec("ALTER TABLE PRECIOS DROP PVP");
  db.Exec("ALTER TABLE PRECIOS ADD PVP DOUBLE PRECISION");
  db.Exec("UPDATE PRECIOS SET PVP = 0.125");
  ds.Refresh();
  EXPECT_EQ(ds.FieldNames(), QStringList({"ID", "NOTA", "COSTE", "PVP"}));
  EXPECT_EQ(ds.FieldByName("PVP")->DataType(), TFieldType::ftFloat);
  // 0.125 is a power of two, held exactly by a double, so the plain comparison is enough.
  EXPECT_EQ(ds.FieldByName("PVP")->AsFloat(), 0.125);
}

}  // namespace
