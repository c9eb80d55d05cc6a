// The settings window's grids by keyboard: Tab past the last cell of the last row adds a row
// only in a grid whose table is typed into here; the product groups and the shops come from
// elsewhere, so their grids add nothing and say nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Config.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

class ConfigRejillas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, ID_EMPRESA, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (11, 0, 1, 'Metal')");
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;
    IdEmpleado = 101;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  TfrmConfig* Abrir() {
    auto* f = TfrmFicha::Create<TfrmConfig>(nullptr);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_TRUE(QTest::qWaitFor([f] { return f->Cargado(); }));
    return f;
  }
  static void Tecla(Qt::Key k) {
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    QTest::keyClick(foco, k);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // The last cell shown of the grid's last row, clicked as the user does.
  static void UltimaCelda(TGridDatos* g) {
    QHeaderView* h = g->Vista()->header();
    int col = -1;
    for (int v = h->count() - 1; v >= 0 && col < 0; --v)
      if (!h->isSectionHidden(h->logicalIndex(v))) col = h->logicalIndex(v);
    ASSERT_GE(col, 0);
    const QModelIndex i = g->Modelo()->index(g->Modelo()->rowCount() - 1, col);
    g->Vista()->scrollTo(i);
    QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, g->Vista()->visualRect(i).center());
    QApplication::processEvents();
    ASSERT_EQ(g->Vista()->currentIndex(), i);
  }
  TSesionPrueba s;
};

TEST_F(ConfigRejillas, TabPastTheLastCellAddsARowOnlyWhereTheGridMayAddRows) {
  struct Caso {
    const char* pagina;
    const char* grid;
    const char* tabla;
    bool anade;
  };
  const Caso casos[] = {
      {"Productos", "grdIVA_Grupos", "PR_GRUPOS WHERE PRG_OCULTO = 0", false},
      {"Tarifas", "grdEmpresas", "AX_EMPRESAS WHERE EMP_OCULTO = 0", false},
      {"Productos", "grdIVA_Subgrupos", "PR_SUBGRUPOS", true},
      {"Parentescos", "grdParentescos", "AX_TIPOS_PARENTESCOS", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grid);
    TRespondedorPrueba r;
    const int enTabla = s.bd.Valor(QStringLiteral("SELECT COUNT(*) FROM ") + c.tabla).toInt();
    TfrmConfig* f = Abrir();
    QTest::mouseClick(f->BotonPagina(c.pagina), Qt::LeftButton);
    auto* g = f->findChild<TGridDatos*>(c.grid);
    ASSERT_NE(g, nullptr);
    ASSERT_ALCANZABLE(g->Vista());
    const int filas = g->Modelo()->rowCount();
    ASSERT_GT(filas, 0);
    UltimaCelda(g);
    Tecla(Qt::Key_Tab);
    TClientDataSet* ds = g->DataSet();
    if (c.anade) {
      EXPECT_EQ(g->Modelo()->rowCount(), filas + 1);
      EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
      Tecla(Qt::Key_Escape);  // out of the new row's editor: the row goes
      EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
      EXPECT_EQ(g->Modelo()->rowCount(), filas);
    } else {
      EXPECT_EQ(g->Modelo()->rowCount(), filas) << "a grid of fixed rows adds none";
      EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
      EXPECT_EQ(ds->RecordCount(), filas);
      Tecla(Qt::Key_Tab);   // nor once more
      Tecla(Qt::Key_Down);  // nor Down on the last row
      EXPECT_EQ(g->Modelo()->rowCount(), filas);
      EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    }
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
    QTest::mouseClick(f->btnSortir, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
    EXPECT_EQ(s.bd.Valor(QStringLiteral("SELECT COUNT(*) FROM ") + c.tabla).toInt(), enTabla);
  }
}

}  // namespace
