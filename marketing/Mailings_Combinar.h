#pragma once
// The letters of a mailing: the recipient data every output merges (one row per recipient, in the
// order the letters go out) and the merge of a letter's fields ("[Nombre]") for one recipient.
// No widgets: the merge works on a QTextDocument.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QObject;
class QTextDocument;
class TClientDataSet;

namespace Mailings {

// The columns of the recipient data, in the order of the statement.
const QStringList& ColumnasDatosCarta();

// The recipient data of a mailing, bound as :EMP_ID (the mailing's shop) and :MAI_ID: the
// customer, the date parts of his birth and of the next visit of his latest optometry and
// keratometry, the recall intervals of the settings and the shop's data; ordered by surname, then
// by recipient. The settings are read from their one row whatever its key; a shop that is not
// there leaves its columns empty, never the list.
QString SqlDatosCarta();

// The key of the customer's latest optometry and keratometry (greatest date, then greatest key; one
// without date is older than any dated one), as subqueries over CL_CLIENTES.ID: the selection and
// the letters take the same examination.
QString SubconsultaUltimaOptometria();
QString SubconsultaUltimaQueratometria();

// The recipient data of mailing `idMailing` of shop `idEmpresa`, open on the program's connection
// and owned by `owner`. Throws EDatabaseError when it cannot be read.
TClientDataSet* AbrirDatosCarta(QObject* owner, qint64 idEmpresa, qint64 idMailing);

// A merge field: written "[campo]" in a letter, filled from the recipient data's column `columna`.
struct TCampoCarta {
  QString campo;
  QString columna;
};

// The merge fields of the data module's list `cdsMailings_CamposImpresion` (MCI_CAMPO, MCI_SQL),
// in its order (MCI_ORDEN). Rows without a name are left out.
std::vector<TCampoCarta> CamposCarta(const TClientDataSet& campos);
// The list above as the data module holds it; empty without a data module or list.
std::vector<TCampoCarta> CamposCartaDataModule();

// The fields whose column is not in `columnas` (in any case), each once, in the fields' order.
QStringList CamposSinColumna(const std::vector<TCampoCarta>& campos, const QStringList& columnas);
// Refuses (ERechazo naming them) fields whose column the recipient data do not have: checked
// before any letter goes out.
void ComprobarCamposCarta(const std::vector<TCampoCarta>& campos);

// The text a field writes for a column's value: the month name for the two next-visit months, the
// value's text otherwise (empty for null).
QString TextoCampoCarta(const QString& columna, const QVariant& valor);

// Replaces every "[campo]" of each field, in the fields' order and in any case, by the text of its
// column's value (`valor` gets the column name). The value keeps the character format of the
// placeholder; the search goes on after it, so a value holding its own placeholder is inserted
// once. Placeholders of other names are left as they are.
void CombinarCarta(QTextDocument& doc, const std::vector<TCampoCarta>& campos,
                   const std::function<QVariant(const QString& columna)>& valor);
// The same with the current row of `datos`; a field whose column `datos` lacks throws ERechazo
// naming it, before anything is replaced.
void CombinarCarta(QTextDocument& doc, const std::vector<TCampoCarta>& campos, const TClientDataSet& datos);

}  // namespace Mailings
