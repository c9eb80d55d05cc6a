#pragma once
// Prats' import line: one pair of glasses lenses as a single fixed-width line (a 91-character
// header, two 138-character lens parts and 120 blanks) for Prats' ordering program. Numbers
// are written without sign or separator, zero-padded, their sign apart; a value with more
// digits than its field stops the line, but for the brand reference, of which Prats reads the
// last ten digits.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "purchasing/fabricantes/Pedido_Registro.h"

struct TLentePrats {
  qint64 venta = 0;                 // VPR_VTA_ID
  QString marca;                    // MAR_MARCA, to name it
  QString refFabricante;            // MAR_REF_FABRICANTE: a whole number
  std::optional<qint64> diametro;   // PLI_CRIS_DIAMETRO
  std::optional<qint64> eje;        // PLI_CRIS_EJE (null as 0)
  std::optional<double> cilindro, esfera, adicion;
};

// "n" digits of |valor| with `decimales` implied; blanks when unset. Throws EFicheroPedido
// naming `campo` when it has more digits.
QString NumeroPrats(const QString& campo, std::optional<double> valor, int ancho, int decimales);
// "+" for zero or positive, "-" for negative, a blank when unset.
QChar SignoPrats(std::optional<double> valor);

// The line without its line end. Throws EFicheroPedido naming the sale and the field, or the
// brand whose reference is not a whole number.
QByteArray LineaPrats(const QString& cuenta, const QDateTime& ahora, const TLentePrats& primera,
                      const TLentePrats& segunda, const TPaginaCodigos& pagina);
