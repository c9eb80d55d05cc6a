/*
 * Holds the pricing rules of a brand and the way a lens price row fills itself in.
 * EfectosAsignarTarifa gives the direct consequences of setting one column, and AsignarTarifa
 * applies them recursively, from range or diameter to cylinder and from cylinder to sphere.
 * AsignacionesFilaNueva lists the values that continue a previous row, in an order that lets later
 * ones override what earlier ones set off.
 */
#include "purchasing/core/Proveedor_Marca_Reglas.h"

namespace {

// A missing value counts as 0.
Money ComoDioptria(const QVariant& v) { return v.isValid() && !v.isNull() ? VariantAMoneda(v) : Money(); }
QVariant Valor(const Money& m) { return QVariant::fromValue(m); }

}  // namespace

std::optional<Money> IvaMarca(bool tieneCategoria, const std::optional<Money>& ivaCategoria,
                              const std::optional<Money>& ivaGrupo) {
  // A category without a rate gives no rate; the group's is not used in its place.
  return tieneCategoria ? ivaCategoria : ivaGrupo;
}

TResultadoImportes CalculaImportsMarca(bool tieneCategoria, const std::optional<Money>& ivaCategoria,
                                       const std::optional<Money>& ivaGrupo, std::optional<Money>& pvc,
                                       std::optional<Money>& pvp, std::optional<double>& margen) {
  return CalcularImportsProducte(IvaMarca(tieneCategoria, ivaCategoria, ivaGrupo), pvc, pvp, margen);
}

// Limits of 0 to 2.00 are positive; 0 to 0 and -1.00 to 2.00 are not. A missing limit counts as 0.
bool CilindroPositivo(const std::optional<Money>& desde, const std::optional<Money>& hasta) {
  const Money a = desde.value_or(Money()), b = hasta.value_or(Money());
  return std::min(a, b) >= Money() && std::max(a, b) > Money();
}

std::optional<Money> SignoCilindro(const std::optional<Money>& valor, bool positivo) {
  if (!valor) return valor;
  // Flips just a value of the wrong sign, so applying it twice changes nothing more.
  if ((positivo && *valor < Money()) || (!positivo && *valor > Money())) return -*valor;
  return valor;
}

void OrdenarLimites(std::optional<Money>& desde, std::optional<Money>& hasta) {
  if (desde && hasta && *hasta < *desde) std::swap(desde, hasta);
}

void AplicarSignoCilindro(std::optional<Money>& desde, std::optional<Money>& hasta, bool positivo) {
  desde = SignoCilindro(desde, positivo);
  hasta = SignoCilindro(hasta, positivo);
  // Sorting comes last because a change of sign reverses the order: 1.00 to 3.00 turned negative
  // is -1.00 to -3.00, then -3.00 to -1.00.
  OrdenarLimites(desde, hasta);
}

QString NombreCampoTarifa(TCampoTarifa c) {
  switch (c) {
    case TCampoTarifa::DiaDesde: return QStringLiteral("TAR_DIA_DESDE");
    case TCampoTarifa::DiaHasta: return QStringLiteral("TAR_DIA_HASTA");
    case TCampoTarifa::Rango: return QStringLiteral("TAR_RAN_ID");
    case TCampoTarifa::CilDesde: return QStringLiteral("TAR_CIL_DESDE");
    case TCampoTarifa::CilHasta: return QStringLiteral("TAR_CIL_HASTA");
    case TCampoTarifa::EsfDesde: return QStringLiteral("TAR_ESF_DESDE");
    case TCampoTarifa::EsfHasta: return QStringLiteral("TAR_ESF_HASTA");
    case TCampoTarifa::Pvo: return QStringLiteral("TAR_PVO");
    case TCampoTarifa::Pvp: return QStringLiteral("TAR_PVP");
  }
  return {};
}

// Adds 1.75 and rounds to a whole number, halves to even: 0 gives 2, 2.25 gives 4, and 0.75 makes
// 2.50, which gives 2.
Money CilindroHastaPara(const Money& desde) {
  const Money suma = desde + Money::FromRaw(17500);
  return Money::FromRaw(qint64(Money::DivRoundHalfEven(suma.Raw(), Money::Scale)) * Money::Scale);
}

std::vector<std::pair<TCampoTarifa, QVariant>> EfectosAsignarTarifa(TCampoTarifa campo, const QVariant& valor) {
  switch (campo) {
    case TCampoTarifa::Rango:
    case TCampoTarifa::DiaDesde:
    case TCampoTarifa::DiaHasta:
      // The order matters: setting CilDesde to 0 first makes CilHasta 2, and the second entry then
      // brings it back to 0.
      return {{TCampoTarifa::CilDesde, Valor(Money())}, {TCampoTarifa::CilHasta, Valor(Money())}};
    case TCampoTarifa::CilDesde:
      return {{TCampoTarifa::CilHasta, Valor(CilindroHastaPara(ComoDioptria(valor)))}};
    case TCampoTarifa::CilHasta:
      return {{TCampoTarifa::EsfDesde, Valor(Money())}, {TCampoTarifa::EsfHasta, Valor(Money(2))}};
    default:
      return {};
  }
}

QVariant& TFilaTarifa::Campo(TCampoTarifa c) {
  switch (c) {
    case TCampoTarifa::DiaDesde: return diaDesde;
    case TCampoTarifa::DiaHasta: return diaHasta;
    case TCampoTarifa::Rango: return rango;
    case TCampoTarifa::CilDesde: return cilDesde;
    case TCampoTarifa::CilHasta: return cilHasta;
    case TCampoTarifa::EsfDesde: return esfDesde;
    case TCampoTarifa::EsfHasta: return esfHasta;
    case TCampoTarifa::Pvo: return pvo;
    case TCampoTarifa::Pvp: return pvp;
  }
  // Reached just for a value outside the enumeration, as a reference has to refer to something.
  return pvp;
}

const QVariant& TFilaTarifa::Campo(TCampoTarifa c) const { return const_cast<TFilaTarifa*>(this)->Campo(c); }

void AsignarTarifa(TFilaTarifa& fila, TCampoTarifa campo, const QVariant& valor) {
  fila.Campo(campo) = valor;
  // The recursion ends because effects run from range or diameter to cylinder to sphere, and
  // sphere and price columns have none.
  for (const auto& [c, v] : EfectosAsignarTarifa(campo, valor)) AsignarTarifa(fila, c, v);
}

std::vector<std::pair<TCampoTarifa, QVariant>> AsignacionesFilaNueva(const TFilaTarifa& a) {
  auto vacio = [](const QVariant& v) { return !v.isValid() || v.isNull(); };
  // Kept values are copied as read (prices carry four decimals).
  auto oCero = [&](const QVariant& v) { return vacio(v) ? Valor(Money()) : v; };
  // A missing upper sphere differs from 0: missing gives a new row of 0 to 0, while 0 gives 0.25
  // to 2.00.
  const bool sinEsfera = vacio(a.esfHasta);
  const Money esf = ComoDioptria(a.esfHasta);
  // Sphere follows cylinder because setting CilHasta resets it. After a row ending at 2.00 the new
  // one runs from 2.25 to 4.00. DiaHasta is not carried over.
  return {
      {TCampoTarifa::DiaDesde, a.diaDesde},
      {TCampoTarifa::Rango, a.rango},
      {TCampoTarifa::CilDesde, oCero(a.cilDesde)},
      {TCampoTarifa::CilHasta, oCero(a.cilHasta)},
      {TCampoTarifa::EsfDesde, Valor(sinEsfera ? Money() : esf + Money::FromRaw(2500))},
      {TCampoTarifa::EsfHasta, Valor(sinEsfera ? Money() : esf + Money(2))},
      {TCampoTarifa::Pvo, oCero(a.pvo)},
      {TCampoTarifa::Pvp, oCero(a.pvp)},
  };
}

TFilaTarifa FilaTarifaNueva(const TFilaTarifa& anterior) {
  TFilaTarifa f;
  // Goes through AsignarTarifa, so the row ends up as if the columns had been entered one by one.
  for (const auto& [c, v] : AsignacionesFilaNueva(anterior)) AsignarTarifa(f, c, v);
  return f;
}
