#pragma once
// A mailing's recipients: each criterion's clause from the catalogue turned into a condition with
// bound values, the selection statement over the customer file, and the run that replaces the
// recipient list in one transaction. No widgets.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "dataset/Money.h"

namespace Mailings {

// Value kinds of a criterion (MLI_MTP_ID); other kinds bind their text.
inline constexpr int kTipoTexto = 2;
inline constexpr int kTipoNumero = 3;
inline constexpr int kTipoFecha = 4;
inline constexpr int kTipoBooleano = 6;
inline constexpr int kTipoEstadoCivil = 8;
inline constexpr int kTipoCategoria = 13;
inline constexpr int kTipoProveedor = 14;
inline constexpr int kTipoMarca = 15;
inline constexpr int kTipoProducto = 16;

// Kinds of mailing (MAI_MTI_ID).
inline constexpr int kGeneral = 1;
inline constexpr int kControlOptometrico = 2;
inline constexpr int kControlLC = 3;

// One criterion as the run reads it: the clause of its field-operator-type row and its value.
struct TCriterio {
  QString clausula;   // MOC_CLAUSULA, from the catalogue only
  int tipo = 0;       // MLI_MTP_ID
  QString parametro;  // MLI_PARAMETRO
  QVariant valor;     // MLI_PARAMETRO_VALOR (empty binds 0)
};

struct TParametro {
  QString nombre;  // "X0", "X1", ...
  QVariant valor;
  bool operator==(const TParametro&) const = default;
};

// A number as the editor takes it: digits with at most one decimal comma ("12,5"). Nothing when
// the text is no such number.
std::optional<double> NumeroCriterio(const QString& texto);
// A date written "dd/mm/yyyy", whatever the locale. Nothing when it is no date.
std::optional<QDate> FechaCriterio(const QString& texto);
QString TextoFechaCriterio(const QDate& fecha);

// "(" + clause + ")" with each ":P" and each ":F_Dia", ":F_Mes", ":F_Ano" replaced by ":X" + the
// counter, one parameter added per replacement and the counter advanced. Throws ERechazo naming
// the value when a number or date does not convert.
QString TraducirCriterio(const TCriterio& c, std::vector<TParametro>& parametros, int& contador);

// The selection statement's lines for a mailing with the conditions already translated, each
// after a line "and".
QStringList SentenciaMailing(qint64 idMailing, const QStringList& condiciones);

// Costs of a mailing: unit × customers; that over the replies (four decimals), or the total
// when nobody replied.
Money CosteTotal(Money unitario, int clientes);
Money CosteEfectivo(Money unitario, int clientes, int respuestas);

// Description of a new mailing of a kind for a month ("Control Optométrico Abril del 2.025").
QString DescripcionMailing(int tipo, int mes, int ano);
// A template value: "/INI_MES" and "/FI_MES" become the month's first and last day as
// "dd/mm/yyyy", "/OPTICA" the shop's name; any other text stays.
QString ValorPlantilla(const QString& valor, int mes, int ano, const QString& optica);

// Replaces the mailing's recipients in one transaction (joined when the caller has one): the
// vouchers of a previous run undone when it made any, the old recipients deleted, the selection
// inserted, the list frozen (MAI_IMPRESO 1, MAI_PROMOCION_CREADA 0). Any failure rolls it all back
// and throws, the previous list and its follow-up flags kept. `sentencia` receives the statement
// run (for support when it fails). The recipients selected.
int EjecutarSeleccion(const QString& conexion, qint64 idMailing, QStringList* sentencia = nullptr);

}  // namespace Mailings
