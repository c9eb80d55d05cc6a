#pragma once
// The mailing card's outputs that need no letter: address labels, customer cards with and without
// photo, and the promotion vouchers of the recipients. Each works on the frozen recipient list,
// running the selection first when the list is not frozen yet.
#include <QString>

#include "report/Prepared.h"

class TfrmMailings;
class QMenu;

namespace Mailings {

enum class THojaEtiquetas { Etiquetas, Carnets, CarnetsFoto };

// Frozen list, or a selection run that succeeded (it told its own failure).
bool PuertaSalida(TfrmMailings& card);

// The sheet's pages over the mailing's recipients, `blancas` positions left blank first.
TfrxPreparedReport PrepararEtiquetas(const QString& conexion, qint64 idMailing, THojaEtiquetas hoja, int blancas);
QString PlantillaEtiquetas(THojaEtiquetas hoja);

// Wires the card's buttons "Etiquetas", "Carnets", "Carnets Fotos" and "Promociones" and the
// fixed promotions' menu `mnuPromociones`.
void ConectarSalidas(TfrmMailings* card);

}  // namespace Mailings
