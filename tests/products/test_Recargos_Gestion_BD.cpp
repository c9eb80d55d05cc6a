// The surcharge window's selection over the database, driven as a person does: the group
// refilters the categories, the searches offer what the other controls allow, a product picked
// from the product list brings its group, category, supplier and brand, and the rules, which
// have nowhere to be kept yet, are shown disabled.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "products/Productos_Gestion.h"
#include "products/Recargo.h"
#include "products/Recargos_Gestion.h"
#include "products/Ventanas_Productos.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

using Ids = QSet<qint64>;

// Builds on the shared product fixture. Tests add their own rows, call Arrancar and then work the
// window through its controls, comparing what is shown with Seleccion().
class RecargosGestion : public TProductosPrueba {
 protected:
  void SetUp() override {
    // The base goes first because the inserts below need the database it prepares.
    TProductosPrueba::SetUp();
    // Besides the fixture's two suppliers of every group: a hidden one and one of lenses only.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                  "PRV_AUDI, PRV_OTRO, PRV_OCULTO) VALUES (9003, 'Retirado', 'Retirado SA', 1, 1, 1, 1, 1, 1)");
    // Only PRV_CRIS is 1, so this supplier should be offered for Cristales and refused for frames.
    // The hidden one above has every group marked, so nothing but its hidden flag can keep it out.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                  "PRV_AUDI, PRV_OTRO) VALUES (9004, 'Solocris', 'Solocris SL', 0, 1, 0, 0, 0)");
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_OCULTO) VALUES (9204, 1, 'Retro', 1)");
    // Frame brands of Visiona (9105 "Monti" has no category) and one of Alterna.
    struct M { qint64 id; qint64 proveedor; const char* nombre; QVariant categoria; int oculta; };
    // Each row tests one filter: 9106 and 9107 belong to different categories, 9108 is hidden and
    // 9109 has another supplier. An empty QVariant is stored as a null category.
    const M marcas[] = {{9106, 9001, "Solaris", 2, 0},
                        {9107, 9001, "Graduo", 9202, 0},
                        {9108, 9001, "Borrada", {}, 1},
                        {9109, 9002, "Ajena", {}, 0}};
    for (const M& m : marcas)
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PRS_ID, MAR_OCULTO) "
                    "VALUES (?, ?, 1, ?, ?, ?)",
                    {m.id, m.proveedor, m.nombre, m.categoria, m.oculta});
    // The keys run against the alphabetical order of the names, so a selection taken from the list
    // position would not match the key.
    s.bd.Ejecutar("INSERT INTO AX_TIPO_CLIENTES (TCL_ID, TCL_TIPO) VALUES (1, 'Particular')");
    s.bd.Ejecutar("INSERT INTO AX_TIPO_CLIENTES (TCL_ID, TCL_TIPO) VALUES (2, 'Empresa')");
  }

  TfrmRecargos_Gestion* Abrir() {
    auto* f = TfrmFicha::Create<TfrmRecargos_Gestion>(nullptr);
    f->show();
    QApplication::setActiveWindow(f);
    return f;
  }
  // The entries keep their order on screen, so comparing the list also checks the sorting.
  static QStringList Opciones(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  }
  // Leaving with Tab ends the edit, and processEvents then runs whatever the window queued in
  // response. Compare EnterVacio, which stays in the field and asks for the search.
  static void Vaciar(QLineEdit* e) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // Return on an empty key opens the search, so any answer to a modal search must be queued with
  // ElegirEnBusqueda beforehand.
  static void EnterVacio(QLineEdit* e) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The next search window: notes the keys it offers and picks `clave` with Enter (0: Escape).
  void ElegirEnBusqueda(qint64 clave, Ids* ofrecidos, QString* titulo = nullptr) {
    // The handler runs later, when the search opens, so the variables behind ofrecidos and titulo
    // must still exist then.
    r.AlDialogo([=](QDialog* d) {
      auto* b = qobject_cast<TfrmBuscarFitxa*>(d);
      EXPECT_NE(b, nullptr);
      if (!b) return int(QDialog::Rejected);
      if (titulo) *titulo = b->windowTitle();
      TClientDataSet* ds = b->gridDatos->DataSet();
      const int iId = ds->FieldByName("ID")->Index();
      ofrecidos->clear();
      bool cerrado = false;
      // The window must close by itself on the key pressed below. If it does not, the test fails
      // and the search is answered as cancelled.
      QObject::connect(b, &QDialog::finished, [&cerrado] { cerrado = true; });
      b->show();
      // Every row is noted even after the wanted one is found, because the tests compare the whole
      // offer.
      for (int fila = 0; fila < ds->RecordCount(); ++fila) {
        const qint64 id = ds->ValueAt(fila, iId).toLongLong();
        *ofrecidos << id;
        if (id == clave) b->gridDatos->SeleccionarFila(fila);
      }
      QTest::keyClick(b->gridDatos->Vista(), clave ? Qt::Key_Return : Qt::Key_Escape);
      EXPECT_TRUE(cerrado);
      return cerrado ? b->result() : int(QDialog::Rejected);
    });
  }
  // The product list open now, if any.
  static TfrmProductos_Gestion* ListaProductos() {
    // Gives null when no list is open, which the tests use to check that the picker has closed.
    TfrmProductos_Gestion* l = nullptr;
    for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
      if (auto* p = dynamic_cast<TfrmProductos_Gestion*>(g)) {
        EXPECT_EQ(l, nullptr) << "one list at a time";
        l = p;
      }
    return l;
  }
  // Keys offered among those this fixture made (the template database may hold others).
  static Ids Nuestros(const Ids& ids) {
    // The fixture's suppliers and brands have keys from 9000 up, so rows that came with the
    // template do not upset an exact comparison.
    Ids n;
    for (qint64 id : ids)
      if (id >= 9000) n << id;
    return n;
  }
};

// Covers the window as first opened: a frame group already chosen, the other filters at their
// "all" text and the keys empty.
TEST_F(RecargosGestion, OpensOnFramesWithEveryEmptyTextAndTheRulesShownDisabled) {
  Arrancar();
  auto* f = Abrir();
  EXPECT_EQ(f->windowTitle(), "Gestión de Recargos");
  EXPECT_EQ(f->cmbGrupo->currentText(), "Monturas");
  EXPECT_FALSE(Opciones(f->cmbGrupo).contains("Vales")) << "a hidden group is not offered";
  EXPECT_EQ(f->cmbOptica->currentText(), "(Todas)");
  EXPECT_EQ(f->cmbCategoria->currentText(), "(Todas)");
  EXPECT_EQ(Opciones(f->cmbClientes), (QStringList{"(Todos)", "Empresa", "Particular"}));
  EXPECT_EQ(f->txtProveedor->text(), "(Todos)");
  EXPECT_EQ(f->txtMarca->text(), "(Todas)");
  EXPECT_EQ(f->txtProducto->text(), "(Todos)");
  for (QLineEdit* e : {f->txtIdProveedor, f->txtIdMarca, f->txtIdProducto}) EXPECT_TRUE(e->text().isEmpty());

  QTabWidget* t = f->pgcReglas;
  ASSERT_EQ(t->count(), 5);
  const char* pestanas[] = {"Recargos", "Dto. Compra", "PVP Fijo", "Dtos. Venta", "Margen Comercial"};
  for (int i = 0; i < 5; ++i) {
    // All five tabs are present with their titles, but only the first can be entered.
    EXPECT_EQ(t->tabText(i), pestanas[i]);
    EXPECT_EQ(t->isTabEnabled(i), i == 0) << pestanas[i];
  }
  EXPECT_FALSE(f->gridRecargos->isEnabled());
  struct B { QToolButton* b; const char* pista; };
  for (const B& b : {B{f->btnNuevoRecargo, "Añadir nuevo Recargo"}, B{f->btnEditarRecargo, "Editar Recargo Seleccionado"},
                     B{f->btnEliminarRecargo, "Eliminar Recargo Seleccionado"}}) {
    // The buttons must stay visible with their hints although they cannot be used, so both states
    // are checked.
    EXPECT_TRUE(b.b->isVisible());
    EXPECT_FALSE(b.b->isEnabled()) << b.pista;
    EXPECT_EQ(b.b->toolTip(), b.pista);
  }

  // Moving through every control says nothing: there are no rules to filter yet.
  Elegir(f->cmbClientes, "Particular");
  Elegir(f->cmbCategoria, "Sol");
  Elegir(f->cmbGrupo, "Otros");
  // "Particular" is the third entry in the list but has key 1, so this shows that the key is
  // stored and not the position.
  EXPECT_EQ(f->Seleccion().tipoCliente, 1);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
}

// A category belongs to one group, so keeping 9202 after moving to "Otros" would leave a selection
// that no product could match. The change must put both the text and the stored value back to all.
TEST_F(RecargosGestion, AGroupChangeRefiltersAndClearsTheCategory) {
  Arrancar();
  auto* f = Abrir();
  EXPECT_EQ(Opciones(f->cmbCategoria), (QStringList{"(Todas)", "Graduadas", "Sol"})) << "Retro is hidden";
  Elegir(f->cmbCategoria, "Graduadas");
  EXPECT_EQ(f->Seleccion().categoria, 9202);
  Elegir(f->cmbGrupo, "Otros");
  EXPECT_EQ(f->Seleccion().grupo, 5);
  EXPECT_EQ(f->cmbCategoria->currentText(), "(Todas)");
  EXPECT_EQ(f->Seleccion().categoria, 0);
  EXPECT_EQ(Opciones(f->cmbCategoria), (QStringList{"(Todas)", "Libros"})) << "Antigua is hidden";
  Elegir(f->cmbGrupo, "Cristales");
  // A group without visible categories still offers the "(Todas)" entry, so the list is never
  // empty.
  EXPECT_EQ(Opciones(f->cmbCategoria), QStringList{"(Todas)"});
}

TEST_F(RecargosGestion, TheSupplierSearchOffersTheActiveSuppliersOfTheGroup) {
  Arrancar();
  auto* f = Abrir();
  struct Caso { const char* grupo; Ids ofrecidos; qint64 elegir; const char* nombre; };
  // Solocris appears only in the middle row, and the hidden 9003 in none, although it is marked
  // for every group.
  const Caso casos[] = {{"Monturas", {9001, 9002}, 9002, "Alterna"},
                        {"Cristales", {9001, 9002, 9004}, 9004, "Solocris"},
                        {"Lentillas", {9001, 9002}, 9001, "Visiona"}};
  // The opening gesture alternates: double click for Monturas, Enter for Cristales, double click
  // again for Lentillas.
  bool dobleClic = true;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    Elegir(f->cmbGrupo, QString::fromUtf8(c.grupo));
    Vaciar(f->txtIdProveedor);
    EXPECT_EQ(f->txtProveedor->text(), "(Todos)");
    Ids ofrecidos;
    QString titulo;
    // Queued after the field is emptied and before the gesture that opens the search, so it
    // answers that search and no other.
    ElegirEnBusqueda(c.elegir, &ofrecidos, &titulo);
    ASSERT_ALCANZABLE(f->txtIdProveedor);
    // A double click on the key, or Enter on an empty key.
    if (dobleClic) QTest::mouseDClick(f->txtIdProveedor, Qt::LeftButton);
    else EnterVacio(f->txtIdProveedor);
    dobleClic = !dobleClic;
    QApplication::processEvents();
    EXPECT_EQ(titulo, "Buscar Proveedor");
    EXPECT_EQ(Nuestros(ofrecidos), c.ofrecidos);
    EXPECT_EQ(f->txtIdProveedor->text(), QString::number(c.elegir));
    EXPECT_EQ(f->txtProveedor->text(), c.nombre);
    EXPECT_EQ(f->Seleccion().proveedor, c.elegir);
  }
  // A double click on the name opens it too; cancelled, the choice stays.
  Ids ofrecidos;
  // Key 0 makes the helper press Escape. The set being filled proves that the search did open, and
  // 9001 is the choice left by the last round.
  ElegirEnBusqueda(0, &ofrecidos);
  QTest::mouseDClick(f->txtProveedor, Qt::LeftButton);
  EXPECT_FALSE(ofrecidos.isEmpty());
  EXPECT_EQ(f->Seleccion().proveedor, 9001);
  // Emptying the key shows "(Todos)".
  Vaciar(f->txtIdProveedor);
  EXPECT_EQ(f->txtProveedor->text(), "(Todos)");
  EXPECT_EQ(f->Seleccion().proveedor, 0);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
}

// Typing a key must obey the same filter as the search, or a supplier could be selected that the
// list would never show.
TEST_F(RecargosGestion, AKeyTypedIsTakenOnlyWhenTheSearchWouldOfferIt) {
  Arrancar();
  auto* f = Abrir();
  Escribir(f->txtIdProveedor, "9001");
  EXPECT_EQ(f->txtProveedor->text(), "Visiona");
  EXPECT_EQ(f->Seleccion().proveedor, 9001);
  // A lens-only supplier for frames, a hidden one, one that does not exist: refused, the last
  // choice shown again.
  for (const char* clave : {"9004", "9003", "123456"}) {
    SCOPED_TRACE(clave);
    // Counting from here lets each refused key be tied to exactly one new message, which must name
    // that key.
    const size_t antes = r.Mensajes().size();
    Escribir(f->txtIdProveedor, clave);
    ASSERT_EQ(r.Mensajes().size(), antes + 1);
    EXPECT_TRUE(r.Mensajes().back().texto.contains(clave));
    // The refused key must not stay in the field, where it would disagree with the name and the
    // selection beside it.
    EXPECT_EQ(f->txtIdProveedor->text(), "9001");
    EXPECT_EQ(f->txtProveedor->text(), "Visiona");
    EXPECT_EQ(f->Seleccion().proveedor, 9001);
  }
}

// A brand belongs to a supplier, so both ways of giving one, searching and typing, are refused
// until a supplier is set.
TEST_F(RecargosGestion, TheBrandSearchNeedsASupplierAndHonoursTheCategory) {
  Arrancar();
  auto* f = Abrir();
  // No supplier: the warning and no search.
  QTest::mouseDClick(f->txtIdMarca, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes().back().texto, "Debe indicar primero el Proveedor");
  // 9105 is a valid frame brand of Visiona. It is refused only because no supplier has been
  // chosen.
  Escribir(f->txtIdMarca, "9105");
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(r.Mensajes().back().texto, "Debe indicar primero el Proveedor");
  EXPECT_EQ(f->txtMarca->text(), "(Todas)");

  Escribir(f->txtIdProveedor, "9001");
  struct Caso { const char* categoria; Ids ofrecidos; qint64 elegir; const char* nombre; };
  // A brand without category passes every category filter, which is why 9105 is in all three rows.
  // 9106 drops out under "Graduadas" and 9107 under "Sol". The hidden 9108 and Alterna's 9109 are
  // never offered.
  const Caso casos[] = {{"(Todas)", {9105, 9106, 9107}, 9107, "Graduo"},
                        {"Sol", {9105, 9106}, 9106, "Solaris"},  // that category's, or of none
                        {"Graduadas", {9105, 9107}, 9105, "Monti"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.categoria);
    Elegir(f->cmbCategoria, QString::fromUtf8(c.categoria));
    Ids ofrecidos;
    QString titulo;
    ElegirEnBusqueda(c.elegir, &ofrecidos, &titulo);
    EnterVacio(f->txtIdMarca);
    EXPECT_EQ(titulo, "Buscar Marca");
    EXPECT_EQ(Nuestros(ofrecidos), c.ofrecidos);
    EXPECT_EQ(f->txtIdMarca->text(), QString::number(c.elegir));
    EXPECT_EQ(f->txtMarca->text(), c.nombre);
  }
  // Another group: Visiona's brands of that group only.
  Elegir(f->cmbGrupo, "Otros");
  Ids ofrecidos;
  ElegirEnBusqueda(9103, &ofrecidos);
  QTest::mouseDClick(f->txtMarca, Qt::LeftButton);
  EXPECT_EQ(Nuestros(ofrecidos), (Ids{9101, 9102, 9103, 9104}));
  EXPECT_EQ(f->txtMarca->text(), "Completa");
  Vaciar(f->txtIdMarca);
  EXPECT_EQ(f->txtMarca->text(), "(Todas)");
  EXPECT_EQ(f->Seleccion().marca, 0);
  // Still the two warnings from the start, so nothing after the supplier was set produced a
  // message.
  EXPECT_EQ(r.Mensajes().size(), 2u) << r.Textos().join(" | ").toStdString();
}

TEST_F(RecargosGestion, AProductPickedSetsGroupCategorySupplierAndBrand) {
  // The values go with the columns named at the end: 8001 has category 9201 and brand 9102 in
  // group 5, 8002 has 9202 and 9107 in group 1. No supplier is passed, yet 9001 is expected with
  // the product later.
  Producto(8001, 5, {9201, 9102}, "PRD_PRS_ID, PRD_MAR_ID");
  Producto(8002, 1, {9202, 9107}, "PRD_PRS_ID, PRD_MAR_ID");
  Arrancar();
  auto* f = Abrir();
  Elegir(f->cmbGrupo, "Otros");
  // Left pending by someone else: this picker must not take them.
  PredefinirProveidor(9002);
  PredefinirTarifa(102);
  ASSERT_ALCANZABLE(f->txtIdProducto);
  // The product list is not answered through AlDialogo as the searches are. It stays open beside
  // the window, and the test finds it and works it directly.
  QTest::mouseDClick(f->txtIdProducto, Qt::LeftButton);
  QApplication::processEvents();
  TfrmProductos_Gestion* l = ListaProductos();
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->ModoSeleccion());
  // Only the group has been chosen so far, so only the group is fixed. The supplier list stays
  // free.
  EXPECT_EQ(l->Grupo(), 5);
  EXPECT_FALSE(l->btnMonturas->isEnabled()) << "the group is fixed";
  EXPECT_EQ(l->cmbProveedor->currentText(), "(Todos)");
  EXPECT_TRUE(l->cmbProveedor->isEnabled());
  EXPECT_EQ(l->cmbSubgrupo->currentText(), "(Todos)");
  EXPECT_EQ(l->cmbTarifa->currentText(), "(Ninguna)");

  QApplication::setActiveWindow(l);
  ASSERT_ALCANZABLE(l->chkStock);
  // A check box reacts only to clicks on its box or text, so the click is aimed near the left edge
  // and not at the middle of the widget.
  QTest::mouseClick(l->chkStock, Qt::LeftButton, {}, QPoint(6, l->chkStock->height() / 2));
  // Locate makes 8001 the current row, and the select button takes the current row.
  ASSERT_TRUE(l->cdsDatos->Locate("PRD_ID", 8001));
  ASSERT_ALCANZABLE(l->btnSeleccionar);
  QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
  QApplication::processEvents();
  // The closed list is destroyed here. Otherwise it could still be found by the check that
  // follows.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ListaProductos(), nullptr) << "the picker closes with the choice";

  // The shown texts and the stored keys are checked separately, since one could be updated without
  // the other.
  EXPECT_EQ(f->cmbGrupo->currentText(), "Otros");
  EXPECT_EQ(f->cmbCategoria->currentText(), "Libros");
  EXPECT_EQ(f->txtIdProveedor->text(), "9001");
  EXPECT_EQ(f->txtProveedor->text(), "Visiona");
  EXPECT_EQ(f->txtIdMarca->text(), "9102");
  EXPECT_EQ(f->txtMarca->text(), "Confijo");
  EXPECT_EQ(f->txtIdProducto->text(), "8001");
  EXPECT_EQ(f->txtProducto->text(), "P8001");
  const TSeleccionRecargos& sel = f->Seleccion();
  EXPECT_EQ(sel.grupo, 5);
  EXPECT_EQ(sel.categoria, 9201);
  EXPECT_EQ(sel.proveedor, 9001);
  EXPECT_EQ(sel.marca, 9102);
  EXPECT_EQ(sel.producto, 8001);

  // The next picker carries the selection as it now stands, the list after it nothing.
  QApplication::setActiveWindow(f);
  // Only the product is emptied. Group, category, supplier and brand stay, and the next list
  // receives them as filters.
  EnterVacio(f->txtIdProducto);  // emptied first: "(Todos)", then the search
  EXPECT_EQ(f->Seleccion().producto, 0);
  TfrmProductos_Gestion* segundo = ListaProductos();
  ASSERT_NE(segundo, nullptr) << r.Textos().join(" | ").toStdString();
  EXPECT_EQ(segundo->cmbSubgrupo->currentText(), "Libros");
  // Filters that come from the selection are locked, so the user cannot pick a product that
  // contradicts it.
  EXPECT_FALSE(segundo->cmbSubgrupo->isEnabled());
  EXPECT_EQ(segundo->cmbProveedor->currentText(), "Visiona");
  EXPECT_FALSE(segundo->cmbProveedor->isEnabled());
  EXPECT_EQ(segundo->cmbMarca->currentText(), "Confijo");
  EXPECT_FALSE(segundo->cmbMarca->isEnabled());
  // A list opened on its own afterwards must start clean, at group 1 with everything free. Neither
  // the picker's filters nor the values left pending earlier may reach it.
  auto* despues = TfrmGestion::Create<TfrmProductos_Gestion>(nullptr);
  EXPECT_EQ(despues->Grupo(), 1);
  EXPECT_TRUE(despues->btnAudifonos->isEnabled());
  EXPECT_EQ(despues->cmbProveedor->currentText(), "(Todos)");
  EXPECT_TRUE(despues->cmbProveedor->isEnabled());
  EXPECT_EQ(despues->cmbSubgrupo->currentText(), "(Todos)");
  EXPECT_EQ(despues->cmbMarca->currentText(), "(Todas)");
  EXPECT_EQ(f->txtProducto->text(), "(Todos)");

  // A product key typed brings its own group too.
  Escribir(f->txtIdProducto, "8002");
  EXPECT_EQ(f->cmbGrupo->currentText(), "Monturas");
  EXPECT_EQ(f->cmbCategoria->currentText(), "Graduadas");
  EXPECT_EQ(f->txtMarca->text(), "Graduo");
  EXPECT_EQ(f->txtProducto->text(), "P8002");
  Vaciar(f->txtIdProducto);
  EXPECT_EQ(f->txtProducto->text(), "(Todos)");
  EXPECT_EQ(f->cmbCategoria->currentText(), "Graduadas") << "only the product is emptied";

  // A voucher's group is not offered: the product is refused and the selection stays.
  Producto(8003, 8);
  Escribir(f->txtIdProducto, "8003");
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Mensajes().back().texto.contains("8003"));
  // No product was selected before, so the refused key gives way to an empty field, and the group
  // left by 8002 stays.
  EXPECT_EQ(f->txtIdProducto->text(), "");
  EXPECT_EQ(f->txtProducto->text(), "(Todos)");
  EXPECT_EQ(f->cmbGrupo->currentText(), "Monturas");
  EXPECT_EQ(f->Seleccion().grupo, 1);
  EXPECT_EQ(f->Seleccion().producto, 0);
}

// The card gets its texts from the selection window through MostrarSeleccion, so the selection has
// to be made before that call.
TEST_F(RecargosGestion, TheRuleCardShowsTheSelectionAndKeepsItsAmountsDisabled) {
  Arrancar();
  auto* f = Abrir();
  Elegir(f->cmbCategoria, "Sol");
  Escribir(f->txtIdProveedor, "9001");
  auto* c = TfrmFicha::Create<TfrmRecargo>(f);
  c->MostrarSeleccion(*f);
  EXPECT_EQ(c->windowTitle(), "Recargos y Descuentos");
  EXPECT_EQ(c->txtGrupo->text(), "Monturas");
  EXPECT_EQ(c->txtCategoria->text(), "Sol");
  // The supplier is shown as key and name together, while a filter left open, like the brand,
  // shows its "all" text.
  EXPECT_EQ(c->txtProveedor->text(), "9001 - Visiona");
  EXPECT_EQ(c->txtMarca->text(), "(Todas)");
  EXPECT_EQ(c->grpRecargo->title(), "Recargo");
  EXPECT_FALSE(c->txtImporteFijo->isEnabled());
  EXPECT_FALSE(c->txtPorcentaje->isEnabled());
}

// The registry is emptied first, so the name can only be found through RegistrarVentanasProductos.
TEST_F(RecargosGestion, TheOpenerByNameOpensTheWindow) {
  Arrancar();
  VaciarAperturas();
  RegistrarVentanasProductos();
  ASSERT_TRUE(AbrirVentana("actProductos_Recargos"));
  bool abierta = false;
  // The opener hands back no window, so the test looks for a visible one of the right type among
  // the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    abierta = abierta || (qobject_cast<TfrmRecargos_Gestion*>(w) && w->isVisible());
  EXPECT_TRUE(abierta);
  // The registry is shared by the whole process, so it is emptied again for the tests that follow.
  VaciarAperturas();
}

}  // namespace
