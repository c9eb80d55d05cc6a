#pragma once
// The voucher sheet: "Promocion.frf", three labels across, the vouchers that match the given
// keys (null: any).
#include <QVariant>

#include "report/Prepared.h"

class QWidget;
class TClientDataSet;

// Opens the print data of the vouchers that match (the caller frees it).
TClientDataSet* AbrirDatosPromocion(QObject* owner, const QVariant& idVale, const QVariant& idMailing,
                                    const QVariant& idPromocion);
// The pages of the sheet over its rows (cdsPromocion of the template). Throws EfrxError.
TfrxPreparedReport PrepararPromocion(TClientDataSet& hoja);
// Asks where the sheet starts and how many copies, then the preview (or the designer). A
// cancelled question leaves no empty labels and one copy; no matching voucher is told.
void ImprimirPromocion(QWidget* owner, const QVariant& idVale, const QVariant& idMailing, const QVariant& idPromocion);
