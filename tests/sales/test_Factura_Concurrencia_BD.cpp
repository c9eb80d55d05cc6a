// Several workstations numbering invoices of one series at once through a real server on
// loopback: each thread its own connection, mixing FAC_AsignarNumero and "VTA_Facturar",
// some transactions rolled back and one connection dropped while it holds the series. Each
// workstation connects as the program does (the application account under its role). The
// numbers come out 1 to N with no gap and no repeat, and dates never go down as numbers go up.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/data/Conexion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/ServidorFirebird.h"

namespace {

constexpr int kPuestos = 6;
constexpr int kPorPuesto = 12;    // numbered invoices each workstation commits
constexpr int kIntentos = 400;    // bounded retries of one numbering

class FacturaConcurrencia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    // The administrator fills the series and documents; the workstations number as the program does.
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, QStringLiteral("admin"), &parametros_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
  }
  void TearDown() override {
    for (const QString& n : QSqlDatabase::connectionNames()) {
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  QSqlDatabase Admin() { return QSqlDatabase::database(QStringLiteral("admin"), false); }
  void Ejecutar(const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(Admin());
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& x : v) q.addBindValue(x);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }

  TServidorFirebird servidor_;
  QTemporaryDir carpeta_;
  TParametrosConexion parametros_;
};

// One numbering in its own transaction, run again while the series is taken by another
// workstation. Returns an empty text or the failure.
QString NumerarConReintentos(QSqlDatabase db, const QString& sql, qint64 clave, bool deshacer, int* reintentos) {
  for (int intento = 0; intento < kIntentos; ++intento) {
    if (!db.transaction()) return db.lastError().text();
    QString error;
    {
      QSqlQuery q(db);
      q.prepare(sql);
      q.addBindValue(clave);
      if (!q.exec() || (!q.next() && q.lastError().isValid())) error = q.lastError().text();
    }
    if (error.isEmpty() && !deshacer && db.commit()) return {};
    if (error.isEmpty() && deshacer) {
      db.rollback();
      return {};
    }
    if (error.isEmpty()) error = db.lastError().text();
    db.rollback();
    if (!error.contains(QLatin1String("FAC_NUMERACION_OCUPADA"))) return error;
    ++*reintentos;
    QThread::usleep(200 + QRandomGenerator::global()->bounded(2000));
  }
  return QStringLiteral("series still taken after the retries");
}

TEST_F(FacturaConcurrencia, ManyWorkstationsNumberOneSeriesWithoutGapOrRepeat) {
  Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
  Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
           "VALUES (1, 1, 1, 'C-', 5)");
  Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 1, CFG_FSE_ID_ABONOS = 1, CFG_FSE_ID_VENTAS_DIRECTAS = 1");
  // Each workstation's work, half invoices waiting for a number and half sales to invoice,
  // dated at random within two months so that dates must be moved forward.
  auto fecha = [](int i) { return QDateTime(QDate(2026, 3, 1).addDays((i * 37) % 60), QTime(0, 0)); };
  for (int p = 0; p < kPuestos; ++p)
    for (int i = 0; i < kPorPuesto; ++i) {
      const qint64 clave = (p + 1) * 1000 + i;
      if (i % 2 == 0) {
        Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_IMPORTE_TOTAL) "
                 "VALUES (?, 1, ?, 1, 10)", {clave, fecha(clave)});
      } else {
        Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) VALUES (?, 1, 1, ?, 10)",
                 {clave, fecha(clave).date()});
        Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_PVP, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) "
                 "VALUES (?, ?, 'Linea', 10, 10, 10)", {clave, clave});
      }
    }
  Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID) VALUES (99, 1, ?, 1)",
           {fecha(0)});

  // A workstation takes the series and then loses its connection while the others wait.
  QString error;
  ASSERT_TRUE(AbrirConexion(QStringLiteral("caida"), parametros_, &error)) << error.toStdString();
  QSqlDatabase caida = QSqlDatabase::database(QStringLiteral("caida"), false);
  qint64 idCaida = 0;
  {
    QSqlQuery q(caida);
    ASSERT_TRUE(q.exec("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") && q.next());
    idCaida = q.value(0).toLongLong();
  }
  ASSERT_TRUE(caida.transaction());
  {
    QSqlQuery q(caida);
    ASSERT_TRUE(q.exec("SELECT CONTADOR FROM FAC_AsignarNumero(99)") && q.next()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toInt(), 1);
  }

  std::atomic<int> reintentos{0};
  std::mutex mutex;
  std::vector<QString> errores;
  QElapsedTimer reloj;
  reloj.start();
  std::vector<std::thread> puestos;
  for (int p = 0; p < kPuestos; ++p)
    puestos.emplace_back([&, p] {
      const QString nombre = QStringLiteral("puesto_%1").arg(p);
      QString e;
      if (!AbrirConexion(nombre, parametros_, &e)) {
        std::lock_guard<std::mutex> l(mutex);
        errores.push_back(e);
        return;
      }
      {
        QSqlDatabase db = QSqlDatabase::database(nombre, false);
        int r = 0;
        for (int i = 0; i < kPorPuesto && e.isEmpty(); ++i) {
          const qint64 clave = (p + 1) * 1000 + i;
          const QString sql = i % 2 == 0 ? QStringLiteral("SELECT CONTADOR FROM FAC_AsignarNumero(?)")
                                         : QStringLiteral("SELECT FAC_ID FROM \"VTA_Facturar\"(?, NULL, NULL)");
          // Every third one is first rolled back: its number must come back.
          if (i % 3 == 0) e = NumerarConReintentos(db, sql, clave, true, &r);
          if (e.isEmpty()) e = NumerarConReintentos(db, sql, clave, false, &r);
        }
        reintentos += r;
        db.close();
        if (!e.isEmpty()) {
          std::lock_guard<std::mutex> l(mutex);
          errores.push_back(e);
        }
      }
      QSqlDatabase::removeDatabase(nombre);
    });
  QThread::msleep(300);
  Ejecutar("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {idCaida});
  for (std::thread& t : puestos) t.join();
  caida.close();
  for (const QString& e : errores) ADD_FAILURE() << e.toStdString();
  EXPECT_LT(reloj.elapsed(), 120000);

  // 1 to N, each once, dates never going down.
  const int n = kPuestos * kPorPuesto;
  QSqlQuery q(Admin());
  ASSERT_TRUE(q.exec("SELECT FAC_NUMERO_CONTADOR, FAC_NUMERO, FAC_FECHA FROM VT_FACTURA "
                     "WHERE FAC_NUMERO_CONTADOR IS NOT NULL ORDER BY FAC_NUMERO_CONTADOR"));
  int esperado = 1;
  QDateTime anterior;
  while (q.next()) {
    EXPECT_EQ(q.value(0).toInt(), esperado);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("C-%1").arg(esperado, 5, 10, QLatin1Char('0')));
    const QDateTime f = q.value(2).toDateTime();
    if (anterior.isValid()) {
      EXPECT_GE(f, anterior) << "number " << esperado;
    }
    anterior = f;
    ++esperado;
  }
  EXPECT_EQ(esperado - 1, n);
  QSqlQuery c(Admin());
  ASSERT_TRUE(c.exec("SELECT FCO_CONTADOR FROM VT_FAC_CONTADORES WHERE FCO_FSE_ID = 1") && c.next());
  EXPECT_EQ(c.value(0).toInt(), n);
  // The dropped workstation's invoice is still waiting for its number.
  QSqlQuery v(Admin());
  ASSERT_TRUE(v.exec("SELECT FAC_NUMERO_CONTADOR FROM VT_FACTURA WHERE FAC_ID = 99") && v.next());
  EXPECT_TRUE(v.value(0).isNull());
  RecordProperty("retries", reintentos.load());
  std::printf("numbered %d invoices from %d workstations with %d retries in %lld ms\n", n, kPuestos,
              reintentos.load(), static_cast<long long>(reloj.elapsed()));
}

// The second workstation waits while the first holds the series; once the first commits it
// is told the series was taken (nothing written), and its next try gets the next number.
TEST_F(FacturaConcurrencia, AWaitingWorkstationIsToldAndItsRetryTakesTheNextNumber) {
  Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA) VALUES (1, '')");
  Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION) VALUES (1, 1, 1, 'C-')");
  for (int id : {1, 2})
    Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID) VALUES (?, 1, ?, 1)",
             {id, QDateTime(QDate(2026, 3, 1), QTime(0, 0))});
  QString error;
  ASSERT_TRUE(AbrirConexion(QStringLiteral("primero"), parametros_, &error)) << error.toStdString();
  QSqlDatabase primero = QSqlDatabase::database(QStringLiteral("primero"), false);
  ASSERT_TRUE(primero.transaction());
  {
    QSqlQuery q(primero);
    ASSERT_TRUE(q.exec("SELECT CONTADOR FROM FAC_AsignarNumero(1)") && q.next()) << q.lastError().text().toStdString();
  }
  std::atomic<bool> terminado{false};
  QString mensaje, reintento;
  std::thread segundo([&] {
    QString e;
    if (!AbrirConexion(QStringLiteral("segundo"), parametros_, &e)) {
      mensaje = e;
      terminado = true;
      return;
    }
    {
      QSqlDatabase db = QSqlDatabase::database(QStringLiteral("segundo"), false);
      db.transaction();
      {
        QSqlQuery q(db);
        if (!q.exec("SELECT CONTADOR FROM FAC_AsignarNumero(2)") || !q.next()) mensaje = q.lastError().text();
      }
      db.rollback();
      terminado = true;
      int r = 0;
      reintento = NumerarConReintentos(db, QStringLiteral("SELECT CONTADOR FROM FAC_AsignarNumero(?)"), 2, false, &r);
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("segundo"));
  });
  QThread::msleep(500);
  EXPECT_FALSE(terminado.load());  // still waiting for the first
  ASSERT_TRUE(primero.commit());
  segundo.join();
  EXPECT_TRUE(mensaje.contains(QLatin1String("FAC_NUMERACION_OCUPADA"))) << mensaje.toStdString();
  EXPECT_EQ(reintento.toStdString(), "");
  QSqlQuery q(Admin());
  ASSERT_TRUE(q.exec("SELECT FAC_ID, FAC_NUMERO FROM VT_FACTURA ORDER BY FAC_ID"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(1).toString(), "C-1");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(1).toString(), "C-2");
}

}  // namespace
