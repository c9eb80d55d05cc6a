#pragma once
// The agenda's rules that every window of it shares: which rows an employee sees, how a day is
// matched, and today as the agenda counts it.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class TClientDataSet;
class QSqlQuery;

// The two tables of the agenda, by their column prefix.
enum class TTablaAgenda { Citas, Tareas };

// The SQL condition of the visibility rule over the table under `alias`: the row's employee
// is :VIS_EPL_ID, or the row is of the shop :VIS_EMP_ID and not private. Built from the
// program's own constants only; the values are bound with FijarVisibilidadAgenda.
QString CondicionVisibleAgenda(TTablaAgenda tabla, const QString& alias);
// The month's printout: as above, and with `privadosOptica` (:VIS_TODOS = 1) the private rows
// of the shop's other employees too.
QString CondicionImpresionAgenda(const QString& alias);
void FijarVisibilidadAgenda(TClientDataSet* ds, qint64 empleado, qint64 optica);
void FijarVisibilidadAgenda(QSqlQuery& q, qint64 empleado, qint64 optica);

// A day as a half-open range [desde, hasta) of timestamps, so that a row holding a time of day
// still falls on its day and the day's indexes are used.
struct TRangoDias {
  QDateTime desde, hasta;
};
TRangoDias RangoDia(const QDate& dia);
TRangoDias RangoMes(int ano, int mes);

// Today for the agenda: the server's date. Tests replace it.
std::function<QDate()>& HoyAgenda();

// The start or end time typed in an appointment ("9:30", "09:30", "0930", "9"): the time on the
// empty date; a null QDateTime for a blank text. Throws ERechazo for anything else.
QDateTime HoraDeTexto(const QString& texto);

// The appointments of one employee on one day (theirs only, private or not).
int ContarCitasEmpleado(const QString& conexion, qint64 empleado, const QDate& dia);
