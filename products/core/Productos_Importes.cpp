#include "products/core/Productos_Importes.h"

#include "frame/data/Traduccion.h"
#include "products/core/Productos_Nombres.h"

#include <QVariant>
#include <cmath>

namespace {

using Entero128 = __int128;

Money DesdeCentimos(Entero128 centimos) { return Money::FromRaw(qint64(centimos * 100)); }

}  // namespace

TResultadoImportes CalcularImportsProducte(const std::optional<Money>& iva, std::optional<Money>& pvc,
                                           std::optional<Money>& pvp, std::optional<double>& margen) {
  // Every operand as a raw value of four decimals, so the one rounding is the final one.
  const Entero128 v = Entero128(Money(100).Raw()) + (iva ? iva->Raw() : 0);          // 100 + VAT
  const Entero128 m = Entero128(Money(100).Raw()) + (margen ? Money::FromDouble(*margen).Raw() : 0);  // 100 + margin
  const Entero128 c = pvc ? pvc->Raw() : 0;
  const Entero128 p = pvp ? pvp->Raw() : 0;
  const bool margenCero = !margen || Money::FromDouble(*margen).IsZero();
  const Entero128 escala = Money::Scale;
  TResultadoImportes r;

  if (!pvc && !margenCero && p != 0) {
    // cost = p * 10000 / ((100 + m) * (100 + v)); in cents: p * 1e10 / (m * v) on raw values.
    if (m == 0 || v == 0) {
      r.calculado = TImporteCalculado::Rechazado;
      r.error = _("No se puede calcular el coste con un margen o un IVA de -100.");
      return r;
    }
    pvc = DesdeCentimos(Money::DivRoundHalfEven(p * escala * escala * 100, m * v));
    r.calculado = TImporteCalculado::Coste;
  } else if (!pvp && c != 0 && !margenCero) {
    // sale = c * (100 + m) * (100 + v) / 10000; in cents: c * m * v / 1e14 on raw values.
    pvp = DesdeCentimos(Money::DivRoundHalfEven(c * m * v, escala * escala * escala * 100));
    r.calculado = TImporteCalculado::Venta;
  } else if (!margen && c != 0 && p != 0) {
    // margin = p * 100 / (c * (100 + v) / 100) - 100 = p * 1e8 / (c * v) - 100 on raw values.
    if (v == 0) {
      r.calculado = TImporteCalculado::Rechazado;
      r.error = _("No se puede calcular el margen con un IVA de -100.");
      return r;
    }
    margen = double(static_cast<long double>(p * escala * escala) / static_cast<long double>(c * v)) - 100.0;
    r.calculado = TImporteCalculado::Margen;
  }
  return r;
}

bool AplicarPreusMarca(const TFuenteProductos& f, qint64 marca, const std::optional<Money>&, Money& pvc, Money& pvp,
                       int& margen) {
  const QVariant id = QVariant::fromValue<qlonglong>(marca);
  if (!f.Buscar(QStringLiteral("cdsMarcas"), id, QStringLiteral("ID"))) return false;
  const auto columna = [&](const char* nombre) {
    const std::optional<QVariant> v = f.Buscar(QStringLiteral("cdsMarcas"), id, QString::fromLatin1(nombre));
    // The brand's amounts as stored, with all their decimals (not rounded to cents).
    if (!v || v->isNull()) return Money();
    if (v->typeId() == qMetaTypeId<Money>()) return v->value<Money>();
    return Money::FromString(v->toString());
  };
  margen = int(qRound64(columna("MAR_MARGEN_COMERCIAL").ToDouble()));
  pvc = columna("MAR_PVC_FIJO");
  pvp = columna("MAR_PVP_FIJO");
  return true;
}
