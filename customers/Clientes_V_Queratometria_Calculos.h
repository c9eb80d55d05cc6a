#pragma once
// Computations of the keratometry record that need no window: corneal powers from radii, the
// second meridian's axis, the auto-keratometer's means and astigmatism, the manual astigmatism,
// the texts of dioptres and axes, the next visit and what a new record copies. Values are exact
// decimals with the database's eight places (Decimal8); rows are read through a reader.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "customers/Clientes_V_Optometria_Calculos.h"

namespace Queratometria {

// The care products' category (PR_PRODUCTOS.PRD_PRS_ID) and the contact lenses' product group.
inline constexpr int kCategoriaMantenimiento = 20;
inline constexpr int kGrupoLentesContacto = 3;
// CL_ADA_TIPOS.ADT_ID of "others", described in the record's own text.
inline constexpr int kAdaptacionOtros = 4;

// 337.5 / r (keratometric index 1.3375, r in mm) to eight places; 0 for r <= 0.
Decimal8 RadioADioptrias(Decimal8 radio);
// The integer part plus the fraction to a quarter: below 0.125 nothing, below 0.375 a quarter,
// below 0.625 a half, below 0.875 three quarters, else one. A negative value is truncated
// towards zero (its fraction counts as below 0.125); only positive powers reach it here.
Decimal8 RedondearCuarto(Decimal8 x);
// x − 90 above 90, else x + 90 (180 → 90, 90 → 180, 0 → 90).
int EjePerpendicular(int eje);
std::optional<int> EjePerpendicular(std::optional<int> eje);
// (r1 + r2) / 2, exact.
Decimal8 RadioMedio(Decimal8 r1, Decimal8 r2);
// To hundredths, halves up: integer part of (value × 100 + 0.5) / 100.
Decimal8 RedondearCentesimas(Decimal8 x);

// The astigmatism of two meridians' powers: −|h − v| when both exist, else empty.
std::optional<Decimal8> PotenciaAstigmatismo(const QVariant& potH, const QVariant& potV);
// The meridian of the astigmatism: the first axis when v ≥ h (empty powers as 0), else the second.
QVariant EjeAstigmatismo(const QVariant& ejeH, const QVariant& ejeV, const QVariant& potH, const QVariant& potV);

// Reads a column of the record by name.
using TLectorQueratometria = std::function<QVariant(const QString& campo)>;

// What a change of `campo` writes, in order, both eyes, the right eye first: only the columns
// whose new value differs from the one read (or assigned before in the same list). The columns
// assigned run their own rules when the card writes them.
QList<TAsignacion> ReglasQueratometria(const QString& campo, const TLectorQueratometria& leer);

// Dioptres: "+ 1,25" / "- 0,50" shown, "1,25" in the edit, empty for empty.
QString TextoDioptrias(const QVariant& v, bool editando, QChar separador = QLatin1Char(','));
// Axes in whole degrees: "90º" shown, "90" in the edit, empty for empty.
QString TextoEje(const QVariant& v, bool editando);
// Radii: "7,80".
QString TextoRadio(const QVariant& v, QChar separador = QLatin1Char(','));

// The power of a fitted lens in the fitting grid: with a cylinder, "sphere cylinder axisº" when
// `formatoEsfCilEje` is 1, else "axisº cylinder sphere"; without one, the sphere alone; else empty.
// Dioptres as "+1,25" / "-0,50" (the sign and no blank), the axis as a whole number.
QString TextoPotenciaAdaptacion(const QVariant& esfera, const QVariant& cilindro, const QVariant& eje,
                                int formatoEsfCilEje, QChar separador = QLatin1Char(','));
// The fitting row's keratometer powers after a change of `campo` (ADA_<e>_QUE_RADIO_H or _V): for
// both eyes, each radius that is not 0 gives its power to a quarter of 337.5 / r, written each time.
QList<TAsignacion> ReglasAdaptacion(const QString& campo, const TLectorQueratometria& leer);

// QUE_PROXIMA_VISITA for a record on `fecha`: `meses` calendar months later, the day clamped to
// the target month's last day. Invalid without a date.
QDate ProximaVisita(const QDate& fecha, int meses);

// The columns a new record copies from the customer's latest keratometry, in the order they are
// assigned.
const QStringList& ColumnasCopiaQueratometria();
// The refraction taken from an optometry: (keratometry column, optometry column), in order;
// QUE_OPT_FECHA first.
const std::vector<std::pair<QString, QString>>& ParesOptometria();
// Whether the refraction copied (its date `fechaCopiada`) gives way to the optometry of
// `fechaOptometria`: an empty date counts as the earliest, so no optometry never does and an
// empty copied date always does when there is one.
bool RefraccionDeOptometria(const QVariant& fechaCopiada, const QVariant& fechaOptometria);

}  // namespace Queratometria
