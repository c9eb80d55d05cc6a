// An invoice's payments against what it has pending, through a real server on loopback with two
// workstations connected as the program does: two payments of one pending invoice leave it at
// zero whatever the order of their saves, the second refused with a message; a payment or a
// raised payment past the pending is refused, lowering or an exact payment is taken, and a
// credit note's refund is the same with the signs turned.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "frame/data/Conexion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/DosPuestos.h"
#include "tests/support/ServidorFirebird.h"

namespace {

const QString kA = QStringLiteral("puestoA"), kB = QStringLiteral("puestoB"), kAdmin = QStringLiteral("admin");
const char* const kSuperaPendiente = "supera lo que queda pendiente de la Factura";

class CobrosFactura : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    ASSERT_EQ(Ejecutar(kAdmin, "INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_TOTAL) "
                               "VALUES (7, 1, '2026-03-02', 'F-007', 774.25)"),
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
  static QString Ejecutar(const QString& conexion, const QString& sql) {
    QSqlQuery q(Bd(conexion));
    if (!q.prepare(sql)) return q.lastError().text();
    return q.exec() ? QString() : q.lastError().text();
  }
  static QString Pagar(const QString& conexion, int id, const char* importe) {
    return Ejecutar(conexion, QStringLiteral("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) "
                                             "VALUES (%1, 1, 7, '2026-03-02', %2)").arg(id).arg(QLatin1String(importe)));
  }
  QString Pendiente() {
    QSqlQuery q(Bd(kAdmin));
    Bd(kAdmin).transaction();  // a fresh snapshot
    q.exec(QStringLiteral("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 7"));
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
TEST_F(CobrosFactura, TwoPaymentsOfOnePendingInvoiceLeaveItAtZeroAndRefuseTheSecond) {
  ComprobarDosPagosEnDosPuestos({kA, kB, puesto_, [](const QString& cn) { return Pagar(cn, 1, "774.25"); },
                                 [](const QString& cn) { return Pagar(cn, 2, "774.25"); },
                                 [] { return Ejecutar(kAdmin, "DELETE FROM VT_PAGOS"); }, [this] { return Pendiente(); },
                                 QStringLiteral("774.25"), QString::fromUtf8(kSuperaPendiente)});
}

// Payments of the invoice against what is pending, in order.
TEST_F(CobrosFactura, APaymentPastTheInvoicesPendingIsRefused) {
  struct Caso {
    const char* sql;
    bool aceptado;
    const char* pendiente;
  };
  const Caso casos[] = {
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (1, 1, 7, '2026-03-02', 774.26)", false, "774.25"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (1, 1, 7, '2026-03-02', 724.25)", true, "50.00"},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 774.26 WHERE ID = 1", false, "50.00"},
      {"UPDATE VT_PAGOS SET VPA_IMPORTE = 700 WHERE ID = 1", true, "74.25"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (2, 1, 7, '2026-03-02', 80)", false, "74.25"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (2, 1, 7, '2026-03-02', 74.25)", true, "0.00"},
      {"UPDATE VT_PAGOS SET VPA_CONCEPTO = 'Entrega' WHERE ID = 2", true, "0.00"},
      // A credit note: money given back, never more than it owes the customer.
      {"UPDATE VT_FACTURA SET FAC_IMPORTE_TOTAL = -60 WHERE FAC_ID = 7", true, "-834.25"},
      {"DELETE FROM VT_PAGOS", true, "-60.00"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (3, 1, 7, '2026-03-02', -70)", false, "-60.00"},
      {"INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FECHA, VPA_IMPORTE) VALUES (4, 1, 7, '2026-03-02', -60)", true, "0.00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const QString error = Ejecutar(kA, c.sql);
    if (c.aceptado) EXPECT_EQ(error, QString());
    else EXPECT_TRUE(error.contains(kSuperaPendiente)) << error.toStdString();
    EXPECT_EQ(Pendiente(), c.pendiente);
  }
}

}  // namespace
