// The customer card's lists of documents driven like a person: the buttons each sub-right
// enables and refuses at the click, the save before a new document, deleting sales, invoices
// and examinations, copies and credit notes opening the new document, and the windows that
// come alive when they register. The sales windows are recording stand-ins in the registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "customers/Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Grid.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "sales/core/Servicios.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Compared as a whole with each message a refused click leaves, so the text must match the
// program's to the letter.
const QString kSinDerechos = QString::fromUtf8("No tiene Derechos para acceder a esta Opción");

// What a stand-in card was opened with, and the rights that were pending for it.
struct TApertura {
  QString clase;
  qint64 id = 0;
  // Tells only whether a callback came with the opening. The callback itself is not kept.
  bool alGuardar = false;
  // Borrowed from the card and compared by address, to see which of its lists was handed over.
  TClientDataSet* navegacion = nullptr;
  TDerechos derechos;
  // True when rights were waiting at the moment of opening. Only then does derechos hold anything
  // worth checking.
  bool pendientes = false;
};

// Fixture for the card of customer 101. Sales and invoice windows are replaced by openers that
// note their call in abiertas, and the helpers insert documents and rights straight into the
// database, before a card is created or behind its back.
class ClientesListas : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    for (const char* clase : {"TfrmVentas", "TfrmFactura"})
      RegistrarFicha(QString::fromLatin1(clase), [this, c = QString::fromLatin1(clase)](const TAperturaFicha& a) -> QWidget* {
        TApertura x{c, a.id.toLongLong(), bool(a.alGuardar), a.navegacion, {}, false};
        // The rights have to be fetched during the opening itself, as this is where a real card
        // would pick them up.
        x.pendientes = TomarDerechosFicha(&x.derechos);
        abiertas.push_back(x);
        // No window is made, so the card under test has to cope with a null result.
        return nullptr;
      });
    Cliente(101, "Pere", "Roca");
  }
  void TearDown() override {
    TClientesPrueba::TearDown();
    VaciarAperturas();
  }
  // Rights of a level for one action; the cached rights are read again.
  void Derechos(const QString& accion, bool alta, bool eliminar) {
    // The old row goes first, so a second call for the same action replaces the rights instead of
    // adding a rival row.
    s.bd.Ejecutar("DELETE FROM AX_SEGURIDAD WHERE SEG_ACCION = ? AND SEG_NIV_ID = 3", {accion});
    s.bd.Ejecutar("INSERT INTO AX_SEGURIDAD (SEG_ID, SEG_ACCION, SEG_NIV_ID, SEG_ACCESO_CONSULTAR, SEG_ACCESO_MODIFICAR, "
                  "SEG_ACCESO_ALTA, SEG_ACCESO_ELIMINAR) VALUES (GEN_ID(AX_SEGURIDAD_GEN, 1), ?, 3, 1, 1, ?, ?)",
                  {accion, int(alta), int(eliminar)});
    // Without this the program would go on with the rights it read earlier. An open card's buttons
    // are a separate matter, as the withdrawal test shows.
    dmData->cdsSeguridad->Refresh();
  }
  // Sales and quotations share one table. VTA_VENTA is 1 minus presupuesto, so exactly one of the
  // two flags is set: Venta(1, 0) makes a sale, Venta(2, 1) a quotation. By default the document
  // is open, not invoiced and tied to no examination.
  void Venta(qint64 id, int presupuesto, int cerrada = 0, const QVariant& factura = {}, const QVariant& optometria = {}) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, "
                  "VTA_CERRADA, VTA_FAC_NUMERO, VTA_OPT_ID) VALUES (?, ?, 101, CURRENT_DATE, 4, ?, ?, ?, ?, ?)",
                  {id, optica, 1 - presupuesto, presupuesto, cerrada, factura, optometria});
  }
  // A null numero makes an invoice without a number, which the program treats differently when
  // deleting and when crediting. No lines are inserted.
  void Factura(qint64 id, const QVariant& numero, int cerrada = 0) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_CONCEPTO, FAC_FECHA, FAC_NUMERO, FAC_CERRADA) "
                  "VALUES (?, ?, 101, 'Gafas', CURRENT_DATE, ?, ?)",
                  {id, optica, numero, cerrada});
  }
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }
  // Picks the row of that key in the list's grid, as a click would.
  static void Elegir(TGridDatos* g, TClientDataSet* ds, const char* campo, qint64 id) {
    // ValueAt reads row i without moving the current record, so only the final selection in the
    // grid changes it. The row index is used for dataset and grid alike.
    for (int i = 0; i < ds->RecordCount(); ++i)
      if (ds->ValueAt(i, ds->FieldByName(QString::fromLatin1(campo))->Index()).toLongLong() == id) {
        g->SeleccionarFila(i);
        break;
      }
    // Catches a key that is not in the list: the loop then selects nothing, and the next click
    // would act on whatever row was current.
    ASSERT_EQ(ds->FieldByName(QString::fromLatin1(campo))->AsLargeInt(), id);
  }
  static void Clic(QPushButton* b) {
    ASSERT_NE(b, nullptr);
    // A disabled Qt button ignores the click without an error. Where a test expects a refusal
    // message, the button therefore has to be enabled first.
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }

  std::vector<TApertura> abiertas;
};

// Each sub-action's add and delete rights enable its list's buttons without a message; a right
// withdrawn while the card is open is refused at the click and nothing is deleted.
TEST_F(ClientesListas, SubRightsEnableTheButtonsAndAreCheckedAtTheClick) {
  NivelSeguridad = 3;
  // An empty cancellation hook is in place before any card is created, so that btnAnularVenta can
  // be judged by its right alone.
  Ventas::Servicios().CreateAnulacion = [](const QVariant&, std::function<void()>) {};
  struct Caso {
    const char* accion;
    bool alta, eliminar;
    std::vector<const char*> altas, eliminaciones;
  };
  // Each row grants at most one right of one action. In the first, adding sales is allowed and
  // deleting is not, so the copy button must be enabled while delete and cancel are disabled.
  const Caso casos[] = {
      {"actClientes_Gestion#Ventas", true, false, {"btnDuplicarVenta"}, {"btnEliminarVenta", "btnAnularVenta"}},
      {"actClientes_Gestion#Ventas", false, true, {"btnDuplicarVenta"}, {"btnEliminarVenta", "btnAnularVenta"}},
      {"actClientes_Gestion#Presupuestos", true, false, {"btnDuplicarPresupuesto"}, {"btnEliminarPresupuesto"}},
      {"actClientes_Gestion#Presupuestos", false, true, {"btnDuplicarPresupuesto"}, {"btnEliminarPresupuesto"}},
      {"actClientes_Gestion#Facturas", true, false, {"btnDuplicarFactura", "btnAbonarFactura"}, {"btnEliminarFactura"}},
      {"actClientes_Gestion#Facturas", false, true, {"btnDuplicarFactura", "btnAbonarFactura"}, {"btnEliminarFactura"}},
      {"actClientes_Gestion#Optometrias", false, true, {}, {"btnEliminarOptometria"}},
      {"actClientes_Gestion#Audiometrias", false, true, {}, {"btnEliminarAudiometria"}},
      {"actClientes_Gestion#Audiometrias", true, false, {}, {"btnEliminarAudiometria"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.accion) + (c.alta ? " alta" : "") + (c.eliminar ? " eliminar" : ""));
    // All five actions are cleared before one is granted, so a right left over from the previous
    // case cannot enable a button.
    for (const char* a : {"actClientes_Gestion#Ventas", "actClientes_Gestion#Presupuestos", "actClientes_Gestion#Facturas",
                          "actClientes_Gestion#Optometrias", "actClientes_Gestion#Audiometrias"})
      Derechos(QString::fromLatin1(a), false, false);
    Derechos(QString::fromLatin1(c.accion), c.alta, c.eliminar);
    auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
    for (const char* b : c.altas) EXPECT_EQ(f->findChild<QPushButton*>(b)->isEnabled(), c.alta) << b;
    for (const char* b : c.eliminaciones) EXPECT_EQ(f->findChild<QPushButton*>(b)->isEnabled(), c.eliminar) << b;
    // The card is closed before the next case rewrites the rights, so each card is created under
    // exactly one combination.
    f->CerrarConfirmando(false, false);
    Liberados();
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();

  // Withdrawn after the card opened: each delete and the cancellation are refused at the click.
  Venta(1, 0);
  Venta(2, 1);
  Factura(3, QVariant());
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (4, ?, 101, CURRENT_DATE)", {optica});
  for (const char* a : {"actClientes_Gestion#Ventas", "actClientes_Gestion#Presupuestos", "actClientes_Gestion#Facturas",
                        "actClientes_Gestion#Optometrias"})
    Derechos(QString::fromLatin1(a), true, true);
  int anuladas = 0;
  Ventas::Servicios().CreateAnulacion = [&](const QVariant&, std::function<void()>) { ++anuladas; };
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  // The buttons must be enabled while the rights still stand. Otherwise the later clicks would do
  // nothing, and no refusal could be seen.
  for (QPushButton* b : {f->btnEliminarVenta, f->btnAnularVenta, f->btnEliminarPresupuesto, f->btnEliminarFactura,
                         f->btnEliminarOptometria})
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  // Adding stays allowed and only deleting is withdrawn, with the card already open. The refusal
  // therefore comes from reading the rights again at the click.
  for (const char* a : {"actClientes_Gestion#Ventas", "actClientes_Gestion#Presupuestos", "actClientes_Gestion#Facturas",
                        "actClientes_Gestion#Optometrias"})
    Derechos(QString::fromLatin1(a), true, false);
  for (QPushButton* b : {f->btnEliminarVenta, f->btnAnularVenta, f->btnEliminarPresupuesto, f->btnEliminarFactura,
                         f->btnEliminarOptometria})
    Clic(b);
  // Five clicks, five identical messages and nothing else: no question was asked before the right
  // was checked.
  EXPECT_EQ(r.Textos(), QStringList(5, kSinDerechos));
  EXPECT_EQ(anuladas, 0);
  // Two, because the sale and the quotation lie in the same table.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_CLI_ID = 101"), 2);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = 3"), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = 4"), 1);
}

// Editing a row opens its card by key with the sub-action's rights pending, the list's refresh
// and the list as navigation; the double click does the same.
TEST_F(ClientesListas, EditOpensTheRowByKeyWithTheSubActionsRights) {
  NivelSeguridad = 3;
  // The three actions get different pairs of rights: add only, delete only, and both. If the card
  // passed on the rights of the wrong list, the comparison below would show it.
  Derechos("actClientes_Gestion#Ventas", true, false);
  Derechos("actClientes_Gestion#Presupuestos", false, true);
  Derechos("actClientes_Gestion#Facturas", true, true);
  Venta(11, 0);
  Venta(12, 1);
  Factura(13, "F-1");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  Clic(f->btnEditarVenta);
  Clic(f->btnEditarPresupuesto);
  f->grdFacturas->SeleccionarFila(0);
  // The invoice is opened with Return on the grid's view instead of a button, so the keyboard path
  // has to pass the same key, list and rights.
  QTest::keyClick(f->grdFacturas->Vista(), Qt::Key_Return);
  ASSERT_EQ(abiertas.size(), 3u);
  // Sale and quotation open the same class. Their keys, the list given as navigation and the
  // rights tell them apart.
  const std::tuple<const char*, qint64, TClientDataSet*, bool, bool> esperado[] = {
      {"TfrmVentas", 11, f->cdsVentas, true, false}, {"TfrmVentas", 12, f->cdsPresupuestos, false, true},
      {"TfrmFactura", 13, f->cdsFacturas, true, true}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& [clase, id, nav, alta, eliminar] = esperado[i];
    EXPECT_EQ(abiertas[i].clase, clase);
    EXPECT_EQ(abiertas[i].id, id);
    EXPECT_EQ(abiertas[i].navegacion, nav);
    EXPECT_TRUE(abiertas[i].alGuardar);
    EXPECT_TRUE(abiertas[i].pendientes);
    EXPECT_EQ(abiertas[i].derechos.Alta, alta) << i;
    EXPECT_EQ(abiertas[i].derechos.Eliminar, eliminar) << i;
  }
  EXPECT_EQ(f->grdFacturas->DataSet()->FieldByName("FAC_NUMERO")->AsString(), "F-1");
}

// A new customer not yet saved: answering no to the save opens no document.
TEST_F(ClientesListas, ANewCustomerAnsweringNoOpensNothing) {
  // One counter serves all three sales hooks, as none of them may be called. The new examination
  // has no hook here and is covered by the look at the visible windows further down.
  int abiertos = 0;
  Ventas::Servicios().CreateVenta = [&](QWidget*, int, const QVariant&, std::function<void()>, TClientDataSet*, int, int)
      -> QWidget* { ++abiertos; return nullptr; };
  Ventas::Servicios().CreatePresupuesto = [&](QWidget*, int, const QVariant&, std::function<void()>, TClientDataSet*, int,
                                               int) -> QWidget* { ++abiertos; return nullptr; };
  Ventas::Servicios().CreateFacturaCliente = [&](QWidget*, qint64, std::function<void()>, TClientDataSet*) -> QWidget* {
    ++abiertos;
    return nullptr;
  };
  s.bd.Definir("SET GENERATOR CL_CLIENTES_GEN TO 50");  // clear of the fixture's customer
  auto* n = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  Teclear(n->txtNombre, "Jordi");
  for (QPushButton* b : {n->btnNuevaVenta, n->btnNuevoPresupuesto, n->btnNuevaFactura, n->btnNuevaOptometria}) {
    SCOPED_TRACE(b->objectName().toStdString());
    ASSERT_TRUE(b->isEnabled());
    // An answer is queued for each click. After a No the customer is still unsaved, so the next
    // button has to ask again.
    r.Respuestas({Respuesta::No});
    Clic(b);
    EXPECT_EQ(r.Textos().last(), "¿ Desea guardar los cambios ?");
  }
  EXPECT_EQ(abiertos, 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_NOMBRE = 'Jordi'"), 0);
  // No record card other than the customer's own may be visible, which catches an examination
  // opened in spite of the No.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w != n && qobject_cast<TfrmFicha*>(w)) << w->objectName().toStdString();
  // Yes saves the customer and the invoice opens for him.
  qint64 cliente = 0;
  // The hook is replaced while the card is open, and the new one is called: the card looks the
  // service up at the click, not when it is created.
  Ventas::Servicios().CreateFacturaCliente = [&](QWidget*, qint64 id, std::function<void()>, TClientDataSet*) -> QWidget* {
    cliente = id;
    return nullptr;
  };
  r.Respuestas({Respuesta::Si});
  Clic(n->btnNuevaFactura);
  // The key handed to the invoice is the card's own, and the row with that key already exists, so
  // the save came before the opening.
  EXPECT_EQ(cliente, n->Clave());
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ? AND CLI_NOMBRE = 'Jordi'", {cliente}), 1);
}

// Closed, invoiced, both, and a plain sale: only the plain one is deleted, after the question.
TEST_F(ClientesListas, DeletingASaleRefusesClosedAndInvoicedOnes) {
  Venta(21, 0, 1);
  Venta(22, 0, 0, "F-22");
  Venta(23, 0, 1, "F-23");
  Venta(24, 0);
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  // Each case gives the key, the text expected and the rows left. Sale 23 is both closed and
  // invoiced and gets the message for closed, which fixes the order of the two checks.
  const std::tuple<qint64, const char*, int> casos[] = {
      {21, "La Venta está Cerrada, debe abrirla antes de poder eliminarla", 1},
      {22, "La Venta ya está Facturada, debe borrar su Factura antes de poder eliminarla", 1},
      {23, "La Venta está Cerrada, debe abrirla antes de poder eliminarla", 1},
      {24, "¿ Está seguro que desea Eliminar la Venta seleccionada ?", 0},
  };
  for (const auto& [id, texto, queda] : casos) {
    SCOPED_TRACE(id);
    // Messages pile up over the whole test, so the count before the click marks where this case's
    // own begin.
    const int n0 = r.Textos().size();
    // Only the plain sale leads to a question. The refusals are mere messages, and an answer
    // queued for them would be left over for a later case.
    if (queda == 0) r.Respuestas({Respuesta::Si});
    Elegir(f->grdVentas, f->cdsVentas, "ID", id);
    Clic(f->btnEliminarVenta);
    EXPECT_EQ(r.Textos().mid(n0), QStringList{QString::fromUtf8(texto)});
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {id}), queda);
  }
  EXPECT_FALSE(f->cdsVentas->Locate("ID", qint64(24))) << "the list is read again";
  EXPECT_EQ(f->cdsVentas->RecordCount(), 3);
}

// The invoice's delete asks one of two questions by its number; a closed one is refused.
TEST_F(ClientesListas, DeletingAnInvoiceAsksByItsNumber) {
  Factura(31, QVariant());
  Factura(32, "F-32");
  Factura(33, "F-33", 1);
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  ASSERT_EQ(f->cdsFacturas->RecordCount(), 3);
  const QString numerada = QString::fromUtf8(
      "Si elimina la Factura pueden quedar vacíos en la lista\ncorrelativa por Fecha de Números de Factura y deberá\n"
      "corregirlo manualmente.\n¿ Está seguro que desea eliminarla ?");
  // Invoice 31 comes twice and the order matters: a No must leave it there, and the Si after it
  // deletes it. Without a number it gets the short question, while 32 gets the warning about gaps
  // in the numbering.
  const std::tuple<qint64, QString, std::optional<Respuesta>, int> casos[] = {
      {31, QString::fromUtf8("¿ Desea elimminar esta Factura ?"), Respuesta::No, 1},
      {31, QString::fromUtf8("¿ Desea elimminar esta Factura ?"), Respuesta::Si, 0},
      {32, numerada, Respuesta::Si, 0},
      {33, QString::fromUtf8("La Factura está Cerrada, debe abrirla antes de poder eliminarla"), std::nullopt, 1},
  };
  for (const auto& [id, texto, respuesta, queda] : casos) {
    SCOPED_TRACE(id);
    const int n0 = r.Textos().size();
    // The closed invoice has no answer in its row, because it is refused without being asked
    // about.
    if (respuesta) r.Respuestas({*respuesta});
    Elegir(f->grdFacturas, f->cdsFacturas, "FAC_ID", id);
    Clic(f->btnEliminarFactura);
    EXPECT_EQ(r.Textos().mid(n0), QStringList{texto});
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = ?", {id}), queda);
  }
  // 31 and 32 are gone, so only the closed 33 is left in the list as well as in the table.
  EXPECT_EQ(f->cdsFacturas->RecordCount(), 1);
}

// An invoice of the customer's sale made out to somebody else is listed too; its copy and its
// credit note are new invoices, shown in the list and opened by their keys.
TEST_F(ClientesListas, InvoiceCopiesAndCreditNotesOpenTheNewInvoice) {
  Factura(41, "F-41");
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE) VALUES (102, ?, 'Otro')", {optica});
  Venta(42, 0);
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID) VALUES (4201, 42)");
  s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA) VALUES (43, ?, 102, CURRENT_DATE)", {optica});
  s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO) VALUES (4301, 43, 4201, 'x')");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  EXPECT_TRUE(f->cdsFacturas->Locate("FAC_ID", qint64(43)));
  EXPECT_EQ(f->cdsFacturas->RecordCount(), 2);
  for (auto [boton, texto] : {std::pair{f->btnDuplicarFactura, "¿ Desea crear un duplicado de la Factura seleccionada ?"},
                              std::pair{f->btnAbonarFactura, "¿ Desea genearar un Abono de la Factura seleccionada ?"}}) {
    SCOPED_TRACE(texto);
    abiertas.clear();
    const int n0 = r.Textos().size();
    r.Respuestas({Respuesta::Si});
    // Invoice 41 is chosen anew on each round, since after the first one the list has grown and
    // the current row may be the copy.
    Elegir(f->grdFacturas, f->cdsFacturas, "FAC_ID", 41);
    Clic(boton);
    EXPECT_EQ(r.Textos().mid(n0), QStringList{QString::fromUtf8(texto)});
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0].clase, "TfrmFactura");
    // The window must open on a new key. The original's would mean that the user goes on editing
    // invoice 41.
    EXPECT_NE(abiertas[0].id, 41);
    EXPECT_EQ(abiertas[0].navegacion, f->cdsFacturas);
    EXPECT_TRUE(f->cdsFacturas->Locate("FAC_ID", abiertas[0].id)) << "the list shows it";
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = ? AND FAC_CLI_ID = 101", {abiertas[0].id}), 1);
  }
  // After the loop abiertas still holds the opening of the last round, the credit note, and its
  // concept quotes the number of the invoice credited.
  EXPECT_EQ(Valor("SELECT FAC_CONCEPTO FROM VT_FACTURA WHERE FAC_ID = ?", {abiertas[0].id}).toString(),
            QString::fromUtf8("Abono Factura nº F-41"));
  // A credit note of an unnumbered invoice is refused by the database; nothing opens.
  abiertas.clear();
  const int n0 = r.Textos().size();
  r.Respuestas({Respuesta::Si});
  Elegir(f->grdFacturas, f->cdsFacturas, "FAC_ID", 43);
  Clic(f->btnAbonarFactura);
  EXPECT_TRUE(abiertas.empty());
  // Two texts were added: the question, answered with Si, and the refusal from the database.
  ASSERT_EQ(r.Textos().size(), n0 + 2);
  // The user reads the database's own sentence, not the engine's decoration around it.
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("Una Factura sin número no se abona: puede modificarla o eliminarla."));
}

// Copying a quotation or a sale opens the copy by key with the rights of its sub-action and
// no navigation; the card's list already shows it.
TEST_F(ClientesListas, CopyingAQuotationOpensTheCopy) {
  NivelSeguridad = 3;
  // The two actions differ in the right to delete, so the value found in the pending rights shows
  // from which of them they were taken.
  Derechos("actClientes_Gestion#Presupuestos", true, false);
  Derechos("actClientes_Gestion#Ventas", true, true);
  Venta(51, 1);
  Venta(52, 0);
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  const std::tuple<QPushButton*, TGridDatos*, TClientDataSet*, qint64, const char*, bool> casos[] = {
      {f->btnDuplicarPresupuesto, f->grdPresupuestos, f->cdsPresupuestos, 51,
       "¿ Desea crear un duplicado del Presupuesto seleccionado ?", false},
      {f->btnDuplicarVenta, f->grdVentas, f->cdsVentas, 52, "¿ Desea crear un duplicado de la Venta seleccionada ?", true}};
  for (const auto& [boton, grid, lista, id, texto, eliminar] : casos) {
    SCOPED_TRACE(id);
    abiertas.clear();
    const int n0 = r.Textos().size();
    ASSERT_TRUE(boton->isEnabled());
    r.Respuestas({Respuesta::Si});
    Elegir(grid, lista, "ID", id);
    Clic(boton);
    EXPECT_EQ(r.Textos().mid(n0), QStringList{QString::fromUtf8(texto)});
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0].clase, "TfrmVentas");
    // A key other than the original's, so it is the copy that opens.
    EXPECT_NE(abiertas[0].id, id);
    // Unlike editing from the list, a copy is opened without a list to move through.
    EXPECT_EQ(abiertas[0].navegacion, nullptr);
    EXPECT_TRUE(abiertas[0].pendientes);
    EXPECT_EQ(abiertas[0].derechos.Eliminar, eliminar);
    EXPECT_TRUE(lista->Locate("ID", abiertas[0].id)) << "the card's list already shows it";
    // Original and copy are in the same list: a copied quotation is still a quotation, and a
    // copied sale a sale.
    EXPECT_EQ(lista->RecordCount(), 2);
  }
}

// "Anular la Venta Seleccionada" opens the cancellation of the chosen sale; when it is done the
// sales list is read again.
TEST_F(ClientesListas, CancellingASaleOpensItsCancellation) {
  Venta(55, 0);
  Venta(56, 0);
  QVariant anulada;
  std::function<void()> alTerminar;
  // The hook keeps the callback instead of calling it, so the test can decide when the
  // cancellation is finished.
  Ventas::Servicios().CreateAnulacion = [&](const QVariant& id, std::function<void()> f) {
    anulada = id;
    alTerminar = std::move(f);
  };
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  Elegir(f->grdVentas, f->cdsVentas, "ID", 56);
  Clic(f->btnAnularVenta);
  EXPECT_EQ(anulada.toLongLong(), 56);
  ASSERT_TRUE(alTerminar);
  // The test plays the part of the cancellation window: it hides sale 56 in the table and then
  // reports back. Only that report makes the card read its list again, which leaves sale 55.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_OCULTO = 1 WHERE ID = 56");
  alTerminar();
  EXPECT_EQ(f->cdsVentas->RecordCount(), 1);
  // The card itself asks nothing before it hands over to the cancellation.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

// A plain quotation is deleted by the database on yes; a locked one is refused there and stays.
TEST_F(ClientesListas, DeletingAQuotationGoesThroughTheDatabase) {
  Venta(71, 1);
  Venta(72, 1, 1);
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  // The answers are used up in order: No and then Si for quotation 71, Si for the closed 72.
  r.Respuestas({Respuesta::No, Respuesta::Si, Respuesta::Si});
  for (qint64 id : {71, 71, 72}) {
    Elegir(f->grdPresupuestos, f->cdsPresupuestos, "ID", id);
    Clic(f->btnEliminarPresupuesto);
  }
  const QString pregunta = QString::fromUtf8("¿ Desea eliminar el Presupuesto seleccionado ?");
  // Three questions and one refusal. For 72 the question comes first and the refusal after the Si,
  // whereas a closed sale is turned away without a question.
  ASSERT_EQ(r.Textos().size(), 4);
  EXPECT_EQ(r.Textos().mid(0, 3), (QStringList{pregunta, pregunta, pregunta}));
  EXPECT_EQ(r.Textos()[3], QString::fromUtf8("El Presupuesto está Cerrado, debe abrirlo antes de poder eliminarlo."));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = 71"), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = 72"), 1);
  EXPECT_EQ(f->cdsPresupuestos->RecordCount(), 1);
}

// Vouchers: a credit voucher prints as a voucher, another one as its promotion; deleting asks
// and removes the row at once.
TEST_F(ClientesListas, VouchersPrintByTheirCategoryAndAreDeleted) {
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_SUBGRUPO) VALUES (64, 'Vale Abono')");
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_SUBGRUPO) VALUES (65, 'Promoción')");
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO) VALUES (1, 'Segunda gafa')");
  // Voucher 81 is in subgroup 64, "Vale Abono", and voucher 82 in 65 with a promotion attached.
  // That difference decides which of the two print services is called.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRS_ID, PRD_PVP, PRD_PROM_CLI_ID, PRD_PROM_FECHA) VALUES (81, 64, -20, 101, CURRENT_DATE)");
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRS_ID, PRD_PVP, PRD_PROM_CLI_ID, PRD_PROM_PRM_ID, PRD_PROM_FECHA) "
                "VALUES (82, 65, -10, 101, 1, CURRENT_DATE)");
  std::vector<std::pair<QString, qint64>> impresos;
  Ventas::Servicios().ImprimirVale = [&](const QVariant& id, bool disenar) {
    EXPECT_FALSE(disenar);
    impresos.push_back({"vale", id.toLongLong()});
  };
  Servicios().Marketing.ImprimirPromocion = [&](const QVariant& id, const QVariant& mailing, const QVariant& promocion) {
    // A single voucher printed from the card belongs to no mailing and names no promotion, so both
    // arguments must come as nulls.
    EXPECT_TRUE(mailing.isNull() && promocion.isNull());
    impresos.push_back({"promocion", id.toLongLong()});
  };
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  ASSERT_EQ(f->cdsPromociones->RecordCount(), 2);
  for (qint64 id : {81, 82}) {
    Elegir(f->grdPromociones, f->cdsPromociones, "ID", id);
    Clic(f->btnImprimirPromocion);
  }
  EXPECT_EQ(impresos, (std::vector<std::pair<QString, qint64>>{{"vale", 81}, {"promocion", 82}}));
  r.Respuestas({Respuesta::Si});
  // Voucher 82 is still the selected row after the loop, so it is the one deleted.
  Clic(f->btnEliminarPromocion);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea eliminar esta Promoción - Vale ?")});
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID = 82"), 0);
  EXPECT_EQ(f->cdsPromociones->RecordCount(), 1);
}

// After an examination is saved the record is read again (it may have stamped the consent
// date), unless the card holds typed changes, which are kept.
TEST_F(ClientesListas, ASavedExaminationRereadsTheRecordButKeepsTypedChanges) {
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  // The date is written behind the open card, as saving an examination may do. The card can show
  // it only by reading the record again.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_FECHA_CONFORMIDAD = '2025-03-04' WHERE ID = 101");
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (91, ?, 101, CURRENT_DATE)", {optica});
  // The test calls the card's notification directly, with no examination window involved.
  f->OptometriaGuardada();
  EXPECT_EQ(f->cdsDatos->FieldByName("CLI_LOPD_FECHA_CONFORMIDAD")->AsDateTime().date(), QDate(2025, 3, 4));
  EXPECT_EQ(f->cdsOptometrias->RecordCount(), 1);
  Teclear(f->txtNombre, "Pedro");
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (92, ?, 101, CURRENT_DATE)", {optica});
  // The same notification with a typed name pending: the record is left alone, so "Pedro"
  // survives, but the list of examinations is still read again and goes from one row to two.
  f->OptometriaGuardada();
  EXPECT_EQ(f->txtNombre->text(), "Pedro");
  EXPECT_TRUE(f->HayCambios());
  EXPECT_EQ(f->cdsOptometrias->RecordCount(), 2);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

// An examination a sale names stays (the sale's prints read it); another is deleted on yes.
TEST_F(ClientesListas, AnExaminationNamedByASaleIsNotDeleted) {
  for (int id : {61, 62})
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (?, ?, 101, ?)",
                  {id, optica, QDateTime(QDate(2024, 1, id - 60), QTime(10, 0))});
  // Sale 63 names examination 61, and the refusal quotes this number.
  Venta(63, 0, 0, {}, 61);
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  Elegir(f->grdOptometrias, f->cdsOptometrias, "ID", 61);
  Clic(f->btnEliminarOptometria);
  // The refusal is the only text, so the check for a sale comes before the question and needs no
  // answer queued.
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("La Optometría está asociada a la Venta nº 63, no se puede eliminar")});
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = 61"), 1);
  r.Respuestas({Respuesta::Si});
  Elegir(f->grdOptometrias, f->cdsOptometrias, "ID", 62);
  Clic(f->btnEliminarOptometria);
  EXPECT_EQ(r.Textos().mid(1), QStringList{QString::fromUtf8("¿ Está seguro que desea eliminar esta Optometría ?")});
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = 62"), 0);
  EXPECT_EQ(f->cdsOptometrias->RecordCount(), 1);
}

// Buttons of windows not registered stay disabled and come alive when they register.
TEST_F(ClientesListas, ButtonsFollowTheRegistry) {
  // The registry is emptied before the card is created, so the card starts without a sales or
  // invoice window to open.
  VaciarAperturas();
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  for (QPushButton* b : {f->btnEditarVenta, f->btnEditarFactura, f->btnAnularVenta, f->btnNuevaFactura, f->btnMandarSMS,
                         f->btnEnviarCorreo, f->btnZoomFoto})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  QString destinatario;
  QVariant clienteSMS;
  // The marketing hooks are assigned while the card is open, and ahead of the registration after
  // which the buttons are checked.
  Servicios().Marketing.EMails_CreateDestinatario = [&](QWidget*, const QString& d) -> QWidget* {
    destinatario = d;
    return nullptr;
  };
  Servicios().Marketing.SMS_CreateCliente = [&](QWidget*, const QVariant& id, const QString&) -> QWidget* {
    clienteSMS = id;
    return nullptr;
  };
  RegistrarFicha("TfrmVentas", [](const TAperturaFicha&) -> QWidget* { return nullptr; });
  for (QPushButton* b : {f->btnEditarVenta, f->btnMandarSMS, f->btnEnviarCorreo})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  // Only the sales window was registered, so the invoice button must stay disabled. Registering
  // one window does not enable the buttons of another.
  EXPECT_FALSE(f->btnEditarFactura->isEnabled());
  Clic(f->btnEnviarCorreo);
  // With no address typed the card shows its message and does not call the mail service, so
  // destinatario is still empty.
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("Debe especificar el correo electrónico del Cliente")});
  EXPECT_TRUE(destinatario.isEmpty());
  Teclear(f->txtEmail, "pere@example.com");
  Clic(f->btnEnviarCorreo);
  // The address comes from the text box: it was typed a moment ago and no save has taken place.
  EXPECT_EQ(destinatario, "pere@example.com");
  Clic(f->btnMandarSMS);
  EXPECT_EQ(clienteSMS.toLongLong(), 101);
}

// The keratometry's sale hook: contact lenses, no examination, the keratometry's key; the
// setting chooses sale or quotation and the list.
TEST_F(ClientesListas, SaleFromAKeratometryFollowsTheSetting) {
  struct Llamada {
    bool venta;
    int tipo;
    qint64 cliente;
    TClientDataSet* nav;
    int opt, que;
  };
  std::vector<Llamada> llamadas;
  auto grabar = [&](bool venta) {
    // venta is copied because it is a parameter of grabar and is gone once grabar returns. The
    // list of calls lives in the test and may be captured by reference.
    return [&, venta](QWidget*, int tipo, const QVariant& cli, std::function<void()>, TClientDataSet* nav, int opt,
                      int que) -> QWidget* {
      llamadas.push_back({venta, tipo, cli.toLongLong(), nav, opt, que});
      return nullptr;
    };
  };
  Ventas::Servicios().CreateVenta = grabar(true);
  Ventas::Servicios().CreatePresupuesto = grabar(false);
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  for (int valor : {1, 0}) {
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = ?", {valor});
    // The configuration is kept in memory, so the UPDATE has no effect on the card until it is
    // read again.
    ASSERT_TRUE(dmData->Config().Refrescar());
    f->VentaDesdeQueratometria(77);
  }
  // With the setting at 1 the first call makes a sale, with 0 the second makes a quotation, and
  // each gets the list of its own kind as navigation.
  ASSERT_EQ(llamadas.size(), 2u);
  EXPECT_TRUE(llamadas[0].venta);
  EXPECT_EQ(llamadas[0].nav, f->cdsVentas);
  EXPECT_FALSE(llamadas[1].venta);
  EXPECT_EQ(llamadas[1].nav, f->cdsPresupuestos);
  for (const Llamada& l : llamadas) {
    EXPECT_EQ(l.tipo, 2);
    EXPECT_EQ(l.cliente, 101);
    // The examination is passed as -1, meaning none, and the 77 given to the card arrives in the
    // last argument.
    EXPECT_EQ(l.opt, -1);
    EXPECT_EQ(l.que, 77);
  }
}

// A customer is not his own relative; a document opened for viewing goes to a folder of its
// own and nothing is left in the shared temporary folder.
TEST_F(ClientesListas, NoSelfRelativeAndViewedDocumentsLeaveNothingBehind) {
  s.bd.Ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE, DOC_DOCUMENTO) VALUES (1, 101, 'receta.pdf', ?)",
                {QByteArray("receta")});
  // The chooser shows no window and at once picks customer 101, the very one whose card is open.
  Servicios().Clientes.ElegirCliente = [](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    alElegir(101, "Pere Roca");
  };
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  Clic(f->btnAnadirPariente);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("Un Cliente no puede ser Pariente de sí mismo")});
  EXPECT_EQ(f->cdsParientes->RecordCount(), 0);
  // The refused relative must leave no pending change, or closing the card would ask to save.
  EXPECT_FALSE(f->HayCambios());

  QTemporaryDir temporal;
  const QByteArray antes = qgetenv("TMPDIR");
  // On Unix Qt takes its temporary folder from TMPDIR, so the card's files go to a folder the test
  // can list completely. That folder was created before the variable changed.
  qputenv("TMPDIR", temporal.path().toLocal8Bit());
  QFile ajeno(QDir(temporal.path()).filePath("receta.pdf"));  // another user's file of that name
  ASSERT_TRUE(ajeno.open(QIODevice::WriteOnly));
  ajeno.write("ajeno");
  ajeno.close();
  // No keeps the document from being handed to an outside program, while the card's handling of
  // its temporary file still runs.
  r.Respuestas({Respuesta::No});
  f->grdDocumentos->SeleccionarFila(0);
  Clic(f->btnVerDocumento);
  // Hidden entries and folders are listed too, so a private folder left behind by the card would
  // show up.
  const QStringList quedan = QDir(temporal.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  qputenv("TMPDIR", antes);
  EXPECT_EQ(r.Textos().mid(1), QStringList{QString::fromUtf8("¿ Desea abrir el archivo: receta.pdf ?")});
  // Only the planted file is left, and its contents are compared next: a card that wrote straight
  // into the shared folder would have replaced "ajeno" with "receta".
  EXPECT_EQ(quedan, QStringList{"receta.pdf"});
  ASSERT_TRUE(ajeno.open(QIODevice::ReadOnly));
  EXPECT_EQ(ajeno.readAll(), QByteArray("ajeno"));
  Servicios().Clientes.ElegirCliente = nullptr;
}

}  // namespace
