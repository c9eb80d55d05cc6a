#pragma once
// Draws prepared pages with QPainter: the one drawing routine behind preview, printing and PDF.
#include <QRectF>

#include "report/Prepared.h"

class QPainter;

// Draws a page into `destino` (device coordinates of the painter), scaled to fit its width.
void DibujarPagina(QPainter& p, const TfrxPaginaPreparada& pagina, const QRectF& destino);
// Draws one item; the painter's units must already be millimetres of the page.
void DibujarElemento(QPainter& p, const TfrxElemento& e);
