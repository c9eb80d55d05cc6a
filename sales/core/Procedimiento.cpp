#include "sales/core/Procedimiento.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"

namespace Ventas {

qint64 ClaveProcedimiento(const QString& conexion, const QString& sql, const QVariantList& valores,
                          const std::function<bool(const QString&)>& reintentar, int intentos) {
  for (int intento = 1;; ++intento) {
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
      if (intento >= intentos || !reintentar || !reintentar(e.Mensaje())) throw;
    }
    // Rolled back with the scope; whoever held the rows commits within moments.
    QThread::msleep(50 * intento);
  }
}

}  // namespace Ventas
