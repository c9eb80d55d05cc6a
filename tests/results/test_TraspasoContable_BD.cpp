// The accounting journal of a month with two shops, written by hand line by line, its balance
// and group totals against bare sums, the refusals, and the CSV and Eurowin files byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <shapefil.h>

#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"
#include "platform/Procesos.h"
#include "results/TraspasoContable.h"
#include "results/core/TraspasoContable_Asientos.h"
#include "results/core/TraspasoContable_ContaPlus.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

using namespace Contabilidad;

// Kept apart from the first shop, whose key is read from the database. Zero-padded to four digits
// it gives the "0003" expected as secondary account in the journal.
constexpr qint64 kTres = 3;  // the second shop
const QDate kDesde(2026, 3, 1), kHasta(2026, 3, 31);

// Midnight matters: a journal date at 00:00 prints as "05/03/2026", while one with a time prints
// it too, as TresAsientos shows with 09:30:05.
QDateTime Dia(int d, int m = 3) { return QDateTime(QDate(2026, m, d), QTime(0, 0)); }

// The fixture seeds one month of sales, purchases, expenses and transfers for two shops. The tests
// share these rows, so an added or altered row moves the literal journal, its 30 lines, the entry
// numbers and the row positions used by the ContaPlus test.
class Traspaso : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Were both keys equal, the next statement would rename the first shop and all documents would
    // fall into one shop, so the per-shop expectations would mean nothing.
    ASSERT_NE(optica, kTres);
    // Firebird's UPDATE OR INSERT with MATCHING (ID) works whether or not the database already has
    // a shop 3.
    s.bd.Ejecutar("UPDATE OR INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Tres') MATCHING (ID)", {kTres});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    // CUE_CAJA decides the account group: 601 is a till and becomes 570000000601, while 602 below
    // has 0 and becomes 572000000602.
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (601, ?, 1, 'Caja A')", {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (602, ?, 0, 'Banco B')", {optica});
    // This supplier has a purchases account of its own, so its invoice is debited to 600000000001
    // rather than to the general 600000000000. The journal names it by PRV_RAZON_SOCIAL, not by
    // the commercial name.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CUENTA_CONTABLE) "
                  "VALUES (700, 0, 'Norte', 'Lentes Norte SL', '600000000001')");
    // No purchases account is given here, so the expense falls back to 600000000000. The
    // counterpart appears in group 410, as 410000000710.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_ACREEDOR) "
                  "VALUES (710, 0, 'Sol', 'Alquileres Sol SA', 1)");
    // Sales invoices: two rates and a surcharge rate; one without lines; one after the month.
    Factura(1, optica, Dia(5), "A-1", "155.62");
    // The three bases add up to 130.00 and the taxes to 25.62, which gives the invoice total of
    // 155.62. The lines go in with rate 21 before rate 10, yet the journal expects them ordered by
    // rate and then by surcharge.
    Linea(11, 1, "21", "0", "100.00", "21.00");
    Linea(12, 1, "10", "0", "20.00", "2.00");
    // The tax amount already holds the surcharge: 10.00 at 21 + 5.2 per cent is 2.62. It must stay
    // a separate VAT line from the 21 per cent one without surcharge.
    Linea(13, 1, "21", "5.2", "10.00", "2.62");
    Factura(2, kTres, Dia(6), "B-1", "50.00");
    Factura(3, optica, Dia(1, 4), "A-2", "10.00");
    // An invoiced sale paid on account and later; an uninvoiced one likewise.
    Venta(41, optica, Dia(5), "155.62", "55.62", "A-1");
    // Together with the 55.62 paid on account this settles the 155.62 of sale 41. Each of the two
    // amounts makes its own collection entry, on its own date.
    Pago(1, 41, Dia(10), "100.00", 602);
    // The null invoice number makes the texts say "Venta nº 42" instead of naming an invoice. Of
    // the 80.00 only 30.00 and 20.00 are collected, and only those reach the journal, not the sale
    // total.
    Venta(42, kTres, Dia(7), "80.00", "30.00", QVariant());
    Pago(2, 42, Dia(12), "20.00", 601);
    s.bd.Ejecutar("INSERT INTO CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, TRA_IMPORTE, "
                  "TRA_FECHA) VALUES (1, ?, 601, 602, 200.00, ?)", {optica, Dia(15)});
    s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_BASE, "
                  "FAC_IMPORTE_TOTAL) VALUES (1, ?, 700, ?, 'P-1', 100.00, 126.20)", {optica, Dia(8)});
    // VAT and surcharge are stored apart here, unlike in the sales lines, and the journal joins
    // them in one debit: 21.00 + 5.20 = 26.20.
    s.bd.Ejecutar("INSERT INTO CO_FAC_DESGLOSE (FDE_ID, FDE_FAC_ID, FDE_IVA, FDE_RE, FDE_IMPORTE_BASE, FDE_IMPORTE_IVA, "
                  "FDE_IMPORTE_RE) VALUES (1, 1, 21, 5.2, 100.00, 21.00, 5.20)");
    // The payment date is what brings this due date into the journal's month; the account 602
    // makes it a bank payment.
    s.bd.Ejecutar("INSERT INTO CO_FAC_VENCIMIENTOS (FVE_ID, FVE_FAC_ID, FVE_CUE_ID, FVE_IMPORTE, FVE_FECHA_VENCIMIENTO, "
                  "FVE_FECHA_PAGO) VALUES (11, 1, 602, 126.20, ?, ?)", {Dia(20), Dia(20)});
    // An expense with two alike VAT slots, paid without a till or bank account.
    s.bd.Ejecutar("INSERT INTO GA_FACTURAS (GAF_ID, GAF_EMP_ID, GAF_PRV_ID, GAF_FECHA, GAF_NUMERO, GAF_BASE, GAF_TOTAL, "
                  "GAF_IVA_1, GAF_REC_EQ_1, GAF_BASE_1, GAF_IMPORTE_IVA_1, GAF_IMPORTE_REC_EQ_1, "
                  "GAF_IVA_2, GAF_REC_EQ_2, GAF_BASE_2, GAF_IMPORTE_IVA_2, GAF_IMPORTE_REC_EQ_2, GAF_FECHA_PAGO) "
                  "VALUES (31, ?, 710, ?, 'G-1', 200.00, 242.00, 21, 0, 100.00, 21.00, 0, 21, 0, 100.00, 21.00, 0, ?)",
                  {kTres, Dia(9), Dia(25)});
    // A single row that concerns both shops: it is credited to the origin and debited to the
    // destination, and it must show up in the journal of either one.
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO, TRA_FECHA, TRA_IMPORTE_TOTAL) "
                  "VALUES (1, ?, ?, ?, 75.00)", {optica, kTres, Dia(28)});
    ASSERT_TRUE(s.Iniciar());
  }

  void Factura(qint64 id, qint64 emp, const QDateTime& f, const char* numero, const char* total) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_TOTAL) "
                  "VALUES (?, ?, 500, ?, ?, ?)", {id, emp, f, numero, total});
  }
  void Linea(qint64 id, qint64 fac, const char* iva, const char* re, const char* base, const char* importeIva) {
    s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_IVA, FLI_REC_EQ, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA) "
                  "VALUES (?, ?, ?, ?, ?, ?)", {id, fac, iva, re, base, importeIva});
  }
  // The down payment always goes to till 601. VTA_VENTA is 1 for every sale, so the number 42 in
  // the expected texts can only come from the ID.
  void Venta(qint64 id, qint64 emp, const QDateTime& f, const char* total, const char* aCuenta, const QVariant& factura) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, "
                  "VTA_A_CTA_IMPORTE, VTA_A_CTA_CUE_ID, VTA_FAC_NUMERO) VALUES (?, ?, 500, 1, 1, ?, ?, ?, 601, ?)",
                  {id, emp, f, total, aCuenta, factura});
  }
  void Pago(qint64 id, qint64 venta, const QDateTime& f, const char* importe, qint64 cuenta) {
    s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE, VPA_CUE_ID) VALUES (?, ?, ?, ?, ?)",
                  {id, venta, f, importe, cuenta});
  }
  // Looks up the connection by its registered name on each call, so the generator reads the same
  // named connection as the program's data layer.
  QSqlDatabase Bd() const { return QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)); }
  // Flattens each line to its fourteen fields joined by bars, with a decimal comma. Empty fields
  // stay as empty places, so a value in the wrong column shows up as a difference.
  static QStringList Texto(const std::vector<TLinea>& lineas) {
    QStringList t;
    for (const TLinea& l : lineas) t << Valores(l, QLatin1Char(',')).join('|');
    return t;
  }
  // The secondary account is the shop key padded to four digits, for example 1 becomes "0001". It
  // is computed because the first shop's key is not fixed by the test.
  QString A() const { return QString::number(optica).rightJustified(4, '0'); }

  TSesionPrueba s;
  qint64 optica = 0;
};

// With -1 as shop the journal covers all of them. Entries are numbered by kind of document and
// only then by date, so entry 8, of 8 March, rightly follows entry 7, of 15 March. The April
// invoice A-2 must be absent.
TEST_F(Traspaso, TheMonthOfEveryShopIsTheJournalWrittenByHand) {
  const std::vector<TLinea> l = GenerarAsientos(Bd(), -1, kDesde, kHasta);
  const QString a = A();
  const QStringList esperado = {
      // 1 sales invoice: net = 155,62 - (2,00 + 21,00 + 2,62); one VAT line per rate and surcharge.
      "1|05/03/2026|430000000500|Factura nº A-1|D|155,62|||Ana Ruiz|A-1||||",
      "1|05/03/2026|700000000000|Factura nº A-1|H|130||" + a + "||A-1||||",
      "1|05/03/2026|477000000010|Factura nº A-1|H|2||||A-1|10|0|20|430000000500",
      "1|05/03/2026|477000000021|Factura nº A-1|H|21||||A-1|21|0|100|430000000500",
      "1|05/03/2026|477000000021|Factura nº A-1|H|2,62||||A-1|21|0|10|430000000500",
      // 2 an invoice without lines.
      "2|06/03/2026|430000000500|Factura nº B-1|D|50|||Ana Ruiz|B-1||||",
      "2|06/03/2026|700000000000|Factura nº B-1|H|50||0003||B-1||||",
      // 3-6 collections by date: down payments and payments, invoiced or not.
      "3|05/03/2026|430000000500|A cuenta Factura nº A-1|H|55,62|||Ana Ruiz|||||",
      "3|05/03/2026|570000000601|A cuenta Factura nº A-1|D|55,62|||Caja A|||||",
      "4|07/03/2026|430000000500|A cuenta Venta nº 42|H|30|||Ana Ruiz|||||",
      "4|07/03/2026|570000000601|A cuenta Venta nº 42|D|30|||Caja A|||||",
      "5|10/03/2026|430000000500|Cobro Factura nº A-1|H|100|||Ana Ruiz|||||",
      "5|10/03/2026|572000000602|Cobro Factura nº A-1|D|100|||Banco B|||||",
      "6|12/03/2026|430000000500|Cobro Venta nº 42|H|20|||Ana Ruiz|||||",
      "6|12/03/2026|570000000601|Cobro Venta nº 42|D|20|||Caja A|||||",
      // 7 a transfer from the till to the bank.
      "7|15/03/2026|570000000601|Ingreso|H|200|||Caja A|||||",
      "7|15/03/2026|572000000602|Ingreso|D|200|||Banco B|||||",
      // 8 a supplier invoice on its own purchases account; VAT with surcharge.
      "8|08/03/2026|400000000700|Factura nº P-1|H|126,2|||Lentes Norte SL|P-1||||",
      "8|08/03/2026|600000000001|Factura nº P-1|D|100||" + a + "||P-1||||",
      "8|08/03/2026|472000000021|Factura nº P-1|D|26,2||||P-1|21|5,2|100|400000000700",
      // 9 its paid due date.
      "9|20/03/2026|400000000700|Pago Factura nº P-1|D|126,2|||Lentes Norte SL|||||",
      "9|20/03/2026|572000000602|Pago Factura nº P-1|H|126,2|||Banco B|||||",
      // 10 an expense: both alike slots, the creditor as counterpart.
      "10|09/03/2026|410000000710|Factura nº G-1|H|242|||Alquileres Sol SA|G-1||||",
      "10|09/03/2026|600000000000|Factura nº G-1|D|200||0003||G-1||||",
      "10|09/03/2026|472000000021|Factura nº G-1|D|21||||G-1|21|0|100|410000000710",
      "10|09/03/2026|472000000021|Factura nº G-1|D|21||||G-1|21|0|100|410000000710",
      // 11 paid without an account: a bank account of key 0 and no name.
      "11|25/03/2026|410000000710|Pago Factura nº G-1|D|242|||Alquileres Sol SA|||||",
      "11|25/03/2026|572000000000|Pago Factura nº G-1|H|242||||||||",
      // 12 goods from the first shop to shop 3.
      "12|28/03/2026|600000000000|Traspaso Producto|D|75||0003||||||",
      "12|28/03/2026|600000000000|Traspaso Producto|H|75||" + a + "||||||",
  };
  // Streams the whole generated journal on a mismatch, so that it can be compared line by line
  // with the literal above.
  EXPECT_EQ(Texto(l), esperado) << Texto(l).join('\n').toStdString();
}

// Numbering must run without gaps after filtering: the collection on A-1 is entry 5 in the full
// journal and entry 3 here. The goods transfer is checked from both ends, since the first shop is
// its origin and shop 3 its destination.
TEST_F(Traspaso, OneShopKeepsItsDocumentsAndTheTransfersItTakesPartIn) {
  const std::vector<TLinea> l = GenerarAsientos(Bd(), optica, kDesde, kHasta);
  QStringList entradas;
  int ultimo = 0;
  // Takes the text of the first line of each entry. The comma keeps both actions under the if, so
  // ultimo moves on only when a new entry starts; this relies on the lines of an entry being
  // contiguous.
  for (const TLinea& x : l)
    if (x.asiento != ultimo) entradas << QString("%1 %2").arg(x.asiento).arg(x.definicion), ultimo = x.asiento;
  EXPECT_EQ(entradas, (QStringList{"1 Factura nº A-1", "2 A cuenta Factura nº A-1", "3 Cobro Factura nº A-1", "4 Ingreso",
                                   "5 Factura nº P-1", "6 Pago Factura nº P-1", "7 Traspaso Producto"}));
  const std::vector<TLinea> tres = GenerarAsientos(Bd(), kTres, kDesde, kHasta);
  ASSERT_FALSE(tres.empty());
  EXPECT_EQ(tres.back().definicion, "Traspaso Producto");
}

// Checks the journal by a second route: debits against credits within each entry, then account
// groups against sums taken straight from the tables. The group checks would catch a document left
// out or counted twice, which balanced entries alone would not.
TEST_F(Traspaso, EveryEntryBalancesAndGroupsReconcileWithBareSums) {
  const std::vector<TLinea> l = GenerarAsientos(Bd(), -1, kDesde, kHasta);
  std::map<int, Money> saldo;
  // Debits add and credits subtract, so each entry must end at exactly zero. Money() is the zero
  // amount a new map key starts from.
  for (const TLinea& x : l) saldo[x.asiento] += x.tipo == "D" ? x.importe : Money() - x.importe;
  for (const auto& [asiento, s] : saldo) EXPECT_EQ(s, Money()) << "entry " << asiento;
  // A prefix picks the breadth of the sum: "57" takes tills and banks together, while a full
  // twelve-digit number takes one account.
  auto debe = [&](const QString& prefijo) {
    Money m;
    for (const TLinea& x : l)
      if (x.cuenta.startsWith(prefijo) && x.tipo == "D") m += x.importe;
    return m;
  };
  auto haber = [&](const QString& prefijo) {
    Money m;
    for (const TLinea& x : l)
      if (x.cuenta.startsWith(prefijo) && x.tipo == "H") m += x.importe;
    return m;
  };
  auto suma = [&](const char* sql) { return VariantAMoneda(s.bd.Valor(sql)); };
  // The cast to DATE drops the time of day, so a document written during 31 March still counts as
  // inside the month.
  auto en = [](const char* col) { return QString(" WHERE CAST(%1 AS DATE) BETWEEN '2026-03-01' AND '2026-03-31'").arg(col); };
  // The temporary byte array lives until the end of the full expression, so the pointer stays
  // valid for the whole call to suma.
  auto sql = [&](const QString& t) { return suma(t.toLatin1().constData()); };
  // 155.62 + 50.00 = 205.62; the 10.00 of the April invoice is left out on both sides.
  EXPECT_EQ(debe("430"), sql("SELECT SUM(FAC_IMPORTE_TOTAL) FROM VT_FACTURA" + en("FAC_FECHA")));
  // Payments 100.00 + 20.00 and down payments 55.62 + 30.00 also give 205.62. RDB$DATABASE is
  // Firebird's one-row table, used to add the two subqueries.
  EXPECT_EQ(haber("430"), sql("SELECT (SELECT SUM(VPA_IMPORTE) FROM VT_PAGOS" + en("VPA_FECHA") +
                              ") + (SELECT SUM(VTA_A_CTA_IMPORTE) FROM VT_VENTAS" + en("VTA_FECHA") + ") FROM RDB$DATABASE"));
  EXPECT_EQ(haber("400"), sql("SELECT SUM(FAC_IMPORTE_TOTAL) FROM CO_FACTURAS" + en("FAC_FECHA")));
  EXPECT_EQ(haber("410"), sql("SELECT SUM(GAF_TOTAL) FROM GA_FACTURAS" + en("GAF_FECHA")));
  EXPECT_EQ(debe("400"), sql("SELECT SUM(FVE_IMPORTE) FROM CO_FAC_VENCIMIENTOS" + en("FVE_FECHA_PAGO")));
  EXPECT_EQ(debe("410"), sql("SELECT SUM(GAF_TOTAL) FROM GA_FACTURAS" + en("GAF_FECHA_PAGO")));
  // Money leaves tills and banks in three ways: the transfer of 200.00, the supplier payment of
  // 126.20 and the expense of 242.00, 568.20 in all. Collections are debits and do not enter.
  EXPECT_EQ(haber("57"), sql("SELECT (SELECT SUM(TRA_IMPORTE) FROM CX_TRANSFERENCIAS" + en("TRA_FECHA") +
                             ") + (SELECT SUM(FVE_IMPORTE) FROM CO_FAC_VENCIMIENTOS" + en("FVE_FECHA_PAGO") +
                             ") + (SELECT SUM(GAF_TOTAL) FROM GA_FACTURAS" + en("GAF_FECHA_PAGO") + ") FROM RDB$DATABASE"));
  EXPECT_EQ(debe("572000000602"), Money::FromString("300.00"));  // the collection and the transfer in
}

TEST_F(Traspaso, AnEntryThatDoesNotBalanceIsReportedWithItsDocument) {
  // The total is 130.00 but the base is 100.00, with no CO_FAC_DESGLOSE row to explain the other
  // 30.00, so debits and credits differ. The generator must throw rather than return a journal
  // with a crooked entry.
  s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_BASE, "
                "FAC_IMPORTE_TOTAL) VALUES (2, ?, 700, ?, 'P-9', 100.00, 130.00)", {optica, Dia(18)});
  try {
    GenerarAsientos(Bd(), -1, kDesde, kHasta);
    ADD_FAILURE() << "no refusal";
  } catch (const EMensajeUsuario& e) {
    EXPECT_TRUE(e.Mensaje().contains("Factura nº P-9")) << e.Mensaje().toStdString();
    EXPECT_TRUE(e.Mensaje().contains("no cuadra")) << e.Mensaje().toStdString();
  }
}

TEST_F(Traspaso, KeysAndAccountsThatDoNotFitAreReportedNeverCut) {
  // An account has twelve digits: a three-digit group and nine for the key. 999999999 is the
  // largest key that fits; one more needs ten digits and must throw, because a cut key would post
  // to another customer's account.
  EXPECT_EQ(CuentaCliente(999999999), "430999999999");
  EXPECT_THROW(CuentaCliente(qint64(1000000000)), EMensajeUsuario);
  // The rate enters the account as a whole number, so 21.4 lands on the same account as 21.
  EXPECT_EQ(CuentaIvaSoportado(21.4), "472000000021");
  EXPECT_EQ(CuentaTesoreria(1, 7), "570000000007");
  // A null or blank account falls back to the general purchases account, while one of thirteen
  // digits is refused instead of shortened.
  EXPECT_EQ(CuentaCompras(QVariant()), "600000000000");
  EXPECT_EQ(CuentaCompras("  "), "600000000000");
  EXPECT_THROW(CuentaCompras("6000000000011"), EMensajeUsuario);
  // A customer key past nine digits stops the journal.
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE) VALUES (1000000000, ?, 'Grande')", {optica});
  // A single document with such a customer is enough to refuse the whole journal, although invoice
  // 1 and the rest are still valid.
  s.bd.Ejecutar("UPDATE VT_FACTURA SET FAC_CLI_ID = 1000000000 WHERE FAC_ID = 2");
  EXPECT_THROW(GenerarAsientos(Bd(), -1, kDesde, kHasta), EMensajeUsuario);
}

// Three entries by hand: a sales invoice with a VAT line, a collection and a transfer whose
// alias holds the separators and a quote.
std::vector<TLinea> TresAsientos() {
  std::vector<TLinea> l;
  // Returns a reference to the line just stored, so the caller can fill in the optional fields.
  // The next call may reallocate the vector, so a reference must not be used after it.
  auto linea = [&](int a, QDateTime f, const char* cuenta, const char* def, const char* tipo, const char* imp) -> TLinea& {
    TLinea x;
    x.asiento = a;
    x.fecha = f;
    x.cuenta = cuenta;
    x.definicion = QString::fromUtf8(def);
    x.tipo = tipo;
    x.importe = Money::FromString(imp);
    l.push_back(x);
    return l.back();
  };
  linea(1, Dia(5), "430000000500", "Factura nº A-1", "D", "121.50").nombre = "Ana \"la\" Ruiz";
  l.back().factura = "A-1";
  // v is filled completely before the next call to linea, which could leave it dangling. 100.00 +
  // 21.50 on the credit side matches the debit of 121.50.
  TLinea& v = linea(1, Dia(5), "477000000021", "Factura nº A-1", "H", "21.50");
  v.factura = "A-1";
  v.iva = 21.0;
  v.recEq = 0.0;
  v.baseIva = QVariant::fromValue(Money::FromString("100.00"));
  v.contrapartida = "430000000500";
  linea(1, Dia(5), "700000000000", "Factura nº A-1", "H", "100").ctaSecundaria = "0003";
  l.back().factura = "A-1";
  // The time of day makes the writers print "10/03/2026 09:30:05". The bar and the line break in
  // the name would split a record in the bar-separated file, and the CSV has to keep them inside
  // its quotes.
  linea(2, QDateTime(QDate(2026, 3, 10), QTime(9, 30, 5)), "572000000602", "Cobro Venta nº 42", "D", "20").nombre = "Banco|B\r\nCentro";
  linea(2, QDateTime(QDate(2026, 3, 10), QTime(9, 30, 5)), "430000000500", "Cobro Venta nº 42", "H", "20");
  linea(3, Dia(15), "572000000602", "Ingreso", "D", "0.05");
  linea(3, Dia(15), "570000000601", "Ingreso", "H", "0.05");
  return l;
}

TEST_F(Traspaso, CsvAndEurowinFilesAreWrittenByteForByte) {
  const std::vector<TLinea> l = TresAsientos();
  // The CSV quotes every field, doubles inner quotes and keeps bar and line break as they are.
  // Amounts take a decimal comma and lose trailing zeros, so 121.50 is "121,5". Accented letters
  // are single bytes, as in \xF3 and \xBA, not UTF-8.
  QByteArray csv =
      "\"Asiento\";\"Fecha\";\"Cuenta\";\"Definici\xF3n\";\"Tipo\";\"Importe\";\"Referencia\";\"Cta. Secundaria\";"
      "\"Nombre Cta. Contable\";\"Factura\";\"IVA\";\"RecEq\";\"Base IVA\";\"Contrapartida_IVA\"\r\n"
      "\"1\";\"05/03/2026\";\"430000000500\";\"Factura n\xBA A-1\";\"D\";\"121,5\";\"\";\"\";\"Ana \"\"la\"\" Ruiz\";\"A-1\";\"\";\"\";\"\";\"\"\r\n"
      "\"1\";\"05/03/2026\";\"477000000021\";\"Factura n\xBA A-1\";\"H\";\"21,5\";\"\";\"\";\"\";\"A-1\";\"21\";\"0\";\"100\";\"430000000500\"\r\n"
      "\"1\";\"05/03/2026\";\"700000000000\";\"Factura n\xBA A-1\";\"H\";\"100\";\"\";\"0003\";\"\";\"A-1\";\"\";\"\";\"\";\"\"\r\n"
      "\"2\";\"10/03/2026 09:30:05\";\"572000000602\";\"Cobro Venta n\xBA 42\";\"D\";\"20\";\"\";\"\";\"Banco|B\r\nCentro\";\"\";\"\";\"\";\"\";\"\"\r\n"
      "\"2\";\"10/03/2026 09:30:05\";\"430000000500\";\"Cobro Venta n\xBA 42\";\"H\";\"20\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n"
      "\"3\";\"15/03/2026\";\"572000000602\";\"Ingreso\";\"D\";\"0,05\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n"
      "\"3\";\"15/03/2026\";\"570000000601\";\"Ingreso\";\"H\";\"0,05\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n";
  // No quoting here, so separators inside a value cannot stay: bar, carriage return and line feed
  // each turn into one space, and "Banco|B\r\nCentro" becomes "Banco B  Centro". Amounts take a
  // decimal point and there is no header row.
  const QByteArray eurowin =
      "1|05/03/2026|430000000500|Factura n\xBA A-1|D|121.5|||Ana \"la\" Ruiz|A-1||||\r\n"
      "1|05/03/2026|477000000021|Factura n\xBA A-1|H|21.5||||A-1|21|0|100|430000000500\r\n"
      "1|05/03/2026|700000000000|Factura n\xBA A-1|H|100||0003||A-1||||\r\n"
      "2|10/03/2026 09:30:05|572000000602|Cobro Venta n\xBA 42|D|20|||Banco B  Centro|||||\r\n"
      "2|10/03/2026 09:30:05|430000000500|Cobro Venta n\xBA 42|H|20||||||||\r\n"
      "3|15/03/2026|572000000602|Ingreso|D|0.05||||||||\r\n"
      "3|15/03/2026|570000000601|Ingreso|H|0.05||||||||\r\n";
  QTemporaryDir d;
  // A default-constructed QLocale copies the current default, which is process-wide, so it is kept
  // here and put back once both files are written.
  const QLocale previo;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // the files do not follow the locale
  ASSERT_TRUE(EscribirCSV(l, d.filePath("Enlace.csv")));
  ASSERT_TRUE(EscribirEurowin(l, d.filePath("Enlace.dat")));
  QLocale::setDefault(previo);
  QFile c(d.filePath("Enlace.csv")), e(d.filePath("Enlace.dat"));
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  ASSERT_TRUE(e.open(QIODevice::ReadOnly));
  EXPECT_EQ(c.readAll(), csv);
  EXPECT_EQ(e.readAll(), eurowin);
}

TEST_F(Traspaso, AnUnwritableFileIsAFailure) {
  // The text writers report a file they cannot open by returning false; EscribirContaPlus, further
  // down, throws instead.
  EXPECT_FALSE(EscribirCSV(TresAsientos(), "/nonexistent-folder/x/Enlace.csv"));
  EXPECT_FALSE(EscribirEurowin(TresAsientos(), "/nonexistent-folder/x/Enlace.dat"));
}

// ---- ContaPlus

struct TDbf {
  // DBFOpen gives a null handle when the file cannot be opened, so tests assert on h before they
  // read rows or fields.
  explicit TDbf(const QString& f) : h(DBFOpen(QFile::encodeName(f).constData(), "rb")) {}
  ~TDbf() { if (h) DBFClose(h); }
  int Filas() const { return DBFGetRecordCount(h); }
  // Shapelib returns a pointer to a buffer that the next read may reuse, so the text is copied at
  // once. Trimming takes off the padding of the fixed-width DBF fields.
  QByteArray Texto(int fila, const char* campo) const { return QByteArray(DBFReadStringAttribute(h, fila, DBFGetFieldIndex(h, campo))).trimmed(); }
  double Numero(int fila, const char* campo) const { return DBFReadDoubleAttribute(h, fila, DBFGetFieldIndex(h, campo)); }
  DBFHandle h;
};

TEST_F(Traspaso, ContaPlusTablesAreFilledByColumnName) {
  QTemporaryDir d;
  const std::vector<TLinea> l = GenerarAsientos(Bd(), -1, kDesde, kHasta);
  // The second argument is the folder with the template tables and the third the one that receives
  // ASIENTOS.DBF and CUENTAS.DBF.
  ASSERT_NO_THROW(EscribirContaPlus(l, Plataforma::CarpetaPrograma(), d.path()));
  TDbf a(d.filePath("ASIENTOS.DBF"));
  ASSERT_TRUE(a.h);
  ASSERT_EQ(a.Filas(), int(l.size()));
  // Entry 2's sales line: shop 3 takes the last four digits of the sales account.
  const int f = 6;
  // Rows count from zero and follow the journal: entry 1 takes rows 0 to 4 and entry 2 rows 5 and
  // 6. Adding a line to an earlier entry shifts this index and those below.
  EXPECT_EQ(a.Numero(f, "ASIEN"), 2);
  EXPECT_EQ(a.Texto(f, "FECHA"), "20260306");
  // The secondary account "0003" replaces the final "0000" of 700000000000, since the shop goes
  // into the account number itself here.
  EXPECT_EQ(a.Texto(f, "SUBCTA"), "700000000003");
  EXPECT_EQ(a.Texto(f, "CONCEPTO"), "Factura n\xBA B-1");
  EXPECT_EQ(a.Texto(f, "DOCUMENTO"), "B-1");
  EXPECT_EQ(a.Numero(f, "EURODEBE"), 0);
  EXPECT_EQ(a.Numero(f, "EUROHABER"), 50);
  EXPECT_EQ(a.Texto(f, "NOCONV"), "T");
  EXPECT_EQ(a.Texto(f, "MONEDAUSO"), "2");
  // The supplier invoice's VAT line (entry 8, third line).
  const int v = 19;
  // Entries 3 to 7 have two lines each and fill rows 7 to 16, so entry 8 starts at row 17 and its
  // VAT line is row 19.
  EXPECT_EQ(a.Texto(v, "SUBCTA"), "472000000021");
  EXPECT_EQ(a.Texto(v, "CONTRA"), "400000000700");
  EXPECT_DOUBLE_EQ(a.Numero(v, "EURODEBE"), 26.2);
  EXPECT_DOUBLE_EQ(a.Numero(v, "BASEEURO"), 100);
  EXPECT_DOUBLE_EQ(a.Numero(v, "IVA"), 21);
  EXPECT_DOUBLE_EQ(a.Numero(v, "RECEQUIV"), 5.2);
  // The first shop's purchases line keeps its own account, which does not end in "0000".
  EXPECT_EQ(a.Texto(18, "SUBCTA"), "600000000001");
  // A collection's text in the code page.
  EXPECT_EQ(a.Texto(7, "CONCEPTO"), "A cuenta Factura n\xBA A-1");
  TDbf c(d.filePath("CUENTAS.DBF"));
  ASSERT_TRUE(c.h);
  QStringList cuentas;
  for (int i = 0; i < c.Filas(); ++i) cuentas << QString::fromLatin1(c.Texto(i, "COD") + "=" + c.Texto(i, "TITULO"));
  // Each account appears once, in order of code, however many lines use it: 430000000500 stands on
  // several. Sales, purchases and VAT accounts are not listed, and the payment without an account
  // keeps its 572000000000 with an empty title.
  EXPECT_EQ(cuentas, (QStringList{"400000000700=Lentes Norte SL", "410000000710=Alquileres Sol SA", "430000000500=Ana Ruiz",
                                  "570000000601=Caja A", "572000000000=", "572000000602=Banco B"}));
}

TEST_F(Traspaso, AMissingTemplateOrColumnIsAFailure) {
  QTemporaryDir plantillas, d;
  const std::vector<TLinea> l = GenerarAsientos(Bd(), -1, kDesde, kHasta);
  // The template folder is still empty. The failure must come before the journal table is created,
  // so nothing is left in the output folder.
  EXPECT_THROW(EscribirContaPlus(l, plantillas.path(), d.path()), EMensajeUsuario);
  EXPECT_FALSE(QFile::exists(d.filePath("ASIENTOS.DBF")));
  // A journal template without MONEDAUSO.
  DBFHandle h = DBFCreate(QFile::encodeName(plantillas.filePath("EnlaceContaPlus.dbf")).constData());
  // ASIEN is the only column of this template, so the first one found missing is FECHA, the name
  // the message must carry. Closing the handle completes the file before it is used as a template.
  DBFAddField(h, "ASIEN", FTInteger, 6, 0);
  DBFClose(h);
  // The accounts template is a good copy, so that the failure can only come from the journal
  // template.
  ASSERT_TRUE(QFile::copy(Plataforma::CarpetaPrograma() + "/EnlaceContaPlus_Cuentas.dbf", plantillas.filePath("EnlaceContaPlus_Cuentas.dbf")));
  try {
    EscribirContaPlus(l, plantillas.path(), d.path());
    ADD_FAILURE() << "no failure";
  } catch (const EMensajeUsuario& e) {
    EXPECT_TRUE(e.Mensaje().contains("FECHA")) << e.Mensaje().toStdString();
  }
}

// ---- the window

class VentanaTraspaso : public Traspaso {
 protected:
  // A fatal assertion in the base SetUp returns from that function alone, hence the check before
  // going on. NivelSeguridad is a global, so its value is kept for TearDown.
  void SetUp() override {
    Traspaso::SetUp();
    if (HasFatalFailure()) return;
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    VaciarAperturas();
    RegistrarVentanasResultados();
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // Carries out pending deleteLater calls now, as no event loop runs between tests; otherwise
    // closed windows could outlive the fixture they belong to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    NivelSeguridad = nivelPrevio_;
  }
  // Opens the window by its action name and then looks for it by type among the open lists. It
  // returns null if it is not there. EXPECT is used because fatal assertions need a function that
  // returns void.
  TfrmTraspasoContable* Abrir() {
    EXPECT_TRUE(AbrirVentana("actResultados_TraspasoContable"));
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* t = dynamic_cast<TfrmTraspasoContable*>(l)) return t;
    return nullptr;
  }
  // Enters a date as a user would: the window is activated so that focus works, the old text is
  // selected so that typing replaces it, and Return ends the entry. The digits go in without
  // separators, as in 01032026.
  static void TeclearFecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    if (auto* e = d->findChild<QLineEdit*>()) e->selectAll();
    QTest::keyClicks(d, texto);
    QTest::keyClick(d, Qt::Key_Return);
    QApplication::processEvents();
  }
  static void Teclear(QLineEdit* e, const QString& t) {
    ASSERT_ALCANZABLE(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, t);
  }
  void Pestana(TfrmTraspasoContable* w, int i) {
    QTabBar* bar = w->tabTraspaso->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QApplication::processEvents();
  }
  void Pulsar(QPushButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Home moves the combo to its first entry, and the text check makes sure that this is the one
  // for all shops; the later comparison with a journal made with -1 depends on it.
  void TodasLasOpticas(TfrmTraspasoContable* w) {
    w->cmbOptica->setFocus();
    QTest::keyClick(w->cmbOptica, Qt::Key_Home);
    QApplication::processEvents();
    ASSERT_EQ(w->cmbOptica->currentText(), "(Todas)");
  }
  int nivelPrevio_ = 0;
  // Gathers the messages of the whole test, so Contiene also finds those of earlier clicks. To
  // judge one click, compare from the size of Mensajes noted just before it.
  TRespondedorPrueba r;
};

// No date is typed, so the period is the one the window opens with. The path given is writable, so
// the missing file shows that the refusal comes before any writing.
TEST_F(VentanaTraspaso, AnEmptyPeriodIsRefusedAndNothingIsWritten) {
  TfrmTraspasoContable* w = Abrir();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Traspaso contable");
  QTemporaryDir d;
  Teclear(w->txtArchivo_Excel, d.filePath("Enlace.csv"));
  Pulsar(w->btnTraspas_Excel);
  EXPECT_TRUE(r.Contiene("Debe especificar el intervalo a traspasar")) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(r.Contiene("Traspaso Finalizado"));
  EXPECT_FALSE(QFile::exists(d.filePath("Enlace.csv")));
}

TEST_F(VentanaTraspaso, EachTabWritesItsFileAndSaysSoOnlyWhenWritten) {
  TfrmTraspasoContable* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  TeclearFecha(w->datDesde, "01032026");
  TeclearFecha(w->datHasta, "31032026");
  QTemporaryDir d;
  Teclear(w->txtArchivo_Excel, d.filePath("Enlace.csv"));
  Pulsar(w->btnTraspas_Excel);
  EXPECT_TRUE(r.Contiene("Traspaso Finalizado")) << r.Textos().join('|').toStdString();
  // The twelve entries of the seeded month make 30 lines, the same number the ContaPlus table must
  // hold further down.
  EXPECT_EQ(w->cdsAsientos->RecordCount(), 30);
  QFile c(d.filePath("Enlace.csv"));
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  // Compares with the text of a journal generated for all shops and the same dates, which shows
  // that the window passed on the combo and both dates. The exact bytes of the format are checked
  // in the test by hand above.
  EXPECT_EQ(c.readAll(), TextoCSV(GenerarAsientos(Bd(), -1, kDesde, kHasta)));

  // Only what each click said.
  size_t n = 0;
  // Captures n by reference, so setting n just before a click limits the text to what that click
  // said. Without this the success message of the CSV tab would still be found after the failures
  // below.
  auto nuevos = [&] {
    QStringList t;
    for (size_t i = n; i < r.Mensajes().size(); ++i) t << r.Mensajes()[i].texto;
    return t.join('|');
  };
  Pestana(w, 1);
  // The folder does not exist, so EscribirEurowin returns false; the window must show that as an
  // error and leave out the closing message.
  Teclear(w->txtArchivo_Eurowin, "/nonexistent-folder/x/Enlace.dat");
  n = r.Mensajes().size();
  Pulsar(w->btnTraspas_EuroWin);
  EXPECT_TRUE(nuevos().contains("No se ha podido guardar el Archivo.")) << nuevos().toStdString();
  EXPECT_FALSE(nuevos().contains("Traspaso Finalizado"));

  Pestana(w, 2);
  Teclear(w->txtCarpeta_ContaPlus, d.path());
  n = r.Mensajes().size();
  Pulsar(w->btnTraspas_ContaPlus);
  EXPECT_TRUE(nuevos().contains("Traspaso Finalizado")) << nuevos().toStdString();
  TDbf a(d.filePath("ASIENTOS.DBF"));
  ASSERT_TRUE(a.h);
  EXPECT_EQ(a.Filas(), 30);

  Teclear(w->txtCarpeta_ContaPlus, "/nonexistent-folder/x");
  n = r.Mensajes().size();
  Pulsar(w->btnTraspas_ContaPlus);
  // The wording is left open here: some message must appear, and it must not be the one announcing
  // success, even though the same tab succeeded just before.
  EXPECT_FALSE(nuevos().isEmpty());
  EXPECT_FALSE(nuevos().contains("Traspaso Finalizado")) << nuevos().toStdString();
}

}  // namespace
