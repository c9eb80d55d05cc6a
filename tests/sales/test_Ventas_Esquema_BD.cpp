// What the database keeps of a sale: its nested rows written and deleted with it, the
// payments and invoice lines that hold it, its pending amount, the share of invoice
// payments that falls on it, its keys and the exactness of its amounts.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <tuple>
#include <vector>

#include "tests/support/BaseDatosPrueba.h"

namespace {

// Each test gets its own fixture object and therefore its own `bd`. The tests use the same keys
// again (sale 7, payment 1, invoice 1), so they count on starting without one another's rows. The
// rules under test live in the database: the helpers send plain SQL and read back counts or text,
// and no application class takes part.
class VentasEsquema : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so a database that did not open
  // shows its own error. Account 1 has to exist because the payments inserted below name it in
  // VPA_CUE_ID.
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, 1, 1, 'Caja')");
  }

  // Runs a statement that is expected to be refused; returns the server's message.
  QString Rechazo(const QString& sql) {
    // Runs on a query of its own, so that a refusal comes back as text for the caller to check. An
    // empty result means the statement was accepted and has taken effect.
    QSqlQuery q(bd.Conexion());
    if (q.exec(sql)) return {};
    return q.lastError().text();
  }
  // QVariant::toInt gives 0 for a null value, so this suits COUNT queries, which return one
  // number.
  int Cuenta(const QString& sql) { return bd.Valor(sql).toInt(); }

  // A sale with one pair of glasses (frame line and lens line with a supplement) and one
  // contact-lens order with its line; keys derive from `v`.
  std::vector<QString> VentaCompleta(qint64 v) {
    return {
        QString("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                "VALUES (%1, 1, 1, 1, CURRENT_DATE, 300)").arg(v),
        QString("INSERT INTO VT_GAFAS (GAF_ID, GAF_VTA_ID, GAF_GTP_ID, GAF_PVP) VALUES (%1, %2, 1, 250)").arg(v * 10 + 1).arg(v),
        QString("INSERT INTO VT_LENTILLAS (LEN_ID, LEN_VTA_ID, LEN_PVP) VALUES (%1, %2, 50)").arg(v * 10 + 2).arg(v),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_GAF_ID, VPR_PVP) VALUES (%1, 1, %2, %3, 100)")
            .arg(v * 10 + 3).arg(v).arg(v * 10 + 1),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_GAF_ID, VPR_PVP) VALUES (%1, 1, %2, %3, 150)")
            .arg(v * 10 + 4).arg(v).arg(v * 10 + 1),
        QString("INSERT INTO VT_SUPLEMENTOS (VSP_ID, VSP_VPR_ID, VSP_SUPLEMENTO, VSP_PVP) VALUES (%1, %2, 'Antirreflejante', 20)")
            .arg(v * 10 + 5).arg(v * 10 + 4),
        QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_LEN_ID, VPR_PVP) VALUES (%1, 1, %2, %3, 50)")
            .arg(v * 10 + 6).arg(v).arg(v * 10 + 2),
    };
  }
  // Rows of the sale `v` in each nested table.
  std::map<QString, int> Anidadas(qint64 v) {
    const QString id = QString::number(v);
    // A supplement reaches its sale only through its line. Once the lines are deleted the EXISTS
    // part finds nothing, so an orphan supplement would go unseen; the second condition looks for
    // it by its key, v * 10 + 5 (75 for sale 7).
    return {{"VT_PRODUCTOS", Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = " + id)},
            {"VT_SUPLEMENTOS", Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS S WHERE EXISTS (SELECT 1 FROM VT_PRODUCTOS P "
                                      "WHERE P.ID_LINEA = S.VSP_VPR_ID AND P.VPR_VTA_ID = " + id + ") OR S.VSP_ID = " +
                                      QString::number(v * 10 + 5))},
            {"VT_GAFAS", Cuenta("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = " + id)},
            {"VT_LENTILLAS", Cuenta("SELECT COUNT(*) FROM VT_LENTILLAS WHERE LEN_VTA_ID = " + id)}};
  }
  // The amount is turned into text by the server, so the tests compare exact decimals such as
  // "40.00" and no floating-point rounding comes in.
  QString Pendiente(qint64 v) {
    return bd.Valor("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {v}).toString();
  }

  TBaseDatosPrueba bd;
};

// These counts mirror the rows VentaCompleta writes: three lines (frame, lens and contact lens),
// one supplement, one pair of glasses and one contact-lens order. A row added there must be
// counted here too.
const std::map<QString, int> kCompleta{{"VT_PRODUCTOS", 3}, {"VT_SUPLEMENTOS", 1}, {"VT_GAFAS", 1}, {"VT_LENTILLAS", 1}};
// The zeros are spelled out because comparing maps compares their keys as well: an empty map would
// not equal what Anidadas returns.
const std::map<QString, int> kNada{{"VT_PRODUCTOS", 0}, {"VT_SUPLEMENTOS", 0}, {"VT_GAFAS", 0}, {"VT_LENTILLAS", 0}};

// The card's apply: the sale and every nested row in one transaction, parents first; a
// refused row takes the whole sale back.
TEST_F(VentasEsquema, OneTransactionWritesTheSaleWithItsNestedRowsOrNothing) {
  // QSqlDatabase is a handle, and its copies share one connection. The transaction opened here is
  // therefore that of the connection on which the statements below run.
  QSqlDatabase db = bd.Conexion();
  ASSERT_TRUE(db.transaction());
  for (const QString& sql : VentaCompleta(7)) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  ASSERT_TRUE(db.commit());
  EXPECT_EQ(Anidadas(7), kCompleta);

  ASSERT_TRUE(db.transaction());
  bool rechazada = false;
  // The seven statements of sale 8 are the same that have just worked for sale 7, so the added
  // supplement, on a line that does not exist, is the one meant to be refused. It comes last so
  // that the rollback has a whole sale to take back.
  auto sentencias = VentaCompleta(8);
  sentencias.push_back("INSERT INTO VT_SUPLEMENTOS (VSP_ID, VSP_VPR_ID) VALUES (899, 123456)");  // no such line
  for (const QString& sql : sentencias) {
    QSqlQuery q(db);
    // The loop ends at the first refusal. The rows written before it stay pending in the
    // transaction until the rollback below.
    if (!q.exec(sql)) {
      rechazada = true;
      break;
    }
  }
  EXPECT_TRUE(rechazada);
  ASSERT_TRUE(db.rollback());
  // Anidadas counts the nested tables but not VT_VENTAS, so the sale's own row is checked apart.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = 8"), 0);
  EXPECT_EQ(Anidadas(8), kNada);
  // Sale 7 was committed before the second transaction began, so the rollback must not reach it.
  EXPECT_EQ(Anidadas(7), kCompleta);
}

TEST_F(VentasEsquema, DeletingASaleLeavesNoNestedRowAndTouchesNoOtherSale) {
  // Two sales with the same shape are written, so a delete that reached too far would show as
  // missing rows in sale 8.
  for (qint64 v : {7, 8})
    for (const QString& sql : VentaCompleta(v)) bd.Ejecutar(sql);
  // The parent row is all the test deletes; the nested rows have to go by the database's own
  // rules. The supplement is two levels down, from sale to line to supplement, so the deletion has
  // to carry on past the first level.
  bd.Ejecutar("DELETE FROM VT_VENTAS WHERE ID = 7");
  EXPECT_EQ(Anidadas(7), kNada);
  EXPECT_EQ(Anidadas(8), kCompleta);
}

// A payment is a till movement and an invoice line a fiscal record: neither goes with its
// sale, so the sale stays until they are gone.
TEST_F(VentasEsquema, ASaleWithAPaymentOrAnInvoicedLineIsNotDeleted) {
  // `sujecion` inserts the row that holds the sale, `quitar` removes that hold, and `nombre`
  // labels a failure with the case it belongs to.
  struct Caso {
    const char* nombre;
    const char* sujecion;
    const char* quitar;
  };
  const Caso casos[] = {
      {"payment", "INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 7, 1, 50)",
       "DELETE FROM VT_PAGOS WHERE ID = 1"},
      {"invoiced line",
       "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (1, 1, 73, 100)",
       "DELETE FROM VT_FACTURA WHERE FAC_ID = 1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // RDB$DATABASE is Firebird's one-row table, so this inserts one invoice or none. The first
    // pass creates invoice 1, and the payment case leaves it there; without the NOT EXISTS the
    // second pass would repeat its key.
    bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID) SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS "
                "(SELECT 1 FROM VT_FACTURA WHERE FAC_ID = 1)");
    for (const QString& sql : VentaCompleta(7)) bd.Ejecutar(sql);
    bd.Ejecutar(c.sujecion);
    EXPECT_FALSE(Rechazo("DELETE FROM VT_VENTAS WHERE ID = 7").isEmpty());
    // The refusal has to leave the sale whole: nested rows that had gone before the statement
    // failed would show here.
    EXPECT_EQ(Anidadas(7), kCompleta);
    bd.Ejecutar(c.quitar);
    // The same delete now succeeds, which shows that the row just removed was what held the sale.
    // It also clears the keys that the next case writes again.
    bd.Ejecutar("DELETE FROM VT_VENTAS WHERE ID = 7");
    EXPECT_EQ(Anidadas(7), kNada);
  }
}

TEST_F(VentasEsquema, AnInvoiceWithAPaymentIsNotDeletedAndItsLinesGoWithIt) {
  bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID) VALUES (1)");
  // A free line, with a concept and no product line, so the test needs no sale and the payment is
  // what stands in the way of the first delete.
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO) VALUES (1, 1, 'Libre')");
  bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 1, 1, 10)");
  EXPECT_FALSE(Rechazo("DELETE FROM VT_FACTURA WHERE FAC_ID = 1").isEmpty());
  bd.Ejecutar("DELETE FROM VT_PAGOS WHERE ID = 1");
  bd.Ejecutar("DELETE FROM VT_FACTURA WHERE FAC_ID = 1");
  // The whole table can be counted because the test wrote a single line, the one on invoice 1.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_FAC_LINEA"), 0);
}

// Pending = total - (on account + the sale's payments), whoever writes.
TEST_F(VentasEsquema, PendingAmountFollowsTotalOnAccountAndTheSalesOwnPayments) {
  // One statement and the pending amounts both sales must show right after it. The steps build on
  // one another, so moving or removing one changes the expected values of those that follow.
  struct Paso {
    const char* sql;
    const char* pendiente7;
    const char* pendiente8;
  };
  // The pending amount a client sends is ignored: sale 8 is written with 999 and reads 40.00. Sale
  // 7 goes 100.10 - 20 = 80.10, then - 30.05 = 50.05; a payment without amount counts as 0. Moving
  // the payment of 10 to sale 8 corrects both sales, to 50.05 and 30.00. With a total of 120.10 it
  // is 120.10 - 20 - 30.05 = 70.05, and a null on-account amount counts as 0, giving 90.05.
  // Invoice 1 has no lines, so its payments fall on neither sale.
  const Paso pasos[] = {
      {"INSERT INTO VT_VENTAS (ID, VTA_VENTA, VTA_IMPORTE_TOTAL, VTA_IMPORTE_PENDIENTE) VALUES (8, 1, 40, 999)", "-",
       "40.00"},
      {"INSERT INTO VT_VENTAS (ID, VTA_VENTA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE) VALUES (7, 1, 100.10, 20)", "80.10",
       "40.00"},
      {"INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 7, 1, 30.05)", "50.05", "40.00"},
      {"INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID) VALUES (2, 7, 1)", "50.05", "40.00"},  // no amount
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 10 WHERE ID = 2", "40.05", "40.00"},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = 8 WHERE ID = 2", "50.05", "30.00"},
      {"UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = 120.10, VTA_IMPORTE_PENDIENTE = 0 WHERE ID = 7", "70.05", "30.00"},
      {"UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = NULL WHERE ID = 7", "90.05", "30.00"},
      {"INSERT INTO VT_FACTURA (FAC_ID) VALUES (1)", "90.05", "30.00"},
      {"INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (3, 1, 1, 5)", "90.05", "30.00"},
      {"DELETE FROM VT_PAGOS WHERE ID = 1", "120.10", "30.00"},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = NULL, VPA_FAC_ID = 1 WHERE ID = 2", "120.10", "40.00"},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.sql);
    bd.Ejecutar(p.sql);
    // "-" marks the first step, in which sale 7 does not exist yet and has no pending amount to
    // read.
    if (QString(p.pendiente7) != "-") {
      EXPECT_EQ(Pendiente(7), p.pendiente7);
    }
    EXPECT_EQ(Pendiente(8), p.pendiente8);
  }
}

// Sales 1 to 6, each with lines on invoices 10 to 50, and the payments of those invoices.
TEST_F(VentasEsquema, PaymentsOnInvoicesFallOnEachSaleByItsShareOfTheInvoice) {
  const char* datos[] = {
      "INSERT INTO VT_VENTAS (ID, VTA_VENTA) SELECT N, 1 FROM (SELECT 1 N FROM RDB$DATABASE UNION SELECT 2 FROM "
      "RDB$DATABASE UNION SELECT 3 FROM RDB$DATABASE UNION SELECT 4 FROM RDB$DATABASE UNION SELECT 5 FROM "
      "RDB$DATABASE UNION SELECT 6 FROM RDB$DATABASE UNION SELECT 9 FROM RDB$DATABASE)",
      "INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID) SELECT ID * 10 + 1, ID FROM VT_VENTAS",
      "INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID) SELECT ID * 10 + 2, ID FROM VT_VENTAS",
      "INSERT INTO VT_FACTURA (FAC_ID) SELECT ID * 10 FROM VT_VENTAS WHERE ID <= 5",
      // 10: both lines of sale 1 and nothing else, adding up to 0 (a replacement)
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (101, 10, 11, 20)",
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (102, 10, 12, -20)",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (1001, 10, 1, 7.77, '2025-01-01')",
      // 20: sale 2 33.33 and sale 3 66.67
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (201, 20, 21, 33.33)",
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (202, 20, 31, 66.67)",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (2002, 20, 1, 10, '2025-01-02')",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (2001, 20, 1, 90, '2025-01-01')",
      // 30: sale 4 and a free line, half each: ties go to the even cent
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (301, 30, 41, 25)",
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (302, 30, 42, 25)",
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_IMPORTE_TOTAL) VALUES (303, 30, 'Libre', 50)",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (3001, 30, 1, 0.25, '2025-01-01')",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (3002, 30, 1, 0.75, '2025-01-02')",
      // 40: a credit invoice, sale 5 and a free line; the refund is shared the same way
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (401, 40, 51, -30)",
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_IMPORTE_TOTAL) VALUES (402, 40, 'Libre', -10)",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (4001, 40, 1, -20, '2025-01-01')",
      // 50: sale 5 again with lines adding up to 0 beside a free line of 0: no share
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (501, 50, 52, 0)",
      "INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_IMPORTE_TOTAL) VALUES (502, 50, 'Libre', 0)",
      "INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE, VPA_FECHA) VALUES (5001, 50, 1, 3, '2025-01-01')",
      // a payment of sale 6 itself is not an invoice payment; sale 9 is invoiced nowhere
      "UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = 15 WHERE ID = 6",
      "INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (6001, 6, 1, 15)",
  };
  // The order of the list matters: sales, their product lines and the invoices have to exist
  // before the invoice lines and payments that name them.
  for (const char* sql : datos) bd.Ejecutar(sql);

  using Fila = std::tuple<qint64, qint64, QString>;  // VPA_ID, FAC_ID, IMPORTE_SOBRE_VENTA
  // Share = payment * the sale's lines / all lines of the invoice. For sale 2, 90 * 33.33 / 100 =
  // 29.997 gives 30.00 and 10 * 33.33 / 100 gives 3.33. For sale 4, half of 0.25 is 0.125, which
  // goes to 0.12, and half of 0.75 is 0.375, which goes to 0.38. For sale 5, -20 * -30 / -40 =
  // -15.00. Invoice 10 adds up to 0 but holds only sale 1, which takes the whole 7.77; on invoice
  // 50 the payment is still listed, with 0.00.
  const std::map<qint64, std::vector<Fila>> esperado{
      {1, {{1001, 10, "7.77"}}},
      {2, {{2001, 20, "30.00"}, {2002, 20, "3.33"}}},
      {3, {{2001, 20, "60.00"}, {2002, 20, "6.67"}}},
      {4, {{3001, 30, "0.12"}, {3002, 30, "0.38"}}},
      {5, {{4001, 40, "-15.00"}, {5001, 50, "0.00"}}},
      {6, {}},
      {9, {}},
  };
  for (const auto& [venta, filas] : esperado) {
    SCOPED_TRACE(venta);
    // The quotes are needed because Firebird turns unquoted names into upper case. There is no
    // ORDER BY: the order compared is the one the procedure itself returns.
    QSqlQuery q = bd.Ejecutar("SELECT VPA_ID, FAC_ID, CAST(IMPORTE_SOBRE_VENTA AS VARCHAR(20)) "
                              "FROM \"VTA_PagosEnFactura\"(?)", {venta});
    std::vector<Fila> leidas;
    while (q.next()) leidas.emplace_back(q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString());
    // Vectors compare in order and length, so an extra, missing or misplaced payment fails. Sales
    // 6 and 9 must return no rows at all.
    EXPECT_EQ(leidas, filas);
  }
}

// The payments of an invoice count on the pending amount of each sale by its share of the
// invoice, whichever row changes: the payment, or a line entering or leaving the invoice.
TEST_F(VentasEsquema, PendingAmountTakesTheSalesShareOfItsInvoicesPayments) {
  // The on-account amount is written as 0 for sale 7 and left out for sale 8; both must count as
  // nothing paid. Each sale has one product line for its full total, so its invoice line weighs as
  // much as the sale.
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_VENTA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE) VALUES (7, 1, 100, 0)");
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_VENTA, VTA_IMPORTE_TOTAL) VALUES (8, 1, 50)");
  bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_IMPORTE_TOTAL) VALUES (71, 7, 100)");
  bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_IMPORTE_TOTAL) VALUES (81, 8, 50)");
  struct Paso {
    const char* sql;
    const char* pendiente7;
    const char* pendiente8;
  };
  // The steps build on one another. With both lines on the invoice, the 40 splits into 26.67 and
  // 13.33, leaving 73.33 and 36.67; the rounded shares still add up to 40. A payment of 150
  // settles both sales. When sale 8's line leaves, the whole 150 falls on sale 7, and 100 - 150 =
  // -50.00: the pending amount may go below zero this way. The last steps move the payment from
  // invoice to sale 8 and back, and both sales have to follow.
  const Paso pasos[] = {
      {"INSERT INTO VT_FACTURA (FAC_ID, FAC_IMPORTE_TOTAL) VALUES (1, 150)", "100.00", "50.00"},
      {"INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (11, 1, 71, 100)", "100.00",
       "50.00"},
      // the invoice holds only sale 7: all 40.00 is its
      {"INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 1, 1, 40)", "60.00", "50.00"},
      // 40 × 100 / 150 = 26.666… and 40 × 50 / 150 = 13.333…
      {"INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (12, 1, 81, 50)", "73.33",
       "36.67"},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 150 WHERE ID = 1", "0.00", "0.00"},
      {"DELETE FROM VT_FAC_LINEA WHERE FLI_ID = 12", "-50.00", "50.00"},
      // a sale's own payment may not exceed its pending: the payment moves once lowered
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 30 WHERE ID = 1", "70.00", "50.00"},
      {"UPDATE VT_PAGOS SET VPA_FAC_ID = NULL, VPA_VTA_ID = 8 WHERE ID = 1", "100.00", "20.00"},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = NULL, VPA_FAC_ID = 1 WHERE ID = 1", "70.00", "50.00"},
      {"DELETE FROM VT_PAGOS WHERE ID = 1", "100.00", "50.00"},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.sql);
    bd.Ejecutar(p.sql);
    // Both sales are read after every step, including the one the statement does not name, since a
    // change on the shared invoice can alter either.
    EXPECT_EQ(Pendiente(7), p.pendiente7);
    EXPECT_EQ(Pendiente(8), p.pendiente8);
  }
}

TEST_F(VentasEsquema, KeyProceduresReturnIncreasingValues) {
  const char* procedimientos[] = {"VT_VENTAS_AutoInc",      "VT_PRODUCTOS_AutoInc", "VT_PAGOS_AutoInc",
                                  "VT_GAFAS_AutoInc",       "VT_LENTILLAS_AutoInc", "VT_SUPLEMENTOS_AutoInc",
                                  "VT_FACTURA_AutoInc",     "AX_MOTIVO_DESCUENTO_AutoInc"};
  for (const char* p : procedimientos) {
    SCOPED_TRACE(p);
    const QString sql = QString("EXECUTE PROCEDURE %1").arg(p);
    const qint64 primero = bd.Valor(sql).toLongLong();
    // The same procedure runs a second time and must give a greater key, not necessarily the next
    // one. A null result would read as 0 and fail the first check.
    const qint64 segundo = bd.Valor(sql).toLongLong();
    EXPECT_GT(primero, 0);
    EXPECT_GT(segundo, primero);
  }
}

// Amounts in cents, percentages and powers in eight places and texts at their widths come
// back as written; one character more is refused.
TEST_F(VentasEsquema, AmountsPowersAndTextsKeepWhatIsWritten) {
  // `valor` is both what is written and the exact text expected back, so it needs all the decimals
  // of its column: "-0.75000000" and not "-0.75".
  struct Caso {
    const char* tabla;
    const char* columna;
    const char* valor;
  };
  const Caso casos[] = {
      {"VT_VENTAS", "VTA_IMPORTE_TOTAL", "9999999999999.99"},
      {"VT_VENTAS", "VTA_A_CTA_IMPORTE", "0.10"},
      {"VT_VENTAS", "VTA_DTO", "14.28571429"},
      {"VT_PRODUCTOS", "VPR_PVP", "1234567.89"},
      {"VT_PRODUCTOS", "VPR_IMPORTE_TOTAL", "89.99"},
      {"VT_PRODUCTOS", "VPR_DTO", "-11.1111"},
      {"VT_PRODUCTOS", "VPR_CRIS_ESFERA", "-12.12345678"},
      {"VT_PRODUCTOS", "VPR_LENT_CILINDRO", "-0.75000000"},
      {"VT_SUPLEMENTOS", "VSP_PVP", "19.95"},
      {"VT_GAFAS", "GAF_PVP", "300.00"},
      {"VT_GAFAS", "GAF_DNP_DERECHA", "31.50000000"},
      {"VT_LENTILLAS", "LEN_PVP", "45.55"},
      {"VT_PAGOS", "VPA_IMPORTE", "-20.01"},
      {"VT_FAC_LINEA", "FLI_DTO", "33.333333"},
  };
  // One row with key 1 in each table, parents first, with the amounts left unset. The cases below
  // then just update one column of an existing row.
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID) VALUES (1)");
  bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID) VALUES (1, 1)");
  bd.Ejecutar("INSERT INTO VT_SUPLEMENTOS (VSP_ID, VSP_VPR_ID) VALUES (1, 1)");
  bd.Ejecutar("INSERT INTO VT_GAFAS (GAF_ID, GAF_VTA_ID) VALUES (1, 1)");
  bd.Ejecutar("INSERT INTO VT_LENTILLAS (LEN_ID, LEN_VTA_ID) VALUES (1, 1)");
  bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID) VALUES (1, 1, 1)");
  bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID) VALUES (1)");
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID) VALUES (1, 1)");
  // The key column has a different name from table to table. `at` throws for a table that is not
  // here, so a case on a new table needs its entry, and its row above.
  const std::map<QString, QString> claves{{"VT_VENTAS", "ID"},       {"VT_PRODUCTOS", "ID_LINEA"},
                                          {"VT_SUPLEMENTOS", "VSP_ID"}, {"VT_GAFAS", "GAF_ID"},
                                          {"VT_LENTILLAS", "LEN_ID"}, {"VT_PAGOS", "ID"},
                                          {"VT_FAC_LINEA", "FLI_ID"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tabla) + "." + c.columna);
    const QString tabla = c.tabla, columna = c.columna, clave = claves.at(tabla);
    // Written as text, so that the client's floating point plays no part.
    bd.Ejecutar(QString("UPDATE %1 SET %2 = CAST(? AS VARCHAR(30)) WHERE %3 = 1").arg(tabla, columna, clave),
                {QString(c.valor)});
    // Table and column names cannot be bound as parameters, so they are put into the text. `arg`
    // fills the places by number and not by position, which is why %2 may come before %1. The
    // amount is read as text, as it was written.
    EXPECT_EQ(bd.Valor(QString("SELECT CAST(%2 AS VARCHAR(30)) FROM %1 WHERE %3 = 1").arg(tabla, columna, clave))
                  .toString(),
              c.valor);
  }

  // `ancho` is the column's width in characters: a text of that length must fit and one character
  // more must not.
  struct Texto {
    const char* columna;
    int ancho;
  };
  const Texto textos[] = {{"VTA_CONCEPTO", 50}, {"VTA_FAC_NUMERO", 100}, {"VTA_FAC_FECHA", 100},
                          {"VTA_FAC_NOMBRE", 50}, {"VTA_FAC_CP", 5}};
  for (const Texto& t : textos) {
    SCOPED_TRACE(t.columna);
    // The letter ñ takes two bytes in UTF-8, so a full column shows that the width counts
    // characters and not bytes: five of them, ten bytes, must fit in VTA_FAC_CP.
    bd.Ejecutar(QString("UPDATE VT_VENTAS SET %1 = ? WHERE ID = 1").arg(t.columna), {QString(t.ancho, QChar(u'ñ'))});
    EXPECT_EQ(bd.Valor(QString("SELECT %1 FROM VT_VENTAS WHERE ID = 1").arg(t.columna)).toString(),
              QString(t.ancho, QChar(u'ñ')));
    // The text that is too long, six characters for VTA_FAC_CP, goes through its own query so that
    // the refusal can be read from the result of `exec`.
    QSqlQuery q(bd.Conexion());
    q.prepare(QString("UPDATE VT_VENTAS SET %1 = ? WHERE ID = 1").arg(t.columna));
    q.addBindValue(QString(t.ancho + 1, QChar(u'ñ')));
    EXPECT_FALSE(q.exec());
  }
}

}  // namespace
