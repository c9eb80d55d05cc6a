// Two workstations cancelling one sale at once through a real server on loopback, each
// connected as the program does: whatever the interleaving, the sale gets one credit sale and
// one cash refund, and the second workstation is refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "frame/data/Conexion.h"
#include "sales/core/Anulacion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// Each name is a separate Qt connection, so a separate session on the server with its own
// transactions. The admin one prepares the data and reads the outcome.
const QString kA = QStringLiteral("puestoA"), kB = QStringLiteral("puestoB"), kAdmin = QStringLiteral("admin");

// Holds one stored sale, 7, with a single line of 100 paid in full into account 11, and one
// cancellation request that both workstations send unchanged, so only timing decides who is
// refused.
class AnulacionPuestos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    for (const char* sql :
         {"INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, 1, 1, 'Caja')",
          "INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_IMPORTE_BASE) "
          "VALUES (7, 1, 4, 1, CURRENT_DATE, 100, 82.64)",
          "INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
          "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (71, 1, 7, 'Estuche', 1, 100, 21, 100, 82.64)",
          "INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
          "VALUES (1, 1, 7, 11, 1, CURRENT_DATE, 100)"})
      ASSERT_EQ(Ejecutar(kAdmin, sql), QString()) << sql;
    ASSERT_TRUE(AbrirConexion(kA, puesto_, &error)) << error.toStdString();
    ASSERT_TRUE(AbrirConexion(kB, puesto_, &error)) << error.toStdString();
    anulacion_.venta = 7;
    anulacion_.optica = 1;
    anulacion_.empleado = 1;
    anulacion_.lineas = {71};
    Ventas::TDatosAnulacion d;
    d.pagado = Money(100);
    d.lineas = {{Money(100), true}};
    anulacion_.importes = Ventas::CalcularAnulacion(d);
  }
  void TearDown() override {
    for (const QString& n : QSqlDatabase::connectionNames()) {
      // The temporary handle dies with this statement, so no handle made here is still in use when
      // the connection is removed.
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  static QString Ejecutar(const QString& conexion, const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(conexion, false));
    return q.exec(sql) ? QString() : q.lastError().text();
  }
  // The server's text of a failed cancellation, empty when it went through.
  QString Anular(const QString& conexion) {
    try {
      Ventas::ConfirmarAnulacion(conexion, anulacion_);
      return {};
    } catch (const EDatabaseError& e) {
      return e.Mensaje();
    }
  }
  // Reads one value as text. A failed query or an empty result gives an empty string, which fails
  // the comparisons made with it.
  QString Valor(const QString& sql) {
    QSqlDatabase c = QSqlDatabase::database(kAdmin, false);
    c.transaction();  // a fresh snapshot
    QString v;
    {
      // The inner block destroys the query, and its open cursor, before the commit.
      QSqlQuery q(c);
      if (q.exec(sql) && q.next()) v = q.value(0).toString();
    }
    c.commit();
    return v;
  }

  TServidorFirebird servidor_;
  QTemporaryDir carpeta_;
  TParametrosConexion puesto_;
  Ventas::TAnulacion anulacion_;
};

TEST_F(AnulacionPuestos, TheSecondWorkstationIsRefusedWhateverTheOrder) {
  enum class Orden { DespuesDelCommit, EsperandoAlOtro };
  // Both orders use the same stored sale, so each pass first undoes what the previous one wrote.
  for (Orden orden : {Orden::DespuesDelCommit, Orden::EsperandoAlOtro}) {
    SCOPED_TRACE(static_cast<int>(orden));
    // Back to a sale not cancelled.
    for (const char* sql : {"UPDATE VT_VENTAS SET VTA_ABONO_VTA_ID = NULL, VTA_ANULADA = 0 WHERE ID = 7",
                            "DELETE FROM VT_PAGOS WHERE ID <> 1", "DELETE FROM VT_VENTAS WHERE ID <> 7",
                            "UPDATE VT_PRODUCTOS SET VPR_DEVUELTO = 0"})
      ASSERT_EQ(Ejecutar(kAdmin, sql), QString()) << sql;
    QString errorB;
    if (orden == Orden::DespuesDelCommit) {
      ASSERT_EQ(Anular(kA), QString());
      errorB = Anular(kB);
      EXPECT_TRUE(errorB.contains(QString::fromUtf8("ya está Anulada"))) << errorB.toStdString();
    } else {
      {
        // This outer transaction keeps A's writes pending after Anular returns; they become
        // visible to others at the Commit below.
        TTransaccion t(kA);  // A's cancellation written, not committed yet
        ASSERT_EQ(Anular(kA), QString());
        // B's waits on A's hold of the sale: on a connection of its own thread.
        std::thread otro([&] {
          // Qt allows a connection to be used only in the thread that created it, so this one is
          // opened, used and removed inside the lambda.
          const QString nombre = QStringLiteral("puestoC");
          QString error;
          if (!AbrirConexion(nombre, puesto_, &error)) {
            errorB = QStringLiteral("no connection: ") + error;
            return;
          }
          errorB = Anular(nombre);
          QSqlDatabase::database(nombre, false).close();
          QSqlDatabase::removeDatabase(nombre);
        });
        // Gives the other thread time to connect and reach the held sale. It is no guarantee: a
        // slow thread may arrive after the commit, so the check below also accepts the
        // already-cancelled message.
        QThread::msleep(500);
        // Commit comes before join because the other thread may be waiting for this transaction to
        // end.
        t.Commit();
        // errorB is written by the other thread and may be read only after this join.
        otro.join();
      }
      EXPECT_TRUE(errorB.contains("update conflicts", Qt::CaseInsensitive) ||
                  errorB.contains("deadlock", Qt::CaseInsensitive) || errorB.contains(QString::fromUtf8("ya está Anulada")))
          << errorB.toStdString();
    }
    EXPECT_FALSE(errorB.isEmpty()) << "cancelled twice";
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_ANULA_VTA_ID = 7"), "1");
    // The payment of 100 and one refund of −100 add up to 0.00; a second refund would leave
    // −100.00.
    EXPECT_EQ(Valor("SELECT CAST(SUM(VPA_IMPORTE) AS VARCHAR(20)) FROM VT_PAGOS WHERE VPA_CUE_ID = 11"), "0.00");
  }
}

}  // namespace
