// Workstations invoicing sales of one series at the same moment through the invoicing service,
// on a real server on loopback, each connected as the program does (the application account
// under its role) on a connection of its own: each waits its turn on the series' counter, so
// every sale is invoiced, none is refused, and the numbers run 1..N with no gap or repeat.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "dataset/DataSetTypes.h"
#include "frame/data/Conexion.h"
#include "sales/core/Facturacion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// Two threads play the workstations, each invoicing this many sales, so a full run leaves 2 × 40 =
// 80 invoices in one series. The fixture creates the database on a server, keeps an "admin"
// connection for preparing and checking data, and stores in `puesto_` the parameters the threads
// connect with. The test enters the sales, lets both threads invoice them at once, joins them, and
// only then reads the totals through "admin".
constexpr int kVentasPorPuesto = 40;

class NumeracionPuestos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    // This call also fills `puesto_`, so it has to succeed before a thread can connect; an empty
    // file name means failure, with the reason in `error`.
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, QStringLiteral("admin"), &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
    // Prefix 'C-' and five digits make the last of 80 numbers C-00080, which the test expects
    // further down.
    Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
             "VALUES (1, 1, 1, 'C-', 5)");
    Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 1, CFG_FSE_ID_ABONOS = 1, CFG_FSE_ID_VENTAS_DIRECTAS = 1");
  }
  void TearDown() override {
    // The connections go before the members are destroyed, so while the server object still
    // exists. The temporary handle that closes each one is gone by the time the name is removed,
    // as Qt requires; the list of names is a copy, so removing does not upset the loop.
    for (const QString& n : QSqlDatabase::connectionNames()) {
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  // Values bind by position. A failed ASSERT leaves just this helper: the test is marked as
  // failed, but its caller carries on.
  void Ejecutar(const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin"), false));
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& x : v) q.addBindValue(x);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  QVariant Valor(const QString& sql) {
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
    db.transaction();  // a fresh snapshot
    QSqlQuery q(db);
    const QVariant v = q.exec(sql) && q.next() ? q.value(0) : QVariant();
    // Ends the read before the commit. A failed or empty query gives a null value, which toInt()
    // turns into 0.
    q.finish();
    db.commit();
    return v;
  }

  TServidorFirebird servidor_;
  QTemporaryDir carpeta_;
  TParametrosConexion puesto_;
};

TEST_F(NumeracionPuestos, TwoWorkstationsInvoicingAtOnceGetConsecutiveNumbersAndNoRefusal) {
  constexpr int kPuestos = 2;
  for (int p = 0; p < kPuestos; ++p)
    for (int i = 0; i < kVentasPorPuesto; ++i) {
      // Gives 1000..1039 and 2000..2039, two ranges that do not meet. The threads rebuild the ids
      // with the same formula, so both places must change together.
      const qint64 id = (p + 1) * 1000 + i;
      Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) VALUES (?, 1, 1, ?, 10)",
               {id, QDate(2026, 3, 2)});
      Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
               "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, 'Linea', 1, 10, 0, 10, 10)",
               {id, id});
    }

  // Serves as the starting gate: each thread adds itself and spins until the count reaches
  // `kPuestos`.
  std::atomic<int> listos{0};
  std::mutex mutex;
  // Written by both threads, hence the mutex; the main thread reads it after the join, without
  // locking.
  QStringList errores;
  std::vector<std::thread> puestos;
  for (int p = 0; p < kPuestos; ++p)
    puestos.emplace_back([&, p] {
      // Qt allows a connection to be used only in the thread that created it, so each thread opens
      // one under its own name.
      const QString nombre = QStringLiteral("puesto%1").arg(p);
      QString error;
      if (!AbrirConexion(nombre, puesto_, &error)) {
        std::lock_guard<std::mutex> l(mutex);
        errores << error;
        // A thread that cannot connect still counts itself, or the other would wait at the gate
        // for ever.
        ++listos;
        QSqlDatabase::removeDatabase(nombre);
        return;
      }
      // Both start together, as two counters pressing F9 at the same moment.
      ++listos;
      while (listos < kPuestos) std::this_thread::yield();
      const Ventas::TFacturacion servicio(nombre);
      for (int i = 0; i < kVentasPorPuesto; ++i) {
        try {
          servicio.FacturarVenta((p + 1) * 1000 + i, {});
        } catch (const EDatabaseError& e) {
          std::lock_guard<std::mutex> l(mutex);
          errores << e.Mensaje();
        }
      }
      QSqlDatabase::database(nombre, false).close();
      QSqlDatabase::removeDatabase(nombre);  // in the thread that owns it
    });
  for (std::thread& t : puestos) t.join();

  EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('|')).toStdString();
  const int n = kPuestos * kVentasPorPuesto;
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_NUMERO_CONTADOR > 0").toInt(), n);
  EXPECT_EQ(Valor("SELECT COUNT(DISTINCT FAC_NUMERO_CONTADOR) FROM VT_FACTURA").toInt(), n) << "no number twice";
  // Together with 80 distinct numbers, a range of exactly 1-80 leaves no room for a gap.
  EXPECT_EQ(Valor("SELECT MIN(FAC_NUMERO_CONTADOR) || '-' || MAX(FAC_NUMERO_CONTADOR) FROM VT_FACTURA").toString(),
            QStringLiteral("1-%1").arg(n))
      << "no gap";
  // The maximum is taken over text, which follows numeric order here because the digits are padded
  // with zeros.
  EXPECT_EQ(Valor("SELECT MAX(FAC_NUMERO) FROM VT_FACTURA").toString(), QStringLiteral("C-%1").arg(n, 5, 10, QLatin1Char('0')));
  EXPECT_EQ(Valor("SELECT FCO_CONTADOR FROM VT_FAC_CONTADORES WHERE FCO_FSE_ID = 1").toInt(), n);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_FAC_NUMERO IS NULL").toInt(), 0) << "every sale invoiced";
}

}  // namespace
