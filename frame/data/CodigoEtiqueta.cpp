#include "frame/data/CodigoEtiqueta.h"

namespace {

// Digits only; a sign or any other character is no code.
bool SoloDigitos(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Check digit of the first n digits of s; `pesoPrimero` weighs the leftmost digit (EAN-13: 1,
// UPC-A: 3), the weights alternating 1 and 3 from there.
int DigitoControl(const QString& s, int n, int pesoPrimero) {
  int suma = 0;
  for (int i = 0; i < n; ++i) {
    const int peso = (i % 2 == 0) ? pesoPrimero : 4 - pesoPrimero;
    suma += (s[i].unicode() - '0') * peso;
  }
  return (10 - suma % 10) % 10;
}

std::optional<qint64> Entero(const QString& s) {
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

std::optional<qint64> ClaveCodigoEtiqueta(const QString& texto) {
  const QString s = texto.trimmed();
  if (!SoloDigitos(s)) return std::nullopt;
  // A label's last digit is its check digit; a typed number seldom checks (one in ten), and a
  // 12- or 13-digit key is far beyond what a shop hands out, so the check decides.
  if (s.size() == 13 && DigitoControl(s, 12, 1) == s[12].unicode() - '0') return Entero(s.left(12));
  if (s.size() == 12 && DigitoControl(s, 11, 3) == s[11].unicode() - '0') return Entero(s.left(11));
  return Entero(s);
}
