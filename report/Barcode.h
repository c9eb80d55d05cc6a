#pragma once
// Barcodes through Zint: the symbol is encoded when the report is prepared and kept as bars
// (rectangles) and texts, scaled into the item's rectangle.
#include <QStringList>

#include "report/Prepared.h"

// Symbology names a template may use (CODE128, EAN13, ...).
QStringList SimbologiasBarras();
// Fills e.barras and e.textosBarras from e.texto; on failure leaves them empty and sets e.error.
void CodificarBarras(const QString& simbologia, bool mostrarTexto, TfrxElemento& e);
