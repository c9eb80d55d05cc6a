/*
 * Sums the measure fields of a dataset over the combinations of row and column groups, then lays
 * out the header lines that pick from those sums. Calcular does it in one pass over the records:
 * it drops those the filters reject, adds each to the sums of all its groups, sorts the values
 * under each group and has Cabeceras and Hijos turn them into header lines. Valor then only looks
 * up a sum by the values of two headers. Changes to fields, filters or collapsed groups are just
 * stored, so they show after the next Calcular. The text from TextoValor is what identifies a
 * value throughout.
 */
#include "results/core/Pivote.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <set>
#include <unordered_map>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

namespace {
constexpr QChar kSeparador(0x1F);

bool Numerico(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
      return true;
    default:
      return v.metaType() == QMetaType::fromType<Money>();
  }
}
double Numero(const QVariant& v) {
  return v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().ToDouble() : v.toDouble();
}

// The ids of a line's values, as one key.
std::string Ids(const std::vector<int>& ids, size_t n) {
  // The raw bytes of the first n ids; n = 0 gives the empty key, which stands for the whole axis.
  return std::string(reinterpret_cast<const char*>(ids.data()), n * sizeof(int));
}
}  // namespace

bool TModeloPivote::TOrdenValor::operator()(const QVariant& a, const QVariant& b) const {
  // Nulls sort first. Numbers compare as numbers whatever their types, so 9 comes before 10 and a
  // Money can be set against an int; other pairs, dates aside, compare by their texts.
  if (a.isNull() != b.isNull()) return a.isNull();
  if (Numerico(a) && Numerico(b)) return Numero(a) < Numero(b);
  if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) return a.toDate() < b.toDate();
  if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) return a.toDateTime() < b.toDateTime();
  return QString::localeAwareCompare(TextoValor(a), TextoValor(b)) < 0;
}

QString TModeloPivote::TextoValor(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>().ToPlainString();
  if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
  // Fifteen significant digits hide binary noise: 2025.0 reads "2025" and 0.1 + 0.2 reads "0.3".
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

void TModeloPivote::SetDataSet(TClientDataSet* ds) { ds_ = ds; }

void TModeloPivote::SetCampo(const QString& campo, TAreaPivote area, int posicion) {
  // Taken out of each area first, so a field is never in two. The position counts in the list
  // without the field: moving A to 2 in A, B, C gives B, C, A.
  for (auto& [a, campos] : areas_) campos.removeAll(campo);
  if (area == TAreaPivote::Ninguna) return;
  QStringList& destino = areas_[area];
  if (posicion < 0 || posicion > destino.size()) posicion = int(destino.size());
  destino.insert(posicion, campo);
}

QStringList TModeloPivote::Campos(TAreaPivote area) const {
  const auto it = areas_.find(area);
  return it == areas_.end() ? QStringList() : it->second;
}

TAreaPivote TModeloPivote::Area(const QString& campo) const {
  for (const auto& [a, campos] : areas_)
    if (campos.contains(campo)) return a;
  return TAreaPivote::Ninguna;
}

QString TModeloPivote::Titulo(const QString& campo) const {
  if (titulos_.contains(campo)) return titulos_.value(campo);
  if (ds_)
    if (TField* f = ds_->FindField(campo)) return f->DisplayLabel();
  return campo;
}

void TModeloPivote::SetTitulo(const QString& campo, const QString& titulo) { titulos_[campo] = titulo; }

void TModeloPivote::SetValoresFiltro(const QString& campo, const QStringList& valores) {
  if (valores.isEmpty())
    filtros_.remove(campo);
  else
    filtros_[campo] = QSet<QString>(valores.begin(), valores.end());
}

QStringList TModeloPivote::ValoresFiltro(const QString& campo) const {
  QStringList v(filtros_.value(campo).begin(), filtros_.value(campo).end());
  v.sort();
  return v;
}

QStringList TModeloPivote::ValoresCampo(const QString& campo) const {
  if (!ds_ || !ds_->Active()) return {};
  TField* f = ds_->FindField(campo);
  if (!f) return {};
  std::set<QVariant, TOrdenValor> valores;
  // The filters are not applied here, so a value that is filtered out can still be offered for
  // choosing.
  for (int r = 0; r < ds_->RecordCount(); ++r) valores.insert(ds_->ValueAt(r, f->Index()));
  QStringList out;
  // Values that differ can share a text, such as two times within one minute; the text is listed
  // once, at the place of the first.
  QSet<QString> vistos;
  for (const QVariant& v : valores)
    if (const QString t = TextoValor(v); !vistos.contains(t)) {
      vistos.insert(t);
      out << t;
    }
  return out;
}

void TModeloPivote::Contraer(TAreaPivote eje, const QStringList& grupo) {
  (eje == TAreaPivote::Filas ? contraidosFilas_ : contraidosColumnas_).insert(grupo.join(kSeparador));
}
void TModeloPivote::Expandir(TAreaPivote eje, const QStringList& grupo) {
  (eje == TAreaPivote::Filas ? contraidosFilas_ : contraidosColumnas_).remove(grupo.join(kSeparador));
}
bool TModeloPivote::Contraido(TAreaPivote eje, const QStringList& grupo) const {
  return (eje == TAreaPivote::Filas ? contraidosFilas_ : contraidosColumnas_).contains(grupo.join(kSeparador));
}
void TModeloPivote::ExpandirTodo() {
  contraidosFilas_.clear();
  contraidosColumnas_.clear();
}

QString TModeloPivote::Clave(const QStringList& fila, const QStringList& columna) const {
  // The second separator marks where the rows end: row 2025 with column Norte must not give the
  // same key as row 2025, Norte with no column.
  return fila.join(kSeparador) + QChar(0x1E) + columna.join(kSeparador);
}

void TModeloPivote::Calcular() {
  hijosFilas_.clear();
  hijosColumnas_.clear();
  sumas_.clear();
  filas_.clear();
  columnas_.clear();
  const QStringList dimFilas = Campos(TAreaPivote::Filas), dimColumnas = Campos(TAreaPivote::Columnas);
  const QStringList medidas = Campos(TAreaPivote::Datos);
  const int nf = int(dimFilas.size()), nc = int(dimColumnas.size()), nm = int(medidas.size());
  if (ds_ && ds_->Active()) {
    auto indice = [this](const QString& c) {
      TField* f = ds_->FindField(c);
      // A field the dataset lacks is -1: as a dimension it gives one empty value, as a measure it
      // adds zero, and as a filter it is ignored.
      return f ? f->Index() : -1;
    };
    std::vector<int> iFilas, iColumnas, iMedidas;
    for (const QString& c : dimFilas) iFilas.push_back(indice(c));
    for (const QString& c : dimColumnas) iColumnas.push_back(indice(c));
    for (const QString& c : medidas) iMedidas.push_back(indice(c));
    std::vector<std::pair<int, QSet<QString>>> filtros;
    // The filters come from filtros_ and not from the filter area, so one set on a field applies
    // wherever that field is placed. A record must pass them all.
    for (auto it = filtros_.cbegin(); it != filtros_.cend(); ++it)
      if (const int i = indice(it.key()); i >= 0) filtros.emplace_back(i, it.value());
    // Each dimension's values as small numbers, so that a line's key is a few bytes.
    const int nd = nf + nc;
    std::vector<QHash<QString, int>> ids(static_cast<size_t>(nd));
    std::vector<std::vector<QVariant>> originales(static_cast<size_t>(nd));
    std::vector<std::vector<QString>> textos(static_cast<size_t>(nd));
    std::unordered_map<std::string, std::vector<Money>> sumas;
    std::vector<std::map<std::string, std::set<int>>> hijos(2);
    std::vector<int> f(size_t(std::max(nf, 1))), c(size_t(std::max(nc, 1)));
    std::vector<Money> valores(static_cast<size_t>(nm));
    for (int r = 0; r < ds_->RecordCount(); ++r) {
      bool pasa = true;
      for (const auto& [i, admitidos] : filtros)
        if (!admitidos.contains(TextoValor(ds_->ValueAt(r, i)))) {
          pasa = false;
          break;
        }
      if (!pasa) continue;
      // Gives the number of a value within its dimension, counting from 0 in order of appearance.
      // The first value seen with a text is kept as the original, which the sorting needs later.
      auto id = [&](int d, int columna) {
        const QVariant v = columna >= 0 ? ds_->ValueAt(r, columna) : QVariant();
        const QString t = TextoValor(v);
        auto it = ids[size_t(d)].constFind(t);
        if (it != ids[size_t(d)].cend()) return it.value();
        const int n = int(originales[size_t(d)].size());
        ids[size_t(d)].insert(t, n);
        originales[size_t(d)].push_back(v);
        textos[size_t(d)].push_back(t);
        return n;
      };
      for (int k = 0; k < nf; ++k) f[size_t(k)] = id(k, iFilas[size_t(k)]);
      for (int k = 0; k < nc; ++k) c[size_t(k)] = id(nf + k, iColumnas[size_t(k)]);
      for (int m = 0; m < nm; ++m) valores[size_t(m)] = iMedidas[size_t(m)] >= 0 ? VariantAMoneda(ds_->ValueAt(r, iMedidas[size_t(m)])) : Money();
      // Files each value under the group that holds it: a record of 2025, Enero puts 2025 under
      // the empty prefix and Enero under the prefix of 2025.
      for (int k = 0; k < nf; ++k) hijos[0][Ids(f, size_t(k))].insert(f[size_t(k)]);
      for (int k = 0; k < nc; ++k) hijos[1][Ids(c, size_t(k))].insert(c[size_t(k)]);
      // One record is added at each depth of both axes, which makes the subtotals and the grand
      // total without a second pass. Two row fields and one column field give 3 * 2 = 6 sums per
      // record.
      for (int lf = 0; lf <= nf; ++lf)
        for (int lc = 0; lc <= nc; ++lc) {
          // The leading count tells apart keys with equal bytes: row id 3 with no column, and
          // column id 3 with no row.
          std::vector<Money>& s = sumas[char(lf) + Ids(f, size_t(lf)) + Ids(c, size_t(lc))];
          if (s.empty()) s.resize(size_t(nm));
          for (int m = 0; m < nm; ++m) s[size_t(m)] += valores[size_t(m)];
        }
    }
    // Into texts: the lines are named by their values.
    auto texto = [&](int eje, const std::string& ids_) {
      QStringList t;
      const int* p = reinterpret_cast<const int*>(ids_.data());
      for (size_t k = 0; k < ids_.size() / sizeof(int); ++k) t << textos[size_t(eje == 0 ? k : nf + k)][size_t(p[k])];
      return t;
    };
    for (int eje = 0; eje < 2; ++eje)
      for (const auto& [prefijo, conjunto] : hijos[size_t(eje)]) {
        const int nivel = int(prefijo.size() / sizeof(int));
        // A prefix of `nivel` ids has its children in the dimension at that same index; the column
        // dimensions are stored after the nf row ones.
        const int d = eje == 0 ? nivel : nf + nivel;
        std::vector<QVariant> v;
        for (int h : conjunto) v.push_back(originales[size_t(d)][size_t(h)]);
        std::sort(v.begin(), v.end(), TOrdenValor());
        (eje == 0 ? hijosFilas_ : hijosColumnas_)[texto(eje, prefijo).join(kSeparador)] = std::move(v);
      }
    // A key starts with the number of row ids.
    for (auto& [clave, s] : sumas) {
      // With 4-byte ints, two row ids and one column id make 1 + 8 + 4 = 13 bytes, cut at 9.
      const size_t corte = 1 + size_t(clave[0]) * sizeof(int);
      sumas_[Clave(texto(0, clave.substr(1, corte - 1)), texto(1, clave.substr(corte)))] = std::move(s);
    }
  }
  // This runs with no open dataset too; each axis then has just its grand total.
  filas_ = Cabeceras(TAreaPivote::Filas, dimFilas, nf);
  columnas_ = Cabeceras(TAreaPivote::Columnas, dimColumnas, nc);
  // The measures along their axis, innermost.
  std::vector<TCabecera>& eje = medidasEnFilas_ ? filas_ : columnas_;
  // Each line is repeated once per measure: 3 lines and 2 measures give 6. With no measures
  // `medida` stays -1 and Valor gives 0.
  if (nm > 0) {
    std::vector<TCabecera> conMedidas;
    for (const TCabecera& c : eje)
      for (int m = 0; m < nm; ++m) {
        TCabecera x = c;
        x.medida = m;
        conMedidas.push_back(x);
      }
    eje = std::move(conMedidas);
  }
}

std::vector<TModeloPivote::TCabecera> TModeloPivote::Cabeceras(TAreaPivote eje, const QStringList& campos, int niveles) const {
  (void)campos;
  std::vector<TCabecera> out;
  if (niveles > 0) Hijos(eje, {}, 0, niveles, out);
  out.push_back({{}, true, -1});
  return out;
}

void TModeloPivote::Hijos(TAreaPivote eje, const QStringList& prefijo, int nivel, int niveles, std::vector<TCabecera>& out) const {
  const auto& hijos = eje == TAreaPivote::Filas ? hijosFilas_ : hijosColumnas_;
  const auto it = hijos.find(prefijo.join(kSeparador));
  if (it == hijos.end()) return;
  for (const QVariant& v : it->second) {
    QStringList ruta = prefijo;
    ruta << TextoValor(v);
    // A collapsed group ends the descent and gives one line. Expanded, 2025 gives its months and
    // then its total; both forms carry the same values, so they find the same sum.
    if (nivel + 1 == niveles || Contraido(eje, ruta)) {
      out.push_back({ruta, false, -1});
    } else {
      Hijos(eje, ruta, nivel + 1, niveles, out);
      out.push_back({ruta, true, -1});
    }
  }
}

Money TModeloPivote::Valor(int fila, int columna) const {
  if (fila < 0 || columna < 0 || fila >= int(filas_.size()) || columna >= int(columnas_.size())) return Money();
  const TCabecera& f = filas_[size_t(fila)];
  const TCabecera& c = columnas_[size_t(columna)];
  // The flag is read now, but the headers got their measure in Calcular: after SetMedidasEnFilas
  // the lines looked at here hold -1 until Calcular runs again.
  const int m = medidasEnFilas_ ? f.medida : c.medida;
  if (m < 0) return Money();
  const auto it = sumas_.constFind(Clave(f.valores, c.valores));
  return it == sumas_.cend() || size_t(m) >= it->size() ? Money() : (*it)[size_t(m)];
}

QString TModeloPivote::TextoCabecera(const TCabecera& c, int nivel) const {
  if (c.valores.isEmpty()) return nivel == 0 ? QStringLiteral("Total general") : QString();
  if (nivel >= c.valores.size()) return {};
  // The word goes on the group's own level: the total of 2025 reads "2025 Total" at level 0 and is
  // empty at level 1.
  if (c.total && nivel == c.valores.size() - 1) return c.valores[nivel] + QStringLiteral(" Total");
  return c.valores[nivel];
}
