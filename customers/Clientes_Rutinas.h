#pragma once
// Rules of the customer card that need no window: the status panel text, the opening page and
// the age shown on the card.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "dataset/Money.h"

// One row of CLI_Resumen.
struct TResumenCliente {
  int ptesEntrega = 0;        // jobs not yet delivered
  Money importePte;           // amount still to be paid
  QDateTime ultimaOptometria, ultimaQueratometria, ultimaContactologia;  // invalid = none
};

// The latest of the three visit dates; invalid when there is none.
QDateTime UltimaVisita(const TResumenCliente& r);
// The status panel: pending jobs, else pending amount, else months since the last visit,
// else "Sin Visitas".
QString TextoEstadoCliente(const TResumenCliente& r, const QDate& hoy = QDate::currentDate());
// An amount as ",0.00 €" with the Spanish separators ("1.234,50 €").
QString FormatoEuros(const Money& m);
// The page the card opens on for the settings value CFG_CLIENTES_PESTANYA: the caption of
// that page, "Ventas" for any value not recognised.
QString PestanyaInicialClientes(const QString& valorConfig);
// The card's "Edad": whole years since the birth date, empty without one.
QVariant EdadCliente(const QVariant& fechaNacimiento, const QDate& hoy = QDate::currentDate());
