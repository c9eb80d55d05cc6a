#pragma once
// The dates a sales list reads from its month and year boxes.
#include <QDate>

namespace Ventas {

struct TPeriodoLista {
  QDate desde, hasta;
  bool operator==(const TPeriodoLista&) const = default;
};

// ano and mes 0 stand for "(Todos)". A year alone: the whole year; a month of a year: that
// month; a month without a year: the empty date on both ends (nothing but rows on it);
// neither: from the empty date up to 1 January 3000.
TPeriodoLista PeriodoMesAno(int ano, int mes);

}  // namespace Ventas
