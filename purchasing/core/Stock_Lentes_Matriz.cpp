/*
 * Turns a brand's sphere and cylinder bounds into the rows, columns, codes and captions of its
 * stock matrix. Bounds in dioptres become hundredths through Centesimas, CalcularLimites derives
 * the direct and transposed ranges from them, and the list functions walk those ranges in steps of
 * Paso. No state is kept between calls, so each result depends only on the arguments.
 */
#include "purchasing/core/Stock_Lentes_Matriz.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace StockLentes {

namespace {

// The sign is dropped and the callers put it in front: -50 / 100 is 0 in integers, so "-0,50"
// could not get its minus from the whole part.
QString Absoluto(int centesimas) {
  const int a = std::abs(centesimas);
  return QStringLiteral("%1,%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

TRango Ordenado(int a, int b) { return a <= b ? TRango{a, b} : TRango{b, a}; }

}  // namespace

int Centesimas(double dioptrias) { return int(std::lround(dioptrias * 4.0)) * Paso; }

int Centesimas(const Money& dioptrias) {
  // Quarters, halves away from zero, worked on the exact four-decimal value.
  const qint64 r = dioptrias.Raw() * 4;
  // Adding half a unit to the absolute value before dividing rounds halves outwards: with four
  // decimals, 1.125 is 11250, times 4 is 45000, plus 5000 and divided by 10000 gives 5 quarters,
  // 125 hundredths; -1.125 gives -125.
  const qint64 q = (std::llabs(r) + Money::Scale / 2) / Money::Scale;
  return int(r < 0 ? -q : q) * Paso;
}

Money Dioptrias(int centesimas) { return Money::FromRaw(qint64(centesimas) * (Money::Scale / 100)); }

QString CodigoCilindro(int cilindro) {
  return QString(cilindro < 0 ? QLatin1Char('N') : QLatin1Char('P')) +
         QStringLiteral("%1").arg(std::abs(cilindro), 3, 10, QLatin1Char('0'));
}

std::vector<QString> CodigosCilindro() {
  std::vector<QString> c;
  for (int v = -CilindroMaximo; v <= CilindroMaximo; v += Paso) c.push_back(CodigoCilindro(v));
  return c;
}

QString NombreColumna(int cilindro, const QString& atributo) {
  return CodigoCilindro(cilindro) + QLatin1Char('_') + atributo;
}

// The sign comes from the flag and not from the value, since a cylinder of 0 can head either set
// of columns.
QString NombreColumnaGrid(int cilindro, bool positivo) {
  return (positivo ? QStringLiteral("colP") : QStringLiteral("colN")) +
         QStringLiteral("%1").arg(std::abs(cilindro), 3, 10, QLatin1Char('0'));
}

QString TituloCilindro(int cilindro) { return (cilindro < 0 ? QStringLiteral("-") : QStringLiteral("+")) + Absoluto(cilindro); }

bool CilindroPositivo(const TRango& c) { return c.desde >= 0 && c.hasta > 0; }

TLimites CalcularLimites(int esfDesde, int esfHasta, int cilDesde, int cilHasta) {
  TLimites l;
  l.directos.esfera = Ordenado(esfDesde, esfHasta);
  l.directos.cilindro = Ordenado(cilDesde, cilHasta);
  l.directos.positivo = CilindroPositivo(l.directos.cilindro);
  // Must run before the transposed ranges are worked out, as they read this bound: cylinders -100
  // to 50 become -100 to 0, and transposed 0 to 100.
  if (!l.directos.positivo && l.directos.cilindro.hasta > 0) l.directos.cilindro.hasta = 0;
  const TRango& e = l.directos.esfera;
  const TRango& c = l.directos.cilindro;
  // Spheres -200 to 400 with cylinders -200 to 0 give transposed spheres -400 to 400 and cylinders
  // 0 to 200.
  l.traspuestos.esfera = Ordenado(e.desde + c.desde, e.hasta + c.hasta);
  l.traspuestos.cilindro = Ordenado(-c.hasta, -c.desde);
  l.traspuestos.positivo = CilindroPositivo(l.traspuestos.cilindro);
  return l;
}

bool CilindroRepresentable(const TRango& c) { return c.desde >= -CilindroMaximo && c.hasta <= CilindroMaximo; }

std::vector<int> CilindrosMostrados(const TRangos& r) {
  std::vector<int> v;
  if (r.positivo) {
    for (int c = r.cilindro.desde; c <= r.cilindro.hasta; c += Paso) v.push_back(c);
  } else {
    for (int c = std::min(r.cilindro.hasta, 0); c >= r.cilindro.desde; c -= Paso) v.push_back(c);
  }
  return v;
}

std::vector<int> Esferas(const TRango& e) {
  std::vector<int> v;
  for (int s = e.desde; s <= e.hasta; s += Paso) v.push_back(s);
  return v;
}

std::vector<int> Cilindros(const TRango& c) {
  std::vector<int> v;
  for (int x = c.desde; x <= c.hasta; x += Paso) v.push_back(x);
  return v;
}

// The transposed ranges form a full rectangle that also holds pairs the brand does not cover.
// Adding the cylinder gives back the direct sphere: with direct spheres -200 to 400, the
// transposed cell 400 / 200 stands for sphere 600 and is refused.
bool DinsDeLimits(bool traspuesto, const TRango& esferaDirecta, int esfera, int cilindro) {
  if (!traspuesto) return true;
  const int s = esfera + cilindro;
  return s >= esferaDirecta.desde && s <= esferaDirecta.hasta;
}

QString SignoEsfera(int esfera, int esferaMinima) {
  return esfera > 0 || (esfera == 0 && esferaMinima >= 0) ? QStringLiteral("Positiva (+)") : QStringLiteral("Negativa (-)");
}

QString TextoEsfera(int esfera, int esferaMinima) {
  // Keep this the same test as in SignoEsfera, or the 0 row would show a sign other than its
  // group's.
  const bool mas = esfera > 0 || (esfera == 0 && esferaMinima >= 0);
  return (mas ? QStringLiteral("+ ") : QStringLiteral("- ")) + Absoluto(esfera);
}

// Each power is cut to whole dioptres before adding: 75 and 75 count as 0 + 0, even, not as 150.
bool CeldaPar(int esfera, int cilindro) { return (std::abs(cilindro) / 100 + std::abs(esfera) / 100) % 2 == 0; }

bool LeerValor(const QString& texto, bool entero, std::optional<Money>& valor) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) {
    valor.reset();
    return true;
  }
  static const QRegularExpression numero(QStringLiteral("^-?[0-9]{1,9}([.,][0-9]{1,4})?$"));
  if (!numero.match(t).hasMatch()) return false;
  bool ok = false;
  const Money m = Money::FromString(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
  if (!ok) return false;
  // Looks at the value and not at the text, so "2,00" passes as a whole number and "2,50" does
  // not.
  if (entero && m.Raw() % Money::Scale != 0) return false;
  valor = m;
  return true;
}

}  // namespace StockLentes
