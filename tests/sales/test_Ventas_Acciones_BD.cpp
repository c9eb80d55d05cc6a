// The sales document's own actions driven like a person on a real database: the customer and
// who is invoiced, the amount on account and the drawer, the lock, deleting, a quotation turned
// into a new sale, a deleted payment and the delivered job.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <ostream>
#include <vector>

#include "customers/Clientes.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "frame/forms/WzControles.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Cobro.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// googletest finds PrintTo by argument-dependent lookup, so the overload has to live in the
// namespace that holds QString. The two macros open that namespace when Qt is built inside one and
// expand to nothing otherwise. With it a failed comparison shows the text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Fixed keys for the rows that SetUp inserts. Some expectations spell them out as literals, such
// as "600|Ópticas Norte SL|48001" and "761|501|5|100.00|1", so changing a value here means
// changing those too.
constexpr qint64 kCliente = 501, kEmpresa = 600, kEmpleado = 9001;

// Each test gets a fresh fixture: SetUp stores the base rows and starts the session, the helpers
// add documents and payments by SQL, and TearDown closes the cards left open and puts back part of
// the global state.
class VentasAcciones : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and googletest skips the test body, but TearDown still runs,
  // so TearDown must cope with a half-built fixture.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The company is taken from what the database already holds, and every row that needs one uses
    // this key instead of a fixed number.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Account 11 is the one that Documento and Pago, and the payment case of the delete test,
    // refer to by number.
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    // The corporate customer: it carries the corporate flag and a company name of its own, which
    // is the name expected on the invoice instead of CLI_NOMBRE.
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_CC_CLIENTE_CORPORATIVO, CLI_CC_RAZON_SOCIAL, "
                  "CLI_NIF, CLI_DIRECCION, CLI_POBLACION, CLI_PROVINCIA, CLI_CP) "
                  "VALUES (?, ?, 'Empresa', 1, 'Ópticas Norte SL', 'B12345678', 'Gran Vía 1', 'Bilbao', 'Bizkaia', '48001')",
                  {kEmpresa, optica});
    // A private customer with no corporate link. The test about corporate invoicing adds the link
    // itself, so the other tests see a customer who is invoiced personally.
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_NIF, CLI_DIRECCION, CLI_POBLACION, "
                  "CLI_PROVINCIA, CLI_CP) VALUES (?, ?, 'Marta', 'Soler', '12345678Z', 'Mayor 3', 'Getxo', 'Bizkaia', '48990')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area to go into, the cards are looked for among the application's top-level
    // widgets, both in TearDown and in the tests that search for a second window.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    RegistrarVentanasVentas();
  }
  // The order matters: cards are closed first, then really destroyed, and only then are the
  // records of open cards emptied and the globals restored.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletions are handled by a running event loop, and a plain processEvents call from
    // a test does not carry them out. Sending them explicitly destroys the closed cards before the
    // next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    // Some tests replace this provider with a narrower one. It is a global, so without the reset
    // the following tests would open their cards with those reduced rights.
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // A stored sale (venta 1) or quotation (venta 0) of the customer for 100.
  void Documento(qint64 id, int venta) {
    // VTA_PRESUPUESTO is written as 1 - venta, so exactly one of the two flags is set: venta 1
    // stores 1 and 0, venta 0 stores 0 and 1. venta must therefore be 0 or 1.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_FECHA, VTA_CLI_ID, "
                  "VTA_CONCEPTO, VTA_IMPORTE_TOTAL, VTA_A_CTA_CUE_ID) VALUES (?, ?, 4, ?, ?, CURRENT_DATE, ?, 'Gafas', 100, 11)",
                  {id, optica, venta, 1 - venta, kCliente});
    // One product line of 100 backs the total of the document. Its key is derived from the
    // document's, 710 giving 7101, so several documents in one test do not collide.
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_PVP, VPR_IMPORTE_TOTAL) "
                  "VALUES (?, ?, ?, 'Montura', 100, 100)", {id * 10 + 1, optica, id});
  }
  // Stores a payment straight in the table. The tests call it before opening the sale, so the card
  // finds the payment when it loads.
  void Pago(qint64 id, qint64 venta, int importe) {
    s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) "
                  "VALUES (?, ?, ?, 11, CURRENT_DATE, ?)", {id, optica, venta, importe});
  }
  // Opens the stored document through the same registry the program uses. The result is null when
  // no card opens or when it is of another class, which is why callers assert on it before going
  // on. No change callback is passed; a test that needs one calls AbrirFicha itself.
  TfrmVentas* AbrirPorClave(qint64 id) {
    return qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, id, {}, {}, nullptr}));
  }
  // nombre must be the object name of a line edit that exists on the card, since the result of the
  // search is used directly.
  static QString Texto(TfrmVentas* f, const char* nombre) { return f->findChild<QLineEdit*>(nombre)->text(); }

  // Members are destroyed in reverse order, so the session outlives the responder declared after
  // it.
  TSesionPrueba s;
  // Answers the questions the cards ask, with the replies queued by Respuestas, and keeps the
  // texts shown so that tests can check the last one or count them.
  TRespondedorPrueba r;
  qint64 optica = 0;
};

// "Ver Cliente" opens the sale's customer card and leaves the sale as it was; another customer
// is chosen from the code box.
TEST_F(VentasAcciones, VerClienteOpensTheCustomersCardAndOnlyTheCodeBoxPicksAnother) {
  // Only this test opens a real customer card, so the customer windows are registered here and not
  // in SetUp.
  RegistrarVentanasClientes();
  int elecciones = 0;
  // Stands in for the customer picker. It answers at once with the corporate customer, so a wrong
  // call from the button would show both in the counter and in the sale's customer.
  Servicios().Clientes.ElegirCliente = [&](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    ++elecciones;
    alElegir(kEmpresa, QString());
  };
  Documento(710, 1);
  TfrmVentas* f = AbrirPorClave(710);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Control<QToolButton>(f, "btnCliente")->isEnabled());
  EXPECT_EQ(Control<QToolButton>(f, "btnCliente")->toolTip(), "Ver Cliente");
  QTest::mouseClick(Control<QToolButton>(f, "btnCliente"), Qt::LeftButton);
  EXPECT_EQ(elecciones, 0) << "looking is not choosing";
  TfrmClientes* c = nullptr;
  // The card opens on its own and is not returned by the click, so it is searched for by class.
  // Only a visible one counts.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes*>(w); x && x->isVisible()) c = x;
  ASSERT_NE(c, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(c->Clave(), kCliente);
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_CLI_ID")->AsLargeInt(), kCliente);
  // The customer card is closed and destroyed before the sale is used again, so the double click
  // below meets only the sale.
  c->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QTest::mouseDClick(Control<TWzEditAvancat>(f, "txtCliente"), Qt::LeftButton);
  EXPECT_EQ(elecciones, 1);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_CLI_ID")->AsLargeInt(), kEmpresa);
}

TEST_F(VentasAcciones, ACustomerOfACorporateCustomerIsInvoicedToItAndNoFacturarChangesNothing) {
  // The link has to be in the database before the customer is chosen, because choosing is what
  // fills in the invoicing data.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = ? WHERE ID = ?", {kEmpresa, kCliente});
  Servicios().Clientes.ElegirCliente = [](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    alElegir(kCliente, QString());
  };
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  QTest::mouseDClick(Control<TWzEditAvancat>(f, "txtCliente"), Qt::LeftButton);
  EXPECT_TRUE(Control<QRadioButton>(f, "chkFacturar_ClienteCorporativo")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(f, "chkFacturar_Personal")->isChecked());
  EXPECT_EQ(Texto(f, "txtVTA_FAC_NOMBRE"), QString("Ópticas Norte SL"));
  EXPECT_EQ(Texto(f, "txtVTA_FAC_NIF"), "B12345678");
  EXPECT_EQ(Texto(f, "txtVTA_FAC_POBLACION"), "Bilbao");
  EXPECT_FALSE(f->findChild<QLineEdit*>("txtVTA_FAC_NOMBRE")->isEnabled()) << "the corporate data are not typed over";
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const qint64 id = f->Clave();
  ASSERT_GT(id, 0);
  // In SQL a concatenation with a NULL part is NULL, so this single comparison also proves that
  // none of the three columns was left empty.
  EXPECT_EQ(Valor("SELECT VTA_FAC_CC_ID || '|' || VTA_FAC_NOMBRE || '|' || VTA_FAC_CP FROM VT_VENTAS WHERE ID = ?", {id})
                .toString(),
            QString("600|Ópticas Norte SL|48001"));

  // "No Facturar" leaves the data and the edits as they are.
  QTest::mouseClick(Control<QRadioButton>(f, "chkFacturar_NoFacturar"), Qt::LeftButton);
  EXPECT_TRUE(Control<QRadioButton>(f, "chkFacturar_NoFacturar")->isChecked());
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(Texto(f, "txtVTA_FAC_NOMBRE"), QString("Ópticas Norte SL"));
  EXPECT_FALSE(f->findChild<QLineEdit*>("txtVTA_FAC_NOMBRE")->isEnabled());

  // Personal invoicing copies the customer's own data.
  QTest::mouseClick(Control<QRadioButton>(f, "chkFacturar_Personal"), Qt::LeftButton);
  EXPECT_EQ(Texto(f, "txtVTA_FAC_NOMBRE"), "Marta Soler");
  EXPECT_TRUE(f->findChild<QLineEdit*>("txtVTA_FAC_NOMBRE")->isEnabled());
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // Personal invoicing drops the corporate link. COALESCE turns the NULL into 0, since a NULL
  // would wipe out the whole concatenated text.
  EXPECT_EQ(Valor("SELECT COALESCE(VTA_FAC_CC_ID, 0) || '|' || VTA_FAC_NOMBRE || '|' || VTA_FAC_NIF FROM VT_VENTAS "
                  "WHERE ID = ?", {id}).toString(),
            "0|Marta Soler|12345678Z");
}

TEST_F(VentasAcciones, APositiveAmountOnAccountOpensTheDrawerOncePerChange) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_ABRIR_CAJA_AL_A_CTA = 1");
  // The setting is changed after the session has started, so the configuration held in memory must
  // be read again for the card to see it.
  dmData->Config().Refrescar();
  int cajon = 0;
  Servicios().Marco.AbrirCajon = [&] { ++cajon; };
  Documento(700, 0);  // a quotation: an amount on account makes it a sale
  TfrmVentas* f = AbrirPorClave(700);
  ASSERT_NE(f, nullptr);
  // cajon is the running total expected after the step, not the openings of that step alone.
  struct Paso {
    const char* texto;
    int cajon;
  };
  // The drawer opens for 20 (1), stays shut for 0 and for -5, opens for 30 (2), ignores the same
  // 30 typed again, and opens for 45 (3). Only a changed and positive amount counts.
  for (const Paso& p : std::vector<Paso>{{"20", 1}, {"0", 1}, {"-5", 1}, {"30", 2}, {"30", 2}, {"45", 3}}) {
    Teclear(Control<TWzEditAvancat>(f, "txtACuenta"), p.texto);
    EXPECT_EQ(cajon, p.cajon) << p.texto;
  }
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_VENTA")->AsInteger(), 1);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_PRESUPUESTO")->AsInteger(), 0);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // The last amount typed, 45, is the one stored, and the former quotation is now recorded as a
  // sale.
  EXPECT_EQ(Valor("SELECT VTA_VENTA || '|' || CAST(VTA_A_CTA_IMPORTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = 700")
                .toString(), "1|45.00");
}

TEST_F(VentasAcciones, TheLockNeedsTheModifyRightAndSavesPendingEditsThroughTheirQuestion) {
  Documento(700, 1);
  TfrmVentas* f = AbrirPorClave(700);
  ASSERT_NE(f, nullptr);
  Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Gafas de sol");
  // Refusing the save of the pending edit stops the lock: nothing is written.
  r.Respuestas({Respuesta::No});
  // The pending edit brings up the save question before the lock question. Since it is the last
  // text recorded, the refusal is seen to stop the action before the lock is even asked about.
  QTest::mouseClick(Control<QToolButton>(f, "btnCerrarVenta"), Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea guardar los cambios ?");
  EXPECT_EQ(Valor("SELECT VTA_CERRADA || '|' || VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 700").toString(), "0|Gafas");
  // Saved, then locked: both reach the database and the card can no longer be changed.
  r.Respuestas({Respuesta::Si, Respuesta::Si});
  QTest::mouseClick(Control<QToolButton>(f, "btnCerrarVenta"), Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea bloquear esta Venta ?");
  EXPECT_EQ(Valor("SELECT VTA_CERRADA || '|' || VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 700").toString(), "1|Gafas de sol");
  EXPECT_FALSE(f->Derechos.Modificar);
  f->CerrarConfirmando(false, false);

  // Without the modify right neither a locked nor an open sale can be toggled.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA) VALUES (701, ?, 4, 1, CURRENT_DATE)",
                {optica});
  // The second value is the modify right, the only one withheld. The sale opened above is closed
  // first, so 700 is opened anew under these rights.
  ProveedorDerechosFicha() = [] { return TDerechos{true, false, true, true, true, true}; };
  for (qint64 id : {700, 701}) {
    TfrmVentas* g = AbrirPorClave(id);
    ASSERT_NE(g, nullptr);
    // The count is taken before the click because earlier messages stay in the list; an equal
    // count afterwards means that no question appeared.
    const int mensajes = int(r.Textos().size());
    QTest::mouseClick(Control<QToolButton>(g, "btnCerrarVenta"), Qt::LeftButton);
    EXPECT_FALSE(Control<QToolButton>(g, "btnCerrarVenta")->isEnabled()) << id;
    EXPECT_EQ(int(r.Textos().size()), mensajes) << id;
    g->CerrarConfirmando(false, false);
  }
  // The inner query sorts by key, so the first value belongs to 700, still locked, and the second
  // to 701, still open.
  EXPECT_EQ(Valor("SELECT LIST(VTA_CERRADA, ',') FROM (SELECT VTA_CERRADA FROM VT_VENTAS ORDER BY ID)").toString(), "1,0");
}

TEST_F(VentasAcciones, LockedInvoicedAndPaidSalesAreNotDeletedAPlainOneIs) {
  struct Caso {
    qint64 id;
    const char* preparar;  // %1 = the sale
    QString aviso;         // empty: deleted after the question
  };
  // Each refused sale has a single obstacle, so each warning is tied to its own cause: locked,
  // invoiced, with a payment, or with an amount on account. The last case has none and must be
  // deleted.
  const std::vector<Caso> casos{
      {710, "UPDATE VT_VENTAS SET VTA_CERRADA = 1 WHERE ID = %1",
       "La Venta está Cerrada, debe abrirla antes de poder eliminarla"},
      {711, "UPDATE VT_VENTAS SET VTA_FAC_NUMERO = 'F-1' WHERE ID = %1", "Esta Venta está Facturada, puede Anularla"},
      {712, "INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (%1, %1, 11, CURRENT_DATE, 5)",
       "Esta Venta tiene Cobros o un importe A Cuenta, puede Anularla"},
      {713, "UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 10 WHERE ID = %1",
       "Esta Venta tiene Cobros o un importe A Cuenta, puede Anularla"},
      {714, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id);
    Documento(c.id, 1);
    // An empty preparation is skipped. QString::arg replaces every occurrence of %1, so case 712
    // uses the sale's number both as the payment's key and as its sale.
    if (*c.preparar) s.bd.Ejecutar(QString(c.preparar).arg(c.id));
    // A successful deletion closes the card and may destroy it. The QPointer then becomes null,
    // where a plain pointer would be left dangling for the visibility check.
    QPointer<TfrmVentas> f = AbrirPorClave(c.id);
    ASSERT_NE(f, nullptr);
    // Only the deletable sale gets an answer queued, because the refused ones are expected to show
    // a warning and not the question.
    if (c.aviso.isEmpty()) r.Respuestas({Respuesta::Si});
    QTest::keyClick(f, Qt::Key_F4);
    QApplication::processEvents();
    if (c.aviso.isEmpty()) {
      EXPECT_EQ(r.Textos().last(), "¿ Está seguro que desea Eliminar la Venta seleccionada ?");
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {c.id}).toInt(), 0);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {c.id}).toInt(), 0);
      EXPECT_TRUE(!f || !f->isVisible());
    } else {
      // Only the beginning of the warning is compared, so the message may go on after it.
      EXPECT_TRUE(r.Textos().last().startsWith(c.aviso)) << r.Textos().last().toStdString();
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {c.id}).toInt(), 1);
      f->CerrarConfirmando(false, false);
    }
  }
}

TEST_F(VentasAcciones, PasarAVentaOpensTheNewSaleAndClosesTheQuotation) {
  Documento(720, 0);
  int avisos = 0;
  // AbrirFicha is called directly to pass the callback that counts change notices. The QPointer is
  // needed because the conversion closes this card.
  QPointer<TfrmVentas> f =
      qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, 720, [&] { ++avisos; }, {}, nullptr}));
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Control<QToolButton>(f, "btnPasarAVenta")->isVisible());
  // Refused: nothing is made.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(Control<QToolButton>(f, "btnPasarAVenta"), Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Está seguro que desea pasar este Presupuesto a Venta ?");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), 1);
  EXPECT_TRUE(f->isVisible());

  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(Control<QToolButton>(f, "btnPasarAVenta"), Qt::LeftButton);
  QApplication::processEvents();
  // The table held only 720 until now, so any other row is the sale just made.
  const qint64 nueva = Valor("SELECT ID FROM VT_VENTAS WHERE ID <> 720").toLongLong();
  ASSERT_GT(nueva, 0);
  EXPECT_TRUE(!f || !f->isVisible()) << "the quotation's window is closed";
  TfrmVentas* venta = nullptr;
  // Comparing with f leaves out the quotation's own card; when that card has been destroyed, f is
  // null and matches nothing.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TfrmVentas*>(w); v && v->isVisible() && v != f) venta = v;
  ASSERT_NE(venta, nullptr);
  EXPECT_EQ(venta->Clave(), nueva);
  EXPECT_EQ(Control<QLabel>(venta, "lblTipo")->text(), "Documento de Venta");
  // The count covers both clicks, so the refused attempt gave no notice and the accepted one gave
  // exactly one.
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(Valor("SELECT VTA_VENTA || '|' || VTA_PRESUPUESTO FROM VT_VENTAS WHERE ID = ?", {nueva}).toString(), "1|0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {nueva}).toInt(), 1);
}

TEST_F(VentasAcciones, ADeletedPaymentReachesTheDatabaseAndTheTotalsFollow) {
  Documento(730, 1);
  Pago(731, 730, 30);
  Pago(732, 730, 20);
  TfrmVentas* f = AbrirPorClave(730);
  ASSERT_NE(f, nullptr);
  // 100 less the payments of 30 and 20 leaves 50. The text is built with the default locale so
  // that the decimal separator agrees with the card's.
  EXPECT_EQ(Control<QLineEdit>(f, "txtImportePendiente")->text(), QLocale().toString(50.0, 'f', 2) + " €");
  ASSERT_TRUE(Control<QToolButton>(f, "btnCobro_Eliminar")->isEnabled());
  TGridDatos* g = Control<TGridDatos>(f, "gridPagosVenta");
  // The delete button works on the selected payment, so the first row is selected, whichever it
  // is.
  g->Vista()->setCurrentIndex(g->Modelo()->index(0, g->Columna("VPA_IMPORTE")));
  QApplication::processEvents();
  // The test does not assume how the payments are sorted: the key is read from the current record
  // and decides which amounts are expected below.
  const qint64 pago = Control<TClientDataSet>(f, "cdsCobros")->FieldByName("ID")->AsLargeInt();
  // "No" keeps it.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(Control<QToolButton>(f, "btnCobro_Eliminar"), Qt::LeftButton);
  ASSERT_FALSE(r.Textos().isEmpty());
  EXPECT_EQ(r.Textos().last(), "¿ Está seguro que desea eliminar este Cobro ?");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE VPA_VTA_ID = 730").toInt(), 2);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(Control<QToolButton>(f, "btnCobro_Eliminar"), Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE ID = ?", {pago}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE VPA_VTA_ID = 730").toInt(), 1);
  // Deleting 731 removes the 30, so 20 stays paid and 80 is pending; deleting 732 leaves 30 paid
  // and 70 pending.
  const int queda = pago == 731 ? 20 : 30;
  EXPECT_EQ(Control<TClientDataSet>(f, "cdsCobros")->RecordCount(), 1);
  EXPECT_EQ(Control<QLineEdit>(f, "txtImportePendiente")->text(), QLocale().toString(double(100 - queda), 'f', 2) + " €");
  // The save button is never pressed in this test, so the deletion itself must bring the stored
  // pending amount up to date.
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_PENDIENTE AS INTEGER) FROM VT_VENTAS WHERE ID = 730").toInt(), 100 - queda);
}

TEST_F(VentasAcciones, TheDeliveredMarkOfALockedSaleWritesOnlyItsDate) {
  Documento(740, 1);
  // The sale is locked before its card opens, so the card starts without the modify right and the
  // delivery mark has to work in spite of that.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CERRADA = 1 WHERE ID = 740");
  TfrmVentas* f = AbrirPorClave(740);
  ASSERT_NE(f, nullptr);
  ASSERT_FALSE(f->Derechos.Modificar);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(Control<QToolButton>(f, "btnEntregar"), Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea anotar el Encargo como Entregado ?");
  EXPECT_EQ(Valor("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = 740").toDate(), QDate::currentDate());
  // The lock and the concept are read back to show that the delivery date was written without
  // reopening or altering the sale.
  EXPECT_EQ(Valor("SELECT VTA_CERRADA || '|' || VTA_CONCEPTO FROM VT_VENTAS WHERE ID = 740").toString(), "1|Gafas");
  EXPECT_FALSE(f->Derechos.Modificar) << "the right granted for the moment is not kept";
  f->CerrarConfirmando(false, false);

  // A user without the modify right is not asked and nothing is written.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_ENCARGO_FECHA_ENTREGA = NULL WHERE ID = 740");
  ProveedorDerechosFicha() = [] { return TDerechos{true, false, true, true, true, true}; };
  TfrmVentas* g = AbrirPorClave(740);
  ASSERT_NE(g, nullptr);
  const int mensajes = int(r.Textos().size());
  QTest::mouseClick(Control<QToolButton>(g, "btnEntregar"), Qt::LeftButton);
  EXPECT_EQ(int(r.Textos().size()), mensajes);
  EXPECT_TRUE(Valor("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = 740").isNull());
}

TEST_F(VentasAcciones, TheDiscountButtonTakesTheWantedFinalAmount) {
  Documento(750, 1);
  TfrmVentas* f = AbrirPorClave(750);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Control<QToolButton>(f, "btnDto")->isEnabled());
  QString preset;
  // The click on the button does not return while the dialog is open, so the code that fills it in
  // is handed over beforehand. It keeps the preset amount for a later check and returns the result
  // that the Return key gave the dialog.
  r.AlDialogo([&](QDialog* d) {
    auto* e = d->findChild<QLineEdit*>("txtImporteDeseado");
    preset = e->text();
    // Selecting the preset makes the typed 85 replace it instead of being added to it.
    e->selectAll();
    QTest::keyClicks(e, "85");
    QTest::keyClick(e, Qt::Key_Return);
    return d->result();
  });
  QTest::mouseClick(Control<QToolButton>(f, "btnDto"), Qt::LeftButton);
  EXPECT_EQ(preset, "100,00") << "the lines' total";
  // The dialog takes the final amount and the sale stores the difference: 100 less 85 gives a
  // discount of 15.
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_DTO")->AsMoney(), Money(15));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT CAST(VTA_DTO AS NUMERIC(15,4)) || '|' || CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_VENTAS "
                  "WHERE ID = 750").toString(), "15.0000|85.00");
}

TEST_F(VentasAcciones, PromotionVouchersAreOfferedOnSalesWithACustomerOnly) {
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_PER_PORCENTAJE_VENTA) VALUES (5, 'Vuelve', 10)");
  std::vector<QString> llamadas;
  // Records each request as one text, sale, customer, promotion, amount and print flag, so that
  // one comparison checks all the arguments. A true flag is written as 1.
  Servicios().Marketing.CrearPromocionVenta = [&](qint64 venta, qint64 cliente, qint64 promocion, const QDate&,
                                                  const QVariant& importe, bool imprimir) {
    llamadas.push_back(QString("%1|%2|%3|%4|%5").arg(venta).arg(cliente).arg(promocion)
                           .arg(importe.value<Money>().ToString()).arg(imprimir));
  };
  Documento(760, 0);
  Documento(761, 1);
  Documento(762, 1);
  // Documento stores a customer in every document, so this one is taken away to get a sale without
  // one.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CLI_ID = NULL WHERE ID = 762");
  struct Caso {
    qint64 id;
    QString aviso;
  };
  // 760 and 761 both have an empty warning for different reasons: the quotation is told apart by
  // its key and leaves the loop early, while 761 must really create the voucher.
  for (const Caso& c : std::vector<Caso>{{760, ""},
                                        {762, "No se pueden hacer Promociones sobre Ventas Directas"},
                                        {761, ""}}) {
    SCOPED_TRACE(c.id);
    TfrmVentas* f = AbrirPorClave(c.id);
    ASSERT_NE(f, nullptr);
    if (c.id == 760) {
      // A quotation does not offer the item at all.
      EXPECT_FALSE(Control<QAction>(f, "mniPromocion")->isVisible());
      f->CerrarConfirmando(false, false);
      continue;
    }
    ASSERT_TRUE(Control<QAction>(f, "mniPromocion")->isEnabled());
    ASSERT_ALCANZABLE(Control<QAction>(f, "mniPromocion"));
    const size_t antes = llamadas.size();
    Control<QAction>(f, "mniPromocion")->trigger();
    if (c.aviso.isEmpty()) {
      ASSERT_EQ(llamadas.size(), antes + 1);
      // Sale 761, customer 501, promotion 5, the full 100.00 and printing requested.
      EXPECT_EQ(llamadas.back(), "761|501|5|100.00|1");
    } else {
      EXPECT_EQ(r.Textos().last(), c.aviso);
      EXPECT_EQ(llamadas.size(), antes);
    }
    f->CerrarConfirmando(false, false);
  }
}

TEST_F(VentasAcciones, TheCodeBoxOpensThePickerByDoubleClickOrEnterWhileEmpty) {
  int picker = 0;
  Servicios().Clientes.ElegirCliente = [&](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    ++picker;
    alElegir(kCliente, QString());
  };
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  // Key handling depends on focus, and a widget only gets the focus while its window is the active
  // one.
  QApplication::setActiveWindow(f);
  Control<TWzEditAvancat>(f, "txtCliente")->setFocus();
  // The new sale has no customer yet, so the box is empty and Enter opens the picker, which fills
  // in the name.
  QTest::keyClick(Control<TWzEditAvancat>(f, "txtCliente"), Qt::Key_Return);
  EXPECT_EQ(picker, 1);
  EXPECT_EQ(Control<QLineEdit>(f, "txtCliente_Nombre")->text(), "Marta Soler");
  // With a customer in the box Enter does nothing; a double click always asks.
  QTest::keyClick(Control<TWzEditAvancat>(f, "txtCliente"), Qt::Key_Return);
  EXPECT_EQ(picker, 1);
  QTest::mouseDClick(Control<TWzEditAvancat>(f, "txtCliente"), Qt::LeftButton);
  EXPECT_EQ(picker, 2);
}

TEST_F(VentasAcciones, ANewPaymentOpensWithTheDocumentsOwnRightsAndItsSaveUpdatesTheSale) {
  Documento(780, 1);
  // The invoice name is stored because the concept proposed for the payment includes it.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_FAC_NOMBRE = 'Marta Soler' WHERE ID = 780");
  Pago(781, 780, 30);
  // The user may not delete: the payment card is not given more.
  ProveedorDerechosFicha() = [] { return TDerechos{true, true, true, false, true, true}; };
  TfrmVentas* f = AbrirPorClave(780);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Control<QToolButton>(f, "btnCobro_Nuevo")->isEnabled());
  QTest::mouseClick(Control<QToolButton>(f, "btnCobro_Nuevo"), Qt::LeftButton);
  TfrmVentas_Cobro* c = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* k = qobject_cast<TfrmVentas_Cobro*>(w); k && k->isVisible()) c = k;
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->Derechos.Eliminar);
  EXPECT_TRUE(c->Derechos.Alta);
  EXPECT_EQ(c->txtConcepto->text(), QString("Cobro de Venta nº 780 (Marta Soler)"));
  // 100 less the 30 already paid.
  EXPECT_EQ(c->cdsDatos->FieldByName("VPA_IMPORTE")->AsMoney(), Money(70)) << "the pending amount";
  // A part payment, different from the 70 proposed, makes the new total depend on what was typed:
  // 30 and 50 paid leave 20 pending.
  Teclear(c->txtImporte, "50");
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE VPA_VTA_ID = 780").toInt(), 2);
  EXPECT_EQ(Control<TClientDataSet>(f, "cdsCobros")->RecordCount(), 2) << "the sale's payments follow";
  EXPECT_EQ(Control<QLineEdit>(f, "txtImportePendiente")->text(), QLocale().toString(20.0, 'f', 2) + " €");
  // Saving the payment changes the sale's pending amount. With no changes left on the card and 20
  // in the table, the sale is seen to have been saved without its own button being pressed.
  EXPECT_FALSE(f->HayCambios()) << "the sale saved after the payment";
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_PENDIENTE AS INTEGER) FROM VT_VENTAS WHERE ID = 780").toInt(), 20);
}

}  // namespace
