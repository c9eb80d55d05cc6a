/*
 * Looks up a postal code in the town, street and province tables through dmData's connection. The
 * town and street searches share Leer and return every match in name order; the province search
 * runs its own query, since it uses only the first two digits and accepts a single match. A blank
 * code, no dmData or a failed query gives an empty result, not an error.
 */
#include "frame/data/CP_Rutinas.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "frame/data/Data.h"

namespace {
// Columns are read by position, so conCalle must agree with the select: with it the street is
// column 1 and the town 2, without it the town is 1. The id is that of the select's main table, a
// street or a town.
QList<TDireccionCP> Leer(const QString& sql, const QString& cp, bool conCalle) {
  QList<TDireccionCP> res;
  if (!dmData || cp.trimmed().isEmpty()) return res;
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(sql);
  q.addBindValue(cp.trimmed());
  if (!q.exec()) return res;
  while (q.next()) {
    TDireccionCP d;
    int i = 0;
    d.id = q.value(i++).toLongLong();
    if (conCalle) d.calle = q.value(i++).toString();
    d.poblacion = q.value(i++).toString();
    d.provincia = q.value(i++).toString();
    d.pais = q.value(i++).toString();
    res << d;
  }
  return res;
}
}  // namespace

QList<TDireccionCP> PoblacionesPorCP(const QString& cp) {
  // The left join keeps a town that has no province row; its province and country come back empty.
  return Leer(QStringLiteral("select P.ID, P.CPP_POBLACION, V.PVN_PROVINCIA, V.PVN_PAIS from AX_CP_POBLACIONES P "
                             "left join AX_PROVINCIAS V on V.ID = P.CPP_PVN_ID where P.CPP_CP = ? order by P.CPP_POBLACION"),
              cp, false);
}

QList<TDireccionCP> CallesPorCP(const QString& cp) {
  return Leer(QStringLiteral("select C.ID, C.CPC_CALLE, P.CPP_POBLACION, V.PVN_PROVINCIA, V.PVN_PAIS from AX_CP_CALLEJERO C "
                             "left join AX_CP_POBLACIONES P on P.ID = C.CPC_CPP_ID "
                             "left join AX_PROVINCIAS V on V.ID = P.CPP_PVN_ID where C.CPC_CP = ? order by C.CPC_CALLE"),
              cp, true);
}

std::optional<TDireccionCP> ProvinciaPorCP(const QString& cp) {
  const QString c = cp.trimmed();
  static const QRegularExpression cinco(QStringLiteral("^[0-9]{5}$"));
  if (!dmData || !cinco.match(c).hasMatch()) return std::nullopt;
  QSqlQuery q(dmData->Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select ID, PVN_PROVINCIA, PVN_PAIS from AX_PROVINCIAS where PVN_CP = ?"));
  // Provinces are keyed by the leading two digits: "08021" searches for "08".
  q.addBindValue(c.left(2));
  if (!q.exec() || !q.next()) return std::nullopt;
  TDireccionCP d;
  d.id = q.value(0).toLongLong();
  d.provincia = q.value(1).toString();
  d.pais = q.value(2).toString();
  if (q.next()) return std::nullopt;  // two provinces share the digits: nothing to choose by
  return d;
}
