// The sales document driven like a person on a real database: every way a new document is
// opened, the type dialog cancelled, the state panel of stored documents, the amount on
// account without an account, one save with its nested rows (or none of them), the delete,
// and the customer display cleared at every close request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSplitter>
#include <iostream>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Rutinas.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/forms/WzControles.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Factura.h"
#include "sales/Ventas.h"
#include "tests/sales/VentanaVentaPrueba.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "sales/core/Servicios.h"

// Seeds rows by SQL, opens sales documents through the sale services, the window registry or the
// window class, drives them with synthetic clicks and keys, and checks the outcome on the widgets,
// in the datasets and in the stored tables. A base fixture holds the database session, the dialog
// responder and the shop's key; one derived fixture adds nested rows, another a small catalogue of
// products and vouchers. Answers to questions and modal dialogs are queued on the responder before
// the action that raises them, because that action does not return until they are answered.
// Settings and rights are process-wide, so tests set them before opening a window and teardown
// restores part of them.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// PrintTo has to stay in the namespace QString belongs to: GoogleTest finds it by
// argument-dependent lookup, and without it a failed comparison would not print the string as
// quoted text.
QT_END_NAMESPACE

namespace {

// Fixed keys let the SQL and the expectations name the seeded customer without reading it back.
// VentasLineas adds a second customer, 502, so this value must stay different from it.
constexpr qint64 kCliente = 501;
// Also assigned to the global IdEmpleado in SetUp, which is why a saved document is expected to
// carry it in VTA_EPL_ID.
constexpr qint64 kEmpleado = 9001;

// GoogleTest builds a new fixture object for each test, so the session and the responder's log
// start afresh. Inside this unnamed namespace the class name hides the global namespace Ventas,
// which is why the tests write ::Ventas::Servicios() with the leading colons.
class Ventas : public ::testing::Test {
 protected:
  // The base rows go in before the session is started, and the windows are registered last. A
  // failed ASSERT returns from this function alone, so a derived SetUp has to check for it before
  // going on.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The shop is the lowest company key already present in the database; the seeded rows and the
    // expectations take it from here instead of assuming a number.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Till 11 is the account a new document is expected to take in VTA_A_CTA_CUE_ID. A test that
    // changes this row afterwards must refresh the cdsCuentas lookup, or the windows go on with
    // the old list.
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area the cards open as top-level windows. Abiertas, TearDown and the lookups in
    // the tests search QApplication::topLevelWidgets and depend on that.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    RegistrarVentanasVentas();
  }
  // Closes whatever cards a test left open, including after an ASSERT that ended it early, then
  // puts shared globals back so that the next test does not inherit them. The windows go first,
  // while the session they work on still exists.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // A deferred deletion waits for control to return to an event loop, which does not happen in a
    // test body. Sending those events by hand destroys the closed windows here and not in the
    // middle of a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    // The padlock test replaces this global provider with restricted rights; full rights are
    // restored here even if that test stopped halfway.
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // toInt turns a null or invalid value into 0, so a zero means either that nothing matched or
  // that there was no value to read.
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }
  // Visibility is checked because a closed window stays among the top-level widgets until its
  // deferred deletion has been delivered.
  static int Abiertas() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmVentas*>(w) && w->isVisible()) ++n;
    return n;
  }
  // Replaces the content of an editor the way a user would. The tests read the dataset or press
  // save straight afterwards, so the value has to have left the editor by the time this returns.
  static void Teclear(QWidget* w, const QString& texto) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    // Selecting everything makes the first key replace the old text. Without it, typing in
    // txtConcepto would add to the automatic concept, such as "Venta de Otros Productos".
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : texto) {  // key by key, accented letters too
      // QTest::keyClick with a char covers ASCII. The 'ó' of "Reparación" is U+00F3, 243, so it
      // takes the other branch: an event with an unknown key code whose text carries the letter.
      if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Tab moves the focus on, so the editor goes through the same leave handling as with a user;
    // the events posted by that are processed before returning.
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // The type dialog answered by a click on one of its buttons.
  void ElegirTipo(const char* boton) {
    // Must be called before the action that opens the dialog. The click closes the dialog, whose
    // own result is then handed back. The name has to be that of a QPushButton in the dialog,
    // since the pointer found is used as it comes.
    r.AlDialogo([boton](QDialog* d) {
      QTest::mouseClick(d->findChild<QPushButton*>(boton), Qt::LeftButton);
      return d->result();
    });
  }
  // Goes through the registry by class name, so it depends on the registration done in SetUp. The
  // cast gives null when no window was opened, and callers test for that.
  TfrmVentas* AbrirPorClave(qint64 id) { return qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, id, {}, {}, nullptr})); }
  // A stored document with one line per entry of `lineas` (keys id*10 + 1...).
  void Documento(qint64 id, int tipo, int venta, int presupuesto, int anulada, int lineas) {
    // The amounts are fixed at 100 for the document and 50 for a line, whatever the number of
    // lines, so they need not add up. Callers set either venta or presupuesto to 1, not both. Line
    // keys leave room for nine lines: a tenth line of document 400 would be 4010, inside the range
    // of document 401.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                  "VTA_CLI_ID, VTA_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?, CURRENT_DATE, ?, 100)",
                  {id, optica, tipo, venta, presupuesto, anulada, kCliente});
    for (int i = 1; i <= lineas; ++i)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_IMPORTE_TOTAL) "
                    "VALUES (?, ?, ?, 'Línea', 50)",
                    {id * 10 + i, optica, id});
  }
  void Factura(qint64 fac, const QString& numero, const QDate& fecha, const QList<qint64>& lineas) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO) VALUES (?, ?, ?, ?)",
                  {fac, optica, QDateTime(fecha, QTime(0, 0)), numero});
    int n = 0;
    for (qint64 l : lineas)
      s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (?, ?, ?, 50)",
                    {fac * 10 + ++n, fac, l});
  }

  // Members are destroyed in reverse order, so the responder goes before the session.
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

// Every way a new document is opened: what it holds on screen and, once saved, in the table.
TEST_F(Ventas, EachCallerOpensItsDocumentAndTheSaveKeepsIt) {
  // Under the value 0, the sale made from an optometry opens as a quotation, which the table below
  // expects. The row is changed by plain SQL, so the loaded configuration has to be read again to
  // notice it.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = 0");
  dmData->Config().Refrescar();
  const auto& sv = ::Ventas::Servicios();
  ASSERT_TRUE(sv.CreateVenta && sv.CreatePresupuesto) << "the main window's sale actions and the customer's buttons follow them";
  ASSERT_TRUE(HayFicha("TfrmVentas"));
  // One row per way in. A null QVariant stands for a column expected to be NULL. When generica and
  // optico are both 0, the third option, chkDetallada, is the one expected to be checked.
  struct Caso {
    const char* camino;
    std::function<QWidget*()> abrir;
    const char* botonTipo;  // answer to the type dialog, or none
    int tipo;
    QVariant cliente, optometria, queratometria;
    int presupuesto;
    QString concepto, estado;
    int generica, optico;
    bool entregada;
    TAsistenteVenta asistente;
  };
  // Null keys are compared as -1 further down, because toLongLong would give 0 for NULL and hide
  // the difference between no key and a key of 0.
  const QVariant nada;
  // In the service calls a type of -1 brings up the type dialog, and -1 for the customer, the
  // optometry or the keratometry means none. Keys 7001 and 7002 are not inserted by this test:
  // what is checked is that they travel unchanged into VTA_OPT_ID and VTA_QUE_ID.
  const std::vector<Caso> casos = {
      {"actVentas_Venta", [&] { return sv.CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1); }, nullptr, 4, nada, nada, nada,
       0, "Venta de Otros Productos", "Pendiente de Facturar", 0, 0, false, {}},
      {"actVentas_VentaDirecta", [&] { return sv.CreateVenta(nullptr, 6, -1, {}, nullptr, -1, -1); }, nullptr, 6, nada, nada,
       nada, 0, "Venta Directa", "Venta Directa", 0, 0, true, {}},
      {"actVentas_Gafas", [&] { return sv.CreateVenta(nullptr, 1, -1, {}, nullptr, -1, -1); }, nullptr, 1, nada, nada, nada, 0,
       "Venta de Gafas", "Pendiente de Facturar", 1, 0, false, {TAsistenteVenta::Gafas, -1}},
      {"actVentas_Lentillas", [&] { return sv.CreateVenta(nullptr, 2, -1, {}, nullptr, -1, -1); }, nullptr, 2, nada, nada,
       nada, 0, "Venta de Lentillas", "Pendiente de Facturar", 1, 0, false, {TAsistenteVenta::Lentillas, -1}},
      {"quotation list Alta", [&] { return sv.CreatePresupuesto(nullptr, 4, -1, {}, nullptr, -1, -1); }, nullptr, 4, nada,
       nada, nada, 1, "Venta de Otros Productos", "Presupuesto", 0, 0, false, {}},
      {"customer card, new sale", [&] { return sv.CreateVenta(nullptr, -1, kCliente, {}, nullptr, -1, -1); }, "btnOtros", 4,
       kCliente, nada, nada, 0, "Venta de Otros Productos", "Pendiente de Facturar", 0, 0, false, {}},
      {"customer card, new quotation", [&] { return sv.CreatePresupuesto(nullptr, -1, kCliente, {}, nullptr, -1, -1); },
       "btnLentillas", 2, kCliente, nada, nada, 1, "Venta de Lentillas", "Presupuesto", 1, 0, false,
       {TAsistenteVenta::Lentillas, -1}},
      {"optometry, make a sale", [&] { return AbrirVentaGafas(nullptr, kCliente, 7001, {}, {}); }, nullptr, 1, kCliente, 7001,
       nada, 1, "Venta de Gafas", "Presupuesto", 1, 0, false, {TAsistenteVenta::Gafas, -1}},
      {"keratometry, make a sale", [&] { return sv.CreatePresupuesto(nullptr, 2, kCliente, {}, nullptr, -1, 7002); }, nullptr,
       2, kCliente, nada, 7002, 1, "Venta de Lentillas", "Presupuesto", 1, 0, false, {TAsistenteVenta::Lentillas, -1}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.camino);
    // The answer is queued first, since the opening call stays inside the modal dialog until it is
    // closed.
    if (c.botonTipo) ElegirTipo(c.botonTipo);
    auto* f = qobject_cast<TfrmVentas*>(c.abrir());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Control<TWzEditAvancat>(f, "txtConcepto")->text(), c.concepto);
    EXPECT_EQ(Control<QLabel>(f, "panelMissatges")->text(), c.estado);
    EXPECT_EQ(Control<QLabel>(f, "lblTipo")->text(), c.presupuesto ? "Hoja de Presupuesto" : "Documento de Venta");
    EXPECT_EQ(Control<QRadioButton>(f, "chkGenerica")->isChecked(), c.generica == 1);
    EXPECT_EQ(Control<QRadioButton>(f, "chkDetallada")->isChecked(), c.generica == 0 && c.optico == 0);
    // A direct sale has no customer to choose: its own caption takes the place of the name box and
    // the customer button is disabled.
    const bool directa = c.tipo == 6;
    EXPECT_EQ(Control<QLineEdit>(f, "txtVtaDirecta")->isVisible(), directa);
    EXPECT_EQ(Control<QLineEdit>(f, "txtCliente_Nombre")->isVisible(), !directa);
    EXPECT_EQ(Control<QLineEdit>(f, "txtCliente_Nombre")->text(), c.cliente.isNull() ? QString() : QString("Marta Soler"));
    if (directa) {
      EXPECT_FALSE(Control<QToolButton>(f, "btnCliente")->isEnabled());
    }
    EXPECT_EQ(Control<QGroupBox>(f, "grpACuenta")->isVisible(), !c.presupuesto);
    EXPECT_EQ(f->Documento().Asistente(), c.asistente);
    // The key exists as soon as the new document is open, before any save, so it can be taken here
    // and used to look for the row afterwards.
    const qint64 id = f->Clave();
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    // The values are read by position below, so the order of this column list and the indexes 0 to
    // 13 must change together.
    QSqlQuery q = s.bd.Ejecutar(
        "SELECT VTA_VTP_ID, VTA_CLI_ID, VTA_OPT_ID, VTA_QUE_ID, VTA_PRESUPUESTO, VTA_VENTA, VTA_CONCEPTO, VTA_DESC_GENERICA, "
        "VTA_DESC_OPTICO, VTA_ENCARGO_FECHA_ENTREGA, VTA_FAC_NOMBRE, VTA_EPL_ID, VTA_A_CTA_CUE_ID, ID_EMPRESA "
        "FROM VT_VENTAS WHERE ID = ?",
        {id});
    ASSERT_TRUE(q.next()) << "saved";
    EXPECT_EQ(q.value(0).toInt(), c.tipo);
    EXPECT_EQ(q.value(1).isNull() ? -1 : q.value(1).toLongLong(), c.cliente.isNull() ? -1 : c.cliente.toLongLong());
    EXPECT_EQ(q.value(2).isNull() ? -1 : q.value(2).toLongLong(), c.optometria.isNull() ? -1 : c.optometria.toLongLong());
    EXPECT_EQ(q.value(3).isNull() ? -1 : q.value(3).toLongLong(),
              c.queratometria.isNull() ? -1 : c.queratometria.toLongLong());
    EXPECT_EQ(q.value(4).toInt(), c.presupuesto);
    // VTA_VENTA and VTA_PRESUPUESTO are complementary: a quotation stores 0 and 1, a sale 1 and 0.
    EXPECT_EQ(q.value(5).toInt(), 1 - c.presupuesto);
    EXPECT_EQ(q.value(6).toString(), c.concepto);
    EXPECT_EQ(q.value(7).toInt(), c.generica);
    EXPECT_EQ(q.value(8).toInt(), c.optico);
    // A direct sale is handed over on the spot and takes today's date. For the rest the column is
    // NULL, which toDate turns into an invalid date, equal to QDate().
    EXPECT_EQ(q.value(9).toDate(), c.entregada ? QDate::currentDate() : QDate());
    // A customer's document is invoiced to the customer from the start.
    EXPECT_EQ(q.value(10).toString(), directa ? "Venta Directa" : q.value(1).isNull() ? "" : "Marta Soler");
    EXPECT_EQ(q.value(11).toLongLong(), kEmpleado);
    EXPECT_EQ(q.value(12).toLongLong(), 11) << "the shop's till";
    EXPECT_EQ(q.value(13).toLongLong(), optica);
    f->CerrarConfirmando(false, false);
  }
  // An empty log shows that none of the nine ways in, nor its save and close, raised a question or
  // a warning.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// The customer card's sale and quotation buttons and its examination's "Realizar Venta de
// Gafas" come alive with the sales document and open it for that customer.
TEST_F(Ventas, TheCustomerWindowsOpenTheDocumentOfTheirCustomer) {
  // The examination's button opens a quotation under this setting.
  QString error;
  ASSERT_TRUE(dmData->Config().Escribir("CFG_VTA_OPTOMETRIA_ALTA_VENTA", 0, &error)) << error.toStdString();
  // The customer's examination must be stored before the card is opened, because the last part of
  // the test opens it from row 0 of the card's grid.
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_FECHA) VALUES (7001, ?, ?, ?, ?)",
                {optica, kCliente, kEmpleado, QDateTime(QDate::currentDate(), QTime(10, 0))});
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  auto* venta = c->findChild<QPushButton*>("btnNuevaVenta");
  auto* presupuesto = c->findChild<QPushButton*>("btnNuevoPresupuesto");
  ASSERT_TRUE(venta && presupuesto);
  EXPECT_TRUE(venta->isEnabled());
  EXPECT_TRUE(presupuesto->isEnabled());
  // Returns the last visible sales window found, so it identifies the right one only while a
  // single one is open. That is why the loop closes its document and flushes the deletions before
  // going round again.
  auto abierta = [] {
    TfrmVentas* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmVentas*>(w); x && x->isVisible()) v = x;
    return v;
  };
  // Button to press, answer to the type dialog and expected VTA_PRESUPUESTO. Different answers are
  // used so that the type comes from the dialog and not from the button.
  for (auto [boton, tipo, esPresupuesto] : {std::tuple{venta, "btnGafas", 0}, std::tuple{presupuesto, "btnOtros", 1}}) {
    SCOPED_TRACE(boton->objectName().toStdString());
    ElegirTipo(tipo);
    QTest::mouseClick(boton, Qt::LeftButton);
    TfrmVentas* v = abierta();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Control<QLineEdit>(v, "txtCliente_Nombre")->text(), "Marta Soler");
    const qint64 id = v->Clave();
    QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ? AND VTA_CLI_ID = ? AND VTA_PRESUPUESTO = ?",
                     {id, kCliente, esPresupuesto}), 1);
    // The test itself refreshes nothing on the customer card, so finding the new key here means
    // that saving the document made the card reload its list.
    TClientDataSet* lista = esPresupuesto ? c->cdsPresupuestos : c->cdsVentas;
    EXPECT_TRUE(lista->Locate("ID", id)) << "the customer's list is read again after the save";
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // From the customer's examination: a quotation of glasses with the examination's key.
  c->grdOptometrias->SeleccionarFila(0);
  // Return on the grid's inner view opens the selected examination, as a user at the keyboard
  // would. The key goes to the view because that is the widget that handles it.
  QTest::keyClick(c->grdOptometrias->Vista(), Qt::Key_Return);
  TfrmClientes_Optometria* o = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Optometria*>(w); x && x->isVisible()) o = x;
  ASSERT_NE(o, nullptr);
  QTest::mouseClick(o->btnVentaGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TfrmVentas* v = abierta();
  ASSERT_NE(v, nullptr);
  // The quotation must carry both keys: the customer's and that of the examination it was made
  // from, 7001, the row inserted at the start.
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), 7001);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CLI_ID")->AsLargeInt(), kCliente);
  EXPECT_EQ(Control<QLabel>(v, "panelMissatges")->text(), "Presupuesto");
  EXPECT_EQ(v->Documento().Asistente(), (TAsistenteVenta{TAsistenteVenta::Gafas, -1}));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// A null key given to the registry asks for a new document, so it reaches the same type dialog as
// the service called with type -1. Both must return null and leave VT_VENTAS with the count it
// had.
TEST_F(Ventas, ACancelledTypeDialogLeavesNoRowAndNoWindow) {
  const int antes = Cuenta("SELECT COUNT(*) FROM VT_VENTAS");
  for (const char* camino : {"service", "registry"}) {
    SCOPED_TRACE(camino);
    QString titulo;
    bool audifonosOculto = false;
    // The handler writes into locals by reference, which is valid because it runs while the
    // opening call below is still on the stack. It looks at isHidden, which tells whether the
    // button itself was hidden, regardless of whether the dialog is on screen yet.
    r.AlDialogo([&](QDialog* d) {
      titulo = d->windowTitle();
      audifonosOculto = d->findChild<QPushButton*>("btnAudifonos")->isHidden();
      d->reject();  // closed by the window's own close
      return int(QDialog::Rejected);
    });
    // The literals in the loop are compared as std::string, since comparing two char pointers
    // would compare addresses.
    QWidget* w = std::string(camino) == "service"
                     ? ::Ventas::Servicios().CreateVenta(nullptr, -1, kCliente, {}, nullptr, -1, -1)
                     : AbrirFicha("TfrmVentas", {nullptr, QVariant(), {}, {}, nullptr});
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(titulo, "Seleccione el Tipo Venta a Realizar ");
    EXPECT_TRUE(audifonosOculto);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Abiertas(), 0);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS"), antes);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// One stored document per state, opened by key. What is checked together is the text, the cancel
// button, the background colour and the cursor, because they have to agree: a cancelled document
// is red and cannot be cancelled again, and an invoiced one shows the hand.
TEST_F(Ventas, TheStatePanelSaysWhereEachStoredDocumentStands) {
  Documento(100, 4, 0, 1, 0, 1);  // quotation
  Documento(200, 6, 1, 0, 0, 1);  // direct sale
  Documento(300, 4, 1, 0, 0, 2);  // not invoiced
  Documento(400, 4, 1, 0, 0, 3);  // two invoices, one line left
  Factura(41, "F-1", QDate(2026, 3, 5), {4001});
  Factura(42, "F-2", QDate(2026, 4, 7), {4002});
  Documento(500, 4, 1, 0, 1, 1);  // cancelled
  Documento(600, 4, 1, 0, 0, 1);  // invoiced whole
  Factura(61, "F-3", QDate(2026, 5, 1), {6001});
  // An empty texto marks the invoiced documents. Their text contains formatted dates, so it is
  // checked by its fixed beginning and end instead of as a whole.
  struct Caso {
    qint64 id;
    QString texto;
    bool anular, rojo, mano;
  };
  for (const Caso& c : std::vector<Caso>{
           {100, "Presupuesto", false, false, false},
           {200, "Venta Directa", true, false, false},
           {300, "Pendiente de Facturar", true, false, false},
           {400, "", true, false, true},
           {500, "A N U L A D A", false, true, false},
           {600, "", true, false, true},
       }) {
    SCOPED_TRACE(c.id);
    TfrmVentas* f = AbrirPorClave(c.id);
    ASSERT_NE(f, nullptr);
    const QString texto = Control<QLabel>(f, "panelMissatges")->text();
    if (c.id == 400) {
      EXPECT_TRUE(texto.startsWith("Facturada Parcialmente con Fecha ")) << texto.toStdString();
      EXPECT_TRUE(texto.contains(" Número F-1, Fecha ")) << texto.toStdString();
      EXPECT_TRUE(texto.endsWith(" Número F-2")) << "no final comma: " << texto.toStdString();
      // The one comma is the separator between the two invoices; this count also requires that the
      // dates bring no comma of their own.
      EXPECT_EQ(texto.count(','), 1);
      EXPECT_TRUE(Control<QLabel>(f, "panelMissatges")->toolTip().startsWith("Factura Nº F-1 del "));
      EXPECT_TRUE(Control<QLabel>(f, "panelMissatges")->toolTip().endsWith("\n\n(Haga un doble-click para abrir la/s Factura/s"));
    } else if (c.id == 600) {
      EXPECT_TRUE(texto.startsWith("Facturada con Fecha ")) << texto.toStdString();
      EXPECT_TRUE(texto.endsWith(" Número F-3")) << texto.toStdString();
    } else {
      EXPECT_EQ(texto, c.texto);
    }
    EXPECT_EQ(Control<QToolButton>(f, "btnAnular")->isVisible(), c.anular);
    // Compared as two booleans, so the check also fails when a document that is not cancelled
    // turns red.
    EXPECT_EQ(Control<QLabel>(f, "panelMissatges")->palette().color(QPalette::Window) == QColor(Qt::red), c.rojo);
    EXPECT_EQ(Control<QLabel>(f, "panelMissatges")->cursor().shape() == Qt::PointingHandCursor, c.mano);
    EXPECT_EQ(Control<QLineEdit>(f, "txtVtaDirecta")->isVisible(), c.id == 200);
    f->CerrarConfirmando(false, false);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// The distances printed with a sale are those of the customer's latest examination: the
// greatest date, then the greatest key, not the greatest key alone.
TEST_F(Ventas, TheDocumentReadsTheCustomersLatestExamination) {
  // Key 7200 is the greatest but dates from yesterday (62). Keys 7100 (64) and 7050 (60) share
  // today's date and hour, so the greater key decides between them. The expected value is
  // therefore 64; choosing by key alone would give 62.
  for (const auto& [id, dias, lejos] : {std::tuple{7200, -1, 62}, std::tuple{7100, 0, 64}, std::tuple{7050, 0, 60}})
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_FECHA, OPT_IP_LEJOS) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {id, optica, kCliente, kEmpleado, QDateTime(QDate::currentDate().addDays(dias), QTime(9, 0)), lejos});
  Documento(300, 4, 1, 0, 0, 1);
  TfrmVentas* f = AbrirPorClave(300);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cdsDatos->FieldByName("OPT_IP_LEJOS")->AsInteger(), 64);
}

// The refusal must happen before anything reaches the database and must leave the card as it was,
// so the row count, the dataset state, the typed text and the typed amount are all checked.
TEST_F(Ventas, AnAmountOnAccountWithoutAnAccountIsRefusedAndNothingIsWritten) {
  // The shop's only till withdrawn: the new sale takes no account.
  s.bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1");
  // The accounts are held in a loaded lookup. Without this refresh the new sale would still find
  // till 11 and the save would not be refused.
  dmData->Lookup("cdsCuentas")->Refresh();
  const int antes = Cuenta("SELECT COUNT(*) FROM VT_VENTAS");
  // Money taken and money given back on account both pass through a till.
  for (const char* importe : {"50", "-50"}) {
    SCOPED_TRACE(importe);
    // The log grows across both rounds, so its length is noted to compare only the messages raised
    // in this one.
    const qsizetype mensajes = r.Textos().size();
    TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
    ASSERT_NE(f, nullptr);
    Teclear(Control<TWzEditAvancat>(f, "txtACuenta"), importe);
    Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Reparación de gafas");
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(r.Textos().mid(mensajes), QStringList{"Debe especificar la Cuenta donde ingresar la cantidad A Cuenta"});
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS"), antes);
    // dsInsert means the record is still a new one being edited: the failed save neither posted
    // nor discarded it.
    EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert) << "still being typed";
    EXPECT_EQ(Control<TWzEditAvancat>(f, "txtConcepto")->text(), "Reparación de gafas");
    EXPECT_EQ(f->cdsDatos->FieldByName("VTA_A_CTA_IMPORTE")->AsMoney(), Money::FromString(importe));
    EXPECT_TRUE(f->cdsDatos->FieldByName("VTA_A_CTA_CUE_ID")->IsNull());
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Adds the nested part of a document, filled straight in its datasets, and a count of what was
// stored of it. That way the save and the delete can be tested without going through the
// assistants.
class VentasAnidadas : public Ventas {
 protected:
  // A pair of glasses with its frame and lens lines (the lens with a supplement) and a
  // contact-lens order with its line, as the assistants leave them in the document.
  void Rellenar(TfrmVentas* f, const QString& suplemento) {
    // The pair and the contact lenses are posted before any line because the lines refer to them
    // by key. The amounts agree: 100 for the frame and 150 for the lens make the 250 of the pair,
    // and the contact-lens line matches its 50.
    f->Documento().Gafas()->Append();
    f->Documento().Gafas()->FieldByName("GAF_GTP_ID")->SetValue(1);
    f->Documento().Gafas()->FieldByName("GAF_PVP")->SetValue(250);
    f->Documento().Gafas()->Post();
    // The key is available right after Post, with nothing saved yet, so lines can be linked to the
    // pair in memory.
    const qint64 gafas = f->Documento().Gafas()->FieldByName("GAF_ID")->AsLargeInt();
    f->Documento().Lentillas()->Append();
    f->Documento().Lentillas()->FieldByName("LEN_PVP")->SetValue(50);
    f->Documento().Lentillas()->Post();
    const qint64 lentillas = f->Documento().Lentillas()->FieldByName("LEN_ID")->AsLargeInt();
    // A key of 0 means no link: the field is then left unset, so the line's column stays null
    // instead of pointing at a row 0.
    for (const auto& [nombre, pvp, gaf, len] : {std::tuple{"Montura", 100, gafas, qint64(0)},
                                                std::tuple{"Cristal", 150, gafas, qint64(0)},
                                                std::tuple{"Lentilla", 50, qint64(0), lentillas}}) {
      f->Documento().Lineas()->Append();
      f->Documento().Lineas()->FieldByName("VPR_NOMBRE")->SetValue(QString(nombre));
      f->Documento().Lineas()->FieldByName("VPR_PVP")->SetValue(pvp);
      f->Documento().Lineas()->FieldByName("VPR_IMPORTE_TOTAL")->SetValue(pvp);
      if (gaf) f->Documento().Lineas()->FieldByName("VPR_GAF_ID")->SetValue(gaf);
      if (len) f->Documento().Lineas()->FieldByName("VPR_LEN_ID")->SetValue(len);
      f->Documento().Lineas()->Post();
      // A supplement belongs to the line that is current when it is appended. It has to be added
      // here, before the loop moves on and Lentilla becomes the current line.
      if (QString(nombre) == "Cristal") {
        f->Documento().Suplementos()->Append();
        f->Documento().Suplementos()->FieldByName("VSP_SUPLEMENTO")->SetValue(suplemento);
        f->Documento().Suplementos()->FieldByName("VSP_PVP")->SetValue(20);
        f->Documento().Suplementos()->Post();
      }
    }
  }
  // Rows stored for one sale, by table. Supplements are reached through their lines, so one whose
  // line has gone is not counted here; tests that need to rule that out count the whole table.
  std::map<QString, int> Anidadas(qint64 v) {
    return {{"VT_PRODUCTOS", Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {v})},
            {"VT_SUPLEMENTOS", Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS S JOIN VT_PRODUCTOS P ON P.ID_LINEA = S.VSP_VPR_ID "
                                      "WHERE P.VPR_VTA_ID = ?", {v})},
            {"VT_GAFAS", Cuenta("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", {v})},
            {"VT_LENTILLAS", Cuenta("SELECT COUNT(*) FROM VT_LENTILLAS WHERE LEN_VTA_ID = ?", {v})}};
  }
};

// The nested rows are compared by table and then by their links, because correct counts alone
// would not show a line pointing at the wrong pair or a supplement hanging from the wrong line.
TEST_F(VentasAnidadas, OneSaveWritesTheSaleWithAllItsNestedRowsAndTheDeleteTakesThemAway) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  const qint64 id = f->Clave();
  Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Gafas y lentillas");
  Rellenar(f, "Antirreflejante");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "Gafas y lentillas");
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 3}, {"VT_SUPLEMENTOS", 1}, {"VT_GAFAS", 1}, {"VT_LENTILLAS", 1}}));
  // Montura and Cristal make the two matches. The join compares the stored keys, so it also shows
  // that the keys given in memory still agree after the save.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS P JOIN VT_GAFAS G ON G.GAF_ID = P.VPR_GAF_ID WHERE P.VPR_VTA_ID = ?", {id}), 2)
      << "the frame and lens lines name their pair";
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS P JOIN VT_LENTILLAS L ON L.LEN_ID = P.VPR_LEN_ID WHERE P.VPR_VTA_ID = ?", {id}), 1);
  EXPECT_EQ(Valor("SELECT P.VPR_NOMBRE FROM VT_SUPLEMENTOS S JOIN VT_PRODUCTOS P ON P.ID_LINEA = S.VSP_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ?", {id}).toString(), "Cristal");
  // Rellenar does not set ID_EMPRESA on the lines, so three matches mean that the document or its
  // save fills in the shop.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND ID_EMPRESA = ?", {id, optica}), 3);

  // Reopened, the card reads them all back; deleting it leaves none behind.
  f->CerrarConfirmando(false, false);
  f = AbrirPorClave(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Documento().Lineas()->RecordCount(), 3);
  EXPECT_EQ(f->Documento().Gafas()->RecordCount(), 1);
  // The confirmation is queued before the click. The question is then read as the last message,
  // since the log may hold earlier ones.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Está seguro que desea Eliminar la Venta seleccionada ?");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {id}), 0);
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 0}, {"VT_SUPLEMENTOS", 0}, {"VT_GAFAS", 0}, {"VT_LENTILLAS", 0}}));
  // Counts the whole table, because Anidadas joins through the lines and would give 0 even if a
  // supplement had been left without its line.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS"), 0);
}

// The row that fails is a supplement, which hangs from a line, which hangs from the sale. Finding
// zero rows at each level shows that the save is undone as a whole, while the datasets keep their
// rows for another attempt.
TEST_F(VentasAnidadas, ARowRefusedByTheServerWritesNothingAndKeepsWhatWasTyped) {
  // The exception is created first because the trigger names it. The trigger reacts to the text
  // 'Rechazo' alone, so the same row can be accepted later once its text has been changed.
  s.bd.Definir("CREATE EXCEPTION SUPLEMENTO_RECHAZADO 'Suplemento no admitido'");
  s.bd.Definir("CREATE TRIGGER PRUEBA_RECHAZO FOR VT_SUPLEMENTOS ACTIVE BEFORE INSERT AS BEGIN "
                "IF (NEW.VSP_SUPLEMENTO = 'Rechazo') THEN EXCEPTION SUPLEMENTO_RECHAZADO; END");
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  const qint64 id = f->Clave();
  Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Gafas de sol");
  Rellenar(f, "Rechazo");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_FALSE(r.Textos().isEmpty());
  EXPECT_TRUE(r.Textos().first().startsWith("No se han podido guardar los Datos.")) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(r.Contiene("Suplemento no admitido"));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {id}), 0);
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 0}, {"VT_SUPLEMENTOS", 0}, {"VT_GAFAS", 0}, {"VT_LENTILLAS", 0}}));
  EXPECT_EQ(Control<TWzEditAvancat>(f, "txtConcepto")->text(), "Gafas de sol");
  // The rows in memory survive the failed save, and HayCambios stays true so that the card still
  // knows it has something to store.
  EXPECT_EQ(f->Documento().Lineas()->RecordCount(), 3);
  EXPECT_EQ(f->Documento().Gafas()->RecordCount(), 1);
  EXPECT_EQ(f->Documento().Lentillas()->RecordCount(), 1);
  EXPECT_TRUE(f->HayCambios());
  // Mended, the same card saves everything.
  f->Documento().Lineas()->Locate("VPR_NOMBRE", QString("Cristal"));
  // Suplementos shows the rows of the current line. Rellenar left the cursor on Lentilla, which
  // has none, so the line Cristal has to be located before there is anything to edit.
  f->Documento().Suplementos()->Edit();
  f->Documento().Suplementos()->FieldByName("VSP_SUPLEMENTO")->SetValue(QString("Fotocromático"));
  f->Documento().Suplementos()->Post();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // The second attempt stores the sale under the key it already had, so the same id finds it.
  EXPECT_EQ(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "Gafas de sol");
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 3}, {"VT_SUPLEMENTOS", 1}, {"VT_GAFAS", 1}, {"VT_LENTILLAS", 1}}));
}

// Two ways of asking to close are tried, the exit button and the window's own close, with the
// close cancelled in one and carried out in the other. Both must send the clear byte once.
TEST_F(Ventas, EveryCloseRequestClearsTheCustomerDisplay) {
  ASSERT_TRUE(TLentoraIni().SetTexto(ClaveIni::PuertoVisor, "COM2"));
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  QList<QByteArray> enviados;
  // Takes the place of the serial port and records what would be sent. The lambda holds a
  // reference to enviados, so the list has to outlive the window.
  f->PuertoVisor = [&](const QByteArray& b) { enviados << b; };
  // A new document counts as having changes, so closing it asks first. Cancelling keeps the window
  // visible, yet one byte has already been sent: 0x0C, the ASCII form feed.
  r.Respuestas({Respuesta::Cancelar});
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  EXPECT_EQ(enviados, QList<QByteArray>{QByteArray(1, '\x0c')}) << "also when the close is cancelled";
  EXPECT_TRUE(f->isVisible());
  // Answering No discards the new document and lets the window close. The list grows from one to
  // two entries, one per close request.
  r.Respuestas({Respuesta::No});
  f->close();
  EXPECT_EQ(enviados.size(), 2);
  EXPECT_EQ(enviados.last(), QByteArray(1, '\x0c'));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Abiertas(), 0);

  // No display configured: nothing is sent.
  ASSERT_TRUE(TLentoraIni().SetTexto(ClaveIni::PuertoVisor, "(ninguno)"));
  f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  // The list is shared with the first window, so it is emptied before the new hook is attached;
  // otherwise the two earlier bytes would count.
  enviados.clear();
  f->PuertoVisor = [&](const QByteArray& b) { enviados << b; };
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  EXPECT_TRUE(enviados.isEmpty());
}

// The padlock never grants more than the user holds, and a locked sale grants none.
TEST_F(Ventas, ThePadlockKeepsTheUsersOwnModifyRight) {
  // Document 700 is open and 800 is locked through VTA_CERRADA. They are combined with a user who
  // may modify and one who may not.
  Documento(700, 4, 1, 0, 0, 1);
  Documento(800, 4, 1, 0, 0, 1);
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CERRADA = 1 WHERE ID = 800");
  struct Caso {
    qint64 id;
    bool modificar;  // the user's right
    bool guardarVisible, candadoActivo;
  };
  // Saving needs both the right and an unlocked sale, so it is available in the first case alone.
  // The padlock depends on the right alone: a user who may modify finds it enabled on the locked
  // sale too, since that is how it gets unlocked.
  for (const Caso& c : std::vector<Caso>{{700, true, true, true},
                                        {700, false, false, false},
                                        {800, true, false, true},
                                        {800, false, false, false}}) {
    SCOPED_TRACE(QString("%1 %2").arg(c.id).arg(c.modificar).toStdString());
    // The provider is set before the card is opened, so that the card starts from these rights.
    // The value is captured by copy because the provider stays installed after this round of the
    // loop has ended.
    ProveedorDerechosFicha() = [m = c.modificar] { return TDerechos{true, m, true, true, true, true}; };
    TfrmVentas* f = AbrirPorClave(c.id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Derechos.Modificar, c.guardarVisible);
    EXPECT_EQ(!f->btnGuardar->isHidden(), c.guardarVisible);
    EXPECT_EQ(Control<QToolButton>(f, "btnCerrarVenta")->isEnabled(), c.candadoActivo);
    f->CerrarConfirmando(false, false);
  }
  // Unlocking with the right: the question, then the stored flag and an editable card.
  ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
  TfrmVentas* f = AbrirPorClave(800);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(Control<QToolButton>(f, "btnCerrarVenta"), Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea desbloquear esta Venta ?");
  // The stored flag has changed although the save button was not pressed: unlocking writes at
  // once.
  EXPECT_EQ(Cuenta("SELECT VTA_CERRADA FROM VT_VENTAS WHERE ID = 800"), 0);
  EXPECT_TRUE(f->Derechos.Modificar);
}

// --- lines and totals ---------------------------------------------------------------------------

class VentasLineas : public Ventas {
 protected:
  // Builds a catalogue in which one product stands for one rule: normal price, offer, used
  // voucher, expired voucher, another customer's voucher, nobody's voucher, hidden product and
  // percentage voucher. Apart from the rule it stands for, a product is kept as plain as possible.
  void SetUp() override {
    Ventas::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only; without this check the
    // inserts below would run against a session that did not start.
    if (HasFatalFailure()) return;
    // Subgroups 61 and 62 belong to group 8, whose products are handled as vouchers; 50 belongs to
    // group 5, ordinary products.
    for (const auto& [id, grupo, nombre] : {std::tuple{61, 8, "Vale de Venta"}, std::tuple{62, 8, "Vale de Cliente"},
                                            std::tuple{50, 5, "Estuches"}})
      s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (?, ?, ?, 21)", {id, grupo, nombre});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (502, ?, 'Joan', 'Puig')", {optica});
    Producto(1001, 5, 50, "Estuche", "EST-1", "30");
    Producto(1002, 5, 50, "Funda", "OF-1", "100");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 80 WHERE ID = 1002");
    Producto(1003, 8, 61, "Vale usado", "V-1", "-20");
    // Restricted to a single use and assigned to the customer of the tests, so that the earlier
    // use recorded below is the only obstacle.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_UN_SOLO_USO = 1, PRD_PROM_CLI_ID = ? WHERE ID = 1003", {kCliente});
    Documento(90, 4, 1, 0, 0, 0);
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES) VALUES (901, ?, 90, 1003, 1)",
                  {optica});
    Producto(1004, 8, 61, "Vale caducado", "V-2", "-20");
    // Expired yesterday, but it belongs to the customer of the sale, so only the date stands in
    // its way.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_VALIDEZ = ?, PRD_PROM_CLI_ID = ? WHERE ID = 1004",
                  {QDate::currentDate().addDays(-1), kCliente});
    Producto(1005, 8, 61, "Vale de Joan", "V-3", "-20");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_CLI_ID = 502 WHERE ID = 1005");
    Producto(1006, 8, 61, "Vale sin cliente", "V-4", "-20");
    Producto(1007, 5, 50, "Oculto", "X", "10");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OCULTO = 1 WHERE ID = 1007");
    Producto(1008, 8, 62, "Vale 10 %", "V-5", "0");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_PORCENTAJE_FIJO = 10, PRD_PROM_CLI_ID = ? WHERE ID = 1008", {kCliente});
    CrearModuloProductosRutinas(nullptr);
  }
  // Rows get 21 % VAT; tests that need another rate update the row afterwards. The price is passed
  // as text so that a value such as 134.44 reaches its decimal column without going through a
  // binary double.
  void Producto(qint64 id, int grupo, int categoria, const char* nombre, const char* modelo, const char* pvp) {
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, 21)",
                  {id, optica, grupo, categoria, QString::fromUtf8(nombre), QString(modelo), QString(pvp)});
  }
  // Reads the record that is current in the dataset, so the caller must be standing on the right
  // line.
  static Money Dinero(TClientDataSet* ds, const char* campo) { return ds->FieldByName(campo)->AsMoney(); }
  // Counts the stored lines, which can differ from those on the card until it is saved.
  int Lineas(qint64 venta) { return Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {venta}); }
};

// One sale grows step by step and the totals accumulate, so the order of the steps matters: the
// percentage voucher at the end is worked out on what the earlier ones left.
TEST_F(VentasLineas, ProductsAndVouchersAreAddedAsTheRulesAndTheAnswersSay) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  // Three units by the barcode button.
  r.AlDialogo([](QDialog* d) {
    // The units are typed before the code because Return in the code box finishes the entry. The
    // code typed is the product's key, as Producto stores no barcode.
    auto* e = static_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
    e->txtUnitats->setText("3");
    e->txtDada->setFocus();
    QTest::keyClicks(e->txtDada, "1001");
    QTest::keyClick(e->txtDada, Qt::Key_Return);
    return d->result();
  });
  QTest::mouseClick(Control<QToolButton>(f, "btnCodigoBarras"), Qt::LeftButton);
  TClientDataSet* l = f->Documento().Lineas();
  ASSERT_EQ(l->RecordCount(), 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(l->FieldByName("VPR_UNIDADES")->AsInteger(), 3);
  EXPECT_EQ(Dinero(l, "VPR_IMPORTE_TOTAL"), Money(90));
  // The price includes 21 % VAT: 3 × 30 = 90.00, and 90.00 / 1.21 = 74.380…, which rounds to
  // 74.38.
  EXPECT_EQ(Dinero(l, "VPR_IMPORTE_BASE"), Money::FromString("74.38"));
  // Both separators are removed before comparing, so 90.00 reads as 9000 whichever decimal sign
  // the editor shows.
  EXPECT_EQ(Control<TWzEditAvancat>(f, "txtImporteTotal")->text().remove('.').remove(',').toInt(), 9000) << Control<TWzEditAvancat>(f, "txtImporteTotal")->text().toStdString();

  // On offer: the normal price with the offer as its discount.
  ASSERT_NE(f->AnadirProducto(1002, 1), nullptr);
  EXPECT_EQ(r.Textos().last(), "Este producto está en promoción.\nPrecio Venta: 100\nPrecio Promoción: 80");
  EXPECT_EQ(Dinero(l, "VPR_PVP"), Money(100));
  EXPECT_EQ(Dinero(l, "VPR_DTO"), Money(20));
  EXPECT_EQ(Dinero(l, "VPR_IMPORTE_TOTAL"), Money(80));

  // Product to add, answers to give, whether a line should appear and the exact messages expected,
  // in order.
  struct CasoVale {
    qint64 producto;
    std::vector<Respuesta> respuestas;
    bool anadido;
    QStringList textos;
  };
  // A used voucher is refused outright, without a question. An expired one or one of another
  // customer can still be accepted by the user. A voucher with no owner is named in the question
  // as "(Venta Directa)". The hidden product is turned down in silence.
  for (const CasoVale& c : std::vector<CasoVale>{
           {1003, {}, false, {"Esta Promoción ya ha sido consumida"}},
           {1004, {Respuesta::No}, false, {"Esta Promoción ya ha caducado. ¿ Desea aplicarla igualmente ?"}},
           {1005, {Respuesta::Si}, true,
            {"Esta Promoción no es para el Cliente seleccionado",
             "¿ Desea aplicar igualmente a esta Venta una Promoción del Cliente Joan Puig ?"}},
           {1006, {Respuesta::No}, false,
            {"Esta Promoción no es para el Cliente seleccionado",
             "¿ Desea aplicar igualmente a esta Venta una Promoción del Cliente (Venta Directa) ?"}},
           {1007, {}, false, {}},
       }) {
    SCOPED_TRACE(c.producto);
    const int antes = l->RecordCount();
    const qsizetype mensajes = r.Textos().size();
    for (Respuesta x : c.respuestas) r.Respuestas({x});
    // Five units are requested on purpose: the voucher that is accepted must still end up as a
    // single one.
    TClientDataSet* res = f->AnadirProducto(c.producto, 5);
    EXPECT_EQ(res != nullptr, c.anadido);
    EXPECT_EQ(l->RecordCount(), antes + (c.anadido ? 1 : 0));
    EXPECT_EQ(r.Textos().mid(mensajes), c.textos);
    if (c.anadido) {
      EXPECT_EQ(l->FieldByName("VPR_UNIDADES")->AsInteger(), 1) << "a voucher is one unit";
      EXPECT_EQ(Dinero(l, "VPR_IMPORTE_TOTAL"), Money(-20));
      EXPECT_EQ(l->FieldByName("VPR_PEDIR")->AsInteger(), 0) << "a voucher is never ordered";
    }
  }
  // 90 for the three cases, 80 for the product on offer and -20 for Joan's voucher make 150; the
  // refused ones leave no trace in the total.
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(150));
  // A percentage voucher takes its share of the sale as it stands.
  ASSERT_NE(f->AnadirProducto(1008, 1), nullptr);
  // 10 % of the 150 reached so far is 15, entered as a negative price, which brings the sale down
  // to 135. The voucher's own stored price of 0 plays no part.
  EXPECT_EQ(Dinero(l, "VPR_PVP"), Money(-15));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const qint64 id = f->Clave();
  EXPECT_EQ(Lineas(id), 4);
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "135.00");
  // The concept lists the models of the accepted products in the order they were added, after the
  // prefix for the type of sale.
  EXPECT_EQ(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "Otros EST-1, OF-1, V-3, V-5");
}

// With the settings ordering what is short of stock, a product without stock is marked to order
// and a voucher never: not when added, not by the "Pedir" button, not in what the job board
// lists to order.
TEST_F(VentasLineas, AVoucherIsNeverMarkedToOrderWhateverTheSettings) {
  // Changed by plain SQL, so the loaded configuration is refreshed before the window is opened.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PEDIR_PRODUCTOS_NO_STOCK = 1");
  dmData->Config().Refrescar();
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  TClientDataSet* l = f->AnadirProducto(1001, 1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->FieldByName("VPR_PEDIR")->AsInteger(), 1) << "no stock";
  ASSERT_NE(f->AnadirProducto(1008, 1), nullptr);
  // The dataset returned by the first call is the document's own list of lines; after the second
  // call it stands on the voucher, so the same pointer now reads the new line.
  EXPECT_EQ(l->FieldByName("VPR_PEDIR")->AsInteger(), 0);
  // A product just added is left in edit; posting it first lets the button act on a settled line.
  l->Post();
  QTest::mouseClick(Control<QToolButton>(f, "btnPedir"), Qt::LeftButton);
  // Confirms that the voucher is still the current line. Otherwise the zero in the next check
  // could come from another line.
  EXPECT_EQ(l->FieldByName("VPR_PRD_ID")->AsLargeInt(), 1008);
  EXPECT_EQ(l->FieldByName("VPR_PEDIR")->AsInteger(), 0) << "the button leaves a voucher alone";
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const qint64 id = f->Clave();
  ASSERT_GT(id, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PEDIR = 1 AND VPR_PRD_ID = 1001", {id}), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PEDIR = 1 AND VPR_PRD_ID = 1008", {id}), 0);
  // AX_ENCARGOS_LINEAS is matched to the lines by key and narrowed to group 8, the vouchers, so
  // the expected result is no row at all.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM AX_ENCARGOS_LINEAS E JOIN VT_PRODUCTOS P ON P.ID_LINEA = E.ID_LINEA "
                   "WHERE E.VTA_ID = ? AND P.VPR_PRG_ID = 8", {id}),
            0);
}

// Follows one line from its unit buttons to its removal, comparing the totals in memory first and
// the stored rows after a save.
TEST_F(VentasLineas, UnitButtonsAndExcludingALineWithItsSupplements) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f->AnadirProducto(1001, 1), nullptr);
  TClientDataSet* l = f->Documento().Lineas();
  l->Post();
  // With one unit the button leaves the line unchanged. The later steps go from 1 to 2 units and
  // back, 30 to 60 to 30, which shows that the button does subtract above that floor.
  QTest::mouseClick(Control<QToolButton>(f, "btnMenos"), Qt::LeftButton);
  EXPECT_EQ(l->FieldByName("VPR_UNIDADES")->AsInteger(), 1) << "not below one unit";
  EXPECT_EQ(Dinero(l, "VPR_IMPORTE_TOTAL"), Money(30));
  QTest::mouseClick(Control<QToolButton>(f, "btnMas"), Qt::LeftButton);
  EXPECT_EQ(l->FieldByName("VPR_UNIDADES")->AsInteger(), 2);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(60));
  QTest::mouseClick(Control<QToolButton>(f, "btnMenos"), Qt::LeftButton);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(30));
  f->Documento().Suplementos()->Append();
  f->Documento().Suplementos()->FieldByName("VSP_SUPLEMENTO")->SetValue(QString("Grabado"));
  f->Documento().Suplementos()->Post();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const qint64 id = f->Clave();
  // The line and its supplement are confirmed as stored before the exclusion, so that the zeros
  // further down can only mean they were removed.
  ASSERT_EQ(Lineas(id), 1);
  ASSERT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS"), 1);

  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(Control<QToolButton>(f, "btnProd_Excluir"), Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Está seguro que desea excluir este Producto de la Venta ?");
  // Excluding takes the line out of the card and recalculates the total at once; the stored rows
  // go when the card is saved, which is why a second save follows.
  EXPECT_EQ(l->RecordCount(), 0);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(0));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Lineas(id), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS"), 0);
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "0.00");
}

// Three stages: a new sale, where the amount on account copies the total; the same sale with a
// payment recorded; and the sale opened by key with no payment. In the last two the amount must
// stay put while the total changes.
TEST_F(VentasLineas, ANewDirectSalesAmountOnAccountFollowsItsTotalUntilAPaymentExists) {
  // With this setting on, an amount on account opens the cash drawer. The hook below counts the
  // calls instead of opening one.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_ABRIR_CAJA_AL_A_CTA = 1");
  dmData->Config().Refrescar();
  int cajon = 0;
  Servicios().Marco.AbrirCajon = [&] { ++cajon; };
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 6, -1, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  // The field belongs to this window's dataset, so it has to be fetched again once the card has
  // been closed and reopened.
  TField* aCuenta = f->cdsDatos->FieldByName("VTA_A_CTA_IMPORTE");
  f->AnadirProducto(1001, 1);
  EXPECT_EQ(aCuenta->AsMoney(), Money(30));
  f->AnadirProducto(1002, 1);
  // 30 for the first product plus 80, the offer price of the second, whose normal price is 100.
  EXPECT_EQ(aCuenta->AsMoney(), Money(110));
  EXPECT_EQ(cajon, 0) << "not at each recalculation";
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(cajon, 1) << "once, when it is saved";
  const qint64 id = f->Clave();
  // The whole 110.00 is on account, so 0.00 is left pending.
  EXPECT_EQ(Valor("SELECT CAST(VTA_A_CTA_IMPORTE AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) "
                  "FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "110.00 0.00");
  EXPECT_EQ(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "Venta Directa EST-1, OF-1");

  // A payment taken (5 of the 110 moved from the amount on account, which is all that was
  // pending): the amount on account stays as it is.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 105 WHERE ID = ?", {id});
  // With the 105 left on account, this payment of 5 still covers the 110 exactly, so nothing
  // becomes pending.
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (77, ?, ?, 11, CURRENT_DATE, 5)",
                {optica, id});
  // The card is opened again to show it.
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  f = AbrirPorClave(id);
  ASSERT_NE(f, nullptr);
  aCuenta = f->cdsDatos->FieldByName("VTA_A_CTA_IMPORTE");
  // The first line is the product of 30, so one more unit takes the total from 110 to 140.
  f->Documento().Lineas()->First();
  QTest::mouseClick(Control<QToolButton>(f, "btnMas"), Qt::LeftButton);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(140));
  EXPECT_EQ(aCuenta->AsMoney(), Money(105));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // The amount on account did not change in this save, so the drawer is not opened a second time.
  EXPECT_EQ(cajon, 1);
  f->CerrarConfirmando(false, false);

  // Opened later by its key, a direct sale is not paid this way either.
  s.bd.Ejecutar("DELETE FROM VT_PAGOS");
  TfrmVentas* g = AbrirPorClave(id);
  ASSERT_NE(g, nullptr);
  g->Documento().Lineas()->First();
  QTest::mouseClick(Control<QToolButton>(g, "btnMas"), Qt::LeftButton);
  // The total goes up by another 30, to 170, but the amount stays at 105: with the payment gone,
  // what stops it from following is that the sale is no longer a new one.
  EXPECT_EQ(g->cdsDatos->FieldByName("VTA_A_CTA_IMPORTE")->AsMoney(), Money(105));
}

// The concept names the models of both lines, so the other lines have to be read while the new one
// is being edited. The checks make sure that this leaves the cursor and the edit state where they
// were.
TEST_F(VentasLineas, TheAutomaticConceptOfTypesThreeToSixLeavesTheNewLineCurrentAndInEdit) {
  struct Caso {
    int tipo;
    QString concepto;
  };
  // Types 3 to 6 put their prefix before the models. Types 1 and 2 keep the fixed concept they
  // were opened with, even with the same two products added.
  for (const Caso& c : std::vector<Caso>{{3, "Audífonos EST-1, OF-1"},
                                        {4, "Otros EST-1, OF-1"},
                                        {5, "Reparaciones EST-1, OF-1"},
                                        {6, "Venta Directa EST-1, OF-1"},
                                        {1, "Venta de Gafas"},
                                        {2, "Venta de Lentillas"}}) {
    SCOPED_TRACE(c.tipo);
    TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, c.tipo, kCliente, {}, nullptr, -1, -1);
    ASSERT_NE(f, nullptr);
    f->AnadirProducto(1001, 1);
    TClientDataSet* l = f->AnadirProducto(1002, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Control<TWzEditAvancat>(f, "txtConcepto")->text(), c.concepto);
    // Losing the edit state or the position here would send the user's next change to the wrong
    // line.
    EXPECT_EQ(l->State(), TDataSetState::dsEdit);
    EXPECT_EQ(l->FieldByName("VPR_PRD_ID")->AsLargeInt(), 1002);
    f->CerrarConfirmando(false, false);
  }
  // What the user typed is kept.
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  // Typing replaces the automatic text before any product is added; from then on, adding one must
  // not rebuild the concept.
  Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Regalo");
  f->AnadirProducto(1001, 1);
  EXPECT_EQ(Control<TWzEditAvancat>(f, "txtConcepto")->text(), "Regalo");
}

TEST_F(VentasLineas, TheLineGridShowsItsColumnsInOrder) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  // The comparison is of the full list, so it fails on a column missing, added or moved.
  EXPECT_EQ(Control<TGridDatos>(f, "gridVenta")->ColumnasVisibles(),
            (QStringList{"TipoGafa", "VPR_NOMBRE", "VPR_UNIDADES", "STOCK", "VPR_PVP", "VPR_DTO", "VPR_IVA", "VPR_REC_EQ",
                         "VPR_IMPORTE_BASE", "FAC_NUMERO", "VPR_FECHA_REPOSICION", "VPR_PEDIR", "VPR_IMPORTE_TOTAL"}));
  f->CerrarConfirmando(false, false);
  TfrmVentas* p = TfrmVentas::CreatePresupuesto(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  EXPECT_FALSE(Control<TGridDatos>(p, "gridVenta")->ColumnaVisible("VPR_PEDIR")) << "a quotation orders nothing";
}

// The discount typed on the sale: the voucher keeps its full value (70.00, not 72.00), and the
// glasses adjustment brings the pair's lines to its price.
TEST_F(VentasLineas, TheSaleDiscountKeepsTheVouchersFullValueAndTheGlassesAdjustmentStaysOnThePair) {
  // A round price of 100 keeps the two possible results apart: 100 × 0.9 - 20 = 70 if the voucher
  // is left whole, (100 - 20) × 0.9 = 72 if it is discounted as well.
  Producto(1010, 5, 50, "Gafa", "G-1", "100");
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  f->AnadirProducto(1010, 1);
  r.Respuestas({Respuesta::Si});
  f->AnadirProducto(1006, 1);  // a voucher of -20.00 of no customer, applied all the same
  f->Documento().Lineas()->Post();
  Teclear(Control<TWzEditAvancat>(f, "txtDescuentoPorcentaje"), "10");
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(70));
  // The amount agrees with the total: 70.00 × 10 / 90 = 7.777…, rounded to 7.78. It is not the
  // 10.00 taken off the product alone.
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_DTO_IMPORTE")->AsMoney(), Money::FromString("7.78"));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {f->Clave()}).toString(), "70.00");
  f->CerrarConfirmando(false, false);

  // A pair priced 300.00 whose lines come to 350.00.
  TfrmVentas* g = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  g->Documento().Gafas()->Append();
  g->Documento().Gafas()->FieldByName("GAF_PVP")->SetValue(300);
  g->Documento().Gafas()->Post();
  const qint64 par = g->Documento().Gafas()->FieldByName("GAF_ID")->AsLargeInt();
  // The lines are written directly with their full prices, 350 together, and linked to the pair by
  // key. The adjustment is then called explicitly, as no assistant is involved.
  for (int pvp : {200, 150}) {
    g->Documento().Lineas()->Append();
    g->Documento().Lineas()->FieldByName("VPR_GAF_ID")->SetValue(par);
    g->Documento().Lineas()->FieldByName("VPR_PVP")->SetValue(pvp);
    g->Documento().Lineas()->FieldByName("VPR_IMPORTE_TOTAL")->SetValue(pvp);
    g->Documento().Lineas()->Post();
  }
  g->AjustarDescuentoGafas();
  // 300 × 200 / 350 = 171.428… and the rest, 128.57, on the last line; the sale's discount stays 0.
  EXPECT_EQ(g->cdsDatos->FieldByName("VTA_DTO")->AsMoney(), Money());
  g->Documento().Lineas()->First();
  EXPECT_EQ(Dinero(g->Documento().Lineas(), "VPR_IMPORTE_TOTAL"), Money::FromString("171.43"));
  g->Documento().Lineas()->Next();
  EXPECT_EQ(Dinero(g->Documento().Lineas(), "VPR_IMPORTE_TOTAL"), Money::FromString("128.57"));
  // The two rounded parts, 171.43 and 128.57, add up to exactly 300, because the last line takes
  // the remainder instead of being rounded by itself.
  EXPECT_EQ(g->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(300));
}

// Invoicing the open sale: saved first with the question, invoiced by the database, reloaded
// with the invoice on its state panel; a declined save invoices nothing.
TEST_F(VentasLineas, InvoicingTheSaleSavesItFirstAndShowsTheInvoice) {
  // Invoicing needs a numbering series, so one is created and made the current one in the
  // configuration. The type has no yearly or monthly restart.
  s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
  // The text 'F-' followed by a number of three digits gives the first invoice the number F-001,
  // which is expected on the panel.
  s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                "FSE_DESCRIPCION) VALUES (11, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'F-', '', 3, 'Facturas')");
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11");
  // Counts the calls to the callback given when the sale is opened. The declined attempt must not
  // add to it, which is why three is the total for the whole test.
  int refrescos = 0;
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, [&] { ++refrescos; }, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  f->AnadirProducto(1001, 1);
  r.Respuestas({Respuesta::No});
  FacturarEnLaVenta(f);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FACTURA"), 0);
  // Two answers, in the order of the questions: saving first, then invoicing.
  r.Respuestas({Respuesta::Si, Respuesta::Si});
  FacturarEnLaVenta(f);
  // COALESCE gives -1 when there is no invoice, so the ASSERT below stops the test before it goes
  // on with a key that does not exist.
  const qint64 factura = Valor("SELECT COALESCE(MAX(FAC_ID), -1) FROM VT_FACTURA").toLongLong();
  ASSERT_GT(factura, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(r.Textos().mid(r.Textos().size() - 2),
            QStringList({"¿ Desea guardar los cambios ?", "¿ Está seguro que desea Facturar esta Venta ?"}));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FAC_LINEA L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID "
                   "WHERE L.FLI_FAC_ID = ? AND P.VPR_VTA_ID = ?", {factura, f->Clave()}), 1);
  EXPECT_TRUE(Control<QLabel>(f, "panelMissatges")->text().startsWith("Facturada con Fecha ")) << Control<QLabel>(f, "panelMissatges")->text().toStdString();
  EXPECT_TRUE(Control<QLabel>(f, "panelMissatges")->text().endsWith(" Número F-001")) << Control<QLabel>(f, "panelMissatges")->text().toStdString();
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(refrescos, 3) << "after the save, after the reload and after the invoice is shown";
}


// A discounted sale invoiced: the invoice carries the sale's discount on every line, adds up
// to what the sale charges, by VAT rate too, and owes nothing once the sale is paid.
// Worked by hand: a case of 134.44 offered at 121.00 (line discount 13.44 × 100 / 134.44 =
// 9.9970 %, total 134.44 × 90.003 / 100 = 121.0000… -> 121.00, base 100.00) and a bag of
// 110.00 at 10 % VAT (base 100.00); 10 % off the sale: total 231.00 × 0.9 = 207.90, base
// 200.00 × 0.9 = 180.00. On the invoice the case's discount is 100 − 90.003 × 90 / 100 =
// 18.9973 %: 134.44 × 81.0027 / 100 = 108.9000… -> 108.90, base 108.90 / 1.21 = 90.00; the
// bag's is 10 %: 99.00, base 90.00. VAT by rate: 18.90 at 21 % (21.00 × 0.9) and 9.00 at 10 %.
TEST_F(VentasLineas, TheInvoiceOfADiscountedSaleBillsWhatTheSaleChargesAndOwesNothingOncePaid) {
  s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
  s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                "FSE_DESCRIPCION) VALUES (11, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'F-', '', 3, 'Facturas')");
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11");
  Producto(1011, 5, 50, "Estuche piel", "EP-1", "134.44");
  s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 121 WHERE ID = 1011");
  Producto(1012, 5, 50, "Bolsa", "B-1", "110");
  // Producto stores 21 % VAT, so this row is corrected to 10 % to have two rates in the same
  // invoice.
  s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_IVA = 10 WHERE ID = 1012");
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  f->AnadirProducto(1011, 1);
  f->AnadirProducto(1012, 1);
  f->Documento().Lineas()->Post();
  Teclear(Control<TWzEditAvancat>(f, "txtDescuentoPorcentaje"), "10");
  // Part of the sale is paid in advance so that the invoice has both a paid and a pending amount
  // to show.
  Teclear(Control<TWzEditAvancat>(f, "txtACuenta"), "100");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const qint64 venta = f->Clave();
  // An ASSERT, because the figures of the invoice below have no meaning if the sale does not start
  // from these two amounts.
  ASSERT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_BASE AS VARCHAR(20)) "
                  "FROM VT_VENTAS WHERE ID = ?", {venta}).toString(), "207.90 180.00") << r.Textos().join("|").toStdString();
  // One answer is enough: the sale has just been saved, so there are no changes to ask about
  // before invoicing.
  r.Respuestas({Respuesta::Si});
  FacturarEnLaVenta(f);
  const qint64 factura = Valor("SELECT COALESCE(MAX(FAC_ID), -1) FROM VT_FACTURA").toLongLong();
  ASSERT_GT(factura, 0) << r.Textos().join("|").toStdString();

  // The amounts are kept as the text the database gives, which makes the comparison exact down to
  // the last stored decimal.
  struct Linea { QString dto, total, base, iva; };
  std::vector<Linea> lineas;
  // Ordering by the sale's line key fixes which row is read first; the checks below expect the
  // piece at 21 % before the one at 10 %.
  QSqlQuery q = s.bd.Ejecutar("SELECT CAST(FLI_DTO AS VARCHAR(20)), CAST(FLI_IMPORTE_TOTAL AS VARCHAR(20)), "
                              "CAST(FLI_IMPORTE_BASE AS VARCHAR(20)), CAST(FLI_IMPORTE_IVA AS VARCHAR(20)) "
                              "FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? ORDER BY FLI_VPR_ID", {factura});
  while (q.next()) lineas.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0].dto, "18.997300");
  EXPECT_EQ(lineas[0].total + " " + lineas[0].base + " " + lineas[0].iva, "108.90 90.00 18.90");
  EXPECT_EQ(lineas[1].dto, "10.000000");
  EXPECT_EQ(lineas[1].total + " " + lineas[1].base + " " + lineas[1].iva, "99.00 90.00 9.00");
  // Grouped by rate, the VAT is 18.90 and 9.00. The invoice window must show their sum, 27,90, as
  // its total VAT.
  EXPECT_EQ(Valor("SELECT LIST(R, ' | ') FROM (SELECT CAST(L.FLI_IVA AS VARCHAR(10)) || ': ' || "
                  "CAST(SUM(L.FLI_IMPORTE_BASE) AS VARCHAR(20)) || ' ' || CAST(SUM(L.FLI_IMPORTE_IVA) AS VARCHAR(20)) R "
                  "FROM VT_FAC_LINEA L WHERE L.FLI_FAC_ID = ? GROUP BY L.FLI_IVA ORDER BY L.FLI_IVA DESC)", {factura}).toString(),
            "21.00: 90.00 18.90 | 10.00: 90.00 9.00");

  // The invoice window shows the sale's figures, the amount on account paid and the rest owed.
  auto* i = dynamic_cast<TfrmFactura*>(AbrirFicha("TfrmFactura", {nullptr, factura, nullptr, nullptr, nullptr}));
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->txtImporteTotal->text(), "207,90");
  EXPECT_EQ(i->txtImporteBase->text(), "180,00");
  EXPECT_EQ(i->txtImporteIva->text(), "27,90");
  // Nothing was paid on the invoice itself: these 100,00 are the amount on account of the sale,
  // and 207.90 - 100.00 leaves the 107.90 pending.
  EXPECT_EQ(i->txtImportePagado->text(), "100,00");
  EXPECT_EQ(i->txtImportePendiente->text(), "107,90");
  i->CerrarConfirmando(false, false);

  // The rest paid on the sale: the invoice owes nothing.
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) "
                "VALUES (7101, ?, ?, 11, CURRENT_DATE, 107.90)", {optica, venta});
  // The payment was inserted by plain SQL and no window was open to react, so the database itself
  // keeps this column up to date: 207.90 - 100.00 - 107.90 = 0.00.
  EXPECT_EQ(Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(),
            "0.00");
  // The window is opened anew because the earlier one was closed before the payment existed.
  i = dynamic_cast<TfrmFactura*>(AbrirFicha("TfrmFactura", {nullptr, factura, nullptr, nullptr, nullptr}));
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->txtImportePagado->text(), "207,90");
  EXPECT_EQ(i->txtImportePendiente->text(), "0,00");
  // Taking the payment back owes it again.
  s.bd.Ejecutar("DELETE FROM VT_PAGOS WHERE ID = 7101");
  // Removing the payment must move the pending amount back as well, so the column follows
  // deletions and not just insertions.
  EXPECT_EQ(Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(),
            "107.90");
}

}  // namespace

namespace {

// A stored sale in a main area of 1280x800: the hour reads to the second, the payments are named
// by their captions with the keys out of sight, and the amount on account is read whole.
TEST_F(Ventas, AtTheCounterSizeTheSaleShowsItsCaptionsAndTheAmountOnAccountWhole) {
  // A real parent window of fixed size, because the sizes measured below depend on the room the
  // card is given.
  QWidget principal;
  principal.resize(1280, 800);
  auto* area = new QMdiArea(&principal);
  (new QVBoxLayout(&principal))->addWidget(area);
  principal.show();
  // From here on the cards open inside this area instead of as top-level windows, which is what
  // gives them the size a user would see.
  AreaMDIFichas() = [area] { return area; };
  Documento(7001, 4, 1, 0, 0, 1);
  // The fraction of a second is stored on purpose; the editor must show 10:15:30 and drop the
  // .456.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_HORA = '10:15:30.456' WHERE ID = 7001");
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FECHA, VPA_IMPORTE) "
                "VALUES (78, ?, 7001, 11, ?, CURRENT_DATE, 30)",
                {optica, kEmpleado});
  TfrmVentas* f = AbrirPorClave(7001);
  ASSERT_NE(f, nullptr);
  // Layouts are applied when events are processed, so geometry read before this could be that of
  // an unfinished window.
  QApplication::processEvents();
  EXPECT_EQ(Control<TWzEditAvancat>(f, "txtHora")->text(), "10:15:30");

  // The page is brought to the front first: a page that is not current is not visible, and its
  // widgets may not have been laid out yet.
  Control<QTabWidget>(f, "pgcInferior")->setCurrentWidget(Control<QWidget>(f, "tabTotales"));
  QApplication::processEvents();
  ASSERT_TRUE(Control<QGroupBox>(f, "grpACuenta")->isVisible());
  for (QLabel* l : Control<QGroupBox>(f, "grpACuenta")->findChildren<QLabel*>()) {
    // Labels that are hidden take no part in the layout, so their size says nothing about cut
    // text.
    if (!l->isVisible()) continue;
    SCOPED_TRACE(l->text().toStdString());
    // The size hint of a label is what its text needs; anything smaller, in height or in width,
    // would cut the caption.
    EXPECT_GE(l->height(), l->sizeHint().height());
    EXPECT_GE(l->width(), l->sizeHint().width());
  }
  // The casts give both pointers the same type, which the braced list needs in order to be looped
  // over.
  for (QWidget* w : {static_cast<QWidget*>(Control<TWzEditAvancat>(f, "txtACuenta")), static_cast<QWidget*>(Control<TWzLookupComboAvancat>(f, "cmbCuenta"))})
    EXPECT_GE(w->height(), w->minimumSizeHint().height());

  Control<QTabWidget>(f, "pgcInferior")->setCurrentWidget(Control<QWidget>(f, "tabPagosVenta"));
  QApplication::processEvents();
  QHeaderView* h = Control<TGridDatos>(f, "gridPagosVenta")->Vista()->header();
  QStringList vistos;
  for (int v = 0; v < h->count(); ++v) {
    // Goes through the header by position on screen and translates each position to its column, so
    // the list comes out in the order the user sees even if columns have been moved.
    const int i = h->logicalIndex(v);
    if (!h->isSectionHidden(i)) vistos << h->model()->headerData(i, Qt::Horizontal).toString();
  }
  // The key columns of the payments must be among the hidden ones, so five captions are the whole
  // list.
  EXPECT_EQ(vistos, (QStringList{"Fecha", "Empleado", "Forma de Pago", "Caja", "Importe"}));
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The area dies with the main window at the end of this test and the provider holds a plain
  // pointer to it, so the provider is replaced here, after the card has been closed and destroyed.
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
}

}  // namespace
