#include "marketing/Mailings_Meses.h"

#include "marketing/Mailings_Seleccion.h"

namespace Mailings {

std::vector<TMesPendiente> MesesPendientes(const QDate& hoy, int tipo) {
  std::vector<TMesPendiente> meses;
  if (!hoy.isValid()) return meses;
  // From the first of the month: adding months to the 31st would clip the day, never the month.
  const QDate primero(hoy.year(), hoy.month(), 1);
  for (int i = 1; i <= kMesesPendientes; ++i) {
    const QDate d = primero.addMonths(i);
    meses.push_back({d.year(), d.month(), DescripcionMailing(tipo, d.month(), d.year())});
  }
  return meses;
}

}  // namespace Mailings
