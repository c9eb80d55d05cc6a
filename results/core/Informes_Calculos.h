#pragma once
// The rules of the report windows that need no window: the till movements split by payment
// form, the day reports' date limit below administrator level, the prescriptions' texts.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "dataset/Money.h"

namespace Informes {

// Payment form 1 is cash and 3 is card; a till movement's collection and payment fall in one
// of these by its form (any other form, or none, counts under Otros / GastosOtros).
inline constexpr qint64 kFormaEfectivo = 1, kFormaTarjeta = 3;
struct TDesgloseCaja {
  Money Efectivo, Tarjetas, Otros, GastosEfectivo, GastosOtros;
};
TDesgloseCaja DesglosarMovimiento(const QVariant& formaPago, const Money& cobro, const Money& pago);

// The day reports' settings of AX_CONFIG: whether they offer a range (else one date) and how
// many days back an employee below level 5 may go (0: no limit).
struct TConfigDiario {
  bool intervalo = false;
  int margen = 0;
};
TConfigDiario LeerConfigDiario(const QSqlDatabase& db);

// The date an employee of `nivel` may ask for: below level 5, with a margin of one day or more,
// a date earlier than today minus the margin becomes that day.
QDate FechaConMargen(const QDate& fecha, const QDate& hoy, int nivel, int margen);

// Who prescribed: the ophthalmologist when there is one, else the examiner.
QString GraduadoPor(const QString& oftalmologo, const QString& examinador);
// A dioptre as the register shows it: "+ 1,25", "- 0,50", "+ 0,00"; null: empty.
QString TextoDioptria(const QVariant& valor);
// An axis as a whole number; null: empty.
QString TextoEje(const QVariant& valor);

}  // namespace Informes
