// The order of a list: texts in Spanish order without regard to case or accents, the same
// when the user clicks a column of the grid's model; numbers, dates and nulls as before.
#include <gtest/gtest.h>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"

namespace {

// Checks the row order a dataset gives under an index on its fields, through the cursor, through
// the grid's model and through a cloned cursor with a filter. Rellenar builds an in-memory dataset
// from a list of names, an index or a model sort is set, and the names are read back in row order.
// The texts follow Spanish collation, and the order has to hold after edits, deletes and filter
// switches. Reading the names moves the cursor, so a test that edits afterwards locates its row
// again first.
QStringList Nombres(TClientDataSet& ds) {
  QStringList r;
  for (ds.First(); !ds.Eof(); ds.Next()) r << ds.FieldByName("NOMBRE")->AsString();
  return r;
}

// IDs run from 1 in the order of the list, which is how later filters such as "ID <> 2" pick out a
// name.
void Rellenar(TClientDataSet& ds, const QStringList& nombres) {
  ds.AddField("ID", TFieldType::ftInteger, 0, true);
  ds.AddField("NOMBRE", TFieldType::ftString, 60);
  ds.AddField("SALDO", TFieldType::ftMoney);
  ds.CreateDataSet();
  int id = 0;
  for (const QString& n : nombres) {
    ds.Append();
    ds.FieldByName("ID")->SetValue(++id);
    // The marker leaves NOMBRE unset, so the row is posted with a null; AsString later gives it
    // back as an empty text.
    if (n != "<nulo>") ds.FieldByName("NOMBRE")->SetValue(n);
    ds.Post();
  }
}

TEST(DataSetOrden, TextsSortInSpanishOrderWithoutRegardToCaseOrAccents) {
  struct Caso {
    QStringList entrada, esperado;
  };
  // Accents and case decide only between otherwise equal words: Maria comes before María, and both
  // before mario because a precedes o. Ñ is a letter of its own after N, so Nuria precedes Ñandú,
  // yet Peña still precedes PEREZ because ñ is compared with r.
  const std::vector<Caso> casos = {
      {{"Zoe", "Marta", "María", "mario", "Maria"}, {"Maria", "María", "mario", "Marta", "Zoe"}},
      {{"Ángel", "zacarías", "Álvaro", "ana", "Beatriz"}, {"Álvaro", "ana", "Ángel", "Beatriz", "zacarías"}},
      {{"Olga", "Ñandú", "Nuria", "nadia"}, {"nadia", "Nuria", "Ñandú", "Olga"}},
      {{"ÉLIDA", "elena", "Eloy", "Emilio"}, {"elena", "ÉLIDA", "Eloy", "Emilio"}},
      {{"Pérez López", "Perez Lopez", "PEREZ", "Peña"}, {"Peña", "PEREZ", "Perez Lopez", "Pérez López"}},
      {{"Luis", "<nulo>", "Úrsula", "Ulises"}, {"", "Luis", "Ulises", "Úrsula"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada.join(", ").toStdString());
    TClientDataSet ds;
    Rellenar(ds, c.entrada);
    ds.SetIndexFieldNames("NOMBRE");
    EXPECT_EQ(Nombres(ds), c.esperado);
    ds.SetIndexFieldNames("NOMBRE DESC");
    // Descending must be the exact mirror, near ties included: María then comes before Maria, and
    // the null goes from first to last.
    QStringList alReves = c.esperado;
    std::reverse(alReves.begin(), alReves.end());
    EXPECT_EQ(Nombres(ds), alReves);
  }
}

TEST(DataSetOrden, AClickOnTheGridsColumnSortsTheSameWayAndKeepsItAfterEdits) {
  TClientDataSet ds;
  Rellenar(ds, {"Zoe", "Ángel", "marta", "María"});
  TDataSetModel model(&ds);
  const int col = model.ColumnOfField("NOMBRE");
  model.sort(col, Qt::AscendingOrder);
  // Reads through the model by row number, so it sees the order the grid would show and leaves the
  // dataset's cursor where it is.
  auto visto = [&] {
    QStringList r;
    for (int i = 0; i < model.rowCount(); ++i) r << model.data(model.index(i, col)).toString();
    return r;
  };
  EXPECT_EQ(visto(), (QStringList{"Ángel", "María", "marta", "Zoe"}));
  ASSERT_TRUE(ds.Locate("NOMBRE", "Zoe"));
  ds.Edit();
  // The edited row has to move from last to first without another sort call: álex precedes Ángel
  // because l precedes n once the accent is set aside.
  ds.FieldByName("NOMBRE")->SetValue("álex");
  ds.Post();
  EXPECT_EQ(visto(), (QStringList{"álex", "Ángel", "María", "marta"}));
}

TEST(DataSetOrden, NumbersAndTieBreakersKeepTheirOrder) {
  TClientDataSet ds;
  Rellenar(ds, {"b", "A", "a", "B"});
  // Given out in insertion order, since no index is set yet: b gets 10, A gets -2, a gets 10 and B
  // gets 3.
  const char* saldos[] = {"10", "-2", "10", "3"};
  int i = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ds.Edit();
    ds.FieldByName("SALDO")->SetAsString(saldos[i++]);
    ds.Post();
  }
  // The balance is compared as a number, descending; the name, ascending, is used only for the two
  // rows with 10.
  ds.SetIndexFieldNames("SALDO DESC;NOMBRE");
  EXPECT_EQ(Nombres(ds), (QStringList{"a", "b", "B", "A"}));  // 10 a, 10 b, 3 B, -2 A
}

TEST(DataSetOrden, SwitchingTheFilterKeepsTheOrderAndSeesEveryChangeMadeMeanwhile) {
  TClientDataSet ds;
  Rellenar(ds, {"Zoe", "Ángel", "marta", "María", "Bruno"});
  TClientDataSet lista;
  lista.CloneCursor(&ds);
  lista.SetIndexFieldNames("NOMBRE");
  // ID 2 is Ángel, the second name given to Rellenar.
  lista.SetFilter("ID <> 2");
  lista.SetFiltered(true);
  EXPECT_EQ(Nombres(lista), (QStringList{"Bruno", "María", "marta", "Zoe"}));
  lista.SetFiltered(false);
  EXPECT_EQ(Nombres(lista), (QStringList{"Ángel", "Bruno", "María", "marta", "Zoe"}));

  // Changed through the other cursor while this one is not looking, then the filter switched.
  ds.DisableControls();
  ASSERT_TRUE(ds.Locate("NOMBRE", "Zoe"));
  ds.Edit();
  ds.FieldByName("NOMBRE")->SetValue("Abel");
  ds.Post();
  ASSERT_TRUE(ds.Locate("NOMBRE", "Bruno"));
  ds.Delete();
  ds.EnableControls();
  // The filter still says "ID <> 2", so Ángel goes; Zoe must appear as Abel in its new place, and
  // the deleted Bruno must not come back.
  lista.SetFiltered(true);
  EXPECT_EQ(Nombres(lista), (QStringList{"Abel", "María", "marta"}));
  // Replaced while filtering is on: ID 3 is marta, who drops out, and Ángel returns in its sorted
  // place.
  lista.SetFilter("ID <> 3");
  EXPECT_EQ(Nombres(lista), (QStringList{"Abel", "Ángel", "María"}));
  lista.SetFiltered(false);
  EXPECT_EQ(Nombres(lista), (QStringList{"Abel", "Ángel", "María", "marta"}));
}

}  // namespace
