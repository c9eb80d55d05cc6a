// A grouped grid over a query dataset whose rows change under it (reopened with other
// parameters, refreshed, rows added and removed) shows the new rows in their groups.
#include <gtest/gtest.h>

#include <QApplication>

#include "dataset/ClientDataSet.h"
#include "frame/forms/Grid.h"
#include "tests/support/BaseDatosPrueba.h"

namespace {

class GridReabrir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd_.Valida()) << bd_.Error().toStdString();
    bd_.Definir("CREATE TABLE TS_LINEAS (ID BIGINT NOT NULL PRIMARY KEY, LIN_GRUPO INTEGER, LIN_TEXTO VARCHAR(20))");
    for (int i = 1; i <= 3; ++i) Insertar(i);
    ds_.setObjectName("cdsLineas");
    ds_.SetConnectionName(bd_.NombreConexion());
    ds_.SetCommandText("SELECT * FROM TS_LINEAS WHERE ID <= :HASTA ORDER BY ID");
  }
  // The grid is grouped while the dataset holds `hasta` rows (none: groups never built).
  void Agrupar(int hasta) {
    ds_.ParamByName("HASTA").SetValue(hasta);
    ds_.Open();
    grid_.SetDataSet(&ds_);
    grid_.resize(500, 300);
    grid_.show();
    grid_.Agrupar({"LIN_GRUPO"});
    ASSERT_EQ(grid_.Agrupacion(), QStringList{"LIN_GRUPO"});
  }
  void Insertar(int id) {
    bd_.Ejecutar("INSERT INTO TS_LINEAS VALUES (?, ?, ?)", {id, id % 2, QStringLiteral("L%1").arg(id)});
  }
  // Every dataset row is under exactly one group and reached from its index.
  void ComprobarGrupos(int filas) {
    TModeloGrid* m = grid_.Modelo();
    ASSERT_EQ(ds_.RecordCount(), filas);
    std::vector<int> enOrden = m->FilasEnOrden();
    std::sort(enOrden.begin(), enOrden.end());
    std::vector<int> todas(static_cast<size_t>(filas));
    std::iota(todas.begin(), todas.end(), 0);
    EXPECT_EQ(enOrden, todas);
    int bajoGrupos = 0;
    for (int g = 0; g < m->rowCount(); ++g) bajoGrupos += m->rowCount(m->index(g, 0));
    EXPECT_EQ(bajoGrupos, filas);
    for (int f = 0; f < filas; ++f) {
      const QModelIndex i = m->IndiceDeFila(f);
      ASSERT_TRUE(i.isValid()) << f;
      EXPECT_EQ(m->FilaDatos(i), f);
      const int col = grid_.Columna("LIN_GRUPO");
      EXPECT_EQ(m->data(m->index(i.row(), col, i.parent())).toInt(), ds_.ValueAt(f, ds_.FieldByName("LIN_GRUPO")->Index()).toInt());
    }
  }
  // What a user does with the grid: move through the rows, select, scroll, search.
  void Tocar() {
    ds_.Last();
    EXPECT_EQ(grid_.FilaActual(), ds_.RecordCount() - 1);
    grid_.SeleccionarFila(0);
    EXPECT_EQ(ds_.RecNo(), 1);
    grid_.ExpandirTodo();
    grid_.Vista()->scrollToBottom();
    QApplication::processEvents();
    const int ultima = ds_.RecordCount() - 1;
    EXPECT_TRUE(grid_.BuscarIncremental(ds_.ValueAt(ultima, ds_.FieldByName("ID")->Index()).toString()));
    EXPECT_EQ(grid_.FilaActual(), ultima);
  }

  TBaseDatosPrueba bd_;
  TClientDataSet ds_;
  TGridDatos grid_;
};

TEST_F(GridReabrir, ReopenedWithMoreRowsShowsThemAll) {
  Agrupar(0);
  for (int i = 4; i <= 7; ++i) Insertar(i);
  ds_.Close();
  ds_.ParamByName("HASTA").SetValue(7);
  ds_.Open();
  ComprobarGrupos(7);
  Tocar();
  ds_.Close();
  ds_.ParamByName("HASTA").SetValue(2);
  ds_.Open();
  ComprobarGrupos(2);
  Tocar();
}

TEST_F(GridReabrir, RefreshedWithMoreRowsShowsThemAll) {
  Agrupar(0);
  ComprobarGrupos(0);
  for (int i = 4; i <= 6; ++i) Insertar(i);
  ds_.ParamByName("HASTA").SetValue(6);
  ds_.Refresh();
  ComprobarGrupos(6);
  Tocar();
}

TEST_F(GridReabrir, RowsAddedAndRemovedGoIntoAndOutOfTheirGroups) {
  Agrupar(3);
  ds_.Append();
  ds_.FieldByName("ID")->SetValue(50);
  ds_.FieldByName("LIN_GRUPO")->SetValue(7);
  ds_.FieldByName("LIN_TEXTO")->SetValue("Nueva");
  ds_.Post();
  ComprobarGrupos(4);
  EXPECT_EQ(grid_.Modelo()->rowCount(), 3);  // groups 0, 1 and the new 7
  Tocar();
  ASSERT_TRUE(ds_.Locate("ID", 50));
  ds_.Delete();
  ds_.First();
  ds_.Delete();
  ComprobarGrupos(2);
  Tocar();
}

}  // namespace
