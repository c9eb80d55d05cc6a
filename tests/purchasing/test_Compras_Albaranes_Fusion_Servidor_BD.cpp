// Two workstations on a real server on loopback, each connected as the program does, merging the
// same pairs of delivery notes crosswise at the same moment (one X into Y, the other Y into X):
// every pair ends as one note holding every line and entry of both, and a merge that loses says
// so with the merge's own words, never the server's lock error.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/data/Conexion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/ServidorFirebird.h"

namespace {

constexpr int kPares = 20;
constexpr qint64 kSur = 900;

// Fixture on a running server, with one connection named admin for preparing and checking data.
// The two merging threads open their own connections from puesto_.
class FusionPuestos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta_.isValid());
    QString error;
    // Prepares the database, opens admin and fills puesto_ with the parameters the threads use
    // later. An empty file name means failure, explained in error.
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, QStringLiteral("admin"), &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
             "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL')", {kSur});
    const qint64 optica = Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Pair i: X = 10000 + 10 i with two lines, Y = X + 1 with one.
    for (int i = 0; i < kPares; ++i) {
      const qint64 x = X(i), y = x + 1;
      for (qint64 n : {x, y})
        Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                 "VALUES (?, ?, ?, 2, CURRENT_DATE, ?)", {n, optica, kSur, QString::number(n)});
      for (const auto& [linea, nota, uds] : {std::tuple{x * 10 + 1, x, 1}, {x * 10 + 2, x, 2}, {y * 10 + 1, y, 4}}) {
        Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_NOMBRE, ALI_UNIDADES) VALUES (?, ?, 'Linea', ?)",
                 {linea, nota, uds});
        Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                 {linea, optica, nota, linea, uds});
      }
    }
  }
  // Connections are closed before the server member is destroyed. The handle used for closing is a
  // temporary that ends with its statement, because removeDatabase expects no handle to be left in
  // use.
  void TearDown() override {
    for (const QString& n : QSqlDatabase::connectionNames()) {
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
  }
  static qint64 X(int i) { return 10000 + 10 * i; }
  void Ejecutar(const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin"), false));
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& x : v) q.addBindValue(x);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  // Reads in a transaction of its own, so it sees what the threads have committed. The query is
  // finished before the commit. A failure or an empty result gives an invalid variant, which
  // converts to 0.
  QVariant Valor(const QString& sql, const QVariantList& v = {}) {
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
    db.transaction();  // a fresh snapshot
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& x : v) q.addBindValue(x);
    const QVariant r = q.exec() && q.next() ? q.value(0) : QVariant();
    q.finish();
    db.commit();
    return r;
  }

  TServidorFirebird servidor_;
  QTemporaryDir carpeta_;
  TParametrosConexion puesto_;
};

TEST_F(FusionPuestos, DosPuestosQueFusionanCruzadosALaVezDejanCadaParEnUnAlbaranConTodo) {
  // Starting gate: each thread adds one when its connection attempt ends and waits for the count
  // to reach 2, so neither gets through pairs before the other is connected.
  std::atomic<int> listos{0};
  // Guards otrosErrores and hechas while the threads run.
  std::mutex mutex;
  QStringList otrosErrores;
  std::vector<int> hechas(kPares, 0);
  std::vector<std::thread> puestos;
  for (int p = 0; p < 2; ++p)
    puestos.emplace_back([&, p] {
      // Qt allows a connection to be used only in the thread that created it, so each thread opens
      // one under its own name.
      const QString nombre = QStringLiteral("puesto%1").arg(p);
      QString error;
      const bool abierta = AbrirConexion(nombre, puesto_, &error);
      // Counted even when opening failed; otherwise the other thread would wait for ever.
      ++listos;
      if (abierta) {
        while (listos < 2) std::this_thread::yield();
        QSqlDatabase db = QSqlDatabase::database(nombre, false);
        for (int i = 0; i < kPares; ++i) {
          const qint64 x = X(i), y = x + 1;
          db.transaction();
          QSqlQuery q(db);
          q.prepare(QStringLiteral("EXECUTE PROCEDURE ALB_Fusionar(?, ?)"));
          q.addBindValue(p == 0 ? x : y);
          q.addBindValue(p == 0 ? y : x);
          const bool ok = q.exec();
          const QString texto = q.lastError().databaseText();
          q.finish();
          // Taken after the merge has run, so the two merges can still collide in the server; only
          // the commit or rollback and the notes of the result go one at a time.
          std::lock_guard<std::mutex> l(mutex);
          // A commit is tried only after a successful merge. If the commit itself fails, texto
          // names neither expected exception, so it is reported as another error.
          if (ok && db.commit()) {
            ++hechas[size_t(i)];
          } else {
            db.rollback();
            // Losing the race is said with the merge's own words.
            if (!texto.contains(QLatin1String("ALB_FUSION_OCUPADA")) && !texto.contains(QLatin1String("ALB_FUSION_INVALIDA")))
              otrosErrores << texto;
          }
        }
        db.close();
      } else {
        std::lock_guard<std::mutex> l(mutex);
        otrosErrores << error;
      }
      // The handle and the queries lived in the inner blocks and are gone by now, as
      // removeDatabase needs.
      QSqlDatabase::removeDatabase(nombre);  // in the thread that owns it
    });
  // After both joins the results are read without the mutex.
  for (std::thread& t : puestos) t.join();

  EXPECT_TRUE(otrosErrores.isEmpty()) << otrosErrores.join(QLatin1Char('|')).toStdString();
  for (int i = 0; i < kPares; ++i) {
    SCOPED_TRACE(i);
    const qint64 x = X(i), y = x + 1;
    // Exactly one success per pair: 0 would mean both gave way to each other, and 2 that both
    // reported a merge.
    EXPECT_EQ(hechas[size_t(i)], 1);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_ALBARANES WHERE ALB_ID IN (?, ?)", {x, y}).toInt(), 1);
    // Either note may be the survivor, depending on which thread won, so its key is looked up
    // before counting.
    const qint64 queda = Valor("SELECT ALB_ID FROM CO_ALBARANES WHERE ALB_ID IN (?, ?)", {x, y}).toLongLong();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = ?", {queda}).toInt(), 3);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = ?", {queda}).toInt(), 3);
    EXPECT_EQ(Valor("SELECT ALB_TOTAL_UNIDADES FROM CO_ALBARANES WHERE ALB_ID = ?", {queda}).toInt(), 7);
  }
}

}  // namespace
