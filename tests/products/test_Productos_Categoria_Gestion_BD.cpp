// The categories picker: one group at a time from the data module's list, never a hidden
// category, no selection kept across groups, and the chosen key and name handed back.
#include <QSet>

#include "frame/forms/Grid.h"
#include "products/Productos_Categoria_Gestion.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

using Ids = QSet<qint64>;

// Adds to the base fixture a visible and a hidden category of group 2, so that the lens group has
// one of each as well. The rows go in before Arrancar, which each test calls for itself. A test
// then opens the picker, presses a group button and compares the keys listed, or follows what the
// selection callback receives.
class CategoriasGestion : public TProductosPrueba {
 protected:
  void SetUp() override {
    TProductosPrueba::SetUp();
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ) VALUES (9205, 2, 'Progresivos', 10, 1.4)");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_OCULTO) VALUES (9206, 2, 'Bifocales', 1)");
  }
  // Gathers the keys as a set, so the comparison does not depend on the order of the list.
  static Ids Filas(TfrmGestion* l) {
    Ids ids;
    TClientDataSet* ds = l->cdsDatos;
    const int i = ds->FieldByName("ID")->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) ids << ds->ValueAt(r, i).toLongLong();
    return ids;
  }
  // Gives the zero-based row that SeleccionarFila takes, or -1 when the key is not listed.
  int FilaDe(TfrmGestion* l, qint64 id) {
    TClientDataSet* ds = l->cdsDatos;
    const int i = ds->FieldByName("ID")->Index();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, i).toLongLong() == id) return r;
    return -1;
  }
  static void Pulsar(QToolButton* b) {
    QApplication::setActiveWindow(b->window());
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
};

TEST_F(CategoriasGestion, OneGroupAtATimeAndNeverAHiddenCategory) {
  Arrancar();
  QList<QPair<qint64, QString>> elegidas;
  auto* l = TfrmGestion::CreateSeleccionTexto<TfrmProductos_Categoria_Gestion>(
      nullptr, [&](qint64 id, const QString& t) { elegidas << qMakePair(id, t); });
  EXPECT_EQ(l->windowTitle(), "Categorías por Tipo de Producto");
  EXPECT_TRUE(l->btnMonturas->isChecked());
  EXPECT_EQ(l->gridResultats->ColumnasVisibles(), (QStringList{"PRS_SUBGRUPO", "PRS_IVA", "PRS_REC_EQ"}));
  EXPECT_FALSE(l->btnAlta->isVisible());
  EXPECT_FALSE(l->btnEditar->isVisible());
  EXPECT_FALSE(l->btnEliminar->isVisible());
  struct Caso { QToolButton* boton; Ids filas; };
  // Frames come up twice, first and last, so that going back to a group must bring its rows back
  // after an empty group has been shown.
  const Caso casos[] = {{l->btnMonturas, {2, 9202}},          // 9204 is hidden
                        {l->btnOtros, {9201}},               // 9203 is hidden
                        {l->btnCristales, {9205}},           // 9206 is hidden
                        {l->btnLentillas, {}},
                        {l->btnMonturas, {2, 9202}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton->text().toStdString());
    Pulsar(c.boton);
    EXPECT_EQ(Filas(l), c.filas);
    EXPECT_EQ(l->btnSeleccionar->isEnabled(), !c.filas.isEmpty());
  }
  // The template database's own hidden or other-group categories are never listed either.
  const int visibles = s.bd.Valor("SELECT COUNT(*) FROM PR_SUBGRUPOS WHERE PRS_PRG_ID = 1 AND COALESCE(PRS_OCULTO, 0) = 0").toInt();
  EXPECT_EQ(l->cdsDatos->RecordCount(), visibles);

  // The chosen key and name reach the caller, and the list closes.
  const int fila = FilaDe(l, 9202);
  ASSERT_GE(fila, 0);
  l->gridResultats->SeleccionarFila(fila);
  Pulsar(l->btnSeleccionar);
  ASSERT_EQ(elegidas.size(), 1);
  EXPECT_EQ(elegidas[0].first, 9202);
  EXPECT_EQ(elegidas[0].second, "Graduadas");
  // The closed list is destroyed by a deferred delete, which has to be delivered here before the
  // register of open lists can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(TfrmGestion::ListasAbiertas().isEmpty());
}

TEST_F(CategoriasGestion, AGroupChangeKeepsNoSelection) {
  Arrancar();
  QList<qint64> elegidas;
  auto* l = TfrmGestion::CreateSeleccionMultipleTexto<TfrmProductos_Categoria_Gestion>(
      nullptr, [&](qint64 id, const QString&) { elegidas << id; });
  l->gridResultats->SeleccionarFila(FilaDe(l, 2));
  // The true adds this row to the selection instead of replacing it, which gives the two rows
  // checked next.
  l->gridResultats->SeleccionarFila(FilaDe(l, 9202), true);
  ASSERT_EQ(l->gridResultats->FilasSeleccionadas().size(), 2u);
  Pulsar(l->btnCristales);
  Pulsar(l->btnSeleccionar);
  // Only the row the cursor stands on in the new group: none of the frames' categories.
  EXPECT_EQ(elegidas, QList<qint64>{9205});
}

TEST_F(CategoriasGestion, TheListFiltersACopyNotTheDataModulesCategories) {
  Arrancar();
  TClientDataSet* cache = s.data->Lookup("cdsProductosSubgrupos");
  ASSERT_NE(cache, nullptr);
  const int antes = cache->RecordCount();
  auto* l = TfrmGestion::CreateSeleccionTexto<TfrmProductos_Categoria_Gestion>(nullptr, [](qint64, const QString&) {});
  Pulsar(l->btnOtros);
  EXPECT_EQ(cache->RecordCount(), antes);
  // The count alone would not notice a filter that happens to let every row through, so the flag
  // is checked as well.
  EXPECT_FALSE(cache->Filtered());
}

}  // namespace
