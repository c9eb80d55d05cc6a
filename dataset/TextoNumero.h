#pragma once
// A number as the program shows it: the locale's sign and decimal point, thousands always
// grouped ("1.234,56"), also where the locale's own data leave four-digit groups apart
// (Spanish). A locale told to omit the group separator keeps it omitted.
#include <QLocale>
#include <QString>

QString TextoNumero(double valor, char formato = 'f', int precision = 2, const QLocale& locale = QLocale());
QString TextoNumero(qint64 valor, const QLocale& locale = QLocale());
