// Reading through a client dataset: parameterised open, field definitions, cursor, locate,
// clones with filters, refresh.
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"

namespace {

// These tests read rows from a test database through a client dataset and move around in them. The
// fixture fills one table with five rows chosen for their awkward values, and a helper opens them
// all in a given order. From there the tests check field definitions, error messages, cursor
// movement and searches, clones that share the rows but keep their own position and filter, and
// rereading. Several expected counts depend on edits made earlier in the same test.
class DataSetLectura : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE AX_CLIENTES (ID BIGINT NOT NULL PRIMARY KEY, CLI_NOMBRE VARCHAR(40) NOT NULL, "
            "CLI_EMP_ID INTEGER, CLI_SALDO NUMERIC(15,4), CLI_OCULTO SMALLINT DEFAULT 0, CLI_ALTA DATE, "
            "CLI_NOTAS BLOB SUB_TYPE TEXT)");
    // The rows cover null balances, dates and notes, a quote and a percent sign inside names, and
    // two names that differ in the case of their first letter. Searches and filters below rely on
    // each of these.
    const char* rows[] = {
        "INSERT INTO AX_CLIENTES VALUES (101, 'Ana Ruiz', 1, 12.3456, 0, '2024-01-05', NULL)",
        "INSERT INTO AX_CLIENTES VALUES (201, 'Bruno Sanz', 1, NULL, 1, '2023-11-30', 'nota')",
        "INSERT INTO AX_CLIENTES VALUES (301, 'Carla O''Neil', 2, -5.5, 0, NULL, NULL)",
        "INSERT INTO AX_CLIENTES VALUES (401, 'Dario 100% Lopez', 2, 0, 0, '2024-02-29', NULL)",
        "INSERT INTO AX_CLIENTES VALUES (501, 'ana maria', 3, 7, 0, '2024-03-01', NULL)",
    };
    for (const char* r : rows) db.Exec(r);
  }
  void OpenAll(TClientDataSet& ds, const char* order = "ID") {
    ds.SetConnectionName(db.ConnectionName());
    // A column name cannot be bound as a parameter, so the order is put into the text of the
    // statement, while the lower limit is bound. With 0 as the limit every row is read.
    ds.SetCommandText(QStringLiteral("SELECT * FROM AX_CLIENTES WHERE ID >= :DESDE ORDER BY %1").arg(order));
    ds.ParamByName("DESDE").SetValue(0);
    ds.Open();
  }
  TTestDatabase db;
};

TEST_F(DataSetLectura, OpensParameterisedQueryWithFieldDefinitions) {
  TClientDataSet ds;
  ds.SetConnectionName(db.ConnectionName());
  ds.SetCommandText("SELECT * FROM AX_CLIENTES WHERE CLI_EMP_ID = :EMP AND CLI_OCULTO = :OCULTO ORDER BY ID");
  ds.ParamByName("EMP").SetValue(1);
  // Parameter names are found whatever their case. Company 1 has rows 101 and 201, and the second
  // condition leaves 101.
  ds.ParamByName("oculto").SetValue(0);
  ds.Open();
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("ID")->AsLargeInt(), 101);

  TField* id = ds.FieldByName("ID");
  EXPECT_EQ(id->DataType(), TFieldType::ftLargeint);
  EXPECT_TRUE(id->IsKey());
  // Nobody sets this on the field: it comes from the NOT NULL of the table, just as the size of 40
  // comes from the column definition.
  EXPECT_TRUE(id->Required());
  TField* nombre = ds.FieldByName("cli_nombre");
  EXPECT_EQ(nombre->DataType(), TFieldType::ftString);
  EXPECT_EQ(nombre->Size(), 40);
  EXPECT_TRUE(nombre->Required());
  EXPECT_FALSE(nombre->IsKey());
  TField* saldo = ds.FieldByName("CLI_SALDO");
  EXPECT_EQ(saldo->DataType(), TFieldType::ftMoney);
  // All four decimals of the column must survive the read, with no rounding to cents.
  EXPECT_EQ(saldo->AsMoney(), Money::FromString("12.3456"));
  EXPECT_EQ(ds.FieldByName("CLI_ALTA")->AsDate(), QDate(2024, 1, 5));
  EXPECT_TRUE(ds.FieldByName("CLI_NOTAS")->IsNull());
  EXPECT_EQ(ds.UpdateTableName(), "AX_CLIENTES");

  // A value with a quote in a parameter is bound, not pasted.
  ds.Close();
  ds.SetCommandText("SELECT * FROM AX_CLIENTES WHERE CLI_NOMBRE = :N");
  ds.ParamByName("N").SetValue("Carla O'Neil");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 301);
}

TEST_F(DataSetLectura, MissingFieldsAndParamsAreNamedInTheError) {
  TClientDataSet ds;
  OpenAll(ds);
  // FindField is the way to ask whether a field exists, as it gives a null pointer, while
  // FieldByName throws.
  EXPECT_EQ(ds.FindField("NO_EXISTE"), nullptr);
  try {
    ds.FieldByName("NO_EXISTE");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("NO_EXISTE"), std::string::npos);
  }
  EXPECT_THROW(ds.ParamByName("OTRO"), std::runtime_error);

  TClientDataSet bad;
  bad.SetConnectionName(db.ConnectionName());
  bad.SetCommandText("SELECT NOPE FROM AX_CLIENTES");
  try {
    bad.Open();
    FAIL() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("NOPE")) << e.Message().toStdString();
  }
  // A failed Open must not leave the dataset half open.
  EXPECT_FALSE(bad.Active());
}

TEST_F(DataSetLectura, CursorBookmarksAndLocate) {
  TClientDataSet ds;
  OpenAll(ds);
  ASSERT_EQ(ds.RecordCount(), 5);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  int seen = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) ++seen;
  EXPECT_EQ(seen, 5);
  // Running past the end sets Eof but leaves the cursor on the last row, so its fields can still
  // be read.
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 501);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 4);
  // From row 4 a move of ten stops at row 5, and false says that the full distance was not
  // covered.
  EXPECT_FALSE(ds.MoveBy(10));
  EXPECT_EQ(ds.RecNo(), 5);
  EXPECT_TRUE(ds.Eof());
  ds.First();
  EXPECT_TRUE(ds.MoveBy(2));
  TBookmark b = ds.GetBookmark();
  ds.Last();
  ASSERT_TRUE(ds.BookmarkValid(b));
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 301);

  struct Case { const char* fields; QVariant values; TLocateOptions opts; int id; };
  // An id of -1 marks a search that must fail. "ana" as a partial key skips "Ana Ruiz" and finds
  // 501 while case counts, and finds 101 first once it does not. The text "201" matches a numeric
  // key, and a null value finds the row with no date.
  const Case cases[] = {
      {"ID", 401, {}, 401},
      {"ID", QString("201"), {}, 201},
      {"CLI_NOMBRE", QString("ana ruiz"), {}, -1},
      {"CLI_NOMBRE", QString("ana ruiz"), TLocateOption::loCaseInsensitive, 101},
      {"CLI_NOMBRE", QString("ana"), TLocateOption::loPartialKey, 501},
      {"CLI_NOMBRE", QString("ana"), TLocateOption::loPartialKey | TLocateOption::loCaseInsensitive, 101},
      {"CLI_EMP_ID;CLI_OCULTO", QVariantList{2, 0}, {}, 301},
      {"CLI_EMP_ID;CLI_OCULTO", QVariantList{1, 1}, {}, 201},
      {"CLI_EMP_ID;CLI_OCULTO", QVariantList{3, 1}, {}, -1},
      {"CLI_ALTA", QVariant(), {}, 301},
  };
  for (const Case& c : cases) {
    ds.First();
    // Every search starts from row 201, which is therefore the row expected when nothing is found.
    ds.Next();  // not found leaves the cursor where it was
    bool found = ds.Locate(c.fields, c.values, c.opts);
    EXPECT_EQ(found, c.id >= 0) << c.fields << " " << c.values.toString().toStdString();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), c.id >= 0 ? c.id : 201) << c.fields;
  }
  EXPECT_EQ(ds.Lookup("ID", 301, "CLI_NOMBRE").toString(), "Carla O'Neil");
  // A key that does not exist gives a null value, not an exception.
  EXPECT_TRUE(ds.Lookup("ID", 999, "CLI_NOMBRE").isNull());
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 301);  // Lookup does not move
}

TEST_F(DataSetLectura, ClonesShareRowsWithTheirOwnCursorFilterAndOrder) {
  TClientDataSet ds;
  OpenAll(ds);
  TClientDataSet visibles;
  visibles.CloneCursor(&ds);
  visibles.SetFilter("CLI_OCULTO = 0");
  visibles.SetFiltered(true);
  visibles.SetIndexFieldNames("CLI_NOMBRE DESC");
  EXPECT_EQ(visibles.RecordCount(), 4);
  visibles.First();
  EXPECT_EQ(visibles.FieldByName("CLI_NOMBRE")->AsString(), "Dario 100% Lopez");  // case does not order
  visibles.Last();
  // In descending order without regard to case "ana maria" comes after "Ana Ruiz". Comparing by
  // character code would have put it first.
  EXPECT_EQ(visibles.FieldByName("CLI_NOMBRE")->AsString(), "ana maria");
  EXPECT_EQ(ds.RecordCount(), 5);
  ds.Last();
  visibles.First();
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 501);

  // An edit through the source shows through the clone and changes what it filters.
  ASSERT_TRUE(ds.Locate("ID", 201));
  ds.Edit();
  // Row 201 was the only one hidden by the clone's filter, so the clone goes from four rows to
  // five. The change count is shared, so the clone reports it too.
  ds.FieldByName("CLI_OCULTO")->SetAsInteger(0);
  ds.Post();
  EXPECT_EQ(visibles.RecordCount(), 5);
  EXPECT_EQ(visibles.ChangeCount(), 1);

  // A working copy with a filter built from a value holding a quote and a percent sign.
  TClientDataSet copia;
  copia.CloneCursor(&ds, true);
  struct Case { QString filter; int count; };
  // The counts include the edit above: the company condition gives three because 201 is no longer
  // hidden. A backslash does not escape a percent sign in a pattern, LIKE respects case, so 'A_a%'
  // finds only "Ana Ruiz", and a null balance or date does not satisfy a comparison.
  const Case cases[] = {
      {"CLI_NOMBRE = 'Carla O''Neil'", 1},
      {"CLI_NOMBRE like '%O''N%'", 1},
      {"CLI_NOMBRE like 'Dario 100%'", 1},
      {"CLI_NOMBRE like '%100\\%%'", 0},
      {"CLI_NOMBRE like '%0% L%'", 1},
      {"CLI_NOMBRE like 'A_a%'", 1},
      {"(CLI_EMP_ID = 1 or CLI_EMP_ID = 3) AND not CLI_OCULTO <> 0", 3},
      {"CLI_SALDO is null", 1},
      {"CLI_SALDO IS NOT NULL and CLI_SALDO < 0", 1},
      {"CLI_SALDO >= 7", 2},
      {"CLI_SALDO > 12.3455", 1},
      {"CLI_ALTA >= '2024-01-01'", 3},
      {"CLI_ALTA < '01/01/2024'", 1},
      {"ID <> 101 and ID <= 401", 3},
      {"CLI_SALDO = -5.5", 1},
  };
  for (const Case& c : cases) {
    // The filter is switched off before its text changes, so each case is evaluated from all five
    // rows and not on top of the previous one.
    copia.SetFiltered(false);
    copia.SetFilter(c.filter);
    copia.SetFiltered(true);
    EXPECT_EQ(copia.RecordCount(), c.count) << c.filter.toStdString();
  }
  copia.SetFiltered(false);
  copia.SetFilter("CLI_NOMBRE = 'sin cerrar");
  // SetFilter takes any text, and the error comes when the filter is switched on. A failed attempt
  // leaves filtering off and all the rows in view.
  EXPECT_THROW(copia.SetFiltered(true), EDatabaseError);
  copia.SetFilter("NO_EXISTE = 1");
  EXPECT_THROW(copia.SetFiltered(true), EDatabaseError);
  EXPECT_FALSE(copia.Filtered());
  EXPECT_EQ(copia.RecordCount(), 5);
}

TEST_F(DataSetLectura, RefreshRereadsAndKeepsTheCursorOnTheSameKey) {
  TClientDataSet ds;
  OpenAll(ds, "CLI_NOMBRE");
  TClientDataSet clon;
  clon.CloneCursor(&ds);
  ASSERT_TRUE(ds.Locate("ID", 301));
  ASSERT_TRUE(clon.Locate("ID", 501));
  // The row is renamed as well as moved, so the cursor can find it again only by its key.
  db.Exec("UPDATE AX_CLIENTES SET CLI_NOMBRE = 'Bea Carla' WHERE ID = 301");
  db.Exec("INSERT INTO AX_CLIENTES (ID, CLI_NOMBRE) VALUES (1, 'Abel')");
  int scrolls = 0;
  ds.AfterScroll = [&](TClientDataSet&) { ++scrolls; };
  ds.Refresh();
  EXPECT_EQ(ds.RecordCount(), 6);
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 301);
  EXPECT_EQ(ds.FieldByName("CLI_NOMBRE")->AsString(), "Bea Carla");
  // The server places "ana maria" after the capitalised names, unlike the dataset's own index, so
  // it does not come before this row.
  EXPECT_EQ(ds.RecNo(), 3);  // Abel, Ana Ruiz, Bea Carla, ...
  EXPECT_EQ(clon.RecordCount(), 6);
  // A clone's cursor is put back on its own key too, independently of the source's.
  EXPECT_EQ(clon.FieldByName("ID")->AsInteger(), 501);
  EXPECT_GE(scrolls, 1);

  // Pending changes are not thrown away by a refresh.
  ds.Edit();
  ds.FieldByName("CLI_NOMBRE")->SetAsString("Cambiado");
  ds.Post();
  // Refresh refuses while a change is pending instead of merging or dropping it, so changes have
  // to be applied or cancelled first.
  EXPECT_THROW(ds.Refresh(), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("CLI_NOMBRE")->AsString(), "Cambiado");
  EXPECT_EQ(ds.ChangeCount(), 1);
}

}  // namespace
