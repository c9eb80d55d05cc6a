/*
 * Works out the default date range of the report windows and packs the chosen shop and dates into
 * query parameters and report variables.
 */
#include "report/Periodo.h"

#include <QDateTime>

TPeriodoInforme PeriodoPorDefecto(const QDate& hoy) {
  const QDate primeroEsteMes(hoy.year(), hoy.month(), 1);
  // From 15 March this goes to 1 March and one day back, so month lengths, leap years and January
  // need no special case.
  const QDate ultimo = primeroEsteMes.addDays(-1);
  return {QDate(ultimo.year(), ultimo.month(), 1), ultimo};
}

TDatosPeriodo DatosPeriodoInforme(const QVariant& empresa, const QString& textoEmpresa, const QDate& desde,
                                  const QDate& hasta, bool hastaVisible) {
  TDatosPeriodo r;
  r.periodo = {desde, hastaVisible ? hasta : desde};
  const bool hayEmpresa = empresa.isValid() && !empresa.isNull();
  r.parametros["EMP_ID"] = hayEmpresa ? QVariant(empresa.toLongLong()) : QVariant(QMetaType(QMetaType::LongLong));
  r.parametros["DESDE"] = QDateTime(r.periodo.desde, QTime(0, 0));
  r.parametros["HASTA"] = QDateTime(r.periodo.hasta, QTime(0, 0));
  r.variables["Empresa"] = textoEmpresa;
  r.variables["Desde"] = r.periodo.desde;
  r.variables["Hasta"] = r.periodo.hasta;
  return r;
}
