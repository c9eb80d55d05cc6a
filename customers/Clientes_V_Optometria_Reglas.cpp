/*
 * Works out the optometry card's results from the values it is given and returns colours,
 * assignments or flags for the caller to apply. Nothing lasts between calls except constant tables
 * built on first use. Vacio and Numero sit under the colours, the checkbox groups and the
 * distances, so a null, a blank and an unreadable text all count there as "no number". The two
 * distance functions each run a short-lived TCascada over a copy of the row and return the
 * assignments it recorded, in the order they happened.
 */
#include "customers/Clientes_V_Optometria_Reglas.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A text of spaces alone counts as empty too, so a field blanked with the space bar behaves like a
// null one.
bool Vacio(const QVariant& v) { return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty(); }

// A decimal as the dataset or a typed text gives it ("19,5" too); none when empty or not a number.
std::optional<double> Numero(const QVariant& v) {
  if (Vacio(v)) return std::nullopt;
  bool ok = false;
  const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok) return std::nullopt;
  return d;
}

}  // namespace

// --- next visit ------------------------------------------------------------------------------

std::optional<QDate> ProximaVisita(const QDate& fecha, std::optional<int> edad,
                                   std::vector<TIntervaloRevision> intervalos) {
  if (!fecha.isValid() || !edad) return std::nullopt;
  // Sorts the by-value copy, so the caller's list keeps its order. A row without a start sorts as
  // 0 and is then skipped by the loop.
  std::stable_sort(intervalos.begin(), intervalos.end(), [](const TIntervaloRevision& a, const TIntervaloRevision& b) {
    return a.desde.value_or(0) < b.desde.value_or(0);
  });
  std::optional<QDate> r;
  for (const TIntervaloRevision& i : intervalos) {
    if (!i.desde || !i.hasta || !i.meses) continue;
    // There is no early exit, so a later match overwrites an earlier one. With rows 0-14 at 6
    // months and 10-99 at 12 months, age 12 matches both and gets 12 months.
    if (*i.desde <= *edad && *edad <= *i.hasta) r = fecha.addMonths(*i.meses);  // Qt clips the day
  }
  return r;
}

// --- colours ---------------------------------------------------------------------------------

std::optional<QColor> ColorTonometria(const QVariant& valor) {
  const std::optional<double> v = Numero(valor);
  if (!v) return std::nullopt;
  // The sign is dropped before the limits are tested: -19 is yellow like 19. The limits belong to
  // the next colour, so 18 is yellow and 20 is red.
  const double a = std::fabs(*v);
  if (a < 18) return kVerdeSemaforo;
  if (a < 20) return kAmarilloSemaforo;
  return kRojoSemaforo;
}

namespace {

// One column and its test; rojo returns true when the rounded value lies outside the norm.
struct TNorma {
  const char* columna;
  std::function<bool(long long)> rojo;
};

const std::vector<TNorma>& Normas() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // bounds in the tests are the first red values or the last green ones: OPT_PPC_ROTURA is green
  // from 6 to 10, red at 5 and at 11.
  static const std::vector<TNorma> n = {
      {"OPT_PPC_ROTURA", [](long long v) { return v < 6 || v > 10; }},
      {"OPT_PPC_RECOBRO", [](long long v) { return v < 10 || v > 14; }},
      {"OPT_FA_FL_OD", [](long long v) { return v <= 10; }},
      {"OPT_FA_FL_OI", [](long long v) { return v <= 10; }},
      {"OPT_FA_FL_AO", [](long long v) { return v <= 7; }},
      {"OPT_FV_CICLOS", [](long long v) { return v <= 11; }},
      {"OPT_ES_MINUTOS_ARO", [](long long v) { return v > 40; }},
      {"OPT_VC_FALLOS_OD", [](long long v) { return v > 6; }},
      {"OPT_VC_FALLOS_OI", [](long long v) { return v > 6; }},
  };
  return n;
}

}  // namespace

std::optional<QColor> ColorPrueba(const QString& columna, const QVariant& valor) {
  // The pressures are taken before the table because they have three colours and, unlike the
  // table's columns, stay uncoloured when empty.
  if (columna == QLatin1String("OPT_OD_TONO") || columna == QLatin1String("OPT_OI_TONO")) return ColorTonometria(valor);
  for (const TNorma& n : Normas())
    if (columna == QLatin1String(n.columna)) {
      // An empty value is judged as 0: red for OPT_FA_FL_OD, green for OPT_VC_FALLOS_OD. Rounding
      // comes before the test, so in OPT_FA_FL_OD 10.4 becomes 10 and is red, while 10.5 becomes
      // 11 and is green.
      const long long v = std::llround(Numero(valor).value_or(0));
      return n.rojo(v) ? kRojoSemaforo : kVerdeSemaforo;
    }
  return std::nullopt;
}

const std::vector<QString>& ColumnasColoreadas() {
  static const std::vector<QString> c = [] {
    std::vector<QString> r = {QStringLiteral("OPT_OD_TONO"), QStringLiteral("OPT_OI_TONO")};
    // Taken from the same table ColorPrueba searches, so a norm added there is also coloured after
    // a load.
    for (const TNorma& n : Normas()) r.push_back(QString::fromLatin1(n.columna));
    return r;
  }();
  return c;
}

// --- anamnesis -------------------------------------------------------------------------------

const std::vector<TGrupoAnamnesis>& GruposAnamnesis() {
  // Diabetes spreads over three columns, each with 1 for its own box; the other two groups keep
  // both answers in one column, where 0 means "NO" and null means not answered.
  static const std::vector<TGrupoAnamnesis> g = [] {
    const QString no = QStringLiteral("OPT_ANAMNESIS_DIABETIS_NO"), t1 = QStringLiteral("OPT_ANAMNESIS_DIABETIS_TIPO_1"),
                  t2 = QStringLiteral("OPT_ANAMNESIS_DIABETIS_TIPO_2"), hi = QStringLiteral("OPT_ANAMNESIS_HIPERTENSION"),
                  al = QStringLiteral("OPT_ANAMNESIS_ALERGIA");
    return std::vector<TGrupoAnamnesis>{
        {{no, t1, t2}, {{QStringLiteral("Diabetes  NO"), no, 1}, {QStringLiteral("Tipo 1"), t1, 1}, {QStringLiteral("Tipo 2"), t2, 1}}},
        {{hi}, {{QStringLiteral("Hipertensión   NO"), hi, 0}, {QStringLiteral("SI"), hi, 1}}},
        {{al}, {{QStringLiteral("Alergías   NO"), al, 0}, {QStringLiteral("SI"), al, 1}}},
    };
  }();
  return g;
}

std::vector<bool> PulsarCasilla(const TGrupoAnamnesis& g, int pulsada, bool marcada) {
  std::vector<bool> r(g.casillas.size(), false);
  // Starting from all false is what unchecks the others. An index outside the group also leaves
  // every box empty.
  if (marcada && pulsada >= 0 && size_t(pulsada) < r.size()) r[size_t(pulsada)] = true;
  return r;
}

TAsignaciones ValoresAnamnesis(const TGrupoAnamnesis& g, const std::vector<bool>& marcadas) {
  const TCasillaAnamnesis* marcada = nullptr;
  // The first checked box decides; a second one would be ignored. With "Tipo 1" checked, the three
  // diabetes columns get 0, 1 and 0.
  for (size_t i = 0; i < g.casillas.size() && i < marcadas.size(); ++i)
    if (marcadas[i]) {
      marcada = &g.casillas[i];
      break;
    }
  TAsignaciones r;
  for (const QString& c : g.columnas) {
    // No answer has to be stored as null, not 0: in a single-column group a 0 would come back as
    // "NO" checked.
    if (!marcada) r.emplace_back(c, QVariant());
    else r.emplace_back(c, c == marcada->columna ? marcada->valor : 0);
  }
  return r;
}

std::vector<bool> CasillasAnamnesis(const TGrupoAnamnesis& g, const TFilaOptometria& fila) {
  std::vector<bool> r;
  for (const TCasillaAnamnesis& c : g.casillas) {
    // A blank gives no number and so matches no box, not even the "NO" box whose value is 0.
    const std::optional<double> v = Numero(fila.value(c.columna));
    r.push_back(v && *v == c.valor);
  }
  return r;
}

// --- new examination -------------------------------------------------------------------------

TAsignaciones ArrastreOptometria(const std::optional<TFilaOptometria>& anterior) {
  TAsignaciones r;
  if (!anterior) return r;
  // A column absent from the previous row yields an invalid QVariant, which is still assigned and
  // so empties the destination.
  auto copiar = [&](const QString& destino, const QString& origen) { r.emplace_back(destino, anterior->value(origen)); };
  copiar(QStringLiteral("OPT_LENSO_FECHA"), QStringLiteral("OPT_FECHA"));
  // The prescription becomes the glasses the customer now wears.
  static const std::pair<const char*, const char*> lenso[] = {
      {"OPT_LENSO_%1_EJE", "OPT_%1_EJE"},         {"OPT_LENSO_%1_CILINDRO", "OPT_%1_CILINDRO"},
      {"OPT_LENSO_%1_ESFERA", "OPT_%1_LEJOS"},    {"OPT_LENSO_%1_ADICION", "OPT_%1_ADICION"},
      {"OPT_LENSO_%1_PRISMA", "OPT_%1_PRISMA"},   {"OPT_LENSO_%1_AV", "OPT_%1_AV_CON"},
      {"OPT_LENSO_%1_AV_CERCA", "OPT_%1_AV_CON_CERCA"},
  };
  // Both names of a pair take the same eye: for OD, OPT_LENSO_OD_ESFERA receives OPT_OD_LEJOS.
  // Seven pairs and two eyes make fourteen assignments.
  for (const char* ojo : {"OD", "OI"})
    for (const auto& [d, o] : lenso)
      copiar(QString::fromLatin1(d).arg(QLatin1String(ojo)), QString::fromLatin1(o).arg(QLatin1String(ojo)));
  copiar(QStringLiteral("OPT_LENSO_AV_BINOCULAR"), QStringLiteral("OPT_AV_CON_BINOCULAR"));
  copiar(QStringLiteral("OPT_LENSO_AV_BINOCULAR_CERCA"), QStringLiteral("OPT_AV_CON_BINOCULAR_CERCA"));
  // What does not change from one visit to the next.
  static const char* const mismas[] = {
      "OPT_OD_NP_LEJOS", "OPT_OI_NP_LEJOS", "OPT_OD_NP_CERCA", "OPT_OI_NP_CERCA", "OPT_IP_CERCA", "OPT_IP_LEJOS",
      "OPT_OJO_DOMINANTE", "OPT_OD_TROPIA", "OPT_OD_TROPIA_ID", "OPT_OI_TROPIA", "OPT_OI_TROPIA_ID",
      "OPT_ANAMNESIS_MOTIVO", "OPT_ANAMNESIS_OCULAR", "OPT_ANAMNESIS_MEDICO", "OPT_ANAMNESIS_OCULAR_FAMILIAR",
      "OPT_ANAMNESIS_MEDICO_FAMILIAR", "OPT_ANAMNESIS_DIABETIS_NO", "OPT_ANAMNESIS_DIABETIS_TIPO_1",
      "OPT_ANAMNESIS_DIABETIS_TIPO_2", "OPT_ANAMENSIS_TRATAMIENTOS", "OPT_ANAMNESIS_HIPERTENSION",
      "OPT_ANAMNESIS_ALERGIA", "OPT_ANAMNESIS_DESCR_ALERGIA",
  };
  for (const char* c : mismas) copiar(QString::fromLatin1(c), QString::fromLatin1(c));
  return r;
}

// --- pupillary distances ---------------------------------------------------------------------

namespace {

// Plays the card's change handlers of the six distances on a copy of the row: each handler
// raises its column's in-progress flag, so that what it writes does not come back to it.
class TCascada {
 public:
  explicit TCascada(const TFilaOptometria& fila) : fila_(fila) {}

  // Writes the value directly instead of through Poner, which keeps the changed column out of
  // resultado and runs its handler even if the value is the same.
  void Cambiar(const QString& c, const QVariant& v, bool tecleada) {
    fila_[c] = v;
    tecleada_ = tecleada && c.startsWith(QLatin1String("OPT_IP_"));
    AlCambiar(c);
  }
  void Sumas() {
    Sumar(QStringLiteral("OPT_IP_LEJOS"), QStringLiteral("OPT_OD_NP_LEJOS"), QStringLiteral("OPT_OI_NP_LEJOS"));
    Sumar(QStringLiteral("OPT_IP_CERCA"), QStringLiteral("OPT_OD_NP_CERCA"), QStringLiteral("OPT_OI_NP_CERCA"));
  }
  TAsignaciones resultado;

 private:
  // A value the column already holds changes nothing and runs nothing.
  void Poner(const QString& c, double v) {
    // Stopping on an equal value ends the chain once the distances agree. The tolerance absorbs
    // rounding left by halves and sums.
    const auto actual = Numero(fila_.value(c));
    if (actual && std::fabs(*actual - v) < 1e-9) return;
    fila_[c] = v;
    // Recorded before the handler runs, so an assignment comes ahead of those it causes.
    resultado.emplace_back(c, v);
    AlCambiar(c);
  }
  static QString Otro(const QString& c) {
    // Replaces the two characters after "OPT_": OPT_OD_NP_LEJOS becomes OPT_OI_NP_LEJOS. The copy
    // is needed because replace changes its string in place.
    QString o = c;
    return c.startsWith(QLatin1String("OPT_OD_")) ? o.replace(4, 2, QStringLiteral("OI")) : o.replace(4, 2, QStringLiteral("OD"));
  }
  bool Libre(const QString& c) const { return !enCurso_.contains(c) && Vacio(fila_.value(c)); }
  void Sumar(const QString& ip, const QString& od, const QString& oi) {
    // Keeps a typed total while it is being halved. With 30 and 31 stored and 64 typed, the first
    // half makes 32 + 31 = 63, which would otherwise overwrite the 64.
    if (enCurso_.contains(ip)) return;
    const auto a = Numero(fila_.value(od)), b = Numero(fila_.value(oi));
    if (a && b) Poner(ip, *a + *b);
  }
  // Setting OPT_OD_NP_LEJOS to 32 on an empty row gives, in order, both near distances 30, their
  // sum 60, the other far distance 32 and the far sum 64.
  void AlCambiar(const QString& c) {
    const bool lejos = c.endsWith(QLatin1String("_LEJOS"));
    if (c == QLatin1String("OPT_IP_LEJOS") || c == QLatin1String("OPT_IP_CERCA")) {
      enCurso_.insert(c);
      const auto v = Numero(fila_.value(c));
      if (tecleada_ && v && *v > 0) {
        // Cleared before the halves are written, because they can change the other total, which
        // must not then be halved as if typed.
        tecleada_ = false;
        const QString d = lejos ? QStringLiteral("_NP_LEJOS") : QStringLiteral("_NP_CERCA");
        Poner(QStringLiteral("OPT_OD") + d, *v / 2);
        Poner(QStringLiteral("OPT_OI") + d, *v / 2);
      }
      tecleada_ = false;
      enCurso_.remove(c);
      return;
    }
    enCurso_.insert(c);
    const auto v = Numero(fila_.value(c));
    if (lejos) {
      QString cerca = c;
      cerca.replace(QLatin1String("_LEJOS"), QLatin1String("_CERCA"));
      if (v && Libre(cerca)) Poner(cerca, *v - 2);
    }
    if (v && Libre(Otro(c))) Poner(Otro(c), *v);
    Sumas();
    enCurso_.remove(c);
  }

  TFilaOptometria fila_;
  QSet<QString> enCurso_;
  bool tecleada_ = false;
};

}  // namespace

TAsignaciones CascadaDistancias(const TFilaOptometria& fila, const QString& columna, const QVariant& valor,
                                bool tecleada) {
  static const QSet<QString> distancias = {
      QStringLiteral("OPT_OD_NP_LEJOS"), QStringLiteral("OPT_OI_NP_LEJOS"), QStringLiteral("OPT_OD_NP_CERCA"),
      QStringLiteral("OPT_OI_NP_CERCA"), QStringLiteral("OPT_IP_LEJOS"),    QStringLiteral("OPT_IP_CERCA")};
  // Needed because AlCambiar treats whatever is not an interpupillary distance as a monocular one
  // and would derive column names from it.
  if (!distancias.contains(columna)) return {};
  TCascada c(fila);
  c.Cambiar(columna, valor, tecleada);
  return c.resultado;
}

TAsignaciones SumasDistancias(const TFilaOptometria& fila) {
  TCascada c(fila);
  c.Sumas();
  return c.resultado;
}

// --- toolbar ---------------------------------------------------------------------------------

TBarraOptometria BarraOptometria(TPaginaOptometria pagina) {
  // The flags follow the order of TBarraOptometria: printing, general menus, long hints. A page
  // not listed gets all three off.
  switch (pagina) {
    case TPaginaOptometria::General:
      return {true, true, false};
    case TPaginaOptometria::TerapiaVisual:
      return {true, false, true};
    case TPaginaOptometria::Biomicroscopia:
    case TPaginaOptometria::FondoOcular:
    case TPaginaOptometria::TopografiaCorneal:
      return {true, false, false};
    default:
      return {false, false, false};
  }
}

TRecuentoIshihara ContarIshihara(const std::vector<TRespuestaIshihara>& respuestas) {
  TRecuentoIshihara r;
  for (const TRespuestaIshihara& x : respuestas) {
    // Each eye counts separately. Right-eye answers of 1, 3 and null give two plates answered and
    // one failure.
    if (!x.od.isNull()) {
      ++r.testOD;
      if (x.od.toInt() != 1) ++r.fallosOD;
    }
    if (!x.oi.isNull()) {
      ++r.testOI;
      if (x.oi.toInt() != 1) ++r.fallosOI;
    }
  }
  return r;
}
