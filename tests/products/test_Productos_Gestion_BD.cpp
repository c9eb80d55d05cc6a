// The product list over the database: presets for the next list only, the code box, filters
// that read again only when changed, the price raise and the promotion on exactly the products
// listed, hiding and merging.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_T.h"
#include "tests/support/Alcanzable.h"
#include "tests/products/ProductosPrueba.h"

namespace {

using Ids = QSet<qint64>;

// The steps shared by the list tests. Database access, the scripted dialogs and answers in r, and
// the creation of products come from the base fixture. Each test inserts its rows first, then
// calls Arrancar, then opens a list.
class ProductosGestion : public TProductosPrueba {
 protected:
  // Cells are read by row and column number without moving the current record, so a test can check
  // the list between a Locate and a click that acts on the current row. The result is a set, so
  // the order of the rows does not matter.
  Ids Listados(TfrmProductos_Gestion* l) {
    Ids ids;
    TClientDataSet* ds = l->cdsDatos;
    const int i = ds->FieldByName("PRD_ID")->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) ids << ds->ValueAt(r, i).toLongLong();
    return ids;
  }
  // A list of every product, not only those in stock.
  TfrmProductos_Gestion* Lista() {
    // The list opens with the stock box checked, and products made by these tests have no stock,
    // so without this click they would not be listed. The click lands near the left edge, on the
    // check mark, because the middle of a wide check box may not react.
    auto* l = TfrmGestion::Create<TfrmProductos_Gestion>(nullptr);
    l->show();
    QApplication::setActiveWindow(l);
    QTest::mouseClick(l->chkStock, Qt::LeftButton, {}, QPoint(6, l->chkStock->height() / 2));
    EXPECT_FALSE(l->chkStock->isChecked());
    return l;
  }
  // Types as a user would. The old text is deleted with a key of its own, since typing an empty
  // text would send no key and leave it in place. Return then applies the filter, and pending
  // events run before the caller looks at the rows.
  static void Teclear(QLineEdit* e, const QString& texto) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
};

TEST_F(ProductosGestion, PresetsServeTheNextListOnly) {
  Arrancar();
  PredefinirGrup(2);
  PredefinirProveidor(9001);
  PredefinirTarifa(102);
  QList<qint64> elegidos;
  // The first list created takes all three presets. The second is created right after it with no
  // new presets, so it must open with the defaults.
  auto* a = TfrmGestion::CreateSeleccionTexto<TfrmProductos_Gestion>(
      nullptr, [&](qint64 id, const QString&) { elegidos << id; });
  auto* b = TfrmGestion::Create<TfrmProductos_Gestion>(nullptr);
  struct Caso { TfrmProductos_Gestion* l; int grupo; bool otrosActivos; const char* proveedor; bool proveedorActivo;
                const char* tarifa; };
  // The first row is the list with presets, the second the one without: group 1, all suppliers and
  // no tariff.
  for (const Caso& c : {Caso{a, 2, false, "Visiona", false, "Mayorista"}, Caso{b, 1, true, "(Todos)", true, "(Ninguna)"}}) {
    SCOPED_TRACE(c.grupo);
    EXPECT_EQ(c.l->Grupo(), c.grupo);
    EXPECT_TRUE((c.grupo == 2 ? c.l->btnCristales : c.l->btnMonturas)->isChecked());
    // A preset group locks the other group buttons and a preset supplier locks its combo. A preset
    // tariff is only a starting choice, so its combo stays enabled in both lists.
    EXPECT_EQ(c.l->btnMonturas->isEnabled(), c.otrosActivos);
    EXPECT_EQ(c.l->btnAudifonos->isEnabled(), c.otrosActivos);
    EXPECT_TRUE(c.l->btnCristales->isEnabled());
    EXPECT_EQ(c.l->cmbProveedor->currentText(), c.proveedor);
    EXPECT_EQ(c.l->cmbProveedor->isEnabled(), c.proveedorActivo);
    EXPECT_EQ(c.l->cmbTarifa->currentText(), c.tarifa);
    EXPECT_TRUE(c.l->cmbTarifa->isEnabled());
    // Position 1 of the filter values is the group, so the preset reaches the query as well as the
    // buttons.
    EXPECT_EQ(c.l->LlegirFiltres()[1].toInt(), c.grupo);
    EXPECT_EQ(c.l->cmbOptica->currentData().toLongLong(), IdOptica);
  }
  EXPECT_TRUE(a->ModoSeleccion());
  // Merging is not offered while picking. The list was never shown, so visibility is asked
  // relative to its window.
  EXPECT_FALSE(a->btnFusionar->isVisibleTo(a));
}

TEST_F(ProductosGestion, TheCodeBoxFindsByKeyAScannedLabelOrTheMakersReference) {
  Producto(5001, 1);
  Producto(50013, 1);
  Producto(5002, 1, {"REF-9"}, "PRD_REF_FABRICANTE");
  Producto(5003, 1, {"5001"}, "PRD_REF_FABRICANTE");  // a reference that looks like a key
  Arrancar();
  auto* l = Lista();
  // codigo is the key expected in the filter: -999 stands for a text that gives no key, and 0
  // marks the empty box, where both code filters are null.
  struct Caso { const char* texto; Ids ids; qint64 codigo; };
  // The check digit of the label 0000000050012 comes from weights 1 and 3 in turn: 5 x 1 + 1 x 3 =
  // 8, and 2 more make 10. The final 2 checks, is removed, and leaves 5001. With a final 3 the
  // check fails and the whole text is the key 50013.
  const Caso casos[] = {
      {"5001", {5001, 5003}, 5001},                // the key, or that reference
      {"0000000050012", {5001}, 5001},             // EAN-13 label of 5001: its check digit goes
      {"0000000050013", {50013}, 50013},           // the last digit does not check: typed by hand
      {"000000050013", {50013}, 50013},            // UPC-A whose last digit does not check
      {"REF-9", {5002}, -999},                     // letters: the reference alone
      {"99999999999999999999", {}, -999},          // beyond 64 bits: no key
      {"", {5001, 50013, 5002, 5003}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    Teclear(l->txtCodigo, QString::fromLatin1(c.texto));
    EXPECT_EQ(Listados(l), c.ids);
    // Position 6 holds the key and position 7 the text as typed, which is matched against the
    // maker's reference. Both go to the query, so "5001" finds one product by key and another by
    // reference.
    const QVariantList f = l->LlegirFiltres();
    if (c.codigo == 0) {
      EXPECT_TRUE(f[6].isNull());
      EXPECT_TRUE(f[7].isNull());
    } else {
      // With no readable key the filter holds -999, not null: a null would mean no limit on the
      // key.
      EXPECT_EQ(f[6].toLongLong(), c.codigo);
      EXPECT_EQ(f[7].toString(), QString::fromLatin1(c.texto));
    }
  }
}

TEST_F(ProductosGestion, AFilterLeftUnchangedDoesNotReadTheRowsAgain) {
  Producto(5001, 1);
  Producto(5002, 1);
  Arrancar();
  auto* l = Lista();
  // Opening the list and clearing the stock box have already read rows, so reads are counted from
  // here.
  const int antes = l->Lecturas();
  Teclear(l->txtModelo, "M5001");
  EXPECT_EQ(l->Lecturas(), antes + 1);
  EXPECT_EQ(Listados(l), Ids{5001});
  QTest::keyClick(l->txtModelo, Qt::Key_Tab);  // leaving the box after Enter
  Teclear(l->txtModelo, "M5001");               // the same text again
  Elegir(l->cmbSubgrupo, "(Todos)");            // the combo as it was
  EXPECT_EQ(l->Lecturas(), antes + 1);
  // Clearing the box is a real change: it costs one more read and brings both products back.
  Teclear(l->txtModelo, "");
  EXPECT_EQ(l->Lecturas(), antes + 2);
  EXPECT_EQ(Listados(l), (Ids{5001, 5002}));
}

TEST_F(ProductosGestion, ARaiseAndAPromotionChangeExactlyTheListedProducts) {
  // Lenses at cylinders -0.50, -1.00, -2.00; a frame; each priced 100.
  Producto(6001, 2, {-0.5, 1, 100}, "PRD_CRIS_CILINDRO, PRD_CRIS_ESFERA, PRD_PVP");
  Producto(6002, 2, {-1.0, 1, 100}, "PRD_CRIS_CILINDRO, PRD_CRIS_ESFERA, PRD_PVP");
  Producto(6003, 2, {-2.0, 1, 100}, "PRD_CRIS_CILINDRO, PRD_CRIS_ESFERA, PRD_PVP");
  Producto(6004, 1, {100}, "PRD_PVP");
  // Level 3 is now needed to change products. The session levels 2 and 3 set further down fall on
  // either side of that limit.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRODUCTOS_MODIFICAR_NIV_ID = 3");
  Arrancar();
  PredefinirGrup(2);
  auto* l = Lista();
  // This keeps cylinders from -1.00 to 0.00 and spheres from 0.00 to 2.00. The lens at -1.00 lies
  // on the limit and stays, the one at -2.00 falls out, and the frame is already excluded by the
  // group.
  l->FiltrarEsferaCilindre(-1.0, 0.0, 0.0, 2.0);
  ASSERT_EQ(Listados(l), (Ids{6001, 6002}));

  // Sets up what will be done in the next dialog. It must be called before the click that opens
  // the dialog, because that click does not return until the dialog is finished.
  auto porcentaje = [this](const QString& texto) {
    r.AlDialogo([texto](QDialog* d) {
      auto* t = d->findChild<QLineEdit*>("txtPorcentaje");
      t->setFocus();
      t->selectAll();
      QTest::keyClicks(t, texto);
      QTest::mouseClick(d->findChild<QRadioButton*>("rbRedondeo1"), Qt::LeftButton, {}, QPoint(6, 6));
      QTest::mouseClick(d->findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
      return d->result();
    });
  };
  // The level is shared by the whole program, so it is kept here and put back at the end of the
  // test.
  const int nivel = NivelSeguridad;
  NivelSeguridad = 2;  // below the modify level: refused before any dialog
  QTest::mouseClick(l->btnIncrementar, Qt::LeftButton);
  NivelSeguridad = 3;
  ASSERT_EQ(r.Textos(), QStringList{QString::fromUtf8("No tiene Derechos para acceder a esta Opción")});

  porcentaje("1x");  // not a number: a warning, the dialog stays, nothing changes
  QTest::mouseClick(l->btnIncrementar, Qt::LeftButton);
  // The refusal above is message 0, so the warning about the text is message 1.
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Aviso);
  EXPECT_TRUE(r.Mensajes()[1].texto.contains("1x"));
  // Every product is counted, not just the listed ones: no price at all may have moved.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PVP <> 100").toInt(), 0);

  porcentaje("12.5");  // the point typed is the decimal comma
  QTest::mouseClick(l->btnIncrementar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "Precios Actualizados");
  // All four products are checked, so a raise that reached beyond the filter would show. 100 plus
  // 12.5 % is 112.5 for 6001 and 6002; the lens at -2.00 and the frame keep 100.
  for (qint64 id : {6001, 6002, 6003, 6004}) {
    SCOPED_TRACE(id);
    const bool listado = id == 6001 || id == 6002;
    EXPECT_EQ(VariantAMoneda(Valor("SELECT PRD_PVP FROM PR_PRODUCTOS WHERE ID = ?", {id})).ToPlainString(),
              listado ? "112.5" : "100");
  }

  // A promotion valid from a date on, open at the end.
  const QDate desde = QDate::currentDate().addDays(3);
  r.AlDialogo([desde](QDialog* d) {
    auto* t = d->findChild<QLineEdit*>("txtPorcentaje");
    t->setFocus();
    t->selectAll();
    QTest::keyClicks(t, "20");
    d->findChild<TWzDataAvancat*>("dtpDesde")->setDate(desde);
    QTest::mouseClick(d->findChild<QRadioButton*>("rbRedondeo100"), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(d->findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(l->btnPromocion, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "Promociones Establecidas");
  for (qint64 id : {6001, 6002, 6003, 6004}) {
    SCOPED_TRACE(id);
    const bool listado = id == 6001 || id == 6002;
    // The promotion has its own price and dates. It starts from the price already raised to
    // 112.50, so this step depends on the raise before it.
    QSqlQuery q = s.bd.Ejecutar("SELECT PRD_OFERTA_PVP, PRD_OFERTA_DESDE, PRD_OFERTA_HASTA FROM PR_PRODUCTOS WHERE ID = ?", {id});
    ASSERT_TRUE(q.next());
    // 112.50 less 20 % is 90.00, in whole euros 90.
    EXPECT_EQ(q.value(0).isNull() ? QString("null") : VariantAMoneda(q.value(0)).ToPlainString(), listado ? "90" : "null");
    EXPECT_EQ(q.value(1).toDate(), listado ? desde : QDate());
    // No end date was given, so it stays null for listed and unlisted products alike.
    EXPECT_TRUE(q.value(2).isNull());
  }
  NivelSeguridad = nivel;
}

TEST_F(ProductosGestion, HidingAsksAndMergingNamesBothProducts) {
  Producto(5001, 1);
  Producto(5002, 1);
  // A tariff price that belongs to 5001, there to show where such rows go when the product is
  // merged into another.
  s.bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (1, 5001, 102, 10)");
  Arrancar();
  auto* l = Lista();
  // Hiding and merging both act on the current row, so 5001 is made current before the clicks.
  ASSERT_TRUE(l->cdsDatos->Locate("PRD_ID", 5001));
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT PRD_OCULTO FROM PR_PRODUCTOS WHERE ID = 5001").toInt(), 0);
  ASSERT_EQ(r.Mensajes().size(), 1u);

  // The merge first opens a list to choose the other product. Its first row is 5002, as the
  // question checked below confirms. This step and the answer to that question are both set up
  // before the click, which runs through them in turn.
  r.AlDialogo([](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    g->SeleccionarFila(0);
    QTest::keyClick(g->Vista(), Qt::Key_Return);
    return d->result();
  });
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(l->btnFusionar, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 2u);
  const QString pregunta = r.Mensajes()[1].texto;
  EXPECT_TRUE(pregunta.contains(QString::fromUtf8("¿ Está seguro que desea fusionar estos dos Productos ?")));
  EXPECT_TRUE(pregunta.contains("P5001 (5001)")) << pregunta.toStdString();
  EXPECT_TRUE(pregunta.contains("P5002 (5002)")) << pregunta.toStdString();
  // Merging hides 5001 instead of deleting it, moves its tariff price to 5002 and reads the list
  // again, so only the product that remains is shown.
  EXPECT_EQ(Valor("SELECT PRD_OCULTO FROM PR_PRODUCTOS WHERE ID = 5001").toInt(), 1);
  EXPECT_EQ(Valor("SELECT PVP_PRD_ID FROM PR_PRECIOS WHERE PVP_ID = 1").toLongLong(), 5002);
  EXPECT_EQ(Listados(l), Ids{5002});

  r.Respuestas({Respuesta::Si});
  // After the merge 5002 is the only row left and so the current one; no Locate is needed.
  QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT PRD_OCULTO FROM PR_PRODUCTOS WHERE ID = 5002").toInt(), 1);
  // One question for each of the three actions and no other message: neither hiding nor merging
  // reports its success.
  EXPECT_EQ(r.Mensajes().size(), 3u);
}

TEST_F(ProductosGestion, ThePickerHandsBackTheChosenKeyAndName) {
  Producto(5001, 1);
  Producto(5002, 1);
  Arrancar();
  QList<QPair<qint64, QString>> elegidos;
  // Nothing is picked yet. The function passed here receives the key and name when the user
  // confirms, and the test collects each call to see that there is exactly one.
  auto* l = TfrmGestion::CreateSeleccionTexto<TfrmProductos_Gestion>(
      nullptr, [&](qint64 id, const QString& nombre) { elegidos << qMakePair(id, nombre); });
  l->show();
  QApplication::setActiveWindow(l);
  QTest::mouseClick(l->chkStock, Qt::LeftButton, {}, QPoint(6, l->chkStock->height() / 2));
  ASSERT_EQ(Listados(l), (Ids{5001, 5002}));
  // The footer under the name column counts the listed products.
  EXPECT_EQ(l->gridResultats->TextoPie("PRD_NOMBRE"), "2");
  ASSERT_TRUE(l->cdsDatos->Locate("PRD_ID", 5002));
  // The button hands over the current row, the one Locate just found.
  QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
  EXPECT_EQ(elegidos, (QList<QPair<qint64, QString>>{{5002, "P5002"}}));
}

TEST_F(ProductosGestion, HidingAndMergingNeedTheDeleteRightAndNewProductsTheirLevel) {
  Producto(5001, 1);
  Producto(5002, 1);
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRODUCTOS_ALTA_NIV_ID = 4");
  Arrancar();
  // Every right except deleting is granted, and only while the list is being created. Full rights
  // return right after that, so the refusals below show that the list keeps the rights it had when
  // it opened.
  ProveedorDerechosAccion() = [] {
    TDerechos d;
    d.Consultar = d.Modificar = d.Alta = d.Imprimir = true;
    return d;
  };
  auto* l = Lista();
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  ASSERT_TRUE(l->cdsDatos->Locate("PRD_ID", 5001));
  QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
  l->btnEliminarClick();  // even when called directly: no question, nothing hidden
  QTest::mouseClick(l->btnFusionar, Qt::LeftButton);
  // Two clicks and one direct call leave a single refusal message and no question.
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("No tiene Derechos para acceder a esta Opción")});
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_OCULTO = 1").toInt(), 0);

  const int nivel = NivelSeguridad;
  NivelSeguridad = 3;
  // The windows are counted before the refused attempt, so a card that was opened and merely left
  // hidden would be noticed too.
  const int ventanas = QApplication::topLevelWidgets().size();
  l->AltaFicha();
  EXPECT_EQ(r.Textos().size(), 2);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), ventanas);
  // The level set for new products is 4, and reaching it exactly is enough.
  NivelSeguridad = 4;
  l->AltaFicha();
  NivelSeguridad = nivel;
  TfrmProductos_T_Monturas* nueva = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TfrmProductos_T_Monturas*>(w)) nueva = f;
  ASSERT_NE(nueva, nullptr);  // the card of the selected group
  // The new record already carries the group of the list it was made from.
  EXPECT_EQ(nueva->cdsDatos->FieldByName("PRD_PRG_ID")->AsInteger(), 1);
}

}  // namespace

namespace {

// The list opens showing only stock; a product made from it has none yet and is still shown,
// current, with the stock box cleared to say why the list changed.
TEST_F(ProductosGestion, AProductMadeFromTheStockListIsShownThere) {
  Producto(5001, 1);
  Arrancar();
  // Created directly and not through Lista, which would clear the stock box that this test needs
  // checked.
  auto* l = TfrmGestion::Create<TfrmProductos_Gestion>(nullptr);
  l->show();
  QApplication::setActiveWindow(l);
  ASSERT_TRUE(l->chkStock->isChecked());
  EXPECT_FALSE(Listados(l).contains(5001));  // no stock
  ASSERT_ALCANZABLE(l->btnAlta);
  QTest::mouseClick(l->btnAlta, Qt::LeftButton);
  TfrmProductos_T_Monturas* nueva = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TfrmProductos_T_Monturas*>(w); f && f->isVisible()) nueva = f;
  ASSERT_NE(nueva, nullptr);
  // The card has its key before it is saved. It is kept here to find the row in the database and
  // in the list afterwards.
  const qint64 id = nueva->Clave();
  Teclear(nueva->txtModelo, "Aviador");
  ASSERT_ALCANZABLE(nueva->btnGuardar);
  QTest::mouseClick(nueva->btnGuardar, Qt::LeftButton);
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID = ?", {id}).toInt(), 1) << r.Textos().join("|").toStdString();
  // Saving the card updates the open list: the new product is in it and is the current record,
  // although it has no stock.
  EXPECT_TRUE(Listados(l).contains(id));
  EXPECT_FALSE(l->chkStock->isChecked());
  EXPECT_EQ(l->cdsDatos->FieldByName("PRD_ID")->AsLargeInt(), id);
  // The card closes before the list that opened it. Deferred deletions are then carried out at
  // once, so no window is left for the next test.
  nueva->CerrarConfirmando(false, false);
  l->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
