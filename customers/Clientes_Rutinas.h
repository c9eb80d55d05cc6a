#pragma once
// Rules of the customer card that need no window: the status panel text, the opening page and
// the age shown on the card.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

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

// A dioptre of the optometry and keratometry lists: "+ 1,25", "- 0,50", empty when unset.
QString FormatoDioptria(const QVariant& v);
// The contact-lens list's "Potencia" of one eye: with a cylinder, axis "º " cylinder and
// sphere (sphere, cylinder and axis "º" when esfCilEje); without one the sphere alone.
QString TextoPotenciaLente(const QVariant& esfera, const QVariant& cilindro, const QVariant& eje, bool esfCilEje);

// The kind of values an optometry row shows: "P" its prescription, else "S" subjective,
// "A" autorefractometer or "L" lensometer values, copied into the shown columns of both eyes
// (OPT_OD_EJE, OPT_OD_CILINDRO, OPT_OD_LEJOS, OPT_OD_ADICION and their OPT_OI_ twins).
QString CalcularTipoOptometria(const std::function<QVariant(const QString&)>& valor,
                               const std::function<void(const QString&, const QVariant&)>& poner);
