// The transaction scope: applies that join it write without committing and keep their change
// log until the outermost scope commits; a rollback, a failed write or leaving the scope
// without a commit writes nothing and leaves every change pending.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Transaccion.h"

namespace {

class DataSetTransaccion : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE TX_A (ID BIGINT NOT NULL PRIMARY KEY, A_TEXTO VARCHAR(20))");
    db.Exec("CREATE TABLE TX_B (ID BIGINT NOT NULL PRIMARY KEY, B_VALOR INTEGER CHECK (B_VALOR < 100))");
    for (auto [ds, sql] : {std::pair{&a, "SELECT * FROM TX_A"}, std::pair{&b, "SELECT * FROM TX_B"}}) {
      ds->SetConnectionName(db.ConnectionName());
      ds->SetCommandText(QString::fromLatin1(sql));
      ds->SetKeyFields("ID");
      ds->Open();
    }
  }
  void Nueva(TClientDataSet& ds, qint64 id, const char* campo, const QVariant& v) {
    ds.Append();
    ds.FieldByName("ID")->SetValue(id);
    ds.FieldByName(campo)->SetValue(v);
    ds.Post();
  }
  // Read through another connection: what is committed.
  int Filas(const char* tabla) {
    if (otra.isEmpty()) otra = db.OpenSecondConnection();
    QSqlQuery q(QSqlDatabase::database(otra));
    q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabla));
    return q.next() ? q.value(0).toInt() : -1;
  }

  TTestDatabase db;
  TClientDataSet a, b;
  QString otra;
};

TEST_F(DataSetTransaccion, TwoAppliesCommitTogetherAndMergeTheirLogsOnlyThen) {
  Nueva(a, 1, "A_TEXTO", "uno");
  Nueva(b, 1, "B_VALOR", 5);
  TTransaccion t(db.ConnectionName());
  EXPECT_EQ(TTransaccion::Abierta(db.ConnectionName()), &t);
  EXPECT_EQ(a.ApplyUpdates(0), 0);
  EXPECT_EQ(a.ChangeCount(), 1);  // kept until the commit
  EXPECT_THROW(a.ApplyUpdates(0), EReconcileError);  // written once per scope
  EXPECT_THROW(a.Edit(), EDatabaseError);  // a change now would be taken for written
  EXPECT_THROW(a.CancelUpdates(), EDatabaseError);
  {
    TTransaccion interior(db.ConnectionName());  // joins: its commit is the outer one's
    EXPECT_TRUE(interior.Unida());
    b.ApplyUpdates(0);
    interior.Commit();
  }
  EXPECT_EQ(b.ChangeCount(), 1);
  EXPECT_EQ(Filas("TX_A") + Filas("TX_B"), 0);  // another connection's view: not committed yet
  bool confirmado = false;
  TTransaccion::AlConfirmar(db.ConnectionName(), [&] { confirmado = true; });
  t.Commit();
  EXPECT_TRUE(confirmado);
  EXPECT_EQ(TTransaccion::Abierta(db.ConnectionName()), nullptr);
  EXPECT_EQ(a.ChangeCount() + b.ChangeCount(), 0);
  EXPECT_EQ(Filas("TX_A") + Filas("TX_B"), 2);
}

TEST_F(DataSetTransaccion, RollbackFailedWriteOrNoCommitWriteNothingAndKeepEveryChange) {
  enum class Fin { Rollback, EscrituraFallida, SinCommit, InteriorDeshecho };
  for (Fin fin : {Fin::Rollback, Fin::EscrituraFallida, Fin::SinCommit, Fin::InteriorDeshecho}) {
    SCOPED_TRACE(int(fin));
    a.CancelUpdates();
    b.CancelUpdates();
    Nueva(a, 1, "A_TEXTO", "uno");
    Nueva(b, 1, "B_VALOR", fin == Fin::EscrituraFallida ? 500 : 5);
    bool confirmado = false;
    {
      TTransaccion t(db.ConnectionName());
      TTransaccion::AlConfirmar(db.ConnectionName(), [&] { confirmado = true; });
      a.ApplyUpdates(0);
      switch (fin) {
        case Fin::Rollback:
          b.ApplyUpdates(0);
          t.Rollback();
          break;
        case Fin::EscrituraFallida:
          EXPECT_THROW(b.ApplyUpdates(0), EReconcileError);
          EXPECT_THROW(t.Commit(), EDatabaseError);  // a scope with a failed write only rolls back
          break;
        case Fin::SinCommit:
          b.ApplyUpdates(0);
          break;
        case Fin::InteriorDeshecho: {
          TTransaccion interior(db.ConnectionName());
          b.ApplyUpdates(0);
          interior.Rollback();
          EXPECT_THROW(t.Commit(), EDatabaseError);
          break;
        }
      }
    }
    EXPECT_FALSE(confirmado);
    EXPECT_EQ(TTransaccion::Abierta(db.ConnectionName()), nullptr);
    EXPECT_EQ(Filas("TX_A") + Filas("TX_B"), 0);
    EXPECT_EQ(a.ChangeCount(), 1);
    EXPECT_EQ(b.ChangeCount(), 1);
    EXPECT_EQ(a.UpdateStatus(), TUpdateStatus::usInserted);
  }
  // Corrected, a plain apply (no scope) writes each once.
  b.Edit();
  b.FieldByName("B_VALOR")->SetValue(6);
  b.Post();
  a.ApplyUpdates(0);
  b.ApplyUpdates(0);
  EXPECT_EQ(Filas("TX_A") + Filas("TX_B"), 2);
  EXPECT_EQ(db.Scalar("SELECT B_VALOR FROM TX_B").toInt(), 6);
}

}  // namespace
