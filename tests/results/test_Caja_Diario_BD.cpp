// The day ledgers over a month of payments, amounts on account, entries, exits and transfers
// written by SQL: the procedures' balances and closed days, the till ledger and its cash count
// driven by keys and clicks, closing and reopening, two workstations closing at once, printing.
#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <thread>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "results/CajaEntidades_Diario.h"
#include "results/CajaEntidades_DiarioMayor.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/Caja_DiarioMayor.h"
#include "results/core/Caja_Diario_Cierre.h"
#include "results/Cuentas.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest looks for PrintTo in the namespace of the argument's type, so this one sits in Qt's
// and makes failed QString comparisons readable.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The same keys stand as literals in the SQL of SetUp and of the tests, so a change has to reach
// both.
constexpr qint64 kCaja = 601, kCajaB = 701, kBanco = 801, kEmpleado = 2001;

// GoogleTest builds a new fixture, and with it a new session, for each test, so closings do not
// carry over. The movements give "Caja A" a running balance that the tests come back to: 50 at the
// end of February, 190 on 2 March, 100 on the 3rd, 115 on the 5th and 120 on 1 April.
class Diario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (2001, ?, 'Ana', 'Cuadra', 0)",
                  {optica});
    // CUE_CAJA tells a till (1) from a bank account (0). The till ledger is tested with the first
    // kind and the ledger of entities with the second.
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (601, ?, 1, 'Caja A')", {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (701, ?, 1, 'Caja B')", {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (801, ?, 0, 'Banco Norte')", {optica});
    // February: an entry of 50, the opening of March.
    Movimiento("INSERT INTO CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_EPL_ID, ESA_FECHA, ESA_CONCEPTO, ESA_IMPORTE, "
               "ESA_ENTRADA, ESA_SALIDA) VALUES (1, ?, 601, 2001, '2026-02-27', 'Fondo', 50, 1, 0)");
    // 2 March: a sale with 100 on account in cash and a later payment of 40.
    Movimiento("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_EPL_ID, VTA_FECHA, VTA_HORA, VTA_CONCEPTO, VTA_VENTA, VTA_IMPORTE_TOTAL, "
               "VTA_A_CTA_IMPORTE, VTA_A_CTA_CUE_ID, VTA_A_CTA_FPA_ID) VALUES (11, ?, 2001, '2026-03-02', '10:15', 'Gafas', 1, 200, 100, 601, 1)");
    Movimiento("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FPA_ID, VPA_FECHA, VPA_HORA, VPA_IMPORTE) "
               "VALUES (21, ?, 11, 601, 2001, 1, '2026-03-02', '2026-03-02 17:30', 40)");
    // 3 March: an exit of 30 and a transfer of 60 to the bank.
    Movimiento("INSERT INTO CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_EPL_ID, ESA_FECHA, ESA_CONCEPTO, ESA_IMPORTE, "
               "ESA_ENTRADA, ESA_SALIDA) VALUES (2, ?, 601, 2001, '2026-03-03', 'Mensajero', 30, 0, 1)");
    // This single row counts twice: as an exit of 60 from the till and as an entry of 60 in the
    // bank, which has no other movement.
    Movimiento("INSERT INTO CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_EPL_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, TRA_CONCEPTO, "
               "TRA_IMPORTE, TRA_FECHA) VALUES (31, ?, 2001, 601, 801, 'Al banco', 60, '2026-03-03')");
    // 5 March: a refund of 10 and an invoice's payment of 25 by card.
    Movimiento("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
               "VALUES (22, ?, 11, 601, 2001, 1, '2026-03-05', -10)");
    // The card payment form has to exist for the invoice's payment below, which gives the cash
    // count its 25 by card.
    s.bd.Ejecutar("INSERT INTO AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) VALUES (3, 'Tarjeta de crédito')");
    Movimiento("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA) VALUES (41, ?, '2026-03-05')");
    Movimiento("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
               "VALUES (23, ?, 41, 601, 2001, 3, '2026-03-05', 25)");
    // April: another entry.
    Movimiento("INSERT INTO CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_EPL_ID, ESA_FECHA, ESA_CONCEPTO, ESA_IMPORTE, "
               "ESA_ENTRADA, ESA_SALIDA) VALUES (3, ?, 601, 2001, '2026-04-01', 'Fondo', 5, 1, 0)");
    ASSERT_TRUE(s.Iniciar());
    IdEmpleado = kEmpleado;
    NombreEmpleado = QStringLiteral("Ana Cuadra");
    // With no MDI area the windows open as top-level ones, where Abierta and TearDown search.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasResultados();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    // Closed windows may still wait for deleteLater, and no event loop runs here to serve it.
    // Delivering those events now destroys them before the session they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // The shop is the one bound value, so the statement passed has to hold exactly one placeholder.
  void Movimiento(const char* sql) { s.bd.Ejecutar(QString::fromLatin1(sql), {optica}); }

  struct Dia {
    QString fecha;
    QString cobros, pagos, inicial, final_;
    QString cerrado;
  };
  // The procedure's rows as text: day, collections, payments, balances, closed state.
  std::vector<Dia> Mayor(const QString& args) {
    // The arguments are put into the SQL as text, in the order month, year, account, payment form
    // and shop; null leaves that filter out.
    std::vector<Dia> out;
    QSqlQuery q = s.bd.Ejecutar(QStringLiteral("select FECHA, COBROS, PAGOS, SALDO_INICIAL, SALDO_FINAL, ULTIMO_CIERRE "
                                               "from \"CX_DiarioMayor\"(%1)").arg(args));
    while (q.next()) {
      const QDate f = q.value(0).toDate();
      const QVariant u = q.value(5);
      // The procedure gives the date of the last closing, and the closed state follows from it:
      // with a closing on the 3rd, the 2nd and 3rd are "Si" and the 5th is "No". A null date means
      // the account was never closed.
      out.push_back({f.toString(Qt::ISODate), Importe(q.value(1)), Importe(q.value(2)), Importe(q.value(3)), Importe(q.value(4)),
                     !u.isNull() && f <= u.toDate() ? QStringLiteral("Si") : QStringLiteral("No")});
    }
    return out;
  }
  // One text for the whole ledger lets a single comparison cover days, order and figures, and a
  // failure shows all the rows.
  static QString Filas(const std::vector<Dia>& d) {
    QString t;
    for (const Dia& x : d) t += QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(x.fecha, x.cobros, x.pagos, x.inicial, x.final_, x.cerrado);
    return t;
  }
  // Going through text gives one form whatever type the driver returns for a numeric column. NULL
  // becomes "0.00".
  static QString Importe(const QVariant& v) { return QString::number(v.toString().toDouble(), 'f', 2); }
  int Cuenta(const QString& sql) { return s.bd.Valor(sql).toInt(); }

  // Finds the first visible top-level window of type T and gives null when there is none, so it
  // also serves to check that a window did not open or has closed.
  template <class T>
  static T* Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) return v;
    return nullptr;
  }
  // Chooses a combo's item by typing its first letters, as the staff do.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    QTest::keyClicks(c, texto);
    // Typing finds the first item that starts so; the arrows go on from there.
    const int destino = c->findText(texto);
    // An ASSERT leaves only this helper, not the test that called it. It has to stand before the
    // loops, because a target of -1 would keep the second one pressing Up at item 0 without end.
    ASSERT_GE(destino, 0) << texto.toStdString();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
    ASSERT_EQ(c->currentText(), texto);
  }
  static void Teclear(QWidget* w, const QString& texto) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    // With everything selected, the typed text replaces the old one. An empty text types nothing
    // and leaves the old value selected, which is why the count's test presses Backspace
    // afterwards.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QApplication::processEvents();
  }
  // Finds the row by its value in the dataset and clicks it in the view, as the buttons act on the
  // selected row. A missing row marks the test as failed and returns -1, but the test goes on.
  static int ClicFila(TGridDatos* g, const char* campo, const QVariant& valor) {
    TClientDataSet* ds = g->DataSet();
    const int c = ds->FieldByName(campo)->Index();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, c) == valor) {
        const QModelIndex i = g->Modelo()->IndiceDeFila(r, 0);
        // A row out of sight has its rectangle outside the viewport, so the click would miss it
        // without scrolling first.
        g->Vista()->scrollTo(i);
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, g->Vista()->visualRect(i).center());
        return r;
      }
    ADD_FAILURE() << "no row " << campo << " = " << valor.toString().toStdString();
    return -1;
  }
  // Reads what the grid shows, through its model, rather than the value kept in the dataset.
  static QString Texto(TGridDatos* g, int fila, const char* campo) {
    return g->Modelo()->data(g->Modelo()->IndiceDeFila(fila, g->Columna(campo))).toString();
  }
  // The till ledger of March 2026 for "Caja A", opened from its main action.
  TfrmCaja_DiarioMayor* AbrirMayorMarzo() {
    // A function that returns a value cannot use ASSERT, so a failure is noted here and the null
    // result is left for the caller to assert on.
    EXPECT_TRUE(AbrirVentana("actResCajas_Diario"));
    auto* m = Abierta<TfrmCaja_DiarioMayor>();
    if (!m) return nullptr;
    Elegir(m->cmbMes, "Marzo");
    // The years are listed with a thousands point, and the item is looked up by its exact text.
    Elegir(m->cmbAno, "2.026");
    // The till is not chosen here: the ledger has to open with "Caja A" already selected.
    EXPECT_EQ(m->cmbCuentas->currentText(), QStringLiteral("Caja A"));
    return m;
  }
  // Gives one text per day with its closed state, such as "03=Si", in the order of the ledger.
  QStringList Cerrados(TfrmCaja_DiarioMayor* m) {
    QStringList out;
    TClientDataSet* d = m->spDiarioMayor;
    for (int r = 0; r < d->RecordCount(); ++r)
      out << d->ValueAt(r, d->FieldByName("FECHA")->Index()).toDate().toString("dd") + "=" +
                 d->ValueAt(r, d->FieldByName("Cerrado")->Index()).toString();
    return out;
  }

  TSesionPrueba s;
  qint64 optica = 0;
};

// --- the procedures -------------------------------------------------------------------------------

TEST_F(Diario, TheLedgerOfAMonthOverEveryKindOfMovement) {
  // On the 2nd 100 + 40 come in, on the 3rd 30 + 60 go out, and on the 5th 25 come in and 10 go
  // back. Each day opens with the final balance of the row before it, the first with February's
  // 50, and the 4th has no row as nothing moved.
  const QString marzo = Filas(Mayor("3, 2026, 601, null, null"));
  EXPECT_EQ(marzo,
            "2026-03-02 140.00 0.00 50.00 190.00 No\n"
            "2026-03-03 0.00 90.00 190.00 100.00 No\n"
            "2026-03-05 25.00 10.00 100.00 115.00 No\n");
  // A day equal to the last closing is closed, the day after it is open.
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(601, '2026-03-03', 2001)");
  EXPECT_EQ(Filas(Mayor("3, 2026, 601, null, null")),
            "2026-03-02 140.00 0.00 50.00 190.00 Si\n"
            "2026-03-03 0.00 90.00 190.00 100.00 Si\n"
            "2026-03-05 25.00 10.00 100.00 115.00 No\n");
  // EMPLEADO is whoever closed the day, here employee 2001 from the call above.
  EXPECT_EQ(s.bd.Valor("select first 1 EMPLEADO from \"CX_DiarioMayor\"(3, 2026, 601, null, null)").toString(), "Ana Cuadra");
  // The whole year; every year and month of the bank; one payment form; one shop.
  EXPECT_EQ(Filas(Mayor("null, 2026, 601, null, null")),
            "2026-02-27 50.00 0.00 0.00 50.00 Si\n"
            "2026-03-02 140.00 0.00 50.00 190.00 Si\n"
            "2026-03-03 0.00 90.00 190.00 100.00 Si\n"
            "2026-03-05 25.00 10.00 100.00 115.00 No\n"
            "2026-04-01 5.00 0.00 115.00 120.00 No\n");
  // The bank's day stays open although the till is closed through the 3rd: a closing belongs to
  // one account.
  EXPECT_EQ(Filas(Mayor("null, null, 801, null, null")), "2026-03-03 60.00 0.00 0.00 60.00 No\n");
  // Every account at once: the transfer is the till's exit and the bank's entry.
  EXPECT_EQ(Filas(Mayor("3, 2026, null, null, null")),
            "2026-03-02 140.00 0.00 50.00 190.00 No\n"
            "2026-03-03 60.00 90.00 190.00 160.00 No\n"
            "2026-03-05 25.00 10.00 160.00 175.00 No\n");
  // The payment form filters the balance too: the card payment stands alone and opens from 0, not
  // from the 100 that the cash movements had left.
  EXPECT_EQ(Filas(Mayor("3, 2026, null, 3, null")), "2026-03-05 25.00 0.00 0.00 25.00 No\n");
  // A shop key without movements gives no rows, rather than days with zeros.
  EXPECT_EQ(Filas(Mayor(QStringLiteral("3, 2026, null, null, %1").arg(optica + 1000))), "");
  // April starts from the balance kept with the closing of the 3rd.
  EXPECT_EQ(s.bd.Valor("select CIE_SALDO from CX_CIERRES where CIE_CUE_ID = 601").toString().toDouble(), 100);
  // The opening is the kept 100 plus what moved after that closing: 100 + 25 - 10 = 115.
  EXPECT_EQ(Filas(Mayor("4, 2026, 601, null, null")), "2026-04-01 5.00 0.00 115.00 120.00 No\n");
  // A month of every year.
  EXPECT_EQ(Filas(Mayor("4, null, 601, null, null")), "2026-04-01 5.00 0.00 115.00 120.00 No\n");
}

// The ID of a movement is the key of the document it comes from, not of the payment: payment 22
// shows as sale 11 and payment 23 as invoice 41. The day view relies on this to open the right
// card.
TEST_F(Diario, TheMovementsOfADayNameTheirKindAndSource) {
  QSqlQuery q = s.bd.Ejecutar(
      "select ID, MTP_ID, TIPO, COBRO, PAGO, EMPLEADO from \"CX_Movimientos\"(null, 601, null, '2026-03-05', '2026-03-05', null, null, 0)");
  QStringList filas;
  while (q.next())
    filas << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                      Importe(q.value(3)), Importe(q.value(4)), q.value(5).toString());
  // The query has no ORDER BY, so the texts are sorted before comparing.
  filas.sort();
  EXPECT_EQ(filas, QStringList({"11 8 Devolución de Venta 0.00 10.00 Ana Cuadra", "41 9 Cobro de Factura 25.00 0.00 Ana Cuadra"}));
  EXPECT_EQ(s.bd.Valor("select count(*) from \"CX_Movimientos\"(null, 601, null, '2026-03-02', '2026-03-03', 3, null, 0)").toInt(), 1);
  // The count's figures: never closed, so everything up to the day.
  QSqlQuery c = s.bd.Ejecutar("select * from \"CX_CuadreCaja\"(601, '2026-03-05')");
  ASSERT_TRUE(c.next());
  EXPECT_TRUE(c.value("ULTIMO_CIERRE").isNull());
  EXPECT_EQ(c.value("IMPORTE_APERTURA").toString().toDouble(), 0);
  // The 215 are the sum of the three parts checked next: 140 in cash (100 on account and the later
  // 40), 25 by card and February's entry of 50.
  EXPECT_EQ(c.value("IMPORTE_ENTRADAS").toString().toDouble(), 215);
  EXPECT_EQ(c.value("IMPORTE_ENTRADAS_FP_EFECTIVO").toString().toDouble(), 140);
  EXPECT_EQ(c.value("IMPORTE_ENTRADAS_FP_TARJETAS").toString().toDouble(), 25);
  EXPECT_EQ(c.value("IMPORTE_ENTRADAS_OTRAS_ES").toString().toDouble(), 50);
  // The exit of 30, the transfer of 60 and the refund of 10.
  EXPECT_EQ(c.value("IMPORTE_SALIDAS").toString().toDouble(), 100);
  // Closed on the 3rd: the 5th opens with what the 3rd ended with.
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(601, '2026-03-03', 2001)");
  QSqlQuery d = s.bd.Ejecutar("select * from \"CX_CuadreCaja\"(601, '2026-03-05')");
  ASSERT_TRUE(d.next());
  EXPECT_EQ(d.value("ULTIMO_CIERRE").toDate(), QDate(2026, 3, 3));
  EXPECT_EQ(d.value("IMPORTE_APERTURA").toString().toDouble(), 100);
  EXPECT_EQ(d.value("IMPORTE_ENTRADAS").toString().toDouble(), 25);
  EXPECT_EQ(d.value("IMPORTE_SALIDAS").toString().toDouble(), 10);
}

// ULTIMO_CIERRE is the latest closing for all three days, but the opening comes from the closing
// before the day asked for. Taken from the latest one, the 3rd would open with 100 and have its
// own 90 of exits subtracted a second time.
TEST_F(Diario, TheCountOpensFromTheLatestClosingBeforeItsDay) {
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(601, '2026-03-02', 2001)");
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(601, '2026-03-03', 2001)");
  // A closed day counted again opens with the end of the day before it.
  struct {
    const char* dia;
    double apertura, entradas, salidas;
  } const casos[] = {
      {"2026-03-05", 100, 25, 10},  // after the closing of the 3rd
      {"2026-03-03", 190, 0, 90},   // the 3rd again: from the closing of the 2nd
      {"2026-03-02", 50, 140, 0},   // the 2nd again: no closing before it, February's entry
  };
  for (const auto& c : casos) {
    QSqlQuery q = s.bd.Ejecutar(QStringLiteral("select * from \"CX_CuadreCaja\"(601, '%1')").arg(QLatin1String(c.dia)));
    ASSERT_TRUE(q.next()) << c.dia;
    EXPECT_EQ(q.value("ULTIMO_CIERRE").toDate(), QDate(2026, 3, 3)) << c.dia;
    EXPECT_EQ(q.value("IMPORTE_APERTURA").toString().toDouble(), c.apertura) << c.dia;
    EXPECT_EQ(q.value("IMPORTE_ENTRADAS").toString().toDouble(), c.entradas) << c.dia;
    EXPECT_EQ(q.value("IMPORTE_SALIDAS").toString().toDouble(), c.salidas) << c.dia;
  }
}

// The closing of the 3rd covers the 2nd as well. The refusal comes from the server whichever table
// the money sits in: payments, entries and exits, transfers or the amount on account of a sale.
TEST_F(Diario, AMovementInAClosedDayIsRefusedUntilTheDayIsReopened) {
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(601, '2026-03-03', 2001)");
  // exec returns false when the server refuses, so the test can look at the reason in lastError.
  QSqlQuery q(s.bd.Conexion());
  EXPECT_FALSE(q.exec("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (29, 11, 601, '2026-03-02', 5)"));
  EXPECT_TRUE(q.lastError().text().contains("CX_DIA_CERRADO")) << q.lastError().text().toStdString();
  // This exit is dated on the 3rd itself, so the day of the closing is included in what it covers.
  EXPECT_FALSE(q.exec("DELETE FROM CX_ENTRADAS_SALIDAS WHERE ESA_ID = 2"));
  EXPECT_FALSE(q.exec("UPDATE CX_TRANSFERENCIAS SET TRA_IMPORTE = 70 WHERE TRA_ID = 31"));
  // Raising the amount on account would change the till's collections of 2 March, a day already
  // closed.
  EXPECT_FALSE(q.exec("UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 120 WHERE ID = 11"));
  // What moves no money stays free.
  EXPECT_TRUE(q.exec("UPDATE VT_VENTAS SET VTA_CONCEPTO = 'Gafas de sol' WHERE ID = 11")) << q.lastError().text().toStdString();
  EXPECT_TRUE(q.exec("UPDATE CX_ENTRADAS_SALIDAS SET ESA_CONCEPTO = 'Mensajería' WHERE ESA_ID = 2"));
  // Another account's day, and a later day of this one, stay open.
  EXPECT_TRUE(q.exec("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (30, 11, 701, '2026-03-02', 5)"))
      << q.lastError().text().toStdString();
  // The 4th is the first open day after a closing on the 3rd.
  EXPECT_TRUE(q.exec("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (32, 11, 601, '2026-03-04', 5)"));
  // Reopening the 2nd is what lets the insert below through: it is the same statement, with the
  // same key 29, that was refused at the start.
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_AbrirDia\"(601, '2026-03-02')");
  EXPECT_TRUE(q.exec("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_FECHA, VPA_IMPORTE) VALUES (29, 11, 601, '2026-03-02', 5)"))
      << q.lastError().text().toStdString();
}

// --- the till ledger ------------------------------------------------------------------------------

TEST_F(Diario, TheTillLedgerClosesAndReopensDaysAsOneRun) {
  // Gives the queued answers to the questions the windows ask and keeps their messages, so nothing
  // waits for a user.
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = AbrirMayorMarzo();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->spDiarioMayor->RecordCount(), 3);
  EXPECT_DOUBLE_EQ(m->gridDatos->TextoPie("COBROS").replace(',', '.').toDouble(), 165.0) << m->gridDatos->TextoPie("COBROS").toStdString();
  EXPECT_DOUBLE_EQ(m->gridDatos->TextoPie("PAGOS").replace(',', '.').toDouble(), 100.0);
  EXPECT_TRUE(m->btnCerrar->isEnabled());
  EXPECT_EQ(Cerrados(m), QStringList({"02=No", "03=No", "05=No"}));

  // Closing acts on the clicked row and reaches back: choosing the 3rd closes the 2nd with it,
  // after one question, and leaves the 5th open.
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 3));
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(m->btnCerrar, Qt::LeftButton);
  EXPECT_EQ(Cerrados(m), QStringList({"02=Si", "03=Si", "05=No"}));
  // One closing row, dated on the last closed day, stands for both days and keeps the employee who
  // closed.
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES where CIE_CUE_ID = 601 and CIE_FECHA = '2026-03-03' and CIE_EPL_ID = 2001"), 1);
  const int fila = ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 3));
  EXPECT_EQ(Texto(m->gridDatos, fila, "EMPLEADO"), QStringLiteral("Ana Cuadra"));

  // A closed day is neither closed nor counted again.
  QTest::mouseClick(m->btnCerrar, Qt::LeftButton);
  // Closing and counting each give the warning, hence the two messages expected, and the count
  // window must not open.
  QTest::mouseClick(m->btnCuadrar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().filter("Esta fecha ya está Cerrada").size(), 2) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(Abierta<TfrmCaja_Cuadre>());

  // Reopening the 2nd reopens the 3rd too; answering No changes nothing.
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 2));
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(m->btnAbrir, Qt::LeftButton);
  EXPECT_EQ(Cerrados(m), QStringList({"02=Si", "03=Si", "05=No"}));
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 2));
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(m->btnAbrir, Qt::LeftButton);
  EXPECT_EQ(Cerrados(m), QStringList({"02=No", "03=No", "05=No"}));
  // Reopening the 2nd does not take away the till's closing: it leaves one on the day before, 1
  // March, with the balance of 50 that the 2nd opens from.
  EXPECT_EQ(s.bd.Valor("select max(CIE_FECHA) from CX_CIERRES where CIE_CUE_ID = 601").toDate(), QDate(2026, 3, 1));
  EXPECT_EQ(s.bd.Valor("select CIE_SALDO from CX_CIERRES where CIE_CUE_ID = 601 and CIE_FECHA = '2026-03-01'").toString().toDouble(), 50);
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 5));
  QTest::mouseClick(m->btnAbrir, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Esta fecha no está Cerrada"));
}

// A reopening the server refuses says why, and the day stays closed.
TEST_F(Diario, AFailedReopeningSaysWhatStoppedIt) {
  // The closing is written directly, so the day shows as closed in the ledger without running a
  // procedure.
  s.bd.Ejecutar("INSERT INTO CX_CIERRES (CIE_ID, CIE_CUE_ID, CIE_FECHA) VALUES (9001, 601, '2026-03-03')");
  // Taken away before the window opens, so that the connection has not used the procedure while it
  // still held the right.
  s.bd.EjecutarAdministrador("REVOKE EXECUTE ON PROCEDURE \"CX_AbrirDia\" FROM APLICACION");
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = AbrirMayorMarzo();
  ASSERT_TRUE(m);
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 3));
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(m->btnAbrir, Qt::LeftButton);
  // The question and the error, and nothing else.
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Error);
  EXPECT_EQ(r.Mensajes().back().texto,
            QString::fromUtf8("No se ha podido abrir el día.\n\nno permission for EXECUTE access to PROCEDURE CX_AbrirDia"));
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES where CIE_CUE_ID = 601 and CIE_FECHA = '2026-03-03'"), 1);
}

TEST_F(Diario, WithoutTheModifyRightNoDayIsClosed) {
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = AbrirMayorMarzo();
  ASSERT_TRUE(m);
  // The right is taken from a window already open, so it has to be looked up at the click. No
  // answer is queued, as the refusal comes instead of the question.
  m->Derechos.Modificar = false;
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 3));
  QTest::mouseClick(m->btnCerrar, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("No tiene permisos para Modificar"));
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES"), 0);
}

// The ledger of May 2026 is empty, so there is no day that closing, reopening or counting could
// act on.
TEST_F(Diario, AMonthWithoutMovementsLeavesTheButtonsDisabled) {
  TfrmCaja_DiarioMayor* m = AbrirMayorMarzo();
  ASSERT_TRUE(m);
  Elegir(m->cmbMes, "Mayo");
  EXPECT_EQ(m->spDiarioMayor->RecordCount(), 0);
  for (QPushButton* b : {m->btnCerrar, m->btnAbrir, m->btnCuadrar}) EXPECT_FALSE(b->isEnabled());
  // A transfer is of the till, not of a day of it.
  EXPECT_TRUE(m->btnTransferencia->isEnabled());
}

TEST_F(Diario, TheDayViewListsTheDayAndSaysWhenItsSourceCannotBeOpened) {
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = AbrirMayorMarzo();
  ASSERT_TRUE(m);
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 5));
  QTest::mouseClick(m->btnDiario, Qt::LeftButton);
  auto* d = Abierta<TfrmCaja_Diario>();
  ASSERT_TRUE(d);
  // The refund and the invoice's payment of the 5th. The balances are those of the ledger's row:
  // 100 + 25 - 10 = 115.
  EXPECT_EQ(d->spDiario->RecordCount(), 2);
  EXPECT_EQ(d->txtSaldoInicial->text(), QString::fromUtf8("100,00 €"));
  EXPECT_EQ(d->txtSaldoFinal->text(), QString::fromUtf8("115,00 €"));
  EXPECT_EQ(d->txtAlias->text(), "Caja A");
  // Kind 9 is the invoice's payment. No card for invoices is registered in this test, so the
  // window has to say that it is not available.
  ClicFila(d->gridDiario, "MTP_ID", 9);
  QTest::mouseClick(d->btnVerMovimiento, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("no está disponible")) << r.Textos().join('|').toStdString();
  // A registered card opens by the movement's key.
  QVariant abierto;
  RegistrarFicha("TfrmVentas", [&](const TAperturaFicha& a) -> QWidget* {
    abierto = a.id;
    return nullptr;
  });
  std::function<void()> alGuardar;
  // This opener creates no window. It keeps the key and the save callback it is given, so the test
  // can play the part of a card saved by the user.
  RegistrarFicha("TfrmVentas", [&](const TAperturaFicha& a) -> QWidget* {
    abierto = a.id;
    alGuardar = a.alGuardar;
    return nullptr;
  });
  // The refund has to open sale 11, the document behind it, and not payment 22.
  ClicFila(d->gridDiario, "MTP_ID", 8);
  QTest::mouseClick(d->btnVerMovimiento, Qt::LeftButton);
  EXPECT_EQ(abierto.toLongLong(), 11);
  // A document saved from the day view refreshes the day and the month.
  ASSERT_TRUE(alGuardar);
  // Written straight to the database, so neither window knows of the payment until the callback
  // runs. The day then has three movements, and the month's collections go from 165 to 172.
  Movimiento("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
             "VALUES (24, ?, 11, 601, 2001, 1, '2026-03-05', 7)");
  alGuardar();
  EXPECT_EQ(d->spDiario->RecordCount(), 3);
  EXPECT_DOUBLE_EQ(m->gridDatos->TextoPie("COBROS").replace(',', '.').toDouble(), 172.0);

  // Its print: the day's movements with the shop, the till and the day.
  QTest::mouseClick(d->btnImprimir, Qt::LeftButton);
  // The preview is read right below, so the test stops here if none was made.
  ASSERT_TRUE(d->Vista) << r.Textos().join('|').toStdString();
  const QString texto = d->Vista->Informe().Textos(0).join('\n');
  for (const char* t : {"Cuenta: Caja A", "05/03/2026", "Cobro de Factura", "Devolución de Venta", "Ana Cuadra"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

TEST_F(Diario, AShopWithoutActiveTillsShowsNoTill) {
  s.bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1 WHERE CUE_CAJA = 1");
  // The tills were hidden by SQL, outside the program, so its accounts have to be read again
  // before the window opens.
  RefrescarCuentas();
  ASSERT_TRUE(AbrirVentana("actResCajas_Diario"));
  auto* m = Abierta<TfrmCaja_DiarioMayor>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cmbCuentas->count(), 1);
  EXPECT_EQ(m->cmbCuentas->currentText(), "(Ninguno)");
  // A dataset never opened and one opened without rows are both accepted.
  EXPECT_FALSE(m->spDiarioMayor->Active() && m->spDiarioMayor->RecordCount() > 0);
  for (QPushButton* b : {m->btnCerrar, m->btnAbrir, m->btnCuadrar}) EXPECT_FALSE(b->isEnabled());
}

// --- the cash count -------------------------------------------------------------------------------

class Cuadre : public Diario {
 protected:
  // Goes through the ledger as a user would: choose the day, then count. The ledger stays in m so
  // a test can check afterwards that it followed the closing; null means that one of the windows
  // did not open.
  TfrmCaja_Cuadre* AbrirCuadre(QDate dia) {
    m = AbrirMayorMarzo();
    if (!m) return nullptr;
    ClicFila(m->gridDatos, "FECHA", dia);
    QTest::mouseClick(m->btnCuadrar, Qt::LeftButton);
    return Abierta<TfrmCaja_Cuadre>();
  }
  TfrmCaja_DiarioMayor* m = nullptr;
};

// One count is followed from typing to closing. Before the closing is written it passes through a
// warning and a refused question, and the database is checked after both to see that nothing was
// stored.
TEST_F(Cuadre, CountingDepositingAndClosingTheDay) {
  TRespondedorPrueba r;
  TfrmCaja_Cuadre* c = AbrirCuadre(QDate(2026, 3, 5));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), "Cuadre de Caja - Caja A");
  // Never closed, so the estimate is everything up to the day: 0 + 215 - 100.
  EXPECT_EQ(c->txtCajaEstimada->text(), "115,00");
  EXPECT_TRUE(c->btnGuardar->isVisible());
  // Every count typed; letters are not taken.
  const int cuentas[15] = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  // Every box is typed, zeros included. Three coins of 0.20 and two notes of 50 make 100.60, the
  // cash expected once box 4 is typed again.
  for (int i = 0; i < 15; ++i) Teclear(c->Cantidades[size_t(i)], QString::number(cuentas[i]));
  // The letter is refused even with the old 0 selected, so the 0 is not erased either.
  Teclear(c->Cantidades[0], "x");
  EXPECT_EQ(c->Cantidades[0]->text(), "0");
  // An emptied count is 0 again.
  Teclear(c->Cantidades[4], "");
  // Teclear with an empty text only selects; Backspace does the emptying, and the cash falls to
  // 100,00 without the three coins.
  QTest::keyClick(c->Cantidades[4], Qt::Key_Backspace);
  EXPECT_EQ(c->Cantidades[4]->text(), "0");
  EXPECT_EQ(c->txt_Efectivo->text(), "100,00");
  Teclear(c->Cantidades[4], "3");
  EXPECT_EQ(c->txt_Efectivo->text(), "100,60");
  // A typed point becomes the decimal comma.
  Teclear(c->txt_Tarjeta, "25.5");
  EXPECT_EQ(c->txt_Tarjeta->text(), "25,5");
  // 100.60 in cash and 25.50 by card make 126.10. Against the estimate of 115 the difference is
  // -11.10, negative because there is more money than expected.
  EXPECT_EQ(c->txtTotalCaja->text(), "126,10");
  EXPECT_EQ(c->txtDiferencia->text(), "-11,10");
  Teclear(c->txtImporteIngresar, "100");
  // What stays after the deposit comes from the estimate and not from the counted total: 115 - 100
  // = 15.
  EXPECT_EQ(c->txtImporteCierre->text(), "15,00");

  // Without the account: a warning and nothing written.
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  // The missing account is noticed before the question, so no answer is queued for this click.
  EXPECT_TRUE(r.Contiene("Debe especificar a que Cuenta se imputará el Importe a Ingresar"));
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES"), 0);
  // No goes back to the count.
  Elegir(c->cmbCuentaIngreso, "Banco Norte");
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES"), 0);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Abierta<TfrmCaja_Cuadre>());
  EXPECT_EQ(s.bd.Valor("select CIE_FECHA from CX_CIERRES where CIE_CUE_ID = 601").toDate(), QDate(2026, 3, 5));
  // Transfer 31 comes from SetUp; leaving it out should leave just the deposit, which the last
  // next() confirms.
  QSqlQuery t = s.bd.Ejecutar(
      "select TRA_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, TRA_CONCEPTO, TRA_IMPORTE, TRA_FECHA, TRA_HORA, TRA_EPL_ID "
      "from CX_TRANSFERENCIAS where TRA_ID <> 31");
  ASSERT_TRUE(t.next());
  // Keys are built as number × 100 + site, so the remainder gives the site. The last check of this
  // test builds a key the same way from the generator to see that the next one is higher.
  EXPECT_EQ(t.value(0).toLongLong() % 100, 1);  // the site number
  EXPECT_EQ(t.value(1).toLongLong(), kCaja);
  EXPECT_EQ(t.value(2).toLongLong(), kBanco);
  EXPECT_EQ(t.value(3).toString(), "Ingreso a Cierre de Caja");
  EXPECT_EQ(t.value(4).toString().toDouble(), 100);
  EXPECT_EQ(t.value(5).toDate(), QDate(2026, 3, 5));
  EXPECT_TRUE(t.value(6).isNull());
  EXPECT_EQ(t.value(7).toLongLong(), kEmpleado);
  EXPECT_FALSE(t.next());
  // The ledger followed.
  EXPECT_EQ(Cerrados(m), QStringList({"02=Si", "03=Si", "05=Si"}));
  // The key rule of the transfer card gives the next number of the same generator.
  EXPECT_GT(s.bd.Valor("EXECUTE PROCEDURE CX_TRANSFERENCIAS_AutoInc").toLongLong() * 100 + 1, t.value(0).toLongLong());
}

// The cash of 100 matches the estimate for the 3rd (50 + 140 - 90). A deposit of -10 is not
// refused, yet it writes no transfer although an account is chosen, so the count of transfers
// stays at the one from SetUp.
TEST_F(Cuadre, ANegativeDepositPassesAndWritesNoTransfer) {
  TRespondedorPrueba r;
  TfrmCaja_Cuadre* c = AbrirCuadre(QDate(2026, 3, 3));
  ASSERT_TRUE(c);
  Teclear(c->txt_Efectivo, "100");
  Teclear(c->txtImporteIngresar, "-10");
  Elegir(c->cmbCuentaIngreso, "Caja B");
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Cuenta("select count(*) from CX_TRANSFERENCIAS"), 1);
  EXPECT_EQ(s.bd.Valor("select max(CIE_FECHA) from CX_CIERRES where CIE_CUE_ID = 601").toDate(), QDate(2026, 3, 3));
}

TEST_F(Cuadre, AFailedClosingLeavesNoDeposit) {
  // The exception has to exist before the trigger that names it. The trigger makes any new closing
  // fail on the server, after the window's own checks have passed.
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba al cerrar'");
  s.bd.Definir("CREATE TRIGGER PRUEBA_CIERRE FOR CX_CIERRES ACTIVE BEFORE INSERT AS BEGIN EXCEPTION PRUEBA_FALLO; END");
  TRespondedorPrueba r;
  TfrmCaja_Cuadre* c = AbrirCuadre(QDate(2026, 3, 5));
  ASSERT_TRUE(c);
  Teclear(c->txt_Efectivo, "300");
  Teclear(c->txtImporteIngresar, "300");
  Elegir(c->cmbCuentaIngreso, "Banco Norte");
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Fallo de prueba al cerrar")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(c->isVisible());
  // Still only the transfer of SetUp: the deposit of 300 must not outlive the closing that failed.
  EXPECT_EQ(Cuenta("select count(*) from CX_TRANSFERENCIAS"), 1);
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES"), 0);
}

// Whatever stops the closing, the user reads it beside "No se ha podido cerrar el día", and
// neither the closing nor the deposit is written. Each cause on a database of its own: the
// server keeps a connection's compiled procedures and rights.
class CuadreFallido : public Cuadre {
 protected:
  // The caller sets up the cause of the failure first, since this helper opens the windows itself.
  // The message is compared whole, so motivo has to be the exact text, without the server's codes
  // or the names of triggers around it.
  void CerrarYLeer(const QString& motivo) {
    TRespondedorPrueba r;
    TfrmCaja_Cuadre* c = AbrirCuadre(QDate(2026, 3, 5));
    ASSERT_TRUE(c);
    Teclear(c->txt_Efectivo, "300");
    Teclear(c->txtImporteIngresar, "300");
    Elegir(c->cmbCuentaIngreso, "Banco Norte");
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
    ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();  // the question, the failure
    EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Error);
    EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8("No se ha podido cerrar el día.\n\n") + motivo);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(Cuenta("select count(*) from CX_TRANSFERENCIAS"), 1);
    // Limited to the till, because one of the tests puts a closing of the bank there beforehand.
    EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES where CIE_CUE_ID = 601"), 0);
  }
};

// Of what the server reports, the user has to read only the exception's own text, without its name
// or the trigger's.
TEST_F(CuadreFallido, ATriggersException) {
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba al cerrar'");
  s.bd.Definir("CREATE TRIGGER PRUEBA_CIERRE FOR CX_CIERRES ACTIVE BEFORE INSERT AS BEGIN EXCEPTION PRUEBA_FALLO; END");
  CerrarYLeer("Fallo de prueba al cerrar");
}

TEST_F(CuadreFallido, TheClosingProcedureWithoutItsGrant) {
  s.bd.EjecutarAdministrador("REVOKE EXECUTE ON PROCEDURE \"CX_CerrarDia\" FROM APLICACION");
  CerrarYLeer("no permission for EXECUTE access to PROCEDURE CX_CerrarDia");
}

// The deposit's bank day is closed and the role may not raise that refusal: no closed day of
// the till, whatever the exception's name in the text.
TEST_F(CuadreFallido, TheDepositsRefusalWithoutItsGrant) {
  s.bd.EjecutarAdministrador("REVOKE USAGE ON EXCEPTION CX_DIA_CERRADO FROM APLICACION");
  // With the bank closed through the 5th, the deposit's entry there has to be refused. The role
  // can no longer raise that exception, so the server answers with a permission error that merely
  // names it; taking it for a closed day by that name would hide the failure.
  s.bd.Ejecutar("INSERT INTO CX_CIERRES (CIE_ID, CIE_CUE_ID, CIE_FECHA) VALUES (9001, ?, '2026-03-05')", {kBanco});
  CerrarYLeer("no permission for USAGE access to EXCEPTION CX_DIA_CERRADO");
}

TEST_F(Cuadre, PrintingAsksClosesAndPrintsTheClosing) {
  TRespondedorPrueba r;
  TfrmCaja_Cuadre* c = AbrirCuadre(QDate(2026, 3, 5));
  ASSERT_TRUE(c);
  // Two notes of 50, so the cash is 100 against an estimate of 115.
  Teclear(c->Cantidades[11], "2");
  Teclear(c->txtImporteIngresar, "50");
  Elegir(c->cmbCuentaIngreso, "Banco Norte");
  // No: nothing closed, nothing printed, the count stays.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(c->btnImprimir, Qt::LeftButton);
  EXPECT_TRUE(c->isVisible());
  EXPECT_FALSE(c->Vista);
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES"), 0);
  r.Respuestas({Respuesta::Si});
  // The same button closes the day and then shows the print, so a single Yes leaves both a closing
  // and a preview.
  QTest::mouseClick(c->btnImprimir, Qt::LeftButton);
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES"), 1);
  TfrxPreview* v = Abierta<TfrxPreview>();
  ASSERT_TRUE(v) << r.Textos().join('|').toStdString();
  const QString pdf = s.bd.Carpeta() + "cierre.pdf";
  ASSERT_TRUE(ExportarPDFInforme(v->Informe(), pdf));
  QProcess p;
  // Needs the pdftotext program on the machine. The final "-" sends the text to standard output,
  // and waitForFinished fails if the program could not start.
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* t : {"Cierre de Caja", "Caja: Caja A", "05/03/2026", "Banco Norte", "Mensajero",
                        "Tarjeta de crédito", "Efectivo", "115,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

// --- two workstations -----------------------------------------------------------------------------

TEST_F(Diario, TwoWorkstationsClosingTheSameDayGiveOneClosing) {
  // This connection plays the first workstation. It closes the day but leaves the transaction
  // open, so the second one starts while that closing is not yet committed.
  QSqlDatabase a = s.bd.Conexion();
  ASSERT_TRUE(a.transaction());
  QSqlQuery q(a);
  ASSERT_TRUE(q.exec("EXECUTE PROCEDURE \"CX_CerrarDia\"(601, '2026-03-05', 2001)")) << q.lastError().text().toStdString();
  int resultado = -1;
  std::string error;
  const QString origen = s.bd.NombreConexion();
  std::thread otro([&] {
    {
      // A Qt connection may be used only in the thread that created it, so the second workstation
      // clones one under a name of its own, from the name of the first.
      QSqlDatabase b = QSqlDatabase::cloneDatabase(origen, "otro_puesto");
      if (b.open()) {
        // An exception that left the thread would end the whole program, so its text is kept for
        // the failure message.
        try {
          resultado = int(CerrarDiaCuenta("otro_puesto", kCaja, QDate(2026, 3, 5), kEmpleado, optica,
                                          TIngresoCierre{kBanco, Money(300)}));
        } catch (const std::exception& e) {
          error = e.what();
        }
        b.close();
      } else {
        error = b.lastError().text().toStdString();
      }
    }
    // The inner block has ended by now, so no QSqlDatabase object still holds the connection, as
    // removeDatabase requires.
    QSqlDatabase::removeDatabase("otro_puesto");
  });
  // Gives the other thread time to reach the closing before the first one is committed.
  QThread::msleep(700);
  ASSERT_TRUE(a.commit());
  // The result and the error are plain variables written by the other thread, so they are read
  // only after the join.
  otro.join();
  EXPECT_EQ(resultado, int(TResultadoCierre::YaCerrado)) << error;
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES where CIE_CUE_ID = 601"), 1);
  // The late closing brought a deposit of 300, which must not be written: the one transfer is that
  // of SetUp.
  EXPECT_EQ(Cuenta("select count(*) from CX_TRANSFERENCIAS"), 1);
}

// Another workstation holds the account's row (an uncommitted change of it): the closing waits,
// and once that change is committed it closes the day with its deposit, saying nothing.
TEST_F(Diario, AClosingWaitsForAnotherWorkstationsChangeOfTheAccountAndThenCloses) {
  QSqlDatabase a = s.bd.Conexion();
  ASSERT_TRUE(a.transaction());
  QSqlQuery q(a);
  // The alias keeps its value; what matters is that the update holds the account's row until the
  // commit.
  ASSERT_TRUE(q.exec("UPDATE CX_CUENTAS SET CUE_ALIAS = 'Caja A' WHERE CUE_ID = 601")) << q.lastError().text().toStdString();
  int resultado = -1;
  std::string error;
  // Atomic because it is read while the other thread is still running, unlike the result, which
  // waits for the join.
  std::atomic<bool> terminado{false};
  const QString origen = s.bd.NombreConexion();
  std::thread otro([&] {
    {
      QSqlDatabase b = QSqlDatabase::cloneDatabase(origen, "otro_puesto");
      if (b.open()) {
        try {
          resultado = int(CerrarDiaCuenta("otro_puesto", kCaja, QDate(2026, 3, 5), kEmpleado, optica,
                                          TIngresoCierre{kBanco, Money(300)}));
        } catch (const std::exception& e) {
          error = e.what();
        }
        b.close();
      } else {
        error = b.lastError().text().toStdString();
      }
    }
    QSqlDatabase::removeDatabase("otro_puesto");
    terminado = true;
  });
  QThread::msleep(700);
  // Checked before the commit: the closing must still be waiting, neither finished nor failed
  // because the row is taken.
  EXPECT_FALSE(terminado) << "the closing did not wait for the row: " << error;
  ASSERT_TRUE(a.commit());
  otro.join();
  // Nobody else closed the day, so after the wait the closing goes through, unlike in the test
  // above, and its deposit is added to the transfer of SetUp.
  EXPECT_EQ(resultado, int(TResultadoCierre::Cerrado)) << error;
  EXPECT_EQ(Cuenta("select count(*) from CX_CIERRES where CIE_CUE_ID = 601 and CIE_FECHA = '2026-03-05'"), 1);
  EXPECT_EQ(Cuenta("select count(*) from CX_TRANSFERENCIAS"), 2);
}

// --- printing the ledgers -------------------------------------------------------------------------

TEST_F(Diario, PrintedLedgersCarryTheChart) {
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = AbrirMayorMarzo();
  ASSERT_TRUE(m);
  QTest::mouseClick(m->btnImprimir, Qt::LeftButton);
  ASSERT_TRUE(m->Vista) << r.Textos().join('|').toStdString();
  const TfrxPreparedReport& inf = m->Vista->Informe();
  // The chart is looked for on all pages, as it must appear exactly once in the whole report and
  // not once per page.
  std::vector<const TfrxElemento*> graficos;
  for (int p = 0; p < inf.NumPaginas(); ++p)
    for (const TfrxElemento* e : inf.Elementos(p, "Grafic")) graficos.push_back(e);
  ASSERT_EQ(graficos.size(), 1u);
  EXPECT_EQ(graficos[0]->tipo, TfrxTipoElemento::Imagen);
  EXPECT_EQ(graficos[0]->imagen.size(), QSize(640, 360));
  // Red and navy lines are drawn.
  bool rojo = false, azul = false;
  const QImage& img = graficos[0]->imagen;
  for (int y = 0; y < img.height(); y += 1)
    for (int x = 0; x < img.width(); x += 1) {
      const QColor c = img.pixelColor(x, y);
      // Colour ranges instead of exact values, since smoothed edges mix with the background. Blue
      // between 100 and 160 accepts navy and leaves out bright blue and black.
      rojo = rojo || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
      azul = azul || (c.red() < 40 && c.green() < 40 && c.blue() > 100 && c.blue() < 160);
    }
  EXPECT_TRUE(rojo);
  EXPECT_TRUE(azul);
  const QString pdf = s.bd.Carpeta() + "mayor.pdf";
  ASSERT_TRUE(ExportarPDFInforme(inf, pdf));
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  // 190,00 is the balance of the 2nd; 165,00 and 100,00 are the month's collections and payments.
  for (const char* t : {"Diario Mayor - Caja", "02/03/2026", "190,00", "165,00", "100,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();

  // The bank ledger over every month and year.
  ASSERT_TRUE(AbrirVentana("actResEntidades_Movimientos"));
  auto* b = Abierta<TfrmCajaEntidades_DiarioMayor>();
  ASSERT_TRUE(b);
  Elegir(b->cmbMes, "(Todos)");
  Elegir(b->cmbAno, "(Todos)");
  Elegir(b->cmbCuentas, "Banco Norte");
  // With no limit of month or year the bank still has a single day, that of the transfer.
  ASSERT_EQ(b->spDiarioMayor->RecordCount(), 1);
  QTest::mouseClick(b->btnImprimir, Qt::LeftButton);
  ASSERT_TRUE(b->Vista);
  int imagenes = 0;
  for (int p2 = 0; p2 < b->Vista->Informe().NumPaginas(); ++p2) imagenes += int(b->Vista->Informe().Elementos(p2, "Grafic").size());
  EXPECT_EQ(imagenes, 1);
  // Its day view of the bank.
  ClicFila(b->gridDatos, "FECHA", QDate(2026, 3, 3));
  QTest::mouseClick(b->btnDiario, Qt::LeftButton);
  auto* d = Abierta<TfrmCajaEntidades_Diario>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->spDiario->RecordCount(), 1);
  // No payment form was chosen in the ledger, and the day view says so.
  EXPECT_EQ(d->txtFormaPago->text(), "(Todas)");
}

}  // namespace
