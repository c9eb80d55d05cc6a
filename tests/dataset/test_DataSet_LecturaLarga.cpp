// A long read: the progress call with the rows read so far, a stop that keeps the first rows,
// and the dataset refusing to be closed, reread or edited while the rows arrive.
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"

namespace {

constexpr int kFilas = 300000;

class DataSetLecturaLarga : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE AX_MUCHAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40))");
    db.Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO AX_MUCHAS VALUES (:I, 'fila ' || :I); I = I + 1; END END")
                .arg(kFilas));
    ds.SetConnectionName(db.ConnectionName());
    ds.SetCommandText("SELECT ID, NOMBRE FROM AX_MUCHAS WHERE ID >= :DESDE ORDER BY ID");
    ds.ParamByName("DESDE").SetValue(0);
  }
  TTestDatabase db;
  TClientDataSet ds;
};

TEST_F(DataSetLecturaLarga, AStoppedReadKeepsTheFirstRowsAndSaysSo) {
  int llamadas = 0, leidas = 0;
  ds.OnFetchProgress = [&](int filas) {
    ++llamadas;
    leidas = filas;
    EXPECT_THROW(ds.Open(), EDatabaseError) << "no second read inside the first";
    return false;
  };
  ds.Open();
  EXPECT_EQ(llamadas, 1);
  ASSERT_TRUE(ds.Active());
  EXPECT_TRUE(ds.FetchStopped());
  ASSERT_GT(leidas, 0);
  ASSERT_LT(leidas, kFilas);
  EXPECT_EQ(ds.RecordCount(), leidas);
  ds.Last();
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), leidas - 1) << "the first rows, none skipped";
  EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), QStringLiteral("fila %1").arg(leidas - 1));

  // A reread that goes on to the end reads every row and is no longer marked stopped.
  std::vector<int> avances;
  ds.OnFetchProgress = [&](int filas) {
    avances.push_back(filas);
    EXPECT_EQ(ds.RecordCount(), 0) << "no rows shown while they arrive";
    EXPECT_THROW(ds.Close(), EDatabaseError);
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Refresh(), EDatabaseError);
    return true;
  };
  ds.Refresh();
  EXPECT_FALSE(ds.FetchStopped());
  EXPECT_EQ(ds.RecordCount(), kFilas);
  ASSERT_FALSE(avances.empty());
  EXPECT_TRUE(std::is_sorted(avances.begin(), avances.end()));
  EXPECT_LT(avances.back(), kFilas);
  ds.Edit();  // usable again
  ds.Cancel();
  ds.Close();
}

TEST_F(DataSetLecturaLarga, AShortReadIsNeverInterrupted) {
  int llamadas = 0;
  ds.OnFetchProgress = [&](int) { ++llamadas; return false; };
  ds.ParamByName("DESDE").SetValue(kFilas - 10);
  ds.Open();
  EXPECT_EQ(llamadas, 0);
  EXPECT_FALSE(ds.FetchStopped());
  EXPECT_EQ(ds.RecordCount(), 10);
}

}  // namespace
