#pragma once
// The glasses assistant's arithmetic and texts, reachable without a window: the sphere a lens
// takes by kind of glasses, the price of a pair, the sale's concept, the supplements' text and
// percentage prices, the dioptre text and the workshop figures.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

#include "dataset/Money.h"

namespace VentasGafas {

// Kinds of glasses (VT_GAFAS_TIPOS).
enum TipoGafas { Lejos = 1, Cerca = 2, Sol = 3, Progresivas = 4, Bifocales = 5, Intermedia = 6 };

// The examination's sphere a lens of this kind takes: near for 2, intermediate for 6, else far.
QVariant EsferaPorTipo(int tipo, const QVariant& lejos, const QVariant& media, const QVariant& cerca);
// The examination column of that sphere for an eye ("OD" or "OI"): OPT_OD_CERCA, ...
QString ColumnaEsfera(int tipo, const QString& ojo);
// The kind's word in the sale's concept, untranslated; empty for any other kind.
QString PalabraTipo(int tipo);

// Frame price + frame supplement + each lens's price + its supplements; empty values count 0.
struct TPartesGafas {
  QVariant montura, monturaSuplemento, lenteOD, suplementosOD, lenteOI, suplementosOI;
};
Money PrecioGafas(const TPartesGafas& p);

// "Lentes" or "Gafa", the kind's word, the frame's model, then the right lens's model (or,
// without right lens, the left one's); each word translated.
QString Concepto(bool hayMontura, int tipo, const QString& modeloMontura, bool hayOD, const QString& modeloOD,
                 bool hayOI, const QString& modeloOI);

// The lens line's supplement text from (maker's reference, description) in their order.
QString TextoSuplementos(const QList<QPair<QString, QString>>& suplementos);
// A supplement priced as a percentage of the lens's amount, four decimals.
Money ImportePorcentaje(Money importeLente, Money porcentaje);

// The figures a lens line carries when posted.
struct TFigurasLinea {
  Money pvp, total, base;
};
TFigurasLinea FigurasLinea(const QVariant& pvpSinSuplementos, const QVariant& suplementos, const QVariant& dto,
                           const QVariant& unidades, const QVariant& iva);

// "+ 1.25", "- 0.50" (the locale's decimal separator); empty for a null value.
QString FormatoDioptrias(const QVariant& v);
// A typed "+" is dropped from power texts.
QString EliminarMes(const QString& texto);

// The eye's naso-pupillary distance when above 0, else half the interpupillary one when above 0,
// else nothing.
std::optional<double> DistanciaNasopupilar(const QVariant& np, const QVariant& ip);

// The workshop's derived figures; each empty when one of its inputs is.
struct TDatosTaller {
  std::optional<double> centros, diametroOD, diametroOI, desplazamientoOD, desplazamientoOI;
};
TDatosTaller CalcularTaller(std::optional<double> frente, std::optional<double> puente, std::optional<double> dnpOD,
                            std::optional<double> dnpOI);
// A value as the workshop reads it: null or unreadable text is nothing.
std::optional<double> Medida(const QVariant& v);
// The shortest decimal text of a figure; empty for nothing.
QString TextoMedida(std::optional<double> v);

}  // namespace VentasGafas
