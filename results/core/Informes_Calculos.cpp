/*
 * Turns values already read into what the reports show: amounts placed by payment form, a date
 * held within a limit, and texts for prescriptions. The functions keep no state and can be called
 * in any order; only LeerConfigDiario goes to the database, and it keeps its defaults when the
 * read fails.
 */
#include "results/core/Informes_Calculos.h"

#include <QLocale>
#include <QSqlQuery>


namespace Informes {

TDesgloseCaja DesglosarMovimiento(const QVariant& formaPago, const Money& cobro, const Money& pago) {
  TDesgloseCaja d;
  // A missing form becomes 0, which matches neither constant and so falls in the last branch.
  const qint64 forma = formaPago.isNull() || !formaPago.isValid() ? 0 : formaPago.toLongLong();
  if (forma == kFormaEfectivo) {
    d.Efectivo = cobro;
    d.GastosEfectivo = pago;
  } else if (forma == kFormaTarjeta) {
    d.Tarjetas = cobro;
    d.GastosOtros = pago;
  } else {
    d.Otros = cobro;
    d.GastosOtros = pago;
  }
  return d;
}

TConfigDiario LeerConfigDiario(const QSqlDatabase& db) {
  TConfigDiario c;
  QSqlQuery q(db);
  if (q.exec(QStringLiteral("SELECT CFG_INFORMES_DIARIO_INTERVALO, CFG_INFORMES_DIARIO_MARGEN FROM AX_CONFIG")) && q.next()) {
    c.intervalo = q.value(0).toInt() != 0;
    c.margen = q.value(1).isNull() ? 0 : q.value(1).toInt();
  }
  return c;
}

QDate FechaConMargen(const QDate& fecha, const QDate& hoy, int nivel, int margen) {
  if (nivel >= 5 || margen < 1 || !fecha.isValid()) return fecha;
  // With today the 20th and a margin of 5 the limit is the 15th: the 10th becomes the 15th, and
  // the 17th stays.
  const QDate limite = hoy.addDays(-margen);
  return fecha < limite ? limite : fecha;
}

QString GraduadoPor(const QString& oftalmologo, const QString& examinador) {
  return oftalmologo.trimmed().isEmpty() ? examinador : oftalmologo;
}

QString TextoDioptria(const QVariant& valor) {
  if (!valor.isValid() || valor.isNull()) return {};
  const Money m = VariantAMoneda(valor).Round2();
  // The sign is taken after rounding, so -0.004 reads as "+ 0,00" and not as a negative zero.
  const bool negativo = m < Money();
  return (negativo ? QStringLiteral("- ") : QStringLiteral("+ ")) + QLocale().toString((negativo ? -m : m).ToDouble(), 'f', 2);
}

QString TextoEje(const QVariant& valor) {
  if (!valor.isValid() || valor.isNull()) return {};
  return QString::number(qRound(valor.toDouble()));
}

}  // namespace Informes
