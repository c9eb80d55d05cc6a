#pragma once
// Display formats of the templates, written as the users of the old designer know them:
// numbers "#,##0.00", "+ #0.00;- #0.00" (positive;negative;zero sections), dates "dd/mm/yyyy hh:nn".
// Numbers come out with "," as decimal and "." as thousands separator unless changed.
#include <QDateTime>
#include <QString>
#include <QVariant>

struct TfrxSeparadores {
  QChar decimal = ',';
  QChar miles = '.';
};
TfrxSeparadores& SeparadoresInforme();

class Money;
QString FormatFloat(const QString& formato, double valor);
QString FormatFloat(const QString& formato, Money valor);  // exact: never through a double
QString FormatDateTime(const QString& formato, const QDateTime& valor);
// A value as a text object prints it: null is empty; numbers and dates through the format (or
// the defaults); everything else as text.
QString FormatearValor(const QVariant& valor, const QString& formato);
