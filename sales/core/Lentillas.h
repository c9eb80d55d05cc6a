#pragma once
// The contact-lens order's rules without a window: the keratometry's figures, where a new
// line's powers come from, which rows of a maker's price list fit a line, the price a lens
// takes from the list, and the order's price and concept.
#include <QString>
#include <QVariant>
#include <optional>

#include "dataset/Money.h"
#include "sales/core/Iva.h"

namespace VentasLentillas {

// "K Medio": the mean of the horizontal and vertical radii; an empty radius counts 0.
Money KMedio(const QVariant& radioH, const QVariant& radioV);

// "Ast. Córnea": −|vertical power − horizontal power|, read on the horizontal axis when the
// horizontal power rounded to a whole number (halves to even) is greater than the vertical one
// so rounded, else on the vertical axis; then +0.50 for an axis from 80 to 100 and −0.50 for one
// from 0 to 10 or from 170 to 180. Empty values count 0.
Money AstigmatismoCornea(const QVariant& potH, const QVariant& ejeH, const QVariant& potV, const QVariant& ejeV);

// The examination columns a new line's powers are read from, for one eye: the keratometry's
// contact-lens prescription when the sale names a keratometry, else the optometry's (far sphere).
struct TColumnasPotencia {
  bool queratometria;  // read from the keratometry (else from the optometry)
  QString eje, cilindro, esfera, adicion;
};
TColumnasPotencia ColumnasPotencia(bool hayQueratometria, bool derecha);

// A lens line's powers and a price-list row's. The list's empty axis, cylinder or sphere fits any
// value of the line; a value the list holds fits only the same value, never an empty one of the
// line (a spherical line takes no toric row).
struct TPotenciasTarifa {
  QVariant eje, cilindro, esfera;
};
bool CoincideTarifa(const TPotenciasTarifa& linea, const TPotenciasTarifa& fila);

// The price a lens takes from the maker's list. A brand with a fixed cost sells at its fixed
// price whatever the list says; else the list's price; else 0. Under VAT by invoicing type, when
// the sale's type and the line's category are known, the line takes the type's rates and the
// price moves from the category's VAT to them.
struct TPrecioLentilla {
  Money pvp;
  std::optional<Ventas::TIva> iva;  // the rates the line takes; none: it keeps its own
};
TPrecioLentilla PrecioLentilla(Money marPvcFijo, Money marPvpFijo, const QVariant& lenPvp, bool ivaPorTipoCliente,
                               const std::optional<Ventas::TIva>& tipoFacturacion,
                               const std::optional<Ventas::TIva>& categoria);

// The order's price: the right lens's price plus the left one's; a missing lens counts 0.
Money PrecioPedido(const QVariant& pvpDerecha, const QVariant& pvpIzquierda);

// "Lentes de Contacto" (translated) and the right lens's model, or without right lens the left
// one's.
QString Concepto(bool hayDerecha, const QString& modeloDerecha, bool hayIzquierda, const QString& modeloIzquierda);

}  // namespace VentasLentillas
