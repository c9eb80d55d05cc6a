/*
 * Turns a change in one examination column into its consequences: values to assign, warnings to
 * show, the state of the transposition button and at most one diagnosis to propose. Nothing is
 * written to the record here; the rules read it through a reader function and hand back a result
 * for the caller to apply. ReglasRefraccion and ReglasBinoculares pick the rules by column name
 * and run them over a TVista, so that a later rule sees what an earlier one assigned. Quantities
 * are computed in Decimal8, a fixed-point number with eight places, so quarter checks and ties are
 * exact. Eye-dependent rules are written once with right-eye column names, which Ojo and FormaOD
 * convert to and from the left eye's.
 */
#include "customers/Clientes_V_Optometria_Calculos.h"

#include <QHash>
#include <QMetaType>
#include <cmath>

#include "dataset/Money.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

// ---- Decimal8

namespace {

using Ancho = __int128;

// Zero or a negative n gives 1. The largest power that fits qint64 is 10^18, so callers keep n at
// 18 or less.
constexpr qint64 Potencia10(int n) {
  qint64 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// q rounded by the remainder r of a division by d (all signs already folded into `negativo`).
Ancho AjustarCociente(Ancho q, Ancho r, Ancho d, bool negativo, Decimal8::Redondeo modo) {
  // q, r and d are magnitudes here. The sign goes on last, so both half modes treat -2.5 and 2.5
  // alike.
  if (r == 0 || modo == Decimal8::Redondeo::Truncar) return negativo ? -q : q;
  const Ancho doble = 2 * r;
  bool subir = false;
  // The remainder is doubled to compare it with half of d without a fraction. With 5 / 2, q is 2
  // and r is 1: MitadAlejada gives 3, while MitadPar stays at the even 2. With 7 / 2 both give 4.
  if (modo == Decimal8::Redondeo::MitadAlejada) subir = doble >= d;
  else subir = doble > d || (doble == d && (q % 2) != 0);
  if (subir) ++q;
  return negativo ? -q : q;
}

// |n| / |d| rounded, with the sign of n / d.
Ancho DividirAncho(Ancho n, Ancho d, Decimal8::Redondeo modo) {
  // The sign must be taken before n and d are made positive below. d must not be 0; callers check
  // that.
  const bool negativo = (n < 0) != (d < 0);
  if (n < 0) n = -n;
  if (d < 0) d = -d;
  return AjustarCociente(n / d, n % d, d, negativo, modo);
}

}  // namespace

// Point and comma are both decimal separators and there is no thousands separator, so "1.234,5" is
// refused at its second mark. Blank text, a lone sign or a stray character also gives no value,
// while ",5" is read as 0.5.
std::optional<Decimal8> Decimal8::DeTexto(const QString& texto) {
  const QString s = texto.trimmed();
  if (s.isEmpty()) return std::nullopt;
  int i = 0;
  bool negativo = false;
  if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
    negativo = s[0] == QLatin1Char('-');
    ++i;
  }
  Ancho entero = 0, fraccion = 0;
  int decimales = 0, digitos = 0;
  bool enFraccion = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      if (enFraccion) return std::nullopt;
      enFraccion = true;
      continue;
    }
    // isDigit also accepts digits of other scripts, and for those the subtraction of '0' below
    // would give nonsense, hence the second test.
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
    ++digitos;
    const int d = c.unicode() - '0';
    if (enFraccion) {
      // The cap also keeps the exponent given to Potencia10 below at 10 or less.
      if (decimales >= 18) continue;  // far beyond the eight places kept
      fraccion = fraccion * 10 + d;
      ++decimales;
    } else {
      entero = entero * 10 + d;
      // 90000000000 times 10^8 is 9 * 10^18, just under the qint64 limit of about 9.22 * 10^18.
      // Testing at each digit also keeps a very long number from overflowing the accumulator.
      if (entero > Ancho(90000000000LL)) return std::nullopt;  // would not fit eight places
    }
  }
  if (digitos == 0) return std::nullopt;
  Ancho raw = entero * Escala;
  // "1,25" arrives as entero 1, fraccion 25 and decimales 2, so raw is 100000000 + 25 * 10^6 =
  // 125000000.
  if (decimales <= 8) {
    raw += fraccion * Potencia10(8 - decimales);
  } else {
    // With more than eight places the rest is rounded, ties to even: "0,123456785" gives quotient
    // 12345678 and remainder 5 of 10, and stays at 12345678.
    const Ancho d = Potencia10(decimales - 8);
    raw += AjustarCociente(fraccion / d, fraccion % d, d, false, Redondeo::MitadPar);
  }
  return FromRaw(qint64(negativo ? -raw : raw));
}

std::optional<Decimal8> Decimal8::DeVariant(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return std::nullopt;
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
      return FromRaw(v.toLongLong() * Escala);
    case QMetaType::Double: case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      // Going through text with eight places turns a binary 0.1 into exactly 10000000 raw. The 'f'
      // format never writes an exponent, which DeTexto would refuse.
      return DeTexto(QString::number(d, 'f', 8));
    }
    default:
      break;
  }
  // Money is rescaled from its own integer, with no detour through text or floating point.
  if (v.metaType() == QMetaType::fromType<Money>())
    return FromRaw(v.value<Money>().Raw() * (Escala / Money::Scale));
  return DeTexto(v.toString());
}

QString Decimal8::TextoPlano() const {
  const quint64 a = raw_ < 0 ? quint64(-raw_) : quint64(raw_);
  QString t = QString::number(a / Escala);
  // The fraction is padded to eight digits before its trailing zeros are dropped; without the
  // padding 0.05 would come out as "0.5". The separator is a point whatever the locale, and
  // DeTexto reads the result back.
  QString f = QStringLiteral("%1").arg(a % Escala, 8, 10, QLatin1Char('0'));
  while (f.endsWith(QLatin1Char('0'))) f.chop(1);
  if (!f.isEmpty()) t += QLatin1Char('.') + f;
  return raw_ < 0 ? QLatin1Char('-') + t : t;
}

Decimal8 Decimal8::Redondear(int decimales, Redondeo modo) const {
  // paso is the raw size of one unit of the last place kept. Rounding 1.245 to two places divides
  // 124500000 by 10^6: the tie gives 1.25 with MitadAlejada and 1.24 with MitadPar.
  const qint64 paso = Potencia10(8 - qBound(0, decimales, 8));
  return FromRaw(qint64(DividirAncho(raw_, paso, modo) * paso));
}

Decimal8 Decimal8::Dividir(Decimal8 a, Decimal8 b, int decimales, Redondeo modo) {
  decimales = qBound(0, decimales, 8);
  // Both raws carry the same scale, so it cancels in the quotient and only the wanted places are
  // multiplied in. For 100 / 8 with two places the quotient is 1250, which is scaled back up to
  // 12.50. b must not be zero.
  const Ancho n = Ancho(a.raw_) * Potencia10(decimales);
  return FromRaw(qint64(DividirAncho(n, b.raw_, modo) * Potencia10(8 - decimales)));
}

// No value becomes a null QVariant, which is how a rule clears a column. A number travels as plain
// text, so its exact decimals survive.
QVariant ValorCampo(const std::optional<Decimal8>& d) { return d ? QVariant(d->TextoPlano()) : QVariant(); }

// ---- Shared helpers

namespace {

std::optional<Decimal8> Dec(const QVariant& v) { return Decimal8::DeVariant(v); }
// Empty and unreadable values both count as 0 here; use Dec where the difference matters.
Decimal8 DecCero(const QVariant& v) { return Dec(v).value_or(Decimal8()); }
// A typed 0 is not empty, and neither is text that cannot be read as a number.
bool Vacio(const QVariant& v) { return !Dec(v).has_value() && (v.isNull() || v.toString().trimmed().isEmpty()); }
// Axes, types and flags: whole numbers, empty as 0.
int Entero(const QVariant& v) { return int(DecCero(v).Redondear(0, Decimal8::Redondeo::Truncar).Raw() / Decimal8::Escala); }

// A right-eye column name turned into the given eye's.
QString Ojo(const QString& campoOD, bool oi) {
  if (!oi) return campoOD;
  QString c = campoOD;
  // The eye mark sits either inside the name (OPT_SUBJ_OD_ESFERA) or at its end (OPT_AA_LN_OD), so
  // both places are handled.
  c.replace(QStringLiteral("_OD_"), QStringLiteral("_OI_"));
  if (c.endsWith(QStringLiteral("_OD"))) c.replace(c.size() - 3, 3, QStringLiteral("_OI"));
  return c;
}

// The right-eye form of a column and whether it was the left eye's.
QString FormaOD(const QString& campo, bool* oi) {
  QString c = campo;
  *oi = c.contains(QStringLiteral("_OI_")) || c.endsWith(QStringLiteral("_OI"));
  // A column that belongs to no eye comes back unchanged with oi false, and so does a right-eye
  // one.
  c.replace(QStringLiteral("_OI_"), QStringLiteral("_OD_"));
  if (c.endsWith(QStringLiteral("_OI"))) c.replace(c.size() - 3, 3, QStringLiteral("_OD"));
  return c;
}

// The record as the rules see it: the caller's values under the assignments made so far.
class TVista {
 public:
  TVista(const TLectorOptometria& leer, TResultadoReglas& r) : leer_(leer), r_(r) {}
  QVariant operator()(const QString& campo) const {
    // A pending null counts as found, so a column cleared by one rule reads as empty for the next
    // rather than showing its old value.
    auto it = pendientes_.constFind(campo);
    return it != pendientes_.constEnd() ? *it : leer_(campo);
  }
  // The returned reader holds a pointer to this view: it must not outlive it, and it also sees
  // assignments made after it was created.
  TLectorOptometria Lector() const { return [this](const QString& c) { return (*this)(c); }; }
  void Asignar(const TAsignacion& a) {
    // The hash keeps the last value of a column for reading, whereas the result list keeps each
    // assignment in the order it was made.
    pendientes_.insert(a.campo, a.valor);
    r_.asignaciones.append(a);
  }
  void Asignar(const QList<TAsignacion>& l) { for (const TAsignacion& a : l) Asignar(a); }

 private:
  // Both are references, so the caller's reader and result must live as long as the view.
  const TLectorOptometria& leer_;
  TResultadoReglas& r_;
  QHash<QString, QVariant> pendientes_;
};

}  // namespace

// ---- Display

QString Format_Dioptries(const QVariant& v, bool editando, QChar separadorDecimal) {
  const auto d = Dec(v);
  if (!d) return {};
  // The sign is decided after rounding, so -0.004 is shown as "+ 0,00" and not as a negative zero.
  const Decimal8 r = d->Redondear(2, Decimal8::Redondeo::MitadAlejada);
  const qint64 a = r.Abs().Raw();
  // The remainder has eight digits; dividing it by 10^6 leaves the two shown. With a comma, -0.5
  // gives "- 0,50" for display and "-0,50" while editing.
  const QString cifras = QString::number(a / Decimal8::Escala) + separadorDecimal +
                         QStringLiteral("%1").arg((a % Decimal8::Escala) / 1000000, 2, 10, QLatin1Char('0'));
  if (editando) return r.Raw() < 0 ? QLatin1Char('-') + cifras : cifras;
  return (r.Raw() < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + cifras;
}

// ---- Checks

bool EsMultiploCuarto(const QVariant& v) { return DecCero(v).Raw() % 25000000 == 0; }

QString AvisoMultiploCuarto() { return _("ATENCIÓN !! Ha introducido una dioptria que no es múltiplo de 0,25"); }

// No value means the input is accepted; otherwise the text is the warning to show. ValidarEje
// follows the same convention.
std::optional<QString> iValidarDioptries(const QVariant& v) {
  if (EsMultiploCuarto(v)) return std::nullopt;
  return AvisoMultiploCuarto();
}

std::optional<QString> ValidarEje(const QVariant& v) {
  const auto d = Dec(v);
  // Both ends are accepted, and an empty axis raises no warning.
  if (!d || (*d >= Decimal8(0) && *d <= Decimal8(180))) return std::nullopt;
  return _("ATENCIÓN !! El Eje introducido no se encuentra entre 0º y 180º");
}

// ---- Near, far and addition

std::optional<Decimal8> CalcularAdicion(const QVariant& lejos, const QVariant& cerca, const QVariant& adicion) {
  const auto l = Dec(lejos), c = Dec(cerca);
  if (!l || !c) return std::nullopt;
  // Far -1.00 with near +1.00 gives an addition of 2.00.
  const Decimal8 nueva = *c - *l;
  // Returning nothing when the addition already agrees avoids a needless write. An empty addition
  // compares as 0, so equal far and near powers leave it empty.
  if (nueva == DecCero(adicion)) return std::nullopt;
  return nueva;
}

std::optional<Decimal8> CalcularCerca(const QVariant& lejos, const QVariant& adicion, const QVariant& cerca) {
  const auto l = Dec(lejos), a = Dec(adicion);
  if (!l || !a) return std::nullopt;
  // The inverse of CalcularAdicion: far -1.00 plus addition 2.00 gives near +1.00. Because the two
  // agree, one does not undo the other's result.
  const Decimal8 nueva = *l + *a;
  if (nueva == DecCero(cerca)) return std::nullopt;
  return nueva;
}

std::optional<Decimal8> CopiarAdicion(const QVariant& adicion, const QVariant& adicionOtroOjo) {
  const auto a = Dec(adicion);
  // The other eye's addition is never overwritten, and a 0 there counts as filled.
  if (!a || !Vacio(adicionOtroOjo)) return std::nullopt;
  return a;
}

// ---- Transposition

TEstadoBotonForma ActualizarBotonForma(const QVariant& cilindroOD, const QVariant& cilindroOI) {
  if (Vacio(cilindroOD) && Vacio(cilindroOI)) return {};
  const Decimal8 a = DecCero(cilindroOD), b = DecCero(cilindroOI), cero;
  // An empty cylinder counts as 0 and does not vote: +0.50 in one eye and nothing in the other is
  // still positive.
  const bool positivo = a > cero || b > cero, negativo = a < cero || b < cero;
  if (positivo == negativo) return {};  // mixed signs, or both 0
  return {true, positivo ? _("Forma Regular") : _("Forma Transpuesta")};
}

// For axes from 0 to 180 the result stays between 0 and 179: 20 becomes 110, 110 becomes 20, and
// 90 becomes 0 rather than 180.
int EjeTranspuesto(int eje) { return eje < 90 ? eje + 90 : eje - 90; }

QList<TAsignacion> btnFormaGraduacionClick(const TLectorOptometria& leer) {
  TResultadoReglas r;
  TVista vista(leer, r);
  for (bool oi : {false, true}) {
    // An eye with no sphere at all first gets a far sphere of 0, so that the transposition has
    // something to add the cylinder to. This happens even when that eye has no cylinder.
    const QString lejos = Ojo(QStringLiteral("OPT_OD_LEJOS"), oi);
    if (Vacio(vista(lejos)) && Vacio(vista(Ojo(QStringLiteral("OPT_OD_MEDIA"), oi))) &&
        Vacio(vista(Ojo(QStringLiteral("OPT_OD_CERCA"), oi))))
      vista.Asignar({lejos, ValorCampo(Decimal8())});
  }
  for (bool oi : {false, true}) {
    // The cylinder is kept in a local copy because the spheres need its old sign. An eye without
    // one keeps its axis and spheres.
    const auto cil = Dec(vista(Ojo(QStringLiteral("OPT_OD_CILINDRO"), oi)));
    if (!cil) continue;
    const QString eje = Ojo(QStringLiteral("OPT_OD_EJE"), oi);
    vista.Asignar({eje, EjeTranspuesto(Entero(vista(eje)))});
    for (const char* esfera : {"OPT_OD_LEJOS", "OPT_OD_MEDIA", "OPT_OD_CERCA"}) {
      const QString campo = Ojo(QLatin1String(esfera), oi);
      // Each filled sphere takes in the cylinder and an empty one stays empty. +2.00 with cylinder
      // -0.50 at 20 becomes +1.50 with +0.50 at 110; pressing again restores the first form.
      if (const auto e = Dec(vista(campo))) vista.Asignar({campo, ValorCampo(*e + *cil)});
    }
    vista.Asignar({Ojo(QStringLiteral("OPT_OD_CILINDRO"), oi), ValorCampo(-*cil)});
  }
  return r.asignaciones;
}

// ---- Device readings and amplitudes

std::optional<Decimal8> PotenciaQueratometro(const QVariant& radioMm) {
  const auto r = Dec(radioMm);
  // Zero or a negative radius has no power, and zero would also divide by zero below.
  if (!r || r->Raw() <= 0) return std::nullopt;
  // 337.5 / r to the nearest quarter, halves up, computed exactly: quarters = floor(1350 / r + 1/2).
  const Ancho cuartos = (Ancho(2) * 1350 * Decimal8::Escala + r->Raw()) / (Ancho(2) * r->Raw());
  // cuartos counts quarter dioptres. For a radius of 7.80, 1350 / 7.80 is 173.08, which rounds to
  // 173 quarters, or 43.25.
  return Decimal8::FromRaw(qint64(cuartos * (Decimal8::Escala / 4)));
}

std::optional<Decimal8> PotenciaAcercamiento(const QVariant& distanciaCm) {
  const auto d = Dec(distanciaCm);
  if (!d) return std::nullopt;
  // A distance of 0 gives power 0 instead of a division by zero. Otherwise 8 cm gives 100 / 8 =
  // 12.50.
  if (d->EsCero()) return Decimal8();
  return Decimal8::Dividir(Decimal8(100), *d, 2, Decimal8::Redondeo::MitadPar);
}

std::optional<Decimal8> TotalLentesNegativas(const QVariant& lente) {
  const auto l = Dec(lente);
  if (!l) return std::nullopt;
  // The raw constant is 2.50. The sign typed does not matter: 3.00 and -3.00 both give 5.50.
  return l->Abs() + Decimal8::FromRaw(250000000);
}

// ---- Myopisation

QStringList ComprobarMiopizacion(const TLectorOptometria& leer, bool mensajesOpt) {
  QStringList avisos;
  if (!mensajesOpt) return avisos;
  for (bool oi : {false, true}) {
    const Decimal8 lejos = DecCero(leer(Ojo(QStringLiteral("OPT_OD_LEJOS"), oi)));
    const auto autorref = Dec(leer(Ojo(QStringLiteral("OPT_OD_LEJOS_AUTO"), oi)));
    // Only a far sphere from -2.00 to -0.50, both included, is looked at. An empty one reads as 0
    // and drops out, and without an autorefractor value there is nothing to compare.
    if (lejos < Decimal8(-2) || lejos > -Decimal8::FromRaw(50000000) || !autorref) continue;
    // A difference of exactly 1.00 does warn, as with -1.50 against -2.50.
    if ((lejos - *autorref).Abs() < Decimal8(1)) continue;
    // Both eyes get the same wording, but the right eye's is passed to _() in two strings and the
    // left eye's in one. Merging them would change the strings looked up for translation.
    if (!oi)
      avisos << _("La diferencia en más de 1.00 dioptría entre el valor de la refracción subjetiva y el obtenido en "
                  "el Autorrefractometro es un posible factor de riesgo de miopización.") +
                    QLatin1Char(' ') +
                    _("Por lo cual se recomienda una segunda visita en 3/6 meses para comprobar la variación de la "
                      "miopía (si es posible a la misma hora).");
    else
      avisos << _("La diferencia en más de 1.00 dioptría entre el valor de la refracción subjetiva y el obtenido en "
                  "el Autorrefractometro es un posible factor de riesgo de miopización. Por lo cual se recomienda "
                  "una segunda visita en 3/6 meses para comprobar la variación de la miopía (si es posible a la "
                  "misma hora).");
  }
  return avisos;
}

// ---- Retinoscopy

TRetinoscopia CalcularRetinoscopia(const QVariant& potenciaH, const QVariant& ejeH, const QVariant& potenciaV,
                                   const QVariant& ejeV) {
  const Decimal8 h = DecCero(potenciaH), v = DecCero(potenciaV);
  TRetinoscopia r;
  // The higher power becomes the sphere and gives its axis, so the cylinder is never positive. H
  // +2.00 at 180 with V +1.25 at 90 gives +2.00, -0.75 at 180. Equal powers take the axis of V
  // with cylinder 0.
  r.esfera = h > v ? h : v;
  r.eje = h > v ? Entero(ejeH) : Entero(ejeV);
  r.cilindro = -(h - v).Abs();
  return r;
}

QList<TAsignacion> btnRefraccionClick(const TLectorOptometria& leer) {
  QList<TAsignacion> l;
  for (bool oi : {false, true}) {
    const TRetinoscopia r =
        CalcularRetinoscopia(leer(Ojo(QStringLiteral("OPT_OD_POTENCIA_H"), oi)), leer(Ojo(QStringLiteral("OPT_OD_EJE_H"), oi)),
                             leer(Ojo(QStringLiteral("OPT_OD_POTENCIA_V"), oi)), leer(Ojo(QStringLiteral("OPT_OD_EJE_V"), oi)));
    // All three results are assigned for both eyes, replacing what was there; empty meridians
    // count as 0, so an eye without readings gets zeros.
    l << TAsignacion{Ojo(QStringLiteral("OPT_OD_EJE_RETINO"), oi), r.eje}
      << TAsignacion{Ojo(QStringLiteral("OPT_OD_CILINDRO_RETINO"), oi), ValorCampo(r.cilindro)}
      << TAsignacion{Ojo(QStringLiteral("OPT_OD_LEJOS_RETINO"), oi), ValorCampo(r.esfera)};
  }
  return l;
}

// ---- Binocular vision

std::optional<TAsignacion> TipoPorDefecto(const QString& campo, const QVariant& valor) {
  // Maps each magnitude column to its type column and the type that a magnitude of 0 implies. It
  // is built once, on the first call.
  static const QHash<QString, std::pair<QString, int>> tipos = [] {
    QHash<QString, std::pair<QString, int>> t;
    t.insert(QStringLiteral("OPT_OD_TROPIA"), {QStringLiteral("OPT_OD_TROPIA_ID"), 2});
    t.insert(QStringLiteral("OPT_OI_TROPIA"), {QStringLiteral("OPT_OI_TROPIA_ID"), 2});
    for (const char* f : {"SC_LEJOS", "SC_CERCA", "CC_LEJOS", "CC_CERCA"})
      t.insert(QStringLiteral("OPT_FORIA_") + QLatin1String(f), {QStringLiteral("OPT_FORIA_ID_") + QLatin1String(f), 1});
    for (const char* prueba : {"VG", "VM"})
      for (const char* dir : {"H", "V"})
        for (const char* dist : {"LEJOS", "CERCA"}) {
          // One pass yields, for example, OPT_VG_H_LEJOS_POT paired with OPT_VG_H_LEJOS_FOR_ID.
          const QString base = QStringLiteral("OPT_%1_%2_%3_").arg(QLatin1String(prueba), QLatin1String(dir), QLatin1String(dist));
          t.insert(base + QStringLiteral("POT"), {base + QStringLiteral("FOR_ID"), 1});
        }
    return t;
  }();
  const auto it = tipos.constFind(campo);
  const auto d = Dec(valor);
  // The magnitude must be an actual 0; clearing the field leaves the type alone.
  if (it == tipos.constEnd() || !d || !d->EsCero()) return std::nullopt;
  return TAsignacion{it->first, it->second};
}

namespace {

QList<TAsignacion> ComprobarForia(const TLectorOptometria& leer, const QString& distancia) {
  const QVariant magnitud = leer(QStringLiteral("OPT_FORIA_SC_") + distancia);
  const QVariant tipo = leer(QStringLiteral("OPT_FORIA_ID_SC_") + distancia);
  if (Vacio(magnitud) || Vacio(tipo)) return {};
  const int t = Entero(tipo);
  QString dir, otra;
  // The type decides the direction: 1, 3 and 5 are horizontal, 7 and 9 vertical. Any other type
  // copies nothing.
  if (t == 1 || t == 3 || t == 5) dir = QStringLiteral("H"), otra = QStringLiteral("V");
  else if (t == 7 || t == 9) dir = QStringLiteral("V"), otra = QStringLiteral("H");
  else return {};
  const auto col = [&](const char* prueba, const QString& d, const char* parte) {
    return QStringLiteral("OPT_%1_%2_%3_%4").arg(QLatin1String(prueba), d, distancia, QLatin1String(parte));
  };
  // With this flag set, a single filled cell among the four targets stops the whole copy, so
  // measured values are not replaced. With it at 0 they are overwritten.
  if (Entero(leer(QStringLiteral("OPT_PRB_BINOCULARES"))) != 0) {
    for (const QString& c : {col("VG", dir, "POT"), col("VG", dir, "FOR_ID"), col("VM", dir, "POT"), col("VM", dir, "FOR_ID")})
      if (!Vacio(leer(c))) return {};
  }
  const QVariant m = ValorCampo(Dec(magnitud));
  // The magnitude and type go to both tests in the found direction, and the other direction is
  // cleared. At LEJOS, 4 with type 3 sets OPT_VG_H_LEJOS_POT and OPT_VM_H_LEJOS_POT to 4 and
  // empties the four V columns.
  return {{col("VG", dir, "POT"), m},       {col("VM", dir, "POT"), m},
          {col("VG", dir, "FOR_ID"), t},    {col("VM", dir, "FOR_ID"), t},
          {col("VG", otra, "POT"), {}},     {col("VG", otra, "FOR_ID"), {}},
          {col("VM", otra, "POT"), {}},     {col("VM", otra, "FOR_ID"), {}}};
}

// Accepting sets campo to 1 and the rest of grupo to 0, so the diagnoses of a group exclude each
// other. campo must itself be in grupo, or accepting would only clear flags.
TPropuesta Proponer(const QString& disfuncion, const QString& campo, const QString& pregunta,
                    std::initializer_list<const char*> grupo) {
  TPropuesta p;
  p.disfuncion = disfuncion;
  p.campo = campo;
  p.pregunta = pregunta + disfuncion + SaltosLinea(1) + _("¿ La acepta ?");
  for (const char* f : grupo) {
    const QString c = QLatin1String(f);
    p.alAceptar.append({c, c == campo ? 1 : 0});
  }
  return p;
}

}  // namespace

QList<TAsignacion> ComprobarForia_Lejos(const TLectorOptometria& leer) { return ComprobarForia(leer, QStringLiteral("LEJOS")); }
QList<TAsignacion> ComprobarForia_Cerca(const TLectorOptometria& leer) { return ComprobarForia(leer, QStringLiteral("CERCA")); }

std::optional<QString> AvisarExoforiaLejos(const TLectorOptometria& leer, bool mensajesOpt) {
  // A magnitude of exactly 3 already warns; an empty one counts as 0 and does not.
  if (!mensajesOpt || DecCero(leer(QStringLiteral("OPT_FORIA_SC_LEJOS"))) < Decimal8(3) ||
      Entero(leer(QStringLiteral("OPT_FORIA_ID_SC_LEJOS"))) != 3)
    return std::nullopt;
  return _("En caso de Exoforia de Lejos es recomendable revisar las distancias Interpupilares") + SaltosLinea(1) +
         _("sobre todo en adaptaciones de progresivos, realizando varios tests de medidas");
}

std::optional<TPropuesta> Calcular_DisfuncionesAcomodativas(const TLectorOptometria& leer) {
  const bool positivo = Entero(leer(QStringLiteral("OPT_TV_ACO_FALLA_POSITIVO"))) == 1;
  const bool negativo = Entero(leer(QStringLiteral("OPT_TV_ACO_FALLA_NEGATIVO"))) == 1;
  QString disfuncion, campo;
  // The case with both failures has to be tested first, or it would be taken for one of the single
  // ones.
  if (positivo && negativo) disfuncion = _("Inflexibilidad Acomodativa"), campo = QStringLiteral("OPT_TV_AA_INFLEXIBILIDAD");
  else if (positivo) disfuncion = _("Exceso Acomodativo"), campo = QStringLiteral("OPT_TV_AA_EXCESO");
  else if (negativo) disfuncion = _("Insuficiencia Acomodativa"), campo = QStringLiteral("OPT_TV_AA_INSUFICIENCIA");
  else return std::nullopt;
  // A diagnosis already marked is not proposed again.
  if (Entero(leer(campo)) == 1) return std::nullopt;
  return Proponer(disfuncion, campo, _("La Aplicación le propone la siguiente disfunción acomodativa: "),
                  {"OPT_TV_AA_INSUFICIENCIA", "OPT_TV_AA_EXCESO", "OPT_TV_AA_INFLEXIBILIDAD"});
}

std::optional<TPropuesta> Calcular_DisfuncionesVergenciales(const TLectorOptometria& leer) {
  const auto r = Dec(leer(QStringLiteral("OPT_TV_ACA_LEJOS_RELACION")));
  if (!r) return std::nullopt;
  const int tl = Entero(leer(QStringLiteral("OPT_FORIA_ID_SC_LEJOS"))), tc = Entero(leer(QStringLiteral("OPT_FORIA_ID_SC_CERCA")));
  const Decimal8 ml = DecCero(leer(QStringLiteral("OPT_FORIA_SC_LEJOS"))), mc = DecCero(leer(QStringLiteral("OPT_FORIA_SC_CERCA")));
  // The limits are strict: type 5 needs more than 1 and type 3 more than 6, so a magnitude of
  // exactly 6 does not count as exo.
  const bool endoLejos = tl == 5 && ml > Decimal8(1), endoCerca = tc == 5 && mc > Decimal8(1);
  const bool exoLejos = tl == 3 && ml > Decimal8(6), exoCerca = tc == 3 && mc > Decimal8(6);
  QString disfuncion, campo;
  const auto elegir = [&](QString d, const char* c) { disfuncion = d, campo = QLatin1String(c); };
  // The ratio falls into three bands: above 2 and below 8, 8 or more, and 2 or less. Within a band
  // the first match wins, so a ratio of 4 with endoLejos and exoCerca both true proposes the endo
  // diagnosis.
  if (*r > Decimal8(2) && *r < Decimal8(8)) {
    if (endoLejos) elegir(_("Endoforia Básica"), "OPT_TV_VG_ENDOFORIA_BASICA");
    else if (exoCerca) elegir(_("Exoforia Básica"), "OPT_TV_VG_EXOFORIA_BASICA");
  } else if (*r >= Decimal8(8)) {
    if (endoCerca) elegir(_("Exceso de Convergencia"), "OPT_TV_VG_EXCESO_CONVER");
    else if (exoLejos) elegir(_("Exceso de Divergencia"), "OPT_TV_VG_EXCESO_DIVER");
  } else {
    // A ratio of exactly 2 belongs here. With 1.5 and a near deviation of 8 of type 3, the
    // proposal is OPT_TV_VG_INSUF_CONVER.
    if (endoLejos) elegir(_("Insuficiencia de Divergencia"), "OPT_TV_VG_INSUF_DIVER");
    else if (exoCerca) elegir(_("Insuficiencia de Convergencia"), "OPT_TV_VG_INSUF_CONVER");
  }
  if (campo.isEmpty() || Entero(leer(campo)) == 1) return std::nullopt;
  return Proponer(disfuncion, campo, _("La Aplicación le propone la siguiente disfunción vergencial: "),
                  {"OPT_TV_VG_INSUF_CONVER", "OPT_TV_VG_INSUF_DIVER", "OPT_TV_VG_EXCESO_CONVER",
                   "OPT_TV_VG_EXCESO_DIVER", "OPT_TV_VG_ENDOFORIA_BASICA", "OPT_TV_VG_EXOFORIA_BASICA"});
}

// ---- Per field

namespace {

// The three columns bound by far + addition = near, by their right-eye names.
struct TFamilia {
  const char* lejos;
  const char* cerca;
  const char* adicion;
  // True for the family that also gets the myopisation check and whose addition follows the far
  // sphere even after a quarter warning.
  bool prescripcion;
};
constexpr TFamilia kFamilias[] = {
    {"OPT_OD_LEJOS", "OPT_OD_CERCA", "OPT_OD_ADICION", true},
    {"OPT_SUBJ_OD_ESFERA", "OPT_SUBJ_OD_CERCA", "OPT_SUBJ_OD_ADICION", false},
    {"OPT_LENSO_OD_ESFERA", "OPT_LENSO_OD_CERCA", "OPT_LENSO_OD_ADICION", false},
};
// These columns have the quarter check as their one rule; nothing is derived from them.
constexpr const char* kSoloCuarto[] = {"OPT_OD_MEDIA", "OPT_OD_CILINDRO_RETINO", "OPT_OD_LEJOS_RETINO",
                                       "OPT_OD_LEJOS_AUTO", "OPT_LENSO_OD_CILINDRO", "OPT_QUERATO_OD_CILINDRO",
                                       "OPT_SUBJ_OD_CILINDRO"};
constexpr const char* kEjes[] = {"OPT_OD_EJE", "OPT_OD_EJE_H", "OPT_OD_EJE_V", "OPT_OD_EJE_RETINO",
                                 "OPT_OD_EJE_AUTO", "OPT_LENSO_OD_EJE", "OPT_QUERATO_OD_EJE", "OPT_SUBJ_OD_EJE"};

template <size_t N>
bool En(const QString& campo, const char* const (&lista)[N]) {
  for (const char* c : lista)
    if (campo == QLatin1String(c)) return true;
  return false;
}

}  // namespace

TResultadoReglas ReglasRefraccion(const QString& campo, const TLectorOptometria& leer, bool mensajesOpt) {
  TResultadoReglas r;
  TVista vista(leer, r);
  bool oi = false;
  // Matching is done on the right-eye form, while col turns the names back to the eye that
  // changed.
  const QString od = FormaOD(campo, &oi);
  const auto col = [oi](const char* nombreOD) { return Ojo(QLatin1String(nombreOD), oi); };
  const QVariant valor = vista(campo);
  const auto cuarto = [&] {
    // Adds the warning itself; the returned bool tells the caller whether to go on deriving
    // values.
    if (const auto aviso = iValidarDioptries(valor)) { r.avisos << *aviso; return false; }
    return true;
  };

  for (const TFamilia& f : kFamilias) {
    const QString lejos = col(f.lejos), cerca = col(f.cerca), adicion = col(f.adicion);
    const auto adicionDeCerca = [&] {
      if (const auto a = CalcularAdicion(vista(lejos), vista(cerca), vista(adicion))) vista.Asignar({adicion, ValorCampo(a)});
    };
    if (od == QLatin1String(f.lejos)) {
      const bool pasa = cuarto();
      if (f.prescripcion) {
        if (pasa) r.avisos << ComprobarMiopizacion(vista.Lector(), mensajesOpt);
        adicionDeCerca();
      } else if (pasa) {
        adicionDeCerca();
      }
      return r;
    }
    if (od == QLatin1String(f.cerca)) {
      if (cuarto()) adicionDeCerca();
      return r;
    }
    if (od == QLatin1String(f.adicion)) {
      // An addition that is not a quarter multiple leaves the near value as it was, but the copy
      // to the other eye below is made in either case.
      if (cuarto())
        if (const auto c = CalcularCerca(vista(lejos), vista(adicion), vista(cerca))) vista.Asignar({cerca, ValorCampo(c)});
      const QString otra = Ojo(QLatin1String(f.adicion), !oi);
      if (const auto a = CopiarAdicion(vista(adicion), vista(otra))) vista.Asignar({otra, ValorCampo(a)});
      return r;
    }
  }
  if (od == QLatin1String("OPT_OD_CILINDRO")) {
    // The button depends on both cylinders, so both are read whichever eye changed.
    if (cuarto()) r.botonForma = ActualizarBotonForma(vista(QStringLiteral("OPT_OD_CILINDRO")), vista(QStringLiteral("OPT_OI_CILINDRO")));
  } else if (En(od, kSoloCuarto)) {
    cuarto();
  } else if (od == QLatin1String("OPT_OD_CILINDRO_AUTO")) {
    // The result is ignored on purpose of the flow: the axis and sphere are completed even after a
    // warning.
    cuarto();
    const QString eje = col("OPT_OD_EJE_AUTO"), lejos = col("OPT_OD_LEJOS_AUTO");
    if (!Vacio(valor)) {
      if (Vacio(vista(eje))) vista.Asignar({eje, 0});
      if (Vacio(vista(lejos))) vista.Asignar({lejos, ValorCampo(Decimal8())});
    } else {
      // Clearing the cylinder clears its axis too, but leaves the sphere, which has a meaning
      // without it.
      vista.Asignar({eje, {}});
    }
  } else if (En(od, kEjes)) {
    if (const auto aviso = ValidarEje(valor)) r.avisos << *aviso;
  } else if (od == QLatin1String("OPT_QUERATO_OD_RADIO")) {
    // An empty or non-positive radius assigns nothing, so the previous power stays. The two
    // amplitude rules below differ: an empty input there clears the result.
    if (const auto p = PotenciaQueratometro(valor)) vista.Asignar({col("OPT_QUERATO_OD_POTENCIA"), ValorCampo(p)});
  } else if (od == QLatin1String("OPT_AA_PA_OD_DISTANCIA")) {
    vista.Asignar({col("OPT_AA_PA_OD_POTENCIA"), ValorCampo(PotenciaAcercamiento(valor))});
  } else if (od == QLatin1String("OPT_AA_LN_OD")) {
    vista.Asignar({col("OPT_AA_LN_OD_TOTAL"), ValorCampo(TotalLentesNegativas(valor))});
  }
  return r;
}

TResultadoReglas ReglasBinoculares(const QString& campo, const TLectorOptometria& leer, bool mensajesOpt) {
  TResultadoReglas r;
  TVista vista(leer, r);
  // The default type must be assigned before the rest: a 0 in OPT_FORIA_SC_LEJOS sets its type to
  // 1, and ComprobarForia_Lejos then reads that 1 through the view and treats the deviation as
  // horizontal.
  if (const auto t = TipoPorDefecto(campo, vista(campo))) vista.Asignar(*t);
  const TLectorOptometria lector = vista.Lector();
  if (campo == QLatin1String("OPT_FORIA_SC_LEJOS") || campo == QLatin1String("OPT_FORIA_ID_SC_LEJOS")) {
    vista.Asignar(ComprobarForia_Lejos(lector));
    if (const auto aviso = AvisarExoforiaLejos(lector, mensajesOpt)) r.avisos << *aviso;
    r.propuesta = Calcular_DisfuncionesVergenciales(lector);
  } else if (campo == QLatin1String("OPT_FORIA_SC_CERCA") || campo == QLatin1String("OPT_FORIA_ID_SC_CERCA")) {
    // The order against the copy below does not affect the proposal, since the copy writes VG and
    // VM columns and the proposal reads none of them.
    r.propuesta = Calcular_DisfuncionesVergenciales(lector);
    vista.Asignar(ComprobarForia_Cerca(lector));
  } else if (campo == QLatin1String("OPT_TV_ACA_LEJOS_RELACION")) {
    r.propuesta = Calcular_DisfuncionesVergenciales(lector);
  } else if (campo == QLatin1String("OPT_TV_ACO_FALLA_POSITIVO") || campo == QLatin1String("OPT_TV_ACO_FALLA_NEGATIVO")) {
    r.propuesta = Calcular_DisfuncionesAcomodativas(lector);
  }
  return r;
}
