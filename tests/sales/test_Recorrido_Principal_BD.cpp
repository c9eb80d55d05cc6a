// A newcomer's first pair of glasses on a database just made by the creation command, with the
// program's main window: logged in by the keyboard, then only key events and clicks on what a
// person can reach, from the customer card to the till's closing. The test writes no rows: the
// customer, the examination, the frame and the lens are typed into their cards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/admin/Config.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/app/Ventanas_Aplicacion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "products/Productos.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "products/Productos_T.h"
#include "products/Tarifas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Proveedores_Gestion.h"
#include "purchasing/Ventanas_Compras.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/Caja_DiarioMayor.h"
#include "results/Ventanas_Resultados.h"
#include "sales/Encargos_Gestion.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas.h"
#include "sales/Ventas_Cobro.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Declared in QString's own namespace, where googletest looks for it by the argument's type. A
// failed comparison then shows the text in quotes instead of a dump of the object. It must stand
// before the first EXPECT on a QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The helpers press and type through simulated input, and Recorrido() chains them into one road.
// The helpers that assert return void, as googletest requires, and a fatal assertion inside one
// ends that helper but not its caller. Hence the checks of pointers, counts and messages after the
// calls.
class RecorridoPrincipal : public ::testing::Test {
 protected:
  // The settings paths and the printer entry are set before the session starts and before the main
  // window exists. If the session fails to start, googletest skips the test body but still runs
  // TearDown(), with principal null.
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ajustes_.path());
    // A default-built QLocale is a copy of the application's current default. It is kept because
    // that default is shared by the whole process and TearDown() has to put it back.
    previo_ = QLocale();
    // The shop's ticket printer on the first parallel port is, on this machine, a file.
    ticket_ = ajustes_.filePath("ticket.prn");
    TIniFile(s.ini).WriteString("Dispositivos", "LPT1", ticket_);
    ASSERT_TRUE(s.Iniciar());
    CrearModuloTarifas(&modulos_);
    CrearModuloProductosRutinas(&modulos_);
    CrearModuloTemporal(&modulos_);
    // What the program registers at its start, in its order.
    VaciarAperturas();
    InstalarGanchosInforme();
    RegistrarVentanasMarco();
    RegistrarVentanasAplicacion();
    RegistrarVentanasClientes();
    RegistrarVentanasProductos();
    RegistrarVentanasResultados();
    RegistrarVentanasVentas();
    RegistrarVentanasCompras();
    RegistrarVentanasMarketing();
    // Only built here. FormCreate() waits for Recorrido(), because the answer to the login dialog
    // must be registered before it runs. The fixed size makes what is within reach independent of
    // a default window size.
    principal = new TfrmPrincipal();
    principal->resize(1600, 1000);
  }
  // Goes from the inside out: lists, then cards, then the main window, and last the shared
  // registrations and services.
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // A card closing may take others with it: each is closed only while it is still there.
    std::vector<QPointer<TfrmFicha>> fichas;
    // Only collects. Closing a card inside this loop could delete widgets whose raw pointers are
    // still ahead in the list. A QPointer turns null when its card goes, and the second loop
    // checks for that.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) fichas.emplace_back(f);
    for (const QPointer<TfrmFicha>& f : fichas)
      if (f) f->CerrarConfirmando(false, false);
    // deleteLater() only posts an event, and no event loop is running here to deliver it. Sending
    // it by hand destroys the closed windows while the main window still exists. The same call
    // after the delete takes what that delete has queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null when SetUp() stopped early or the window is already gone, and deleting null does
    // nothing.
    delete principal.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    // The services are shared beyond this fixture. Assigning a default value drops what this test
    // left in them, so the next test does not start with it.
    Servicios() = TServicios{};
    QLocale::setDefault(previo_);
  }

  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // Many checks join several columns into one text with ||. In SQL a single NULL makes the whole
  // result NULL, so a missing value shows up as an empty text and the comparison fails.
  QString Texto(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toString(); }
  // Holds the messages from the start of the test, not just those of the last step, so a failure
  // shows what led to it.
  QString Mensajes() const { return r.Textos().join(" | "); }

  // The messages shown since the last step must be exactly these.
  bool Esperados(const char* paso, const QStringList& textos) {
    // vistos_ counts the messages already judged, so mid() yields the new ones. It moves on before
    // the comparison, so a surprise is reported at one step and not again at the next. With 0
    // judged and one question shown, mid(0) gives that question and vistos_ becomes 1. The failure
    // is not fatal, so callers return on false.
    const QStringList nuevos = r.Textos().mid(vistos_);
    vistos_ = r.Textos().size();
    EXPECT_EQ(nuevos, textos) << "messages at " << paso;
    return nuevos == textos;
  }

  // The visible window of that class, in the main area or on its own.
  template <class T>
  static T* Abierta() {
    // Pending events run first, so a window about to appear or vanish has done so. The result is
    // null when none is visible. With two visible windows of the class the last in allWidgets()
    // wins, and that order is not defined, so use it where one is expected.
    QApplication::processEvents();
    T* hallada = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) hallada = t;
    return hallada;
  }
  // A card in the main area has a QMdiSubWindow as its direct parent, and that one is brought
  // forward. For a field or button inside a card the parent is something else, so only the
  // top-level window is activated. To change cards, pass the card itself.
  static void Activar(QWidget* w) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->mdiArea()->setActiveSubWindow(sub);
    QApplication::setActiveWindow(w->window());
    QApplication::processEvents();
  }
  // Ctrl+A selects what the field holds, so the typing replaces it instead of adding to it. The
  // last key matters: Tab leaves the field, which is when a line edit reports that editing is
  // finished. Return serves a search, and Qt::Key_unknown stands for no key at all.
  static void Teclear(QWidget* w, const QString& texto, Qt::Key fin = Qt::Key_Tab) {
    MostrarPagina(w);
    ASSERT_ALCANZABLE(w);
    Activar(w);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    if (fin != Qt::Key_unknown) QTest::keyClick(w, fin);
    QApplication::processEvents();
  }
  // A null button is a failure here, so callers can pass the result of a lookup directly.
  static void Pulsar(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    MostrarPagina(b);
    ASSERT_ALCANZABLE(b);
    Activar(b);
    // A check box reacts to clicks on its box and label only. The centre of a wide one can fall on
    // empty space to the right of the label, so the click goes 6 pixels from the left edge.
    if (qobject_cast<QCheckBox*>(b)) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));  // on the box
    else QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
    // Destroys at once what the click closed with deleteLater(). After pressing a button that
    // closes its card, neither the button nor the card's pointer may be used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Shows, by clicks on their tabs, every page that holds `w`.
  static void MostrarPagina(QWidget* w) {
    // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is a page's
    // grandparent, and indexOf() confirms that p is one of its pages. The walk goes outwards and
    // inserts at the front, so the outer tabs are clicked first. For a field on page B inside page
    // A, the steps are A and then B, as B's tab is out of reach until A shows.
    std::vector<std::pair<QTabWidget*, QWidget*>> pasos;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
      if (auto* t = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
          t && t->indexOf(p) >= 0)
        pasos.insert(pasos.begin(), {t, p});
    for (auto [t, pagina] : pasos)
      if (t->currentWidget() != pagina) Pestana(t, pagina);
  }
  // Clicks the middle of the tab instead of setting the page in code, so the tab bar has to be
  // reachable and the change runs as it does for a person.
  static void Pestana(QTabWidget* t, QWidget* pagina) {
    ASSERT_ALCANZABLE(t->tabBar());
    QTabBar* bar = t->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t->indexOf(pagina)).center());
    QApplication::processEvents();
  }
  // Moves a combo to the entry by the arrow keys.
  static void Elegir(QComboBox* c, const QString& texto) {
    // Unlike Teclear() and Pulsar(), this does not bring the combo's page forward, so the caller
    // must have shown it already.
    ASSERT_ALCANZABLE(c);
    // findText() wants the whole text with the same case. The position found decides the
    // direction: from entry 1 to entry 4 takes three presses of Down, and none of Up.
    const int destino = c->findText(texto);
    ASSERT_GE(destino, 0) << texto.toStdString();
    Activar(c);
    c->setFocus();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QTest::keyClick(c, Qt::Key_Tab);
    QApplication::processEvents();
    // Read again after Tab, because leaving the combo runs its own handling, which could change
    // the choice.
    ASSERT_EQ(c->currentText(), texto);
  }
  // A click on the grid's row whose `campo` holds `valor`.
  static void ClicFila(TGridDatos* g, const char* campo, const QVariant& valor) {
    // The first matching row is taken. A missing row marks the test as failed but does not stop
    // the caller.
    TClientDataSet* ds = g->DataSet();
    const int c = ds->FieldByName(campo)->Index();
    for (int f = 0; f < ds->RecordCount(); ++f)
      if (ds->ValueAt(f, c) == valor) {
        // The data set's row number is turned into an index of the grid's model, which is what the
        // view works with. The view scrolls first, because the rectangle of a row out of sight
        // lies outside the viewport and the click would miss it.
        const QModelIndex i = g->Modelo()->IndiceDeFila(f, 0);
        g->Vista()->scrollTo(i);
        ASSERT_ALCANZABLE(g->Vista()->viewport());
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, g->Vista()->visualRect(i).center());
        QApplication::processEvents();
        return;
      }
    ADD_FAILURE() << "no row " << campo << " = " << valor.toString().toStdString();
  }
  // The main window's menu entry along the captions, opened and clicked as a person does.
  void Menu(const QStringList& ruta) {
    // ruta holds the captions from the menu bar down, without the & that marks a shortcut letter.
    // For Resultados, Caja, Diario the bar opens the first, round 1 clicks Caja and takes its
    // submenu, and round 2 waits for that submenu and clicks Diario.
    Activar(principal);
    QMenuBar* barra = principal->menuBar();
    QAction* entrada = nullptr;
    for (QAction* a : barra->actions())
      if (a->text().remove('&') == ruta[0]) entrada = a;
    ASSERT_NE(entrada, nullptr) << ruta[0].toStdString();
    ASSERT_TRUE(entrada->isVisible() && entrada->isEnabled()) << ruta[0].toStdString();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->actionGeometry(entrada).center());
    QMenu* menu = entrada->menu();
    for (int i = 1; i < ruta.size(); ++i) {
      // Waits up to 50 times 20 ms, about one second, and stops as soon as the menu shows.
      for (int espera = 0; menu && !menu->isVisible() && espera < 50; ++espera) QTest::qWait(20);  // a submenu opens after a pause
      ASSERT_TRUE(menu && menu->isVisible()) << ruta[i - 1].toStdString();
      QAction* a = nullptr;
      for (QAction* x : menu->actions())
        if (x->text().remove('&') == ruta[i]) a = x;
      ASSERT_NE(a, nullptr) << ruta[i].toStdString();
      ASSERT_TRUE(a->isVisible() && a->isEnabled()) << ruta[i].toStdString();
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      QApplication::processEvents();
      // An entry without a submenu gives null here. If the path still has captions left, the next
      // round fails and names this entry.
      menu = a->menu();
    }
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Returns early at the first step that cannot be built upon. The test learns of that from
  // terminado_, which stays false.
  void Recorrido();

  // Members are destroyed in reverse order of declaration, so the directory with the settings and
  // the ticket file outlives the session, the dialog responder and the modules declared below it.
  QTemporaryDir ajustes_;
  QLocale previo_;
  TSesionPrueba s;
  TRespondedorPrueba r;
  QObject modulos_;
  QPointer<TfrmPrincipal> principal;
  // How many of the texts in r Esperados() has already compared.
  qsizetype vistos_ = 0;
  // Set by the last statement of Recorrido() and nowhere else.
  bool terminado_ = false;
  QString ticket_;
};

// One long chain in which later stages use the keys and figures of earlier ones: the customer's,
// examination's, supplier's and sale's keys, and the prices typed into the cards. A changed price
// moves the expected sale, invoice, orders, payment and till count with it.
void RecorridoPrincipal::Recorrido() {
  // --- the login: the administrator made at creation, by the keyboard ------------------------
  r.AlDialogo([](QDialog* d) {
    // A dialog of another class is rejected, so an unexpected one cannot hold up the test.
    auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
    if (!v) return int(QDialog::Rejected);
    v->txtLogin->setFocus();
    QTest::keyClick(v->txtLogin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(v->txtLogin, "admin");
    QTest::keyClick(v->txtLogin, Qt::Key_Return);
    QTest::keyClicks(v->txtPassword, "admin");
    QTest::keyClick(v->txtPassword, Qt::Key_Return);
    // Still visible after Return on the password means the login was not accepted. Rejecting it
    // then lets the dialog end, and LoginCorrecto fails below.
    return v->isVisible() ? int(QDialog::Rejected) : v->result();
  });
  principal->FormCreate();
  ASSERT_TRUE(principal->LoginCorrecto) << Mensajes().toStdString();
  principal->show();
  QApplication::processEvents();
  // An empty list demands silence: a message shown during the step stops the road here.
  if (!Esperados("the login", {})) return;

  // --- the settings: tickets invoiced when printed, on the printer of the first parallel port --
  Menu({QString::fromUtf8("Útiles"), QString::fromUtf8("Configuración")});
  auto* config = Abierta<TfrmConfig>();
  ASSERT_NE(config, nullptr) << Mensajes().toStdString();
  Pulsar(config->BotonPagina(QString::fromUtf8("Facturación")));
  auto* facturar = config->findChild<QCheckBox*>("chkContabilizarTicketsAlImprimir");
  ASSERT_NE(facturar, nullptr);
  // A click toggles, so an option that is already on must be left alone.
  if (!facturar->isChecked()) Pulsar(facturar);
  Pulsar(config->BotonPagina(QString::fromUtf8("Periféricos")));
  auto* directa = config->findChild<QCheckBox*>("chkTickets_Directa");
  ASSERT_NE(directa, nullptr);
  if (!directa->isChecked()) Pulsar(directa);
  Elegir(config->findChild<QComboBox*>("cmbTickets_Puerto"), "lpt1");
  Pulsar(config->btnSortir);
  if (!Esperados("the settings", {})) return;
  // No save button was pressed, only the one that leaves the card, so by then the tick must have
  // reached the database. The question that F9 raises later on is about this invoicing.
  EXPECT_EQ(Valor("SELECT CFG_TICKETS_CONTABILIZAR FROM AX_CONFIG").toInt(), 1);

  // --- the customer --------------------------------------------------------------------------
  Menu({"Clientes", "Añadir Nuevo Cliente"});
  auto* cliente = Abierta<TfrmClientes>();
  ASSERT_NE(cliente, nullptr) << Mensajes().toStdString();
  Teclear(cliente->txtNombre, "Marta");
  Teclear(cliente->txtApellidos, "Soler");
  Pulsar(cliente->btnGuardar);
  if (!Esperados("the customer", {})) return;
  // The key is read after saving. It must be positive, since the sale and the invoice are later
  // looked up by it.
  const qint64 idCliente = cliente->Clave();
  ASSERT_GT(idCliente, 0);
  EXPECT_EQ(Texto("SELECT CLI_NOMBRE || ' ' || CLI_APELLIDOS FROM CL_CLIENTES WHERE ID = ?", {idCliente}), "Marta Soler");

  // --- the examination: right sphere +0,50 cylinder -1,00 at 90, left +1,00 -0,50 at 80 -----
  Pulsar(cliente->btnNuevaOptometria);
  auto* optometria = Abierta<TfrmClientes_Optometria>();
  ASSERT_NE(optometria, nullptr) << Mensajes().toStdString();
  // Each field's object name is "txt" followed by its column name, so one list serves to find the
  // field and to say what goes in it. The decimals are typed with a comma, as the screen shows
  // them.
  for (auto [columna, texto] : {std::pair{"OPT_OD_LEJOS", "0,5"}, std::pair{"OPT_OD_CILINDRO", "-1"},
                                std::pair{"OPT_OD_EJE", "90"}, std::pair{"OPT_OI_LEJOS", "1"},
                                std::pair{"OPT_OI_CILINDRO", "-0,5"}, std::pair{"OPT_OI_EJE", "80"}}) {
    auto* e = optometria->findChild<QLineEdit*>(QStringLiteral("txt") + columna);
    ASSERT_NE(e, nullptr) << columna;
    Teclear(e, texto);
  }
  Pulsar(optometria->btnGuardar);
  if (!Esperados("the examination", {})) return;
  const qint64 idOptometria = optometria->Clave();
  ASSERT_GT(idOptometria, 0);
  // The casts fix two decimals, so 0,5 typed comes back as 0.50 whatever the column's own scale.
  // The database writes a point where the screen has a comma. The condition on OPT_CLI_ID also
  // proves that the examination belongs to this customer.
  EXPECT_EQ(Texto("SELECT CAST(OPT_OD_LEJOS AS NUMERIC(6,2)) || ' ' || CAST(OPT_OD_CILINDRO AS NUMERIC(6,2)) || ' ' || "
                  "OPT_OD_EJE || ' ' || CAST(OPT_OI_LEJOS AS NUMERIC(6,2)) || ' ' || CAST(OPT_OI_CILINDRO AS NUMERIC(6,2)) || ' ' || "
                  "OPT_OI_EJE FROM CL_OPTOMETRIAS WHERE ID = ? AND OPT_CLI_ID = ?",
                  {idOptometria, idCliente}),
            "0.50 -1.00 90 1.00 -0.50 80");

  // --- the frame supplier: the new database knows only lens makers ---------------------------
  Menu({"Productos/Proveedores", "Proveedores"});
  auto* proveedores = Abierta<TfrmProveedor_Gestion>();
  ASSERT_NE(proveedores, nullptr) << Mensajes().toStdString();
  Pulsar(proveedores->btnAlta);
  auto* proveedor = Abierta<TfrmProveedor>();
  ASSERT_NE(proveedor, nullptr) << Mensajes().toStdString();
  Teclear(proveedor->txtNombreComercial, "Monturas Norte");
  Teclear(proveedor->txtRazonSocial, "Monturas Norte SL");
  Pulsar(proveedor->btnGuardar);
  if (!Esperados("the supplier", {})) return;
  // The database assigns this key, so the later checks on the frame and its order insert it
  // instead of a fixed number.
  const qint64 idProveedor = proveedor->Clave();
  ASSERT_GT(idProveedor, 0);
  Pulsar(proveedor->btnSortir);
  Pulsar(proveedores->btnCerrar);

  // --- the frame and the lens, each typed into its product card from the product list -------
  Menu({"Productos/Proveedores", "Gestión de Productos"});
  auto* productos = Abierta<TfrmProductos_Gestion>();
  ASSERT_NE(productos, nullptr) << Mensajes().toStdString();
  // The family button goes first, because it decides which card btnAlta opens: the frame's here,
  // the lens's further down.
  Pulsar(productos->btnMonturas);
  Pulsar(productos->btnAlta);
  auto* montura = Abierta<TfrmProductos_T_Monturas>();
  ASSERT_NE(montura, nullptr) << Mensajes().toStdString();
  // A new database's groups carry the general VAT rate: the frame's card starts at 21 % with
  // nothing typed; on the lens's the optician types the rate over it.
  Elegir(montura->cmbProveedor, "Monturas Norte");
  Teclear(montura->txtModelo, "Aro 5");
  // Cost 30 and price 80. The cost comes back in the supplier's order and the delivery note, the
  // price in the sale.
  Teclear(montura->txtPVC, "30");
  Teclear(montura->txtPVP, "80");
  Pulsar(montura->btnGuardar);
  if (!Esperados("the frame", {})) return;
  const qint64 idMontura = montura->Clave();
  ASSERT_GT(idMontura, 0);
  Pulsar(montura->btnSortir);
  EXPECT_TRUE(productos->cdsDatos->Locate("PRD_ID", idMontura)) << "the new frame is in the list that made it";

  Pulsar(productos->btnCristales);
  Pulsar(productos->btnAlta);
  auto* lente = Abierta<TfrmProductos_T_Lentes>();
  ASSERT_NE(lente, nullptr) << Mensajes().toStdString();
  // This supplier is not typed in by the test: the new database already has it, under the key 100
  // that the checks below expect.
  Elegir(lente->cmbProveedor, "Indo");
  Teclear(lente->txtModelo, "Orma");
  Teclear(lente->txtIVA, "21");
  Teclear(lente->txtPVC, "25");
  Teclear(lente->txtPVP, "55");
  Pulsar(lente->btnGuardar);
  if (!Esperados("the lens", {})) return;
  const qint64 idLente = lente->Clave();
  ASSERT_GT(idLente, 0);
  Pulsar(lente->btnSortir);
  // Read in order: PRD_PRG_ID 2 for a lens, supplier 100, cost 25, price 55 and VAT 21. The lens
  // makers' order is later sought by the same 2 and 100.
  EXPECT_EQ(Texto("SELECT PRD_PRG_ID || ' ' || PRD_PRV_ID || ' ' || PRD_PVC || ' ' || PRD_PVP || ' ' || PRD_IVA "
                  "FROM PR_PRODUCTOS WHERE ID = ?",
                  {idLente}),
            "2 100 25.00 55.00 21.00");
  // The 21.00 at the end was not typed for the frame, so this also proves the rate its card
  // started with.
  EXPECT_EQ(Texto("SELECT PRD_PRG_ID || ' ' || PRD_PRV_ID || ' ' || PRD_PVC || ' ' || PRD_PVP || ' ' || PRD_IVA "
                  "FROM PR_PRODUCTOS WHERE ID = ?",
                  {idMontura}),
            QStringLiteral("1 %1 30.00 80.00 21.00").arg(idProveedor));
  Pulsar(productos->btnCerrar);

  // --- the sale of the examination and its glasses assistant ----------------------------------
  Activar(optometria);
  Pulsar(optometria->btnVentaGafas);
  // The sale waits behind its assistant.
  TfrmVentas* venta = nullptr;
  // Visibility is left out of this search on purpose, since the sale may be hidden at this point
  // and Abierta() would not find it.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* v = qobject_cast<TfrmVentas*>(w)) venta = v;
  ASSERT_NE(venta, nullptr) << Mensajes().toStdString();
  auto* asistente = Abierta<TfrmVentas_As_Gafas>();
  // Two ways are accepted: the assistant has opened with the sale, or the sale's own button opens
  // it.
  if (!asistente) {
    ASSERT_NE(Control<QToolButton>(venta, "btnAsistente"), nullptr);
    Pulsar(Control<QToolButton>(venta, "btnAsistente"));
    asistente = Abierta<TfrmVentas_As_Gafas>();
  }
  ASSERT_NE(asistente, nullptr) << Mensajes().toStdString();
  if (!Esperados("the sale of the examination", {})) return;
  // A product picker: the product has neither stock nor (a lens) powers, so the optician
  // clears those filters and seeks it by its model.
  auto elegirProducto = [&](QAbstractButton* anadir, const QString& modelo) {
    // The assertions in here end the lambda, not Recorrido(), so the record counts are checked
    // after the calls.
    Pulsar(anadir);
    auto* l = Abierta<TfrmProductos_Gestion>();
    ASSERT_NE(l, nullptr) << Mensajes().toStdString();
    if (l->chkStock->isChecked()) Pulsar(l->chkStock);
    for (QLineEdit* e : {l->txtCilDesde, l->txtCilHasta, l->txtEsfDesde, l->txtEsfHasta})
      if (e->isVisible() && !e->text().isEmpty()) {
        Activar(e);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
      }
    // Return starts the search. Exactly one hit is required, because the next line takes the key
    // from the current record and clicks the row that holds it.
    Teclear(l->txtModelo, modelo, Qt::Key_Return);
    ASSERT_EQ(l->cdsDatos->RecordCount(), 1) << modelo.toStdString();
    ClicFila(l->gridResultats, "PRD_ID", l->cdsDatos->FieldByName("PRD_ID")->Value());
    Pulsar(l->btnSeleccionar);
  };
  elegirProducto(asistente->btnMontura_Anadir, "Aro 5");
  ASSERT_EQ(asistente->cdsMonturas->RecordCount(), 1) << Mensajes().toStdString();
  elegirProducto(asistente->OD.btnAnadir, "Orma");
  elegirProducto(asistente->OI.btnAnadir, "Orma");
  ASSERT_EQ(asistente->cdsLentesOD->RecordCount(), 1) << Mensajes().toStdString();
  ASSERT_EQ(asistente->cdsLentesOI->RecordCount(), 1) << Mensajes().toStdString();
  // The examination's prescription is on the lenses, their price and cost the catalogue's.
  EXPECT_EQ(asistente->OD.txtCilindro->text(), "- 1,00");
  EXPECT_EQ(asistente->OI.txtCilindro->text(), "- 0,50");
  EXPECT_EQ(asistente->cdsLentesOD->FieldByName("VPR_PVO")->AsMoney(), Money(25));
  // Frame 80,00 + two lenses of 55,00 = 190,00.
  EXPECT_EQ(asistente->cdsGafas->FieldByName("GAF_PVP")->AsMoney(), Money(190));
  Pulsar(asistente->btnGuardarGafas);
  // Saving must close the assistant, and no visible window of its class may remain.
  ASSERT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr) << Mensajes().toStdString();
  if (!Esperados("the glasses", {})) return;
  ASSERT_EQ(Abierta<TfrmVentas>(), venta) << "the sale comes back when its assistant is done";
  EXPECT_EQ(venta->cdsDatos->FieldByName("VTA_PRESUPUESTO")->AsInteger(), 0) << "a sale, not a quotation";
  EXPECT_EQ(venta->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), idOptometria);

  // --- the sale: 10 % off, 50,00 on account into the shop's till ---------------------------
  // 190,00 less 10 % = 171,00.
  Teclear(Control<TWzEditAvancat>(venta, "txtDescuentoPorcentaje"), "10");
  // Tab has left the discount field by now, so the total must be worked out before the sale is
  // saved.
  EXPECT_EQ(venta->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(171));
  Teclear(Control<TWzEditAvancat>(venta, "txtACuenta"), "50");
  // Nobody chose this account: the sale must propose the till by itself, and the payment on
  // account goes there.
  EXPECT_EQ(Control<TWzLookupComboAvancat>(venta, "cmbCuenta")->currentText(), "Caja Principal");
  Pulsar(venta->btnGuardar);
  if (!Esperados("the sale's save", {})) return;
  const qint64 idVenta = venta->Clave();
  ASSERT_GT(idVenta, 0);
  // The pending amount is the total less the payment on account: 171 - 50 = 121. The final payment
  // has to propose this same figure.
  EXPECT_EQ(Texto("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_A_CTA_IMPORTE AS VARCHAR(20)) || ' ' || "
                  "C.CUE_ALIAS || ' ' || CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS V "
                  "JOIN CX_CUENTAS C ON C.CUE_ID = V.VTA_A_CTA_CUE_ID WHERE V.ID = ? AND V.VTA_CLI_ID = ?",
                  {idVenta, idCliente}),
            "171.00 50.00 Caja Principal 121.00");
  // The lenses and the frame wait to be ordered.
  EXPECT_EQ(Texto("SELECT LIST(VPR_PEDIR, ' ') FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {idVenta}), "1 1 1");

  // --- the ticket, which invoices the sale first ----------------------------------------------
  QFile(ticket_).open(QIODevice::WriteOnly | QIODevice::Truncate);  // the printer, switched on
  Activar(venta);
  venta->setFocus();
  // The answer is queued before the key, because the question appears while keyClick() is still
  // running.
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(venta, Qt::Key_F9);
  if (!Esperados("the ticket", {QString::fromUtf8("¿ Desea Facturar esta Venta ?")})) return;
  // The first invoice in a new database: F, the current year, a slash and the number 1 padded to
  // five digits.
  const QString numero = QStringLiteral("F%1/00001").arg(QDate::currentDate().year());
  {
    QFile t(ticket_);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly)) << "no ticket reached the printer";
    const QByteArray b = t.readAll();
    EXPECT_TRUE(b.contains(numero.toLatin1())) << b.toStdString();
    EXPECT_TRUE(b.contains("171,00")) << b.toStdString();
  }
  // The invoice: 171,00 with VAT at 21 % inside: base 171,00 / 1,21 = 141,32, VAT 29,68.
  {
    // Base and VAT must add up to the total to the cent: 141.32 + 29.68 = 171.00.
    QSqlQuery q = s.bd.Ejecutar("SELECT FAC_ID, FAC_NUMERO, CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)), "
                                "CAST(CAST(FAC_IMPORTE_BASE AS NUMERIC(15,2)) AS VARCHAR(20)), "
                                "CAST(CAST(FAC_IMPORTE_IVA AS NUMERIC(15,2)) AS VARCHAR(20)), FAC_CLI_ID FROM VT_FACTURA");
    ASSERT_TRUE(q.next()) << "no invoice";
    EXPECT_EQ(q.value(1).toString(), numero);
    EXPECT_EQ(q.value(2).toString(), "171.00");
    EXPECT_EQ(q.value(3).toString(), "141.32");
    EXPECT_EQ(q.value(4).toString(), "29.68");
    EXPECT_EQ(q.value(5).toLongLong(), idCliente);
    // Each line 10 % off: the frame 72,00 (base 59,50), each lens 49,50 (base 40,91); the bases
    // add up to 59,50 + 40,91 + 40,91 = 141,32.
    EXPECT_EQ(Texto("SELECT LIST(T, ' ') FROM (SELECT CAST(FLI_IMPORTE_TOTAL AS VARCHAR(20)) || '/' || "
                    "CAST(FLI_IMPORTE_BASE AS VARCHAR(20)) AS T FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? "
                    "ORDER BY FLI_IMPORTE_TOTAL DESC)",
                    {q.value(0)}),
              "72.00/59.50 49.50/40.91 49.50/40.91");
    // The same query is still open, so a second row here would mean a second invoice.
    EXPECT_FALSE(q.next()) << "one invoice";
  }

  // --- the job board: the order to the lens maker and its delivery note ----------------------
  Menu({"Ventas/Ingresos", "Seguimiento de Encargos"});
  auto* encargos = Abierta<TfrmEncargos_Gestion>();
  ASSERT_NE(encargos, nullptr) << Mensajes().toStdString();
  // Counts the rows of whichever tab is active, so the tab must be changed first. An inactive data
  // set counts as 0.
  auto filas = [&] { return encargos->DatosActivos()->Active() ? encargos->DatosActivos()->RecordCount() : 0; };
  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Pedir));
  ASSERT_GT(filas(), 0) << "the job is to be ordered";
  ClicFila(encargos->Grid(encargos->PestanaActiva()), "VTA_ID", idVenta);
  Pulsar(encargos->btnPedir);
  // The frame and the lenses have different suppliers, so more than one order opens and Abierta(),
  // which returns a single window, is not enough. The cards are saved first and closed after the
  // checks, since their pointers are used until then.
  std::vector<TfrmCompras_Pedidos*> pedidos;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* p = qobject_cast<TfrmCompras_Pedidos*>(w); p && p->isVisible()) pedidos.push_back(p);
  ASSERT_FALSE(pedidos.empty()) << Mensajes().toStdString();
  for (TfrmCompras_Pedidos* p : pedidos) Pulsar(p->btnGuardar);
  if (!Esperados("the orders", {})) return;
  // The lenses' order to the maker at their cost of 25,00 each, the frame's to its supplier at 30,00.
  EXPECT_EQ(Texto("SELECT LIST(CAST(L.PLI_PVC AS VARCHAR(20)), ' ') FROM CO_PED_LINEAS L JOIN CO_PEDIDOS P ON P.PED_ID = L.PLI_PED_ID "
                  "WHERE P.PED_PRV_ID = 100 AND P.PED_PRG_ID = 2"),
            "25.00 25.00");
  EXPECT_EQ(Texto("SELECT LIST(CAST(L.PLI_PVC AS VARCHAR(20)), ' ') FROM CO_PED_LINEAS L JOIN CO_PEDIDOS P ON P.PED_ID = L.PLI_PED_ID "
                  "WHERE P.PED_PRV_ID = ? AND P.PED_PRG_ID = 1",
                  {idProveedor}),
            "30.00");
  for (TfrmCompras_Pedidos* p : pedidos) Pulsar(p->btnSortir);
  // Read on the same tab after the cards have closed, so the list must have noticed the new orders
  // by itself.
  EXPECT_EQ(filas(), 0) << "nothing left to order";

  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Recibir));
  // One delivery note for each order, the frame's and the lenses', with numbers A-1 and A-2. The
  // limit of 2 ends the loop even if a row stays in the list, and the count below then fails.
  for (int n = 1; filas() > 0 && n <= 2; ++n) {
    ClicFila(encargos->Grid(encargos->PestanaActiva()), "VTA_ID", idVenta);
    Pulsar(encargos->btnRecibir);
    auto* albaran = Abierta<TfrmCompras_Albaran>();
    ASSERT_NE(albaran, nullptr) << Mensajes().toStdString();
    Teclear(albaran->txtNumero, QStringLiteral("A-%1").arg(n), Qt::Key_unknown);
    Pulsar(albaran->btnGuardar);
    Pulsar(albaran->btnSortir);
  }
  if (!Esperados("the delivery notes", {})) return;
  EXPECT_EQ(filas(), 0) << "everything received";
  // Follows the chain back from the delivery line to the order line and on to the line of the
  // sale, so it proves the links as well as the costs. Sorting by VPR_PRG_ID puts the frame (1)
  // before the lenses (2).
  EXPECT_EQ(Texto("SELECT LIST(C, ' ') FROM (SELECT CAST(A.ALI_PVC AS VARCHAR(20)) AS C FROM CO_ALB_LINEAS A "
                  "JOIN CO_PED_LINEAS L ON L.PLI_ID = A.ALI_PLI_ID JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ? ORDER BY P.VPR_PRG_ID, A.ALI_PVC)",
                  {idVenta}),
            "30.00 25.00 25.00");
  // Received, the job waits in the workshop.
  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Taller));
  ClicFila(encargos->Grid(encargos->PestanaActiva()), "VTA_ID", idVenta);
  // A fatal assertion inside Pestana() or ClicFila() ended only that helper. This check stops the
  // road before a button acts on a job that was not selected.
  if (HasFatalFailure()) return;
  r.Respuestas({Respuesta::Si});
  Pulsar(encargos->btnProcesar);
  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Entregar));
  ClicFila(encargos->Grid(encargos->PestanaActiva()), "VTA_ID", idVenta);
  if (HasFatalFailure()) return;
  // Compared after the job has been clicked on the next tab, so a message from that move would
  // also be caught here.
  if (!Esperados("the workshop", {QString::fromUtf8("¿ Desea anotar esta/s Gafas como Procesadas ?")})) return;
  // Delivered to the customer, the glasses' sale comes to the front.
  Pulsar(encargos->btnEntregar);
  if (!Esperados("the delivery", {})) return;
  {
    // Asks for the active window of the main area, because a visible sale could still lie behind
    // another card.
    QMdiSubWindow* delante = principal->MDIArea()->activeSubWindow();
    auto* entregada = delante ? qobject_cast<TfrmVentas*>(delante->widget()) : nullptr;
    ASSERT_NE(entregada, nullptr) << "delivering brings the sale to the front";
    EXPECT_EQ(entregada->Clave(), idVenta);
    // From here on the road works on the card that delivery brought forward, which need not be the
    // same object as before.
    venta = entregada;
  }
  // The cast drops the time of day, so only the date is compared.
  EXPECT_EQ(Valor("SELECT CAST(VTA_ENCARGO_FECHA_ENTREGA AS DATE) FROM VT_VENTAS WHERE ID = ?", {idVenta}).toDate(),
            QDate::currentDate());
  Activar(encargos);
  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Cobrar));
  ASSERT_GT(filas(), 0) << "121,00 are still to be paid";
  ClicFila(encargos->Grid(encargos->PestanaActiva()), "VTA_ID", idVenta);
  if (HasFatalFailure()) return;

  // --- the final payment: 171,00 - 50,00 = 121,00 in cash, on the sale ------------------------
  Activar(venta);
  Pulsar(Control<QToolButton>(venta, "btnCobro_Nuevo"));
  auto* cobro = Abierta<TfrmVentas_Cobro>();
  ASSERT_NE(cobro, nullptr) << Mensajes().toStdString();
  // Nothing was typed: the card must propose the pending amount and the till by itself.
  EXPECT_EQ(cobro->txtImporte->text(), "121,00");
  EXPECT_EQ(cobro->cmbBancoCuenta->currentText(), "Caja Principal");
  Pulsar(cobro->btnGuardar);
  if (!Esperados("the payment", {})) return;
  Pulsar(cobro->btnSortir);
  EXPECT_EQ(Control<QLineEdit>(venta, "txtImportePendiente")->text(), QString::fromUtf8("0,00 €"));
  EXPECT_EQ(Texto("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {idVenta}), "0.00");
  // The 50,00 on account is kept in the sale's own row, so this table holds the final payment
  // alone.
  EXPECT_EQ(Texto("SELECT LIST(CAST(VPA_IMPORTE AS VARCHAR(20)), ' ') FROM VT_PAGOS WHERE VPA_VTA_ID = ?", {idVenta}), "121.00");
  Activar(encargos);
  // The collecting tab was already the current one, and clicking it again would change nothing.
  // Going through another tab enters it anew, so the count is taken after the payment.
  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Entregar));
  Pestana(encargos->tabEncargos, encargos->tabEncargos->widget(TfrmEncargos_Gestion::Cobrar));
  EXPECT_EQ(filas(), 0) << "paid in full: nothing to collect";

  // --- the till's day: 50,00 on account + 121,00 = 171,00, counted and closed -------------------
  Menu({"Resultados", "Caja", "Diario"});
  auto* mayor = Abierta<TfrmCaja_DiarioMayor>();
  ASSERT_NE(mayor, nullptr) << Mensajes().toStdString();
  ASSERT_EQ(mayor->cmbCuentas->currentText(), "Caja Principal");
  const QDate hoy = QDate::currentDate();
  ClicFila(mayor->gridDatos, "FECHA", hoy);
  Pulsar(mayor->btnCuadrar);
  auto* cuadre = Abierta<TfrmCaja_Cuadre>();
  ASSERT_NE(cuadre, nullptr) << Mensajes().toStdString();
  EXPECT_EQ(cuadre->txtCajaEstimada->text(), "171,00");
  // Three notes of 50, one of 20 and a coin of 1: 171,00, no difference.
  Teclear(cuadre->Cantidades[11], "3");
  Teclear(cuadre->Cantidades[10], "1");
  Teclear(cuadre->Cantidades[6], "1");
  EXPECT_EQ(cuadre->txt_Efectivo->text(), "171,00");
  EXPECT_EQ(cuadre->txtTotalCaja->text(), "171,00");
  // Counted less expected: 171 - 171 = 0.
  EXPECT_EQ(cuadre->txtDiferencia->text(), "0,00");
  EXPECT_EQ(cuadre->txtImporteCierre->text(), "171,00");
  // Queued before saving, since the question about closing the till comes up during that click.
  r.Respuestas({Respuesta::Si});
  Pulsar(cuadre->btnGuardar);
  if (!Esperados("the count and the closing", {QString::fromUtf8("¿ Desea Cerrar la Caja ?")})) return;
  EXPECT_EQ(Abierta<TfrmCaja_Cuadre>(), nullptr);
  EXPECT_EQ(Texto("SELECT C.CUE_ALIAS || ' ' || CAST(X.CIE_SALDO AS VARCHAR(20)) FROM CX_CIERRES X "
                  "JOIN CX_CUENTAS C ON C.CUE_ID = X.CIE_CUE_ID WHERE X.CIE_FECHA = CURRENT_DATE"),
            "Caja Principal 171.00");
  {
    // Reads the ledger that has stayed open since before the count, so it must have refreshed
    // itself. If today's row is missing, cerrado stays empty and the comparison fails.
    TClientDataSet* d = mayor->spDiarioMayor;
    QString cerrado;
    for (int f = 0; f < d->RecordCount(); ++f)
      if (d->ValueAt(f, d->FieldByName("FECHA")->Index()).toDate() == hoy)
        cerrado = d->ValueAt(f, d->FieldByName("Cerrado")->Index()).toString();
    EXPECT_EQ(cerrado, "Si") << "the ledger shows the day closed";
  }

  // Getting here means that no step returned early. EXPECT failures along the way do not stop the
  // road, but they still fail the test.
  terminado_ = true;
}

// A fatal assertion or an early return leaves Recorrido() only, so the flag is checked here. On
// failure the messages shown so far tell how far it got.
TEST_F(RecorridoPrincipal, UnaGafaDesdeLaFichaDelClienteHastaElCierreDeCaja) {
  Recorrido();
  ASSERT_TRUE(terminado_) << "the road stopped: " << Mensajes().toStdString();
}

}  // namespace
