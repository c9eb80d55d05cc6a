#include "sales/core/Procedimiento.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"

namespace Ventas {

qint64 ClaveProcedimiento(const QString& conexion, const QString& sql, const QVariantList& valores,
                          const std::function<bool(const QString&)>& reintentar, int esperaMs) {
  QElapsedTimer espera;
  espera.start();
  for (;;) {
    TTransaccion t(conexion);
    qint64 clave = 0;
    try {
      {
        QSqlQuery q(QSqlDatabase::database(conexion, false));
        if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
        for (const QVariant& v : valores) q.addBindValue(v);
        if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
        // A selectable procedure raises its exceptions at the fetch.
        if (q.next()) {
          if (!q.value(0).isNull()) clave = q.value(0).toLongLong();
        } else if (q.lastError().isValid()) {
          throw EDatabaseError(MensajeServidor(q.lastError()));
        }
      }
      t.Commit();
      return clave;
    } catch (const EDatabaseError& e) {
      // Joined: the caller's transaction can only roll back; it decides what comes next.
      if (t.Unida()) {
        TTransaccion::MarcarFallida(conexion);
        throw;
      }
      if (!reintentar || !reintentar(e.Mensaje()) || espera.elapsed() >= esperaMs) throw;
    }
    // Rolled back with the scope. The refusal comes the moment the holder commits: a long pause
    // here would let it take the series again for its next invoice before the ones that waited,
    // and none at all would have every waiting one redo its work at once; a few random
    // milliseconds spread them.
    QThread::usleep(QRandomGenerator::global()->bounded(20000));
  }
}

}  // namespace Ventas
