// The lens price table of a brand, driven as the optician does: combos, surcharge boxes, a
// click on a supplement and double clicks on the two price grids.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/forms/Grid.h"
#include "products/Tarifas_Tarifa.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// The brand with data: the six price rows and the supplement link of the fixture hang from it,
// while 9102 below has neither, so its window must cope with empty lists.
constexpr qint64 kMarca = 9101;
constexpr qint64 kSinTarifa = 9102;
// SXP_ID of the link between brand and supplement, not the supplement's own SUP_ID, which is 1. It
// is the id the supplement callback hands back.
constexpr qint64 kSuplemento = 31;

// Seeds one brand whose prices differ in diameter, range, cylinder and sphere, then drives the
// real window with key and mouse events. The tests find a price by TAR_ID through Fila, turn that
// row into a grid position through Indice and click it with Clic, so none depends on the order in
// which a grid sorts or groups. The responder r lives as long as the test, and several tests end
// by requiring that it received no message.
class TarifaMarca : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    auto& bd = s.bd;
    bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (9001, 'Lentes Claras', 'LC SA')");
    bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA, MAR_DTO_COMPRA) values (?, 9001, 'Orma', 20)", {kMarca});
    bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) values (?, 9001, 'Sin tarifa')", {kSinTarifa});
    bd.Ejecutar("insert into PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) values (1, 'Stock')");
    bd.Ejecutar("insert into PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) values (2, 'Fabricación')");
    auto precio = [&](qint64 id, const char* dia, int rango, double cilDesde, double cilHasta, double esfDesde,
                      double esfHasta, const QVariant& pvp) {
      bd.Ejecutar("insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, "
                  "TAR_ESF_DESDE, TAR_ESF_HASTA, TAR_DIA_DESDE, TAR_PVP) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, kMarca, rango, cilDesde, cilHasta, esfDesde, esfHasta, dia, pvp});
    };
    // Rows 1 to 4 are what diameter 65 with range Stock shows. Rows 1 and 2 share the cylinder
    // range 0 to -2 and differ in sphere, so four rows make three groups. Row 5 differs in
    // diameter and row 6 in range, which keeps both out of that first view.
    precio(1, "65", 1, 0, -2, 0, 2, 60);
    precio(2, "65", 1, 0, -2, 2, 4, 70);
    precio(3, "65", 1, -2, -4, 0, 2, 80);
    precio(4, "65", 1, -4, -6, 0, 2, QVariant());  // a range the maker gives no price for
    precio(5, "70", 1, 0, -2, 0, 2, 90);
    precio(6, "65", 2, 0, -2, 0, 2, 120);
    bd.Ejecutar("insert into PR_CRIS_SUP_TIPOS (SUT_ID, SUT_TIPO) values (1, 'Tratamiento')");
    bd.Ejecutar("insert into PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_PRV_ID, SUP_SUPLEMENTO, SUP_DESCRIPCION, SUP_SUT_ID) "
                "values (1, 9001, 'AR', 'Antirreflejante', 1)");
    // Sale price 12 and 5 %: on a lens of 60 the supplement is worth 12 + 3.00 = 15.00, the amount
    // the callback test expects.
    bd.Ejecutar("insert into PR_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_SUP_ID, SXP_PVO, SXP_PVP, SXP_PORCENTAJE) "
                "values (?, ?, 1, 6, 12, 5)", {kSuplemento, kMarca});
    ASSERT_TRUE(s.Iniciar());
  }

  // The caller deletes the window. Tests hold it in a QPointer because a double click closes it
  // and closing may destroy it; the pointer then turns null and the later delete does nothing.
  TfrmTarifas_Tarifa* Abrir(qint64 marca) {
    auto* t = TfrmFicha::CreateConId<TfrmTarifas_Tarifa>(nullptr, marca);
    t->show();
    // Clicks are aimed at cell rectangles, so the window must be on screen and laid out before the
    // first one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(t));
    return t;
  }

  // Dataset row of a price row's key.
  static int Fila(TClientDataSet* ds, qint64 tarId) {
    const int c = ds->FieldByName("TAR_ID")->Index();
    // Reads by row number instead of walking the current record. A result of -1 means the key is
    // not in the rows loaded now, which a test uses to prove that a price is filtered out.
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, c).toLongLong() == tarId) return r;
    return -1;
  }
  // The grids are grouped, so a dataset row number is not a view row number; the model does the
  // translation.
  static QModelIndex Indice(TGridDatos* g, int fila, const QString& campo) {
    return g->Modelo()->IndiceDeFila(fila, g->Columna(campo));
  }
  static QString Texto(TGridDatos* g, int fila, const QString& campo) {
    return g->Modelo()->data(Indice(g, fila, campo), Qt::DisplayRole).toString();
  }
  static void Clic(TGridDatos* g, int fila, const QString& campo, bool doble) {
    const QModelIndex i = Indice(g, fila, campo);
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on without
    // the click.
    ASSERT_TRUE(i.isValid());
    // Scrolling comes before measuring: the rectangle of a row out of view lies outside the
    // viewport and the click would miss it. The event goes to the viewport because visualRect uses
    // its coordinates.
    g->Vista()->scrollTo(i);
    const QPoint p = g->Vista()->visualRect(i).center();
    if (doble) QTest::mouseDClick(g->Vista()->viewport(), Qt::LeftButton, {}, p);
    else QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, p);
  }
  // Types key by key instead of calling setText, so the field's own handling of input takes part,
  // including a refusal to be edited.
  static void Escribir(QLineEdit* e, const QString& texto) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_End);
    // The count is taken once, before deleting, so the loop ends even when the field ignores the
    // keys.
    for (int n = int(e->text().size()); n > 0; --n) QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
  }
  // Every group of a grid is expanded; the number of groups.
  static int GruposExpandidos(TGridDatos* g, bool* todos) {
    *todos = true;
    const int n = g->Modelo()->rowCount();
    for (int r = 0; r < n; ++r) {
      const QModelIndex i = g->Modelo()->index(r, 0);
      if (g->Modelo()->EsGrupo(i) && !g->Vista()->isExpanded(i)) *todos = false;
    }
    return n;
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
};

TEST_F(TarifaMarca, SeveralDiametersShowTheFirstOnesRowsGroupedByCylinder) {
  QPointer<TfrmTarifas_Tarifa> t = Abrir(kMarca);
  EXPECT_EQ(t->windowTitle(), "Tarifa");
  EXPECT_TRUE(t->btnNou->isHidden());
  EXPECT_TRUE(t->btnBorrar->isHidden());
  EXPECT_TRUE(t->btnSeguent->isHidden());
  ASSERT_EQ(t->cmbDiametro->count(), 2);
  EXPECT_EQ(t->cmbDiametro->currentText(), "65");
  EXPECT_EQ(t->cmbRango->currentText(), "Stock");
  EXPECT_EQ(t->cdsTarifa->RecordCount(), 4) << "diameter 65, range Stock";
  // Row 5 belongs to diameter 70 and must be absent while 65 is chosen.
  EXPECT_EQ(Fila(t->cdsTarifa, 5), -1);
  for (TGridDatos* g : {t->gridTarifa, t->gridTarifaRecargos}) {
    bool todos = false;
    EXPECT_EQ(GruposExpandidos(g, &todos), 3) << "one group per cylinder range";
    EXPECT_TRUE(todos);
  }
  const int f1 = Fila(t->cdsTarifa, 1);
  // The label is text built from both cylinder limits, with a decimal comma and two decimals; the
  // leading space is part of the expected value.
  EXPECT_EQ(t->cdsTarifa->ValueAt(f1, t->cdsTarifa->FieldByName("Cilindro")->Index()).toString(), " de 0,00 a -2,00");
  // "(ninguno)" is chosen, the surcharges are 0: both grids show the same prices.
  EXPECT_EQ(t->cdsSuplementos->FieldByName("SUP_DESCRIPCION")->AsString(), "(ninguno)");
  // The key -1 tells the "(ninguno)" row apart from a real link.
  EXPECT_EQ(t->cdsSuplementos->FieldByName("SXP_ID")->AsLargeInt(), -1);
  for (qint64 id : {1, 2, 3, 4}) {
    const int f = Fila(t->cdsTarifa, id);
    EXPECT_EQ(Texto(t->gridTarifa, f, "TAR_PVP"), Texto(t->gridTarifaRecargos, f, "AmbRecarrecsSuplements")) << id;
  }
  // Row 4 has a null price, and null must stay blank in the surcharged grid instead of becoming 0.
  EXPECT_TRUE(Texto(t->gridTarifaRecargos, Fila(t->cdsTarifa, 4), "AmbRecarrecsSuplements").isEmpty());

  // Another diameter, chosen with the keyboard.
  t->cmbDiametro->setFocus();
  // The key changes the combo's choice and the price rows must follow it: from the four of
  // diameter 65 to row 5 alone.
  QTest::keyClick(t->cmbDiametro, Qt::Key_Down);
  EXPECT_EQ(t->cmbDiametro->currentText(), "70");
  ASSERT_EQ(t->cdsTarifa->RecordCount(), 1);
  EXPECT_EQ(t->cdsTarifa->FieldByName("TAR_ID")->AsLargeInt(), 5);
  // Deleted before the messages are checked, so one raised while the window is destroyed counts as
  // well.
  delete t.data();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
}

TEST_F(TarifaMarca, BrandWithoutPricesShowsNone) {
  QPointer<TfrmTarifas_Tarifa> t = Abrir(kSinTarifa);
  EXPECT_EQ(t->cmbDiametro->count(), 0);
  EXPECT_EQ(t->cmbRango->count(), 0);
  EXPECT_EQ(t->cdsTarifa->RecordCount(), 0);
  // "(ninguno)" does not come from the brand's links, so it is there even for a brand without
  // supplements.
  EXPECT_EQ(t->cdsSuplementos->RecordCount(), 1) << "only (ninguno)";
  delete t.data();
}

TEST_F(TarifaMarca, DoubleClickWithoutCallbacksOnlyCloses) {
  for (bool recargos : {false, true}) {
    SCOPED_TRACE(recargos);
    QPointer<TfrmTarifas_Tarifa> t = Abrir(kMarca);
    TGridDatos* g = recargos ? t->gridTarifaRecargos : t->gridTarifa;
    Clic(g, Fila(t->cdsTarifa, 1), recargos ? "AmbRecarrecsSuplements" : "TAR_PVP", true);
    QCoreApplication::processEvents();
    // Closing may hide the window or destroy it, and either is accepted.
    EXPECT_TRUE(t.isNull() || !t->isVisible());
    delete t.data();
  }
  EXPECT_EQ(s.bd.Valor("select MAR_DTO_COMPRA from PR_MARCAS where ID = ?", {kMarca}).toDouble(), 20.0);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
}

TEST_F(TarifaMarca, CallbacksReceiveThePriceFirstAndTheSupplementAfter) {
  struct Caso {
    bool recargos; bool suplemento; qint64 tarId; QStringList esperado; const char* porque;
  };
  // Worked through for row 1: 60 + 10 % (6.00) + 1.50 = 67.50, and the supplement apart, 12 + 5 %
  // of 60 = 15.00. The maker's grid returns the bare 60.00 even with surcharges typed and a
  // supplement chosen. The lists are compared in order, so a supplement arriving before the price
  // fails.
  const Caso casos[] = {
      {true, true, 1, {"precio 67.50", "suplemento 31 15.00"}, "the worked example"},
      {true, false, 1, {"precio 67.50"}, "(ninguno): no supplement callback"},
      {false, true, 1, {"precio 60.00"}, "the maker's grid: the bare price"},
      {false, false, 4, {}, "an empty price is not handed back"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    QPointer<TfrmTarifas_Tarifa> t = Abrir(kMarca);
    QStringList recibido;
    // Both callbacks hold recibido by reference, which is why the window is deleted before the
    // iteration ends.
    t->EstablirRetornPreu([&](Money p) { recibido << "precio " + p.ToString(); });
    t->EstablirRetornSuplement([&](qint64 id, Money m) { recibido << QStringLiteral("suplemento %1 ").arg(id) + m.ToString(); });
    // Opened with callbacks the brand is not edited.
    Escribir(t->txtDtoCompra, "55");
    EXPECT_FALSE(t->HayCambios());
    EXPECT_FALSE(t->txtDtoCompra->text().contains("55"));
    Escribir(t->txtRecargo, "10");
    Escribir(t->txtImporteFijo, "1.50");
    // A point typed as decimal separator must appear as a comma.
    EXPECT_EQ(t->txtImporteFijo->text(), "1,50");
    if (c.suplemento) {
      const int fs = [&] {
        // Column 0 holds SXP_ID. If the link were missing, the -1 would give Clic a row that does
        // not exist and its assertion would fail.
        for (int i = 0; i < t->cdsSuplementos->RecordCount(); ++i)
          if (t->cdsSuplementos->ValueAt(i, 0).toLongLong() == kSuplemento) return i;
        return -1;
      }();
      Clic(t->gridSuplementos, fs, "SUP_DESCRIPCION", false);
      EXPECT_EQ(t->cdsSuplementos->FieldByName("SXP_ID")->AsLargeInt(), kSuplemento);
    }
    const int f1 = Fila(t->cdsTarifa, 1);
    // With the supplement the row shows both parts together, 67.50 + 15.00 = 82.50, although the
    // callbacks later receive them separately.
    EXPECT_EQ(t->cdsTarifa->ValueAt(f1, t->cdsTarifa->FieldByName("AmbRecarrecsSuplements")->Index()).value<Money>(),
              Money::FromString(c.suplemento ? "82.50" : "67.50"));
    EXPECT_TRUE(Texto(t->gridTarifaRecargos, f1, "AmbRecarrecsSuplements").startsWith(c.suplemento ? "82" : "67"));
    bool todos = false;
    GruposExpandidos(t->gridTarifaRecargos, &todos);
    // Recomputing the column can rebuild the groups, and a rebuilt tree would come back collapsed
    // unless it is expanded again.
    EXPECT_TRUE(todos) << "still expanded after the recomputation";
    TGridDatos* g = c.recargos ? t->gridTarifaRecargos : t->gridTarifa;
    Clic(g, Fila(t->cdsTarifa, c.tarId), c.recargos ? "AmbRecarrecsSuplements" : "TAR_PVP", true);
    QCoreApplication::processEvents();
    EXPECT_EQ(recibido, c.esperado);
    EXPECT_TRUE(t.isNull() || !t->isVisible());
    delete t.data();
  }
  // The 55 typed into the purchase discount must not have reached the database.
  EXPECT_EQ(s.bd.Valor("select MAR_DTO_COMPRA from PR_MARCAS where ID = ?", {kMarca}).toDouble(), 20.0);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
}

}  // namespace
