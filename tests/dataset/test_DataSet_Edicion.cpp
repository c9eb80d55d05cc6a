// Editing in memory: field events on programmatic assignment, validation refusing a value,
// guards, aggregates kept up to date, lookup fields, nested rows, and the item model.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"

namespace {

// These tests edit datasets held purely in memory, with no connection or SQL behind them. Most
// rows start from one shared line layout, which has to be defined before CreateDataSet, and are
// filled by a helper that assigns through the fields so that events and computed amounts run as
// they would in use. Each test then checks what follows from an assignment: events and refusals,
// aggregates, rows nested under a master, clones sharing the same rows, and a Qt item model.
// Posting, cancelling and merging the change log decide which values later steps see, so the steps
// inside a test depend on their order.
void DefineLines(TClientDataSet& ds) {
  ds.AddField("ID", TFieldType::ftLargeint, 0, true);
  ds.AddField("VPR_VTA_ID", TFieldType::ftLargeint);
  ds.AddField("VPR_DESCRIPCION", TFieldType::ftString, 60);
  ds.AddField("VPR_UNIDADES", TFieldType::ftInteger);
  ds.AddField("VPR_PRECIO", TFieldType::ftMoney);
  ds.AddField("VPR_IMPORTE", TFieldType::ftMoney);
  ds.AddField("VPR_PRS_ID", TFieldType::ftInteger);
}

// Price is assigned before units on purpose: the aggregates test recomputes VPR_IMPORTE only when
// units change, so the price must already be there. VPR_VTA_ID is left alone, which lets the
// nested test prove that it comes from the master row.
void AddLine(TClientDataSet& ds, qint64 id, const char* text, int units, const char* price, int prs = 1) {
  ds.Append();
  ds.FieldByName("ID")->SetValue(id);
  ds.FieldByName("VPR_DESCRIPCION")->SetValue(text);
  ds.FieldByName("VPR_PRS_ID")->SetValue(prs);
  ds.FieldByName("VPR_PRECIO")->SetAsString(price);
  ds.FieldByName("VPR_UNIDADES")->SetValue(units);
  ds.Post();
}

TEST(DataSetEdicion, FieldEventsFireOnCodeAssignmentAndValidationRefusesValues) {
  TClientDataSet ds;
  DefineLines(ds);
  ds.CreateDataSet();
  std::vector<std::string> log;
  // Line total recomputed whenever units or price change, typed or assigned by code.
  auto recompute = [&](TField& f) {
    log.push_back("change " + f.FieldName().toStdString());
    TClientDataSet& d = *f.DataSet();
    // The first run happens inside Append, when OnNewRecord sets units to 1 and the price is still
    // unset. For the line below the amount then goes to 10.25 * 1 and finally to 10.25 * 2 =
    // 20.50.
    d.FieldByName("VPR_IMPORTE")->SetAsMoney(d.FieldByName("VPR_PRECIO")->AsMoney() * d.FieldByName("VPR_UNIDADES")->AsInteger());
  };
  ds.FieldByName("VPR_UNIDADES")->OnChange = recompute;
  ds.FieldByName("VPR_PRECIO")->OnChange = recompute;
  // The callback reads the proposed value through the field, not the stored one: assigning 0 over
  // a stored 2 has to throw here. Throwing is how a value is refused.
  ds.FieldByName("VPR_UNIDADES")->OnValidate = [](TField& f) {
    if (f.AsInteger() <= 0) throw EDatabaseError("Unidades no válidas");
  };
  // An OnChange that assigns its own field runs once, not forever.
  int selfChanges = 0;
  ds.FieldByName("VPR_DESCRIPCION")->OnChange = [&](TField& f) {
    ++selfChanges;
    f.SetValue(f.AsString().trimmed().toUpper());
  };
  // Defaults set here go through the normal assignment path, so they fire OnChange as well.
  ds.OnNewRecord = [&](TClientDataSet& d) { log.push_back("new"); d.FieldByName("VPR_UNIDADES")->SetValue(1); };
  ds.BeforePost = [&](TClientDataSet&) { log.push_back("beforepost"); };
  ds.AfterPost = [&](TClientDataSet&) { log.push_back("afterpost"); };
  ds.AfterInsert = [&](TClientDataSet&) { log.push_back("afterinsert"); };

  AddLine(ds, 1, "  montura ", 2, "10,25");
  EXPECT_EQ(ds.FieldByName("VPR_IMPORTE")->AsMoney(), Money::FromString("20.50"));
  EXPECT_EQ(ds.FieldByName("VPR_DESCRIPCION")->AsString(), "MONTURA");
  EXPECT_EQ(selfChanges, 1);
  // The default units are assigned before AfterInsert is reported, so handlers of AfterInsert
  // already see them. Units appear twice, once for the default 1 and once for the 2 passed in.
  const std::vector<std::string> expected = {"new", "change VPR_UNIDADES", "afterinsert", "change VPR_PRECIO",
                                             "change VPR_UNIDADES", "beforepost", "afterpost"};
  EXPECT_EQ(log, expected);

  ds.Edit();
  // A refused value must leave the old one in place, so units stay at 2 and the amount is not
  // recomputed. Text that is not a number is refused with the same exception type.
  EXPECT_THROW(ds.FieldByName("VPR_UNIDADES")->SetValue(0), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("VPR_UNIDADES")->AsInteger(), 2);
  EXPECT_THROW(ds.FieldByName("VPR_UNIDADES")->SetAsString("dos"), EDatabaseError);
  EXPECT_THROW(ds.FieldByName("VPR_PRECIO")->SetAsString("1,2,x"), EDatabaseError);
  ds.FieldByName("VPR_UNIDADES")->SetAsString("3");
  EXPECT_EQ(ds.FieldByName("VPR_IMPORTE")->AsMoney(), Money::FromString("30.75"));
  // Cancel has to undo the amount written by the OnChange handler too, not just the units that
  // were typed: 30.75 goes back to 20.50.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("VPR_IMPORTE")->AsMoney(), Money::FromString("20.50"));

  // Required fields and browse mode.
  EXPECT_THROW(ds.FieldByName("VPR_UNIDADES")->SetValue(5), EDatabaseError);
  ds.Append();
  EXPECT_THROW(ds.Post(), EDatabaseError);  // ID is required
  // A Post that fails keeps the row in insert state, so the missing ID could still be filled in.
  // It takes the explicit Cancel to drop the row and return to one record.
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 1);

  // BeforeDelete refusing keeps the row; BeforeEdit refusing keeps browse state.
  ds.BeforeDelete = [](TClientDataSet&) { throw EDatabaseError("No"); };
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.BeforeEdit = [](TClientDataSet&) { throw EDatabaseError("No tiene permisos para Modificar"); };
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

TEST(DataSetEdicion, AggregatesFollowEditsFiltersAndMasterRows) {
  TClientDataSet lineas;
  DefineLines(lineas);
  lineas.CreateDataSet();
  // The three references are held while further aggregates are added, so adding one must not move
  // those already created. Function names are accepted in either case, as count(*) shows.
  TAggregate& total = lineas.AddAggregate("Sum_Total", "SUM(VPR_IMPORTE)");
  TAggregate& cuantas = lineas.AddAggregate("Cuantas", "count(*)");
  TAggregate& maximo = lineas.AddAggregate("Max_Precio", "MAX(VPR_PRECIO)");
  std::vector<QString> seen;
  total.OnChange = [&](TAggregate& a) { seen.push_back(a.Value().value<Money>().ToString(2)); };
  lineas.FieldByName("VPR_UNIDADES")->OnChange = [](TField& f) {
    TClientDataSet& d = *f.DataSet();
    d.FieldByName("VPR_IMPORTE")->SetAsMoney(d.FieldByName("VPR_PRECIO")->AsMoney() * f.AsInteger());
  };
  // With no rows SUM gives null rather than zero, while COUNT gives 0.
  EXPECT_TRUE(total.Value().isNull());
  EXPECT_EQ(cuantas.Value().toInt(), 0);
  AddLine(lineas, 1, "Montura", 1, "100");
  AddLine(lineas, 2, "Cristal", 2, "45.55", 2);
  AddLine(lineas, 3, "Funda", 1, "0.10", 2);
  // 100 + 2 * 45.55 + 0.10 = 191.20.
  EXPECT_EQ(total.Value().value<Money>(), Money::FromString("191.20"));
  EXPECT_EQ(cuantas.Value().toInt(), 3);
  EXPECT_EQ(maximo.Value().value<Money>(), Money(100));
  ASSERT_TRUE(lineas.Locate("ID", 2));
  lineas.Edit();
  // Going from two units to one takes 45.55 off the total: 191.20 becomes 145.65. Deleting the
  // line takes off the other 45.55 and leaves 100.10.
  lineas.FieldByName("VPR_UNIDADES")->SetValue(1);
  lineas.Post();
  EXPECT_EQ(total.Value().value<Money>(), Money::FromString("145.65"));
  lineas.Delete();
  EXPECT_EQ(total.Value().value<Money>(), Money::FromString("100.10"));
  // Three posted lines, one edit and one deletion give exactly five notifications. The steps
  // inside one edit, such as setting the price before the units, must not add entries of their
  // own.
  EXPECT_EQ(seen, (std::vector<QString>{"100.00", "191.10", "191.20", "145.65", "100.10"}));

  // A filtered clone totals only what it shows.
  TClientDataSet cristales;
  cristales.CloneCursor(&lineas, true);
  cristales.AddAggregate("T", "SUM(VPR_IMPORTE)");
  cristales.SetFilter("VPR_PRS_ID = 2");
  cristales.SetFiltered(true);
  // Cristal also had VPR_PRS_ID 2 but is already deleted, so Funda is the only row left to total.
  EXPECT_EQ(cristales.AggregateByName("T").Value().value<Money>(), Money::FromString("0.10"));
  lineas.Edit();  // on "Funda" now
  EXPECT_EQ(lineas.FieldByName("ID")->AsInteger(), 3);
  // The edit goes through the source, yet the clone's own aggregate must follow: 10 * 0.10 = 1.
  lineas.FieldByName("VPR_UNIDADES")->SetValue(10);
  lineas.Post();
  EXPECT_EQ(cristales.AggregateByName("T").Value().value<Money>(), Money(1));
  // An unsupported function is refused when the aggregate is added, not later when its value is
  // read.
  EXPECT_THROW(lineas.AddAggregate("X", "AVG(VPR_IMPORTE)"), EDatabaseError);
}

TEST(DataSetEdicion, NestedRowsLookupFieldsAndSecondCursor) {
  TClientDataSet grupos;
  grupos.AddField("PRS_ID", TFieldType::ftInteger);
  grupos.AddField("PRS_SUBGRUPO", TFieldType::ftString, 40);
  grupos.CreateDataSet();
  for (auto [id, name] : {std::pair{1, "Monturas"}, std::pair{2, "Cristales"}}) {
    grupos.Append();
    grupos.FieldByName("PRS_ID")->SetValue(id);
    grupos.FieldByName("PRS_SUBGRUPO")->SetValue(name);
    grupos.Post();
  }
  TClientDataSet ventas;
  ventas.AddField("ID", TFieldType::ftLargeint);
  ventas.CreateDataSet();
  TClientDataSet lineas;
  DefineLines(lineas);
  // VPR_PRS_ID of a line is matched with PRS_ID in grupos, and PRS_SUBGRUPO of that row is shown.
  // The line dataset is given a pointer to grupos, which is declared earlier and so outlives it.
  lineas.AddLookupField("SubGrupo", TFieldType::ftString, "VPR_PRS_ID", &grupos, "PRS_ID", "PRS_SUBGRUPO", 40);
  // From here on lineas shows just the rows whose VPR_VTA_ID equals the ID of the current master
  // row, and its record count and aggregates follow that restriction.
  ventas.AddDetail(&lineas, "ID", "VPR_VTA_ID");
  lineas.CreateDataSet();
  lineas.AddAggregate("N", "COUNT(ID)");
  for (qint64 v : {1, 2}) {
    ventas.Append();
    ventas.FieldByName("ID")->SetValue(v);
    ventas.Post();
    AddLine(lineas, v * 10 + 1, "a", 1, "1", 1);
    AddLine(lineas, v * 10 + 2, "b", 1, "2", 2);
  }
  // The extra line gives document 2 three lines against two for document 1, so a count taken under
  // the wrong master would show.
  AddLine(lineas, 23, "c", 1, "3", 2);
  EXPECT_EQ(lineas.FieldByName("SubGrupo")->AsString(), "Cristales");
  EXPECT_EQ(lineas.RecordCount(), 3);
  EXPECT_EQ(lineas.AggregateByName("N").Value().toInt(), 3);
  ventas.First();
  EXPECT_EQ(lineas.RecordCount(), 2);
  EXPECT_EQ(lineas.AggregateByName("N").Value().toInt(), 2);
  EXPECT_EQ(lineas.FieldByName("VPR_VTA_ID")->AsInteger(), 1);
  EXPECT_EQ(lineas.FieldByName("SubGrupo")->AsString(), "Monturas");

  // A line editor's second cursor: same lines, own position, edits shown in the card at once.
  TClientDataSet editor;
  editor.CloneCursor(&lineas, true);
  EXPECT_EQ(editor.RecordCount(), 2);
  editor.Last();
  EXPECT_EQ(lineas.RecNo(), 1);
  editor.Append();
  // Appending through the clone fills the parent key just as appending through lineas does,
  // because the clone was made under document 1.
  EXPECT_EQ(editor.FieldByName("VPR_VTA_ID")->AsInteger(), 1);
  editor.FieldByName("ID")->SetValue(13);
  editor.FieldByName("VPR_PRS_ID")->SetValue(2);
  EXPECT_EQ(editor.FieldByName("SubGrupo")->AsString(), "Cristales");
  editor.Post();
  EXPECT_EQ(lineas.RecordCount(), 3);
  // Two documents plus six lines: 11, 12, 21, 22, 23 and the 13 added through the editor. The
  // master's count takes in its nested rows whichever cursor created them.
  EXPECT_EQ(ventas.ChangeCount(), 2 + 6);

  // Deleting a document removes its lines with it; cancelling brings everything back.
  ventas.Delete();
  EXPECT_EQ(ventas.RecordCount(), 1);
  EXPECT_EQ(lineas.FieldByName("VPR_VTA_ID")->AsInteger(), 2);
  // Merging makes the present rows the new baseline, nested ones included. Without it the
  // CancelUpdates below would undo the inserts themselves instead of returning to these three
  // lines.
  ventas.MergeChangeLog();
  ventas.First();
  EXPECT_EQ(lineas.RecordCount(), 3);
  ASSERT_TRUE(lineas.Locate("ID", 23));
  lineas.Edit();
  lineas.FieldByName("VPR_DESCRIPCION")->SetValue("cambiada");
  lineas.Post();
  // The same row is edited, posted and then deleted, so cancelling must go back through both steps
  // and restore "c", not "cambiada".
  lineas.Delete();
  EXPECT_EQ(lineas.RecordCount(), 2);
  ventas.CancelUpdates();
  EXPECT_EQ(lineas.RecordCount(), 3);
  ASSERT_TRUE(lineas.Locate("ID", 23));
  EXPECT_EQ(lineas.FieldByName("VPR_DESCRIPCION")->AsString(), "c");
}

TEST(DataSetEdicion, ItemModelShowsEditsAndFollowsTheCursor) {
  TClientDataSet ds;
  DefineLines(ds);
  ds.CreateDataSet();
  ds.FieldByName("VPR_VTA_ID")->SetVisible(false);
  ds.FieldByName("VPR_DESCRIPCION")->SetDisplayLabel("Descripción");
  ds.FieldByName("VPR_PRECIO")->SetDisplayFormat("0.00");
  TDataSetModel model(&ds);
  AddLine(ds, 1, "b", 1, "3.5");
  AddLine(ds, 2, "a", 2, "10");
  // Merging clears the inserted status of both rows. Otherwise the later edit would still report
  // an inserted row instead of usModified.
  ds.MergeChangeLog();
  ASSERT_EQ(model.rowCount(), 2);
  // Seven fields are defined and the hidden VPR_VTA_ID gets no column, so column numbers must come
  // from ColumnOfField rather than from field order.
  ASSERT_EQ(model.columnCount(), 6);
  const int desc = model.ColumnOfField("VPR_DESCRIPCION");
  const int precio = model.ColumnOfField("VPR_PRECIO");
  EXPECT_EQ(model.headerData(desc, Qt::Horizontal).toString(), "Descripción");
  EXPECT_EQ(model.data(model.index(0, precio)).toString(), QLocale().toString(3.5, 'f', 2));

  QSignalSpy moved(&model, &TDataSetModel::CurrentRowChanged);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // The cursor stands on the second row after the inserts. Editing a cell of the first row moves
  // it there and enters edit state without a call to Edit, and the comma is taken as the decimal
  // separator.
  ASSERT_TRUE(model.setData(model.index(0, precio), "4,25"));
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  EXPECT_GE(changed.count(), 1);
  // The edit role gives the plain value with a point, unlike the display role, which applies the
  // field's format and the locale.
  EXPECT_EQ(model.data(model.index(0, precio), Qt::EditRole).toString(), "4.25");
  ds.Post();
  EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usModified);
  model.SetCurrentRow(1);
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 2);
  EXPECT_FALSE(moved.isEmpty());
  EXPECT_EQ(moved.last().at(0).toInt(), 1);

  model.sort(desc, Qt::AscendingOrder);
  EXPECT_EQ(model.data(model.index(0, desc)).toString(), "a");
  ds.SetFilter("VPR_UNIDADES > 1");
  ds.SetFiltered(true);
  EXPECT_EQ(model.rowCount(), 1);

  // With controls disabled the model hears nothing until they are enabled again.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  ds.DisableControls();
  ds.SetFiltered(false);
  EXPECT_EQ(reset.count(), 0);
  ds.EnableControls();
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_TRUE(model.flags(model.index(0, desc)).testFlag(Qt::ItemIsEditable));
}

}  // namespace
