#pragma once
// The arithmetic of the pupillary-distance window, without the window: where a press on the
// picture lands in the 640 x 480 frame the marks are kept in, and the three distances from the
// horizontal positions of the five marks.
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace DistanciasFoto {

constexpr int kAncho = 640;
constexpr int kAlto = 480;

// factor = max(480 / height, 640 / width) of the picture area; each coordinate is
// factor x press, rounded to the nearest, halves to even. An empty area maps nothing.
double Factor(const QSize& area);
std::optional<QPoint> PuntoImagen(const QSize& area, const QPoint& pulsacion);

// The five marks; a mark not set is (-1, -1).
struct TPuntos {
  QPoint referenciaOD{-1, -1};
  QPoint referenciaOI{-1, -1};
  QPoint pupilaOD{-1, -1};
  QPoint pupilaOI{-1, -1};
  QPoint nariz{-1, -1};
};
bool Marcado(const QPoint& p);

struct TDistancias {
  double interpupilar = 0;
  double nasopupilarOD = 0;
  double nasopupilarOI = 0;
};
// Nothing until all five marks are set and the two references stand on different X; the
// reference is the known width between them in millimetres.
std::optional<TDistancias> Calcular(const TPuntos& p, double referencia);

// A distance as shown and stored: two decimals with the decimal comma ("66,50").
QString Texto(double mm);
// A typed width: digits with a decimal comma or point; nothing for anything else.
std::optional<double> LeerNumero(const QString& texto);

}  // namespace DistanciasFoto
