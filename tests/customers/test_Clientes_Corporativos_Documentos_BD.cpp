// The corporate-customer card's quotations, sales and invoices as the staff use them: the
// buttons each sub-right of the customer list enables, a new document for the company (a new
// company saved first, a stored one as it stands), opening, copying, crediting and deleting with
// their questions, every saved document refreshing the three lists, and an attached document
// opened by the desktop and taken back when changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "customers/Clientes_Corporativos.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Grid.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"
#include "sales/core/Servicios.h"

// Clicks the card's buttons and records what it asks other windows to do, without opening them.
// The fixture registers recorders for the sale and invoice windows and for the services that
// create documents; existing documents land in abiertas and new ones in nuevos. A test reads the
// recorded key, navigation list and rights, and can call the recorded alGuardar to play a save
// made in that window. Rights are rows of AX_SEGURIDAD, reloaded after each change. PrintTo is in
// Qt's namespace, where GoogleTest looks it up for QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kEmpresa = 100, kEmpleado = 1;
// Compared with the messages to the letter, so a change of wording in the application has to be
// made here too.
const QString kSinDerechos = QString::fromUtf8("No tiene Derechos para acceder a esta Opción");

// The desktop's handler for files while it lives: the file goes to the test instead of a program.
class TEscritorioPrueba : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its slot name, "Abrir", so the class needs Q_OBJECT and the method
  // must stay a slot taking a QUrl.
  explicit TEscritorioPrueba(std::function<void(const QUrl&)> alAbrir) : alAbrir_(std::move(alAbrir)) {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Abrir");
  }
  // The registration is global to the application. Without this, Qt would keep a pointer to a
  // destroyed object for later file addresses.
  ~TEscritorioPrueba() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
 public slots:
  void Abrir(const QUrl& url) { alAbrir_(url); }

 private:
  std::function<void(const QUrl&)> alAbrir_;
};

// One request to open an existing document, as the recorder received it.
struct TApertura {
  QString clase;
  qint64 id = 0;
  // What the real window would call after saving; kept so that a test can check it was supplied.
  std::function<void()> alGuardar;
  TClientDataSet* navegacion = nullptr;
  // Whether rights were waiting for the window when it was asked for, as returned by
  // TomarDerechosFicha.
  bool pendientes = false;
};

// One request for a new document; servicio tells which of the three services was called.
struct TNuevo {
  QString servicio;
  int tipo = 0;
  QVariant cliente;
  std::function<void()> alGuardar;
  TClientDataSet* navegacion = nullptr;
  // These start at 0 while the card passes -1 for no examination, so a value that was not handed
  // over does not pass for one that was.
  int optometria = 0, queratometria = 0;
};

// The company and its one employee exist before each test; the documents are added by the tests
// themselves.
class CorporativosDocumentos : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    // Sales and invoices share one recorder, which notes the class name. It returns no window, so
    // the card has to cope with a null result.
    for (const char* clase : {"TfrmVentas", "TfrmFactura"})
      RegistrarFicha(QString::fromLatin1(clase), [this, c = QString::fromLatin1(clase)](const TAperturaFicha& a) -> QWidget* {
        TDerechos d;
        // The rights are taken inside the opening, at the moment a real window would take them.
        // Their content in d is not looked at, just whether there were any.
        abiertas.push_back({c, a.id.toLongLong(), a.alGuardar, a.navegacion, TomarDerechosFicha(&d)});
        return nullptr;
      });
    // Builds the recorder for sales and quotations, whose services have the same signature and
    // differ here by name. The name is captured by value because the inner lambda outlives this
    // call.
    auto venta = [this](const char* nombre) {
      return [this, n = QString::fromLatin1(nombre)](QWidget*, int tipo, const QVariant& cliente, std::function<void()> al,
                                                     TClientDataSet* nav, int opt, int que) -> QWidget* {
        nuevos.push_back({n, tipo, cliente, std::move(al), nav, opt, que});
        return nullptr;
      };
    };
    Ventas::Servicios().CreateVenta = venta("venta");
    Ventas::Servicios().CreatePresupuesto = venta("presupuesto");
    // The invoice service has no type or examinations, so zeros are recorded in their place.
    Ventas::Servicios().CreateFacturaCliente = [this](QWidget*, qint64 cliente, std::function<void()> al,
                                                      TClientDataSet* nav) -> QWidget* {
      nuevos.push_back({"factura", 0, QVariant(cliente), std::move(al), nav, 0, 0});
      return nullptr;
    };
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_CC_CLIENTE_CORPORATIVO, CLI_CC_NOMBRE_COMERCIAL) "
                  "VALUES (?, ?, 1, 'Norte')",
                  {kEmpresa, optica});
    Cliente(kEmpleado, "Ana", "Empleada");
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = ? WHERE ID = ?", {kEmpresa, kEmpleado});
  }
  // The registered openings hold a pointer to this fixture, so they are emptied before it is
  // destroyed.
  void TearDown() override {
    TClientesPrueba::TearDown();
    VaciarAperturas();
  }
  // Rights of level 3 for one action; the cached rights are read again.
  void Derechos(const QString& accion, bool alta, bool eliminar) {
    // The old row goes first, so that an action has one row for level 3 and not one for each call.
    s.bd.Ejecutar("DELETE FROM AX_SEGURIDAD WHERE SEG_ACCION = ? AND SEG_NIV_ID = 3", {accion});
    // Consulting and modifying are granted in each row; the tests vary adding and deleting alone.
    s.bd.Ejecutar("INSERT INTO AX_SEGURIDAD (SEG_ID, SEG_ACCION, SEG_NIV_ID, SEG_ACCESO_CONSULTAR, SEG_ACCESO_MODIFICAR, "
                  "SEG_ACCESO_ALTA, SEG_ACCESO_ELIMINAR) VALUES (GEN_ID(AX_SEGURIDAD_GEN, 1), ?, 3, 1, 1, ?, ?)",
                  {accion, int(alta), int(eliminar)});
    dmData->cdsSeguridad->Refresh();
  }
  // A sale of the company itself (or a quotation of its employee), closed or invoiced as asked.
  void Venta(qint64 id, qint64 cliente, int presupuesto, int cerrada = 0, const QVariant& factura = {}) {
    // presupuesto is 0 or 1 and sets both flags: 1 gives VTA_VENTA 0 and VTA_PRESUPUESTO 1. A null
    // factura leaves the sale not invoiced.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, "
                  "VTA_CERRADA, VTA_FAC_NUMERO) VALUES (?, ?, ?, CURRENT_DATE, 4, ?, ?, ?, ?)",
                  {id, optica, cliente, 1 - presupuesto, presupuesto, cerrada, factura});
  }
  // A null numero makes an invoice that has no number yet, which is deleted with a different
  // question.
  void Factura(qint64 id, const QVariant& numero, int cerrada = 0) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_CONCEPTO, FAC_FECHA, FAC_NUMERO, FAC_CERRADA) "
                  "VALUES (?, ?, ?, 'Gafas', CURRENT_DATE, ?, ?)",
                  {id, optica, kEmpresa, numero, cerrada});
  }
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }
  TfrmClientes_Corporativos* Abrir() {
    auto* f = TfrmFicha::CreateConId<TfrmClientes_Corporativos>(nullptr, kEmpresa);
    QApplication::setActiveWindow(f);
    return f;
  }
  static void Pagina(TfrmClientes_Corporativos* f, const QString& titulo) {
    f->pgcPaginas->setCurrentWidget(f->Pagina(titulo));
  }
  // Looks for the row by its key and selects it through the grid, as a user would. The last check
  // proves that the dataset's current row followed the grid, since the buttons act on that row. If
  // the key is absent, it fails there.
  static void Elegir(TGridDatos* g, TClientDataSet* ds, const char* campo, qint64 id) {
    for (int i = 0; i < ds->RecordCount(); ++i)
      if (ds->ValueAt(i, ds->FieldByName(QString::fromLatin1(campo))->Index()).toLongLong() == id) {
        g->SeleccionarFila(i);
        break;
      }
    ASSERT_EQ(ds->FieldByName(QString::fromLatin1(campo))->AsLargeInt(), id);
  }
  // Refuses to click a button a user could not reach, so the right page has to be shown
  // beforehand. An ASSERT failing here leaves this helper but not the calling test. Pending events
  // run before returning, so callers can check results at once.
  static void Clic(QPushButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }

  std::vector<TApertura> abiertas;
  // In the order of the calls. Tests clear it before a click so that entry 0 is the request just
  // made.
  std::vector<TNuevo> nuevos;
};

// First checks which buttons each right enables when the card opens, then takes rights away from
// an open card to show that deleting asks for them again.
TEST_F(CorporativosDocumentos, SubRightsEnableTheButtonsAndDeletesAreCheckedAtTheClick) {
  // Has to match the level that Derechos writes its rows for.
  NivelSeguridad = 3;
  struct Caso {
    const char* accion;
    bool alta, eliminar;
    std::vector<const char*> altas, eliminaciones;
  };
  // Each right is granted alone and in one area at a time. With adding on sales, btnDuplicarVenta
  // must be enabled and btnEliminarVenta disabled; with deleting, the reverse. Crediting an
  // invoice follows the right to add, as copying does.
  const Caso casos[] = {
      {"actClientes_Gestion#Ventas", true, false, {"btnDuplicarVenta"}, {"btnEliminarVenta"}},
      {"actClientes_Gestion#Ventas", false, true, {"btnDuplicarVenta"}, {"btnEliminarVenta"}},
      {"actClientes_Gestion#Presupuestos", true, false, {"btnDuplicarPresupuesto"}, {"btnEliminarPresupuesto"}},
      {"actClientes_Gestion#Presupuestos", false, true, {"btnDuplicarPresupuesto"}, {"btnEliminarPresupuesto"}},
      {"actClientes_Gestion#Facturas", true, false, {"btnDuplicarFactura", "btnAbonarFactura"}, {"btnEliminarFactura"}},
      {"actClientes_Gestion#Facturas", false, true, {"btnDuplicarFactura", "btnAbonarFactura"}, {"btnEliminarFactura"}},
  };
  const char* const acciones[] = {"actClientes_Gestion#Ventas", "actClientes_Gestion#Presupuestos",
                                  "actClientes_Gestion#Facturas"};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.accion) + (c.alta ? " alta" : "") + (c.eliminar ? " eliminar" : ""));
    // Takes the rights from all three areas first, or the one granted by the previous case would
    // remain. The card is opened after both steps, since its buttons are set from the rights in
    // force then.
    for (const char* a : acciones) Derechos(QString::fromLatin1(a), false, false);
    Derechos(QString::fromLatin1(c.accion), c.alta, c.eliminar);
    auto* f = Abrir();
    for (const char* b : c.altas) EXPECT_EQ(f->findChild<QPushButton*>(b)->isEnabled(), c.alta) << b;
    for (const char* b : c.eliminaciones) EXPECT_EQ(f->findChild<QPushButton*>(b)->isEnabled(), c.eliminar) << b;
    // New and edit follow the windows, not the sub-rights.
    for (const char* b : {"btnNuevaVenta", "btnNuevoPresupuesto", "btnNuevaFactura", "btnEditarVenta",
                          "btnEditarPresupuesto", "btnEditarFactura"})
      EXPECT_TRUE(f->findChild<QPushButton*>(b)->isEnabled()) << b;
    f->CerrarConfirmando(false, false);
    Liberados();
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();

  // Withdrawn after the card opened: each delete is refused at the click and nothing goes.
  Venta(11, kEmpresa, 0);
  Venta(12, kEmpleado, 1);
  Factura(13, QVariant());
  // With full rights at opening the delete buttons are enabled, and they remain so after the next
  // change. That lets the click through to the check behind it.
  for (const char* a : acciones) Derechos(QString::fromLatin1(a), true, true);
  auto* f = Abrir();
  for (const char* a : acciones) Derechos(QString::fromLatin1(a), true, false);
  Pagina(f, "Ventas");
  Clic(f->btnEliminarVenta);
  Pagina(f, "Presupuestos");
  Clic(f->btnEliminarPresupuesto);
  Pagina(f, "Facturas");
  Clic(f->btnEliminarFactura);
  // Three refusals and nothing else: the right is checked before any question about deleting.
  EXPECT_EQ(r.Textos(), QStringList(3, kSinDerechos));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID IN (11, 12)"), 2);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = 13"), 1);
}

TEST_F(CorporativosDocumentos, NewDocumentsAreTheCompanysAndANewCompanyIsSavedFirst) {
  // A stored company is not saved first, even with a change typed.
  auto* f = Abrir();
  // Leaves an unsaved change on the card, which the end of this part looks for again.
  Teclear(f->txtPoblacion, "Lleida");
  // Goes through the pages with their button, the service expected and the list that should be
  // passed for navigation.
  for (auto [pagina, boton, servicio, lista] :
       {std::tuple{"Presupuestos", f->btnNuevoPresupuesto, "presupuesto", f->cdsPresupuestos},
        std::tuple{"Ventas", f->btnNuevaVenta, "venta", f->cdsVentas},
        std::tuple{"Facturas", f->btnNuevaFactura, "factura", f->cdsFacturas}}) {
    SCOPED_TRACE(servicio);
    nuevos.clear();
    Pagina(f, pagina);
    Clic(boton);
    ASSERT_EQ(nuevos.size(), 1u);
    EXPECT_EQ(nuevos[0].servicio, servicio);
    EXPECT_EQ(nuevos[0].cliente.toLongLong(), kEmpresa);
    EXPECT_EQ(nuevos[0].navegacion, lista);
    // Invoices are left out because their recorder fills these fields with zeros of its own.
    if (QString::fromLatin1(servicio) != "factura") {
      // The sales document asks the type; no examination comes with it.
      EXPECT_EQ(nuevos[0].tipo, -1);
      EXPECT_EQ(nuevos[0].optometria, -1);
      EXPECT_EQ(nuevos[0].queratometria, -1);
    }
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(f->HayCambios());
  // The town typed above is still on the card and has not reached the table, so opening three
  // documents saved nothing.
  EXPECT_TRUE(Valor("SELECT CLI_POBLACION FROM CL_CLIENTES WHERE ID = ?", {kEmpresa}).isNull());

  // Whatever document is saved, the three lists are read again.
  Venta(21, kEmpresa, 0);
  Venta(22, kEmpleado, 1);
  Factura(23, "F-23");
  // The list was cleared on each round, so this is the callback of the invoice, the last request.
  // Calling it must refresh sales and quotations as well as invoices.
  nuevos[0].alGuardar();
  EXPECT_TRUE(f->cdsVentas->Locate("ID", qint64(21)));
  EXPECT_TRUE(f->cdsPresupuestos->Locate("ID", qint64(22)));
  EXPECT_TRUE(f->cdsFacturas->Locate("FAC_ID", qint64(23)));
  f->CerrarConfirmando(false, false);
  Liberados();

  // A new company: the question; No opens nothing, Yes saves and opens the sale for its key.
  auto* n = TfrmFicha::CreateNueva<TfrmClientes_Corporativos>(nullptr);
  QApplication::setActiveWindow(n);
  Teclear(n->txtNombreComercial, "Sur");
  nuevos.clear();
  // After No the company is still unsaved, so the second click asks the same question again.
  r.Respuestas({Respuesta::No});
  Pagina(n, "Ventas");
  Clic(n->btnNuevaVenta);
  EXPECT_TRUE(nuevos.empty());
  r.Respuestas({Respuesta::Si});
  Clic(n->btnNuevaVenta);
  ASSERT_EQ(nuevos.size(), 1u);
  EXPECT_GT(n->Clave(), 0);
  // The sale is requested for the key under which the company has just been stored, not for an
  // empty or provisional one.
  EXPECT_EQ(nuevos[0].cliente.toLongLong(), n->Clave());
  EXPECT_EQ(Valor("SELECT CLI_CC_NOMBRE_COMERCIAL FROM CL_CLIENTES WHERE ID = ?", {n->Clave()}).toString(), "Sur");
}

// Each page is tried by button and by double click, and both must lead to the same request.
TEST_F(CorporativosDocumentos, EditOpensTheRowByKeyWithItsSubActionsRightsAndTheListAsNavigation) {
  Venta(31, kEmpresa, 0);
  Venta(32, kEmpleado, 1);
  Factura(33, "F-33");
  auto* f = Abrir();
  struct Caso {
    const char* pagina;
    QPushButton* boton;
    TGridDatos* grid;
    const char* clase;
    qint64 id;
    TClientDataSet* lista;
  };
  // Quotations open in the same window class as sales; the key and the navigation list tell them
  // apart.
  for (const Caso& c : {Caso{"Ventas", f->btnEditarVenta, f->grdVentas, "TfrmVentas", 31, f->cdsVentas},
                        Caso{"Presupuestos", f->btnEditarPresupuesto, f->grdPresupuestos, "TfrmVentas", 32, f->cdsPresupuestos},
                        Caso{"Facturas", f->btnEditarFactura, f->grdFacturas, "TfrmFactura", 33, f->cdsFacturas}}) {
    SCOPED_TRACE(c.pagina);
    abiertas.clear();
    Pagina(f, c.pagina);
    Clic(c.boton);
    // The double click does as the button.
    emit c.grid->Activada();
    // One entry from the click and one from the double click. Clearing the record on each round
    // keeps the count at two.
    ASSERT_EQ(abiertas.size(), 2u);
    for (const TApertura& a : abiertas) {
      EXPECT_EQ(a.clase, c.clase);
      EXPECT_EQ(a.id, c.id);
      EXPECT_EQ(a.navegacion, c.lista);
      // Taking rights is part of each opening, so the card has to hand them over anew for the
      // second one.
      EXPECT_TRUE(a.pendientes) << "the sub-action's rights are pending for the card";
      EXPECT_TRUE(bool(a.alGuardar));
    }
  }
}

// The rows cover each answer the card can give: 41 is closed, 42 invoiced, 43 free, 44 a
// quotation, 45 an invoice without number, 46 a numbered one, and 47 numbered and closed.
TEST_F(CorporativosDocumentos, DeletingRefusesClosedAndInvoicedSalesAndAsksByTheInvoicesNumber) {
  Venta(41, kEmpresa, 0, 1);
  Venta(42, kEmpresa, 0, 0, "F-42");
  Venta(43, kEmpresa, 0);
  Venta(44, kEmpleado, 1);
  Factura(45, QVariant());
  Factura(46, "F-46");
  Factura(47, "F-47", 1);
  auto* f = Abrir();
  // The question for a numbered invoice, whose removal leaves a gap in the numbering. It is
  // compared whole, line breaks included.
  const QString numerada = QString::fromUtf8(
      "Si elimina la Factura pueden quedar vacíos en la lista\ncorrelativa por Fecha de Números de Factura y deberá\n"
      "corregirlo manualmente.\n¿ Está seguro que desea eliminarla ?");
  struct Caso {
    const char* pagina;
    const char* campo;
    qint64 id;
    std::vector<Respuesta> respuestas;
    QString mensaje;
    bool borrada;
  };
  // A case without answers expects a refusal with no question. Sale 43 comes twice, No before Yes,
  // because the second run deletes it. Invoice 47 has a number too, but being closed is what
  // counts and the question is not reached.
  const std::vector<Caso> casos = {
      {"Ventas", "ID", 41, {}, "La Venta está Cerrada, debe abrirla antes de poder eliminarla", false},
      {"Ventas", "ID", 42, {}, "La Venta ya está Facturada, debe borrar su Factura antes de poder eliminarla", false},
      {"Ventas", "ID", 43, {Respuesta::No}, "¿ Está seguro que desea Eliminar la Venta seleccionada ?", false},
      {"Ventas", "ID", 43, {Respuesta::Si}, "¿ Está seguro que desea Eliminar la Venta seleccionada ?", true},
      {"Presupuestos", "ID", 44, {Respuesta::Si}, "¿ Desea eliminar el Presupuesto seleccionado ?", true},
      {"Facturas", "FAC_ID", 47, {}, "La Factura está Cerrada, debe abrirla antes de poder eliminarla", false},
      {"Facturas", "FAC_ID", 45, {Respuesta::Si}, "¿ Desea elimminar esta Factura ?", true},
      {"Facturas", "FAC_ID", 46, {Respuesta::Si}, numerada, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.pagina << " " << c.id);
    Pagina(f, c.pagina);
    const bool factura = QString::fromLatin1(c.pagina) == "Facturas";
    TClientDataSet* ds = factura ? f->cdsFacturas : QString::fromLatin1(c.pagina) == "Ventas" ? f->cdsVentas : f->cdsPresupuestos;
    TGridDatos* g = factura ? f->grdFacturas : QString::fromLatin1(c.pagina) == "Ventas" ? f->grdVentas : f->grdPresupuestos;
    QPushButton* b = factura ? f->btnEliminarFactura
                             : QString::fromLatin1(c.pagina) == "Ventas" ? f->btnEliminarVenta : f->btnEliminarPresupuesto;
    Elegir(g, ds, c.campo, c.id);
    // Marks where this case starts, so that mid(n0) gives its own messages. Exactly one is
    // expected, which also rules out a second question after a refusal.
    const int n0 = r.Textos().size();
    for (Respuesta x : c.respuestas) r.Respuestas({x});
    Clic(b);
    EXPECT_EQ(r.Textos().mid(n0), QStringList{c.mensaje});
    const QString sql = factura ? QStringLiteral("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = ?")
                                : QStringLiteral("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?");
    EXPECT_EQ(Cuenta(sql, {c.id}), c.borrada ? 0 : 1);
    // The open list must agree with the table in both directions: the row is gone after a delete
    // and still there after a refusal or a No.
    EXPECT_EQ(ds->Locate(c.campo, c.id), !c.borrada) << "the list follows";
  }
}

// Invoices and sales differ after copying: a new invoice opens with the list as navigation, a
// copied sale with none.
TEST_F(CorporativosDocumentos, CopiesAndCreditNotesOpenTheNewDocumentWithTheCardsOwnQuestion) {
  Factura(51, "F-51");
  Venta(52, kEmpresa, 0);
  auto* f = Abrir();
  Pagina(f, "Facturas");
  // The last value is the concept expected in the new invoice. A copy keeps "Gafas" from the
  // original, while a credit note names the invoice it cancels.
  for (auto [boton, texto, concepto] :
       {std::tuple{f->btnDuplicarFactura, "¿ Desea crear un duplicado de la Factura seleccionada ?", "Gafas"},
        std::tuple{f->btnAbonarFactura, "¿ Desea Abonar la Factura seleccionada ?", "Abono Factura nº F-51"}}) {
    SCOPED_TRACE(texto);
    abiertas.clear();
    const int n0 = r.Textos().size();
    r.Respuestas({Respuesta::Si});
    // Selected again on each round, because after the first one the list also holds the copy.
    Elegir(f->grdFacturas, f->cdsFacturas, "FAC_ID", 51);
    Clic(boton);
    EXPECT_EQ(r.Textos().mid(n0), QStringList{QString::fromUtf8(texto)});
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0].clase, "TfrmFactura");
    EXPECT_NE(abiertas[0].id, 51);
    EXPECT_EQ(abiertas[0].navegacion, f->cdsFacturas);
    EXPECT_TRUE(f->cdsFacturas->Locate("FAC_ID", abiertas[0].id)) << "the list shows it";
    EXPECT_EQ(Valor("SELECT FAC_CONCEPTO FROM VT_FACTURA WHERE FAC_ID = ? AND FAC_CLI_ID = ?", {abiertas[0].id, kEmpresa})
                  .toString(),
              QString::fromUtf8(concepto));
  }
  // A copied sale opens by its new key without navigation; No copies nothing.
  Pagina(f, "Ventas");
  Elegir(f->grdVentas, f->cdsVentas, "ID", 52);
  abiertas.clear();
  r.Respuestas({Respuesta::No});
  Clic(f->btnDuplicarVenta);
  EXPECT_TRUE(abiertas.empty());
  // Still the one sale 52, so the No was obeyed before anything was written.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_CLI_ID = ?", {kEmpresa}), 1);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnDuplicarVenta);
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].clase, "TfrmVentas");
  EXPECT_NE(abiertas[0].id, 52);
  EXPECT_EQ(abiertas[0].navegacion, nullptr);
  EXPECT_TRUE(f->cdsVentas->Locate("ID", abiertas[0].id));
}

TEST_F(CorporativosDocumentos, ADocumentOpensThroughTheDesktopAfterAskingAndAChangeIsKeptWithTheRecord) {
  s.bd.Ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE, DOC_DOCUMENTO) VALUES (61, ?, 'contrato.pdf', ?)",
                {kEmpresa, QByteArray("original")});
  QStringList abiertos;
  // While this is empty the handler just notes the file; once filled, it also overwrites the file
  // with these bytes.
  QByteArray escribir;
  QTemporaryDir temporal;
  const QByteArray antes = qgetenv("TMPDIR");
  // On Unix, Qt takes its temporary folder from TMPDIR. Pointing it at a folder of the test's own
  // makes any copy left behind visible.
  qputenv("TMPDIR", temporal.path().toLocal8Bit());
  // Restores the variable from a destructor, so it also happens when an ASSERT leaves the test
  // early.
  struct TRestaurar {
    QByteArray v;
    ~TRestaurar() { qputenv("TMPDIR", v); }
  } restaurar{antes};
  // As an editor would, the program changes the file when asked to.
  TEscritorioPrueba escritorio([&](const QUrl& url) {
    abiertos << url.toLocalFile();
    if (!escribir.isEmpty()) {
      // Opening with WriteOnly truncates the file, so nothing of the old content remains after the
      // new bytes.
      QFile g(url.toLocalFile());
      if (g.open(QIODevice::WriteOnly)) g.write(escribir);
    }
  });
  auto* f = Abrir();
  Pagina(f, "Documentación");
  ASSERT_EQ(f->cdsDocumentos->RecordCount(), 1);

  // Not confirmed: the desktop is not asked and no copy stays.
  r.Respuestas({Respuesta::No});
  Clic(f->btnVerDocumento);
  EXPECT_TRUE(abiertos.isEmpty());
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea abrir el archivo: contrato.pdf ?"));
  // Hidden entries are listed too, so a leftover under any name would be noticed.
  EXPECT_TRUE(QDir(temporal.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

  // Opened and changed there: the row takes the new bytes, written with the record's save.
  escribir = "firmado";
  r.Respuestas({Respuesta::Si});
  Clic(f->btnVerDocumento);
  ASSERT_EQ(abiertos.size(), 1);
  EXPECT_TRUE(abiertos[0].endsWith("/contrato.pdf")) << abiertos[0].toStdString();
  EXPECT_TRUE(abiertos[0].startsWith(temporal.path())) << abiertos[0].toStdString();
  // By the time the click returns, the card has read the file back and deleted it. The change was
  // in time because the handler writes it during the call that opens the document.
  EXPECT_FALSE(QFile::exists(abiertos[0])) << "the copy is removed after use";
  EXPECT_EQ(f->cdsDocumentos->FieldByName("DOC_DOCUMENTO")->Value().toByteArray(), QByteArray("firmado"));
  // The new bytes are in the card's dataset alone; the table keeps "original" until the record is
  // saved.
  EXPECT_EQ(Valor("SELECT DOC_DOCUMENTO FROM CL_DOCUMENTO WHERE DOC_ID = 61").toByteArray(), QByteArray("original"));
  ASSERT_ALCANZABLE(f->btnGuardar);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT DOC_DOCUMENTO FROM CL_DOCUMENTO WHERE DOC_ID = 61").toByteArray(), QByteArray("firmado"));
}

}  // namespace

#include "test_Clientes_Corporativos_Documentos_BD.moc"
