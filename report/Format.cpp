/*
 * Turns numbers, dates and other values into printed text following the templates' formats.
 * FormatearValor picks the route by type and supplies defaults. Both FormatFloat overloads reduce
 * their value to a sign and a function that yields rounded digits, so Formatear and Seccion treat
 * double and Money alike. FormatDateTime rewrites the pattern into Qt's letters and lets QLocale
 * print it. The separators are shared state, read each time a number is built.
 */
#include "report/Format.h"

#include <QLocale>
#include <cmath>
#include <functional>

#include "dataset/Money.h"

#include "report/Expression.h"

// Returns the one shared instance by reference; a change affects whatever is formatted afterwards.
TfrxSeparadores& SeparadoresInforme() {
  static TfrxSeparadores s;
  return s;
}

namespace {

// Splits at ";" outside quotes and leaves the quotes in place, because Seccion interprets them.
// There is at least one section even for an empty format, so sec[0] always exists.
QStringList Secciones(const QString& formato) {
  QStringList r;
  QString actual;
  QChar comilla;
  for (QChar c : formato) {
    if (!comilla.isNull()) {
      if (c == comilla) comilla = QChar();
      actual += c;
    } else if (c == '"' || c == '\'') {
      comilla = c;
      actual += c;
    } else if (c == ';') {
      r << actual;
      actual.clear();
    } else {
      actual += c;
    }
  }
  r << actual;
  return r;
}

// Adds a separator wherever a multiple of three digits remains: 1234567 becomes 1.234.567.
QString Agrupar(const QString& entero) {
  QString r;
  const int n = entero.size();
  for (int i = 0; i < n; ++i) {
    r += entero[i];
    const int resto = n - 1 - i;
    if (resto > 0 && resto % 3 == 0) r += SeparadoresInforme().miles;
  }
  return r;
}

// The digits of a non-negative value rounded half away from zero to a number of decimals,
// "." as decimal point.
using Digitos = std::function<QString(int decimales)>;

Digitos DigitosDe(double v) {
  return [v](int maxDec) {
    // The small addition makes up for binary fractions just below a half: 1.005 * 100 is
    // 100.49999999999999, which would otherwise round to 1.00 instead of 1.01.
    const double escala = std::pow(10.0, maxDec);
    return QString::number(std::floor(v * escala + 0.5 + 1e-9) / escala, 'f', maxDec);
  };
}

// Exact for money: the four stored decimals are rounded as integers, never through a double.
Digitos DigitosDe(Money m) {
  return [raw = m.Raw() < 0 ? -m.Raw() : m.Raw()](int maxDec) {
    qint64 unidades = raw;
    int dec = 4;
    if (maxDec < 4) {
      qint64 paso = 1;
      for (int i = maxDec; i < 4; ++i) paso *= 10;
      // Adding half a step before the integer division rounds halves up. 12.345 is stored as
      // 123450; for two decimals the step is 100, and (123450 + 50) / 100 = 1235, which becomes
      // 12.35.
      unidades = (raw + paso / 2) / paso;
      dec = maxDec;
    }
    QString t = QString::number(unidades);
    // Pads until a digit stands before the point: 5 with two decimals becomes 005 and then 0.05.
    if (dec > 0) {
      while (t.size() <= dec) t.prepend('0');
      t.insert(t.size() - dec, '.');
    }
    if (maxDec > dec) t += QString(maxDec - dec, '0');
    return t;
  };
}

// One section applied to a non-negative value (the sign is handled by the caller).
QString Seccion(const QString& s, const Digitos& valor, bool signoMenos) {
  QString prefijo, sufijo;
  int minEnteros = 0, minDec = 0, maxDec = 0;
  bool miles = false, enDecimales = false, vistoDigito = false;
  QChar comilla;
  for (QChar c : s) {
    if (!comilla.isNull()) {
      if (c == comilla) comilla = QChar();
      else (vistoDigito ? sufijo : prefijo) += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      comilla = c;
      continue;
    }
    if (c == '0' || c == '#') {
      if (!sufijo.isEmpty()) {  // a literal between digits: keep it at the end
      }
      vistoDigito = true;
      if (enDecimales) {
        ++maxDec;
        // The last "0" fixes how many decimals always show; "#" marks after it are optional, so
        // "0.0##" prints 1.5 as 1,5.
        if (c == '0') minDec = maxDec;
      } else if (c == '0') {
        ++minEnteros;
      }
    } else if (c == '.' && !enDecimales) {
      enDecimales = true;
      vistoDigito = true;
    } else if (c == ',') {
      if (!enDecimales) miles = true;
    } else {
      (vistoDigito ? sufijo : prefijo) += c;
    }
  }
  // A section without digit marks prints only its literal text and ignores the value.
  if (!vistoDigito) return prefijo + sufijo;
  // Round half away from zero, as the old engine did.
  QString digitos = valor(maxDec);
  QString entero = digitos, decimales;
  const int punto = digitos.indexOf('.');
  if (punto >= 0) {
    entero = digitos.left(punto);
    decimales = digitos.mid(punto + 1);
  }
  while (decimales.size() > minDec && decimales.endsWith('0')) decimales.chop(1);
  // Without a "0" before the point a lone zero is dropped: "#.00" prints 0.5 as ,50.
  if (entero == "0" && minEnteros == 0) entero.clear();
  while (entero.size() < minEnteros) entero.prepend('0');
  // Comes after the padding so that the added zeros are grouped too: "0,000" prints 12 as 0.012.
  if (miles) entero = Agrupar(entero);
  QString r = entero;
  if (!decimales.isEmpty()) r += SeparadoresInforme().decimal + decimales;
  // Format "#" with the value 0 has nothing left at this point, yet still prints a digit.
  if (r.isEmpty()) r = "0";
  return (signoMenos ? "-" : "") + prefijo + r + sufijo;
}

}  // namespace

namespace {

// The section follows the sign of the unrounded value, and a missing or empty one falls back to
// the first. The negative section gets the absolute value, so it must write its own minus.
QString Formatear(const QString& formato, int signo, const Digitos& absoluto) {
  const QStringList sec = Secciones(formato);
  if (signo == 0 && sec.size() >= 3 && !sec[2].isEmpty()) return Seccion(sec[2], DigitosDe(0.0), false);
  if (signo < 0 && sec.size() >= 2 && !sec[1].isEmpty()) return Seccion(sec[1], absoluto, false);
  // Without a negative section the minus goes in front, unless the value rounds to zero.
  const QString r = Seccion(sec[0], absoluto, false);
  if (signo < 0) {
    // With "0.00", -0.004 leaves only zeros and prints as 0,00 without a minus.
    bool soloCeros = true;
    for (QChar c : r)
      if (c.isDigit() && c != '0') soloCeros = false;
    if (!soloCeros) return "-" + r;
  }
  return r;
}

}  // namespace

QString FormatFloat(const QString& formato, double valor) {
  return Formatear(formato, valor < 0 ? -1 : valor > 0 ? 1 : 0, DigitosDe(std::fabs(valor)));
}

QString FormatFloat(const QString& formato, Money valor) {
  return Formatear(formato, valor.Raw() < 0 ? -1 : valor.Raw() > 0 ? 1 : 0, DigitosDe(valor));
}

QString FormatDateTime(const QString& formato, const QDateTime& valor) {
  // Translate the Delphi-style letters to Qt's: m after h (or before s) means minutes in Delphi,
  // but the templates use n for minutes, so m is always the month here.
  QString qt;
  int i = 0;
  const QString f = formato;
  auto corrida = [&](QChar c) {
    int n = 0;
    while (i + n < f.size() && f[i + n].toLower() == c) ++n;
    return n;
  };
  while (i < f.size()) {
    const QChar c = f[i];
    const QChar l = c.toLower();
    if (c == '"' || c == '\'') {
      // Without a closing quote, the rest of the format is literal.
      const int fin = f.indexOf(c, i + 1);
      const QString lit = f.mid(i + 1, (fin < 0 ? f.size() : fin) - i - 1);
      // Qt quotes literals with single quotes only, so those inside the text are doubled.
      qt += "'" + QString(lit).replace("'", "''") + "'";
      i = fin < 0 ? f.size() : fin + 1;
      continue;
    }
    // Must come before the switch, which would quote the "a" and read the "m" as a month. In Qt
    // this mark also makes the hours run from 1 to 12.
    if (f.mid(i, 5).compare("am/pm", Qt::CaseInsensitive) == 0) {
      qt += "AP";
      i += 5;
      continue;
    }
    int n = 0;
    switch (l.unicode()) {
      case 'd': n = corrida('d'); qt += QString(qMin(n, 4), 'd'); break;
      case 'm': n = corrida('m'); qt += QString(qMin(n, 4), 'M'); break;
      case 'y': n = corrida('y'); qt += n <= 2 ? "yy" : "yyyy"; break;
      case 'h': n = corrida('h'); qt += QString(qMin(n, 2), 'h'); break;
      case 'n': n = corrida('n'); qt += QString(qMin(n, 2), 'm'); break;
      case 's': n = corrida('s'); qt += QString(qMin(n, 2), 's'); break;
      default:
        n = 1;
        // Quoted because Qt gives a meaning to other letters, such as "z" or "t".
        if (c.isLetter()) qt += "'" + QString(c) + "'";
        else qt += c;
    }
    i += n;
  }
  return QLocale(QLocale::Spanish, QLocale::Spain).toString(valor, qt);
}

QString FormatearValor(const QVariant& valor, const QString& formato) {
  if (valor.isNull() || !valor.isValid()) return QString();
  // Goes before the EsNumero branch, which also accepts Money and would send it through a double.
  if (EsMoneda(valor)) {
    const Money m = valor.value<Money>();
    if (!formato.isEmpty()) return FormatFloat(formato, m);
    // Cents at least; the third and fourth decimals only when the value has them.
    const QString plano = m.ToPlainString();
    const int punto = plano.indexOf('.');
    const QString t = punto >= 0 && plano.size() - punto - 1 > 2 ? plano : m.ToString(2);
    return QString(t).replace('.', SeparadoresInforme().decimal);
  }
  if (EsNumero(valor)) {
    if (!formato.isEmpty()) return FormatFloat(formato, valor.toDouble());
    if (valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Float) {
      // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0,3. From 1e15 on, the
      // exponent form appears.
      QString s = QString::number(valor.toDouble(), 'g', 15);
      return s.replace('.', SeparadoresInforme().decimal);
    }
    return valor.toString();
  }
  if (EsFecha(valor)) {
    QString f = formato;
    if (f.isEmpty()) {
      const QDateTime dt = valor.toDateTime();
      // A date-time at exactly midnight prints as a bare date.
      f = valor.typeId() == QMetaType::QDate || dt.time() == QTime(0, 0) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss";
    }
    if (valor.typeId() == QMetaType::QDate) return FormatDateTime(f, QDateTime(valor.toDate(), QTime(0, 0)));
    return FormatDateTime(f, valor.toDateTime());
  }
  if (valor.typeId() == QMetaType::Bool) return valor.toBool() ? "True" : "False";
  return valor.toString();
}
