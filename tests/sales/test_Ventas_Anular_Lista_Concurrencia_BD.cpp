// Two workstations cancelling one sale from the sale list at once, through a real server on
// loopback, each connected as the program does: one credit sale is written, the second
// cancellation waits on the sale's row and is then refused.
#include <gtest/gtest.h>

#include <QDate>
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

const QString kA = QStringLiteral("puestoA"), kAdmin = QStringLiteral("admin");

class VentasAnularConcurrencia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    ASSERT_EQ(Ejecutar(kAdmin, "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_VTP_ID, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                               "VALUES (7, 1, 1, 4, ?, 50)", {QDate(2026, 3, 2)}),
              QString());
    ASSERT_EQ(Ejecutar(kAdmin, "INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, "
                               "VPR_PVP, VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, VPR_VENTA) "
                               "VALUES (71, 1, 7, 'Estuche', 1, 50, 21, 50, 41.32, 1)"),
              QString());
    ASSERT_TRUE(AbrirConexion(kA, puesto_, &error)) << error.toStdString();
  }
  void TearDown() override {
    for (const QString& n : QSqlDatabase::connectionNames()) {
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  static QSqlDatabase Bd(const QString& n) { return QSqlDatabase::database(n, false); }
  static QString Ejecutar(const QString& conexion, const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(Bd(conexion));
    if (!q.prepare(sql)) return q.lastError().text();
    for (const QVariant& x : v) q.addBindValue(x);
    return q.exec() ? QString() : q.lastError().text();
  }
  // The list's F4 as the program runs it; the server's text on failure.
  static QString Anular(const QString& conexion) {
    QSqlQuery q(Bd(conexion));
    if (!q.exec(QStringLiteral("SELECT VTA_ID_ABONO FROM VTA_Anular(7, 1, 9001)")) || !q.next())
      return q.lastError().text().isEmpty() ? QStringLiteral("no row") : q.lastError().text();
    return QString();
  }
  QString Valor(const char* sql) {
    Bd(kAdmin).transaction();  // a fresh snapshot
    QSqlQuery q(Bd(kAdmin));
    q.exec(QString::fromLatin1(sql));
    const QString v = q.next() ? q.value(0).toString() : QStringLiteral("?");
    q.finish();
    Bd(kAdmin).commit();
    return v;
  }

  TServidorFirebird servidor_;
  QTemporaryDir carpeta_;
  TParametrosConexion puesto_;
};

TEST_F(VentasAnularConcurrencia, TheSecondCancellationWaitsOnTheSaleAndIsRefused) {
  QString errorB;
  // B's cancellation waits on A's lock of the sale: it opens a connection of its own thread
  // with what a workstation connects with, so it names no connection here.
  ASSERT_NO_FATAL_FAILURE(
      GuardarEnDosPuestos(kA, QString(), puesto_, TOrdenDosPuestos::EsperaAlPrimero, Anular, Anular, &errorB));
  EXPECT_FALSE(errorB.isEmpty()) << "the sale was cancelled twice";
  EXPECT_TRUE(errorB.contains("update conflicts", Qt::CaseInsensitive) || errorB.contains("deadlock", Qt::CaseInsensitive) ||
              errorB.contains("anulada", Qt::CaseInsensitive))
      << errorB.toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_VTP_ID = 7"), "1");
  EXPECT_EQ(Valor("SELECT CAST(SUM(VTA_IMPORTE_TOTAL) AS VARCHAR(20)) FROM VT_VENTAS"), "0.00");
  // Once committed, a third attempt is refused by the mark.
  EXPECT_TRUE(Anular(kA).contains("VTA_YA_ANULADA")) << Anular(kA).toStdString();
}

}  // namespace
