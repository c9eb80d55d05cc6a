/*
 * Computes the figures and choices of a contact-lens order from plain values, with no dataset or
 * window. The functions keep no state and can be called in any order. Amounts and powers are
 * converted to Money before they are compared or added, so the arithmetic is decimal.
 * PrecioLentilla relies on the shared VAT rules to move a price between rates.
 */
#include "sales/core/Lentillas.h"

#include "frame/data/Traduccion.h"
#include "sales/core/Ventas_Calculos.h"

namespace VentasLentillas {

namespace {
// Half of Money's scale is exactly 0.50, with no conversion from floating point.
const Money kMedio = Money::FromRaw(Money::Scale / 2);
}

Money KMedio(const QVariant& radioH, const QVariant& radioV) {
  // The divisor is 2 even when one radius is empty: 7.80 and 7.60 give 7.70, but 7.80 alone gives
  // 3.90.
  return (VariantAMoneda(radioH) + VariantAMoneda(radioV)) / 2;
}

Money AstigmatismoCornea(const QVariant& potH, const QVariant& ejeH, const QVariant& potV, const QVariant& ejeV) {
  const Money h = VariantAMoneda(potH), v = VariantAMoneda(potV);
  // Rounding affects only the choice of axis, not the difference. With 43.40 horizontal and 43.20
  // vertical both round to 43, so the vertical axis is read although the horizontal power is
  // greater.
  const int eje = h.Round(0) > v.Round(0) ? ejeH.toInt() : ejeV.toInt();
  Money valor = v - h;
  if (valor > Money()) valor = -valor;
  // The correction comes after the sign is made negative. Powers 44.00 and 42.50 with the
  // horizontal axis at 90 give −1.50 + 0.50 = −1.00; equal powers at 90 give +0.50. Axes from 11
  // to 79 and from 101 to 169 change nothing.
  if (eje >= 80 && eje <= 100) valor = valor + kMedio;
  else if ((eje >= 0 && eje <= 10) || (eje >= 170 && eje <= 180)) valor = valor - kMedio;
  return valor;
}

// The two sources differ in prefix and in the sphere's name: for the right eye QUE_OPT_OD_ESFERA
// against OPT_OD_LEJOS.
TColumnasPotencia ColumnasPotencia(bool hayQueratometria, bool derecha) {
  const QString ojo = derecha ? QStringLiteral("OD") : QStringLiteral("OI");
  if (hayQueratometria) {
    const QString p = QStringLiteral("QUE_OPT_") + ojo + QLatin1Char('_');
    return {true, p + QStringLiteral("EJE"), p + QStringLiteral("CILINDRO"), p + QStringLiteral("ESFERA"),
            p + QStringLiteral("ADICION")};
  }
  const QString p = QStringLiteral("OPT_") + ojo + QLatin1Char('_');
  return {false, p + QStringLiteral("EJE"), p + QStringLiteral("CILINDRO"), p + QStringLiteral("LEJOS"),
          p + QStringLiteral("ADICION")};
}

namespace {
bool Coincide(const QVariant& linea, const QVariant& fila) {
  // The row is tested first, so two empty values match. Comparing as Money makes −2 and −2.00
  // equal. A 0 in the list is a value, and an empty one in the line does not match it.
  if (fila.isNull()) return true;
  if (linea.isNull()) return false;
  return VariantAMoneda(linea) == VariantAMoneda(fila);
}
}  // namespace

bool CoincideTarifa(const TPotenciasTarifa& linea, const TPotenciasTarifa& fila) {
  return Coincide(linea.eje, fila.eje) && Coincide(linea.cilindro, fila.cilindro) && Coincide(linea.esfera, fila.esfera);
}

TPrecioLentilla PrecioLentilla(Money marPvcFijo, Money marPvpFijo, const QVariant& lenPvp, bool ivaPorTipoCliente,
                               const std::optional<Ventas::TIva>& tipoFacturacion,
                               const std::optional<Ventas::TIva>& categoria) {
  TPrecioLentilla r;
  // The fixed cost alone decides: with a cost of 10 and a fixed price of 0 the lens sells at 0,
  // and the list is not consulted.
  if (!marPvcFijo.IsZero()) r.pvp = marPvpFijo;
  else r.pvp = VariantAMoneda(lenPvp);
  // If any of the three conditions is missing, iva stays empty and the price is not moved, so
  // rates and price change together or not at all.
  if (ivaPorTipoCliente && tipoFacturacion && categoria) {
    r.iva = tipoFacturacion;
    r.pvp = Ventas::PrecioEnIvaLinea(r.pvp, categoria->iva, tipoFacturacion->iva);
  }
  return r;
}

Money PrecioPedido(const QVariant& pvpDerecha, const QVariant& pvpIzquierda) {
  return VariantAMoneda(pvpDerecha) + VariantAMoneda(pvpIzquierda);
}

QString Concepto(bool hayDerecha, const QString& modeloDerecha, bool hayIzquierda, const QString& modeloIzquierda) {
  QString c = _("Lentes de Contacto");
  // With both lenses only the right model is named; with neither, the translated phrase stands
  // alone.
  if (hayDerecha) c += QLatin1Char(' ') + modeloDerecha;
  else if (hayIzquierda) c += QLatin1Char(' ') + modeloIzquierda;
  return c;
}

}  // namespace VentasLentillas
