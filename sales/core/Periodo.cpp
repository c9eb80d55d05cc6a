/*
 * Turns a year and a month into a first and last date, testing the year first, so month 5 without
 * a year gives two empty dates.
 */
#include "sales/core/Periodo.h"

#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"

namespace Ventas {

TPeriodoLista PeriodoMesAno(int ano, int mes) {
  if (ano == 0) return {FechaNula(), mes == 0 ? QDate(3000, 1, 1) : FechaNula()};
  if (mes == 0) return {QDate(ano, 1, 1), QDate(ano, 12, 31)};
  const QDate primero(ano, mes, 1);
  return {primero, UltimoDiaMes(primero)};
}

}  // namespace Ventas
