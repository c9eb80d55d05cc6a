#pragma once
// The period and parameters of the report windows: by default the whole previous calendar
// month; a one-day report (end date hidden) covers exactly its start date.
#include <QDate>
#include <QVariant>
#include <QVariantMap>

struct TPeriodoInforme {
  QDate desde, hasta;
};

// First and last day of the month before `hoy`'s month.
TPeriodoInforme PeriodoPorDefecto(const QDate& hoy);

// Parameters of a report query (EMP_ID, DESDE, HASTA as midnight timestamps) and the report
// variables (Empresa, Desde, Hasta). `empresa` is the chosen shop's key, or null for "(Todas)";
// `textoEmpresa` is what the shop combo shows. With the end date hidden, HASTA = DESDE.
struct TDatosPeriodo {
  QVariantMap parametros;
  QVariantMap variables;
  TPeriodoInforme periodo;
};
TDatosPeriodo DatosPeriodoInforme(const QVariant& empresa, const QString& textoEmpresa, const QDate& desde,
                                  const QDate& hasta, bool hastaVisible);
