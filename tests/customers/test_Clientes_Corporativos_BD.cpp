// The corporate-customer card and list driven as the staff do: a new company with its price
// list, its employees added and removed, and the quotations, sales and invoices it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_Corporativos.h"
#include "customers/Clientes_Corporativos_InformeFacturacion.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"

// Drives the real windows against a test database: each test writes its rows with SQL, opens the
// list or a card, works its widgets, and compares the loaded datasets with the tables. The fixture
// prepares the price list and offers the row builders and a column reader. Messages raised on the
// way are compared too, and answers to questions are queued before the click that asks them.
// PrintTo stands in Qt's namespace so that GoogleTest finds it by argument-dependent lookup and
// prints a failed QString comparison as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class Corporativos : public TClientesPrueba {
 protected:
  // Both statements run ahead of the base SetUp, so whatever that prepares already finds price
  // list 201 as the corporate default. The UPDATE has no WHERE and sets every row of AX_CONFIG.
  void SetUp() override {
    s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (201, 'Empresas')");
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_TARIFA_CLIENTE_CORPORATIVO = 201");
    TClientesPrueba::SetUp();
  }
  // The picker is a global service, and the lambda a test puts there holds a reference to a local
  // variable. It is cleared here, also after a failed ASSERT, so that no later test calls into a
  // dead frame.
  void TearDown() override {
    Servicios().Clientes.ElegirCliente = nullptr;
    TClientesPrueba::TearDown();
  }
  // The flag CLI_CC_CLIENTE_CORPORATIVO = 1 makes the row a company. Price list, legal name and
  // postcode stay null unless a test updates them.
  void Empresa(qint64 id, const QString& nombre) {
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_CC_CLIENTE_CORPORATIVO, CLI_CC_NOMBRE_COMERCIAL) "
                  "VALUES (?, ?, 1, ?)",
                  {id, optica, nombre});
  }
  // One bool sets two opposite flags: presupuesto true writes VTA_VENTA 0 and VTA_PRESUPUESTO 1,
  // false the reverse. Without facturarA, VTA_FAC_CC_ID is null and the sale is billed to no
  // company.
  void Venta(qint64 id, qint64 cliente, bool presupuesto, const QVariant& facturarA = {}) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, "
                  "VTA_IMPORTE_TOTAL, VTA_FAC_CC_ID) VALUES (?, ?, ?, CURRENT_DATE, 1, ?, ?, 10, ?)",
                  {id, optica, cliente, presupuesto ? 0 : 1, presupuesto ? 1 : 0, facturarA});
  }
  // Returns the column as sorted text, so tests don't depend on the row order of a list. The sort
  // is by characters, so "100" would come before "21". A dataset that is not active gives an empty
  // list before any field is looked up.
  static QStringList Columna(TClientDataSet* ds, const char* campo) {
    QStringList l;
    if (!ds->Active()) return l;
    const int i = ds->FieldByName(QString::fromLatin1(campo))->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) l << ds->ValueAt(r, i).toString();
    l.sort();
    return l;
  }
};

// Follows one company from the list's add button to the combo of an ordinary customer's card, with
// the saved row checked in between.
TEST_F(Corporativos, NewCompanyGetsCorporatePriceListAndIsOfferedToCustomerCardsOnceSaved) {
  auto* lista = TfrmGestion::MostrarGestion<TfrmClientes_Corporativos_Gestion>(nullptr);
  ASSERT_NE(lista, nullptr);
  ASSERT_ALCANZABLE(lista->btnAlta);
  QTest::mouseClick(lista->btnAlta, Qt::LeftButton);
  TfrmClientes_Corporativos* f = nullptr;
  // The click hands back no pointer, so the new card is sought among the application's top-level
  // windows. With several open, the last one found would be taken.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmClientes_Corporativos*>(w)) f = c;
  ASSERT_NE(f, nullptr);
  // 201 comes from the configuration row written in SetUp; the test itself chooses no price list.
  EXPECT_EQ(f->cdsDatos->FieldByName("CLI_TAR_ID")->AsLargeInt(), 201);
  EXPECT_EQ(f->cmbTarifa->currentText(), "Empresas");
  EXPECT_EQ(f->pgcPaginas->tabText(f->pgcPaginas->currentIndex()), "Ventas");
  Teclear(f->txtNombreComercial, QString::fromUtf8("Ópticas Norte"));
  Teclear(f->txtRazonSocial, "Norte Visión S.L.");
  Teclear(f->txtNIF, "B12345678");
  // The key is already assigned before the save, and the same value finds the stored row below.
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  QSqlQuery q = s.bd.Ejecutar("SELECT CLI_CC_CLIENTE_CORPORATIVO, CLI_TAR_ID, CLI_NOMBRE_COMPLETO, CLI_FECHA_ACT "
                              "FROM CL_CLIENTES WHERE ID = ?", {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 1);
  EXPECT_EQ(q.value(1).toLongLong(), 201);
  // The full name is taken from the trade name, not from the legal name "Norte Visión S.L." typed
  // beside it.
  EXPECT_EQ(q.value(2).toString(), QString::fromUtf8("Ópticas Norte"));
  // The update stamp holds the day alone, with the time at 00:00, so it can be compared without
  // knowing the moment of the save.
  EXPECT_EQ(q.value(3).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  // The list that was open all along has the new row without being reopened.
  EXPECT_TRUE(lista->cdsDatos->Locate("ID", id));

  // This card is created after the save, so its combo is filled when the company already exists.
  auto* cliente = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  QStringList ofrecidos;
  for (int i = 0; i < cliente->cmbCorporativo->count(); ++i) ofrecidos << cliente->cmbCorporativo->itemText(i);
  EXPECT_TRUE(ofrecidos.contains(QString::fromUtf8("Ópticas Norte"))) << ofrecidos.join('|').toStdString();
  cliente->CerrarConfirmando(false, false);
  f->Cerrar();
  lista->close();
}

TEST_F(Corporativos, TheListShowsOnlyCompaniesAndEachBoxTypedNarrowsThemReadingAgain) {
  Empresa(901, QString::fromUtf8("Ópticas Norte"));
  Empresa(902, "Lentes Sur");
  // The trade and legal names are worded differently on purpose: "Ópticas Norte" against "Norte
  // Visión", "Lentes Sur" against "Sur Lentes". A box searching the wrong column would then give
  // another result.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_RAZON_SOCIAL = ?, CLI_CP = ? WHERE ID = 901",
                {QString::fromUtf8("Norte Visión S.L."), "28001"});
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_RAZON_SOCIAL = ?, CLI_CP = ? WHERE ID = 902", {"Sur Lentes S.A.", "08001"});
  // An ordinary customer with the same names is not a company.
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_CC_NOMBRE_COMERCIAL, CLI_CC_RAZON_SOCIAL, CLI_CP) "
                "VALUES (903, ?, 'Ana', ?, 'Sur Lentes S.A.', '28001')",
                {optica, QString::fromUtf8("Ópticas Norte")});
  auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Corporativos_Gestion>(nullptr);
  ASSERT_NE(l, nullptr);
  // Takes column 0 of the list as the ID. A set makes the comparison independent of the order of
  // the rows.
  auto filas = [l] {
    QSet<qint64> ids;
    for (int i = 0; i < l->cdsDatos->RecordCount(); ++i) ids << l->cdsDatos->ValueAt(i, 0).toLongLong();
    return ids;
  };
  EXPECT_EQ(filas(), (QSet<qint64>{901, 902}));
  // The box emptied and the text typed into it, then Return, as at the counter.
  auto buscar = [](QLineEdit* e, const char* texto) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    // Select all and delete remove what an earlier search left in the box. With an empty text,
    // Return then searches without that condition.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    Pulsar(e, QString::fromUtf8(texto));
    QTest::keyClick(e, Qt::Key_Return);
    // Lets events posted by Return run before the caller reads the list.
    QApplication::processEvents();
  };
  // One search: the box, the text typed into it and the keys expected afterwards.
  struct Caso { QLineEdit* caja; const char* texto; QSet<qint64> ids; };
  // The cases share one window, so their order matters: each box is emptied before the next is
  // used. Were "opticas" left in place, the search for "sur" would combine 901 by trade name with
  // 902 by legal name and find nothing. Customer 903 has postcode 28001 too, and still must not
  // appear for "28".
  const Caso casos[] = {
      {l->txtNombreComercial, "opticas", {901}},  // case and accents aside
      {l->txtNombreComercial, "", {901, 902}},
      {l->txtRazonSocial, "sur", {902}},
      {l->txtRazonSocial, "", {901, 902}},
      {l->txtCP, "28", {901}},
      {l->txtCP, "", {901, 902}},
      {l->txtCodigo, "902", {902}},
  };
  for (const Caso& c : casos) {
    buscar(c.caja, c.texto);
    EXPECT_EQ(filas(), c.ids) << c.caja->objectName().toStdString() << " = " << c.texto;
  }
  // A company another user saves meanwhile is read by the next search typed.
  buscar(l->txtCodigo, "");
  // Written straight to the table, so the open list gets no notice of it.
  Empresa(904, "Norte Gafas");
  buscar(l->txtNombreComercial, "norte");
  // 901 is called "Ópticas Norte" and yet is absent: the trade name is matched from its start,
  // which "Norte Gafas" satisfies.
  EXPECT_EQ(filas(), (QSet<qint64>{904}));
  buscar(l->txtNombreComercial, "");
  EXPECT_EQ(filas(), (QSet<qint64>{901, 902, 904}));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  l->close();
}

// Two conditions decide who is an employee of 100. Customer 1 meets both; customer 2 names the
// company but is corporate himself; customer 3 is ordinary but names 101.
TEST_F(Corporativos, EmployeesAreTheOrdinaryCustomersThatNameTheCompany) {
  Empresa(100, "Norte");
  Empresa(101, "Sur");
  Cliente(1, "Ana", "Empleada");
  Cliente(2, "Otro", "Corporativo");
  Cliente(3, "Luis", "Ajeno");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = 100 WHERE ID IN (1, 2)");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_CLIENTE_CORPORATIVO = 1 WHERE ID = 2");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = 101 WHERE ID = 3");
  auto* f = TfrmFicha::CreateConId<TfrmClientes_Corporativos>(nullptr, 100);
  EXPECT_EQ(Columna(f->cdsEmpleados, "ID"), QStringList({"1"}));
  f->Cerrar();
}

// The two lists follow different rules. Belonging to the company is enough to bring in an
// employee's quotation, while an employee's sale also needs VTA_FAC_CC_ID to name the company.
TEST_F(Corporativos, QuotationsOfEmployeesAndSalesOwnOrBilledToTheCompanyAreListed) {
  Empresa(100, "Norte");
  Cliente(1, "Ana", "Empleada");
  Cliente(2, "Pepe", "Empleado");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = 100 WHERE ID IN (1, 2)");
  Venta(11, 1, true);                 // an employee's quotation
  Venta(12, 100, true);               // the company's own
  Venta(21, 100, false);              // the company's own sale
  Venta(22, 1, false, 100);           // billed to the company
  Venta(23, 2, false);                // an employee's sale billed to himself
  auto* f = TfrmFicha::CreateConId<TfrmClientes_Corporativos>(nullptr, 100);
  // 11 comes through customer 1, who belongs to 100, and 12 through the company itself. The sales
  // 21 to 23 stay out by their flags.
  EXPECT_EQ(Columna(f->cdsPresupuestos, "ID"), QStringList({"11", "12"}));
  ASSERT_TRUE(f->cdsPresupuestos->Locate("ID", 11));
  EXPECT_EQ(f->cdsPresupuestos->FieldByName("CLI_NOMBRE_COMPLETO")->AsString(), "Ana Empleada");
  EXPECT_EQ(f->cdsPresupuestos->FieldByName("CLI_NOMBRE_COMPLETO")->DisplayLabel(), "Titular del Presupuesto");
  // 21 is the company's own and 22 is billed to it. 23 is missing although Pepe belongs to 100,
  // since its VTA_FAC_CC_ID is null.
  EXPECT_EQ(Columna(f->cdsVentas, "ID"), QStringList({"21", "22"}));
  f->Cerrar();
}

// Takes the employee link through its states in the table: refused and null, written as 100, and
// null again after removal.
TEST_F(Corporativos, AddingRefusesCorporateCustomersAndRemovingKeepsTheCustomersRecords) {
  Empresa(100, "Norte");
  Empresa(101, "Sur");
  Cliente(1, "Ana", "Empleada");
  Venta(21, 1, false);
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, OPT_CLI_ID, OPT_FECHA) VALUES (5, 1, CURRENT_DATE)");
  qint64 elegido = 0;
  // Stands in for the picker window and answers at once. It holds elegido by reference, so
  // assigning the variable is enough to change who is picked at the next click.
  Servicios().Clientes.ElegirCliente = [&elegido](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    alElegir(elegido, QString());
  };
  auto* f = TfrmFicha::CreateConId<TfrmClientes_Corporativos>(nullptr, 100);
  f->pgcPaginas->setCurrentWidget(f->Pagina("Empleados"));
  // The company itself and another corporate customer: a warning each, nothing written.
  size_t avisos = 0;
  for (qint64 c : {100, 101}) {
    elegido = c;
    ASSERT_ALCANZABLE(f->btnAnadirEmpleado);
    QTest::mouseClick(f->btnAnadirEmpleado, Qt::LeftButton);
    // ASSERT rather than EXPECT, because the next line reads the last message and needs one to
    // exist.
    ASSERT_EQ(r.Mensajes().size(), avisos + 1) << c;
    EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Aviso);
    ++avisos;
    EXPECT_TRUE(Valor("SELECT CLI_CC_ID FROM CL_CLIENTES WHERE ID = ?", {c}).isNull());
  }
  elegido = 1;
  QTest::mouseClick(f->btnAnadirEmpleado, Qt::LeftButton);
  EXPECT_EQ(r.Mensajes().size(), avisos) << r.Textos().join('|').toStdString();
  // The link is in the table straight after the click; adding an employee does not wait for the
  // card's save button.
  EXPECT_EQ(Valor("SELECT CLI_CC_ID FROM CL_CLIENTES WHERE ID = 1").toLongLong(), 100);
  EXPECT_EQ(Columna(f->cdsEmpleados, "ID"), QStringList({"1"}));

  // The Yes is queued before the click, for the confirmation that removing an employee asks.
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(f->btnEliminarEmpleado);
  QTest::mouseClick(f->btnEliminarEmpleado, Qt::LeftButton);
  EXPECT_TRUE(Valor("SELECT CLI_CC_ID FROM CL_CLIENTES WHERE ID = 1").isNull());
  // Removing clears the link and leaves the customer visible. COALESCE counts a null CLI_OCULTO as
  // not hidden.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = 1 AND COALESCE(CLI_OCULTO, 0) = 0").toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_CLI_ID = 1").toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE OPT_CLI_ID = 1").toInt(), 1);
  EXPECT_TRUE(Columna(f->cdsEmpleados, "ID").isEmpty());
  f->Cerrar();
}

}  // namespace

namespace {

// A trigger makes the database refuse the first save; the same card is then saved again under
// another name, to show that nothing was lost or half written.
TEST_F(Corporativos, ARefusedSaveWritesNeitherTheCompanyNorItsDocumentAndKeepsBoth) {
  QTemporaryDir dir;
  const QString fichero = dir.filePath("contrato.pdf");
  {
    QFile out(fichero);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The length is given because the text contains a zero byte, where a plain C string would end:
    // 17 characters, the zero and the 0x01 make 19.
    out.write(QByteArray("%PDF-1.4 contrato\0\x01", 19));
  }
  // The exception is created first, as the trigger's body names it.
  s.bd.Definir("CREATE EXCEPTION TS_RECHAZO 'Empresa rechazada'");
  s.bd.Definir("CREATE TRIGGER TS_RECHAZAR FOR CL_CLIENTES BEFORE INSERT AS BEGIN "
               "IF (NEW.CLI_CC_NOMBRE_COMERCIAL = 'FALLO') THEN EXCEPTION TS_RECHAZO; END");
  auto* f = TfrmFicha::CreateNueva<TfrmClientes_Corporativos>(nullptr);
  Teclear(f->txtNombreComercial, "FALLO");
  r.Respuestas({Respuesta::Si});
  f->FicherosSoltados({fichero});
  ASSERT_EQ(f->cdsDocumentos->RecordCount(), 1) << r.Textos().join('|').toStdString();
  // Read before both saves: the refused row is looked for under this key, and the retry must store
  // the document under the same one.
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_FALSE(r.Mensajes().empty());
  EXPECT_TRUE(r.Mensajes().back().texto.contains("Empresa rechazada")) << r.Mensajes().back().texto.toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ?", {id}).toInt(), 0);
  // Counts the whole table, so a document written under any other key would show as well.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_DOCUMENTO").toInt(), 0);
  EXPECT_EQ(f->txtNombreComercial->text(), "FALLO");
  EXPECT_EQ(f->cdsDocumentos->RecordCount(), 1);

  // The trigger rejects just the name FALLO, so changing it is enough for the retry. The document
  // is not attached again.
  Teclear(f->txtNombreComercial, "Norte");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_DOCUMENTO WHERE DOC_CLI_ID = ?", {id}).toInt(), 1);
  f->Cerrar();
}

}  // namespace

namespace {

// The report gives one row for each pair of invoice and sale. Six invoice lines go in and three
// rows come out, the others being summed together or left out.
TEST_F(Corporativos, InvoicingReportSumsEachInvoiceAndSaleOfTheCompanyInThePeriod) {
  Empresa(100, "Norte");
  Empresa(101, "Sur");
  Cliente(1, "Ana", "Empleada");
  Cliente(2, "Pepe", "Empleado");
  // Sales 22 and 23 are Pepe's, 21 and 24 Ana's, and all four are billed to company 100.
  for (qint64 v : {21, 22, 23, 24}) Venta(v, v == 22 || v == 23 ? 2 : 1, false, 100);
  auto factura = [&](qint64 id, qint64 cliente, const char* fecha, const char* numero) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO, FAC_CONCEPTO) "
                  "VALUES (?, ?, ?, ?, ?, 'Gafas')",
                  {id, optica, cliente, QDateTime(QDate::fromString(fecha, Qt::ISODate), QTime(10, 30)), numero});
  };
  qint64 linea = 0;
  // Builds the chain the report has to follow: invoice line, product line, sale. One counter
  // numbers both rows, so FLI_VPR_ID equals the product's ID_LINEA. The amounts are passed as
  // text, which keeps a value such as 2.10 out of binary floating point.
  auto lineaFactura = [&](qint64 fac, qint64 venta, const char* base, const char* iva, const char* total) {
    ++linea;
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID) VALUES (?, ?, ?)", {linea, optica, venta});
    s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA, "
                  "FLI_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?)",
                  {linea, fac, linea, QString(base), QString(iva), QString(total)});
  };
  // F-2 has the lower key but the later date, so ordering by key instead of date would put it
  // first.
  factura(1, 100, "2024-03-05", "F-2");
  factura(2, 100, "2024-03-01", "F-1");
  factura(3, 101, "2024-03-02", "F-3");   // another company
  factura(4, 100, "2024-04-01", "F-4");   // after the period
  // This line and the next share invoice and sale and become one row: 10.00 + 5.00 = 15, 2.10 +
  // 1.05 = 3.15 and 12.10 + 6.05 = 18.15.
  lineaFactura(2, 21, "10.00", "2.10", "12.10");
  lineaFactura(2, 21, "5.00", "1.05", "6.05");
  lineaFactura(2, 22, "20.00", "4.20", "24.20");
  lineaFactura(1, 23, "100.00", "21.00", "121.00");
  // Sale 24 is billed to company 100, but invoice 3 belongs to 101, and the invoice's customer
  // decides.
  lineaFactura(3, 24, "50.00", "10.50", "60.50");
  lineaFactura(4, 24, "1.00", "0.21", "1.21");

  auto* f = TfrmFicha::CreateConId<TfrmClientes_Corporativos>(nullptr, 100);
  f->pgcPaginas->setCurrentWidget(f->Pagina("Facturas"));
  ASSERT_ALCANZABLE(f->btnImprimirFacturacion);
  QTest::mouseClick(f->btnImprimirFacturacion, Qt::LeftButton);
  // The report window is made as a child of the card, so it is found from there.
  auto* inf = f->findChild<TfrmClientes_Corporativos_InformeFacturacion*>();
  ASSERT_NE(inf, nullptr);
  // The session's program folder is the test's own: the shipped template goes there.
  QDir().mkpath(QFileInfo(inf->RutaInforme()).path());
  // QFile::copy does not overwrite an existing file, so an older template has to go first.
  QFile::remove(inf->RutaInforme());
  ASSERT_TRUE(QFile::copy(CarpetaInformes() + "/ClienteCorporativo_Facturas.frf", inf->RutaInforme()));
  EXPECT_EQ(inf->txtTitol->text(), QString::fromUtf8("Informe Facturación\nNorte"));
  inf->datDesde->setDate(QDate(2024, 3, 1));
  inf->datHasta->setDate(QDate(2024, 3, 31));
  inf->btnImprimir->click();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(inf->frReport.Variable("CLIENTE_CORPORATIVO").toString(), "Norte");
  // Invoice, sale, employee, base, VAT, total; by invoice date.
  QStringList filas;
  TClientDataSet* d = inf->cdsFacturas;
  ASSERT_TRUE(d->Active());
  for (d->First(); !d->Eof(); d->Next()) {
    QStringList c;
    for (const char* n : {"FAC_NUMERO", "VTA_ID", "CLI_NOMBRE_COMPLETO", "IMPORTE_BASE", "IMPORTE_IVA", "IMPORTE_TOTAL"})
      c << d->FieldByName(n)->AsString();
    filas << c.join(' ');
  }
  // F-1 gives two rows because it covers two sales. The amounts come without trailing zeros, 4.20
  // as 4.2.
  EXPECT_EQ(filas, (QStringList{"F-1 21 Ana Empleada 15 3.15 18.15", "F-1 22 Pepe Empleado 20 4.2 24.2",
                                "F-2 23 Pepe Empleado 100 21 121"}))
      << filas.join('|').toStdString();
  inf->Cerrar();
  f->Cerrar();
}

}  // namespace
