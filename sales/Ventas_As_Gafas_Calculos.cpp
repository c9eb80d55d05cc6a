/*
 * Works out, with no window and no stored state, the prices, texts and workshop figures of a pair
 * of glasses from raw field values. An empty value is read in two ways: in prices it counts as
 * zero, through Dinero, while in measurements it becomes an empty optional, through Medida, and
 * leaves the figures derived from it empty too.
 */
#include "sales/Ventas_As_Gafas_Calculos.h"

#include <QLocale>
#include <cmath>

#include "frame/data/Traduccion.h"
#include "sales/core/Ventas_Calculos.h"

namespace VentasGafas {

namespace {
// A null amount counts as zero, so the sums below need no test for a missing frame, lens or
// supplement.
Money Dinero(const QVariant& v) { return v.isNull() ? Money() : VariantAMoneda(v); }
}  // namespace

QVariant EsferaPorTipo(int tipo, const QVariant& lejos, const QVariant& media, const QVariant& cerca) {
  if (tipo == Cerca) return cerca;
  if (tipo == Intermedia) return media;
  return lejos;
}

// Has to pick the same sphere as EsferaPorTipo for a given kind: kind 3 with "OI" fails both tests
// and gives OPT_OI_LEJOS.
QString ColumnaEsfera(int tipo, const QString& ojo) {
  const QString s = tipo == Cerca ? QStringLiteral("CERCA") : tipo == Intermedia ? QStringLiteral("MEDIA")
                                                                                 : QStringLiteral("LEJOS");
  return QStringLiteral("OPT_") + ojo + QStringLiteral("_") + s;
}

QString PalabraTipo(int tipo) {
  switch (tipo) {
    case Lejos: return QStringLiteral("Lejos");
    case Cerca: return QStringLiteral("Cerca");
    case Sol: return QStringLiteral("Sol");
    case Progresivas: return QStringLiteral("Progresivas");
    case Bifocales: return QStringLiteral("Bifocales");
    case Intermedia: return QStringLiteral("Intermedia");
    default: return {};
  }
}

Money PrecioGafas(const TPartesGafas& p) {
  return Dinero(p.montura) + Dinero(p.monturaSuplemento) + Dinero(p.lenteOD) + Dinero(p.suplementosOD) +
         Dinero(p.lenteOI) + Dinero(p.suplementosOI);
}

// With frame R1, kind 2 and right lens L1 the text is "Gafa Cerca R1, L1"; without the frame it is
// "Lentes Cerca L1", as the comma is there to part the two models.
QString Concepto(bool hayMontura, int tipo, const QString& modeloMontura, bool hayOD, const QString& modeloOD,
                 bool hayOI, const QString& modeloOI) {
  QString c = hayMontura ? _("Gafa") : _("Lentes");
  const QString palabra = PalabraTipo(tipo);
  if (!palabra.isEmpty()) c += QStringLiteral(" ") + _(palabra);
  if (hayMontura) c += QStringLiteral(" ") + modeloMontura;
  if (hayOD || hayOI) {
    if (hayMontura) c += QStringLiteral(",");
    c += QStringLiteral(" ") + (hayOD ? modeloOD : modeloOI);
  }
  return c;
}

// The pairs (A1, Tinte) and (empty, Filtro) give "(A1) Tinte, Filtro".
QString TextoSuplementos(const QList<QPair<QString, QString>>& suplementos) {
  QString t;
  for (const auto& [ref, desc] : suplementos) {
    if (!t.isEmpty()) t += QStringLiteral(", ");
    t += ref.isEmpty() ? desc : QStringLiteral("(") + ref + QStringLiteral(") ") + desc;
  }
  return t;
}

// 80.00 at 12.5 % gives 10.00. The product of the two raw values is taken in 128 bits because it
// can exceed 64.
Money ImportePorcentaje(Money importeLente, Money porcentaje) {
  // raw × raw / (100 × scale): one rounding, at the fourth decimal.
  return Money::FromRaw(qint64(Money::DivRoundHalfEven(__int128(importeLente.Raw()) * porcentaje.Raw(),
                                                       __int128(100) * Money::Scale)));
}

TFigurasLinea FigurasLinea(const QVariant& pvpSinSuplementos, const QVariant& suplementos, const QVariant& dto,
                           const QVariant& unidades, const QVariant& iva) {
  TFigurasLinea f;
  // Rounded to cents before the line is calculated, so that total and base come from the same unit
  // price the line carries.
  f.pvp = (Dinero(pvpSinSuplementos) + Dinero(suplementos)).Round2();
  const Ventas::TImportesLinea l = Ventas::CalcularLinea(unidades.toInt(), f.pvp, Dinero(dto), Dinero(iva));
  f.total = l.total;
  f.base = l.base;
  return f;
}

QString FormatoDioptrias(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  const double d = VariantAMoneda(v).ToDouble();
  // The sign is written apart from the absolute value; zero takes the plus, as "+ 0.00".
  return (d < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + QLocale().toString(std::fabs(d), 'f', 2);
}

QString EliminarMes(const QString& texto) {
  QString t = texto;
  return t.remove(QLatin1Char('+'));
}

std::optional<double> DistanciaNasopupilar(const QVariant& np, const QVariant& ip) {
  const std::optional<double> n = Medida(np), i = Medida(ip);
  if (n && *n > 0) return n;
  // An interpupillary 64 with no value of the eye's own gives 32.
  if (i && *i > 0) return *i / 2;
  return std::nullopt;
}

TDatosTaller CalcularTaller(std::optional<double> frente, std::optional<double> puente, std::optional<double> dnpOD,
                            std::optional<double> dnpOI) {
  TDatosTaller d;
  // Lens width 50 and bridge 18 put the centres 68 apart.
  if (frente && puente) d.centros = *puente + *frente;
  auto diametro = [&](std::optional<double> dnp) -> std::optional<double> {
    if (!dnp || !frente || !puente) return std::nullopt;
    // With 50, 18 and a distance of 32: 100 + 18 - 64 + 2 = 56.
    return 2 * *frente + *puente - 2 * *dnp + 2;
  };
  auto desplazamiento = [&](std::optional<double> dnp) -> std::optional<double> {
    if (!dnp || !d.centros) return std::nullopt;
    // Signed: a distance of 32 against half of 68 gives -2.
    return *dnp - *d.centros / 2;
  };
  d.diametroOD = diametro(dnpOD);
  d.diametroOI = diametro(dnpOI);
  d.desplazamientoOD = desplazamiento(dnpOD);
  d.desplazamientoOI = desplazamiento(dnpOI);
  return d;
}

std::optional<double> Medida(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::QString) {
    QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Typed text may use a decimal comma: "31,5" reads as 31.5, while text that still does not
    // parse gives nothing.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
  }
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

QString TextoMedida(std::optional<double> v) {
  if (!v) return {};
  return QLocale().toString(*v, 'g', 15);
}

}  // namespace VentasGafas
