// Reloading a dataset while another user writes: every reload (Refresh, Close and Open) reads
// what was committed meanwhile, inside a transaction scope too, leaves no transaction of its
// own open between reloads, survives its connection being reopened, and follows its
// parameters; the same with its statement kept prepared between reloads.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <tuple>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Transaccion.h"

namespace {

// Reloads a dataset while a second connection commits changes to the same table, and compares the
// rows shown with what should be visible at that moment. Each test runs with both ways of
// reloading, with and without the statement kept prepared. The second connection also counts the
// transactions the dataset's connection has open, which should be none outside a scope. Rows are
// compared as one text such as "1=uno 2=dos", in ID order.
enum class TRecarga { Refresh, CerrarAbrir };

// The tuple holds the way of reloading, used by Recargar, and the KeepPrepared flag, set before
// the first Open.
class DataSetRecarga : public ::testing::TestWithParam<std::tuple<TRecarga, bool>> {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE AX_FILAS (ID BIGINT NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), GRUPO INTEGER)");
    db.Exec("INSERT INTO AX_FILAS VALUES (1, 'uno', 1)");
    db.Exec("INSERT INTO AX_FILAS VALUES (2, 'dos', 1)");
    db.Exec("INSERT INTO AX_FILAS VALUES (3, 'tres', 1)");
    db.Exec("INSERT INTO AX_FILAS VALUES (10, 'diez', 2)");
    // A separate connection, so what it writes reaches the dataset only once committed.
    otra = db.OpenSecondConnection();
    ds.SetConnectionName(db.ConnectionName());
    ds.SetKeepPrepared(std::get<1>(GetParam()));
    ds.SetCommandText("SELECT ID, NOMBRE FROM AX_FILAS WHERE GRUPO = :GRUPO ORDER BY ID");
    ds.ParamByName("GRUPO").SetValue(1);
    ds.Open();
    // The server's number for the dataset's connection, taken on that connection itself;
    // TransaccionesAbiertas filters by it.
    atadura = Valor(db.ConnectionName(), "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
  }
  // A statement of the other user, committed.
  void ExecOtra(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(otra));
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  QVariant Valor(const QString& conexion, const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(conexion));
    if (!q.exec(sql) || !q.next()) {
      // ADD_FAILURE instead of an ASSERT because a fatal assertion needs a void function; the
      // caller goes on with an invalid value, which converts to 0.
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0);
  }
  // Transactions the dataset's connection holds open, as the other user's server sees them.
  int TransaccionesAbiertas() {
    // Asked from the other connection, so the transaction of this very query belongs to another
    // attachment and is not counted.
    return Valor(otra, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = %1").arg(atadura))
        .toInt();
  }
  void Recargar() {
    if (std::get<0>(GetParam()) == TRecarga::Refresh) {
      ds.Refresh();
    } else {
      ds.Close();
      ds.Open();
    }
  }
  // Walks the cursor to the end and gives an empty text when there are no rows.
  std::string Filas() {
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
      out << ds.FieldByName("ID")->AsString() + QLatin1Char('=') + ds.FieldByName("NOMBRE")->AsString();
    return out.join(QLatin1Char(' ')).toStdString();
  }

  TTestDatabase db;
  QString otra;
  TClientDataSet ds;
  qint64 atadura = 0;
};

TEST_P(DataSetRecarga, SeesWhatAnotherUserCommittedAndHoldsNoTransactionBetweenReloads) {
  ASSERT_EQ(Filas(), "1=uno 2=dos 3=tres");
  EXPECT_EQ(TransaccionesAbiertas(), 0);
  // Twice: the second reload is the one a statement kept from the first would answer.
  ExecOtra("INSERT INTO AX_FILAS VALUES (4, 'cuatro', 1)");
  ExecOtra("UPDATE AX_FILAS SET NOMBRE = 'DOS' WHERE ID = 2");
  ExecOtra("DELETE FROM AX_FILAS WHERE ID = 3");
  Recargar();
  EXPECT_EQ(Filas(), "1=uno 2=DOS 4=cuatro");
  EXPECT_EQ(TransaccionesAbiertas(), 0);
  ExecOtra("INSERT INTO AX_FILAS VALUES (5, 'cinco', 1)");
  ExecOtra("UPDATE AX_FILAS SET NOMBRE = 'UNO' WHERE ID = 1");
  ExecOtra("DELETE FROM AX_FILAS WHERE ID = 4");
  Recargar();
  EXPECT_EQ(Filas(), "1=UNO 2=DOS 5=cinco");
  EXPECT_EQ(TransaccionesAbiertas(), 0);
}

TEST_P(DataSetRecarga, InsideAScopeSeesTheScopesOwnWritesAndAfterItTheOthers) {
  // Committed before the scope opens, so the reload inside it is expected to show row 4 next to
  // the scope's own update.
  ExecOtra("INSERT INTO AX_FILAS VALUES (4, 'cuatro', 1)");
  {
    TTransaccion t(db.ConnectionName());
    QSqlQuery q(QSqlDatabase::database(db.ConnectionName()));
    // Runs on the dataset's own connection, inside the scope's transaction; that is why the reload
    // can see it uncommitted.
    ASSERT_TRUE(q.exec("UPDATE AX_FILAS SET NOMBRE = 'propio' WHERE ID = 1"));
    Recargar();
    EXPECT_EQ(Filas(), "1=propio 2=dos 3=tres 4=cuatro");
    EXPECT_EQ(TransaccionesAbiertas(), 1);  // the scope's own
    // Undoes 'propio' in the database; the rows in memory were read before that, so the next check
    // comes after another reload.
    t.Rollback();
  }
  EXPECT_EQ(TransaccionesAbiertas(), 0);
  ExecOtra("DELETE FROM AX_FILAS WHERE ID = 2");
  Recargar();
  EXPECT_EQ(Filas(), "1=uno 3=tres 4=cuatro");
  EXPECT_EQ(TransaccionesAbiertas(), 0);
  {
    TTransaccion t(db.ConnectionName());
    QSqlQuery q(QSqlDatabase::database(db.ConnectionName()));
    ASSERT_TRUE(q.exec("INSERT INTO AX_FILAS VALUES (6, 'seis', 1)"));
    Recargar();
    EXPECT_EQ(Filas(), "1=uno 3=tres 4=cuatro 6=seis");
    // After the commit row 6 stays, so the last reload shows it along with the other user's change
    // to row 3.
    t.Commit();
  }
  ExecOtra("UPDATE AX_FILAS SET NOMBRE = 'TRES' WHERE ID = 3");
  Recargar();
  EXPECT_EQ(Filas(), "1=uno 3=TRES 4=cuatro 6=seis");
  EXPECT_EQ(TransaccionesAbiertas(), 0);
}

TEST_P(DataSetRecarga, AConnectionReopenedSinceTheLastReadIsReadAgain) {
  QSqlDatabase cn = QSqlDatabase::database(db.ConnectionName());
  cn.close();
  ASSERT_TRUE(cn.open());
  // Reopening gives a new attachment number. With the old one the count would be 0 whatever the
  // dataset left open.
  atadura = Valor(db.ConnectionName(), "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
  ExecOtra("INSERT INTO AX_FILAS VALUES (4, 'cuatro', 1)");
  Recargar();
  EXPECT_EQ(Filas(), "1=uno 2=dos 3=tres 4=cuatro");
  ExecOtra("DELETE FROM AX_FILAS WHERE ID = 1");
  Recargar();
  EXPECT_EQ(Filas(), "2=dos 3=tres 4=cuatro");
  EXPECT_EQ(TransaccionesAbiertas(), 0);
}

TEST_P(DataSetRecarga, FollowsItsParametersFromOneReloadToTheNext) {
  // Group 3 has no rows and must give an empty list, not the rows of group 2; going back to groups
  // already read shows that no earlier result is reused.
  const std::pair<int, const char*> casos[] = {{2, "10=diez"}, {3, ""}, {1, "1=uno 2=dos 3=tres"}, {2, "10=diez"}};
  for (const auto& [grupo, filas] : casos) {
    ds.ParamByName("GRUPO").SetValue(grupo);
    Recargar();
    EXPECT_EQ(Filas(), filas) << "group " << grupo;
  }
}

// Two ways of reloading by two flag values give four runs of each test.
INSTANTIATE_TEST_SUITE_P(Recargas, DataSetRecarga,
                         ::testing::Combine(::testing::Values(TRecarga::Refresh, TRecarga::CerrarAbrir), ::testing::Bool()),
                         [](const auto& info) {
                           // Test names must be unique and made of letters, digits and
                           // underscores, for example CloseOpen_KeptPrepared.
                           return std::string(std::get<0>(info.param) == TRecarga::Refresh ? "Refresh" : "CloseOpen") +
                                  (std::get<1>(info.param) ? "_KeptPrepared" : "");
                         });

}  // namespace
