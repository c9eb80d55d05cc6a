#pragma once
// The arithmetic of the sales statistics, the sales journal and the sales by employee, on
// Money, without windows. Whole numbers and cents round halves to even.
#include <QColor>
#include <QDate>
#include <QString>
#include <vector>

#include "dataset/Money.h"

namespace Estadisticas {

// Profit of a row: sales − (cost − cost discount).
Money Beneficio(Money pvp, Money pvo, Money dtoPvo);
// To the nearest whole number, halves to even (the chart's values).
qint64 Entero(Money m);
// Year 2 against year 1 in whole numbers: each rounded first.
qint64 Diferencia(Money pvp1, Money pvp2);
// (pvp2 − pvp1) × 100 / pvp1 to a whole number; 0 when pvp1 is 0.
qint64 DiferenciaPorcentaje(Money pvp1, Money pvp2);
// The year's percentage difference, from the two years' totals of the rows:
// (T2 − T1) × 100 / T1 to cents; 0 when either total is 0. However many months the rows hold.
struct TMesVentas {
  Money pvp1, pvp2;
};
Money PorcentajeAnual(const std::vector<TMesVentas>& meses);
// The last day of the year-to-date of `ano` as of `hoy`: hoy's day and month in that year, or
// the day before when that year has no such day (29 February).
QDate FinAFecha(int ano, QDate hoy);
// The sales to date of year 2 against year 1, as the percentage box shows it ("12,50",
// "-3,00"): total2 × 100 / total1 − 100 to cents; empty when total1 is 0.
QString TextoPorcentajeAFecha(Money total1, Money total2);
// Colours of a figure by its text: white on red when it starts with "-", else black on lime.
struct TColores {
  QColor fondo, texto;
};
TColores ColoresCifra(const QString& texto);
// Amount over units to cents; 0 when the units are 0.
Money ImporteMedio(Money importe, Money unidades);
// The percentage rule: parte × 100 / total to a whole number; 0 when the total is 0.
qint64 Porcentaje(Money parte, Money total);
// A share of a breakdown, to cents: parte × 100 / total; 0 when the total is 0.
Money PorcentajeCentesimas(Money parte, Money total);
// Years offered by the year selectors: index i is 2100 − i, written with the thousands dot.
int AnoDeIndice(int indice);
int IndiceDeAno(int ano);
QString TextoAno(int ano);

}  // namespace Estadisticas
