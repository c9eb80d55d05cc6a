// The sale, quotation and invoice lists on a real database, driven as a person does: the month
// and year boxes, the customer and number boxes, F2 and F4.
#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <ostream>

#include <QSqlError>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Ficha.h"
#include "sales/Factura_Gestion.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Ges_Presupuestos.h"
#include "sales/Ventas_Gest_Ventas.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace where QString lives. These macros open that namespace when Qt was built with one and
// expand to nothing otherwise. With it, a failed comparison shows the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Each test writes its rows with Venta and Factura, opens the lists through Abrir, works their
// boxes and rows with Elegir, Teclear and Fila, and compares Claves with the keys it expects. The
// rows go in before the list opens, so its first reading already has them. The database `s`, the
// recorded messages `r` and the shop `optica` come from the base fixture.
class VentasGestiones : public TVentaPrueba {
 protected:
  // The keys the database gives come after the fixture's.
  void AntesDeIniciar() override {
    // The next key taken with a step of one is 1001, clear of the sales 1 to 15 that the tests
    // number by hand.
    s.bd.Definir("SET GENERATOR VT_VENTAS_GEN TO 1000");
    s.bd.Definir("SET GENERATOR VT_PRODUCTOS_GEN TO 100000");
  }
  void SetUp() override {
    // QSettings::setPath does not reach QSettings objects that already exist, so it runs before
    // the base class starts anything. On Unix the user's own settings are then neither read nor
    // written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    TVentaPrueba::SetUp();
    // A fatal assertion in the base SetUp only returns from that function. Without this check the
    // lines below would run on a session that did not start.
    if (HasFatalFailure()) return;
    // QLocale() copies the current default, so it must be read before the next line replaces that
    // default.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    VaciarAperturas();
    RegistrarVentanasVentas();
  }
  // The windows go first, while the base class still holds the session they work on: the cards,
  // then the lists, then the deletions they left pending. The base TearDown comes last for that
  // reason.
  void TearDown() override {
    // topLevelWidgets returns a list of its own, so a card that leaves the application's set on
    // closing does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // deleteLater only posts an event, and processEvents does not handle that kind. It is asked
    // for by type here, with nullptr meaning any receiver, so that the windows are gone before the
    // next test looks for its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    QLocale::setDefault(previo_);
    TVentaPrueba::TearDown();
  }

  // A sale of 100.00 (one line) dated `fecha`, of the customer.
  void Venta(qint64 id, const QDate& fecha, const QString& extra = {}) {
    VentaGuardada(id, {{1, "100", "0", "21"}}, "0");
    // VentaGuardada is given no date, so a second statement sets it.
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_FECHA = ? WHERE ID = ?", {fecha, id});
    // `extra` is pasted into the SET clause as SQL and can set several columns: "VTA_VENTA = 0,
    // VTA_PRESUPUESTO = 1" turns the sale into a quotation. It may hold no question mark, since
    // the id is the one value bound.
    if (!extra.isEmpty()) s.bd.Ejecutar(QString("UPDATE VT_VENTAS SET %1 WHERE ID = ?").arg(extra), {id});
  }
  // An empty `numero` is stored as NULL, an invoice not numbered yet; a null pointer is not
  // allowed, as its first character is read. The hour is 10:00 and not midnight, so a period must
  // take in the whole of its last day: an upper limit of 2024-12-31 00:00 would lose the invoice
  // of that date.
  void Factura(qint64 id, const QDate& fecha, const char* numero, int cerrada = 0) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO, FAC_NOMBRE, "
                  "FAC_IMPORTE_TOTAL, FAC_CERRADA, FAC_EPL_ID) VALUES (?, ?, ?, ?, ?, 'Marta Soler', 50, ?, ?)",
                  {id, optica, kCliente, QDateTime(fecha, QTime(10, 0)), *numero ? QVariant(QString(numero)) : QVariant(),
                   cerrada, kEmpleado});
  }

  // AbrirVentana tells only whether the action opened something, so the list is then looked for by
  // its type among the open ones. The result is nullptr when none is of type T, and the callers
  // assert on it. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  template <class T> T* Abrir(const char* accion) {
    EXPECT_TRUE(AbrirVentana(QString::fromLatin1(accion)));
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* t = dynamic_cast<T*>(l)) {
        // setFocus gives a widget the keyboard only inside the active window, so the list's window
        // is activated before a test sends keys to it.
        QApplication::setActiveWindow(t->window());
        QApplication::processEvents();
        return t;
      }
    return nullptr;
  }
  // The keys the list shows, in its order.
  static QList<qint64> Claves(TfrmGestion* l, const char* campo = "ID") {
    QList<qint64> out;
    TClientDataSet* d = l->cdsDatos;
    TField* f = d->FieldByName(QString::fromLatin1(campo));
    for (int r = 0; r < d->RecordCount(); ++r) out << d->ValueAt(r, f->Index()).toLongLong();
    // The keys are put in ascending order, whatever order the grid shows. Expected lists must
    // therefore be written ascending too, and these comparisons say nothing about the order on
    // screen.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Chooses the item by keyboard, so the box sends the signals a person would cause. An assertion
  // that fails in here leaves only this helper; the test goes on with the box as it stands.
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    const int i = c->findText(texto);
    // findText compares the whole text by default: "2024" is not found in a box that shows
    // "2.024".
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setFocus();
    // As the keyboard does: Home, then Down to the item.
    QTest::keyClick(c, Qt::Key_Home);
    // Home leaves index 0, so item i takes i presses: "Marzo", at index 3, takes three. The items
    // on the way are chosen too, and the list may be read for each of them.
    for (int k = 0; k < i; ++k) QTest::keyClick(c, Qt::Key_Down);
    QApplication::processEvents();
    // A slot run by one of the items passed could have moved the choice, so the final position is
    // checked.
    ASSERT_EQ(c->currentIndex(), i);
  }
  // Empties the box with Ctrl+A and Delete, then types key by key, so that validators and length
  // limits act as they do for a person; setText would go round the validator. Return ends the
  // edit. With `salir` false the text stays in the box unconfirmed, and the test can look at the
  // list before the box is left.
  static void Teclear(QLineEdit* e, const QString& texto, bool salir = true) {
    ASSERT_ALCANZABLE(e);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
    if (salir) QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Makes the row the dataset's current one and gives the grid the focus, so that the F4 sent next
  // falls on that document. As the assertion leaves only this helper, a row that is not found does
  // not stop the caller.
  static void Fila(TfrmGestion* l, qint64 id, const char* campo = "ID") {
    ASSERT_TRUE(l->cdsDatos->Locate(QString::fromLatin1(campo), id));
    l->gridResultats->setFocus();
    QApplication::processEvents();
  }

  QTemporaryDir ajustes_;
  // It holds the default locale from construction on, so a TearDown after a SetUp that failed
  // early still puts back a valid one.
  QLocale previo_;
};

// Sale n, quotation n + 10 and invoice n + 70 share one date, so a single list of expected sales
// serves the three windows: February 2024 expects sale 3, quotation 13 and invoice 73.
TEST_F(VentasGestiones, MonthAndYearBoxesGiveEachListTheDatesOfTheTable) {
  // Sales and invoices on the edges of the periods.
  Venta(1, QDate(2023, 12, 31));
  Venta(2, QDate(2024, 1, 1));
  // 2024 is a leap year: February must run to the 29th, and the sale of 1 March belongs to the
  // next month.
  Venta(3, QDate(2024, 2, 29));
  Venta(4, QDate(2024, 3, 1));
  Venta(5, QDate(2024, 12, 31));
  const QDate fechas[] = {QDate(2023, 12, 31), QDate(2024, 1, 1), QDate(2024, 2, 29), QDate(2024, 3, 1), QDate(2024, 12, 31)};
  for (int i = 0; i < 5; ++i) Venta(11 + i, fechas[i], "VTA_VENTA = 0, VTA_PRESUPUESTO = 1");
  Factura(71, QDate(2023, 12, 31), "F-1");
  Factura(72, QDate(2024, 1, 1), "F-2");
  Factura(73, QDate(2024, 2, 29), "F-3");
  Factura(74, QDate(2024, 3, 1), "F-4");
  Factura(75, QDate(2024, 12, 31), "F-5");
  struct Caso {
    const char* ano;
    const char* mes;
    QList<qint64> ventas;
    // Whether the month box is enabled once the year has been chosen.
    bool mesActivo;
  };
  const Caso casos[] = {
      {"2024", "(Todos)", {2, 3, 4, 5}, true},
      {"2024", "Febrero", {3}, true},
      {"2023", "Diciembre", {1}, true},
      {"2024", "Marzo", {4}, true},
      // Without a year the month is left aside: every date.
      {"(Todos)", "(Todos)", {1, 2, 3, 4, 5}, false},
  };
  auto* ventas = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  auto* presupuestos = Abrir<TfrmVentas_Ges_Presupuestos>("actVentas_Presupuestos");
  auto* facturas = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(ventas && presupuestos && facturas);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.ano) + " " + c.mes);
    for (TBarraPeriodo* b : {&ventas->filtros, &presupuestos->filtros, &facturas->filtros}) {
      // Three windows are open at once, and the keys reach the boxes of the active one.
      QApplication::setActiveWindow(b->cmbAno->window());
      Elegir(b->cmbAno, QString(c.ano).replace("2024", b == &facturas->filtros ? "2.024" : "2024")
                            .replace("2023", b == &facturas->filtros ? "2.023" : "2023"));
      // A disabled box takes no keys, so the month is left as it was. In the last case the
      // previous one had chosen "Marzo", and all five dates are still expected.
      if (b->cmbMes->isEnabled()) Elegir(b->cmbMes, c.mes);
      EXPECT_EQ(b->cmbMes->isEnabled(), c.mesActivo);
    }
    EXPECT_EQ(Claves(ventas), c.ventas);
    QList<qint64> presupuestosEsperados, esperadas;
    for (qint64 v : c.ventas) presupuestosEsperados << v + 10;
    for (qint64 v : c.ventas) esperadas << v + 70;
    EXPECT_EQ(Claves(presupuestos), presupuestosEsperados);
    EXPECT_EQ(Claves(facturas, "FAC_ID"), esperadas);
  }
}

// The sales box starts at the current year, at index 1, and goes down to 1990. The invoice box
// goes from 2.100 down to 1.900 whatever today is, so year y stands at index 2101 - y: 2024 at 77.
// In the month boxes the index is the month's number.
TEST_F(VentasGestiones, YearBoxesListTheirYearsAndStartOnTodaysMonth) {
  auto* ventas = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  auto* facturas = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(ventas && facturas);
  const QDate hoy = QDate::currentDate();
  EXPECT_EQ(ventas->cmbAno->itemText(1), QString::number(hoy.year()));
  EXPECT_EQ(ventas->cmbAno->itemText(ventas->cmbAno->count() - 1), "1990");
  EXPECT_EQ(ventas->cmbAno->currentIndex(), 1);
  EXPECT_EQ(ventas->cmbMes->currentIndex(), hoy.month());
  EXPECT_EQ(facturas->cmbAno->itemText(1), "2.100");
  EXPECT_EQ(facturas->cmbAno->itemText(facturas->cmbAno->count() - 1), "1.900");
  EXPECT_EQ(facturas->cmbAno->currentIndex(), 2101 - hoy.year());
  EXPECT_EQ(facturas->cmbMes->currentIndex(), hoy.month());
}

TEST_F(VentasGestiones, ANumberTypedFindsThatDocumentWhateverTheOtherFiltersAndTakesDigitsOnly) {
  // A quotation of 2020 fails both the opening period and the list's kind, so only its number can
  // bring it up.
  Venta(1, QDate(2020, 5, 5), "VTA_VENTA = 0, VTA_PRESUPUESTO = 1");
  Venta(2, QDate::currentDate());
  auto* l = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  ASSERT_TRUE(l);
  EXPECT_EQ(Claves(l), QList<qint64>({2}));
  // The "x" is refused as it is typed and the "1" stays, so the search runs for document 1.
  Teclear(l->txtVenta, "1x");
  EXPECT_EQ(l->txtVenta->text(), "1");
  EXPECT_EQ(Claves(l), QList<qint64>({1}));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  // Shown, but a quotation is never cancelled.
  Fila(l, 1);
  QTest::keyClick(l->gridResultats, Qt::Key_F4);
  EXPECT_TRUE(r.Contiene("Presupuesto")) << r.Textos().join("|").toStdString();
  // Two checks are needed: the quotation keeps its mark at 0, and the count of 2 shows that no
  // credit sale was written.
  EXPECT_EQ(Valor("SELECT VTA_ANULADA FROM VT_VENTAS WHERE ID = 1").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), 2);
}

TEST_F(VentasGestiones, F4AsksThenCancelsTheSaleRefundingWhatWasPaidAndReadsTheListAgain) {
  Venta(1, QDate::currentDate(), "VTA_A_CTA_IMPORTE = 30, VTA_A_CTA_FPA_ID = 1, VTA_A_CTA_CUE_ID = 11");
  auto* l = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  ASSERT_TRUE(l);
  ASSERT_EQ(Claves(l), QList<qint64>({1}));
  Fila(l, 1);
  // "No" first: nothing happens.
  r.Respuestas({Respuesta::No});
  QTest::keyClick(l->gridResultats, Qt::Key_F4);
  EXPECT_EQ(Valor("SELECT VTA_ANULADA FROM VT_VENTAS WHERE ID = 1").toInt(), 0);
  // The answer is queued before the key, because the question is opened and answered while
  // keyClick is still running.
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(l->gridResultats, Qt::Key_F4);
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea ANULAR esta Venta ?"));
  EXPECT_EQ(Valor("SELECT VTA_ANULADA FROM VT_VENTAS WHERE ID = 1").toInt(), 1);
  // The credit sale: the line returned, -100.00; 30.00 on account refunded in cash.
  const qint64 abono = Valor("SELECT ID FROM VT_VENTAS WHERE ID <> 1").toLongLong();
  // A missing credit sale would read as 0, and the queries below would then look for the lines and
  // payments of no sale.
  ASSERT_NE(abono, 0);
  // The cast fixes the two decimals and the concatenation compares amount and type at once. A NULL
  // in either column makes the whole text NULL, so it cannot pass unnoticed.
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || VTA_VTP_ID FROM VT_VENTAS WHERE ID = ?", {abono})
                .toString(),
            "-100.00 7");
  EXPECT_EQ(Valor("SELECT CAST(SUM(VPR_IMPORTE_TOTAL) AS VARCHAR(20)) || ' ' || SUM(VPR_UNIDADES) FROM VT_PRODUCTOS "
                  "WHERE VPR_VTA_ID = ?", {abono}).toString(),
            "-100.00 -1");
  EXPECT_EQ(Valor("SELECT CAST(VPA_IMPORTE AS VARCHAR(20)) || ' ' || VPA_FPA_ID || ' ' || VPA_CUE_ID FROM VT_PAGOS "
                  "WHERE VPA_VTA_ID = ?", {abono}).toString(),
            "-30.00 1 11");
  // Read again: the credit sale is listed beside the cancelled one.
  EXPECT_EQ(Claves(l), QList<qint64>({1, abono}));
  // The two messages are the two questions, one answered No and one Yes; neither an error nor a
  // notice of success is added.
  EXPECT_EQ(r.Mensajes().size(), 2u) << r.Textos().join("|").toStdString();
}

TEST_F(VentasGestiones, AnAlreadyCancelledSaleIsToldAndNothingRuns) {
  Venta(1, QDate::currentDate(), "VTA_ANULADA = 1");
  auto* l = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  ASSERT_TRUE(l);
  Fila(l, 1);
  ASSERT_ALCANZABLE(l->btnEliminar);
  QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
  // The whole list of texts is compared, so this also proves that no confirmation was asked first.
  EXPECT_EQ(r.Textos(), QStringList({"Esta Venta ya está anulada"}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), 1);
}

// The procedure is called directly, without the checks the list makes before it, to show that it
// refuses by itself: a quotation, a hidden sale, a cancelled one and a number that does not exist.
TEST_F(VentasGestiones, TheCancellationRefusesUnderTheRowLockWhatIsNoSaleHiddenOrCancelled) {
  Venta(1, QDate::currentDate(), "VTA_VENTA = 0, VTA_PRESUPUESTO = 1");
  Venta(2, QDate::currentDate(), "VTA_OCULTO = 1");
  Venta(3, QDate::currentDate(), "VTA_ANULADA = 1");
  struct Caso {
    qint64 venta;
    const char* excepcion;
  };
  for (const Caso& c : {Caso{1, "VTA_ANULAR_NO_VENTA"}, Caso{2, "VTA_ANULAR_OCULTA"}, Caso{3, "VTA_YA_ANULADA"},
                        Caso{99, "VTA_NO_EXISTE"}}) {
    QSqlQuery q(s.bd.Conexion());
    // A selectable procedure may raise its exception when executed or when its first row is
    // fetched, so a refusal in either step counts. The error text is read from the same query
    // afterwards.
    EXPECT_FALSE(q.exec(QString("SELECT VTA_ID_ABONO FROM VTA_Anular(%1, %2, %3)").arg(c.venta).arg(optica).arg(kEmpleado)) &&
                 q.next())
        << c.venta;
    EXPECT_TRUE(q.lastError().text().contains(c.excepcion)) << q.lastError().text().toStdString();
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), 3);
  // The sum of 1 is sale 3, which was cancelled from the start; sales 1 and 2 were left untouched.
  EXPECT_EQ(Valor("SELECT SUM(VTA_ANULADA) FROM VT_VENTAS").toInt(), 1);
}

TEST_F(VentasGestiones, AnInvoicedSaleCancelledGivesAnInvoicedCreditSale) {
  Venta(1, QDate::currentDate());
  // The prefix "A-" and three digits make the first number of this series A-001. The configuration
  // has to point to it for credit invoices, which the next statement does.
  s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                "FSE_DESCRIPCION) VALUES (12, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'A-', '', 3, 'Abonos')");
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_ABONOS = 12");
  ASSERT_TRUE(s.bd.Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(1, NULL, NULL)").isValid());
  // Without this precondition the sale might not be invoiced, and the test would exercise the
  // plain cancellation instead.
  ASSERT_FALSE(Valor("SELECT VTA_FAC_FECHA FROM VT_VENTAS WHERE ID = 1").toString().isEmpty());
  qint64 abono = 0;
  {
    // What a selectable procedure writes is committed once its statement is gone.
    QSqlQuery q(s.bd.Conexion());
    ASSERT_TRUE(q.exec(QString("SELECT VTA_ID_ABONO FROM VTA_Anular(1, %1, %2)").arg(optica).arg(kEmpleado)) && q.next())
        << q.lastError().text().toStdString();
    abono = q.value(0).toLongLong();
  }
  // The invoice is reached from the credit sale's product lines through the invoice lines, so the
  // check also proves that those lines were invoiced.
  EXPECT_EQ(Valor("SELECT CAST(F.FAC_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || F.FAC_NUMERO FROM VT_FACTURA F "
                  "JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ?", {abono}).toString(),
            "-100.00 A-001");
}

// Each letter tells the two customers apart: "s" and "so" occur in Marta Soler and not in Joan
// Puig, "p" the other way round. Going back to an empty text must remove the filter.
TEST_F(VentasGestiones, TheQuotationListFiltersOnEachChangeOfTheCustomerText) {
  Venta(1, QDate::currentDate(), "VTA_VENTA = 0, VTA_PRESUPUESTO = 1");
  Venta(2, QDate::currentDate(), "VTA_VENTA = 0, VTA_PRESUPUESTO = 1");
  Venta(3, QDate::currentDate());  // a sale, never listed here
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CLI_ID = ? WHERE ID = 2", {kOtroCliente});
  auto* l = Abrir<TfrmVentas_Ges_Presupuestos>("actVentas_Presupuestos");
  ASSERT_TRUE(l);
  EXPECT_EQ(Claves(l), QList<qint64>({1, 2}));
  ASSERT_ALCANZABLE(l->txtCliente);
  l->txtCliente->setFocus();
  // Marta Soler and Joan Puig, key by key and no Enter: "s", "so" the first; "p" the second.
  QTest::keyClick(l->txtCliente, Qt::Key_S);
  QApplication::processEvents();
  EXPECT_EQ(Claves(l), QList<qint64>({1}));
  QTest::keyClick(l->txtCliente, Qt::Key_O);
  QApplication::processEvents();
  EXPECT_EQ(Claves(l), QList<qint64>({1}));
  QTest::keyClick(l->txtCliente, Qt::Key_Backspace);
  QTest::keyClick(l->txtCliente, Qt::Key_Backspace);
  QTest::keyClick(l->txtCliente, Qt::Key_P);
  QApplication::processEvents();
  EXPECT_EQ(Claves(l), QList<qint64>({2}));
  QTest::keyClick(l->txtCliente, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_EQ(Claves(l), QList<qint64>({1, 2}));
}

TEST_F(VentasGestiones, F2InTheQuotationListOpensANewQuotationWithoutCustomer) {
  auto* l = Abrir<TfrmVentas_Ges_Presupuestos>("actVentas_Presupuestos");
  ASSERT_TRUE(l);
  // isVisibleTo asks whether the button would show if the list did, so the answer does not depend
  // on the window's own state. F2 has to work although the button is hidden.
  EXPECT_FALSE(l->btnAlta->isVisibleTo(l));
  l->gridResultats->setFocus();
  QTest::keyClick(l->gridResultats, Qt::Key_F2);
  QApplication::processEvents();
  TfrmVentas* v = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmVentas*>(w)) v = f;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Control<QLabel>(v, "lblTipo")->text(), "Hoja de Presupuesto");
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_VTP_ID")->Value().toInt(), Ventas::kTipoOtros);
  // Having no customer may be held as NULL or as a number not above zero; both are accepted.
  EXPECT_TRUE(v->cdsDatos->FieldByName("VTA_CLI_ID")->IsNull() || v->cdsDatos->FieldByName("VTA_CLI_ID")->Value().toInt() <= 0);
}

TEST_F(VentasGestiones, ALockedInvoiceRefusesDeletionAnOpenOneIsDeleted) {
  Factura(71, QDate::currentDate(), "", 1);
  Factura(72, QDate::currentDate(), "", 0);
  auto* l = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(l);
  ASSERT_EQ(Claves(l, "FAC_ID"), QList<qint64>({71, 72}));
  Fila(l, 71, "FAC_ID");
  QTest::keyClick(l->gridResultats, Qt::Key_F4);
  // A single text means that the locked invoice is refused before any question about deleting it.
  EXPECT_EQ(r.Textos(), QStringList({"Esta factura se encuentra bloqueada. Debe desbloquearla para poder borrarla."}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 2);
  Fila(l, 72, "FAC_ID");
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(l->gridResultats, Qt::Key_F4);
  // LIST joins the remaining keys in one text, so "71" proves both that 72 went and that nothing
  // else did.
  EXPECT_EQ(Valor("SELECT LIST(FAC_ID) FROM VT_FACTURA").toString(), "71");
}

TEST_F(VentasGestiones, TheSaleListTotalsOnlyFromTheLevelOfTheSettings) {
  Venta(1, QDate::currentDate());
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VER_TOTALES_VENTAS_NIV_ID = 3");
  ASSERT_TRUE(dmData);
  // The configuration row is held in memory, so it has to be read again after the UPDATE for the
  // new level to count.
  ASSERT_TRUE(dmData->Config().Refrescar());
  struct Caso {
    int nivel;
    bool totales;
  };
  // The limit is level 3: one below, the limit itself and one above. The count of sales is shown
  // at each of them; only the amount depends on the level.
  for (const Caso& c : {Caso{2, false}, Caso{3, true}, Caso{4, true}}) {
    SCOPED_TRACE(c.nivel);
    // The level is a global, set before the list is created. A new list is made for each case and
    // destroyed before the next one.
    NivelSeguridad = c.nivel;
    auto* l = TfrmGestion::Create<TfrmVentas_Gest_Ventas>(nullptr);
    EXPECT_EQ(l->gridResultats->TextoPie("ID"), "Ventas: 1");
    EXPECT_EQ(l->gridResultats->TextoPie("VTA_IMPORTE_TOTAL"), c.totales ? "100,00 €" : "");
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The global outlives the lists, so it is set to 5 after the last case.
  NivelSeguridad = 5;
}

TEST_F(VentasGestiones, TheInvoiceListFiltersByNumberAndCustomerWhenTheBoxIsLeft) {
  Factura(71, QDate::currentDate(), "F-1");
  Factura(72, QDate::currentDate(), "F-2");
  s.bd.Ejecutar("UPDATE VT_FACTURA SET FAC_CLI_ID = ? WHERE FAC_ID = 72", {kOtroCliente});
  auto* l = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(l);
  ASSERT_EQ(Claves(l, "FAC_ID"), QList<qint64>({71, 72}));
  Teclear(l->txtFactura, "F-2", false);
  EXPECT_EQ(Claves(l, "FAC_ID"), QList<qint64>({71, 72})) << "not while typing";
  QTest::keyClick(l->txtFactura, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(Claves(l, "FAC_ID"), QList<qint64>({72}));
  // The number has to be cleared first: invoice 72 is F-2 and belongs to the other customer, so
  // "F-2" and "soler" together would match nothing.
  Teclear(l->txtFactura, "");
  Teclear(l->txtCliente, "soler");
  EXPECT_EQ(Claves(l, "FAC_ID"), QList<qint64>({71}));
  EXPECT_EQ(l->gridResultats->TextoPie("FAC_NUMERO"), "1 Facturas");
}

// The headers a person sees, in their order.
QStringList Cabeceras(TfrmGestion* l) {
  QHeaderView* h = l->gridResultats->Vista()->header();
  QStringList out;
  for (int v = 0; v < h->count(); ++v) {
    // The loop goes by position on screen, while the model and the hidden flags go by logical
    // column. Without the translation, a column that had been moved would give the caption of
    // another.
    const int i = h->logicalIndex(v);
    if (!h->isSectionHidden(i)) out << h->model()->headerData(i, Qt::Horizontal).toString();
  }
  return out;
}

TEST_F(VentasGestiones, EachListShowsItsColumnsCaptionedAndItsKeysHidden) {
  Venta(1, QDate::currentDate());
  Venta(2, QDate::currentDate(), "VTA_VENTA = 0, VTA_PRESUPUESTO = 1");
  Factura(71, QDate::currentDate(), "F-1");
  // Not numbered yet: listed, and counted.
  Factura(72, QDate::currentDate(), "");
  auto* ventas = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  auto* presupuestos = Abrir<TfrmVentas_Ges_Presupuestos>("actVentas_Presupuestos");
  auto* facturas = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(ventas && presupuestos && facturas);
  struct Caso {
    TfrmGestion* lista;
    QStringList cabeceras;
    const char* campoCuenta;
    QString cuenta, total;
  };
  // Invoice 72 has no number, yet the footer under FAC_NUMERO must say 2, so the count is of rows
  // and not of filled numbers. The invoice total is 50 + 50, shown without the euro sign that the
  // other two lists carry.
  const Caso casos[] = {
      {ventas,
       {"Núm. Venta", "Fecha", "Hora", "Pendiente", "Total", "Cliente", "Empleado", "Óptica", "Tipo Venta"},
       "ID", "Ventas: 1", "100,00 €"},
      {presupuestos,
       {"Núm. Presup.", "Fecha", "Hora", "Pendiente", "Total", "Cliente", "Empleado", "Óptica", "Tipo Venta"},
       "ID", "Presupuestos: 1", "100,00 €"},
      {facturas,
       {"Núm. Factura", "Fecha", "Concepto", "Nombre Factura", "Cliente", "Empleado", "Óptica", "Total"},
       "FAC_NUMERO", "2 Facturas", "100,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.lista->windowTitle().toStdString());
    EXPECT_EQ(Cabeceras(c.lista), c.cabeceras);
    EXPECT_EQ(c.lista->gridResultats->TextoPie(c.campoCuenta), c.cuenta);
    EXPECT_EQ(c.lista->gridResultats->TextoPie(c.lista == facturas ? "FAC_IMPORTE_TOTAL" : "VTA_IMPORTE_TOTAL"), c.total);
  }
}

// A text longer than what the queries compare it with cannot be typed, so a reading never
// fails on it: a customer's full name (151 characters) and an invoice's number (20).
TEST_F(VentasGestiones, TheFilterBoxesTakeNoMoreThanTheQueriesCompare) {
  Venta(1, QDate::currentDate());
  Factura(71, QDate::currentDate(), "F-1");
  auto* ventas = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  auto* facturas = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(ventas && facturas);
  // At 200 characters it is longer than the 151 the box may hold; the 30 nines below do the same
  // for the limit of 20.
  const QString largo(200, QLatin1Char('m'));
  for (TfrmListaPeriodo* l : {static_cast<TfrmListaPeriodo*>(ventas), static_cast<TfrmListaPeriodo*>(facturas)}) {
    SCOPED_TRACE(l->windowTitle().toStdString());
    QApplication::setActiveWindow(l->window());
    ASSERT_ALCANZABLE(l->txtCliente);
    l->txtCliente->setFocus();
    QTest::keyClicks(l->txtCliente, largo);
    QTest::keyClick(l->txtCliente, Qt::Key_Return);
    EXPECT_EQ(l->txtCliente->text().size(), 151);
    EXPECT_TRUE(Claves(l, l == facturas ? "FAC_ID" : "ID").isEmpty());
  }
  auto* numero = facturas->findChild<QLineEdit*>("txtFactura");
  ASSERT_ALCANZABLE(numero);
  numero->setFocus();
  QTest::keyClicks(numero, QString(30, QLatin1Char('9')));
  QTest::keyClick(numero, Qt::Key_Return);
  EXPECT_EQ(numero->text().size(), 20);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// A second shop, cached by the session as the shop box's item, and a second employee.
class VentasGestionesDosOpticas : public VentasGestiones {
 protected:
  static constexpr qint64 kOtraOptica = 20;
  static constexpr qint64 kOtroEmpleado = 9002;
  // The second shop must exist before the session starts, since the shop box is filled from what
  // the session cached. The first assertion guards the key: if the database's own shop were
  // already 20, the insert would clash.
  void AntesDeIniciar() override {
    VentasGestiones::AntesDeIniciar();
    ASSERT_NE(optica, kOtraOptica);
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (?, 'Sucursal', 0)", {kOtraOptica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) "
                  "VALUES (?, ?, 'Ana', 'Vidal', 0)", {kOtroEmpleado, optica});
  }
};

TEST_F(VentasGestionesDosOpticas, TheShopAndEmployeeBoxesFilterEachList) {
  // 1: this shop and employee; 2: the other shop; 3: the other employee. Quotations 11-13 and
  // invoices 71-73 likewise.
  for (qint64 i : {0, 10}) {
    Venta(1 + i, QDate::currentDate(), i ? "VTA_VENTA = 0, VTA_PRESUPUESTO = 1" : "");
    // For i = 10 the clause becomes "ID_EMPRESA = 20, VTA_VENTA = 0, VTA_PRESUPUESTO = 1"; for i =
    // 0 the second marker is replaced by nothing.
    Venta(2 + i, QDate::currentDate(), QString("ID_EMPRESA = %1%2").arg(kOtraOptica).arg(i ? ", VTA_VENTA = 0, VTA_PRESUPUESTO = 1" : ""));
    Venta(3 + i, QDate::currentDate(), QString("VTA_EPL_ID = %1%2").arg(kOtroEmpleado).arg(i ? ", VTA_VENTA = 0, VTA_PRESUPUESTO = 1" : ""));
  }
  Factura(71, QDate::currentDate(), "F-1");
  Factura(72, QDate::currentDate(), "F-2");
  Factura(73, QDate::currentDate(), "F-3");
  s.bd.Ejecutar("UPDATE VT_FACTURA SET FAC_EMP_ID = ? WHERE FAC_ID = 72", {kOtraOptica});
  s.bd.Ejecutar("UPDATE VT_FACTURA SET FAC_EPL_ID = ? WHERE FAC_ID = 73", {kOtroEmpleado});
  auto* ventas = Abrir<TfrmVentas_Gest_Ventas>("actVentas_Ventas");
  auto* presupuestos = Abrir<TfrmVentas_Ges_Presupuestos>("actVentas_Presupuestos");
  auto* facturas = Abrir<TfrmFactura_Gestion>("act_Ventas_GestionFacturas");
  ASSERT_TRUE(ventas && presupuestos && facturas);
  const QString sucursal = "Sucursal";
  const QString estaOptica = Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = ?", {optica}).toString();
  struct Caso {
    QString optica;
    const char* empleado;
    QList<qint64> ventas;
  };
  // The first case leaves the shop box alone to see the choice made on opening, so it must stay
  // first: the later ones change that box. The last expects nothing, because document 2 has the
  // other shop and document 3 the other employee, and none has both.
  const Caso casos[] = {
      // The session's shop is chosen on opening.
      {QString(), "(Todos)", {1, 3}},
      {"(Todas)", "(Todos)", {1, 2, 3}},
      {sucursal, "(Todos)", {2}},
      {"(Todas)", "Ana Vidal", {3}},
      {estaOptica, "Pau Prueba", {1}},
      {sucursal, "Ana Vidal", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE((c.optica + " " + c.empleado).toStdString());
    for (TfrmGestion* l : {static_cast<TfrmGestion*>(ventas), static_cast<TfrmGestion*>(presupuestos),
                           static_cast<TfrmGestion*>(facturas)}) {
      QApplication::setActiveWindow(l->window());
      if (!c.optica.isEmpty()) Elegir(l->cmbOptica, c.optica);
      Elegir(static_cast<TfrmListaPeriodo*>(l)->cmbEmpleado, c.empleado);
    }
    QList<qint64> presupuestosEsperados, esperadas;
    for (qint64 v : c.ventas) presupuestosEsperados << v + 10;
    for (qint64 v : c.ventas) esperadas << v + 70;
    EXPECT_EQ(Claves(ventas), c.ventas);
    EXPECT_EQ(Claves(presupuestos), presupuestosEsperados);
    EXPECT_EQ(Claves(facturas, "FAC_ID"), esperadas);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

}  // namespace
