/*
 * Converts presses to picture units, works the distances out of the marks, and turns numbers into
 * box text and back; unusable input is reported as nullopt or, by Factor, as 0.
 */
#include "customers/Clientes_Foto_Calculos.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace DistanciasFoto {

double Factor(const QSize& area) {
  if (area.width() <= 0 || area.height() <= 0) return 0;
  return std::max(double(kAlto) / area.height(), double(kAncho) / area.width());
}

// A 320 x 240 area has factor 2, so a press at (100, 50) becomes (200, 100).
std::optional<QPoint> PuntoImagen(const QSize& area, const QPoint& pulsacion) {
  const double f = Factor(area);
  if (f <= 0) return std::nullopt;
  // nearbyint rounds in the default mode: to nearest, ties to even.
  return QPoint(int(std::nearbyint(f * pulsacion.x())), int(std::nearbyint(f * pulsacion.y())));
}

bool Marcado(const QPoint& p) { return p.x() != -1 && p.y() != -1; }

std::optional<TDistancias> Calcular(const TPuntos& p, double referencia) {
  for (const QPoint& q : {p.referenciaOD, p.referenciaOI, p.pupilaOD, p.pupilaOI, p.nariz})
    if (!Marcado(q)) return std::nullopt;
  const int base = p.referenciaOI.x() - p.referenciaOD.x();
  if (base == 0 || !std::isfinite(referencia)) return std::nullopt;
  // Each distance as one fraction (picture units x width / reference units), not through a
  // rounded scale.
  const auto mm = [&](int unidades) { return unidades * referencia / base; };
  return TDistancias{mm(p.pupilaOI.x() - p.pupilaOD.x()), mm(p.nariz.x() - p.pupilaOD.x()),
                     mm(p.pupilaOI.x() - p.nariz.x())};
}

QString Texto(double mm) {
  static const QLocale es(QLocale::Spanish, QLocale::Spain);
  QString t = es.toString(mm, 'f', 2);
  // Otherwise 12345.6 would carry a thousands separator, which LeerNumero rejects.
  return t.remove(es.groupSeparator());
}

std::optional<double> LeerNumero(const QString& texto) {
  static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
  QString t = texto.trimmed();
  if (!numero.match(t).hasMatch()) return std::nullopt;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace DistanciasFoto
