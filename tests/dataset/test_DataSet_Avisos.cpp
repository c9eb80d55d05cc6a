// Signals announcing values written by code into a row being added or edited, so views and
// bound controls show them: also for the first row of an empty dataset.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"

namespace {

void Define(TClientDataSet& ds) {
  ds.AddField("ID", TFieldType::ftInteger);
  ds.AddField("NOMBRE", TFieldType::ftString, 40);
  ds.CreateDataSet();
}

void AddRow(TClientDataSet& ds, int id, const char* name) {
  ds.Append();
  ds.FieldByName("ID")->SetValue(id);
  ds.FieldByName("NOMBRE")->SetValue(name);
  ds.Post();
}

TEST(DataSetAvisos, ValueWrittenAfterANewRowIsAnnouncedWithOrWithoutRows) {
  struct Caso {
    const char* nombre;
    int filasPrevias;
    bool insertar;     // Insert instead of Append
    bool enAfterInsert;  // written by the AfterInsert handler instead of after the call
  };
  const Caso casos[] = {
      {"append on empty", 0, false, false},
      {"insert on empty", 0, true, false},
      {"AfterInsert on empty", 0, false, true},
      {"append with rows", 2, false, false},
      {"AfterInsert with rows", 2, true, true},
  };
  for (const Caso& c : casos) {
    TClientDataSet ds;
    Define(ds);
    for (int i = 1; i <= c.filasPrevias; ++i) AddRow(ds, i, "previa");
    ds.MergeChangeLog();
    QSignalSpy avisos(&ds, &TClientDataSet::RecordChanged);
    if (c.enAfterInsert) ds.AfterInsert = [](TClientDataSet& d) { d.FieldByName("NOMBRE")->SetValue("nueva"); };
    c.insertar ? ds.Insert() : ds.Append();
    if (!c.enAfterInsert) ds.FieldByName("NOMBRE")->SetValue("nueva");
    EXPECT_EQ(avisos.count(), 1) << c.nombre;
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), "nueva") << c.nombre;
  }
}

TEST(DataSetAvisos, FirstRowStaysOutOfTheModelUntilPostedThenShowsItsValues) {
  TClientDataSet ds;
  Define(ds);
  TDataSetModel model(&ds);
  QSignalSpy cambios(&model, &QAbstractItemModel::dataChanged);
  ds.Append();
  ds.FieldByName("ID")->SetValue(7);
  ds.FieldByName("NOMBRE")->SetValue("Ana");
  // The unposted first row has no model row to refresh.
  EXPECT_EQ(cambios.count(), 0);
  EXPECT_EQ(model.rowCount(), 0);
  ds.Post();
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Ana");
}

}  // namespace
