// Bound controls show the values code writes into the first row of an empty dataset.
#include <gtest/gtest.h>

#include "dataset/ClientDataSet.h"
#include "frame/forms/WzControles.h"

namespace {

TEST(DataSetAvisosControles, BoundEditShowsValuesWrittenIntoTheFirstNewRow) {
  TClientDataSet cds;
  cds.AddField("ID", TFieldType::ftInteger);
  cds.AddField("NOMBRE", TFieldType::ftString, 40);
  cds.AddField("OCULTO", TFieldType::ftInteger);
  cds.CreateDataSet();
  TDataSource ds(&cds);
  TWzEditAvancat id, nombre;
  id.SetDataSource(&ds, "ID");
  nombre.SetDataSource(&ds, "NOMBRE");
  // A new-row handler writing the key, as a record card does.
  cds.AfterInsert = [](TClientDataSet& d) { d.FieldByName("ID")->SetValue(41); };
  cds.Append();
  EXPECT_EQ(id.text(), "41");
  cds.FieldByName("NOMBRE")->SetValue("Ana");
  EXPECT_EQ(nombre.text(), "Ana");
  cds.Cancel();
  EXPECT_EQ(id.text(), "");
  EXPECT_EQ(nombre.text(), "");
}

}  // namespace
