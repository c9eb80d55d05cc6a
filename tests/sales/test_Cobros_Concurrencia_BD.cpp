// Two workstations paying one sale at once through a real server on loopback, each connected
// as the program does (the application account under its role): whatever the interleaving,
// the sale's pending never goes below zero and the second payment is refused with a message.
// Also the amount on account raised while the other workstation takes a payment, the dates a
// sale and a payment cannot do without, and the closed day guarding a payment's form and
// origin.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

#include "frame/data/Conexion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/DosPuestos.h"
#include "tests/support/ServidorFirebird.h"

namespace {

const QString kA = QStringLiteral("puestoA"), kB = QStringLiteral("puestoB"), kAdmin = QStringLiteral("admin");
const char* const kSuperaPendiente = "supera lo que queda pendiente";

class CobrosConcurrencia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    ASSERT_EQ(Ejecutar(kAdmin, "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                               "VALUES (7, 1, 1, ?, 774.25)", {QDate(2026, 3, 2)}),
              QString());
    ASSERT_TRUE(AbrirConexion(kA, puesto_, &error)) << error.toStdString();
    ASSERT_TRUE(AbrirConexion(kB, puesto_, &error)) << error.toStdString();
  }
  void TearDown() override {
    for (const QString& n : QSqlDatabase::connectionNames()) {
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  static QSqlDatabase Bd(const QString& n) { return QSqlDatabase::database(n, false); }
  // Runs one statement; the server's text on failure, else empty.
  static QString Ejecutar(const QString& conexion, const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(Bd(conexion));
    if (!q.prepare(sql)) return q.lastError().text();
    for (const QVariant& x : v) q.addBindValue(x);
    return q.exec() ? QString() : q.lastError().text();
  }
  static QString Pagar(const QString& conexion, int id, const char* importe) {
    return Ejecutar(conexion,
                    QStringLiteral("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) "
                                   "VALUES (%1, 1, 7, '2026-03-02', %2)").arg(id).arg(QLatin1String(importe)));
  }
  QString Pendiente() {
    QSqlQuery q(Bd(kAdmin));
    Bd(kAdmin).transaction();  // a fresh snapshot
    q.exec(QStringLiteral("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = 7"));
    const QString v = q.next() ? q.value(0).toString() : QStringLiteral("?");
    q.finish();
    Bd(kAdmin).commit();
    return v;
  }

  TServidorFirebird servidor_;
  QTemporaryDir carpeta_;
  TParametrosConexion puesto_;
};

// The second workstation's payment of the same 774.25, in each order the two saves can meet.
TEST_F(CobrosConcurrencia, TwoPaymentsOfOnePendingLeaveItAtZeroAndRefuseTheSecond) {
  ComprobarDosPagosEnDosPuestos({kA, kB, puesto_, [](const QString& cn) { return Pagar(cn, 1, "774.25"); },
                                 [](const QString& cn) { return Pagar(cn, 2, "774.25"); },
                                 [] { return Ejecutar(kAdmin, "DELETE FROM VT_PAGOS"); }, [this] { return Pendiente(); },
                                 QStringLiteral("774.25"), QString::fromUtf8(kSuperaPendiente)});
}

// Amounts on account and payments against what is pending: raising either past it is refused;
// lowering, an exact payment and a return's refund are taken.
TEST_F(CobrosConcurrencia, AnAmountOnAccountOrAPaymentPastThePendingIsRefused) {
  struct Caso {
    const char* sql;
    bool aceptado;
    const char* pendiente;
  };
  const Caso casos[] = {
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (1, 1, 7, '2026-03-02', 724.25)", true, "50.00"},
      {"UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 100 WHERE ID = 7", false, "50.00"},
      {"UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 50 WHERE ID = 7", true, "0.00"},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 724.26 WHERE ID = 1", false, "0.00"},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 700 WHERE ID = 1", true, "24.25"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (2, 1, 7, '2026-03-02', 30)", false, "24.25"},
      {"INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) VALUES (8, 1, 1, '2026-03-02', 100)", true, "24.25"},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = 8 WHERE ID = 1", false, "24.25"},
      {"UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = -60, VTA_A_CTA_IMPORTE = 0 WHERE ID = 7", true, "-760.00"},
      {"DELETE FROM VT_PAGOS WHERE ID = 1", true, "-60.00"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (3, 1, 7, '2026-03-02', -70)", false, "-60.00"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (4, 1, 7, '2026-03-02', -60)", true, "0.00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const QString error = Ejecutar(kA, c.sql);
    if (c.aceptado) EXPECT_EQ(error, QString());
    else EXPECT_TRUE(error.contains(kSuperaPendiente)) << error.toStdString();
    EXPECT_EQ(Pendiente(), c.pendiente);
  }
}

// A sale and a payment written with no day are refused; written without naming it, they take today's.
TEST_F(CobrosConcurrencia, SalesAndPaymentsAlwaysHaveADate) {
  EXPECT_TRUE(Ejecutar(kA, "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA) VALUES (8, 1, 1, NULL)").contains("VTA_FECHA"));
  EXPECT_TRUE(Ejecutar(kA, "UPDATE VT_VENTAS SET VTA_FECHA = NULL WHERE ID = 7").contains("VTA_FECHA"));
  EXPECT_TRUE(Ejecutar(kA, "INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (1, 1, 7, NULL, 5)")
                  .contains("VPA_FECHA"));
  ASSERT_EQ(Ejecutar(kA, "INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_IMPORTE) VALUES (2, 1, 7, 5)"), QString());
  QSqlQuery q(Bd(kA));
  ASSERT_TRUE(q.exec("SELECT CAST(VPA_FECHA AS DATE) FROM VT_PAGOS WHERE ID = 2") && q.next());
  EXPECT_EQ(q.value(0).toDate(), QDate::currentDate());
}

// Once the payment's day is closed in its till, neither its amount nor its form nor what it pays changes.
TEST_F(CobrosConcurrencia, AClosedDayRefusesChangingAPaymentsFormAndOrigin) {
  for (const char* sql : {"INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, 1, 1, 'Caja')",
                          "INSERT INTO AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) VALUES (901, 'Efectivo prueba')",
                          "INSERT INTO AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) VALUES (902, 'Tarjeta prueba')",
                          "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) VALUES (9, 1, 1, '2026-03-02', 80)",
                          "INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
                          "VALUES (1, 1, 7, 11, 901, '2026-03-02', 50)",
                          "INSERT INTO CX_CIERRES (CIE_ID, CIE_CUE_ID, CIE_FECHA) VALUES (1, 11, '2026-03-02')"})
    ASSERT_EQ(Ejecutar(kAdmin, sql), QString()) << sql;
  struct Caso {
    const char* sql;
    bool aceptado;
  };
  const Caso casos[] = {
      {"UPDATE VT_PAGOS SET VPA_FPA_ID = 902 WHERE ID = 1", false},
      {"UPDATE VT_PAGOS SET VPA_VTA_ID = 9 WHERE ID = 1", false},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 30 WHERE ID = 1", false},
      {"UPDATE VT_PAGOS SET VPA_CONCEPTO = 'Entrega' WHERE ID = 1", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const QString error = Ejecutar(kA, c.sql);
    if (c.aceptado) EXPECT_EQ(error, QString());
    else EXPECT_TRUE(error.contains("Cerrado")) << error.toStdString();
  }
  QSqlQuery q(Bd(kAdmin));
  ASSERT_TRUE(q.exec("SELECT VPA_FPA_ID, VPA_VTA_ID, CAST(VPA_IMPORTE AS VARCHAR(20)) FROM VT_PAGOS WHERE ID = 1") && q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 901);
  EXPECT_EQ(q.value(1).toLongLong(), 7);
  EXPECT_EQ(q.value(2).toString(), "50.00");
}

}  // namespace
