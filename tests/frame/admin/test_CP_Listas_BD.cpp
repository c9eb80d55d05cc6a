// Provinces, towns and streets: the chained country, province and town combos of the lists and
// the street card's town search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "frame/admin/CP_Callejero.h"
#include "frame/admin/CP_Poblaciones.h"
#include "frame/admin/CP_Provincias.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Marco.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Each test gets a fresh database filled with a small known geography, opens a real list or card
// on it and drives it as a user would. Rows go in first, then the session starts, then windows
// open. With no MDI area, lists, cards and searches are top-level windows, which is how TearDown
// and Busqueda find them. The static helpers turn combos and data sets into string lists, so that
// a whole screen state is compared in one line.
class CPListas : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here ends SetUp, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(s.bd.Valida());
    // In place of a new database's provinces. Countries sort as "Andorra", "España",
    // "L'Alguer"; "Portugal" has no town rows.
    s.bd.Ejecutar("DELETE FROM AX_PROVINCIAS");
    // Values follow the placeholders: ID, province, country and postal prefix; the shop is fixed
    // at 101. The rows are deliberately out of alphabetical order, so that the sorted combos the
    // tests expect cannot come from insertion order.
    for (const QVariantList& p : {QVariantList{101, "Madrid", "España", "28"}, QVariantList{201, "Albacete", "España", "05"},
                                  QVariantList{301, "Barcelona", "España", "08"}, QVariantList{401, "Sassari", "L'Alguer", "07"},
                                  QVariantList{501, "Andorra la Vella", "Andorra", "AD"}})
      s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, ID_EMPRESA, PVN_PROVINCIA, PVN_PAIS, PVN_CP) VALUES (?, 101, ?, ?, ?)", p);
    // The last two values are the province's ID and the directory flag. Badalona (1101) is the one
    // town with flag 0, and province 501 gets no town, so both the "no directory" and the "no
    // towns" paths have data.
    for (const QVariantList& t : {QVariantList{1001, "Barcelona", "08001", 301, 1}, QVariantList{1101, "Badalona", "08911", 301, 0},
                                  QVariantList{1201, "Albacete", "05001", 201, 1}, QVariantList{1301, "Madrid", "28001", 101, 1},
                                  QVariantList{1401, "Alghero", "07041", 401, 1}, QVariantList{1501, "Terrassa", "08221", 301, 1}})
      s.bd.Ejecutar("INSERT INTO AX_CP_POBLACIONES (ID, ID_EMPRESA, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) "
                    "VALUES (?, 101, ?, ?, ?, ?)", t);
    // The fourth value is the town's ID. Barcelona has two streets, Alghero and Terrassa one each;
    // Albacete and Madrid carry the directory flag without having a street.
    for (const QVariantList& c : {QVariantList{2001, "Carrer de Balmes", "08006", 1001}, QVariantList{2101, "Via Laietana", "08003", 1001},
                                  QVariantList{2201, "Via Roma", "07041", 1401}, QVariantList{2301, "Rambla", "08221", 1501}})
      s.bd.Ejecutar("INSERT INTO AX_CP_CALLEJERO (ID, ID_EMPRESA, CPC_CALLE, CPC_CP, CPC_CPP_ID, CPC_PARES_DESDE, "
                    "CPC_PARES_HASTA, CPC_IMPARES_DESDE, CPC_IMPARES_HASTA) VALUES (?, 101, ?, ?, ?, 2, 98, 1, 99)", c);
    // Moves the sequences on before a card creates rows. If keys are built as sequence value x 100
    // + site, as the settings tests check for other tables, 50 gives 5001 or more, clear of the
    // highest hand-written ID, 2301.
    for (const char* g : {"AX_PROVINCIAS_GEN", "AX_CP_POBLACIONES_GEN", "AX_CP_CALLEJERO_GEN"})
      s.bd.Definir(QStringLiteral("SET GENERATOR %1 TO 50").arg(QLatin1String(g)));
    ASSERT_TRUE(s.Iniciar());
    // A null area makes the windows open on their own. The cast gives the lambda the return type
    // QMdiArea*; a bare nullptr would give it std::nullptr_t.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // topLevelWidgets() returns its own list, so closing windows inside the loop does not disturb
    // the iteration.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* b = dynamic_cast<TfrmBuscarFitxa*>(w)) b->Tancar();
    }
    // Widgets released with deleteLater() wait for an event loop that a test does not run, so
    // their deletion is forced here, before the fixture's session and database go away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static QStringList Items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // Rows are read by number and field position, in the order the data set holds them, so the tests
  // check sorting as well as content. A null value comes out as an empty string.
  static QStringList Columna(TClientDataSet* ds, const char* campo) {
    QStringList out;
    const int i = ds->FieldByName(campo)->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) out << ds->ValueAt(r, i).toString();
    return out;
  }
  // setCurrentIndex() alone does not emit activated(), which Qt keeps for choices made by a user,
  // so it is emitted by hand. It is emitted even when the text was already current. A missing text
  // fails here, but the assertion leaves this helper only and the calling test goes on.
  static void Elegir(QComboBox* c, const QString& texto) {
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // Hidden windows are passed over, so a search that is closed but not yet deleted does not count.
  // A search inside an MDI sub-window is not top-level and gives nullptr too, which the main
  // window tests rely on.
  static TfrmBuscarFitxa* Busqueda() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = dynamic_cast<TfrmBuscarFitxa*>(w); b && b->isVisible()) return b;
    return nullptr;
  }
  TSesionPrueba s;
};

TEST_F(CPListas, TownListFollowsCountryThenProvince) {
  auto* l = TfrmGestion::MostrarGestion<TfrmCP_Poblaciones_Gestion>(nullptr);
  // Nobody has chosen anything yet: the list opens on the first country, Andorra, whose one
  // province has no towns, hence the zero rows.
  EXPECT_EQ(Items(l->cmbPais), (QStringList{"Andorra", "España", "L'Alguer"}));
  EXPECT_EQ(Items(l->cmbProvincia), QStringList{"Andorra la Vella"});
  EXPECT_EQ(l->cdsDatos->RecordCount(), 0);

  struct Caso {
    const char* pais;
    const char* provincia;  // nullptr: keep the first one offered
    QStringList provincias, poblaciones, callejero;
  };
  // The three lists are what each combo and column must show afterwards, in order. For Barcelona
  // the directory column reads "", "Si", "Si" because Badalona, first by name, has flag 0. The
  // name L'Alguer has an apostrophe, which would end an SQL literal if it were pasted into the
  // query unescaped.
  const Caso casos[] = {
      {"España", nullptr, {"Albacete", "Barcelona", "Madrid"}, {"Albacete"}, {"Si"}},
      {"España", "Barcelona", {"Albacete", "Barcelona", "Madrid"}, {"Badalona", "Barcelona", "Terrassa"}, {"", "Si", "Si"}},
      {"L'Alguer", nullptr, {"Sassari"}, {"Alghero"}, {"Si"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.pais) + (c.provincia ? c.provincia : ""));
    // Country goes before province, because choosing it refills the province combo. The cases
    // share one window: the second chooses España again while it is current and must still end
    // with Barcelona's three towns.
    Elegir(l->cmbPais, c.pais);
    if (c.provincia) Elegir(l->cmbProvincia, c.provincia);
    EXPECT_EQ(Items(l->cmbProvincia), c.provincias);
    EXPECT_EQ(Columna(l->cdsDatos, "CPP_POBLACION"), c.poblaciones);
    EXPECT_EQ(Columna(l->cdsDatos, "CALLEJERO"), c.callejero);
  }
}

TEST_F(CPListas, CountryWithoutProvincesEmptiesTheCombosAndTheRows) {
  s.bd.Ejecutar("UPDATE AX_PROVINCIAS SET PVN_PAIS = 'Andorra' WHERE ID = 401");  // no province left for L'Alguer
  auto* l = TfrmGestion::MostrarGestion<TfrmCP_Callejero_Gestion>(nullptr);
  // The combo offers countries that have a province, so one without any has to be added by hand to
  // reach the empty case.
  l->cmbPais->addItem("Portugal");
  Elegir(l->cmbPais, "Portugal");
  EXPECT_TRUE(Items(l->cmbProvincia).isEmpty());
  EXPECT_TRUE(Items(l->cmbCiudad).isEmpty());
  EXPECT_EQ(l->cdsDatos->RecordCount(), 0);
  // With no row to open, the edit button must be off as well.
  EXPECT_FALSE(l->btnEditar->isEnabled());
}

TEST_F(CPListas, StreetListOffersOnlyTownsWithADirectory) {
  auto* l = TfrmGestion::MostrarGestion<TfrmCP_Callejero_Gestion>(nullptr);
  EXPECT_EQ(Items(l->cmbCiudad), QStringList{}) << "Andorra la Vella has no towns";
  Elegir(l->cmbPais, "España");
  Elegir(l->cmbProvincia, "Barcelona");
  // The province has three towns, and 1101 drops out for its flag 0. The first one left,
  // Barcelona, becomes current without being chosen, so the next line already sees its two
  // streets.
  EXPECT_EQ(Items(l->cmbCiudad), (QStringList{"Barcelona", "Terrassa"})) << "Badalona has no directory";
  EXPECT_EQ(Columna(l->cdsDatos, "CPC_CALLE"), (QStringList{"Carrer de Balmes", "Via Laietana"}));
  Elegir(l->cmbCiudad, "Terrassa");
  EXPECT_EQ(Columna(l->cdsDatos, "CPC_CALLE"), QStringList{"Rambla"});
  // One choice runs down the whole chain: L'Alguer gives Sassari, Sassari gives Alghero (1401),
  // and the rows become that town's single street.
  Elegir(l->cmbPais, "L'Alguer");
  EXPECT_EQ(Items(l->cmbCiudad), QStringList{"Alghero"});
  EXPECT_EQ(Columna(l->cdsDatos, "CPC_CALLE"), QStringList{"Via Roma"});
}

TEST_F(CPListas, StreetCardSearchesTheTownWhenTheKeyMatchesNoneWithADirectory) {
  auto* f = TfrmFicha::CreateConId<TfrmCP_Callejero>(nullptr, 2301);
  EXPECT_EQ(f->txtPoblacion->text(), "Terrassa");
  struct Caso {
    const char* clave;
    bool busca;
  };
  // 1001 is a town with a directory and is accepted. 1101 exists but has flag 0, and 9999 does not
  // exist; both must open the search.
  for (const Caso& c : {Caso{"1001", false}, Caso{"1101", true}, Caso{"9999", true}}) {
    SCOPED_TRACE(c.clave);
    QApplication::setActiveWindow(f);  // back from the search window
    f->txtIdPoblacion->setFocus();
    // Selecting the old key first makes the typed one replace it instead of being added to it.
    QTest::keyClick(f->txtIdPoblacion, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->txtIdPoblacion, c.clave);
    // Moving the focus to another field is what makes the card check the typed key; the events are
    // then processed so that a search opened by it can appear.
    f->txtCalle->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Busqueda() != nullptr, c.busca);
    // The search is closed and really deleted before the next case, otherwise that case could find
    // this one's window.
    if (TfrmBuscarFitxa* b = Busqueda()) b->Tancar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Choosing a town in the search sets the key; the search lists only towns with a directory.
  QTest::mouseDClick(f->txtIdPoblacion, Qt::LeftButton);
  TfrmBuscarFitxa* b = Busqueda();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->windowTitle(), "Buscar Población");
  const QStringList ofrecidas = Columna(f->qryPoblaciones, "CPP_POBLACION");
  EXPECT_FALSE(ofrecidas.contains("Badalona"));
  // Six towns less Badalona. The search is not limited to the card's province: Albacete, Madrid
  // and Alghero are offered as well.
  EXPECT_EQ(ofrecidas.size(), 5);
  // SeleccionarFila() takes the row the query stands on, so placing the query on 1401 stands for
  // clicking Alghero in the grid.
  ASSERT_TRUE(f->qryPoblaciones->Locate("ID", 1401));
  b->SeleccionarFila();
  EXPECT_EQ(f->cdsDatos->FieldByName("CPC_CPP_ID")->AsLargeInt(), 1401);
  EXPECT_EQ(f->txtPoblacion->text(), "Alghero");
  // Until this save the new town is held by the card's data set; the query after it proves that
  // the key reached the table.
  ASSERT_TRUE(f->Guardar(false));
  EXPECT_EQ(s.bd.Valor("SELECT CPC_CPP_ID FROM AX_CP_CALLEJERO WHERE ID = 2301").toLongLong(), 1401);
}

TEST_F(CPListas, NewTownAndProvinceAreSavedWithShopAndNoDirectory) {
  TRespondedorPrueba r;
  auto* p = TfrmFicha::CreateNueva<TfrmCP_Provincias>(nullptr);
  p->txtProvincia->setFocus();
  QTest::keyClicks(p->txtProvincia, "Girona");
  // keyClicks() sends the keys straight to the widget it is given, so this field needs no
  // setFocus().
  QTest::keyClicks(p->txtPais, "Francia");
  ASSERT_TRUE(p->Guardar(false)) << r.Textos().join("|").toStdString();
  const qint64 provincia = p->Clave();
  EXPECT_EQ(s.bd.Valor("SELECT ID_EMPRESA FROM AX_PROVINCIAS WHERE ID = ?", {provincia}).toLongLong(), 101);

  auto* t = TfrmFicha::CreateNueva<TfrmCP_Poblaciones>(nullptr);
  // A new town starts without a directory; the click further down turns the flag to 1, and that is
  // the value expected in the table.
  EXPECT_EQ(t->cdsDatos->FieldByName("CPP_CALLEJERO")->AsInteger(), 0);
  EXPECT_FALSE(t->chkCallejero->isChecked());
  QTest::keyClicks(t->txtPoblacion, "Figueres");
  t->chkCallejero->click();
  // The province is set on the field itself, as this test is about the flag and not about choosing
  // a province.
  t->cdsDatos->FieldByName("CPP_PVN_ID")->SetValue(301);
  ASSERT_TRUE(t->Guardar(false));
  EXPECT_EQ(s.bd.Valor("SELECT CPP_CALLEJERO FROM AX_CP_POBLACIONES WHERE ID = ?", {t->Clave()}).toInt(), 1);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// Deleting a province that towns name: the server refuses it, and the user reads which records
// hold it and what to do, never the engine's words; the province stays.
TEST_F(CPListas, DeletingAProvinceTownsNameSaysSoInSpanishAndKeepsIt) {
  TRespondedorPrueba r;
  auto* p = TfrmFicha::CreateConId<TfrmCP_Provincias>(nullptr, 301);
  // isVisibleTo(p) tells whether the button would show with its card, whatever the state of the
  // card's own window.
  ASSERT_TRUE(p->btnBorrar->isVisibleTo(p) && p->btnBorrar->isEnabled());
  // Yes to the delete, then No to saving what is left when the card closes.
  r.Respuestas({Respuesta::Si, Respuesta::No});
  QTest::mouseClick(p->btnBorrar, Qt::LeftButton);
  // Keeps warnings and errors and leaves out the questions answered above, so the count that
  // follows is of complaints to the user alone.
  const QStringList avisos = [&] {
    QStringList a;
    for (const auto& m : r.Mensajes())
      if (m.tipo == TipoMensaje::Aviso || m.tipo == TipoMensaje::Error) a << m.texto;
    return a;
  }();
  ASSERT_EQ(avisos.size(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(avisos[0], QString::fromUtf8("No se han podido guardar los Datos.\n\nError: No se puede eliminar este registro: hay "
                                         "Poblaciones que hacen referencia a él. Elimine o cambie primero esos registros."));
  for (const char* motor : {"FOREIGN KEY", "violation", "Problematic", "AX_CP_POBLACIONES"})
    EXPECT_FALSE(avisos[0].contains(motor)) << motor;
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_PROVINCIAS WHERE ID = 301").toInt(), 1);
}

// Inside the main window the street card is one of the area's windows and so is its town search.
class CPListasEnMarco : public CPListas {
 protected:
  // The base SetUp runs first because it sets a null MDI area; reversed, it would undo the area
  // installed here.
  void SetUp() override {
    CPListas::SetUp();
    // The main window takes ownership of area_ and deletes it, which is why the fixture never
    // does.
    principal_.setCentralWidget(area_);
    EstablecerVentanaPrincipal(&principal_, area_);
    AreaMDIFichas() = [] { return AreaMDIPrincipal(); };
    principal_.show();
    QApplication::setActiveWindow(&principal_);
  }
  void TearDown() override {
    // Cards inside the area are not top-level windows, so the base TearDown would miss them. They
    // are closed while the area is still registered, and the registration is cleared before
    // principal_ is destroyed with the fixture.
    for (QMdiSubWindow* sub : area_->subWindowList())
      if (auto* f = dynamic_cast<TfrmFicha*>(sub->widget())) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EstablecerVentanaPrincipal(nullptr, nullptr);
    CPListas::TearDown();
  }
  // The town searches a person sees among the area's windows.
  std::vector<TfrmBuscarFitxa*> Busquedas() {
    // A search that has just been closed may still await deletion; flushing first keeps it out of
    // the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TfrmBuscarFitxa*> out;
    for (QMdiSubWindow* sub : area_->subWindowList())
      if (auto* b = qobject_cast<TfrmBuscarFitxa*>(sub->widget()); b && sub->isVisible()) out.push_back(b);
    return out;
  }
  void Activar(QWidget* ficha) {
    // The area activates sub-windows, not their contents, so the card's parent is the one passed.
    area_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(ficha->parentWidget()));
    QApplication::processEvents();
  }
  QMainWindow principal_;
  QMdiArea* area_ = new QMdiArea;
};

TEST_F(CPListasEnMarco, ADoubleClickOpensOneTownSearchAmongTheWindowsAndSwitchingOpensNoOther) {
  auto* f = TfrmFicha::CreateConId<TfrmCP_Callejero>(nullptr, 2301);
  auto* otra = TfrmFicha::CreateConId<TfrmCP_Callejero>(nullptr, 2001);
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(f->parentWidget()), nullptr);
  Activar(f);
  f->txtIdPoblacion->setFocus();
  QTest::mouseDClick(f->txtIdPoblacion, Qt::LeftButton);
  QApplication::processEvents();
  std::vector<TfrmBuscarFitxa*> b = Busquedas();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->windowTitle(), "Buscar Población");
  // Busqueda() looks among the top-level windows, so null here together with one in Busquedas()
  // shows that the search lives inside the area.
  EXPECT_EQ(Busqueda(), nullptr) << "no free-floating search window";
  // Going to the other card and back, and asking again, leave the one search.
  Activar(otra);
  Activar(f);
  EXPECT_EQ(Busquedas().size(), 1u);
  QTest::mouseDClick(f->txtIdPoblacion, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(Busquedas().size(), 1u);
  // The same pointer as before: the second double-click brings back the open search and does not
  // replace it.
  EXPECT_EQ(Busquedas()[0], b[0]);
  EXPECT_EQ(area_->activeSubWindow()->widget(), b[0]) << "brought to the front";
  // Enter on a town chooses it for the card and closes the search.
  ASSERT_TRUE(f->qryPoblaciones->Locate("ID", 1401));
  QTest::keyClick(b[0]->gridDatos->Vista(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f->cdsDatos->FieldByName("CPC_CPP_ID")->AsLargeInt(), 1401);
  EXPECT_EQ(f->txtPoblacion->text(), "Alghero");
  EXPECT_TRUE(Busquedas().empty());

  // A key of a town without a directory left for the next field opens one search; switching
  // windows then opens no other.
  Activar(f);
  f->txtIdPoblacion->setFocus();
  QTest::keyClick(f->txtIdPoblacion, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f->txtIdPoblacion, "1101");
  f->txtCalle->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Busquedas().size(), 1u);
  // Switching windows takes the focus away from the card and gives it back, which must not count
  // as leaving the key field again, although the refused key 1101 is still in it.
  Activar(otra);
  Activar(f);
  EXPECT_EQ(Busquedas().size(), 1u);
  // Closing the card takes its search with it.
  f->CerrarConfirmando(false, false);
  QApplication::processEvents();
  EXPECT_TRUE(Busquedas().empty());
}

TEST_F(CPListasEnMarco, AModalSearchFromACardStaysADialog) {
  auto* f = TfrmFicha::CreateConId<TfrmCP_Callejero>(nullptr, 2301);
  Activar(f);
  TRespondedorPrueba r;
  bool dialogo = false;
  // The callback stands in for the user at a modal dialog: it notes whether the search came
  // without a sub-window around it, then rejects it. Rejection must leave valor null.
  r.AlDialogo([&](QDialog* d) {
    dialogo = qobject_cast<TfrmBuscarFitxa*>(d) && !qobject_cast<QMdiSubWindow*>(d->parentWidget());
    return int(QDialog::Rejected);
  });
  QVariant valor;
  f->buscarCiudad->BuscarModal(valor);
  EXPECT_TRUE(dialogo);
  EXPECT_TRUE(valor.isNull());
  EXPECT_TRUE(Busquedas().empty());
}

}  // namespace
