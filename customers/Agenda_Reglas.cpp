/*
 * Builds the SQL text and the values by which the agenda's windows agree on which rows an employee
 * sees. The condition functions return text with named parameters, and FijarVisibilidadAgenda then
 * fills :VIS_EPL_ID and :VIS_EMP_ID on the dataset or query that uses it. The rest turns days,
 * months and typed hours into QDateTime values; ContarCitasEmpleado counts over the same day range
 * that RangoDia gives.
 */
#include "customers/Agenda_Reglas.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace {

QString Prefijo(TTablaAgenda tabla) { return tabla == TTablaAgenda::Citas ? QStringLiteral("AGC") : QStringLiteral("AGT"); }

}  // namespace

QString CondicionVisibleAgenda(TTablaAgenda tabla, const QString& alias) {
  const QString p = alias + QLatin1Char('.') + Prefijo(tabla);
  return QStringLiteral("(%1_EPL_ID = :VIS_EPL_ID OR (%2.ID_EMPRESA = :VIS_EMP_ID AND %1_PRIVADO = 0))").arg(p, alias);
}

// FijarVisibilidadAgenda does not set :VIS_TODOS, so the caller has to bind it as well. The CAST
// gives that parameter a type, since it is compared with a literal and not with a column.
QString CondicionImpresionAgenda(const QString& alias) {
  const QString p = alias + QStringLiteral(".AGC");
  return QStringLiteral("(%1_EPL_ID = :VIS_EPL_ID OR (%2.ID_EMPRESA = :VIS_EMP_ID AND (%1_PRIVADO = 0 OR "
                        "CAST(:VIS_TODOS AS INTEGER) = 1)))")
      .arg(p, alias);
}

void FijarVisibilidadAgenda(TClientDataSet* ds, qint64 empleado, qint64 optica) {
  ds->ParamByName(QStringLiteral("VIS_EPL_ID")).SetValue(empleado);
  ds->ParamByName(QStringLiteral("VIS_EMP_ID")).SetValue(optica);
}

void FijarVisibilidadAgenda(QSqlQuery& q, qint64 empleado, qint64 optica) {
  q.bindValue(QStringLiteral(":VIS_EPL_ID"), empleado);
  q.bindValue(QStringLiteral(":VIS_EMP_ID"), optica);
}

TRangoDias RangoDia(const QDate& dia) { return {QDateTime(dia, QTime(0, 0)), QDateTime(dia.addDays(1), QTime(0, 0))}; }

// December needs no special case: for 2024 and 12, addMonths carries into the next year and hasta
// is 1 January 2025 at 00:00.
TRangoDias RangoMes(int ano, int mes) {
  const QDate primero(ano, mes, 1);
  return {QDateTime(primero, QTime(0, 0)), QDateTime(primero.addMonths(1), QTime(0, 0))};
}

std::function<QDate()>& HoyAgenda() {
  static std::function<QDate()> hoy = [] {
    // Without a data module or a valid server time, the date of this computer is used.
    const QDateTime servidor = dmData ? dmData->FechaHoraServidor() : QDateTime();
    return servidor.isValid() ? servidor.date() : QDate::currentDate();
  };
  return hoy;
}

QDateTime HoraDeTexto(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression conSeparador(QStringLiteral("^(\\d{1,2})[:.,](\\d{2})$"));
  static const QRegularExpression cifras(QStringLiteral("^\\d{1,4}$"));
  // The -1 stays when neither pattern matches, as with "9:5" or "abc", and is refused below. "930"
  // is split into 9 and 30. "25" matches as an hour, but QTime finds it invalid, so it is refused
  // too.
  int horas = -1, minutos = 0;
  if (const auto m = conSeparador.match(t); m.hasMatch()) {
    horas = m.captured(1).toInt();
    minutos = m.captured(2).toInt();
  } else if (cifras.match(t).hasMatch()) {
    // "9", "09": the hour; "930", "0930": hour and minutes.
    horas = t.size() <= 2 ? t.toInt() : t.left(t.size() - 2).toInt();
    minutos = t.size() <= 2 ? 0 : t.right(2).toInt();
  }
  const QTime hora(horas, minutos);
  if (horas < 0 || !hora.isValid()) throw ERechazo(_("La hora '%1' no es válida: escríbala como HH:MM.").arg(t));
  return QDateTime(FechaNula(), hora);
}

int ContarCitasEmpleado(const QString& conexion, qint64 empleado, const QDate& dia) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM AX_AGENDA_CITAS WHERE AGC_EPL_ID = ? AND AGC_COMIENZO >= ? "
                           "AND AGC_COMIENZO < ?"));
  const TRangoDias r = RangoDia(dia);
  q.addBindValue(empleado);
  q.addBindValue(r.desde);
  q.addBindValue(r.hasta);
  // A failed count throws, so it cannot be taken for a day with no appointments.
  if (!q.exec() || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.value(0).toInt();
}
