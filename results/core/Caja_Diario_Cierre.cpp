#include "results/core/Caja_Diario_Cierre.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>

#include "dataset/DataSetTypes.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {

enum class TFallo { Ninguno, FechaCerrada, FechaNoCerrada, Conflicto, Otro };

// Raised by the server as that exception; the name alone also stands in other failures
// ("no permission for USAGE access to EXCEPTION CX_DIA_CERRADO").
bool Excepcion(const QString& t, const char* nombre) {
  return QRegularExpression(QStringLiteral("exception\\s+\\d+\\s*-?\\s*%1\\b").arg(QLatin1String(nombre))).match(t).hasMatch();
}

TFallo Clasificar(const QSqlError& e) {
  const QString t = e.databaseText() + QLatin1Char(' ') + e.driverText();
  // A deposit refused because the day is closed meanwhile is the same news.
  if (Excepcion(t, "CX_FECHA_CERRADA") || Excepcion(t, "CX_DIA_CERRADO")) return TFallo::FechaCerrada;
  if (Excepcion(t, "CX_FECHA_NO_CERRADA")) return TFallo::FechaNoCerrada;
  // Another workstation held the account's lock and committed first.
  const QString codigo = e.nativeErrorCode();
  if (codigo == QLatin1String("-913") || codigo == QLatin1String("-901") || t.contains(QLatin1String("conflict"), Qt::CaseInsensitive) ||
      t.contains(QLatin1String("deadlock"), Qt::CaseInsensitive))
    return TFallo::Conflicto;
  return TFallo::Otro;
}

// A failure the server gave no words for.
QSqlError Motivo(const QString& texto) { return QSqlError(QString(), texto, QSqlError::UnknownError); }

// Runs `pasos` in one transaction; the failure that stopped it, its error in *error. A step
// returns false right after the statement that failed (a failed prepare included: running the
// query after it would clear its error) or sets *error itself.
template <class F>
TFallo EnTransaccion(QSqlDatabase db, F&& pasos, QSqlError* error) {
  *error = QSqlError();
  if (!db.transaction()) {
    *error = db.lastError().isValid() ? db.lastError() : Motivo(_("No se ha podido empezar la transacción en la Base de Datos."));
    return Clasificar(*error);
  }
  QSqlQuery q(db);
  if (!pasos(q, error)) {
    if (!error->isValid()) *error = q.lastError();
    db.rollback();
    return Clasificar(*error);
  }
  if (!db.commit()) {
    *error = db.lastError();
    db.rollback();
    return Clasificar(*error);
  }
  return TFallo::Ninguno;
}

// What failed and the server's reason for it.
QString Fracaso(const QString& que, const QSqlError& error) {
  QString motivo = error.isValid() ? MensajeServidor(error) : QString();
  if (motivo.isEmpty()) motivo = _("El Servidor no ha indicado el motivo.");
  return que + SaltosLinea(2) + motivo;
}

}  // namespace

TResultadoCierre CerrarDiaCuenta(const QString& conexion, qint64 cuenta, QDate dia, qint64 empleado, qint64 optica,
                                 const std::optional<TIngresoCierre>& ingreso) {
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  const QDateTime fecha(dia, QTime(0, 0));
  auto pasos = [&](QSqlQuery& q, QSqlError* error) {
    if (ingreso && ingreso->importe > Money()) {
      // The key comes from the generator the transfer card uses, with the same multiplier.
      if (!q.prepare(QStringLiteral(
          "INSERT INTO CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_EPL_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, "
          "TRA_CONCEPTO, TRA_IMPORTE, TRA_FECHA, TRA_HORA) "
          "SELECT FIRST 1 GEN_ID(CX_TRANSFERENCIAS_GEN, 1) * CFG_MAX_UBICACIONS + CFG_RUB_ID, ?, ?, ?, ?, ?, ?, ?, NULL "
          "FROM AX_CONFIG")))
        return false;
      q.addBindValue(optica);
      q.addBindValue(empleado);
      q.addBindValue(cuenta);
      q.addBindValue(ingreso->cuentaDestino);
      q.addBindValue(QStringLiteral("Ingreso a Cierre de Caja"));
      q.addBindValue(ingreso->importe.ToPlainString());
      q.addBindValue(fecha);
      if (!q.exec()) return false;
      if (q.numRowsAffected() != 1) {
        *error = Motivo(_("No se ha podido anotar el ingreso: falta la fila de configuración (AX_CONFIG)."));
        return false;
      }
    }
    if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE \"CX_CerrarDia\"(?, ?, ?)"))) return false;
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
    default: throw EDatabaseError(Fracaso(_("No se ha podido cerrar el día."), error));
  }
}

bool AbrirDiaCuenta(const QString& conexion, qint64 cuenta, QDate dia) {
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  auto pasos = [&](QSqlQuery& q, QSqlError*) {
    if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE \"CX_AbrirDia\"(?, ?)"))) return false;
    q.addBindValue(cuenta);
    q.addBindValue(QDateTime(dia, QTime(0, 0)));
    return q.exec();
  };
  QSqlError error;
  TFallo f = EnTransaccion(db, pasos, &error);
  if (f == TFallo::Conflicto) f = EnTransaccion(db, pasos, &error);
  if (f == TFallo::Ninguno) return true;
  if (f == TFallo::FechaNoCerrada) return false;
  throw EDatabaseError(Fracaso(_("No se ha podido abrir el día."), error));
}
