// The item model of a dataset tells its views when the columns it shows change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <functional>

#include "dataset/DataSetModel.h"

namespace {

// Shows a one-row in-memory dataset in a table view through its item model, then hides, relabels
// and shows fields again. After each change the model rebuilds its columns, pending events are
// processed, and header and row are read back as the view has them.
QStringList Cabecera(const QTableView& v) {
  QStringList out;
  const QHeaderView* h = v.horizontalHeader();
  for (int i = 0; i < h->count(); ++i) out << v.model()->headerData(h->logicalIndex(i), Qt::Horizontal).toString();
  return out;
}

// Indexes the model with the section number as it is, while Cabecera goes through logicalIndex;
// the two line up as long as no section has been moved.
QStringList Fila(const QTableView& v, int fila) {
  QStringList out;
  for (int c = 0; c < v.horizontalHeader()->count(); ++c) out << v.model()->index(fila, c).data().toString();
  return out;
}

TEST(DataSetModelo, ColumnsShownOrRelabelledAfterOpeningReachTheGridsHeader) {
  TClientDataSet ds;
  ds.AddField("ID", TFieldType::ftInteger);
  ds.AddField("NOMBRE", TFieldType::ftString, 20);
  ds.AddField("CIUDAD", TFieldType::ftString, 20);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("ID")->SetValue(7);
  ds.FieldByName("NOMBRE")->SetValue("Ana");
  ds.FieldByName("CIUDAD")->SetValue("Lugo");
  ds.Post();
  TDataSetModel modelo(&ds);
  QTableView vista;
  vista.setModel(&modelo);
  vista.show();
  QApplication::processEvents();
  ASSERT_EQ(Cabecera(vista), (QStringList{"ID", "NOMBRE", "CIUDAD"}));

  struct Caso { const char* que; std::function<void()> cambio; QStringList cabecera, fila; };
  // The cases share one dataset and build on each other, so their order matters: the third expects
  // "Población" because the second one's label is still in place.
  const Caso casos[] = {
      {"a column hidden", [&] { ds.FieldByName("NOMBRE")->SetVisible(false); }, {"ID", "CIUDAD"}, {"7", "Lugo"}},
      {"a column relabelled", [&] { ds.FieldByName("CIUDAD")->SetDisplayLabel("Población"); }, {"ID", "Población"},
       {"7", "Lugo"}},
      {"a column shown again", [&] { ds.FieldByName("NOMBRE")->SetVisible(true); }, {"ID", "NOMBRE", "Población"},
       {"7", "Ana", "Lugo"}},
  };
  for (const Caso& c : casos) {
    c.cambio();
    // Changing a field is followed by an explicit ReloadColumns before the view is read.
    modelo.ReloadColumns();
    QApplication::processEvents();
    EXPECT_EQ(Cabecera(vista), c.cabecera) << c.que;
    EXPECT_EQ(Fila(vista, 0), c.fila) << c.que;
  }
}

}  // namespace
