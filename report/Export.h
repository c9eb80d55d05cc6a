#pragma once
// Exports and printing of a prepared report. Each returns false (with the reason in *error) when
// the file or the print job did not come out; a partial file is removed.
#include <QString>
#include <functional>

#include "report/Prepared.h"

class QPrinter;
class QWidget;

// Vector PDF, one PDF page per report page. Page size in points: A4 portrait (595 x 842), or
// landscape letter (792 x 612) for every page when the first page is wider than tall.
// Each page is scaled to fit, keeping its proportions. `alPagina(i)` is called before page i (1-based).
bool ExportarPDFInforme(const TfrxPreparedReport& informe, const QString& fichero, QString* error = nullptr,
                        const std::function<void(int)>& alPagina = {});

// Text items as rows: items whose tops are within half a millimetre form one row, ordered left
// to right. CSV joins a row with the delimiter (quoting when needed); text lays it out in columns.
bool ExportarCSVInforme(const TfrxPreparedReport& informe, const QString& fichero, QChar delimitador = ';',
                        QString* error = nullptr);
bool ExportarTextoInforme(const TfrxPreparedReport& informe, const QString& fichero, QString* error = nullptr);
QStringList FilasTexto(const TfrxPaginaPreparada& pagina);  // rows of one page (CSV-less), for tests

// Printing. The dialog runs through the modal hook; a cancelled dialog prints nothing and gives false.
bool ImprimirEn(const TfrxPreparedReport& informe, QPrinter& impresora, QString* error = nullptr);
// The dialog starts on the printer named `impresora` when there is one of that name.
bool ImprimirConDialogo(const TfrxPreparedReport& informe, QWidget* padre, QString* error = nullptr,
                        const QString& impresora = QString());
// Prints at once on the queue of that name (none matches: the default printer), one copy.
bool ImprimirDirecto(const TfrxPreparedReport& informe, const QString& impresora, QString* error = nullptr);
