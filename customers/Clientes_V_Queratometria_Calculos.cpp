/*
 * Works out the dependent values of a keratometry record and formats values for display, without
 * writing to the record itself. A caller names the column that changed and passes a reader, and
 * the rule functions return the assignments for the caller to make. ReglasQueratometria reads
 * through a TVista, so a later step sees what an earlier one assigned; powers and axes must
 * therefore come before the means built on them. The remaining functions give the rounding, the
 * texts and the column lists used to copy an earlier record or an optometry.
 */
#include "customers/Clientes_V_Queratometria_Calculos.h"

#include <QDateTime>
#include <QHash>

namespace Queratometria {

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

// No value means the field holds no number, which the rules treat differently from a stored 0.
std::optional<Decimal8> Dec(const QVariant& v) { return Decimal8::DeVariant(v); }
Decimal8 DecCero(const QVariant& v) { return Dec(v).value_or(Decimal8()); }
std::optional<int> Entero(const QVariant& v) {
  const auto d = Dec(v);
  if (!d) return std::nullopt;
  // Decimals are cut, not rounded: 179.9 gives 179.
  return int(d->Redondear(0, Decimal8::Redondeo::Truncar).Raw() / Decimal8::Escala);
}
QVariant ValorEje(std::optional<int> e) { return e ? QVariant(*e) : QVariant(); }

// Equal as the database would store them: numbers by value, texts and dates as they are.
bool Iguales(const QVariant& a, const QVariant& b) {
  // Null and blank text both count as empty, and empty equals only empty, so changing a blank
  // field to 0 is still a change.
  const bool va = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().trimmed().isEmpty());
  const bool vb = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().trimmed().isEmpty());
  if (va || vb) return va == vb;
  const auto da = Dec(a), db = Dec(b);
  if (da && db) return *da == *db;
  return a == b;
}

// The record as read, with the assignments made so far laid over it.
class TVista {
 public:
  // Only a reference to the reader is kept, so it must outlive the view.
  explicit TVista(const TLectorQueratometria& leer) : leer_(leer) {}
  QVariant operator()(const QString& c) const { return hechas_.contains(c) ? hechas_.value(c) : leer_(c); }
  void Asignar(const QString& c, const QVariant& v) {
    // A value equal to the current one is dropped, so the list holds real changes only and the
    // caller does not write fields for nothing.
    if (Iguales((*this)(c), v)) return;
    hechas_.insert(c, v);
    // The list keeps the order of assignment, which the hash alone would lose.
    lista_ << TAsignacion{c, v};
  }
  QList<TAsignacion> Lista() const { return lista_; }

 private:
  const TLectorQueratometria& leer_;
  QHash<QString, QVariant> hechas_;
  QList<TAsignacion> lista_;
};

const char* const kOjos[] = {"OD", "OI"};
const char* const kMeridianos[] = {"H", "V"};

QString Col(const char* patron, const char* ojo) { return QString::fromLatin1(patron).arg(S(ojo)); }
QString Col(const char* patron, const char* ojo, const char* meridiano) {
  return QString::fromLatin1(patron).arg(S(ojo), S(meridiano));
}

// Both eyes are recomputed whichever one changed, so a power typed by hand beside a positive
// radius gives way to the computed one.
void PotenciasManuales(TVista& v) {
  for (const char* o : kOjos)
    for (const char* m : kMeridianos) {
      const auto r = Dec(v(Col("QUE_%1_RADIO_%2", o, m)));
      // A radius of 0 or below (or none) leaves the power as typed.
      if (!r || r->Raw() <= 0) continue;
      // The manual power is not rounded to quarters as the automatic one is: a radius of 7.80
      // gives 43.26923077 here and 43.25 in PotenciasAuto.
      v.Asignar(Col("QUE_%1_POT_%2", o, m), ValorCampo(RadioADioptrias(*r)));
    }
}

// The second axis always follows the first: 170 gives 80, and an empty first axis empties the
// second.
void SegundosEjesManuales(TVista& v) {
  for (const char* o : kOjos)
    v.Asignar(Col("QUE_%1_EJE_V", o), ValorEje(EjePerpendicular(Entero(v(Col("QUE_%1_EJE_H", o))))));
}

void PotenciasAuto(TVista& v) {
  for (const char* o : kOjos)
    for (const char* m : kMeridianos) {
      const auto r = Dec(v(Col("QUE_AUTO_%1_RADIO_%2", o, m)));
      if (!r || r->Raw() <= 0) continue;
      v.Asignar(Col("QUE_AUTO_%1_POT_%2", o, m), ValorCampo(RedondearCuarto(RadioADioptrias(*r))));
      const QString eje = Col("QUE_AUTO_%1_EJE_%2", o, m);
      // A default axis fills only an empty field. A typed 0 counts as present and is kept.
      if (!Entero(v(eje))) v.Asignar(eje, QString::fromLatin1(m) == S("H") ? 180 : 90);
    }
}

// Must run before MediasAuto, which may take the second axis as the mean axis.
void SegundosEjesAuto(TVista& v) {
  for (const char* o : kOjos) {
    const auto h = Entero(v(Col("QUE_AUTO_%1_EJE_H", o)));
    const QString ejeV = Col("QUE_AUTO_%1_EJE_V", o);
    if (h)
      v.Asignar(ejeV, EjePerpendicular(*h));
    else if (Entero(v(ejeV)))
      v.Asignar(ejeV, QVariant());
  }
}

// Expects the powers and axes to be up to date in the view. Radii of 7.80 and 7.60 with axes 180
// and 90 have powers 43.25 and 44.50; the mean radius is 7.70, its power 43.83 rounds to 43.75,
// the mean axis is 180 and the astigmatism -1.25.
void MediasAuto(TVista& v) {
  for (const char* o : kOjos) {
    const auto rh = Dec(v(Col("QUE_AUTO_%1_RADIO_H", o))), rv = Dec(v(Col("QUE_AUTO_%1_RADIO_V", o)));
    std::optional<Decimal8> medio;
    // Both radii are needed. With one missing, the mean radius and mean power are assigned without
    // a value, so no mean of an earlier pair remains.
    if (rh && rv) medio = RedondearCentesimas(RadioMedio(*rh, *rv));
    v.Asignar(Col("QUE_AUTO_%1_RADIO_AVE", o), ValorCampo(medio));
    const bool potencias = Dec(v(Col("QUE_AUTO_%1_POT_H", o))) && Dec(v(Col("QUE_AUTO_%1_POT_V", o)));
    // The mean power comes from the mean radius; without one there is none (not 0 D).
    std::optional<Decimal8> potencia;
    // Computed from the mean radius already rounded to hundredths, not from the average of the two
    // powers.
    if (potencias && medio) potencia = RedondearCuarto(RadioADioptrias(*medio));
    v.Asignar(Col("QUE_AUTO_%1_POT_AVE", o), ValorCampo(potencia));
  }
  for (const char* o : kOjos) {
    const QVariant ph = v(Col("QUE_AUTO_%1_POT_H", o)), pv = v(Col("QUE_AUTO_%1_POT_V", o));
    if (!Dec(ph) || !Dec(pv)) continue;
    v.Asignar(Col("QUE_AUTO_%1_EJE_AVE", o),
              EjeAstigmatismo(v(Col("QUE_AUTO_%1_EJE_H", o)), v(Col("QUE_AUTO_%1_EJE_V", o)), ph, pv));
  }
  for (const char* o : kOjos)
    v.Asignar(Col("QUE_AUTO_%1_ASTIGMATISMO", o),
              ValorCampo(PotenciaAstigmatismo(v(Col("QUE_AUTO_%1_POT_H", o)), v(Col("QUE_AUTO_%1_POT_V", o)))));
}

// True when the column is one of the patterns for either eye; %1 stands for OD or OI.
bool Es(const QString& campo, std::initializer_list<const char*> patrones) {
  for (const char* p : patrones)
    for (const char* o : kOjos)
      if (campo == QString::fromLatin1(p).arg(S(o))) return true;
  return false;
}

}  // namespace

Decimal8 RadioADioptrias(Decimal8 radio) {
  if (radio.Raw() <= 0) return Decimal8();
  // The raw constant is 337.5 on eight places, so a radius of 7.50 gives 45 D. The guard above
  // also keeps a zero radius from reaching the division.
  return Decimal8::Dividir(Decimal8::FromRaw(33750000000), radio, 8, Decimal8::Redondeo::MitadAlejada);
}

Decimal8 RedondearCuarto(Decimal8 x) {
  const qint64 raw = x.Raw();
  const qint64 entera = raw / Decimal8::Escala * Decimal8::Escala;  // towards zero
  const qint64 f = raw - entera;                                    // with x's sign
  const qint64 cuarto = Decimal8::Escala / 4;
  const qint64 octavo = Decimal8::Escala / 8;
  qint64 paso = 0;
  // The limits are the odd eighths and a tie goes up: 43.37 gives 43.25, 43.375 gives 43.50, and
  // 43.875 carries over to 44.
  if (f >= octavo) paso = f < 3 * octavo ? cuarto : f < 5 * octavo ? 2 * cuarto : f < 7 * octavo ? 3 * cuarto : 4 * cuarto;
  return Decimal8::FromRaw(entera + paso);
}

// For an axis from 0 to 180 the result stays within 1 to 180: 90 gives 180, 91 gives 1, and both 0
// and 180 give 90.
int EjePerpendicular(int eje) { return eje > 90 ? eje - 90 : eje + 90; }

std::optional<int> EjePerpendicular(std::optional<int> eje) {
  if (!eje) return std::nullopt;
  return EjePerpendicular(*eje);
}

Decimal8 RadioMedio(Decimal8 r1, Decimal8 r2) {
  return Decimal8::Dividir(r1 + r2, Decimal8(2), 8, Decimal8::Redondeo::MitadAlejada);
}

Decimal8 RedondearCentesimas(Decimal8 x) {
  // floor(x × 100 + 0.5) / 100, exactly on the eight places.
  const qint64 paso = Decimal8::Escala / 100;
  const qint64 n = x.Raw() + paso / 2;
  qint64 q = n / paso;
  // Integer division cuts towards zero, so a negative remainder needs one step down to make it a
  // floor. Thus -0.006 gives -0.01, while the tie -0.005 goes up to 0.
  if (n % paso != 0 && n < 0) --q;
  return Decimal8::FromRaw(q * paso);
}

std::optional<Decimal8> PotenciaAstigmatismo(const QVariant& potH, const QVariant& potV) {
  const auto h = Dec(potH), v = Dec(potV);
  if (!h || !v) return std::nullopt;
  // Never positive, whichever meridian is stronger: 43.25 and 44.50 give -1.25 in either order.
  return -(*h - *v).Abs();
}

QVariant EjeAstigmatismo(const QVariant& ejeH, const QVariant& ejeV, const QVariant& potH, const QVariant& potV) {
  // The axis of the meridian with the lower power wins, and equal powers take the H axis. An empty
  // power counts as 0, so MediasAuto checks that both exist before calling.
  return ValorEje(DecCero(potV) >= DecCero(potH) ? Entero(ejeH) : Entero(ejeV));
}

QList<TAsignacion> ReglasQueratometria(const QString& campo, const TLectorQueratometria& leer) {
  TVista v(leer);
  if (Es(campo, {"QUE_%1_RADIO_H", "QUE_%1_RADIO_V", "QUE_%1_EJE_V"})) PotenciasManuales(v);
  if (Es(campo, {"QUE_%1_EJE_H"})) SegundosEjesManuales(v);
  if (Es(campo, {"QUE_AUTO_%1_RADIO_H", "QUE_AUTO_%1_RADIO_V"})) {
    // The powers come first because MediasAuto reads them, and any default axes, back through the
    // view.
    PotenciasAuto(v);
    MediasAuto(v);
  }
  if (Es(campo, {"QUE_AUTO_%1_EJE_H"})) {
    // The new second axis must be in the view before the mean axis is chosen between the two.
    SegundosEjesAuto(v);
    MediasAuto(v);
  }
  if (Es(campo, {"QUE_AUTO_%1_POT_H", "QUE_AUTO_%1_POT_V", "QUE_AUTO_%1_EJE_V"})) MediasAuto(v);
  return v.Lista();
}

QString TextoDioptrias(const QVariant& v, bool editando, QChar separador) {
  return Format_Dioptries(v, editando, separador);
}

QString TextoEje(const QVariant& v, bool editando) {
  const auto e = Entero(v);
  if (!e) return QString();
  // A 0 axis shows as "0º", not as the sign alone: the value typed stays visible.
  return editando ? QString::number(*e) : QString::number(*e) + QStringLiteral("º");
}

QString TextoRadio(const QVariant& v, QChar separador) {
  const auto d = Dec(v);
  if (!d) return QString();
  // Rounding comes before the sign test, so -0.004 shows as 0.00 without a minus.
  const Decimal8 r = d->Redondear(2, Decimal8::Redondeo::MitadAlejada);
  const qint64 centesimas = r.Raw() / (Decimal8::Escala / 100);
  // The sign is written apart from the digits; otherwise -0.05 would lose it, since its whole part
  // is 0.
  const qint64 a = centesimas < 0 ? -centesimas : centesimas;
  return QStringLiteral("%1%2%3%4")
      .arg(centesimas < 0 ? QStringLiteral("-") : QString())
      .arg(a / 100)
      .arg(separador)
      .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString TextoPotenciaAdaptacion(const QVariant& esfera, const QVariant& cilindro, const QVariant& eje,
                                int formatoEsfCilEje, QChar separador) {
  // The sign is always written, and both zero and empty show as +0.00.
  auto dioptrias = [&](const QVariant& v) {
    const Decimal8 r = DecCero(v).Redondear(2, Decimal8::Redondeo::MitadAlejada);
    const qint64 centesimas = r.Raw() / (Decimal8::Escala / 100);
    const qint64 a = centesimas < 0 ? -centesimas : centesimas;
    return QStringLiteral("%1%2%3%4")
        .arg(centesimas < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(a / 100)
        .arg(separador)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
  };
  const QString grados = QString::number(Entero(eje).value_or(0)) + QStringLiteral("º");
  // A cylinder that is present, even 0, brings out all three parts. Sphere -2, cylinder -0.75 and
  // axis 180 give "-2.00 -0.75 180º" in format 1 and "180º -0.75 -2.00" in any other, with a point
  // as separator.
  if (Dec(cilindro)) {
    if (formatoEsfCilEje == 1)
      return dioptrias(esfera) + QLatin1Char(' ') + dioptrias(cilindro) + QLatin1Char(' ') + grados;
    return grados + QLatin1Char(' ') + dioptrias(cilindro) + QLatin1Char(' ') + dioptrias(esfera);
  }
  // Without a cylinder the axis is left out, and an axis alone gives an empty text.
  if (Dec(esfera)) return dioptrias(esfera);
  return QString();
}

// Only a radius column triggers this rule. It lists the power of every nonzero radius of both
// eyes, including powers that have not changed, because no TVista compares them here.
QList<TAsignacion> ReglasAdaptacion(const QString& campo, const TLectorQueratometria& leer) {
  QList<TAsignacion> lista;
  bool radio = false;
  for (const char* o : kOjos)
    for (const char* m : kMeridianos) radio = radio || campo == Col("ADA_%1_QUE_RADIO_%2", o, m);
  if (!radio) return lista;
  for (const char* o : kOjos)
    for (const char* m : kMeridianos) {
      const Decimal8 r = DecCero(leer(Col("ADA_%1_QUE_RADIO_%2", o, m)));
      // An empty radius reads as 0, and either leaves the power as it is.
      if (r == Decimal8()) continue;
      lista << TAsignacion{Col("ADA_%1_QUE_POT_%2", o, m), ValorCampo(RedondearCuarto(RadioADioptrias(r)))};
    }
  return lista;
}

QDate ProximaVisita(const QDate& fecha, int meses) {
  if (!fecha.isValid()) return QDate();
  return fecha.addMonths(meses);  // Qt keeps the day within the target month
}

// The order counts when each assignment runs its rules: setting an EJE_H writes that eye's EJE_V,
// and setting a radius writes its power, so the copied EJE_V and power come later in the list.
// Built once, on first use.
const QStringList& ColumnasCopiaQueratometria() {
  static const QStringList l = [] {
    QStringList r;
    for (const char* o : kOjos)
      for (const char* c : {"EJE_H", "RADIO_H", "POT_H", "EJE_V", "RADIO_V", "POT_V", "IRIS", "PUPILA", "PARPADOS"})
        r << QStringLiteral("QUE_%1_%2").arg(S(o), S(c));
    r << S("QUE_OPT_FECHA");
    for (const char* o : kOjos)
      for (const char* c : {"EJE", "CILINDRO", "ESFERA", "ADICION", "AV_CON", "AV_SIN", "AV_CERCA"})
        r << QStringLiteral("QUE_OPT_%1_%2").arg(S(o), S(c));
    for (const char* c : {"CON", "SIN", "CERCA"}) r << QStringLiteral("QUE_OPT_AV_BINOCULAR_%1").arg(S(c));
    for (const char* o : kOjos)
      for (const char* c : {"RADIO_H", "RADIO_V", "RADIO_AVE", "POT_H", "POT_V", "POT_AVE", "EJE_H", "EJE_V", "EJE_AVE",
                            "ASTIGMATISMO"})
        r << QStringLiteral("QUE_AUTO_%1_%2").arg(S(o), S(c));
    return r;
  }();
  return l;
}

// Each pair is the column of this record, then the optometry column it is filled from. They are
// spelled out because the source names follow no single pattern: AV_CON comes from a plain AV, and
// AV_SIN from a column without SUBJ.
const std::vector<std::pair<QString, QString>>& ParesOptometria() {
  static const std::vector<std::pair<QString, QString>> l = [] {
    std::vector<std::pair<QString, QString>> r;
    r.push_back({S("QUE_OPT_FECHA"), S("OPT_FECHA")});
    for (const char* o : kOjos) {
      const QString e = S(o);
      r.push_back({QStringLiteral("QUE_OPT_%1_EJE").arg(e), QStringLiteral("OPT_SUBJ_%1_EJE").arg(e)});
      r.push_back({QStringLiteral("QUE_OPT_%1_CILINDRO").arg(e), QStringLiteral("OPT_SUBJ_%1_CILINDRO").arg(e)});
      r.push_back({QStringLiteral("QUE_OPT_%1_ESFERA").arg(e), QStringLiteral("OPT_SUBJ_%1_ESFERA").arg(e)});
      r.push_back({QStringLiteral("QUE_OPT_%1_ADICION").arg(e), QStringLiteral("OPT_SUBJ_%1_ADICION").arg(e)});
      r.push_back({QStringLiteral("QUE_OPT_%1_AV_CON").arg(e), QStringLiteral("OPT_SUBJ_%1_AV").arg(e)});
      r.push_back({QStringLiteral("QUE_OPT_%1_AV_SIN").arg(e), QStringLiteral("OPT_%1_AV_SIN").arg(e)});
      r.push_back({QStringLiteral("QUE_OPT_%1_AV_CERCA").arg(e), QStringLiteral("OPT_SUBJ_%1_AV_CERCA").arg(e)});
    }
    r.push_back({S("QUE_OPT_AV_BINOCULAR_CON"), S("OPT_SUBJ_AV_BINOCULAR")});
    r.push_back({S("QUE_OPT_AV_BINOCULAR_SIN"), S("OPT_AV_SIN_BINOCULAR")});
    r.push_back({S("QUE_OPT_AV_BINOCULAR_CERCA"), S("OPT_SUBJ_AV_BINOCULAR_CERCA")});
    return r;
  }();
  return l;
}

// Tells whether the optometry is newer than the refraction already copied. An optometry without a
// valid date never is; a record without a copied date always gives way to a dated one.
bool RefraccionDeOptometria(const QVariant& fechaCopiada, const QVariant& fechaOptometria) {
  const QDateTime opt = fechaOptometria.toDateTime();
  if (fechaOptometria.isNull() || !opt.isValid()) return false;
  const QDateTime copiada = fechaCopiada.toDateTime();
  if (fechaCopiada.isNull() || !copiada.isValid()) return true;
  // Strictly earlier, time of day included, so an optometry already copied with the same date and
  // time does not count as newer.
  return copiada < opt;
}

}  // namespace Queratometria
