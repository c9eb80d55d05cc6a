#pragma once
// The brand card's, the lens range card's and the tariff editor's rules without a window, so that
// a value set by code runs through them as a typed one does.
#include "dataset/Money.h"
#include "products/core/Productos_Importes.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

// The VAT a brand's prices are worked with: its category's when the brand has a category, else
// its group's (empty when that is unknown).
std::optional<Money> IvaMarca(bool tieneCategoria, const std::optional<Money>& ivaCategoria,
                              const std::optional<Money>& ivaGrupo);

// The brand's price triangle (MAR_PVC_FIJO, MAR_PVP_FIJO, MAR_MARGEN_COMERCIAL) completed with
// that VAT: only the amount left empty is filled.
TResultadoImportes CalculaImportsMarca(bool tieneCategoria, const std::optional<Money>& ivaCategoria,
                                       const std::optional<Money>& ivaGrupo, std::optional<Money>& pvc,
                                       std::optional<Money>& pvp, std::optional<double>& margen);

// --- Cylinder sign of a lens range ---------------------------------------------------------

// The sign shown on load: positive when the smaller bound is 0 or more and the larger above 0
// (an empty bound counts as 0).
bool CilindroPositivo(const std::optional<Money>& desde, const std::optional<Money>& hasta);

// A bound whose sign contradicts the chosen one is negated; empty and 0 stay as they are.
std::optional<Money> SignoCilindro(const std::optional<Money>& valor, bool positivo);

// Swaps the bounds when both are set and the upper is below the lower.
void OrdenarLimites(std::optional<Money>& desde, std::optional<Money>& hasta);

// A click on a sign: both bounds take the sign, then are put in order.
void AplicarSignoCilindro(std::optional<Money>& desde, std::optional<Money>& hasta, bool positivo);

// --- A lens range's price row --------------------------------------------------------------

enum class TCampoTarifa { DiaDesde, DiaHasta, Rango, CilDesde, CilHasta, EsfDesde, EsfHasta, Pvo, Pvp };

QString NombreCampoTarifa(TCampoTarifa c);  // the column of PR_CRIS_TARIFA

// What assigning a value to one column of a price row assigns next, in order (a range or
// diameter resets the cylinder band; a lower cylinder sets the upper one to the next whole
// dioptre from lower + 1.75, halves to even; an upper cylinder resets the sphere band to 0-2).
// Each assignment runs its own rules again: the caller applies the list through the same path.
std::vector<std::pair<TCampoTarifa, QVariant>> EfectosAsignarTarifa(TCampoTarifa campo, const QVariant& valor);

// The upper cylinder for a lower one: lower + 1.75 rounded to a whole dioptre, halves to even.
Money CilindroHastaPara(const Money& desde);

// A price row as the rules see it (an invalid QVariant is an empty column).
struct TFilaTarifa {
  QVariant diaDesde, diaHasta, rango, cilDesde, cilHasta, esfDesde, esfHasta, pvo, pvp;
  QVariant& Campo(TCampoTarifa c);
  const QVariant& Campo(TCampoTarifa c) const;
};

// Assigns one column and cascades its rules through the row.
void AsignarTarifa(TFilaTarifa& fila, TCampoTarifa campo, const QVariant& valor);

// The assignments of a new row added after `anterior`, in the order they are made: diameter and
// range kept, cylinder band kept (0 when empty), sphere band continued (kept upper + 0.25 to kept
// upper + 2, both 0 when the kept upper is empty), prices kept (0 when empty).
std::vector<std::pair<TCampoTarifa, QVariant>> AsignacionesFilaNueva(const TFilaTarifa& anterior);

// The new row itself: every assignment run through the rules in that order.
TFilaTarifa FilaTarifaNueva(const TFilaTarifa& anterior);
