// The glasses assistant driven like the optician on a real database: it opens from the sales
// document, takes the customer's latest examination, a frame from the catalogue, lenses typed
// with supplier and brand and priced from the lens lists, the copy to the other eye, the
// price-list window's answers, the addition of category 4, and the three ways of finishing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <set>
#include <utility>
#include <vector>

#include "customers/Clientes_Gestion.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Gestion.h"
#include "products/Ventanas_Productos.h"
#include "report/Preview.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas.h"
#include "tests/sales/AsistentesPrueba.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest finds PrintTo through the namespace of the argument's type, so the overload has to
// sit where QString is declared, which these macros give whether or not Qt was built inside a
// namespace. With it a failed comparison prints the text in quotes instead of a list of
// characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using namespace AsistentesPrueba;

constexpr qint64 kCliente = 501;
// Expected amounts are built from text with a decimal point, so a figure such as 197.14 reaches
// Money without passing through a double and compares exactly.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

// Holds one seeded shop for the length of a test. SetUp writes the rows and starts the session,
// the helpers below drive the widgets as the optician would, and the tests read the assistant's
// datasets, the sale's document and finally the tables. GoogleTest builds a new object for each
// test, so rows added by one test do not reach the next through these members.
class AsistenteGafas : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp at once; GoogleTest then skips the test's body but still
    // runs TearDown.
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    auto& bd = s.bd;
    optica = bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = 0, CFG_TARIFICAR_PROPIAS = 1, "
                "CFG_TARIFICAR_FABRICANTE = 1");
    // The surname matters: the customer picker is later filtered by typing "Soler".
    Cliente(bd, optica, kCliente, "Soler");
    Personal(bd, optica);
    // An older examination and the latest one, with its prescriber.
    const char* opt =
        "INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_OFT_ID, OPT_OD_EJE, OPT_OD_CILINDRO, "
        "OPT_OD_LEJOS, OPT_OD_MEDIA, OPT_OD_CERCA, OPT_OD_ADICION, OPT_OI_EJE, OPT_OI_CILINDRO, OPT_OI_LEJOS, "
        "OPT_OI_MEDIA, OPT_OI_CERCA, OPT_OI_ADICION, OPT_IP_LEJOS, OPT_IP_CERCA, OPT_OD_NP_LEJOS) "
        "VALUES (?, ?, ?, ?, ?, 90, -1, 0.5, 1.5, 2.5, 2, 80, -0.5, 1, 2, 3, 2.25, 62, 58, 31)";
    // The two examinations carry the same powers and differ in date, key and prescriber. This one
    // is thirty days old and has no prescriber, so a test that finds 602 and 7 in the sale knows
    // the later row was taken. Far powers: right eye axis 90, cylinder −1, sphere 0.5; left eye
    // axis 80, cylinder −0.5, sphere 1.
    bd.Ejecutar(opt, {601, optica, kCliente, QDateTime(QDate::currentDate().addDays(-30), QTime(10, 0)), QVariant()});
    bd.Ejecutar(opt, {602, optica, kCliente, QDateTime(QDate::currentDate(), QTime(10, 0)), 7});
    // Subgroup 20 is the one the brands below belong to. Subgroup 4 exists for the test of the
    // hidden addition, which expects that key in the lens line.
    bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (20, 2, 'Monofocal', 21)");
    bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (4, 2, 'Sin adición', 21)");
    bd.Ejecutar("INSERT INTO PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) VALUES (1, 'Stock')");
    // 9002: the maker's list with one diameter; 9001: its own price and two diameters.
    const char* marca =
        "INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) "
        "VALUES (?, 100, 2, 20, ?, ?, ?)";
    // Cost 20 and price 60 fixed on the brand itself. They win over this brand's list rows, which
    // say 10 and 30, so a test can tell from the price which source was used.
    bd.Ejecutar(marca, {9001, "Propia", 20, 60});
    // Zero in both fixed amounts sends this brand to the list rows below.
    bd.Ejecutar(marca, {9002, "Fabricante", 0, 0});
    const char* fila =
        "INSERT INTO PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
        "TAR_ESF_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP) VALUES (?, ?, 1, ?, ?, -6, 6, ?, ?, ?, ?)";
    // The values are row key, brand, cylinder from and to, diameter from and to, cost and price;
    // the sphere range is −6 to 6 in the statement. Cylinders run away from zero, so 0 to −2 holds
    // the examination's −1 and −0.5 and gives 45.
    bd.Ejecutar(fila, {1, 9002, 0, -2, "65", "65", 18, 45});
    // The next range of the same brand, −2.25 to −4 at 80: typing a cylinder of −3 moves a lens
    // from the first row to this one.
    bd.Ejecutar(fila, {2, 9002, -2.25, -4, "65", "65", 30, 80});
    bd.Ejecutar(fila, {3, 9001, 0, -2, "65", "", 10, 30});
    // A second diameter for brand 9001. With two to choose from, the assistant has no single one
    // to fill in by itself.
    bd.Ejecutar(fila, {4, 9001, 0, -2, "70", "75", 10, 30});
    // A brand supplement in the main database, keyed as the price-list window returns it.
    bd.Ejecutar("INSERT INTO PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_SUT_ID, SUP_SUPLEMENTO, SUP_DESCRIPCION) "
                "VALUES (31, NULL, 'AR', 'Antirreflejante')");
    // Key 41 names the link between brand 9002 and supplement 31, and it is this link key, not 31,
    // that the price list's answer carries. The cost 6 and price 15 belong to the link.
    bd.Ejecutar("INSERT INTO PR_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_SUP_ID, SXP_PVO, SXP_PVP) VALUES (41, 9002, 31, 6, 15)");
    bd.Ejecutar("INSERT INTO PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_SUT_ID, SUP_SUPLEMENTO, SUP_DESCRIPCION) "
                "VALUES (32, NULL, 'TI', 'Tintado')");
    // This supplement has no amount of its own: cost and price are 0 and it is charged as 10 % of
    // the lens.
    bd.Ejecutar("INSERT INTO PR_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_SUP_ID, SXP_PVO, SXP_PVP, SXP_PORCENTAJE) "
                "VALUES (42, 9002, 32, 0, 0, 10)");
    // Bridge 18 and front 52 are chosen to add up to the 70 expected later in the workshop data.
    bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA, "
                "PRD_MONT_PUENTE, PRD_MONT_FRENTE) VALUES (2001, ?, 1, 100, 'Montura Sol', 'M-1', 80, 21, 18, 52)",
                {optica});
    // The session starts after the rows are in place, so what it loads already includes them.
    // Tests that add or change lookup rows afterwards have to call Refresh on the lookup
    // themselves.
    ASSERT_TRUE(Iniciar(s));
  }
  void TearDown() override { Cerrar(); }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }

  // A glasses sale of the customer (or without one), with its assistant open.
  TfrmVentas* Venta(QVariant cliente = kCliente) {
    // The qualifier is needed because this member hides the namespace's function of the same name;
    // the bare name would find this method again.
    return AsistentesPrueba::Venta(1, cliente);
  }
  // Picks the row with `id` in a list opened as a picker, after typing `texto` into its filter.
  static void ElegirEnLista(TfrmGestion* l, QLineEdit* filtro, const QString& texto, qint64 id) {
    ASSERT_NE(l, nullptr);
    // Focus takes effect in the active window, so the filter's window is activated before its box
    // gets the focus and the keys.
    QApplication::setActiveWindow(filtro->window());
    filtro->setFocus();
    QTest::keyClicks(filtro, texto);
    // Return runs the search with the typed filter; the rows are looked at after the events it
    // left have been handled.
    QTest::keyClick(filtro, Qt::Key_Return);
    QApplication::processEvents();
    int fila = -1;
    // The key is read from column 0, so the lists picked from here must have it as their first
    // column.
    for (int i = 0; i < l->cdsDatos->RecordCount(); ++i)
      if (l->cdsDatos->ValueAt(i, 0).toLongLong() == id) fila = i;
    // A filter that leaves the wanted row out ends here with the number of rows found, before row
    // −1 could be selected.
    ASSERT_GE(fila, 0) << l->cdsDatos->RecordCount();
    l->gridResultats->SeleccionarFila(fila);
    l->btnSeleccionar->click();
    // processEvents does not deliver deferred deletions, and a test has no running event loop to
    // do it. Sending them by hand destroys the closed list now, so later lookups of open windows
    // do not find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Monturas(qint64 id) {
    auto* l = Abierta<TfrmProductos_Gestion>();
    ASSERT_NE(l, nullptr);
    // A click toggles the tick, so this counts on the list opening with it set.
    l->chkStock->click();  // the frame has no stock yet
    ElegirEnLista(l, l->txtModelo, "M-1", id);
  }
  // The next search window chooses the row whose key is `id`.
  void ElegirEnBusqueda(TClientDataSet* datos, const char* clave, qint64 id) {
    // The answer is left ready before the click that opens the window: a modal dialog keeps that
    // click from returning, so nothing written after it could operate the dialog. The rows are
    // read when the dialog is open, through the pointer, and the dataset must live until then.
    r.AlDialogo([datos, clave, id](QDialog* d) {
      auto* b = static_cast<TfrmBuscarFitxa*>(d);
      // The position in the dataset is used as the position in the window's grid, so both must
      // show the rows in the same order. If no key matches, no row is selected here and the window
      // is accepted as it stands.
      for (int i = 0; i < datos->RecordCount(); ++i)
        if (datos->ValueAt(i, datos->FieldByName(clave)->Index()).toLongLong() == id) b->gridDatos->SeleccionarFila(i);
      QTest::mouseClick(b->btnAceptar, Qt::LeftButton);
      return d->result();
    });
  }
  // Supplier 100 and `marca` chosen in a lens panel the way the optician does: double clicks.
  void LenteTecleada(TfrmVentas_As_Gafas* a, bool derecha, qint64 marca) {
    // Both eyes have the same panel type, so one reference is enough for the steps below.
    TfrmVentas_As_Gafas::TPanelLente& p = derecha ? a->OD : a->OI;
    // Supplier first, then brand, with a separate answer left ready before each double click
    // because each opens its own search window. The seeded brands hang from supplier 100. Choosing
    // the brand is the step after which the tests expect a price.
    ElegirEnBusqueda(a->cdsProveedores_Cristales, "ID", 100);
    QTest::mouseDClick(p.txtIdProveedor, Qt::LeftButton);
    ElegirEnBusqueda(a->cdsMarcas, "ID", marca);
    QTest::mouseDClick(p.txtMarca, Qt::LeftButton);
  }

  // Members are destroyed in reverse order, so the responder goes before the session.
  TSesionPrueba s;
  TRespondedorPrueba r;
  // Read from the seeded shops in SetUp; 0 until then.
  qint64 optica = 0;
};

// The sale is created with a null customer, which opens the customers list as well as the
// assistant. One pick in that list has to reach three places: the sale's customer, its examination
// and prescriber, and the assistant's labels and workshop boxes.
TEST_F(AsistenteGafas, WithoutCustomerThePickerOpensAndTheLatestExaminationAndItsPrescriberAreTaken) {
  TfrmVentas* v = Venta(QVariant());
  ASSERT_NE(v, nullptr);
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(a->windowTitle(), "Asistente Venta de Gafas");
  auto* clientes = Abierta<TfrmClientes_Gestion>();
  ASSERT_NE(clientes, nullptr);
  ElegirEnLista(clientes, clientes->txtApellidos, "Soler", kCliente);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CLI_ID")->AsLargeInt(), kCliente);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), 602);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OFT_ID")->AsLargeInt(), 7);
  EXPECT_TRUE(a->grpOptometria->title().startsWith(QString::fromUtf8("Ultima Optometría - "))) << a->grpOptometria->title().toStdString();
  EXPECT_TRUE(a->lblOD_Optometria->text().contains("CILINDRO - 1.00")) << a->lblOD_Optometria->text().toStdString();
  // The far distances reach the workshop tab.
  EXPECT_EQ(a->txtTaller_DIP->text(), "62");
  // The seed stores 31 for the right eye and nothing for the left, so the left value has to be
  // worked out: 62 / 2 = 31.
  EXPECT_EQ(a->txtTaller_DNP_OD->text(), "31");
  EXPECT_EQ(a->txtTaller_DNP_OI->text(), "31") << "half the interpupillary distance";
}

// The catalogue pickers and the price list belong to the products room, the customer picker to
// the customers room: while a room has not registered them their buttons stay disabled and a sale
// without customer opens no list; once registered, a new sale and assistant offer them.
TEST_F(AsistenteGafas, TheOtherRoomsPickersWaitForTheirRooms) {
  // The register is emptied before the sales windows are added; the other way round the sales
  // windows would be lost too. What remains is a program where the products and customers rooms
  // have registered nothing.
  VaciarAperturas();
  RegistrarVentanasVentas();
  // The windows are parameters because the list is built twice: the second half of the test works
  // with a new sale and a new assistant, and the first pair of pointers is no longer valid by
  // then. The texts name the button that failed.
  auto botones = [](TfrmVentas* v, TfrmVentas_As_Gafas* a) {
    return std::vector<std::pair<const char*, QToolButton*>>{{"sale: existing product", Control<QToolButton>(v, "btnProd_Seleccionar")},
                                                             {"frame", a->btnMontura_Anadir},
                                                             {"right lens", a->OD.btnAnadir},
                                                             {"left lens", a->OI.btnAnadir},
                                                             {"right price list", a->OD.btnTarifa},
                                                             {"left price list", a->OI.btnTarifa}};
  };
  TfrmVentas* v = Venta(QVariant());
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Abierta<TfrmClientes_Gestion>(), nullptr);
  for (const auto& [nombre, b] : botones(v, a)) EXPECT_FALSE(b->isEnabled()) << nombre;
  // The assistant closes before the sale whose document it works on, and the deferred deletions
  // are sent so that the next lookup can find nothing but the new windows.
  a->CerrarConfirmando(false, false);
  v->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  RegistrarVentanasProductos();
  RegistrarVentanasClientes();
  v = Venta(QVariant());
  a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_NE(Abierta<TfrmClientes_Gestion>(), nullptr);
  for (const auto& [nombre, b] : botones(v, a)) EXPECT_TRUE(b->isEnabled()) << nombre;
}

// The pair's price can be followed through the test: 80 for the frame, 80 for the right lens after
// its cylinder is changed and 60 for the left make 220; after the copy the left one costs 45 and
// the pair 80 + 80 + 45 = 205. That figure must then appear in the sale and, once saved, in the
// database.
TEST_F(AsistenteGafas, FrameAndTwoLensesArePricedIntoTheSaleAndSavedWithIt) {
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), 602);

  // Frame from the catalogue: its sizes go to the workshop data.
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  Monturas(2001);
  ASSERT_EQ(a->cdsMonturas->RecordCount(), 1);
  EXPECT_EQ(a->cdsGafas->FieldByName("GAF_FRENTE")->AsInteger(), 52);
  // Front and bridge together: 52 + 18 = 70.
  EXPECT_EQ(a->cdsGafas->FieldByName("GAF_CENTROS_MONTURA")->AsInteger(), 70);
  EXPECT_EQ(a->cdsGafas->FieldByName("GAF_DIAMETRO_MIN_OD")->AsInteger(), 62);
  // The value agrees with the right eye's 31 set against half of the 70 between centres: 31 − 35 =
  // −4.
  EXPECT_EQ(a->cdsGafas->FieldByName("GAF_DESP_H_LD")->AsInteger(), -4);
  EXPECT_EQ(a->txtTaller_Centros->text(), "70");
  EXPECT_EQ(a->cdsGafas->FieldByName("GAF_EMP_ID_MONTAJE")->AsLargeInt(), optica) << "mounted by the sale's shop";
  EXPECT_FALSE(a->cmbTaller_Optica->currentText().isEmpty());

  // Right lens typed with supplier and brand: the one diameter is filled and priced. The
  // session's shop is another one now: typed lines still take the sale's.
  const qint64 sesion = IdOptica;
  // A shop different from the sale's is put in the global while the lenses are typed. A line that
  // took its shop from the session would be saved with this key and fail the check of ID_EMPRESA
  // at the end of the test.
  IdOptica = optica + 1000;
  LenteTecleada(a, true, 9002);
  TClientDataSet* od = a->cdsLentesOD;
  // A row still being inserted is not yet in RecordCount, so it is added by hand. The sum is 1
  // whether the assistant has posted the lens or left it open.
  ASSERT_EQ(od->RecordCount() + (od->State() == TDataSetState::dsInsert ? 1 : 0), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Texto(od, "VPR_MODELO"), "Fabricante");
  EXPECT_EQ(Texto(od, "VPR_CRIS_DIA_TARIFA"), "65");
  EXPECT_EQ(a->OD.cmbDiametro->currentText(), "65 - 65");
  EXPECT_EQ(od->FieldByName("VPR_CRIS_CILINDRO")->AsFloat(), -1) << "the examination's powers";
  EXPECT_EQ(od->FieldByName("VPR_CRIS_ESFERA")->AsFloat(), 0.5);
  // Cylinder −1 and sphere 0.5 fall in the row from 0 to −2 of brand 9002, priced 45.
  EXPECT_EQ(Dinero(od, "VPR_PVP_SIN_SUPLEMENTOS"), M("45"));
  // Powers read signed, and plain while typed into.
  const QString coma = QLocale().decimalPoint();
  // The separator comes from the locale in use, so the expected text is composed with it and does
  // not depend on the machine's settings. The sign is followed by a space.
  EXPECT_EQ(a->OD.txtCilindro->text(), "- 1" + coma + "00");
  EXPECT_EQ(a->OD.txtEsfera->text(), "+ 0" + coma + "50");
  // Another cylinder typed: repriced from the other range.
  Teclear(a->OD.txtCilindro, "-3");
  // −3 lies outside 0 to −2 and inside −2.25 to −4, so the second row's 80 replaces the 45.
  EXPECT_EQ(Dinero(od, "VPR_PVP_SIN_SUPLEMENTOS"), M("80"));
  EXPECT_EQ(a->OD.txtCilindro->text(), "- 3" + coma + "00");
  a->OD.txtEsfera->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(a->OD.txtEsfera->text(), "0" + coma + "5");

  // Left lens with the brand's own price: no diameter kept.
  LenteTecleada(a, false, 9001);
  TClientDataSet* oi = a->cdsLentesOI;
  // The price fixed on the brand, not the 30 of its list rows.
  EXPECT_EQ(Dinero(oi, "VPR_PVP_SIN_SUPLEMENTOS"), M("60"));
  EXPECT_TRUE(oi->FieldByName("VPR_CRIS_DIA_TARIFA")->IsNull());
  // Frame 80, right lens 80 and left lens 60.
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("220"));

  // Copying right to left keeps the left powers and prices them.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->OD.btnCopiar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea sustituir el Cristal Izquierdo actual, por el Derecho ?"));
  EXPECT_EQ(oi->FieldByName("VPR_MAR_ID")->AsLargeInt(), 9002);
  EXPECT_EQ(Texto(oi, "VPR_MODELO"), "Fabricante");
  // The brand came over from the right lens but the cylinder is the left eye's −0.5, not the
  // right's −3. That is why the price below is 45, from the first range, while the right lens
  // stays at 80.
  EXPECT_EQ(oi->FieldByName("VPR_CRIS_CILINDRO")->AsFloat(), -0.5);
  EXPECT_EQ(oi->FieldByName("VPR_CRIS_ESFERA")->AsFloat(), 1);
  EXPECT_EQ(Dinero(oi, "VPR_PVP_SIN_SUPLEMENTOS"), M("45"));
  // 80 + 80 + 45.
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("205"));

  IdOptica = sesion;
  // Finishing without a question hands the concept and totals to the sale.
  QTest::mouseClick(a->btnGuardarGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CONCEPTO")->AsString(), "Gafa M-1, Fabricante");
  // At this point the assistant has passed the total to the open sale; the rows are written by the
  // sale's own save below.
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("205"));
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 id = v->Clave();
  ASSERT_GT(id, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT CAST(GAF_PVP AS VARCHAR(20)) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", {id}).toString(), "205.00");
  // The join goes through the key of the pair, so the 3 proves that frame and both lenses are tied
  // to it and not merely lines of the same sale.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS P JOIN VT_GAFAS G ON G.GAF_ID = P.VPR_GAF_ID WHERE G.GAF_VTA_ID = ?", {id})
                .toInt(),
            3);
  // The right lens kept the 80 of its typed cylinder; copying it to the left did not alter it.
  EXPECT_EQ(Valor("SELECT CAST(VPR_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_DERECHO = 1",
                  {id}).toString(),
            "80.00");
  // The shop of the sale, although the session's was another when this line was typed.
  EXPECT_EQ(Valor("SELECT ID_EMPRESA FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_IZQUIERDO = 1", {id}).toLongLong(), optica);
}

// The window itself is not opened: its answers are given by calling the methods that receive them.
// A price comes first and a supplement after it, as a new price removes the supplements the lens
// had.
TEST_F(AsistenteGafas, ThePriceListWindowsAnswersReplaceThePriceAndTheSupplements) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  LenteTecleada(a, true, 9002);
  TClientDataSet* od = a->cdsLentesOD;
  // The surcharged grid: price, then the chosen supplement read from the main database.
  a->PrecioTarifaOD(M("50"));
  // 41 is the key of the brand's link to the supplement. The price given here, 12.50, takes the
  // place of the link's 15, while the reference, the name and the cost of 6 are read from the
  // database.
  a->SuplementoTarifaOD(41, M("12.5"));
  ASSERT_EQ(a->cdsSuplementosOD->RecordCount(), 1);
  EXPECT_EQ(Texto(a->cdsSuplementosOD, "VSP_REF_FABRICANTE"), "AR");
  EXPECT_EQ(Texto(a->cdsSuplementosOD, "VSP_SUPLEMENTO"), "Antirreflejante");
  EXPECT_EQ(Dinero(a->cdsSuplementosOD, "VSP_PVO"), M("6"));
  EXPECT_EQ(Dinero(a->cdsSuplementosOD, "VSP_PVP"), M("12.5"));
  // 50 for the lens plus 12.50 for the supplement.
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("62.5"));
  // The lens line is posted before its supplement text and its full price are read.
  od->Post();
  EXPECT_EQ(Texto(od, "VPR_SUPLEMENTO"), "(AR) Antirreflejante");
  EXPECT_EQ(Dinero(od, "VPR_PVP"), M("62.5"));
  // The price grid: the lens keeps the price alone.
  a->PrecioTarifaOD(M("48"));
  // A price answered with no supplement after it leaves the lens with none, so the pair falls from
  // 62.50 to 48.
  EXPECT_EQ(a->cdsSuplementosOD->RecordCount(), 0);
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("48"));
  // A supplement before the lens exists is refused with its reason.
  QTest::mouseClick(a->OI.btnNuevoSuplemento, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "Debe especificar primero la Lente");
  EXPECT_EQ(a->cdsSuplementosOI->RecordCount(), 0);
}

// The share is worked out once: 10 % of 45 is 4.50, giving 49.50. When the lens moves to 80 the
// supplement stays at 4.50 instead of becoming 8.00, so the pair costs 84.50; without the
// supplement it is back at 80.
TEST_F(AsistenteGafas, APercentageSupplementTakesItsShareWhenChosenAndKeepsItOnRepricing) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  LenteTecleada(a, true, 9002);
  ASSERT_EQ(Dinero(a->cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"), M("45"));
  // This search lists the brand's supplements by SUP_ID, so 32 is the supplement's own key and not
  // the key 42 of its link.
  ElegirEnBusqueda(a->cdsOD_Suplementos_Marca, "SUP_ID", 32);
  QTest::mouseClick(a->OD.btnBuscarSuplemento, Qt::LeftButton);
  ASSERT_EQ(a->cdsSuplementosOD->RecordCount(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Texto(a->cdsSuplementosOD, "VSP_SUPLEMENTO"), "Tintado");
  EXPECT_EQ(Dinero(a->cdsSuplementosOD, "VSP_PVP"), M("4.5"));
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("49.5"));
  Teclear(a->OD.txtCilindro, "-3");
  EXPECT_EQ(Dinero(a->cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"), M("80"));
  EXPECT_EQ(Dinero(a->cdsSuplementosOD, "VSP_PVP"), M("4.5")) << "chosen once, kept";
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("84.5"));
  // Removing it takes it out of the pair's price.
  QTest::mouseClick(a->OD.btnEliminarSuplemento, Qt::LeftButton);
  EXPECT_EQ(a->cdsSuplementosOD->RecordCount(), 0);
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("80"));
}

// List prices include the tax of the category, 21 %. The lens has to move to the invoicing type's
// 10 %: 121 / 1.21 = 100 before tax, and 100 × 1.10 = 110. The surcharge of 1 is recorded in the
// line but is not part of that 110.
TEST_F(AsistenteGafas, ByTheInvoicingTypesTaxAListPriceMovesToThatTax) {
  s.bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_IVA, FTP_REC_EQ) VALUES (77, 'Reducido', 10, 1)");
  // Row 1 is the range that holds the examination's cylinder of −1. 121 is used because it divides
  // exactly by 1.21.
  s.bd.Ejecutar("UPDATE PR_CRIS_TARIFA SET TAR_PVP = 121 WHERE TAR_ID = 1");
  // The lookup was loaded when the session started, before type 77 existed.
  dmData->Lookup("cdsTiposFacturacion")->Refresh();
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  // The type has to be in the sale before the lens is typed, since the price is worked out at that
  // moment.
  Poner(v->cdsDatos, "VTA_FAC_FTP_ID", 77);
  // A global setting, so it is on just while the lens is priced and off again before the checks.
  IvaPorTipoCliente = true;
  LenteTecleada(a, true, 9002);
  IvaPorTipoCliente = false;
  EXPECT_EQ(Dinero(a->cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"), M("110"));
  EXPECT_EQ(Dinero(a->cdsLentesOD, "VPR_IVA"), M("10"));
  EXPECT_EQ(Dinero(a->cdsLentesOD, "VPR_REC_EQ"), M("1"));
}

// The test goes from category 20 to 4 and back. The addition starts at 2 from the examination, is
// emptied in the line and hidden in the panel, and returns as 2 on the way back.
TEST_F(AsistenteGafas, CategoryFourHidesAndClearsTheAddition) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  LenteTecleada(a, true, 9002);
  TClientDataSet* od = a->cdsLentesOD;
  EXPECT_EQ(od->FieldByName("VPR_CRIS_ADICION")->AsFloat(), 2);
  // A typed "+" is dropped from a power.
  Teclear(a->OD.txtEsfera, "+1,25");
  EXPECT_EQ(od->FieldByName("VPR_CRIS_ESFERA")->AsFloat(), 1.25);
  a->show();
  const int cuatro = a->OD.cmbCategoria->findText(QString::fromUtf8("Sin adición"));
  // findText gives −1 when the caption is not in the list, and setting that index would clear the
  // combo instead of choosing the category.
  ASSERT_GE(cuatro, 0);
  a->OD.cmbCategoria->setCurrentIndex(cuatro);
  QApplication::processEvents();
  // The key seeded for this caption; the line must carry it before the addition is checked.
  EXPECT_EQ(od->FieldByName("VPR_PRS_ID")->AsInteger(), 4);
  EXPECT_TRUE(od->FieldByName("VPR_CRIS_ADICION")->IsNull());
  EXPECT_TRUE(a->OD.txtAdicion->isHidden());
  EXPECT_TRUE(a->OD.lblAdicion->isHidden()) << "its label goes with it";
  a->OD.cmbCategoria->setCurrentIndex(a->OD.cmbCategoria->findText("Monofocal"));
  QApplication::processEvents();
  EXPECT_EQ(od->FieldByName("VPR_CRIS_ADICION")->AsFloat(), 2) << "refilled from the examination";
  EXPECT_FALSE(a->OD.txtAdicion->isHidden());
  EXPECT_FALSE(a->OD.lblAdicion->isHidden());
}

// Two sources meet in this lens: the powers come from the examination because the product has
// none, and price 55 and cost 25 come from the product because its brand has neither a fixed price
// nor list rows. Typing a power prices the lens again, and finding nothing must not turn those
// figures into 0.
TEST_F(AsistenteGafas, ACatalogueLensTakesThePrescriptionAndKeepsItsPriceAndCostWhenNoListPricesIt) {
  // A lens made to order: no powers of its own, and a brand without price-list rows.
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) "
                "VALUES (9003, 100, 2, 20, 'Catálogo', 0, 0)");
  // The product's power columns are left out of the statement and stay null.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, "
                "PRD_MODELO, PRD_PVP, PRD_PVC, PRD_IVA) VALUES (3101, ?, 2, 20, 100, 9003, 'Lente Pedido', 'L-CAT', 55, 25, 21)",
                {optica});
  // The new brand was inserted after the session had loaded its brands.
  if (dmData) dmData->Lookup("cdsMarcas")->Refresh();
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  // The list opens with the examination's powers already in its filters, which this product cannot
  // match.
  QTest::mouseClick(a->OD.btnAnadir, Qt::LeftButton);
  auto* l = Abierta<TfrmProductos_Gestion>();
  ASSERT_NE(l, nullptr);
  // The lens has neither stock nor powers: the optician clears those filters.
  if (l->chkStock->isChecked()) l->chkStock->click();
  // Each of the four boxes is emptied by selecting its text and deleting it; the search itself
  // runs later, when ElegirEnLista presses Return in the model filter.
  for (QLineEdit* e : {l->txtCilDesde, l->txtCilHasta, l->txtEsfDesde, l->txtEsfHasta}) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
  }
  ElegirEnLista(l, l->txtModelo, "L-CAT", 3101);
  TClientDataSet* od = a->cdsLentesOD;
  ASSERT_EQ(od->RecordCount(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(od->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3101);
  // The examination's far prescription of the right eye.
  EXPECT_EQ(od->FieldByName("VPR_CRIS_EJE")->AsInteger(), 90);
  EXPECT_EQ(od->FieldByName("VPR_CRIS_CILINDRO")->AsFloat(), -1);
  EXPECT_EQ(od->FieldByName("VPR_CRIS_ESFERA")->AsFloat(), 0.5);
  EXPECT_EQ(od->FieldByName("VPR_CRIS_ADICION")->AsFloat(), 2);
  EXPECT_EQ(Dinero(od, "VPR_PVP_SIN_SUPLEMENTOS"), M("55"));
  EXPECT_EQ(Dinero(od, "VPR_PVO"), M("25"));
  // A power typed reprices the lens; no list holds it, so it keeps the catalogue's figures.
  Teclear(a->OD.txtCilindro, "-3");
  EXPECT_EQ(od->FieldByName("VPR_CRIS_CILINDRO")->AsFloat(), -3);
  EXPECT_EQ(Dinero(od, "VPR_PVP_SIN_SUPLEMENTOS"), M("55"));
  EXPECT_EQ(Dinero(od, "VPR_PVO"), M("25"));
  // No frame and no left lens in this test, so the pair costs what the one lens does.
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("55"));
  // Names, not keys.
  EXPECT_EQ(a->OD.txtIdProveedor->text(), "Indo");
  EXPECT_EQ(a->OD.txtMarca->text(), QString::fromUtf8("Catálogo"));
}

// With neither a fixed price nor list rows the lens ends at 0, and a zero alone could pass for a
// real price. The panel therefore shows a notice, which has to go when a brand with a list price
// is chosen.
TEST_F(AsistenteGafas, ABrandThePriceListsDoNotPriceSaysSoBesideThePrice) {
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) "
                "VALUES (9003, 100, 2, 20, 'Sin tarifa', 0, 0)");
  if (dmData) dmData->Lookup("cdsMarcas")->Refresh();
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  // isVisible is false for a child of a window that is not shown, so the assistant must be on
  // screen before the notice is checked.
  a->show();
  LenteTecleada(a, true, 9003);
  EXPECT_EQ(Dinero(a->cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"), M("0"));
  EXPECT_TRUE(a->OD.lblSinPrecio->isVisible());
  EXPECT_EQ(a->OD.lblSinPrecio->text(), QString::fromUtf8("La tarifa no tiene precio para esta Lente: escriba su precio."));
  // A brand the lists price: the notice goes.
  ElegirEnBusqueda(a->cdsMarcas, "ID", 9002);
  // Just the brand is chosen again; the supplier, 100, is the same for both brands.
  QTest::mouseDClick(a->OD.txtMarca, Qt::LeftButton);
  EXPECT_EQ(Dinero(a->cdsLentesOD, "VPR_PVP_SIN_SUPLEMENTOS"), M("45"));
  EXPECT_FALSE(a->OD.lblSinPrecio->isVisible());
  EXPECT_FALSE(a->OI.lblSinPrecio->isVisible());
}

TEST_F(AsistenteGafas, EveryPowerBoxIsLabelled) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  a->show();
  QApplication::processEvents();
  // Both panels go through the same checks, so a label missing in one eye is not covered up by the
  // other.
  for (TfrmVentas_As_Gafas::TPanelLente* p : {&a->OD, &a->OI}) {
    const std::pair<QLineEdit*, QString> casos[] = {{p->txtEje, "Eje"},
                                                    {p->txtCilindro, "Cilindro"},
                                                    {p->txtEsfera, "Esfera"},
                                                    {p->txtAdicion, QString::fromUtf8("Adición")}};
    for (const auto& [caja, texto] : casos) {
      QLabel* etiqueta = nullptr;
      // The label is found by its buddy, the box it is tied to, and not by its name or position. A
      // caption placed beside a box without that tie leaves the pointer null and fails below.
      for (QLabel* e : p->grp->findChildren<QLabel*>())
        if (e->buddy() == caja) etiqueta = e;
      ASSERT_NE(etiqueta, nullptr) << caja->objectName().toStdString();
      EXPECT_EQ(etiqueta->text(), texto);
      EXPECT_TRUE(etiqueta->isVisible()) << texto.toStdString();
    }
  }
  // Supplier and brand chosen by the optician read by name.
  LenteTecleada(a, false, 9002);
  EXPECT_EQ(a->OI.txtIdProveedor->text(), "Indo");
  EXPECT_EQ(a->OI.txtMarca->text(), "Fabricante");
}

// Cancel returns to the assistant with the frame still there, No undoes what the assistant did and
// Yes keeps it. The comment written into the sale is there to show that No undoes the assistant's
// work and not the sale's own pending changes.
TEST_F(AsistenteGafas, FinishingWithYesNoAndCancel) {
  struct Caso {
    Respuesta respuesta;
    bool asistenteAbierto;
    int lineas;  // lines of the sale once answered
  } casos[] = {{Respuesta::Cancelar, true, 1}, {Respuesta::No, false, 0}, {Respuesta::Si, false, 1}};
  // Each answer gets a new sale, closed at the end of the turn, so the expected number of lines
  // does not depend on the previous case.
  for (const Caso& c : casos) {
    SCOPED_TRACE(int(c.respuesta));
    TfrmVentas* v = Venta();
    // The sale's own pending change, made before the assistant opened, stays after No.
    v->cdsDatos->FieldByName("VTA_ENCARGO_COMENTARIOS")->SetValue("Recoger el lunes");
    auto* a = Abierta<TfrmVentas_As_Gafas>();
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
    Monturas(2001);
    // The frame is still being edited when the window closes, so the question has to deal with a
    // change that has not been posted.
    ASSERT_TRUE(a->cdsMonturas->State() == TDataSetState::dsEdit);
    r.Respuestas({c.respuesta});
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea guardar los cambios ?"));
    // After Cancel the same assistant must still be open; after the other two it has been deleted
    // by the line above.
    EXPECT_EQ(Abierta<TfrmVentas_As_Gafas>() != nullptr, c.asistenteAbierto);
    EXPECT_EQ(v->Documento().Lineas()->RecordCount(), c.lineas);
    EXPECT_TRUE(v->isVisible()) << "the sale stays open";
    EXPECT_EQ(v->cdsDatos->FieldByName("VTA_ENCARGO_COMENTARIOS")->AsString(), "Recoger el lunes");
    if (c.respuesta == Respuesta::No) {
      // The pair was created when the assistant opened, so undoing the frame alone would leave an
      // empty pair in the sale.
      EXPECT_EQ(v->Documento().Gafas()->RecordCount(), 0) << "the new pair goes too";
      EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("0"));
    }
    if (c.respuesta == Respuesta::Si) {
      EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("80"));
    }
    // After No and Yes this pointer refers to a deleted window, so it is used here just in the
    // case that left it open.
    if (c.asistenteAbierto) a->CerrarConfirmando(false, false);
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(AsistenteGafas, NoAfterExcludingAStoredFrameKeepsTheFrame) {
  // A saved sale with its pair and frame, opened again.
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  Monturas(2001);
  QTest::mouseClick(a->btnGuardarGafas, Qt::LeftButton);
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 id = v->Clave();
  ASSERT_GT(id, 0);
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}).toInt(), 1);
  // The saved sale is still open; its own button brings the assistant back on the stored pair.
  QTest::mouseClick(Control<QToolButton>(v, "btnAsistente"), Qt::LeftButton);
  a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->cdsMonturas->RecordCount(), 1);
  // This answer confirms the exclusion; the one given further down belongs to the question on
  // closing.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->btnMontura_Excluir, Qt::LeftButton);
  EXPECT_EQ(a->cdsMonturas->RecordCount(), 0);
  // A second kind of change: a value edited in the pair as well as a line taken out, both to be
  // undone by the same No.
  Teclear(a->txtTaller_DNP_OD, "30");
  r.Respuestas({Respuesta::No});
  a->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The line is back in the document. Saving again afterwards is the real check: a deletion still
  // pending in memory would reach the database at that point.
  EXPECT_EQ(v->Documento().Lineas()->RecordCount(), 1);
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}).toInt(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT VPR_PRD_ID FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}).toLongLong(), 2001);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", {id}).toInt(), 1);
}

// F4 asks, deletes the pair with its lines and closes the assistant. The sale's total must go from
// the frame's 80 to 0 without a further step in the sale.
TEST_F(AsistenteGafas, DeletingThePairRecomputesTheSale) {
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  Monturas(2001);
  // The frame is posted first, so the deletion works on a finished line and not on one being
  // edited.
  a->cdsMonturas->Post();
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(a, Qt::Key_F4);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr);
  EXPECT_EQ(v->Documento().Lineas()->RecordCount(), 0);
  EXPECT_EQ(v->Documento().Gafas()->RecordCount(), 0);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("0"));
}

// A case of 30.00 chosen from the sale's product list, as the optician does.
void AnadirEstuche(TfrmVentas* v) {
  QTest::mouseClick(Control<QToolButton>(v, "btnProd_Seleccionar"), Qt::LeftButton);
  QApplication::processEvents();
  TfrmProductos_Gestion* l = nullptr;
  // Hidden windows are skipped, so a product list that was closed earlier is not mistaken for the
  // one just opened.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<TfrmProductos_Gestion*>(w); t && t->isVisible()) l = t;
  ASSERT_NE(l, nullptr);
  QTest::mouseClick(l->btnOtros, Qt::LeftButton);
  // The tick is looked at first because a click toggles it.
  if (l->chkStock->isChecked()) l->chkStock->click();  // the case has no stock
  QApplication::setActiveWindow(l->txtModelo->window());
  l->txtModelo->setFocus();
  QTest::keyClicks(l->txtModelo, "E-1");
  QTest::keyClick(l->txtModelo, Qt::Key_Return);
  QApplication::processEvents();
  // The model must leave exactly one product, since row 0 is selected without looking at its key.
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  l->gridResultats->SeleccionarFila(0);
  l->btnSeleccionar->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A frame of 230.00 and two lenses of 60.00 (350.00) agreed at 300.00, and a case of 30.00:
// the pair's lines share out 300.00 by their prices, 300 × 230 / 350 = 197.142… and
// 300 × 60 / 350 = 51.428…, the last lens taking 300 − 197.14 − 51.43; the case keeps its price.
// Bases at 21 %: 197.14 / 1.21 = 162.925…, 51.43 / 1.21 = 42.504…, 30 / 1.21 = 24.793….
TEST_F(AsistenteGafas, APairSellsAtItsPriceThroughItsOwnLinesAndTheOtherLinesKeepTheirs) {
  // The frame's price of 230 and the two lenses at brand 9001's fixed 60 give the 350 that the
  // pair is then sold below.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
                "VALUES (2002, ?, 1, 100, 'Montura Titanio', 'M-2', 230, 21)", {optica});
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
                "VALUES (2003, ?, 5, 100, 'Estuche', 'E-1', 30, 21)", {optica});
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  {
    // The block keeps this name to itself; the same one is used further down for the sale's lines.
    auto* l = Abierta<TfrmProductos_Gestion>();
    ASSERT_NE(l, nullptr);
    l->chkStock->click();
    ElegirEnLista(l, l->txtModelo, "M-2", 2002);
  }
  LenteTecleada(a, true, 9001);
  LenteTecleada(a, false, 9001);
  ASSERT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("350")) << r.Textos().join("|").toStdString();
  // The agreed price is typed after all three lines are in, so there is a complete sum, 350, to
  // compare it with.
  Teclear(a->txtImporteTotal, "300");
  QTest::mouseClick(a->btnGuardarGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr);
  AnadirEstuche(v);
  // A fatal check inside a helper leaves the helper and not the test, so the test has to ask
  // whether to go on.
  if (HasFatalFailure()) return;
  // The case may still be an open edit, and its line has to be posted before the lines are walked
  // and added up.
  if (v->Documento().Lineas()->State() != TDataSetState::dsBrowse) v->Documento().Lineas()->Post();

  struct Linea {
    const char* total;
    const char* base;
  };
  // The rounded totals of the pair add up to the agreed price: 197.14 + 51.43 + 51.43 = 300.00.
  const std::map<QString, Linea> esperadas{{"Montura", {"197.14", "162.93"}},
                                           {"OD", {"51.43", "42.50"}},
                                           {"OI", {"51.43", "42.50"}},
                                           {"Estuche", {"30.00", "24.79"}}};
  // Names a line by its content, so the check does not depend on the order of the lines. The eye
  // marks are tried first; of the rest, group 1 is the frame and what remains is the case.
  auto clave = [](TClientDataSet* ds) {
    if (ds->FieldByName("VPR_DERECHO")->AsInteger() == 1) return QString("OD");
    if (ds->FieldByName("VPR_IZQUIERDO")->AsInteger() == 1) return QString("OI");
    return QString(ds->FieldByName("VPR_PRG_ID")->AsInteger() == 1 ? "Montura" : "Estuche");
  };
  TClientDataSet* l = v->Documento().Lineas();
  ASSERT_EQ(l->RecordCount(), 4);
  for (l->First(); !l->Eof(); l->Next()) {
    SCOPED_TRACE(clave(l).toStdString());
    // An unexpected line stops here with its name, before at() would throw on a missing key.
    ASSERT_TRUE(esperadas.count(clave(l))) << clave(l).toStdString();
    EXPECT_EQ(Dinero(l, "VPR_IVA"), M("21"));
    EXPECT_EQ(Dinero(l, "VPR_IMPORTE_TOTAL"), M(esperadas.at(clave(l)).total));
    EXPECT_EQ(Dinero(l, "VPR_IMPORTE_BASE"), M(esperadas.at(clave(l)).base));
  }
  // The 50 taken off the pair lives in its lines. Left as a discount of the sale it would also
  // lower the case.
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_DTO"), M("0"));
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_IMPORTE_TOTAL"), M("330"));
  // The sum of the rounded line bases: 162.93 + 42.50 + 42.50 + 24.79 = 272.72. Dividing the total
  // instead would give 330 / 1.21 = 272.73, a cent more. The tax is the difference to the total,
  // 330 − 272.72 = 57.28.
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_IMPORTE_BASE"), M("272.72"));
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_IMPORTE_IVA"), M("57.28"));

  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 id = v->Clave();
  ASSERT_GT(id, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_BASE AS VARCHAR(20)) || ' ' || "
                  "CAST(VTA_IMPORTE_IVA AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {id}).toString(),
            "330.00 272.72 57.28");
  // Lines with a pair's key leave the case out, so the sum is the agreed price to the cent.
  EXPECT_EQ(Valor("SELECT CAST(SUM(VPR_IMPORTE_TOTAL) AS VARCHAR(20)) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? "
                  "AND VPR_GAF_ID IS NOT NULL", {id}).toString(),
            "300.00");
}

// A pair agreed below its lines beside a case, then deleted: the case sells at its own price
// again and the concept follows the lines that stay.
TEST_F(AsistenteGafas, DeletingTheLastPairLeavesTheOtherLinesAtTheirPriceAndTheConceptToThem) {
  // The case costs 80 in this test; the helper finds it by its model, E-1, whatever its price.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
                "VALUES (2003, ?, 5, 100, 'Estuche', 'E-1', 80, 21)", {optica});
  // A sale of other goods whose glasses are added from the product type dialog.
  TfrmVentas* v = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(v, nullptr);
  AnadirEstuche(v);
  if (HasFatalFailure()) return;
  // The product type dialog opens inside the click below, so the handler that presses its glasses
  // button is set beforehand.
  r.AlDialogo([](QDialog* d) {
    QTest::mouseClick(d->findChild<QPushButton*>("btnGafas"), Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(Control<QToolButton>(v, "btnProd_Nuevo"), Qt::LeftButton);
  QApplication::processEvents();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  Monturas(2001);
  // The frame's own price is 80, so 72 takes 10 % off the pair and nothing off the case.
  Teclear(a->txtImporteTotal, "72");
  QTest::mouseClick(a->btnGuardarGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_IMPORTE_TOTAL"), M("152")) << "72.00 for the pair and 80.00 for the case";
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CONCEPTO")->AsString(), "Gafa M-1");

  // Opens the assistant again on the finished pair, which F4 then deletes.
  QTest::mouseClick(Control<QToolButton>(v, "btnAsistente"), Qt::LeftButton);
  QApplication::processEvents();
  a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(a, Qt::Key_F4);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr);
  ASSERT_EQ(v->Documento().Lineas()->RecordCount(), 1);
  v->Documento().Lineas()->First();
  // The case is back to a line on its own at its full 80, with no trace of the 10 % agreed for the
  // pair.
  EXPECT_EQ(Dinero(v->Documento().Lineas(), "VPR_IMPORTE_TOTAL"), M("80"));
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_DTO"), M("0"));
  EXPECT_EQ(Dinero(v->cdsDatos, "VTA_IMPORTE_TOTAL"), M("80"));
  // While there was a pair the concept named the pair and left the case out; now it is made from
  // the remaining line.
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CONCEPTO")->AsString(), "Otros E-1");
}

// The sheet is printed from saved data, so the click first asks to save. The three cases are a
// save that works, a refusal by the user and a save the sale itself rejects; in the last two
// neither a sheet nor a new sale may appear.
TEST_F(AsistenteGafas, TheWorkshopSheetSavesTheSaleFirstAndPrintsTheSavedPair) {
  struct Caso {
    const char* caso;
    Respuesta respuesta;
    bool aCuentaSinCuenta;  // a save the sale refuses
    bool impresa;
  } casos[] = {{"yes", Respuesta::Si, false, true}, {"no", Respuesta::No, false, false},
               {"refused save", Respuesta::Si, true, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    // Counted again in each turn because the first case leaves its sale in the database.
    const int ventas = Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt();
    if (c.aCuentaSinCuenta) {  // the shop's tills withdrawn: the new sale takes no account
      // The tills stay hidden from here on, which is why this case is the last of the list. The
      // lookup is refreshed so that the sale created next sees none of them.
      s.bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1");
      dmData->Lookup("cdsCuentas")->Refresh();
    }
    TfrmVentas* v = Venta();
    // An amount paid on account needs a till to receive it; with none available the sale refuses
    // to save.
    if (c.aCuentaSinCuenta) Teclear(Control<TWzEditAvancat>(v, "txtACuenta"), "50");
    auto* a = Abierta<TfrmVentas_As_Gafas>();
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
    Monturas(2001);
    Teclear(a->txtTaller_DNP_OD, "31");
    LenteTecleada(a, true, 9002);
    r.Respuestas({c.respuesta});
    QTest::mouseClick(a->btnHojaTaller, Qt::LeftButton);
    TfrxPreview* vista = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) vista = p;
    EXPECT_EQ(vista != nullptr, c.impresa) << r.Textos().join("|").toStdString();
    // One more sale when the sheet was printed and none otherwise, so a rejected save has left
    // nothing behind.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), ventas + (c.impresa ? 1 : 0));
    if (vista) {
      const QString texto = vista->Informe().Textos(0).join('|');
      EXPECT_TRUE(texto.contains("Hoja de Taller")) << texto.toStdString();
      EXPECT_TRUE(texto.contains("Cliente: Marta Soler") || texto.contains("Cliente: Soler")) << texto.toStdString();
      EXPECT_TRUE(texto.contains("Modelo: M-1")) << texto.toStdString();
      EXPECT_TRUE(texto.contains("Centros: 70")) << texto.toStdString();
      EXPECT_TRUE(texto.contains("DNP OD: 31")) << texto.toStdString();
      // Cylinder, sphere and addition follow each other in the joined text, signed and with two
      // decimals, as they are read from the sheet's cells.
      EXPECT_TRUE(texto.contains("|- 1,00|+ 0,50|+ 2,00")) << "the right lens's powers" << texto.toStdString();
      // The preview is closed so that the next case, where none is expected, does not find this
      // one.
      vista->close();
    }
    a->CerrarConfirmando(false, false);
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Follows one frame from its bar code to the saved discount: it enters at 80, the pair is typed at
// 72 and the difference becomes 10 % on the frame's line.
TEST_F(AsistenteGafas, F5AddsAFrameByBarCodeAndATypedPairPriceMovesItsLineDiscount) {
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->btnMontura_CodigoBarras->toolTip(), QString::fromUtf8("F5 - Añadir Montura por Código de Barras"));
  // The product's key serves as the code, and Return in the code box accepts the dialog with the
  // units it opened with.
  r.AlDialogo([](QDialog* d) {
    auto* e = static_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
    e->txtDada->setFocus();
    QTest::keyClicks(e->txtDada, "2001");
    QTest::keyClick(e->txtDada, Qt::Key_Return);
    return d->result();
  });
  a->show();
  // A key sent as a shortcut needs its window shown and active.
  QApplication::setActiveWindow(a);
  // Becomes null if the assistant is destroyed, so the checks below stop the test before the plain
  // pointer is used on a deleted window.
  QPointer<TfrmVentas_As_Gafas> vivo(a);
  QTest::keyClick(a, Qt::Key_F5);
  ASSERT_TRUE(vivo) << r.Textos().join("|").toStdString();
  ASSERT_EQ(a->cdsMonturas->RecordCount(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("80"));
  // Yellow while the pair's price is the sum of its lines. The colour changes once a lower price
  // is typed; Qt::green is the pure green the other comment calls lime.
  EXPECT_EQ(a->txtImporteTotal->palette().color(QPalette::Base), QColor(Qt::yellow));
  // A lower price for the pair: lime, a warning on leaving, and the sale's discount at the end.
  Teclear(a->txtImporteTotal, "72");
  ASSERT_TRUE(vivo) << r.Textos().join("|").toStdString();
  EXPECT_EQ(a->txtImporteTotal->palette().color(QPalette::Base), QColor(Qt::green));
  ASSERT_FALSE(r.Textos().isEmpty());
  EXPECT_EQ(r.Textos().last(), "Se va actualizar el Descuento de Venta para ajustar a este Importe");
  QTest::mouseClick(a->btnGuardarGafas, Qt::LeftButton);
  // 80.00 sold at 72.00: the frame line takes 10 % off; the sale's own discount stays 0.
  ASSERT_EQ(v->Documento().Lineas()->RecordCount(), 1);
  v->Documento().Lineas()->First();
  EXPECT_EQ(Dinero(v->Documento().Lineas(), "VPR_DTO"), M("10"));
  EXPECT_EQ(Dinero(v->Documento().Lineas(), "VPR_IMPORTE_TOTAL"), M("72"));
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_DTO")->AsMoney(), M("0"));
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), M("72"));
}

// The configuration asks for level 4 to create products and the user has 3. That closes the boxes
// from which a frame could be described by hand, but picking an existing one must still work.
TEST_F(AsistenteGafas, BelowTheProductLevelTheFramesSearchesAreDisabledButCatalogueFramesAreAdded) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRODUCTOS_ALTA_NIV_ID = 4");
  // The row was changed directly in the database, so the loaded configuration is read again.
  dmData->Config().Refrescar();
  // Lowered before the windows open, and put back at the end because it is a global.
  NivelSeguridad = 3;
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->txtMontura_IdProveedor->isEnabled());
  EXPECT_FALSE(a->txtMontura_IdMarca->isEnabled());
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  Monturas(2001);
  EXPECT_EQ(a->cdsMonturas->RecordCount(), 1);
  NivelSeguridad = 5;
}

TEST_F(AsistenteGafas, SeveralPairsOfOneSaleAndAnEmptyPairDroppedOnMoving) {
  TfrmVentas* v = Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  QTest::mouseClick(a->btnMontura_Anadir, Qt::LeftButton);
  Monturas(2001);
  // The key of the pair on view tells which one the navigation buttons reached.
  const qint64 primera = a->IdGafas;
  r.Respuestas({Respuesta::Si});
  a->show();
  QApplication::setActiveWindow(a);
  QTest::keyClick(a, Qt::Key_F2);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea añadir otras Gafas a la Venta ?"));
  // The new pair becomes the current one at once, with no lines of its own yet.
  EXPECT_NE(a->IdGafas, primera);
  EXPECT_EQ(a->cdsGafas->RecordCount(), 2);
  EXPECT_EQ(a->cdsMonturas->RecordCount(), 0) << "the new pair shows its own lines";
  LenteTecleada(a, true, 9002);
  const qint64 segunda = a->IdGafas;
  QTest::mouseClick(a->btnPrimero, Qt::LeftButton);
  // Going back shows the frame and no lens: the lens typed meanwhile belongs to the second pair,
  // which was kept because it had a line.
  EXPECT_EQ(a->IdGafas, primera);
  EXPECT_EQ(a->cdsMonturas->RecordCount(), 1);
  EXPECT_EQ(a->cdsLentesOD->RecordCount(), 0);
  QTest::mouseClick(a->btnUltimo, Qt::LeftButton);
  EXPECT_EQ(a->IdGafas, segunda);
  EXPECT_EQ(a->cdsLentesOD->RecordCount(), 1);
  // A third pair left without lines goes when the optician moves away.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->btnAnadirGafas, Qt::LeftButton);
  EXPECT_EQ(a->cdsGafas->RecordCount(), 3);
  QTest::mouseClick(a->btnPrimero, Qt::LeftButton);
  EXPECT_EQ(a->cdsGafas->RecordCount(), 2);
  // The empty pair is gone from the sale's document as well, not just from the assistant's view.
  EXPECT_EQ(v->Documento().Gafas()->RecordCount(), 2);
}

// Adds lenses in stock to the basic data. With them and the setting turned on in SetUp, choosing
// the type of glasses makes the assistant look for stock lenses that fit the examination.
class AsistenteGafasStock : public AsistenteGafas {
 protected:
  void SetUp() override {
    AsistenteGafas::SetUp();
    // A fatal failure in the base SetUp leaves just that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_ANOTAR_CRISTALES_STOCK = 1");
    // The base SetUp has already started the session, so the changed setting must be read again.
    dmData->Config().Refrescar();
    // The stock is looked for in this shop, the same one that receives the units in Lente.
    IdDepositoLentes = optica;
    // 9002 holds both eyes of the examination's far powers (the right one below its minimum);
    // 9001 only the right one.
    Lente(3001, 9002, -1, 0.5, 2, 5);
    // Cylinder −0.5 and sphere 1 are the left eye's far powers; the arguments that follow are
    // stock 10 and minimum 0.
    Lente(3002, 9002, -0.5, 1, 10, 0);
    Lente(3003, 9001, -1, 0.5, 4, 0);
  }
  // Stock is not written as a figure on the product: it comes from a transfer into the shop with
  // one line of the given units. The same id serves as key of the product, the transfer and its
  // line, so ids must not be repeated between calls.
  void Lente(qint64 id, qint64 marca, double cil, double esf, int stock, int minimo) {
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, "
                  "PRD_MODELO, PRD_PVP, PRD_IVA, PRD_CRIS_CILINDRO, PRD_CRIS_ESFERA, PRD_STOCK_MINIMO) "
                  "VALUES (?, ?, 2, 20, 100, ?, 'Lente', ?, 30, 21, ?, ?, ?)",
                  {id, optica, marca, QString("L-%1").arg(id), cil, esf, minimo});
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_DESTINO) VALUES (?, CURRENT_TIMESTAMP, ?)",
                  {id, optica});
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_DESTINO) "
                  "VALUES (?, ?, ?, ?, 0)",
                  {id, id, id, stock});
  }
  // Choosing the type is what starts the search for stock lenses, and the events are handled
  // before returning so that the caller finds the lens lines in place. A question asked on the way
  // needs its answer set before the call.
  static void ElegirTipo(TfrmVentas_As_Gafas* a, const char* tipo) {
    a->show();
    a->cmbTipoGafas->setCurrentIndex(a->cmbTipoGafas->findText(tipo));
    QApplication::processEvents();
  }
  static QColor Fondo(QLineEdit* e) { return e->palette().color(QPalette::Base); }
};

TEST_F(AsistenteGafasStock, OneBrandAddsBothStockLensesWithoutAQuestion) {
  // Only 9002 fits the left eye; the right eye's brand is 9002 as well once 9001 is hidden.
  s.bd.Ejecutar("UPDATE PR_MARCAS SET MAR_OCULTO = 1 WHERE ID = 9001");
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  // The number of messages beforehand; if it is unchanged after choosing the type, nothing was
  // asked.
  const qsizetype mensajes = r.Textos().size();
  ElegirTipo(a, "Lejos");
  EXPECT_EQ(r.Textos().size(), mensajes) << r.Textos().join("|").toStdString();
  ASSERT_EQ(a->cdsLentesOD->RecordCount(), 1);
  ASSERT_EQ(a->cdsLentesOI->RecordCount(), 1);
  EXPECT_EQ(a->cdsLentesOD->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3001);
  EXPECT_EQ(a->cdsLentesOI->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3002);
  EXPECT_EQ(a->cdsLentesOD->FieldByName("VPR_CRIS_EJE")->AsInteger(), 90) << "the examination's axis";
  // Two units against a minimum of 5 give the warning colour. The left lens, with 10 units and a
  // minimum of 0, gets the normal one.
  EXPECT_EQ(Fondo(a->OD.txtEsfera), QColor(Qt::green)) << "below its minimum";
  EXPECT_EQ(Fondo(a->OI.txtEsfera), QColor(Qt::yellow));
  // A lens taken from stock is a given product, so its powers and brand are no longer open to
  // typing.
  EXPECT_FALSE(a->OD.txtEsfera->isEnabled());
  EXPECT_FALSE(a->OI.txtMarca->isEnabled());
  // Excluding a stock lens opens its panel again.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(a->OD.btnExcluir, Qt::LeftButton);
  EXPECT_EQ(a->cdsLentesOD->RecordCount(), 0);
  EXPECT_TRUE(a->OD.txtEsfera->isEnabled());
}

TEST_F(AsistenteGafasStock, SeveralBrandsAreChosenFromAndAFittingLensAlreadyThereStays) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  // A left lens typed with the examination's powers stays as it is.
  LenteTecleada(a, false, 9001);
  // Posted so that the line has its final key, by which it is recognised at the end.
  a->cdsLentesOI->Post();
  const qint64 tecleada = a->cdsLentesOI->FieldByName("ID_LINEA")->AsLargeInt();
  // Set inside the dialog's handler and checked afterwards; it stays false if no window opened.
  // The handler runs within ElegirTipo, while this variable still exists.
  bool lista = false;
  r.AlDialogo([&](QDialog* d) {
    lista = d->windowTitle() == "Asignar Lentes en Stock";
    auto* b = static_cast<TfrmBuscarFitxa*>(d);
    TClientDataSet* filas = a->cdsCristales_EnStock;
    for (int i = 0; i < filas->RecordCount(); ++i)
      if (filas->ValueAt(i, filas->FieldByName("MAR_ID")->Index()).toLongLong() == 9001) b->gridDatos->SeleccionarFila(i);
    QTest::mouseClick(b->btnAceptar, Qt::LeftButton);
    return d->result();
  });
  ElegirTipo(a, "Lejos");
  EXPECT_TRUE(lista);
  // Brands 9002 and 9001 both have a lens for the right eye, hence two rows to choose from.
  EXPECT_EQ(a->cdsCristales_EnStock->RecordCount(), 2);
  ASSERT_EQ(a->cdsLentesOD->RecordCount(), 1);
  EXPECT_EQ(a->cdsLentesOD->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3003);
  ASSERT_EQ(a->cdsLentesOI->RecordCount(), 1) << "one lens line per eye";
  // The same line as before and not a replacement with the same contents: the typed lens already
  // fitted the eye, so no stock lens took its place.
  EXPECT_EQ(a->cdsLentesOI->FieldByName("ID_LINEA")->AsLargeInt(), tecleada);
  // The typed left lens stays editable while the right one, taken from stock, is locked.
  EXPECT_TRUE(a->OI.txtEsfera->isEnabled());
  EXPECT_FALSE(a->OD.txtEsfera->isEnabled());
}

// The left eye is used because its powers, −0.5 and 1, match a single lens in stock. Lower and
// upper limits carry the same value, so the list opens already narrowed to it.
TEST_F(AsistenteGafasStock, ALensFromTheCatalogueIsSoughtByTheExaminationsPowers) {
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  QTest::mouseClick(a->OI.btnAnadir, Qt::LeftButton);
  auto* l = Abierta<TfrmProductos_Gestion>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->txtCilDesde->text().replace(',', '.').toDouble(), -0.5);
  EXPECT_EQ(l->txtCilHasta->text().replace(',', '.').toDouble(), -0.5);
  EXPECT_EQ(l->txtEsfDesde->text().replace(',', '.').toDouble(), 1);
  EXPECT_EQ(l->txtEsfHasta->text().replace(',', '.').toDouble(), 1);
  std::set<qint64> filas;
  for (int i = 0; i < l->cdsDatos->RecordCount(); ++i) filas.insert(l->cdsDatos->ValueAt(i, 0).toLongLong());
  // 3001 and 3003 have the right eye's powers and must not be listed.
  EXPECT_EQ(filas, std::set<qint64>{3002});
  l->gridResultats->SeleccionarFila(0);
  l->btnSeleccionar->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(a->cdsLentesOI->RecordCount(), 1);
  EXPECT_EQ(a->cdsLentesOI->FieldByName("VPR_PRD_ID")->AsLargeInt(), 3002);
  EXPECT_EQ(a->cdsLentesOI->FieldByName("VPR_IZQUIERDO")->AsInteger(), 1);
  EXPECT_EQ(a->cdsLentesOD->RecordCount(), 0);
  // The product's own price. Brand 9002's list would give 45 for these powers, so picking a lens
  // from the catalogue does not price it from the list.
  EXPECT_EQ(Dinero(a->cdsGafas, "GAF_PVP"), M("30"));
}

}  // namespace

namespace {

// A chosen supplement reads by its captions and its type's name; keys and cost are not shown.
TEST_F(AsistenteGafas, TheSupplementsGridShowsItsCaptionsAndTheTypesName) {
  s.bd.Ejecutar("INSERT INTO PR_CRIS_SUP_TIPOS (SUT_ID, SUT_TIPO) VALUES (5, 'Coloración')");
  // Supplement 32 was seeded without a type; it gets one here so that the grid has a name to look
  // up.
  s.bd.Ejecutar("UPDATE PR_CRIS_SUPLEMENTOS SET SUP_SUT_ID = 5 WHERE SUP_ID = 32");
  // The types were loaded with the session, before this one was inserted.
  dmData->Lookup("cdsProd_Cristales_Suplementos_Tipos")->Refresh();
  Venta();
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr);
  LenteTecleada(a, true, 9002);
  ElegirEnBusqueda(a->cdsOD_Suplementos_Marca, "SUP_ID", 32);
  QTest::mouseClick(a->OD.btnBuscarSuplemento, Qt::LeftButton);
  ASSERT_EQ(a->cdsSuplementosOD->RecordCount(), 1) << r.Textos().join("|").toStdString();
  TGridDatos* g = a->OD.gridSuplementos;
  QHeaderView* h = g->Vista()->header();
  QStringList vistos;
  for (int v = 0; v < h->count(); ++v) {
    // Goes from the position on screen to the model's column, so the captions are gathered in the
    // order they are read and hidden columns are left out.
    const int i = h->logicalIndex(v);
    if (!h->isSectionHidden(i)) vistos << h->model()->headerData(i, Qt::Horizontal).toString();
  }
  EXPECT_EQ(vistos, (QStringList{"Tipo", "Suplementos", "Importe"}));
  // The column is found by its field name. The line stores the key 5, and the cell has to show the
  // name that belongs to it.
  const QModelIndex tipo = g->Modelo()->IndiceDeFila(0, g->Columna("VSP_SUT_ID"));
  EXPECT_EQ(tipo.data().toString(), "Coloración");
}

}  // namespace
