/*
 * Closes and reopens one account's day through the database's own procedures. CerrarDiaCuenta can
 * first book a transfer out of the account, in the same transaction, so that deposit and closing
 * are committed or undone together. Both entry points hand their statements to EnTransaccion as a
 * lambda and get back a TFallo. A conflict is run once more from the start, a refusal that the
 * caller expects becomes a return value, and other failures are thrown as EDatabaseError.
 */
#include "results/Caja_Diario_Cierre.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"

namespace {

enum class TFallo { Ninguno, FechaCerrada, FechaNoCerrada, Conflicto, Otro };

TFallo Clasificar(const QSqlError& e) {
  const QString t = e.databaseText() + QLatin1Char(' ') + e.driverText();
  // A deposit refused because the day is closed meanwhile is the same news.
  if (t.contains(QLatin1String("CX_FECHA_CERRADA")) || t.contains(QLatin1String("CX_DIA_CERRADO"))) return TFallo::FechaCerrada;
  // This name does not contain CX_FECHA_CERRADA, so the test above cannot take one refusal for the
  // other.
  if (t.contains(QLatin1String("CX_FECHA_NO_CERRADA"))) return TFallo::FechaNoCerrada;
  // Another workstation held the account's lock and committed first.
  const QString codigo = e.nativeErrorCode();
  if (codigo == QLatin1String("-913") || codigo == QLatin1String("-901") || t.contains(QLatin1String("conflict"), Qt::CaseInsensitive) ||
      t.contains(QLatin1String("deadlock"), Qt::CaseInsensitive))
    return TFallo::Conflicto;
  return TFallo::Otro;
}

// Runs `pasos` in one transaction; the failure that stopped it, its error in *error.
template <class F>
TFallo EnTransaccion(QSqlDatabase db, F&& pasos, QSqlError* error) {
  if (!db.transaction()) {
    *error = db.lastError();
    // This result skips Clasificar, so a transaction that cannot start is not tried again.
    return TFallo::Otro;
  }
  QSqlQuery q(db);
  // A step can also stop without an SQL error, as when the deposit inserts no row; *error is then
  // not valid and the result is Otro.
  if (!pasos(q)) {
    *error = q.lastError();
    db.rollback();
    return Clasificar(*error);
  }
  if (!db.commit()) {
    *error = db.lastError();
    // The commit's error is copied before this call because a failing rollback would replace the
    // connection's last error.
    db.rollback();
    return Clasificar(*error);
  }
  return TFallo::Ninguno;
}

}  // namespace

TResultadoCierre CerrarDiaCuenta(const QString& conexion, qint64 cuenta, QDate dia, qint64 empleado, qint64 optica,
                                 const std::optional<TIngresoCierre>& ingreso) {
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  const QDateTime fecha(dia, QTime(0, 0));
  auto pasos = [&](QSqlQuery& q) {
    if (ingreso && ingreso->importe > Money()) {
      // The key comes from the generator the transfer card uses, with the same multiplier.
      q.prepare(QStringLiteral(
          "INSERT INTO CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_EPL_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, "
          "TRA_CONCEPTO, TRA_IMPORTE, TRA_FECHA, TRA_HORA) "
          "SELECT FIRST 1 GEN_ID(CX_TRANSFERENCIAS_GEN, 1) * CFG_MAX_UBICACIONS + CFG_RUB_ID, ?, ?, ?, ?, ?, ?, ?, NULL "
          "FROM AX_CONFIG"));
      // Values are bound by position, in the order of the columns after TRA_ID. With a multiplier
      // of 100 and a CFG_RUB_ID of 3, generator value 57 gives the key 5703.
      q.addBindValue(optica);
      q.addBindValue(empleado);
      q.addBindValue(cuenta);
      q.addBindValue(ingreso->cuentaDestino);
      q.addBindValue(QStringLiteral("Ingreso a Cierre de Caja"));
      q.addBindValue(ingreso->importe.ToPlainString());
      q.addBindValue(fecha);
      if (!q.exec()) return false;
      // The inserted row is selected from AX_CONFIG: if that table is empty the statement succeeds
      // with no row, and the day must not be closed without its deposit.
      if (q.numRowsAffected() != 1) return false;
    }
    q.prepare(QStringLiteral("EXECUTE PROCEDURE \"CX_CerrarDia\"(?, ?, ?)"));
    q.addBindValue(cuenta);
    q.addBindValue(fecha);
    q.addBindValue(empleado);
    return q.exec();
  };
  QSqlError error;
  TFallo f = EnTransaccion(db, pasos, &error);
  // The other workstation's closing is committed now: run again, it is seen.
  if (f == TFallo::Conflicto) f = EnTransaccion(db, pasos, &error);
  switch (f) {
    case TFallo::Ninguno: return TResultadoCierre::Cerrado;
    case TFallo::FechaCerrada: return TResultadoCierre::YaCerrado;
    default: throw EDatabaseError(error.isValid() ? MensajeServidor(error) : QStringLiteral("No se ha podido cerrar el día"));
  }
}

bool AbrirDiaCuenta(const QString& conexion, qint64 cuenta, QDate dia) {
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  auto pasos = [&](QSqlQuery& q) {
    q.prepare(QStringLiteral("EXECUTE PROCEDURE \"CX_AbrirDia\"(?, ?)"));
    q.addBindValue(cuenta);
    q.addBindValue(QDateTime(dia, QTime(0, 0)));
    return q.exec();
  };
  QSqlError error;
  TFallo f = EnTransaccion(db, pasos, &error);
  if (f == TFallo::Conflicto) f = EnTransaccion(db, pasos, &error);
  if (f == TFallo::Ninguno) return true;
  // A day that was not closed is an answer for the caller, not an error.
  if (f == TFallo::FechaNoCerrada) return false;
  throw EDatabaseError(MensajeServidor(error));
}
