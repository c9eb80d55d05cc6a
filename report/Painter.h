#pragma once
// Draws prepared pages with QPainter: the one drawing routine behind preview, printing and PDF.
#include <QRectF>

#include "report/Prepared.h"

class QPainter;

// A text item laid out as every page shows it: in the item's width, by the font's metrics at its
// exact point size. Millimetres from the item's corner.
struct TfrxLineaTexto {
  QString texto;
  double x = 0, base = 0, ancho = 0;  // left edge, baseline, natural width
  bool justificar = false;            // spread to the width (justified, not a paragraph's last line)
};
struct TfrxTextoDispuesto {
  std::vector<TfrxLineaTexto> lineas;  // only the lines that fit the box whole
  double alto = 0;                     // height all lines would need, fitting or not
};
// With altoCaja <= 0 every line is kept (the height a stretching text needs).
TfrxTextoDispuesto DisponerTexto(const TfrxElemento& e, double altoCaja);

// Draws a page into `destino` (device coordinates of the painter), scaled to fit its width.
void DibujarPagina(QPainter& p, const TfrxPaginaPreparada& pagina, const QRectF& destino);
// Draws one item; the painter's units must already be millimetres of the page.
void DibujarElemento(QPainter& p, const TfrxElemento& e);
