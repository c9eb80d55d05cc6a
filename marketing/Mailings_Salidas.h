#pragma once
// What a mailing's printed outputs hand to their templates, without widgets: the blank positions
// before the first label or card, and the recipients' label and card data, each with the shop the
// customer belongs to.
#include <QString>

class TClientDataSet;

namespace Mailings {

// The label sheet has two columns, the card sheets three: the positions left blank before a sheet
// started at (fila, columna), both from 1.
int EtiquetasEnBlanco(int fila, int columna);
int CarnetsEnBlanco(int fila, int columna);

// The recipients of :MAI_ID with their latest optometry (highest key) and their own shop, by
// surname.
QString SqlDatosEtiquetas();
// Opens `datos` (on `conexion`) over the mailing's recipients and puts `blancas` rows with key 0
// and nothing else before the first one; those rows are never written.
void AbrirDatosEtiquetas(TClientDataSet& datos, const QString& conexion, qint64 idMailing, int blancas);

}  // namespace Mailings
