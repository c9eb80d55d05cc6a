// Writing through the provider: a document with two levels of nested rows in one
// transaction, rollback on failure with nothing lost, conflicts with another connection.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"

namespace {

// These tests write pending changes to a real test database and read the result back with direct
// SQL. The fixture creates a sale, its line and the line's supplement, then links three datasets
// into a tree in which opening or applying the top one takes the nested ones along. Edits gather
// in a change log until ApplyUpdates sends them, and the tests check both sides afterwards: what
// the server holds and what is still pending. The links have to be made before the top dataset is
// opened, and a parent row posted before its children are appended.
class DataSetGrabacion : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("CREATE TABLE VT_VENTAS (ID BIGINT NOT NULL PRIMARY KEY, VTA_CONCEPTO VARCHAR(60), "
            "VTA_IMPORTE_TOTAL NUMERIC(15,4))");
    // The foreign keys make the order of writing matter: inserts must go from parent to child and
    // deletes from child to parent, or the server refuses them.
    db.Exec("CREATE TABLE VT_PRODUCTOS (ID_LINEA BIGINT NOT NULL PRIMARY KEY, VPR_VTA_ID BIGINT NOT NULL "
            "REFERENCES VT_VENTAS (ID), VPR_DESCRIPCION VARCHAR(60), VPR_UNIDADES INTEGER, VPR_IMPORTE NUMERIC(15,4))");
    db.Exec("CREATE TABLE VT_SUPLEMENTOS (VSP_ID BIGINT NOT NULL PRIMARY KEY, VSP_VPR_ID BIGINT NOT NULL "
            "REFERENCES VT_PRODUCTOS (ID_LINEA), VSP_SUPLEMENTO VARCHAR(100), VSP_PVP NUMERIC(15,4))");
    // One row per table gives every count below a baseline of 1, and supplement key 111 is the one
    // a later test collides with.
    db.Exec("INSERT INTO VT_VENTAS VALUES (1, 'Primera', 10)");
    db.Exec("INSERT INTO VT_PRODUCTOS VALUES (11, 1, 'Montura', 1, 10)");
    db.Exec("INSERT INTO VT_SUPLEMENTOS VALUES (111, 11, 'Antirreflejante', 2.5)");
  }

  // A sale card: the document, its lines, and the lines' supplements.
  void OpenDocument(qint64 id) {
    for (TClientDataSet* ds : {&venta, &lineas, &suplementos}) ds->SetConnectionName(db.ConnectionName());
    venta.SetCommandText("SELECT * FROM VT_VENTAS WHERE ID = :ID");
    lineas.SetCommandText("SELECT * FROM VT_PRODUCTOS WHERE VPR_VTA_ID = :ID ORDER BY ID_LINEA");
    lineas.SetKeyFields("ID_LINEA");
    // :ID is the document here as well, not the line, so this reads the supplements of all its
    // lines at once. The link on VSP_VPR_ID then shows the ones of the current line.
    suplementos.SetCommandText("SELECT S.* FROM VT_SUPLEMENTOS S JOIN VT_PRODUCTOS P ON P.ID_LINEA = S.VSP_VPR_ID "
                               "WHERE P.VPR_VTA_ID = :ID");
    // The statement joins two tables, so the one to write to is named outright.
    suplementos.SetUpdateTableName("VT_SUPLEMENTOS");
    suplementos.SetKeyFields("VSP_ID");
    venta.AddDetail(&lineas, "ID", "VPR_VTA_ID");
    lineas.AddDetail(&suplementos, "ID_LINEA", "VSP_VPR_ID");
    // The parameter is given a value on the top dataset alone, and Open is called on it alone;
    // both details depend on it for their rows.
    venta.ParamByName("ID").SetValue(id);
    venta.Open();
  }

  void NewDocumentWithLines() {
    // No document has ID -1, so this opens an empty tree that still has its field definitions and
    // can take new rows.
    OpenDocument(-1);
    EXPECT_TRUE(venta.IsEmpty());
    venta.Append();
    venta.FieldByName("ID")->SetValue(2);
    venta.FieldByName("VTA_CONCEPTO")->SetValue("Gafas");
    venta.Post();
    for (int i = 1; i <= 2; ++i) {
      lineas.Append();
      EXPECT_EQ(lineas.FieldByName("VPR_VTA_ID")->AsLargeInt(), 2);  // parent key taken from the master
      lineas.FieldByName("ID_LINEA")->SetValue(20 + i);
      lineas.FieldByName("VPR_DESCRIPCION")->SetValue(QStringLiteral("Cristal %1").arg(i));
      lineas.FieldByName("VPR_IMPORTE")->SetAsString("45,50");
      lineas.Post();
      suplementos.Append();
      suplementos.FieldByName("VSP_ID")->SetValue(200 + i);
      suplementos.FieldByName("VSP_SUPLEMENTO")->SetValue("Endurecido");
      suplementos.FieldByName("VSP_PVP")->SetValue(QVariant::fromValue(Money(3)));
      suplementos.Post();
    }
  }

  // Asks the database itself, so rows that are still only pending in a dataset are not counted.
  int Count(const char* table) { return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

  TTestDatabase db;
  TClientDataSet venta, lineas, suplementos;
};

TEST_F(DataSetGrabacion, DocumentWithTwoLevelsOfDetailsIsWrittenInOneApply) {
  NewDocumentWithLines();
  // One document, two lines and two supplements.
  EXPECT_EQ(venta.ChangeCount(), 5);  // the document counts its nested rows
  lineas.First();
  EXPECT_EQ(suplementos.RecordCount(), 1);
  EXPECT_EQ(suplementos.FieldByName("VSP_VPR_ID")->AsLargeInt(), 21);

  EXPECT_EQ(venta.ApplyUpdates(0), 0);
  EXPECT_EQ(venta.ChangeCount(), 0);
  EXPECT_EQ(Count("VT_VENTAS"), 2);
  EXPECT_EQ(Count("VT_PRODUCTOS"), 3);
  EXPECT_EQ(Count("VT_SUPLEMENTOS"), 3);
  EXPECT_EQ(db.Scalar("SELECT VPR_IMPORTE FROM VT_PRODUCTOS WHERE ID_LINEA = 22").toDouble(), 45.5);

  // Update and delete through the same tree; deleting a line removes its supplement first.
  venta.Close();
  // Reopening reads the saved document back from the server. It also runs AddDetail again on
  // datasets that are already linked, which must not double their rows.
  OpenDocument(2);
  ASSERT_EQ(lineas.RecordCount(), 2);
  venta.Edit();
  venta.FieldByName("VTA_CONCEPTO")->SetValue("Gafas graduadas");
  venta.Post();
  lineas.First();
  lineas.Delete();
  EXPECT_EQ(lineas.RecordCount(), 1);
  // The edited document, the deleted line and the supplement deleted along with it.
  EXPECT_EQ(venta.ChangeCount(), 3);
  venta.ApplyUpdates();
  EXPECT_EQ(db.Scalar("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 2").toString(), "Gafas graduadas");
  EXPECT_EQ(Count("VT_PRODUCTOS"), 2);
  EXPECT_EQ(Count("VT_SUPLEMENTOS"), 2);

  // Deleting the whole document: children go before their parents.
  venta.Delete();
  venta.ApplyUpdates();
  EXPECT_EQ(Count("VT_VENTAS"), 1);
  EXPECT_EQ(Count("VT_PRODUCTOS"), 1);
  EXPECT_EQ(Count("VT_SUPLEMENTOS"), 1);
}

TEST_F(DataSetGrabacion, FailedApplyRollsBackAndKeepsEveryPendingChange) {
  NewDocumentWithLines();
  // The last supplement collides with an existing key: the server refuses it.
  suplementos.Edit();
  // Key 111 already exists from the setup. This row hangs from the second line, so a document and
  // lines that are valid in themselves have to be undone with it.
  suplementos.FieldByName("VSP_ID")->SetValue(111);
  suplementos.Post();
  const int pending = venta.ChangeCount();
  try {
    SCOPED_TRACE("first apply");
    venta.ApplyUpdates(0);
    // FAIL returns from the test, so the checks after the block run only when the exception was
    // thrown.
    FAIL() << "apply reported success";
  } catch (const EReconcileError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
    EXPECT_TRUE(e.Message().contains("PRIMARY", Qt::CaseInsensitive) || e.Message().contains("unique", Qt::CaseInsensitive))
        << e.Message().toStdString();
    // A refusal by the server is told apart from a row changed by somebody else, though both
    // arrive as EReconcileError.
    EXPECT_FALSE(e.IsConflict());
  }
  EXPECT_EQ(Count("VT_VENTAS"), 1);
  EXPECT_EQ(Count("VT_PRODUCTOS"), 1);
  EXPECT_EQ(Count("VT_SUPLEMENTOS"), 1);
  EXPECT_EQ(venta.ChangeCount(), pending);
  // The row must still count as inserted. If the failed attempt marked it as saved, the next apply
  // would leave it out or try to update a row that does not exist.
  EXPECT_EQ(venta.UpdateStatus(), TUpdateStatus::usInserted);
  EXPECT_EQ(lineas.RecordCount(), 2);

  // Corrected, the same change log goes through.
  EXPECT_EQ(suplementos.FieldByName("VSP_ID")->AsInteger(), 111);
  suplementos.Edit();
  suplementos.FieldByName("VSP_ID")->SetValue(299);
  suplementos.Post();
  EXPECT_EQ(venta.ApplyUpdates(0), 0);
  EXPECT_EQ(Count("VT_SUPLEMENTOS"), 3);
}

TEST_F(DataSetGrabacion, ChangeByAnotherConnectionIsAConflictAndLosesNothing) {
  OpenDocument(1);
  const QString other = db.OpenSecondConnection();
  {
    // The inner block destroys the query before the dataset writes to the same row.
    QSqlQuery q(QSqlDatabase::database(other));
    ASSERT_TRUE(q.exec("UPDATE VT_VENTAS SET VTA_CONCEPTO = 'Otro usuario' WHERE ID = 1"));
  }
  venta.Edit();
  venta.FieldByName("VTA_CONCEPTO")->SetValue("Mio");
  venta.Post();
  try {
    venta.ApplyUpdates();
    FAIL() << "conflict not detected";
  } catch (const EReconcileError& e) {
    EXPECT_TRUE(e.IsConflict());
    // The search is case-sensitive, so it matches wording of the error itself and not the value
    // 'Otro usuario' stored by the other connection.
    EXPECT_TRUE(e.Message().contains("otro usuario")) << e.Message().toStdString();
  }
  EXPECT_EQ(venta.FieldByName("VTA_CONCEPTO")->AsString(), "Mio");
  // The old value stays as it was read, which is what allows the conflict to be found again on a
  // second attempt.
  EXPECT_EQ(venta.FieldByName("VTA_CONCEPTO")->OldValue().toString(), "Primera");
  EXPECT_EQ(venta.ChangeCount(), 1);
  EXPECT_EQ(db.Scalar("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 1").toString(), "Otro usuario");

  // A column the other user did not touch can still be saved.
  venta.CancelUpdates();
  EXPECT_EQ(venta.FieldByName("VTA_CONCEPTO")->AsString(), "Primera");
  venta.Edit();
  // The dataset still holds the outdated "Primera" for the concept. Saving works because a column
  // that was not edited is neither compared nor written, and the other user's text survives.
  venta.FieldByName("VTA_IMPORTE_TOTAL")->SetAsString("12.34");
  venta.Post();
  EXPECT_EQ(venta.ApplyUpdates(), 0);
  EXPECT_EQ(db.Scalar("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 1").toString(), "Otro usuario");

  // A row deleted by someone else cannot be updated either.
  {
    QSqlQuery q(QSqlDatabase::database(other));
    ASSERT_TRUE(q.exec("DELETE FROM VT_SUPLEMENTOS WHERE VSP_ID = 111"));
  }
  suplementos.Edit();
  suplementos.FieldByName("VSP_SUPLEMENTO")->SetValue("X");
  suplementos.Post();
  EXPECT_THROW(venta.ApplyUpdates(), EReconcileError);
  // The update finds no row to change, which is reported as an error, and the edit stays pending.
  EXPECT_EQ(venta.ChangeCount(), 1);
}

TEST_F(DataSetGrabacion, ReadOnlyAndCalculatedFieldsAreNeverWritten) {
  TClientDataSet ds;
  ds.SetConnectionName(db.ConnectionName());
  ds.SetCommandText("SELECT P.*, V.VTA_CONCEPTO, P.VPR_UNIDADES * 2 AS DOBLE FROM VT_PRODUCTOS P "
                    "JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID");
  ds.SetKeyFields("ID_LINEA");
  ds.AddCalcField("TEXTO", TFieldType::ftString, 80);
  ds.OnCalcFields = [](TClientDataSet& d) {
    d.FieldByName("TEXTO")->SetValue(d.FieldByName("VPR_DESCRIPCION")->AsString() + "!");
  };
  ds.Open();
  // No table was set here: it is worked out from the statement, although that joins two tables.
  EXPECT_EQ(ds.UpdateTableName(), "VT_PRODUCTOS");
  EXPECT_EQ(ds.FieldByName("TEXTO")->AsString(), "Montura!");
  EXPECT_FALSE(ds.FieldByName("VTA_CONCEPTO")->InUpdate());
  EXPECT_FALSE(ds.FieldByName("DOBLE")->InUpdate());
  EXPECT_THROW(ds.FieldByName("TEXTO")->SetValue("x"), EDatabaseError);
  ds.Edit();
  ds.FieldByName("VPR_DESCRIPCION")->SetValue("Montura nueva");
  // The calculated field follows the assignment at once, before Post.
  EXPECT_EQ(ds.FieldByName("TEXTO")->AsString(), "Montura nueva!");
  // Both fields accept a value in memory, but neither is in the update, so applying writes the
  // description and nothing else.
  ds.FieldByName("VTA_CONCEPTO")->SetValue("no se escribe");
  ds.FieldByName("DOBLE")->SetValue(99);
  ds.Post();
  EXPECT_EQ(ds.ApplyUpdates(), 0);
  EXPECT_EQ(db.Scalar("SELECT VPR_DESCRIPCION FROM VT_PRODUCTOS WHERE ID_LINEA = 11").toString(), "Montura nueva");
  EXPECT_EQ(db.Scalar("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 1").toString(), "Primera");
}

TEST_F(DataSetGrabacion, AFieldMadeReadOnlyAfterCodeSetItIsStillWrittenButCannotChange) {
  TClientDataSet ds;
  ds.SetConnectionName(db.ConnectionName());
  ds.SetCommandText("SELECT * FROM VT_PRODUCTOS");
  ds.SetKeyFields("ID_LINEA");
  ds.Open();
  ASSERT_TRUE(ds.Locate("ID_LINEA", 11));
  ds.Edit();
  ds.FieldByName("VPR_DESCRIPCION")->SetValue("Desde el fichero");
  ds.FieldByName("VPR_DESCRIPCION")->SetReadOnly(true);  // the user may not retype it
  // The dataset is in edit state, so the refusal comes from the read-only flag. The flag blocks
  // new assignments but does not take the field out of the update, and the value set before it
  // reaches the table.
  EXPECT_THROW(ds.FieldByName("VPR_DESCRIPCION")->SetValue("otra"), EDatabaseError);
  ds.Post();
  EXPECT_EQ(ds.ApplyUpdates(), 0);
  EXPECT_EQ(db.Scalar("SELECT VPR_DESCRIPCION FROM VT_PRODUCTOS WHERE ID_LINEA = 11").toString(), "Desde el fichero");
}

}  // namespace
