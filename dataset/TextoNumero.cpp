/*
 * Formats a number without group separators and then inserts the locale's own every three digits,
 * unless the locale omits them.
 */
#include "dataset/TextoNumero.h"

namespace {
QString Agrupar(QString t, const QLocale& l) {
  if (l.numberOptions() & QLocale::OmitGroupSeparator) return t;
  const QString separador = l.groupSeparator();
  int inicio = 0;
  while (inicio < t.size() && !t.at(inicio).isDigit()) ++inicio;  // the sign
  int fin = inicio;
  while (fin < t.size() && t.at(fin).isDigit()) ++fin;  // up to the decimal point or the exponent
  // Works from the right so the earlier positions stay valid: 1234567 gets separators at 4, then
  // 1. Stopping at inicio keeps one from leading the digits of 123456.
  for (int i = fin - 3; i > inicio; i -= 3) t.insert(i, separador);
  return t;
}
QLocale SinGrupos(QLocale l) {
  l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
  return l;
}
}  // namespace

QString TextoNumero(double valor, char formato, int precision, const QLocale& locale) {
  return Agrupar(SinGrupos(locale).toString(valor, formato, precision), locale);
}

QString TextoNumero(qint64 valor, const QLocale& locale) { return Agrupar(SinGrupos(locale).toString(valor), locale); }
