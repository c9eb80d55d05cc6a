/*
 * Makes two database transactions meet in a chosen order and checks what the second one comes to.
 * For merges, the second side is a thread with its own connection that waits on promises: one lets
 * it begin, one reports that it has begun, and one lets it merge. For saves, a thread is used only
 * when the second must block on the first; otherwise both run in turn on the calling thread. The
 * remaining functions run these meetings over tables of cases, resetting the rows before each case
 * and checking the data afterwards.
 */
#include "tests/support/DosPuestos.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <chrono>

#include "tests/support/BaseDatosPrueba.h"

TOtroPuestoFusion::TOtroPuestoFusion(const QString& conexionOrigen, const QString& procedimiento, qint64 origen,
                                     qint64 destino) {
  hilo_ = std::thread([=, this] {
    // The name is fixed, so only one such object may be alive at a time.
    const QString nombre = QStringLiteral("otro_puesto");
    {
      // Cloning by connection name is the form Qt allows from another thread; the clone then
      // belongs to this thread, as Qt requires of a connection in use.
      QSqlDatabase db = QSqlDatabase::cloneDatabase(conexionOrigen, nombre);
      bool ok = db.open();
      empezar_.get_future().wait();
      ok = ok && db.transaction();
      // Signalled even when opening or beginning failed, as Empezar would otherwise wait forever.
      // The failure shows up later through hecha_.
      empezado_.set_value();
      fusionar_.get_future().wait();
      if (ok) {
        QSqlQuery q(db);
        ok = q.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(procedimiento));
        q.addBindValue(origen);
        q.addBindValue(destino);
        ok = ok && q.exec();
        if (!ok) {
          errorServidor_ = q.lastError().databaseText();
          errorDriver_ = q.lastError().driverText();
        }
        // The statement is released before the transaction ends, and the block closes before
        // removeDatabase, which needs every handle and query gone.
        q.finish();
        ok = ok ? db.commit() : (db.rollback(), false);
      } else {
        errorServidor_ = db.lastError().text();
      }
      hecha_ = ok;
      db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
  });
}

void TOtroPuestoFusion::Empezar() {
  // A promise can be fulfilled only once and its future taken only once, so the flag turns
  // repeated calls into no-ops.
  if (empezadoYa_) return;
  empezadoYa_ = true;
  empezar_.set_value();
  empezado_.get_future().wait();
}

void TOtroPuestoFusion::Fusionar() {
  if (!lanzado_) fusionar_.set_value();
  lanzado_ = true;
}

// Supplies whichever signals are still due, since the thread would otherwise never finish and the
// join would hang. The result and error fields are plain members written by the thread, so they
// may be read only after this join.
void TOtroPuestoFusion::Terminar() {
  Empezar();
  Fusionar();
  if (hilo_.joinable()) hilo_.join();
}

void FusionarEnDosPuestos(QSqlDatabase db, const QString& procedimiento, TFusionDosPuestos a, TFusionDosPuestos b,
                          TOrdenDosPuestos orden, TFusionesDosPuestos* resultado) {
  *resultado = {};
  TOtroPuestoFusion otro(db.connectionName(), procedimiento, b.origen, b.destino);
  // With DespuesDelPrimero neither signal is sent until Terminar, after the first has committed.
  if (orden == TOrdenDosPuestos::EmpiezaAntesDelPrimero) otro.Empezar();
  ASSERT_TRUE(db.transaction()) << db.lastError().text().toStdString();
  {
    // The block destroys the query before the transaction is committed or rolled back.
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(procedimiento)))
        << q.lastError().text().toStdString();
    q.addBindValue(a.origen);
    q.addBindValue(a.destino);
    resultado->primera = q.exec();
    if (!resultado->primera) resultado->errorPrimera = q.lastError().databaseText();
  }
  if (orden == TOrdenDosPuestos::EsperaAlPrimero) {
    // The first has already written here but still holds its locks. Fusionar returns at once, so
    // the pause gives the other thread time to run into them before the commit releases them.
    otro.Empezar();
    otro.Fusionar();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it waits on the first's lock
  }
  ASSERT_TRUE(resultado->primera ? db.commit() : db.rollback()) << db.lastError().text().toStdString();
  otro.Terminar();
  resultado->segunda = otro.Hecha();
  resultado->errorSegunda = otro.Error();
  resultado->errorServidorSegunda = otro.ErrorServidor();
}

void ComprobarSegundaFusion(const TFusionesDosPuestos& r, TSegundaFusion esperada) {
  // The two refusals are told apart by a fragment of their message, looked for in the server's and
  // driver's texts joined.
  switch (esperada) {
    case TSegundaFusion::Hecha:
      EXPECT_TRUE(r.segunda) << r.errorSegunda.toStdString();
      break;
    case TSegundaFusion::Ocupada:
      EXPECT_FALSE(r.segunda);
      EXPECT_TRUE(r.errorSegunda.contains("Otro puesto")) << r.errorSegunda.toStdString();
      break;
    case TSegundaFusion::Invalida:
      EXPECT_FALSE(r.segunda);
      EXPECT_TRUE(r.errorSegunda.contains("No se pueden fusionar")) << r.errorSegunda.toStdString();
      break;
  }
}

void ProbarFusionesEnDosPuestos(const TBaseDatosPrueba& bd, const TEntidadFusion& e, const std::vector<TCasoFusion>& casos,
                                const QList<qint64>& ids) {
  QStringList claves;
  for (qint64 id : ids) claves << QString::number(id);
  const QString enIds = claves.join(QStringLiteral(", "));
  for (const TCasoFusion& c : casos) {
    SCOPED_TRACE(std::string(e.tabla) + ": " + c.nombre);
    // Both resets run outside a transaction and so are committed at once, which lets the second
    // connection see them. Integer division finds each child's own row: children 31 and 32 both go
    // back to row 3.
    bd.Ejecutar(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE ID IN (%3)").arg(e.tabla, e.oculto, enIds));
    bd.Ejecutar(QStringLiteral("UPDATE %1 SET %2 = ID / 10").arg(e.hijos, e.columna));

    TFusionesDosPuestos r;
    ASSERT_NO_FATAL_FAILURE(FusionarEnDosPuestos(bd.Conexion(), e.procedimiento, {c.origenA, c.destinoA},
                                                 {c.origenB, c.destinoB}, c.orden, &r));
    EXPECT_TRUE(r.primera) << r.errorPrimera.toStdString();
    ComprobarSegundaFusion(r, c.segunda);
    // Each merge that went through hides one row: two successes expect 2, a refused second expects
    // 1.
    EXPECT_EQ(bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID IN (%2) AND %3 = 1").arg(e.tabla, enIds, e.oculto))
                  .toInt(),
              int(r.primera) + int(r.segunda));
    EXPECT_EQ(bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 H JOIN %2 P ON P.ID = H.%3 WHERE P.%4 = 1")
                           .arg(e.hijos, e.tabla, e.columna, e.oculto))
                  .toInt(),
              0);
  }
}

void GuardarEnDosPuestos(const QString& a, const QString& b, const TParametrosConexion& puesto, TOrdenDosPuestos orden,
                         const TGuardadoPuesto& guardarA, const TGuardadoPuesto& guardarB, QString* errorB) {
  errorB->clear();
  QSqlDatabase bdA = QSqlDatabase::database(a, false), bdB = QSqlDatabase::database(b, false);
  ASSERT_TRUE(bdA.transaction());
  switch (orden) {
    case TOrdenDosPuestos::DespuesDelPrimero:
      // An empty text means the save went through, so anything else stops the test before the
      // second one starts.
      ASSERT_EQ(guardarA(a), QString());
      ASSERT_TRUE(bdA.commit());
      ASSERT_TRUE(bdB.transaction());
      *errorB = guardarB(b);
      break;
    case TOrdenDosPuestos::EmpiezaAntesDelPrimero:
      // The second transaction opens before the first writes, so the two overlap even though its
      // save runs after the first's commit.
      ASSERT_TRUE(bdB.transaction());
      ASSERT_EQ(guardarA(a), QString());
      ASSERT_TRUE(bdA.commit());
      *errorB = guardarB(b);
      break;
    case TOrdenDosPuestos::EsperaAlPrimero: {
      ASSERT_EQ(guardarA(a), QString());
      // The second's save waits on the first's lock: it runs on a connection of its own thread.
      std::thread otro([&] {
        // A Qt connection may be used only in the thread that created it, so the one named by b
        // cannot serve here. Failures travel back through errorB, which is read only after the
        // join.
        const QString nombre = QStringLiteral("puestoC");
        QString error;
        if (!AbrirConexion(nombre, puesto, &error)) {
          *errorB = QStringLiteral("no connection: ") + error;
          QSqlDatabase::removeDatabase(nombre);
          return;
        }
        {
          QSqlDatabase c = QSqlDatabase::database(nombre, false);
          c.transaction();
          *errorB = guardarB(nombre);
          if (errorB->isEmpty()) c.commit();
          else c.rollback();
          c.close();
        }
        QSqlDatabase::removeDatabase(nombre);
      });
      QThread::msleep(500);  // the second is waiting by now
      // The outcome is kept and asserted only after the join: an ASSERT returns at once, and
      // destroying a std::thread that is still joinable ends the program.
      const bool confirmado = bdA.commit();
      otro.join();
      ASSERT_TRUE(confirmado);
      break;
    }
  }
}

void ComprobarDosPagosEnDosPuestos(const TDosPagosDosPuestos& p) {
  struct Caso {
    const char* nombre;
    TOrdenDosPuestos orden;
  };
  const Caso casos[] = {
      {"after the first committed", TOrdenDosPuestos::DespuesDelPrimero},
      {"begun before the first committed", TOrdenDosPuestos::EmpiezaAntesDelPrimero},
      {"waiting on the first", TOrdenDosPuestos::EsperaAlPrimero},
  };
  for (const auto& [nombre, orden] : casos) {
    SCOPED_TRACE(nombre);
    ASSERT_EQ(p.vaciar(), QString());
    // Confirms that the reset worked, so that a case cannot pass on what the previous one left
    // behind.
    ASSERT_EQ(p.pendiente(), p.inicial);
    QString errorB;
    ASSERT_NO_FATAL_FAILURE(GuardarEnDosPuestos(p.a, p.b, p.puesto, orden, p.primero, p.segundo, &errorB));
    EXPECT_FALSE(errorB.isEmpty()) << "the second payment was taken";
    if (orden == TOrdenDosPuestos::DespuesDelPrimero) EXPECT_TRUE(errorB.contains(p.rechazo)) << errorB.toStdString();
    else EXPECT_TRUE(errorB.contains("update conflicts", Qt::CaseInsensitive) || errorB.contains("deadlock", Qt::CaseInsensitive))
        << errorB.toStdString();
    // The first two orders leave a transaction open on this connection. It is ended here so that
    // the next case can begin a new one.
    QSqlDatabase bdB = QSqlDatabase::database(p.b, false);
    if (bdB.isOpen()) bdB.rollback();
    EXPECT_EQ(p.pendiente(), "0.00");
  }
}
