// What the database keeps of a payment: it names exactly one of a sale and an invoice, and
// the pending amounts of both follow the stored rows.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <utility>

#include "tests/support/BaseDatosPrueba.h"

namespace {

// Runs plain SQL against a test database and checks what its own rules make of it. SetUp stores
// one account, sale 7 (total 300, 50 on account) and invoice 50 (total 121) without giving the
// pending amounts, so the database has to work them out. A test then sends statements through
// Ejecutar, which hands back the error text, and reads both amounts with Pendientes. The
// statements of a test build on each other, so their order matters.
class CobroEsquema : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, 1, 1, 'Caja')");
    bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE) "
                "VALUES (7, 1, 1, 1, CURRENT_DATE, 300, 50)");
    bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_IMPORTE_TOTAL) VALUES (50, 1, CURRENT_TIMESTAMP, 121)");
  }
  // Returns an empty string on success and the driver's error text otherwise, so a test can expect
  // a refusal and look for the constraint's name in it.
  QString Ejecutar(const QString& sql) {
    QSqlQuery q(bd.Conexion());
    return q.exec(sql) ? QString() : q.lastError().text();
  }
  // The casts to text keep the two decimals and allow an exact comparison, with no floating point
  // involved.
  std::pair<QString, QString> Pendientes() {
    return {bd.Valor("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = 7").toString(),
            bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 50").toString()};
  }
  TBaseDatosPrueba bd;
};

TEST_F(CobroEsquema, APaymentNamesExactlyOneOfASaleAndAnInvoice) {
  struct Caso {
    const char* sql;
    bool aceptado;
  };
  // The updates rely on payments 3 and 4 from the accepted inserts: an UPDATE that finds no row
  // raises no error, so a refusal expected there would fail.
  const Caso casos[] = {
      {"INSERT INTO VT_PAGOS (ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 1, 10)", false},
      {"INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (2, 7, 50, 1, 10)", false},
      {"INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (3, 7, 1, 10)", true},
      {"INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (4, 50, 1, 10)", true},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = NULL WHERE ID = 3", false},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = 7 WHERE ID = 4", false},
      {"UPDATE VT_PAGOS SET VPA_FAC_ID = 50, VPA_VTA_ID = NULL WHERE ID = 3", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const QString error = Ejecutar(c.sql);
    // A refusal must name CK_VPA_ORIGEN; an error from another cause does not pass.
    if (c.aceptado) EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    else EXPECT_TRUE(error.contains("CK_VPA_ORIGEN")) << error.toStdString();
  }
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), 2);
  // Payment 3 has moved to the invoice and joins payment 4 there: 121 - 10 - 10 = 101, while the
  // sale is back at 300 - 50 = 250.
  EXPECT_EQ(Pendientes(), std::make_pair(QString("250.00"), QString("101.00")));
}

// Each change of the stored rows, in order, and the two pending amounts after it.
TEST_F(CobroEsquema, PendingAmountsFollowPaymentsTotalsAndTheAmountOnAccount) {
  struct Paso {
    const char* sql;
    const char* venta;
    const char* factura;
  };
  EXPECT_EQ(Pendientes(), std::make_pair(QString("250.00"), QString("121.00")));
  // Pending is total less on account less payments, with NULL counting as zero: after the fourth
  // step the sale has 400 - 50 - 120.25 = 229.75.
  const Paso pasos[] = {
      {"INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 7, 1, 100)", "150.00", "121.00"},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 120.25 WHERE ID = 1", "129.75", "121.00"},
      {"INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (2, 50, 1, 21)", "129.75", "100.00"},
      {"UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = 400 WHERE ID = 7", "229.75", "100.00"},
      {"UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = NULL WHERE ID = 7", "279.75", "100.00"},
      {"UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 79.75 WHERE ID = 7", "200.00", "100.00"},
      {"UPDATE VT_FACTURA SET FAC_IMPORTE_TOTAL = 221 WHERE FAC_ID = 50", "200.00", "200.00"},
      {"UPDATE VT_VENTAS SET VTA_IMPORTE_PENDIENTE = 0 WHERE ID = 7", "200.00", "200.00"},  // a client's value is recomputed
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = NULL WHERE ID = 2", "200.00", "221.00"},
      {"INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (3, 7, 1, 30)", "170.00", "221.00"},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = NULL, VPA_FAC_ID = 50 WHERE ID = 3", "200.00", "191.00"},
      {"DELETE FROM VT_PAGOS WHERE ID = 1", "320.25", "191.00"},
      {"DELETE FROM VT_PAGOS WHERE ID IN (2, 3)", "320.25", "221.00"},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.sql);
    const QString error = Ejecutar(p.sql);
    // Stops at the first failed statement, because the later amounts assume that it was stored.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(Pendientes(), std::make_pair(QString(p.venta), QString(p.factura)));
  }
}

}  // namespace
