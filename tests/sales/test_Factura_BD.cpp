// The sales invoice window driven like a person: lines typed into the grid with their amounts
// and the header's sums, sales added through the picker, a typed sequence number already used,
// the padlock by the user's rights, numbering, printing under the closing rule, and deleting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Grid.h"
#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Ventanas_Clientes.h"
#include "products/Productos_Gestion.h"
#include "products/Ventanas_Productos.h"
#include "report/Preview.h"
#include "sales/Factura.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Ventanas_Ventas.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "sales/core/Servicios.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the same
// namespace as QString, which the Qt macros give even when Qt is built inside a namespace of its
// own. With it a failed comparison shows readable text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Midnight of the given day. The sales, invoices and payments below are dated through it, so that
// only the day tells them apart.
QDateTime Dia(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// The fixture behind the tests: SetUp seeds rows under fixed keys and registers the windows, the
// helpers drive the widgets with mouse and keys, and TearDown closes whatever a test left open.
// The tests name the fixed keys directly (customers 1 and 2, sales 501 to 504, series 1), so
// changing one here changes what they expect.
class Factura : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept for TearDown, because the default locale belongs to the whole process. Spanish
    // formatting is what makes the tests type "9,99" and read "121,00" with a decimal comma.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The company with the lowest key owns the rows seeded here and in the tests.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    auto& bd = s.bd;
    bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Centro', EMP_CIF = 'B12345678' WHERE ID = ?", {optica});
    // No date format and neither a yearly nor a monthly count, so the number is just the series
    // prefix and its counter.
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
    // The prefix 'A-' and four digits give numbers such as A-0001, which the numbering tests
    // compare literally.
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                "FSE_DESCRIPCION) VALUES (1, (SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG), 1, 'A-', '', 4, 'Facturas')");
    // The three configured uses share series 1. WithoutASeriesNumberingSaysWhyAndGivesNoNumber
    // clears all three again.
    bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 1, CFG_FSE_ID_ABONOS = 1, CFG_FSE_ID_VENTAS_DIRECTAS = 1");
    // Ana has every address field and a tax number, so a test can see them copied into an invoice.
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_NOMBRE_COMPLETO, CLI_NIF, "
                "CLI_DIRECCION, CLI_POBLACION, CLI_PROVINCIA, CLI_CP) VALUES (1, ?, 'Ana', 'Pérez', 'Ana Pérez', "
                "'12345678Z', 'Calle Mayor 1', 'Teruel', 'Teruel', '44001')",
                {optica});
    // Luis has only a name. When an invoice passes from Ana to him, her tax number has to
    // disappear.
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_NOMBRE_COMPLETO) "
                "VALUES (2, ?, 'Luis', 'Gil', 'Luis Gil')",
                {optica});
    bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_ACT = CURRENT_TIMESTAMP");  // in the customer list's opening rows
    // Two sales of Ana, one of Luis, one without customer.
    Venta(501, 1, Dia(2026, 3, 2), "Gafas", {{"Montura", 1, 121, 0, 121, 100}, {"Funda", 2, 10, 50, 10, 8.26}});
    // One line of 3 x 20 = 60,00. With the 131,00 of sale 501 it makes the 191,00 expected when
    // both are added through the picker.
    Venta(502, 1, Dia(2026, 3, 9), "Lentillas", {{"Lentillas mensuales", 3, 20, 0, 60, 49.59}});
    Venta(503, 2, Dia(2026, 3, 4), "Audífono", {{"Audífono", 1, 900, 0, 900, 743.80}});
    // The null customer makes this the one seeded sale that the direct sale option lists.
    Venta(504, QVariant(), Dia(2026, 3, 5), "Ticket", {{"Gotas", 1, 8.1, 0, 8.1, 7.36}});
    // Keys drawn from these generators afterwards start above 50, which leaves them well under the
    // 900s and 9000s that the tests insert by hand.
    for (const char* g : {"VT_FACTURA_GEN", "VT_FAC_LINEA_GEN"})
      bd.Definir(QStringLiteral("SET GENERATOR %1 TO 50").arg(QLatin1String(g)));
    // Runs after the seeding, so the session starts with the company and configuration already
    // written.
    ASSERT_TRUE(s.Iniciar());
    // Code that asks for the area where cards are docked gets null here, as no main window exists.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // Empties the registry of windows first, so that a test knows exactly what is registered:
    // sales and products, but not customers. Tests that need the customers' windows register them
    // themselves.
    VaciarAperturas();
    RegistrarVentanasVentas();
    RegistrarVentanasProductos();
  }
  void TearDown() override {
    // Lists go first, then cards and previews, so that a picker does not outlive the invoice that
    // opened it.
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
    }
    // Widgets released with deleteLater are destroyed only when their DeferredDelete event is
    // delivered. Sending those events here destroys them while the fixture's members still exist
    // and keeps them out of the next test's search through the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    QLocale::setDefault(previo_);
  }

  // One seeded sale line: the unit price with tax, the discount in percent, and the line's total
  // with and without tax. The amounts are stored as given, not computed, so each caller must keep
  // them consistent: 2 x 10 at 50 % is 10,00, and 10 / 1.21 gives the base 8.26.
  struct LineaVenta {
    const char* nombre;
    int unidades;
    double pvp, dto, total, base;
  };
  void Venta(qint64 id, const QVariant& cliente, const QDateTime& fecha, const char* concepto,
             std::initializer_list<LineaVenta> lineas) {
    double total = 0;
    // The header total is the plain sum of the line totals, 121 + 10 = 131 for sale 501. A sale
    // with a discount of its own has to be corrected afterwards, as sale 505 is.
    for (const auto& l : lineas) total += l.total;
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_EPL_ID, VTA_VENTA, VTA_FECHA, VTA_CONCEPTO, "
                  "VTA_IMPORTE_TOTAL) VALUES (?, ?, ?, 1, 1, ?, ?, ?)",
                  {id, optica, cliente, fecha, QString::fromUtf8(concepto), total});
    int n = 1;
    for (const auto& l : lineas)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                    "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, ?, ?, ?, 21, ?, ?, ?)",
                    {id * 10 + n++, id, QString::fromUtf8(l.nombre), l.unidades, l.pvp, l.dto, l.total, l.base});
  }
  // An invoice of Ana with one line of 121,00, numbered (in order of the calls) or not, open or locked.
  void FacturaGuardada(qint64 id, bool numerada, int cerrada = 0, const QDateTime& fecha = Dia(2026, 3, 10)) {
    // The amounts agree with the single line below (100 + 21 = 121). The series is filled in even
    // when no number is given; tests of the configured series set it back to null.
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NOMBRE, "
                  "FAC_NIF, FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL, FAC_CERRADA) "
                  "VALUES (?, ?, 1, ?, 1, 'Ana Pérez', '12345678Z', 100, 21, 121, ?)",
                  {id, optica, fecha, cerrada});
    s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_PVP_CON_IMPUESTOS, "
                  "FLI_PVP_BASE, FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA, FLI_IMPORTE_TOTAL) "
                  "VALUES (?, ?, 'Revisión completa', 1, 121, 100, 21, 100, 21, 121)",
                  {id * 10, id});
    // The numbering is a selectable procedure, so reading its row is what assigns the number. With
    // nothing numbered before, the first call gives A-0001 and the second A-0002.
    if (numerada) s.bd.Valor("SELECT NUMERO FROM FAC_AsignarNumero(?)", {id});
  }
  // Opens the invoice through the registry, as the program's lists would, with the key as the
  // second value. The cast gives null when what opens is not an invoice card, so tests check the
  // result before using it.
  TfrmFactura* Abrir(qint64 id) {
    return dynamic_cast<TfrmFactura*>(AbrirFicha("TfrmFactura", {nullptr, id, nullptr, nullptr, nullptr}));
  }
  // Keyboard focus exists only inside the active window, and Celda sends its keys to the widget
  // that has it. The events are processed so that activation has taken effect before the first
  // key.
  static void Activar(QWidget* w) {
    QApplication::setActiveWindow(w->window());
    w->window()->activateWindow();
    QApplication::processEvents();
  }
  // A real click goes through the button's enabled state, so a disabled button does nothing.
  // Calling the handler directly, as the payment test does, skips that check.
  static void Clic(QToolButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Replaces the text of an edit box: Ctrl+A selects the old content, the first key overwrites it,
  // and Return confirms the entry as a person would.
  static void Teclear(QWidget* w, const QString& texto) {
    Activar(w);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Types a cell of the grid's current row key by key and leaves it with Enter.
  static void Celda(TGridDatos* g, const char* campo, const QString& texto) {
    // The row is read before anything moves, so that only the column changes and the typing stays
    // on the line being edited.
    const int fila = g->Vista()->currentIndex().row();
    g->Vista()->setFocus();
    g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(campo)));
    QApplication::processEvents();
    for (QChar c : texto) {
      // The first key makes the view open an editor, which takes the focus, and the following keys
      // belong to that editor. The target is therefore looked up for each key, falling back to the
      // view when nothing has the focus.
      QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista();
      // toLatin1 gives a null character for anything outside Latin-1, so the cell texts in these
      // tests keep to plain letters, digits and signs.
      QTest::keyClick(foco, c.toLatin1());
      QApplication::processEvents();
    }
    QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista();
    QTest::keyClick(foco, Qt::Key_Return);
    // Several rounds, because handling the end of one edit can post further events that the totals
    // and the grid depend on.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Reads the model's display text, which is what the user sees: rounded and with a decimal comma,
  // not the raw value.
  static QString Mostrado(TGridDatos* g, int fila, const char* campo) {
    return g->Modelo()->data(g->Modelo()->index(fila, g->Columna(campo))).toString();
  }
  // The first open list of the wanted type, or null if there is none. Pickers are found this way
  // because the click that opens them returns nothing.
  template <class T>
  static T* Lista() {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* c = dynamic_cast<T*>(l)) return c;
    return nullptr;
  }
  // A closed preview can stay among the top-level widgets until it is destroyed, so only a visible
  // one counts. Null is how the tests see that nothing was printed.
  static TfrxPreview* Vista() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) return p;
    return nullptr;
  }
  // The first column of each row as text, with a null value coming out as an empty string. The
  // order is that of the query, so callers expecting several rows sort them.
  QStringList Columna(const QString& sql, const QVariantList& v = {}) {
    QStringList out;
    QSqlQuery q = s.bd.Ejecutar(sql, v);
    while (q.next()) out << q.value(0).toString();
    return out;
  }

  QLocale previo_;
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

TEST_F(Factura, RegisteredAndANewInvoiceTakesTheCustomersData) {
  // The service slot must be filled before it is called, since calling an empty std::function
  // throws.
  ASSERT_TRUE(bool(Ventas::Servicios().CreateFacturaCliente));
  EXPECT_TRUE(HayFicha("TfrmFactura"));
  // Creates the invoice through the sales service rather than the class itself, the way other
  // parts of the program reach it.
  auto* f = dynamic_cast<TfrmFactura*>(Ventas::Servicios().CreateFacturaCliente(nullptr, 1, nullptr, nullptr));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtNombre->text(), QString::fromUtf8("Ana Pérez"));
  EXPECT_EQ(f->txtNIF->text(), "12345678Z");
  EXPECT_EQ(f->txtCP->text(), "44001");
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_EPL_ID")->AsLargeInt(), IdEmpleado);
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_FECHA")->AsDate(), QDate::currentDate());
  // Only the 16 characters of "Factura de Venta" are compared, leaving whatever follows them free.
  EXPECT_EQ(f->windowTitle().left(16), "Factura de Venta");
}

TEST_F(Factura, TypedLinesGetTheirAmountsAndTheHeaderTheirSumsSavedTogether) {
  // The first five texts are typed into the grid, and the rest are what it must show afterwards.
  struct Caso {
    const char* concepto;
    const char* unidades;
    const char* pvp;
    const char* dto;
    const char* iva;
    const char *total, *base, *cuota, *importeDto, *pvpBase;
  };
  // Traced for Funda: 3 x 9,99 = 29,97, less 12,5 % is 26,22375, shown as 26,22. The base is 26,22
  // / 1.21 = 21,67, the tax the remainder 4,55, the discount 29,97 - 26,22 = 3,75 and the unit
  // base 9,99 / 1.21 = 8,26. A return has negative units, so its amounts turn negative while the
  // unit base stays positive. For Regalo the total rounds to 0,00, which leaves the whole cent as
  // discount.
  const Caso casos[] = {
      {"Montura", "1", "121", "0", "21", "121,00", "100,00", "21,00", "0,00", "100,00"},
      {"Funda", "3", "9,99", "12,5", "21", "26,22", "21,67", "4,55", "3,75", "8,26"},  // 26,22375 to cents
      {"Gotas", "2", "4,05", "0", "10", "8,10", "7,36", "0,74", "0,00", "3,68"},
      {"Abono montura", "-1", "50", "0", "21", "-50,00", "-41,32", "-8,68", "0,00", "41,32"},
      {"Regalo", "1", "0,01", "50", "21", "0,00", "0,00", "0,00", "0,01", "0,01"},  // half a cent to even
  };
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  Activar(f);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.concepto);
    Clic(f->btnLineaFactura_Nueva);  // posts the line before, if any
    Celda(f->gridLineas, "FLI_CONCEPTO", QString::fromUtf8(c.concepto));
    Celda(f->gridLineas, "FLI_UNIDADES", c.unidades);
    Celda(f->gridLineas, "FLI_PVP_CON_IMPUESTOS", c.pvp);
    Celda(f->gridLineas, "FLI_DTO", c.dto);
    Celda(f->gridLineas, "FLI_IVA", c.iva);
  }
  // The fifth line has no later click on the new line button to post it, so saving must do it.
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
  // Checked as an assertion because the loop below reads rows 0 to 4.
  ASSERT_EQ(f->cdsLineas->RecordCount(), 5);
  int fila = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.concepto);
    EXPECT_EQ(Mostrado(f->gridLineas, fila, "FLI_IMPORTE_TOTAL"), c.total);
    EXPECT_EQ(Mostrado(f->gridLineas, fila, "FLI_IMPORTE_BASE"), c.base);
    EXPECT_EQ(Mostrado(f->gridLineas, fila, "FLI_IMPORTE_IVA"), c.cuota);
    EXPECT_EQ(Mostrado(f->gridLineas, fila, "FLI_IMPORTE_DTO"), c.importeDto);
    EXPECT_EQ(Mostrado(f->gridLineas, fila, "FLI_PVP_BASE"), c.pvpBase);
    ++fila;
  }
  // Sums of the rounded lines: 121,00 + 26,22 + 8,10 - 50,00 + 0,00 = 105,32. Likewise the bases
  // give 87,71, the taxes 17,61 and the discounts 3,75 + 0,01 = 3,76.
  EXPECT_EQ(f->txtImporteTotal->text(), "105,32");
  EXPECT_EQ(f->txtImporteBase->text(), "87,71");
  EXPECT_EQ(f->txtImporteIva->text(), "17,61");
  EXPECT_EQ(f->txtImporteDto->text(), "3,76");
  const qint64 id = f->Clave();
  // The casts to text let the server's exact decimals be compared without going through a double.
  // The pending amount equals the total because nothing has been paid yet.
  QSqlQuery q = s.bd.Ejecutar("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)), FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, "
                              "FAC_IMPORTE_DTO, CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)), FAC_NOMBRE FROM VT_FACTURA "
                              "WHERE FAC_ID = ?", {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "105.32");
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 87.71);
  EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 17.61);
  EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 3.76);
  EXPECT_EQ(q.value(4).toString(), "105.32");
  EXPECT_EQ(q.value(5).toString(), QString::fromUtf8("Ana Pérez"));
  EXPECT_EQ(Columna("SELECT FLI_CONCEPTO || ':' || FLI_IMPORTE_TOTAL FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? "
                    "ORDER BY FLI_ID", {id}),
            (QStringList{"Montura:121.00", "Funda:26.22", "Gotas:8.10", "Abono montura:-50.00", "Regalo:0.00"}));
  // The window must show the pending amount after saving, without being reopened.
  EXPECT_EQ(f->txtImportePendiente->text(), "105,32");
}

TEST_F(Factura, ARefusedLineLeavesHeaderAndLinesUnwritten) {
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  Clic(f->btnLineaFactura_Nueva);
  Celda(f->gridLineas, "FLI_CONCEPTO", "Montura");
  Celda(f->gridLineas, "FLI_PVP_CON_IMPUESTOS", "100");
  Clic(f->btnLineaFactura_Nueva);
  Celda(f->gridLineas, "FLI_CONCEPTO", "Otra");
  Celda(f->gridLineas, "FLI_PVP_CON_IMPUESTOS", "10");
  // Posts the line still being typed, so that the edit below starts from a settled row.
  f->cdsLineas->CheckBrowseMode();
  // The second line names a sale line that does not exist: the server refuses it.
  f->cdsLineas->Edit();
  f->cdsLineas->FieldByName("FLI_VPR_ID")->SetValue(999999);
  f->cdsLineas->Post();
  // The key is known before anything is saved, which makes it possible to look afterwards for rows
  // that must not exist.
  const qint64 id = f->Clave();
  Clic(f->btnGuardar);
  ASSERT_FALSE(r.Mensajes().empty());
  EXPECT_TRUE(r.Mensajes().back().texto.contains("No se han podido guardar")) << r.Textos().join("|").toStdString();
  // The header and the first line are valid on their own. Finding neither shows that they share
  // one transaction with the refused line.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(f->cdsLineas->RecordCount(), 2) << "nothing typed is lost";
}

TEST_F(Factura, TwoSalesAddedThroughThePickersOptions) {
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  Clic(f->btnAnadirVentas);
  auto* l = Lista<TfrmFactura_AnadirVentas>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->windowTitle(), QString::fromUtf8("Selección Ventas a Incluir en Factura"));
  // Reads the sale keys by row and column index, so looking at the list does not move its current
  // row.
  auto ventas = [l] {
    QStringList v;
    const int c = l->cdsDatos->FieldByName("VTA_ID")->Index();
    for (int i = 0; i < l->cdsDatos->RecordCount(); ++i) v << l->cdsDatos->ValueAt(i, c).toString();
    return v;
  };
  EXPECT_TRUE(l->optCliente->isChecked());
  EXPECT_EQ(l->txtCliente->text(), QString::fromUtf8("Ana Pérez"));
  EXPECT_EQ(ventas(), (QStringList{"501", "502"}));
  // The click lands 8 pixels from the left edge, on the button's indicator. The middle of a wide
  // radio button may lie beyond its label, where a click has no effect.
  QTest::mouseClick(l->optVentaDirecta, Qt::LeftButton, {}, QPoint(8, l->optVentaDirecta->height() / 2));
  EXPECT_EQ(ventas(), QStringList{"504"});
  EXPECT_FALSE(l->txtCliente->isEnabled());
  QTest::mouseClick(l->optCliente, Qt::LeftButton, {}, QPoint(8, l->optCliente->height() / 2));
  EXPECT_EQ(ventas(), (QStringList{"501", "502"}));
  l->gridResultats->SeleccionarFila(0);
  // The second argument adds the row to the selection instead of replacing the first one.
  l->gridResultats->SeleccionarFila(1, true);
  QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
  QApplication::processEvents();
  // Two lines from sale 501 and one from sale 502.
  ASSERT_EQ(f->cdsLineas->RecordCount(), 3);
  EXPECT_EQ(f->txtImporteTotal->text(), "191,00");
  EXPECT_TRUE(Mostrado(f->gridLineas, 0, "PROCEDENCIA").contains(QString::fromUtf8("(Ana Pérez) Gafas")));
  // Funda: 2 x 10,00 at 50 % is 10,00 recomputed, VAT 21.
  EXPECT_EQ(Mostrado(f->gridLineas, 1, "FLI_IMPORTE_TOTAL"), "10,00");
  EXPECT_EQ(Mostrado(f->gridLineas, 1, "FLI_IMPORTE_BASE"), "8,26");
  Clic(f->btnGuardar);
  // Each invoice line keeps the key of the sale line it came from, which is how the next check can
  // tell that those lines are already invoiced.
  EXPECT_EQ(Columna("SELECT FLI_VPR_ID FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? ORDER BY FLI_ID", {f->Clave()}),
            (QStringList{"5011", "5012", "5021"}));
  // Invoiced lines are no longer offered.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM FAC_VentasAAnadir(NULL, NULL, NULL, 1, 0, 0, 1, NULL, NULL)").toInt(), 0);
}

TEST_F(Factura, TheCompanyButtonPicksACorporateCustomerAndListsItsMembers) {
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_CC_CLIENTE_CORPORATIVO, CLI_CC_RAZON_SOCIAL) "
                "VALUES (700, ?, 'Empresa', 1, 'Lunas Empresa SL')",
                {optica});
  // Rosa belongs to company 700 through CLI_CC_ID, and that link is what brings her into the
  // member list.
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_CC_ID) VALUES (701, ?, 'Rosa', 'Gil', 700)",
                {optica});
  int pedidos = 0;
  // Stands in for the customers' picker and answers at once with company 700, while the counter
  // shows that the button asked exactly once.
  Servicios().Clientes.ElegirClienteCorporativo = [&pedidos](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    ++pedidos;
    alElegir(700, QStringLiteral("Lunas Empresa SL"));
  };
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  Clic(f->btnAnadirVentas);
  auto* l = Lista<TfrmFactura_AnadirVentas>();
  ASSERT_NE(l, nullptr);
  QTest::mouseClick(l->optClienteCorporativo, Qt::LeftButton, {}, QPoint(8, l->optClienteCorporativo->height() / 2));
  ASSERT_TRUE(l->btnCorporativo->isEnabled());
  Clic(l->btnCorporativo);
  // The service is global and the function captures a local variable by reference, so it must be
  // removed before the test returns.
  Servicios().Clientes.ElegirClienteCorporativo = nullptr;
  EXPECT_EQ(pedidos, 1);
  EXPECT_TRUE(l->optClienteCorporativo->isChecked());
  EXPECT_EQ(l->txtCorporativo->text(), "Lunas Empresa SL");
  QStringList miembros;
  // All entries are joined and searched, so the test does not depend on Rosa's position in the
  // combo box.
  for (int i = 0; i < l->cmbEmpleado->count(); ++i) miembros << l->cmbEmpleado->itemText(i);
  EXPECT_TRUE(miembros.join('|').contains("Rosa")) << miembros.join('|').toStdString();
}

// A sale with a 5 % line under a 16.6667 % sale discount added through the picker: the line
// takes the combined discount with its six decimals, 100 − 95 × 83.3333 / 100 = 20.833365,
// and the window computes 625.03 × 79.166635 / 100 = 494.8192… -> 494.82, the sale's own total
// (593.78 × 83.3333 / 100 = 494.8164… -> 494.82); cut to four decimals (20.8334) it would be
// 494.81. Base 494.82 / 1.21 = 408.942… -> 408.94, the sale's 490.73 × 0.833333 = 408.941….
TEST_F(Factura, ASaleAddedWithItsDiscountBillsTheSalesTotal) {
  Venta(505, 1, Dia(2026, 3, 1), "Gafas de sol", {{"Gafa de sol", 1, 625.03, 5, 593.78, 490.73}});
  // Venta stored the plain sum 593.78 as the header total, so the sale discount and the discounted
  // amounts are set here.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_DTO = 16.6667, VTA_IMPORTE_TOTAL = 494.82, VTA_IMPORTE_BASE = 408.94 WHERE ID = 505");
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  Clic(f->btnAnadirVentas);
  auto* l = Lista<TfrmFactura_AnadirVentas>();
  ASSERT_NE(l, nullptr);
  // The test selects by row number. Sale 505 is dated before Ana's other two and is expected
  // first; if the order changed, this stops the test before it bills another sale.
  ASSERT_EQ(l->cdsDatos->ValueAt(0, l->cdsDatos->FieldByName("VTA_ID")->Index()).toLongLong(), 505);
  l->gridResultats->SeleccionarFila(0);
  QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  EXPECT_EQ(Mostrado(f->gridLineas, 0, "FLI_IMPORTE_TOTAL"), "494,82");
  EXPECT_EQ(Mostrado(f->gridLineas, 0, "FLI_IMPORTE_BASE"), "408,94");
  EXPECT_EQ(f->txtImporteTotal->text(), "494,82");
  EXPECT_EQ(f->txtImporteBase->text(), "408,94");
  Clic(f->btnGuardar);
  // The cast shows all six decimals of the discount as stored. The discount amount is the gross
  // price less the total, 625.03 - 494.82 = 130.21.
  EXPECT_EQ(Columna("SELECT CAST(FLI_DTO AS VARCHAR(20)) || ' ' || CAST(FLI_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || "
                    "CAST(FLI_IMPORTE_BASE AS VARCHAR(20)) || ' ' || CAST(FLI_IMPORTE_DTO AS VARCHAR(20)) "
                    "FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ?", {f->Clave()}),
            QStringList{"20.833365 494.82 408.94 130.21"});
  EXPECT_EQ(Columna("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = ?", {f->Clave()}),
            QStringList{"494.82"});
}

TEST_F(Factura, AssignedToAnotherCustomerTheInvoiceCopiesItsData) {
  FacturaGuardada(907, false);
  // The customers' picker without their card yet.
  RegistrarVentanasClientes();
  // Registers the customer card with no creator, so the picker works while the card cannot be
  // opened.
  RegistrarFicha("TfrmClientes", nullptr);
  auto* f = Abrir(907);
  ASSERT_NE(f, nullptr);
  // The answer is given before the click, because the question appears while the click is still
  // being handled.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnCliente_Factura);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea asignar esta Factura a otro Cliente ?")});
  auto* l = Lista<TfrmClientes_Gestion>();
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 2));
  // RecNo counts from 1 and the grid's rows from 0.
  l->gridResultats->SeleccionarFila(l->cdsDatos->RecNo() - 1);
  QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(f->txtNombre->text(), "Luis Gil");
  // Luis has no tax number, so Ana's must be cleared and not left standing beside his name.
  EXPECT_TRUE(f->txtNIF->text().isEmpty());
  Clic(f->btnGuardar);
  QSqlQuery q = s.bd.Ejecutar("SELECT FAC_CLI_ID, FAC_NOMBRE, FAC_NIF FROM VT_FACTURA WHERE FAC_ID = 907");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 2);
  EXPECT_EQ(q.value(1).toString(), "Luis Gil");
  // The emptied field is stored as null, not as an empty string.
  EXPECT_TRUE(q.value(2).isNull());

  // "Ver Cliente" opens the card of the customer now invoiced.
  EXPECT_FALSE(f->btnCliente->isEnabled()) << "no customer card registered";
  RegistrarVentanasClientes();
  // The button does not follow a later registration by itself, so the card is closed and opened
  // again.
  f->CerrarConfirmando(false, false);
  f = Abrir(907);
  ASSERT_TRUE(f->btnCliente->isEnabled());
  NivelSeguridad = 5;  // the card takes the customer list's rights of the user's level
  Clic(f->btnCliente);
  TfrmClientes* c = nullptr;
  // Only a visible card counts, as closed ones may still be waiting to be destroyed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes*>(w); x && x->isVisible()) c = x;
  ASSERT_NE(c, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(c->Clave(), 2);
}

// The invoice's product and customer pickers and those of "Añadir Ventas" belong to other rooms:
// disabled while those rooms have not registered them, whatever the invoice's own rights allow.
TEST_F(Factura, ThePickersOfOtherRoomsWaitForTheirRooms) {
  // Drops the product windows that SetUp registered, leaving sales as the only part present.
  VaciarAperturas();
  RegistrarVentanasVentas();
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  // The sales picker belongs to the invoice's own part and is enabled, so the disabled buttons
  // below cannot be due to missing rights.
  ASSERT_TRUE(f->btnAnadirVentas->isEnabled());
  EXPECT_FALSE(f->btnLinFactura_Anadir->isEnabled());
  EXPECT_FALSE(f->btnCliente_Factura->isEnabled());
  Clic(f->btnAnadirVentas);
  auto* l = Lista<TfrmFactura_AnadirVentas>();
  ASSERT_NE(l, nullptr);
  // Each option is chosen in turn, because a picker's button also depends on its option being the
  // selected one.
  for (QRadioButton* o : {l->optCliente, l->optClienteCorporativo}) {
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(8, o->height() / 2));
    ASSERT_TRUE(o->isChecked());
    EXPECT_FALSE(l->btnCliente->isEnabled());
    EXPECT_FALSE(l->btnCorporativo->isEnabled());
  }
  l->close();
  f->CerrarConfirmando(false, false);
  // Destroys the first picker and invoice now, so that Lista below finds the new picker and not
  // the old one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  RegistrarVentanasProductos();
  RegistrarVentanasClientes();
  f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  EXPECT_TRUE(f->btnLinFactura_Anadir->isEnabled());
  EXPECT_TRUE(f->btnCliente_Factura->isEnabled());
  Clic(f->btnAnadirVentas);
  l = Lista<TfrmFactura_AnadirVentas>();
  ASSERT_NE(l, nullptr);
  QTest::mouseClick(l->optCliente, Qt::LeftButton, {}, QPoint(8, l->optCliente->height() / 2));
  EXPECT_TRUE(l->btnCliente->isEnabled());
  EXPECT_FALSE(l->btnCorporativo->isEnabled()) << "only the chosen option's picker";
  QTest::mouseClick(l->optClienteCorporativo, Qt::LeftButton, {}, QPoint(8, l->optClienteCorporativo->height() / 2));
  EXPECT_TRUE(l->btnCorporativo->isEnabled());
}

TEST_F(Factura, ThreeProductsPickedAddThreeLinesAtTheirRetailPrice) {
  // Two tax rates, so that a base worked out with the wrong one would show.
  const struct { qint64 id; const char* nombre; double pvp, iva; } productos[] = {
      {801, "Estuche", 12.5, 21}, {802, "Spray limpiador", 6, 21}, {803, "Cordón", 3.3, 10}};
  for (const auto& p : productos)
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_NOMBRE, PRD_PVP, PRD_IVA, PRD_REC_EQ, PRD_OCULTO) "
                  "VALUES (?, ?, 1, ?, ?, ?, 0, 0)",
                  {p.id, optica, QString::fromUtf8(p.nombre), p.pvp, p.iva});
  auto* f = TfrmFactura::CreateFacturaCliente(nullptr, 1, nullptr, nullptr);
  Activar(f);
  Clic(f->btnLinFactura_Anadir);
  auto* l = Lista<TfrmProductos_Gestion>();
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->SeleccionMultiple());
  Activar(l);
  // These products have no stock recorded, so the list shows them only once the stock filter is
  // switched off.
  QTest::mouseClick(l->chkStock, Qt::LeftButton, {}, QPoint(6, l->chkStock->height() / 2));  // not only those in stock
  ASSERT_EQ(l->cdsDatos->RecordCount(), 3);
  // The first row starts the selection and the other two are added to it.
  for (int i = 0; i < 3; ++i) l->gridResultats->SeleccionarFila(i, i > 0);
  QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
  QApplication::processEvents();
  Clic(f->btnGuardar);
  // Sorted by name, so the order in which the picker hands over the products does not matter. The
  // bases are 12.50 / 1.21 = 10.33, 6.00 / 1.21 = 4.96 and 3.30 / 1.10 = 3.00.
  EXPECT_EQ(Columna("SELECT FLI_CONCEPTO || ':' || CAST(FLI_PVP_CON_IMPUESTOS AS VARCHAR(20)) || ':' || "
                    "CAST(FLI_IMPORTE_BASE AS VARCHAR(20)) FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? ORDER BY FLI_CONCEPTO",
                    {f->Clave()}),
            (QStringList{QString::fromUtf8("Cordón:3.30:3.00"), "Estuche:12.50:10.33", "Spray limpiador:6.00:4.96"}));
  EXPECT_EQ(f->txtImporteTotal->text(), "21,80");
}

TEST_F(Factura, ATypedSequenceNumberAlreadyUsedTurnsRedAndIsNotSaved) {
  // Invoice 900 takes A-0001, so typing 1 into invoice 901 of the same series repeats it.
  FacturaGuardada(900, true);
  FacturaGuardada(901, false);
  ASSERT_EQ(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 900").toString(), "A-0001");
  auto* f = Abrir(901);
  ASSERT_NE(f, nullptr);
  Teclear(f->txtContador, "1");
  EXPECT_TRUE(f->NumeroRepetido());
  EXPECT_TRUE(f->txtContador->styleSheet().contains("red"));
  const QString aviso = QString::fromUtf8("Atención, el número de factura ya está asignado a otra factura.\n"
                                          "Modifique el número de secuecia para que no coincida.");
  // One warning comes on typing and a second on trying to save. The count stays at two after the
  // valid number, which shows that the later save was silent.
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].texto, aviso);
  Clic(f->btnGuardar);
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(r.Mensajes()[1].texto, aviso);
  EXPECT_TRUE(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 901").isNull());
  // A free number typed by hand fills the gap.
  Teclear(f->txtContador, "7");
  EXPECT_FALSE(f->NumeroRepetido());
  EXPECT_TRUE(f->txtContador->styleSheet().isEmpty());
  // The full number is rebuilt from the typed counter with the series prefix and zeros up to four
  // digits.
  EXPECT_EQ(f->txtNumero->text(), "A-0007");
  Clic(f->btnGuardar);
  EXPECT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 901").toString(), "A-0007");
}

TEST_F(Factura, FacturarNumbersInTheSeriesAndWarnsOfAMovedDate) {
  // Number 1 is dated 20 March and the invoice to be numbered 10 March. Number 2 may not be dated
  // before number 1, so its date moves to the 20th.
  FacturaGuardada(900, true, 0, Dia(2026, 3, 20));
  FacturaGuardada(901, false, 0, Dia(2026, 3, 10));
  // Without a series of its own, the invoice has to take the one in the configuration.
  s.bd.Ejecutar("UPDATE VT_FACTURA SET FAC_NUMERO_FSE_ID = NULL WHERE FAC_ID = 901");
  auto* f = Abrir(901);
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturar);
  EXPECT_EQ(r.Mensajes()[0].texto, QString::fromUtf8("¿ Desea asignar Número a esta Factura ?"));
  EXPECT_EQ(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 901").toString(), "A-0002");
  EXPECT_EQ(s.bd.Valor("SELECT FAC_FECHA FROM VT_FACTURA WHERE FAC_ID = 901").toDate(), QDate(2026, 3, 20));
  EXPECT_TRUE(r.Contiene("La Fecha de la Factura se ha debido cambiar para mantener la correlatividad"));
  EXPECT_EQ(f->txtNumero->text(), "A-0002");
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Factura de Venta nº A-0002"));
}

TEST_F(Factura, WithoutASeriesNumberingSaysWhyAndGivesNoNumber) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = NULL, CFG_FSE_ID_ABONOS = NULL, "
                "CFG_FSE_ID_VENTAS_DIRECTAS = NULL");
  FacturaGuardada(906, false);
  // With the configured series cleared as well, the numbering has no series left to use.
  s.bd.Ejecutar("UPDATE VT_FACTURA SET FAC_NUMERO_FSE_ID = NULL WHERE FAC_ID = 906");
  auto* f = Abrir(906);
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturar);
  // The first message is the question and the second the reason. value(1) gives an empty string if
  // there is no second one, so the comparison fails instead of stopping the program.
  EXPECT_EQ(r.Textos().value(1), QString::fromUtf8("No hay Serie de Facturación para esta Factura: elija una o indíquela en la "
                                                   "Configuración."));
  EXPECT_TRUE(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 906").isNull());
  // Not even a counter row is created, so the failed attempt uses up no number.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FAC_CONTADORES").toInt(), 0);
}

TEST_F(Factura, ThePadlockFollowsTheRightsHeldAtOpening) {
  FacturaGuardada(902, false, 1);
  // The forced rights apply to the next card opened. The second opening below has the full rights
  // again without any reset.
  ForzarDerechosFicha(true, false, true, true, true, true);  // no modify right
  auto* sin = Abrir(902);
  ASSERT_NE(sin, nullptr);
  EXPECT_FALSE(sin->btnCerrarFactura->isEnabled());
  EXPECT_TRUE(sin->btnCerrarFactura->toolTip().isEmpty());
  EXPECT_TRUE(sin->btnGuardar->isHidden());
  EXPECT_FALSE(sin->btnLineaFactura_Nueva->isEnabled());
  sin->CerrarConfirmando(false, false);

  auto* f = Abrir(902);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->btnCerrarFactura->isEnabled());
  EXPECT_EQ(f->btnCerrarFactura->toolTip(), QString::fromUtf8("Factura cerrada\nPulse aquí para abrirla"));
  // The user may now modify, yet the lines stay blocked because the invoice itself is closed. Both
  // conditions have to hold before they can be edited.
  EXPECT_FALSE(f->btnLineaFactura_Nueva->isEnabled());
  EXPECT_FALSE(f->gridLineas->Editable());
  r.Respuestas({Respuesta::Si});
  Clic(f->btnCerrarFactura);
  EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8("¿ Desea desbloquear esta Factura ?"));
  // The padlock writes to the database at once, with no click on the save button.
  EXPECT_EQ(s.bd.Valor("SELECT FAC_CERRADA FROM VT_FACTURA WHERE FAC_ID = 902").toInt(), 0);
  EXPECT_EQ(f->btnCerrarFactura->toolTip(), QString::fromUtf8("Factura abierta\nPulse aquí para cerrarla"));
  EXPECT_TRUE(f->btnLineaFactura_Nueva->isEnabled());
  EXPECT_TRUE(f->gridLineas->Editable());
}

TEST_F(Factura, WithTheClosingRuleAnOpenInvoiceNotLockedPrintsNothing) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_CIERRE_FACTURAS_VENTA = 1");
  // Numbered and still open, the state in which the closing rule asks before printing.
  FacturaGuardada(903, true);
  auto* f = Abrir(903);
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::No});
  Clic(f->btnImprimir);
  EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8("¿ Desea bloquear esta Factura ?"));
  EXPECT_EQ(Vista(), nullptr) << "nothing printed";
  EXPECT_EQ(s.bd.Valor("SELECT FAC_CERRADA FROM VT_FACTURA WHERE FAC_ID = 903").toInt(), 0);

  // The same click now locks the invoice and goes on to print it, so the database and the preview
  // are both checked.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnImprimir);
  EXPECT_EQ(s.bd.Valor("SELECT FAC_CERRADA FROM VT_FACTURA WHERE FAC_ID = 903").toInt(), 1);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("factura.pdf");
  ASSERT_TRUE(v->Guardar(pdf));
  QProcess p;
  // Needs the pdftotext program on the path. The final dash sends the text to standard output, and
  // -layout keeps the columns of the page.
  p.start("pdftotext", {"-layout", pdf, "-"});
  // Also false when the program could not be started, so a machine without it fails here and not
  // on the text below.
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* visto : {"Óptica Centro", "FACTURA", "A-0001", "Ana Pérez", "12345678Z", "Revisión completa", "121,00",
                            "100,00", "21,00", "Total Factura"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
}

TEST_F(Factura, AnEmptyInvoiceIsNotPrinted) {
  // No lines and no number: the invoice must be refused with a single message, before any question
  // or preview.
  s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA) VALUES (904, ?, 1, ?)",
                {optica, Dia(2026, 3, 1)});
  auto* f = Abrir(904);
  ASSERT_NE(f, nullptr);
  Clic(f->btnImprimir);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("La factura está vacía.")});
  EXPECT_EQ(Vista(), nullptr);
}

TEST_F(Factura, OnlyTheLastNumberOfItsSeriesIsDeleted) {
  // Invoices 910 and 911 get A-0001 and A-0002, while 912 stays unnumbered, which gives the three
  // cases: a number with another after it, the last number, and none.
  FacturaGuardada(910, true);
  FacturaGuardada(911, true);
  FacturaGuardada(912, false);
  auto* f = Abrir(910);
  ASSERT_NE(f, nullptr);
  Clic(f->btnBorrar);
  // A-0002 follows this invoice, so deleting it would leave a hole. The window refuses and points
  // to a credit note instead.
  EXPECT_TRUE(r.Contiene("haga un Abono")) << r.Textos().join("|").toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = 910").toInt(), 1);
  f->CerrarConfirmando(false, false);

  f = Abrir(911);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnBorrar);
  EXPECT_TRUE(r.Mensajes().back().texto.startsWith("Si elimina la Factura pueden quedar vacíos en la lista\n"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = 911").toInt(), 0);
  // The counter goes back from 2 to 1, so the next invoice takes A-0002 again.
  EXPECT_EQ(s.bd.Valor("SELECT FCO_CONTADOR FROM VT_FAC_CONTADORES WHERE FCO_FSE_ID = 1").toInt(), 1);

  f = Abrir(912);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnBorrar);
  EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8("¿ Desea elimminar esta Factura ?"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_ID = 912").toInt(), 0);
  // The invoice's line goes with it.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FAC_LINEA WHERE FLI_FAC_ID = 912").toInt(), 0);
}

TEST_F(Factura, DeletingAPaymentNeedsTheDeleteRight) {
  FacturaGuardada(905, false);
  // A payment of 21 on an invoice of 121 leaves 100 pending.
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (7001, ?, 905, ?, 21)",
                {optica, Dia(2026, 3, 11)});
  // The fourth value is the delete right; adding stays allowed, which keeps the new payment button
  // enabled.
  ForzarDerechosFicha(true, true, true, false, true, true);
  auto* f = Abrir(905);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtImportePendiente->text(), "100,00");
  EXPECT_EQ(f->txtImportePagado->text(), "21,00");
  EXPECT_FALSE(f->btnCobro_Eliminar->isEnabled());
  EXPECT_TRUE(f->btnCobro_Nuevo->isEnabled()) << "a new payment takes the add right";
  // Calls the handler directly, past the disabled button, to show that it checks the right itself.
  f->btnCobro_EliminarClick();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE ID = 7001").toInt(), 1);
  f->CerrarConfirmando(false, false);

  f = Abrir(905);
  ASSERT_TRUE(f->btnCobro_Eliminar->isEnabled());
  r.Respuestas({Respuesta::Si});
  Clic(f->btnCobro_Eliminar);
  EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8("¿ Está seguro que desea eliminar este Cobro ?"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS WHERE ID = 7001").toInt(), 0);
  // The pending amount returns to the full 121 as soon as the payment is deleted.
  EXPECT_EQ(f->txtImportePendiente->text(), "121,00");
}

TEST_F(Factura, NewPaymentOpensThePaymentCardForWhatIsStillToPay) {
  FacturaGuardada(906, true);
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (7003, ?, 906, ?, 21)",
                {optica, Dia(2026, 3, 11)});
  auto* f = Abrir(906);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->btnCobro_Nuevo->isEnabled());
  Clic(f->btnCobro_Nuevo);
  TfrmVentas_Cobro* cobro = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = dynamic_cast<TfrmVentas_Cobro*>(w); c && c->isVisible()) cobro = c;
  ASSERT_NE(cobro, nullptr) << r.Textos().join('|').toStdString();
  // The payment card proposes 121 - 21 = 100, not the invoice's total.
  EXPECT_EQ(cobro->txtImporte->text(), "100,00");
  const QString numero = s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 906").toString();
  EXPECT_EQ(cobro->txtConcepto->text(), QString::fromUtf8("Cobro de Factura nº ") + numero + " (Ana Pérez)");
  EXPECT_EQ(cobro->cdsDatos->FieldByName("VPA_FAC_ID")->AsLargeInt(), 906);
  cobro->CerrarConfirmando(false, false);
}

TEST_F(Factura, DescriptionButtonsRewriteTheSaleLinesOnly) {
  // The names now differ by source: the generic name, the name sold and the description. Each
  // button can then be told apart by the texts it leaves.
  s.bd.Ejecutar("UPDATE VT_PRODUCTOS SET VPR_NOMBRE_GENERICO = 'Montura', VPR_DESCRIPCION = 'Montura de acetato negro' "
                "WHERE ID_LINEA = 5011");
  s.bd.Ejecutar("UPDATE VT_PRODUCTOS SET VPR_NOMBRE_GENERICO = 'Accesorio', VPR_DESCRIPCION = 'Funda rígida' "
                "WHERE ID_LINEA = 5012");
  // This payment belongs to the sale, not to the invoice, so it is listed apart from the invoice's
  // own payments.
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (7002, ?, 501, ?, 50)",
                {optica, Dia(2026, 3, 2)});
  s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA) VALUES (930, ?, 1, ?)",
                {optica, Dia(2026, 3, 10)});
  int n = 0;
  // The third line comes from no sale. Its text must survive all three buttons.
  for (const QVariant& vpr : {QVariant(5011), QVariant(5012), QVariant()})
    s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO) VALUES (?, 930, ?, 'Texto')",
                  {9300 + n++, vpr});
  // A pointer to member names the button, so one table can drive three buttons of whichever window
  // is open.
  struct Caso {
    QToolButton* TfrmFactura::*boton;
    QStringList esperado;
  };
  const Caso casos[] = {
      {&TfrmFactura::btnDescripcion_Generica, {"Montura", "Accesorio", "Texto"}},
      {&TfrmFactura::btnDescripcion_Detallada, {"Montura", "Funda", "Texto"}},
      {&TfrmFactura::btnDescripcion_SegunOptico, {"Montura de acetato negro", QString::fromUtf8("Funda rígida"), "Texto"}},
  };
  auto* f = Abrir(930);
  ASSERT_NE(f, nullptr);
  // The sale's payments, all of them on this invoice: every line of the sale is here.
  ASSERT_EQ(f->cdsPagosVenta->RecordCount(), 1);
  EXPECT_EQ(f->cdsPagosVenta->FieldByName("IMPORTE_SOBRE_FACTURA")->AsMoney(), Money(50));
  EXPECT_EQ(f->pgcFactura->tabBar()->tabTextColor(f->pgcFactura->indexOf(f->gridPagosVenta)), QColor(Qt::red));
  // The cases run on the same invoice, so each button has to replace the text left by the one
  // before. Saving after each click lets the result be read from the database.
  for (const Caso& c : casos) {
    Clic(f->*c.boton);
    Clic(f->btnGuardar);
    EXPECT_EQ(Columna("SELECT FLI_CONCEPTO FROM VT_FAC_LINEA WHERE FLI_FAC_ID = 930 ORDER BY FLI_ID"), c.esperado);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

// Another workstation holds the series while this one numbers: the window waits, is told the
// series was taken, and its retry takes the next number without troubling the user.
TEST_F(Factura, FacturarRetriesWhileAnotherWorkstationHoldsTheSeries) {
  FacturaGuardada(920, false);
  FacturaGuardada(921, false);
  auto* f = Abrir(921);
  ASSERT_NE(f, nullptr);
  // 0 until the other connection has tried to take its number, 1 while it holds it uncommitted, 2
  // once the thread has ended its work. A connection that fails to open goes straight to 2, so the
  // wait below still finishes.
  std::atomic<int> paso{0};
  QString error;
  const QString origen = s.bd.NombreConexion();
  std::thread otro([&] {
    {
      // A Qt connection may be used only in the thread that created it, so the thread clones its
      // own. The surrounding block destroys the connection and its query before removeDatabase,
      // which must not run while either is in use.
      QSqlDatabase db = QSqlDatabase::cloneDatabase(origen, QStringLiteral("otro_puesto"));
      if (!db.open() || !db.transaction()) {
        error = db.lastError().text();
      } else {
        QSqlQuery q(db);
        if (!q.exec("SELECT NUMERO FROM FAC_AsignarNumero(920)") || !q.next()) error = q.lastError().text();
        // Releases the query before the commit, without ending the transaction that holds the
        // series.
        q.finish();
        paso = 1;
        // Long enough for the click in the main thread to meet the series while it is still held.
        QThread::msleep(700);
        if (!db.commit()) error = db.lastError().text();
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("otro_puesto"));
    paso = 2;
  });
  while (paso.load() == 0) QThread::msleep(10);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturar);
  // Joining first makes it valid to read error, which is a plain string written by the other
  // thread.
  otro.join();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // The question is the only message, so the wait and the retry stayed hidden from the user.
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea asignar Número a esta Factura ?")});
  EXPECT_EQ(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 920").toString(), "A-0001");
  // The other workstation kept A-0001 and this one took the next number, with neither a repeat nor
  // a gap.
  EXPECT_EQ(s.bd.Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = 921").toString(), "A-0002");
  EXPECT_EQ(f->txtNumero->text(), "A-0002");
}

}  // namespace
