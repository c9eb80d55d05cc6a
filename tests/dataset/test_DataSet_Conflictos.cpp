// Two users saving the same row: text and binary columns conflict like the others, the
// conflict says what the other user left and lets a second save replace it knowingly, and
// times stored with tenths of a millisecond never make a row unsavable.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Transaccion.h"

namespace {

// Each test gets a fresh database with one row, already loaded in ficha. A conflict is staged by
// saving through a second connection after ficha has read the row and before it applies its own
// change.
class DataSetConflictos : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE CL_FICHAS (ID BIGINT NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
            "COMENTARIOS BLOB SUB_TYPE TEXT, FOTO BLOB SUB_TYPE BINARY, "
            "MODIFICADO TIMESTAMP, HORA TIME)");
    db.Exec("INSERT INTO CL_FICHAS VALUES (1, 'Ana', 'Alérgica a la penicilina', x'FFD8FF00E0', "
            "TIMESTAMP '2026-01-05 10:20:30.1234', TIME '09:15:00.5678')");
    Abrir(ficha);
  }

  void Abrir(TClientDataSet& ds) {
    ds.SetConnectionName(db.ConnectionName());
    ds.SetCommandText("SELECT * FROM CL_FICHAS WHERE ID = 1");
    ds.Open();
  }

  // Saves as the other user, opening the second connection on first use and reusing it afterwards.
  // An invalid valor binds nothing, for statements without a placeholder. A failed ASSERT leaves
  // only this helper, not the calling test.
  void OtroUsuario(const QString& sql, const QVariant& valor = QVariant()) {
    if (otra.isEmpty()) otra = db.OpenSecondConnection();
    QSqlQuery q(QSqlDatabase::database(otra));
    ASSERT_TRUE(q.prepare(sql));
    if (valor.isValid()) q.addBindValue(valor);
    ASSERT_TRUE(q.exec()) << sql.toStdString();
  }

  // Posts the change into the dataset only; the database is untouched until ApplyUpdates.
  void Cambiar(const char* campo, const QVariant& v) {
    ficha.Edit();
    ficha.FieldByName(campo)->SetValue(v);
    ficha.Post();
  }

  // Declared before ficha so that it is destroyed after it, keeping the connection available for
  // as long as the dataset lives.
  TTestDatabase db;
  QString otra;
  TClientDataSet ficha;
};

struct CasoColumna {
  const char* campo;
  const char* otroSql;  // what the other workstation saves first
  QVariant suyo;        // bound to otroSql
  QVariant mio;         // what this user typed
  const char* seVe;     // part of the message that shows the other user's value
};

TEST_F(DataSetConflictos, TextAndBinaryColumnsChangedByAnotherUserAreAConflictAndTheSecondSaveReplacesThem) {
  // The cases cover text, bytes and a value cleared to NULL. The lengths 10 and 5 are explicit
  // because the bytes of the first array include a zero, which would otherwise end it early.
  const std::vector<CasoColumna> casos = {
      {"COMENTARIOS", "UPDATE CL_FICHAS SET COMENTARIOS = ? WHERE ID = 1", QStringLiteral("Toma sintrom desde marzo"),
       QStringLiteral("Revisión en junio"), "Toma sintrom desde marzo"},
      {"FOTO", "UPDATE CL_FICHAS SET FOTO = ? WHERE ID = 1", QByteArray("\x89PNG\r\n\x1a\n\x00\x01", 10),
       QByteArray("\xFF\xD8\xFF\x01\x02", 5), "datos binarios"},
      {"COMENTARIOS", "UPDATE CL_FICHAS SET COMENTARIOS = NULL WHERE ID = 1", QVariant(),
       QStringLiteral("Otra nota"), "(vacío)"},
  };
  for (const CasoColumna& c : casos) {
    SCOPED_TRACE(c.campo);
    ficha.Close();
    // The previous case saved its own value, so the row is reset while ficha is closed. Reopening
    // then makes the starting values match the database again.
    db.Exec("UPDATE CL_FICHAS SET COMENTARIOS = 'Alérgica a la penicilina', FOTO = x'FFD8FF00E0' WHERE ID = 1");
    Abrir(ficha);
    OtroUsuario(c.otroSql, c.suyo);
    Cambiar(c.campo, c.mio);
    try {
      ficha.ApplyUpdates();
      ADD_FAILURE() << "conflict not detected";
      continue;
    } catch (const EReconcileError& e) {
      EXPECT_TRUE(e.IsConflict());
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.seVe))) << e.Message().toStdString();
      // Only the edited column may be listed; the columns that nobody touched must not appear as
      // changed.
      ASSERT_EQ(e.CamposCambiados().size(), 1u);
      EXPECT_EQ(e.CamposCambiados()[0].campo, c.campo);
      // The user's text is still there, and nothing of theirs was written.
      EXPECT_EQ(ficha.FieldByName(c.campo)->Value().toByteArray(), c.mio.toByteArray());
      EXPECT_EQ(ficha.ChangeCount(), 1);
      // The rejected save must leave the other user's value in place: NULL in the third case, not
      // null in the first two.
      const QVariant enBd = db.Scalar(QStringLiteral("SELECT %1 FROM CL_FICHAS WHERE ID = 1").arg(c.campo));
      EXPECT_EQ(enBd.isNull(), c.suyo.isNull());
      // Saving again after seeing the other user's value replaces it without retyping.
      EXPECT_TRUE(ficha.AceptarValoresActuales(e));
    }
    // The change is still pending, so no new edit is needed. It succeeds now because the other
    // user's values were accepted as the starting point.
    EXPECT_EQ(ficha.ApplyUpdates(), 0);
    EXPECT_EQ(ficha.ChangeCount(), 0);
    const QVariant enBd = db.Scalar(QStringLiteral("SELECT %1 FROM CL_FICHAS WHERE ID = 1").arg(c.campo));
    // Bytes are compared as bytes, since converting them to text could alter them.
    if (c.mio.typeId() == QMetaType::QByteArray) EXPECT_EQ(enBd.toByteArray(), c.mio.toByteArray());
    else EXPECT_EQ(enBd.toString(), c.mio.toString());
  }
}

TEST_F(DataSetConflictos, TextAndBinaryColumnsNobodyElseChangedAreSaved) {
  Cambiar("COMENTARIOS", QStringLiteral("Nueva nota"));
  ficha.Edit();
  // The length is needed because the first byte is zero; without it the array would be empty.
  ficha.FieldByName("FOTO")->SetValue(QByteArray("\x00\x01\x02", 3));
  ficha.Post();
  EXPECT_EQ(ficha.ApplyUpdates(), 0);
  // And again from the values just written.
  Cambiar("COMENTARIOS", QStringLiteral("Otra nota más"));
  Cambiar("FOTO", QByteArray("\x03", 1));
  // The second round works only if the first save refreshed the starting values. Comparing against
  // the old ones would make the user conflict with their own save.
  EXPECT_EQ(ficha.ApplyUpdates(), 0);
  EXPECT_EQ(db.Scalar("SELECT COMENTARIOS FROM CL_FICHAS WHERE ID = 1").toString(), "Otra nota más");
  EXPECT_EQ(db.Scalar("SELECT FOTO FROM CL_FICHAS WHERE ID = 1").toByteArray(), QByteArray("\x03", 1));
}

TEST_F(DataSetConflictos, TimesStoredWithTenthsOfAMillisecondAreSavedAndOnlyRealChangesConflict) {
  struct Caso {
    const char* nombre;
    const char* otroSql;  // null: nobody else saves
    bool conflicto;
  };
  // Qt times hold whole milliseconds, so .1234 is read as 123 ms and the last digit is lost. An
  // exact comparison with the stored value would then fail with nobody else saving. The other
  // cases move both columns by one millisecond, to .1244 and .1224, so ignoring the lost digit
  // must not hide a neighbouring value.
  const std::vector<Caso> casos = {
      {"read back equal", nullptr, false},
      {"other user saved a later millisecond", "UPDATE CL_FICHAS SET MODIFICADO = TIMESTAMP '2026-01-05 10:20:30.1244', "
                                               "HORA = TIME '09:15:00.5688' WHERE ID = 1", true},
      {"other user saved an earlier millisecond", "UPDATE CL_FICHAS SET MODIFICADO = TIMESTAMP '2026-01-05 10:20:30.1224', "
                                                  "HORA = TIME '09:15:00.5668' WHERE ID = 1", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ficha.Close();
    db.Exec("UPDATE CL_FICHAS SET MODIFICADO = TIMESTAMP '2026-01-05 10:20:30.1234', HORA = TIME '09:15:00.5678' WHERE ID = 1");
    Abrir(ficha);
    // Confirms that the tenths were really dropped on reading, without which the cases would prove
    // nothing.
    ASSERT_EQ(ficha.FieldByName("MODIFICADO")->Value().toDateTime().time().msec(), 123);
    if (c.otroSql) OtroUsuario(c.otroSql);
    Cambiar("MODIFICADO", QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
    Cambiar("HORA", QTime(10, 0));
    if (c.conflicto) {
      EXPECT_THROW(ficha.ApplyUpdates(), EReconcileError);
      // Both edits fall on the same row, so they count as one pending change.
      EXPECT_EQ(ficha.ChangeCount(), 1);
    } else {
      EXPECT_EQ(ficha.ApplyUpdates(), 0);
      EXPECT_EQ(db.Scalar("SELECT MODIFICADO FROM CL_FICHAS WHERE ID = 1").toDateTime(),
                QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
      EXPECT_EQ(db.Scalar("SELECT HORA FROM CL_FICHAS WHERE ID = 1").toTime(), QTime(10, 0));
    }
  }
}

// A deleted row leaves no current values to accept, so the conflict is reported but
// AceptarValoresActuales returns false. The user's text stays in the dataset.
TEST_F(DataSetConflictos, ARowDeletedByAnotherUserIsNamedAsDeletedAndCannotBeAccepted) {
  OtroUsuario("DELETE FROM CL_FICHAS WHERE ID = 1");
  Cambiar("COMENTARIOS", QStringLiteral("Mía"));
  try {
    ficha.ApplyUpdates();
    FAIL() << "conflict not detected";
  } catch (const EReconcileError& e) {
    EXPECT_TRUE(e.IsConflict());
    EXPECT_TRUE(e.Message().contains("eliminado")) << e.Message().toStdString();
    EXPECT_FALSE(ficha.AceptarValoresActuales(e));
  }
  EXPECT_EQ(ficha.FieldByName("COMENTARIOS")->AsString(), "Mía");
}

TEST_F(DataSetConflictos, AConflictInsideATransactionScopeRollsItBackAndKeepsTheChange) {
  OtroUsuario("UPDATE CL_FICHAS SET COMENTARIOS = 'Suyo' WHERE ID = 1");
  Cambiar("COMENTARIOS", QStringLiteral("Mío"));
  {
    // The inner scope ends the transaction before the checks below, so they read the state left
    // after the rollback.
    TTransaccion t(db.ConnectionName());
    EXPECT_THROW(ficha.ApplyUpdates(), EReconcileError);
    // Catching the conflict does not rescue the transaction: Commit must also refuse, or a caller
    // that swallowed the first error could commit partial work.
    EXPECT_THROW(t.Commit(), EDatabaseError);
  }
  // The rollback affects the database only; the edit stays pending and the other user's text
  // remains stored.
  EXPECT_EQ(ficha.ChangeCount(), 1);
  EXPECT_EQ(db.Scalar("SELECT COMENTARIOS FROM CL_FICHAS WHERE ID = 1").toString(), "Suyo");
}

}  // namespace
