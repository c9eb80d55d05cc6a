// The invoicing service with no window: inside a transaction the caller opened it joins it (a
// rollback takes the invoice back); on its own it commits, and runs again while another
// workstation holds the series; what the database refuses reaches the caller in Spanish.
#include <QSqlError>
#include <QThread>
#include <atomic>
#include <thread>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "sales/core/Facturacion.h"
#include "tests/sales/core/VentaPrueba.h"

namespace {

class ServicioFacturacion : public TVentaPrueba {
 protected:
  Ventas::TFacturacion Servicio() const { return Ventas::TFacturacion(QString::fromLatin1(TdmData::NombreConexion)); }
  int Facturas() { return Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(); }
};

TEST_F(ServicioFacturacion, InsideTheCallersTransactionItJoinsAndARollbackTakesTheInvoiceBack) {
  VentaGuardada(101, {{1, "150", "0", "21"}, {1, "81", "0", "10"}}, "10");
  {
    TTransaccion t(QString::fromLatin1(TdmData::NombreConexion));
    EXPECT_GT(Servicio().FacturarVenta(101, {}), 0);
    t.Rollback();
  }
  EXPECT_EQ(Facturas(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FAC_CONTADORES WHERE FCO_CONTADOR > 0").toInt(), 0) << "the number given back";
  {
    TTransaccion t(QString::fromLatin1(TdmData::NombreConexion));
    const qint64 f = Servicio().FacturarVenta(101, {});
    t.Commit();
    EXPECT_EQ(Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = ?", {f}).toString(), "F-001");
  }
  // Nothing left to invoice: the server's refusal, in Spanish, and no invoice.
  try {
    Servicio().FacturarVenta(101, {});
    ADD_FAILURE() << "invoiced twice";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Mensaje().contains(QString::fromUtf8("La Venta no tiene líneas pendientes de facturar."))) << e.what();
  }
  EXPECT_EQ(Facturas(), 1);
}

// Another workstation numbers in the same series and holds it for a moment: the sale's invoice
// waits, is told the series was taken, and runs again to take the next number.
TEST_F(ServicioFacturacion, OnItsOwnItRunsAgainWhileAnotherWorkstationHoldsTheSeries) {
  VentaGuardada(101, {{1, "150", "0", "21"}}, "0");
  VentaGuardada(102, {{1, "81", "0", "10"}}, "0");
  std::atomic<int> paso{0};
  QString error;
  const QString origen = s.bd.NombreConexion();
  std::thread otro([&] {
    {
      QSqlDatabase db = QSqlDatabase::cloneDatabase(origen, QStringLiteral("otro_puesto"));
      if (!db.open() || !db.transaction()) {
        error = db.lastError().text();
      } else {
        QSqlQuery q(db);
        if (!q.exec("SELECT FAC_ID FROM \"VTA_Facturar\"(101, NULL, NULL)") || !q.next()) error = q.lastError().text();
        q.finish();
        paso = 1;
        QThread::msleep(700);
        if (!db.commit()) error = db.lastError().text();
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("otro_puesto"));
    paso = 2;
  });
  while (paso.load() == 0) QThread::msleep(10);
  qint64 factura = 0;
  EXPECT_NO_THROW(factura = Servicio().FacturarVenta(102, {}));
  otro.join();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(), "F-002");
  EXPECT_EQ(Facturas(), 2);
}

}  // namespace
