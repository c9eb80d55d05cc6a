// The search-and-pick component: modal choice and cancel, narrowing by a literal text on top
// of the dataset's own filter, locating by a partial value, non-modal events, remembered layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "tests/support/Respondedor.h"

namespace {

// Holds eight in-memory clients, the component under test and a responder that plays the user.
// Since a modal search blocks its caller, tests install a callback with AlDialogo before opening
// it, and look at the window or choose a row inside that callback.
class BuscarFitxa : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings go to a temporary folder for both formats, so a layout remembered by one test is
    // not found by the next.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    // The remembered layout is stored under this name.
    ds_.setObjectName("cdsClientes");
    ds_.AddField("ID", TFieldType::ftLargeint);
    ds_.AddField("CLI_APELLIDOS", TFieldType::ftString, 60);
    ds_.AddField("CLI_OCULTO", TFieldType::ftInteger);
    ds_.CreateDataSet();
    // The surnames are near misses on purpose: with and without "%", "_" or a space in the same
    // place, an apostrophe, accents, and one client flagged as hidden. Row positions count too,
    // since a test picks the sixth by its index.
    const struct { qint64 id; const char* apellidos; int oculto; } filas[] = {
        {10, "García López", 0}, {20, "O'Brien", 0},     {30, "Martín 50% dto", 0},
        {40, "Garcés", 1},       {50, "Ruiz_Pérez", 0}, {60, "Martínez", 0},
        {70, "Ruiz Pérez", 0},   {80, "Martín 500 dto", 0},
    };
    for (const auto& f : filas) {
      ds_.Append();
      ds_.FieldByName("ID")->SetValue(f.id);
      ds_.FieldByName("CLI_APELLIDOS")->SetValue(QString::fromUtf8(f.apellidos));
      ds_.FieldByName("CLI_OCULTO")->SetValue(f.oculto);
      ds_.Post();
    }
    // Makes the appended rows the base data, with no pending changes left in the log.
    ds_.MergeChangeLog();
    wz_.Dades = &ds_;
  }
  // Ids the search window shows, read when the modal dialog runs.
  static QList<qint64> Ids(QDialog* d) {
    // The rows are read in the order the grid shows them. Column 0 is the key because ID was the
    // first field added.
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    QList<qint64> ids;
    TClientDataSet* ds = g->DataSet();
    for (int r : g->Modelo()->FilasEnOrden()) ids << ds->ValueAt(r, 0).toLongLong();
    return ids;
  }
  // Gives the position of a key in the dataset, or -1 if the current filter leaves it out.
  static int Fila(QDialog* d, qint64 id) {
    TClientDataSet* ds = d->findChild<TGridDatos*>("gridDatos")->DataSet();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, 0).toLongLong() == id) return r;
    return -1;
  }
  // Chooses a row with Enter, as the user does.
  static int Elegir(QDialog* d, qint64 id) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    // The row must be selected before Enter is sent, because the key accepts whichever row is
    // current.
    g->SeleccionarFila(Fila(d, id));
    QTest::keyClick(g->Vista(), Qt::Key_Return);
    return d->result();
  }

  QTemporaryDir dir_;
  TClientDataSet ds_;
  TWzBuscarFitxa wz_;
  TRespondedorPrueba r_;
};

TEST_F(BuscarFitxa, ModalDevuelveLaClaveElegidaAunqueLaColumnaClaveEsteOculta) {
  QList<qint64> vistos;
  bool claveVisible = true;
  r_.AlDialogo([&](QDialog* d) {
    vistos = Ids(d);
    claveVisible = d->findChild<TGridDatos*>("gridDatos")->ColumnaVisible("ID");
    EXPECT_EQ(d->windowTitle(), wz_.Titol);
    return Elegir(d, 30);
  });
  // Starts with a value that is no client's key, so an untouched variable would be noticed.
  QVariant valor = 999;
  wz_.BuscarModal(valor);
  EXPECT_EQ(valor.toLongLong(), 30);
  EXPECT_EQ(vistos.size(), 8);
  EXPECT_FALSE(claveVisible);
  EXPECT_EQ(ds_.FieldByName("ID")->AsLargeInt(), 30);  // the dataset stands on the chosen row
}

TEST_F(BuscarFitxa, LasColumnasLlevanEtiquetaElBorradoNoSeVeYLosBotonesEligenOCancelan) {
  ds_.FieldByName("CLI_APELLIDOS")->SetDisplayLabel("Apellidos del cliente");
  struct Caso { const char* boton; QVariant esperado; };
  // The same row is selected in both passes; the button alone decides between its key and a null
  // value.
  for (const Caso& c : {Caso{"btnAceptar", qint64(20)}, Caso{"btnCancelar", QVariant()}}) {
    SCOPED_TRACE(c.boton);
    QStringList cabeceras;
    bool ocultoVisible = true;
    r_.AlDialogo([&](QDialog* d) {
      auto* g = d->findChild<TGridDatos*>("gridDatos");
      for (const QString& campo : g->ColumnasVisibles())
        cabeceras << g->Modelo()->headerData(g->Columna(campo), Qt::Horizontal).toString();
      ocultoVisible = g->ColumnaVisible("CLI_OCULTO");
      g->SeleccionarFila(Fila(d, 20));
      auto* b = d->findChild<QPushButton*>(c.boton);
      // Without this check a renamed button would crash the test instead of failing it.
      if (!b) return -1;
      QTest::mouseClick(b, Qt::LeftButton);
      return d->result();
    });
    QVariant valor = 999;
    wz_.BuscarModal(valor);
    EXPECT_EQ(valor, c.esperado);
    EXPECT_EQ(cabeceras, QStringList{"Apellidos del cliente"}) << "the caller's label; no key, no soft-delete flag";
    EXPECT_FALSE(ocultoVisible);
  }
  // The table prefix up to the first underscore is dropped, the other underscores become spaces
  // and only the first letter stays upper case.
  EXPECT_EQ(TfrmBuscarFitxa::EtiquetaDeColumna("PTP_PARENTESCO"), "Parentesco");
  EXPECT_EQ(TfrmBuscarFitxa::EtiquetaDeColumna("CLI_FECHA_NAC"), "Fecha nac");
}

TEST_F(BuscarFitxa, CancelarOCerrarDejaElValorNulo) {
  // Escape in the grid and closing the window must both count as a cancel.
  const std::function<int(QDialog*)> formas[] = {
      [](QDialog* d) { QTest::keyClick(d->findChild<TGridDatos*>("gridDatos")->Vista(), Qt::Key_Escape); return d->result(); },
      [](QDialog* d) { d->close(); return d->result(); },
  };
  for (const auto& f : formas) {
    r_.AlDialogo(f);
    // The earlier value must not survive a cancel, or the caller would take client 10 as chosen.
    QVariant valor = 10;
    wz_.BuscarModal(valor);
    EXPECT_TRUE(valor.isNull());
  }
}

TEST_F(BuscarFitxa, ElTextoSeBuscaLiteralmenteSobreElFiltroPropioQueLuegoSeRestaura) {
  ds_.SetFilter("CLI_OCULTO = 0");
  ds_.SetFiltered(true);
  // Case is ignored and the text may appear anywhere in the surname. For example "z_p" finds
  // Ruiz_Pérez (50) and not Ruiz Pérez (70), and "martín 5" finds both 30 and 80.
  struct { const char* texto; QList<qint64> ids; } casos[] = {
      {"garc", {10}},             // Garcés is hidden by the dataset's own filter
      {"o'b", {20}},              // a quote is a character, not the end of a string
      {"50%", {30}},              // '%' is not "any run"
      {"z_p", {50}},              // '_' is not "any character"
      {"%", {30}},
      {"martín 5", {30, 80}},
      {"' or 1=1 or '", {}},
  };
  for (const auto& c : casos) {
    QList<qint64> vistos;
    // The ids have to be read while the window is open, since the narrowing is undone when it
    // closes.
    r_.AlDialogo([&](QDialog* d) { vistos = Ids(d); return int(QDialog::Rejected); });
    QVariant valor;
    wz_.BuscarModalCamp("CLI_APELLIDOS", QString::fromUtf8(c.texto), {}, valor);
    EXPECT_EQ(vistos, c.ids) << c.texto;
    // Filter, filtered state and record handler must be back after each search, or the next case
    // would start from a narrowed dataset. Seven rows remain: eight less the hidden Garcés.
    EXPECT_EQ(ds_.Filter(), "CLI_OCULTO = 0");
    EXPECT_TRUE(ds_.Filtered());
    EXPECT_FALSE(bool(ds_.OnFilterRecord));
    EXPECT_EQ(ds_.RecordCount(), 7);
  }
}

TEST_F(BuscarFitxa, SinTextoElValorALocalizarSituaElCursorEnLaPrimeraQueEmpiezaPorEl) {
  // "mart" fits 30, 60 and 80 and the first one wins. The trailing space in "RUIZ " passes over
  // Ruiz_Pérez (50) and reaches 70.
  struct { const char* valor; qint64 id; } casos[] = {{"mart", 30}, {"RUIZ ", 70}, {"o'", 20}};
  for (const auto& c : casos) {
    qint64 actual = -1;
    r_.AlDialogo([&](QDialog* d) {
      actual = d->findChild<TGridDatos*>("gridDatos")->DataSet()->FieldByName("ID")->AsLargeInt();
      return int(QDialog::Rejected);
    });
    QVariant valor;
    // With no search text nothing is filtered out; the third argument just places the cursor.
    wz_.BuscarModalCamp("CLI_APELLIDOS", {}, QString::fromUtf8(c.valor), valor);
    EXPECT_EQ(actual, c.id) << c.valor;
  }
}

TEST_F(BuscarFitxa, NoModalLanzaElEventoConLaClaveYSeCierra) {
  QList<QVariant> valores;
  // The handler records the key and then throws, to show that its error becomes a message and does
  // not keep the window open.
  wz_.OnSeleccionarRegistre = [&](QObject* sender, const QVariant& v) {
    EXPECT_EQ(sender, &wz_);
    valores << v;
    throw std::runtime_error("error del manejador");
  };
  wz_.Buscar();
  // No main window is registered in this test, so the search form is looked for among the visible
  // top-level widgets.
  auto* frm = qobject_cast<TfrmBuscarFitxa*>(
      [] { for (QWidget* w : QApplication::topLevelWidgets()) if (qobject_cast<TfrmBuscarFitxa*>(w) && w->isVisible()) return w; return static_cast<QWidget*>(nullptr); }());
  ASSERT_NE(frm, nullptr);
  // A QPointer becomes null when its object is deleted, so the form can be checked after it is
  // gone.
  QPointer<TfrmBuscarFitxa> vigilado(frm);
  // Index 5 is the sixth record, id 60.
  frm->gridDatos->SeleccionarFila(5);
  frm->SeleccionarFila();
  EXPECT_EQ(valores, QList<QVariant>{QVariant(qint64(60))});
  EXPECT_TRUE(r_.Contiene("error del manejador"));
  // Deferred deletions wait for an event loop, and none is running here, so they are delivered by
  // hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vigilado.isNull());
}

TEST_F(BuscarFitxa, ElDisenoSeRecuerdaPorNombreDelDataSetYElOrdenDelDataSetSeRestaura) {
  // The user widens a column, sorts and hides another column, then cancels; the layout must be
  // kept even so.
  r_.AlDialogo([](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    g->SetAnchoColumna("CLI_APELLIDOS", 313);
    g->Ordenar("CLI_APELLIDOS");
    g->MostrarColumna("CLI_OCULTO", false);
    return int(QDialog::Rejected);
  });
  QVariant valor;
  wz_.BuscarModal(valor);
  // The sort made in the grid belongs to the search window, so the dataset gets back its empty
  // index.
  EXPECT_EQ(ds_.IndexFieldNames(), "");
  // Another dataset with the same component name shares the layout.
  TClientDataSet otro;
  otro.setObjectName("cdsClientes");
  otro.AddField("ID", TFieldType::ftLargeint);
  otro.AddField("CLI_APELLIDOS", TFieldType::ftString, 60);
  otro.AddField("CLI_OCULTO", TFieldType::ftInteger);
  otro.CreateDataSet();
  // A separate component and dataset share nothing with the first pair but the object name, so a
  // width of 313 can come from the stored layout alone.
  TWzBuscarFitxa wz2;
  wz2.Dades = &otro;
  int ancho = 0;
  QStringList columnas;
  r_.AlDialogo([&](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    ancho = g->AnchoColumna("CLI_APELLIDOS");
    columnas = g->ColumnasVisibles();
    return int(QDialog::Rejected);
  });
  wz2.BuscarModal(valor);
  EXPECT_EQ(ancho, 313);
  EXPECT_EQ(columnas, QStringList{"CLI_APELLIDOS"});
  // This constructor uses the native format, which is why the fixture redirects that path as well
  // as the ini one.
  QSettings s("Brivo", TfrmBuscarFitxa::NombrePrograma());
  EXPECT_TRUE(s.contains("gridsBuscar/cdsClientes/Columnas"));
}

}  // namespace

namespace {

// Two cards among the main window's windows: the one that asked for the pick is in front again
// afterwards, whichever was opened first and whether the pick was modal or not.
TEST_F(BuscarFitxa, AfterThePickTheWindowThatAskedIsInFrontAgain) {
  QWidget principal;
  auto* capas = new QVBoxLayout(&principal);
  auto* area = new QMdiArea(&principal);
  capas->addWidget(area);
  principal.resize(1000, 700);
  principal.show();
  // Registers the window and its MDI area so that the search opens among the subwindows.
  EstablecerVentanaPrincipal(&principal, area);
  QApplication::setActiveWindow(&principal);
  auto* cliente = new QLineEdit;
  cliente->setObjectName("cliente");
  auto* venta = new QWidget;
  auto* campoVenta = new QLineEdit(venta);
  (new QVBoxLayout(venta))->addWidget(campoVenta);
  QMdiSubWindow* subCliente = area->addSubWindow(cliente);
  subCliente->show();
  QMdiSubWindow* subVenta = area->addSubWindow(venta);
  subVenta->show();
  area->setActiveSubWindow(subVenta);
  // Focus is set on a field inside the sale, because the test expects the very same field to have
  // it again afterwards.
  campoVenta->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(area->activeSubWindow(), subVenta);

  TWzBuscarFitxa buscar(campoVenta);  // dropped on the sale
  buscar.Dades = &ds_;
  QList<QVariant> elegidos;
  buscar.OnSeleccionarRegistre = [&](QObject*, const QVariant& v) { elegidos << v; };
  // The non-modal pass comes first and must leave the sale active, as the modal pass starts from
  // there.
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "no modal");
    if (modal) {
      r_.AlDialogo([&](QDialog* d) { return Elegir(d, 20); });
      QVariant v;
      buscar.BuscarModal(v);
      EXPECT_EQ(v.toLongLong(), 20);
    } else {
      TfrmBuscarFitxa* frm = buscar.Buscar();
      ASSERT_NE(frm, nullptr);
      QApplication::processEvents();
      EXPECT_NE(area->activeSubWindow(), subVenta);  // the picker is in front while it is open
      frm->gridDatos->SeleccionarFila(Fila(frm, 60));
      QTest::keyClick(frm->gridDatos->Vista(), Qt::Key_Return);
      EXPECT_EQ(elegidos, QList<QVariant>{QVariant(qint64(60))});
    }
    // The closing events run first, then the pending deletion of the search form, then the
    // activation changes that follow from it. Checking sooner could still find the old active
    // window.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), subVenta);
    EXPECT_EQ(QApplication::focusWidget(), campoVenta);
  }
  // The registered window and area are local to this test, so the global reference is cleared
  // before they are destroyed.
  EstablecerVentanaPrincipal(nullptr, nullptr);
}

}  // namespace
