/*
 * Shows the rows of a client dataset in a tree view, with grouping, sorting, totals, cell editing,
 * column layout and export. Data passes from the dataset's own model through a second model that
 * places rows under group nodes, then to the view, its delegates and a painted footer. The grid
 * widget joins them and keeps the view's current cell and the dataset's cursor on the same row,
 * with one flag to stop each from answering the other. Rows are numbered from 0 as the dataset
 * holds them, wherever they are shown. Summaries live in the model, so they are added once a
 * dataset is set.
 */
#include "frame/forms/Grid.h"


#include <QApplication>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"


namespace {

// Decides three things at once: right alignment and comma handling in the cell editor, the change
// of comma to point when a cell is stored, and the number type on export. A new numeric field type
// has to be added here to get all of them.
bool EsNumerico(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftLargeint:
    case TFieldType::ftFloat: case TFieldType::ftMoney:
      return true;
    default:
      return false;
  }
}

void AvisarFalloArchivo() {
  MostrarError(SaltosLinea({_("No se ha podido guardar el Archivo."),
                            _("Asegúrese de que el disco o el archivo no estén bloqueados.")}));
}

}  // namespace

// ---- TModeloGrid ---------------------------------------------------------------------------

TModeloGrid::TModeloGrid(TDataSetModel* origen, QObject* parent) : QAbstractItemModel(parent), origen_(origen) {
  // The source's reset is passed on in two halves with the groups rebuilt between them. A view
  // that reads the model after the reset then finds groups that match the new rows, never new rows
  // under old groups.
  connect(origen, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(origen, &QAbstractItemModel::modelReset, this, [this] {
    Reconstruir();
    endResetModel();
  });
  connect(origen, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
            // Without grouping, row and column numbers are the same in both models, so the changed
            // range can be passed on as it is. With grouping, one range of source rows may be
            // spread over several parents.
            if (agrupar_.empty()) {
              emit dataChanged(index(a.row(), a.column()), index(b.row(), b.column()), roles);
            } else {
              // A changed value may move the row to another group.
              beginResetModel();
              Reconstruir();
              endResetModel();
            }
          });
  // The dataset moves its cursor onto reloaded rows before it announces the reload: the groups
  // are rebuilt first so the row it moves to has its place in them.
  connect(origen, &TDataSetModel::CurrentRowChanged, this, [this] {
    // An equal row count means that every row already has a place in the groups, so the cursor can
    // be followed without a rebuild. The count compared is the one noted by the last Reconstruir.
    if (agrupar_.empty() || origen_->rowCount() == filas_) return;
    beginResetModel();
    Reconstruir();
    endResetModel();
  });
}

// The columns are nesting levels, outermost first; an empty list gives the flat grid again. The
// change is wrapped in a reset because indexes handed out before it point into groups that no
// longer exist.
void TModeloGrid::SetAgrupacion(const std::vector<int>& columnas) {
  beginResetModel();
  agrupar_ = columnas;
  Reconstruir();
  endResetModel();
}

// Builds the group tree from nothing: sort the row numbers by the grouping values, then cut the
// sorted list into runs of equal value, level by level. Callers wrap it in a model reset. With one
// column holding B, A, B in rows 0 to 2, the sorted rows are 1, 0, 2; group 0 is A with row 1,
// group 1 is B with rows 0 and 2, and row 2 is noted as position 1 of group 1.
void TModeloGrid::Reconstruir() {
  grupos_.clear();
  raiz_.clear();
  donde_.clear();
  const int n = origen_->rowCount();
  // Noted even when there is no grouping, since the cursor handler in the constructor compares it
  // with the source's present row count.
  filas_ = n;
  std::vector<int> campos;
  for (int c : agrupar_)
    if (TField* f = origen_->FieldOfColumn(c)) campos.push_back(f->Index());
  if (campos.size() != agrupar_.size()) agrupar_.resize(campos.size());
  if (agrupar_.empty()) return;
  TClientDataSet* ds = origen_->DataSet();
  const size_t niveles = campos.size();
  // The values are read once, by level and then by row, because the sort compares the same cells
  // many times over.
  std::vector<std::vector<QVariant>> valores(niveles, std::vector<QVariant>(size_t(n)));
  for (size_t l = 0; l < niveles; ++l)
    for (int r = 0; r < n; ++r) valores[l][size_t(r)] = ds->ValueAt(r, campos[l]);
  std::vector<int> filas(static_cast<size_t>(n));
  std::iota(filas.begin(), filas.end(), 0);
  // The sort is stable, so rows that agree in every grouping value keep the dataset's own order.
  // That is what lets a column sort still show inside each group.
  std::stable_sort(filas.begin(), filas.end(), [&](int a, int b) {
    for (size_t l = 0; l < niveles; ++l) {
      int c = DataSetValues::Compare(valores[l][size_t(a)], valores[l][size_t(b)], true);
      if (c != 0) return c < 0;
    }
    return false;
  });
  // Indexed by data row: the innermost group that holds the row and its position there. The pair
  // -1, -1 stands for a row without a place, which IndiceDeFila answers with an invalid index.
  donde_.assign(size_t(n), {-1, -1});
  // Handles the sorted stretch from desde up to but not including hasta, all of whose rows agree
  // in the outer levels. Each run of equal values becomes a group; an inner level calls itself on
  // that run, and the last level stores the rows. An empty stretch creates nothing, so a group
  // holds at least one row.
  std::function<void(size_t, size_t, size_t, int)> construir = [&](size_t nivel, size_t desde, size_t hasta, int padre) {
    size_t i = desde;
    while (i < hasta) {
      size_t j = i + 1;
      const QVariant& v = valores[nivel][size_t(filas[i])];
      while (j < hasta && DataSetValues::Compare(valores[nivel][size_t(filas[j])], v, true) == 0) ++j;
      TGrupo g;
      g.padre = padre;
      g.columna = agrupar_[nivel];
      g.valor = v;
      const int id = int(grupos_.size());
      std::vector<int>& hermanos = padre < 0 ? raiz_ : grupos_[size_t(padre)].hijos;
      g.posicion = int(hermanos.size());
      // The id must be added to the siblings before the new group is stored. Storing it may move
      // the whole vector, and the reference to the siblings may point inside one of its elements.
      hermanos.push_back(id);
      grupos_.push_back(std::move(g));
      if (nivel + 1 < niveles) {
        construir(nivel + 1, i, j, id);
      } else {
        // The group is looked up by its id again rather than through a kept reference, as the
        // vector grows while the tree is built.
        auto& fs = grupos_[size_t(id)].filas;
        fs.assign(filas.begin() + long(i), filas.begin() + long(j));
        for (size_t k = 0; k < fs.size(); ++k) donde_[size_t(fs[k])] = {id, int(k)};
      }
      i = j;
    }
  };
  construir(0, 0, size_t(n), -1);
}

// Returns the group an index stands for, or -1 for a data row. Children of a group are either all
// groups or all rows, so a parent without child groups is an innermost one and what lies under it
// is data.
int TModeloGrid::GrupoDe(const QModelIndex& i) const {
  if (!i.isValid() || agrupar_.empty()) return -1;
  const int p = GrupoPadre(i);
  if (p < 0) return i.row() < int(raiz_.size()) ? raiz_[size_t(i.row())] : -1;
  const TGrupo& g = grupos_[size_t(p)];
  return g.hijos.empty() ? -1 : g.hijos[size_t(i.row())];
}

bool TModeloGrid::EsGrupo(const QModelIndex& i) const { return GrupoDe(i) >= 0; }

// The counterpart of GrupoDe: returns the dataset row for an index, or -1 for an invalid index or
// a group row. With grouping on, the top level holds groups only, so an index without a parent
// group gives -1 there.
int TModeloGrid::FilaDatos(const QModelIndex& i) const {
  if (!i.isValid()) return -1;
  const int p = GrupoPadre(i);
  if (p < 0) return agrupar_.empty() ? i.row() : -1;
  const TGrupo& g = grupos_[size_t(p)];
  return g.hijos.empty() ? g.filas[size_t(i.row())] : -1;
}

// Turns a dataset row into the index that shows it. With grouping, the row number of the index is
// the position inside the innermost group, not the data row: the row noted as position 1 of group
// 1 becomes row 1 with internal id 2.
QModelIndex TModeloGrid::IndiceDeFila(int filaDatos, int columna) const {
  if (filaDatos < 0 || filaDatos >= origen_->rowCount()) return {};
  if (agrupar_.empty()) return index(filaDatos, columna);
  if (size_t(filaDatos) >= donde_.size()) return {};  // a row the groups have not taken in yet
  const auto [g, pos] = donde_[size_t(filaDatos)];
  if (g < 0) return {};
  return createIndex(pos, columna, quintptr(g + 1));
}

// Appends the data rows under a group in the order shown, going down through child groups. It adds
// to the list it is given and doesn't clear it, which lets FilasEnOrden collect all top groups
// into one.
void TModeloGrid::Reunir(int grupo, std::vector<int>& out) const {
  const TGrupo& g = grupos_[size_t(grupo)];
  if (g.hijos.empty()) out.insert(out.end(), g.filas.begin(), g.filas.end());
  for (int h : g.hijos) Reunir(h, out);
}

// Gives the dataset rows from top to bottom as the grid orders them, including those inside
// collapsed groups. Search and export both walk this list.
std::vector<int> TModeloGrid::FilasEnOrden() const {
  std::vector<int> out;
  if (agrupar_.empty()) {
    out.resize(size_t(origen_->rowCount()));
    std::iota(out.begin(), out.end(), 0);
    return out;
  }
  out.reserve(size_t(origen_->rowCount()));
  for (int g : raiz_) Reunir(g, out);
  return out;
}

std::vector<int> TModeloGrid::FilasDeGrupo(const QModelIndex& grupo) const {
  std::vector<int> out;
  const int g = GrupoDe(grupo);
  if (g >= 0) Reunir(g, out);
  return out;
}

// The internal id of an index is the number of its parent group plus one, and 0 means the top
// level. So everything directly under group 2 carries 3, whether it is a group or a data row.
// IndiceDeFila and parent must keep to the same coding, or the view would mix up branches.
QModelIndex TModeloGrid::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount()) return {};
  if (!parent.isValid()) {
    const int n = agrupar_.empty() ? origen_->rowCount() : int(raiz_.size());
    return row < n ? createIndex(row, column, quintptr(0)) : QModelIndex();
  }
  const int g = GrupoDe(parent);
  if (g < 0) return {};
  const TGrupo& gr = grupos_[size_t(g)];
  const int n = gr.hijos.empty() ? int(gr.filas.size()) : int(gr.hijos.size());
  return row < n ? createIndex(row, column, quintptr(g + 1)) : QModelIndex();
}

// The parent's index is built from the group's position among its siblings and the coded id of its
// own parent. For a top group the parent is -1, which gives 0, the top level. Column 0 is used
// because children hang from the first column only.
QModelIndex TModeloGrid::parent(const QModelIndex& child) const {
  const int p = GrupoPadre(child);
  if (p < 0) return {};
  const TGrupo& g = grupos_[size_t(p)];
  return createIndex(g.posicion, 0, quintptr(g.padre + 1));
}

int TModeloGrid::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return agrupar_.empty() ? origen_->rowCount() : int(raiz_.size());
  // Only cells of the first column have children, as Qt expects of tree models; other columns of a
  // group row answer 0.
  if (parent.column() > 0) return 0;
  const int g = GrupoDe(parent);
  if (g < 0) return 0;
  const TGrupo& gr = grupos_[size_t(g)];
  return gr.hijos.empty() ? int(gr.filas.size()) : int(gr.hijos.size());
}

int TModeloGrid::columnCount(const QModelIndex&) const { return origen_->columnCount(); }

// Computes one summary over the given rows, or over the whole dataset when no list is given. Null
// cells take no part, not even in the count or in the divisor of the average: 4, null and 9 give
// count 2, sum 13 and average 6.5. Without values a sum is zero, while minimum, maximum and
// average come back null.
QVariant TModeloGrid::Resumen(const TResumen& r, const std::vector<int>* filas) const {
  TField* f = origen_->FieldOfColumn(r.columna);
  if (!f) return {};
  // A summary with its own function uses it only for the grand total. For a group's rows the
  // calculation below runs with the summary's type.
  if (r.propio && !filas) return r.propio();
  TClientDataSet* ds = origen_->DataSet();
  const int n = filas ? int(filas->size()) : origen_->rowCount();
  auto valor = [&](int k) { return ds->ValueAt(filas ? (*filas)[size_t(k)] : k, f->Index()); };
  int cuenta = 0;
  QVariant extremo;
  // Three separate sums, one per kind of number, so that money is added as money and whole numbers
  // as 64-bit integers without passing through floating point.
  Money sumaM;
  double sumaD = 0;
  qint64 sumaI = 0;
  const bool dinero = f->DataType() == TFieldType::ftMoney;
  const bool real = f->DataType() == TFieldType::ftFloat;
  for (int k = 0; k < n; ++k) {
    const QVariant v = valor(k);
    if (v.isNull()) continue;
    ++cuenta;
    if (r.tipo == TTipoResumen::Minimo || r.tipo == TTipoResumen::Maximo) {
      const int c = extremo.isNull() ? 0 : DataSetValues::Compare(v, extremo, true);
      if (extremo.isNull() || (r.tipo == TTipoResumen::Minimo ? c < 0 : c > 0)) extremo = v;
    } else if (r.tipo != TTipoResumen::Cuenta) {
      if (dinero) sumaM += VariantAMoneda(v);
      else if (real) sumaD += v.toDouble();
      else sumaI += v.toLongLong();
    }
  }
  switch (r.tipo) {
    case TTipoResumen::Cuenta: return cuenta;
    case TTipoResumen::Minimo: case TTipoResumen::Maximo: return extremo;
    case TTipoResumen::Suma:
      if (dinero) return QVariant::fromValue(sumaM);
      if (real) return sumaD;
      return sumaI;
    case TTipoResumen::Media:
      if (cuenta == 0) return {};
      if (dinero) return QVariant::fromValue(sumaM / qint64(cuenta));
      return (real ? sumaD : double(sumaI)) / cuenta;
  }
  return {};
}

// Formats a summary for a group row or for the footer. A group uses its own pattern when there is
// one and otherwise the general one; the pattern takes the value at %1, so "Total: %1" with 12
// gives "Total: 12". An empty pattern shows the bare value.
QString TModeloGrid::TextoResumen(const TResumen& r, const std::vector<int>* filas) const {
  TField* f = origen_->FieldOfColumn(r.columna);
  if (!f) return {};
  if (r.propio && !filas) return r.propio();
  const QVariant v = Resumen(r, filas);
  const QString& formato = filas && !r.formatoGrupo.isEmpty() ? r.formatoGrupo : r.formato;
  if (r.tipo == TTipoResumen::Cuenta) return formato.isEmpty() ? QString::number(v.toInt()) : formato.arg(v.toInt());
  QString t;
  // The average of a whole-number field may have decimals, so it is formatted as a float, with two
  // decimals unless the field has a display format. Money averages stay money.
  if (r.tipo == TTipoResumen::Media && f->DataType() != TFieldType::ftMoney)
    t = TField::FormatValue(v, TFieldType::ftFloat, f->DisplayFormat().isEmpty() ? QStringLiteral("0.00") : f->DisplayFormat());
  else
    t = TField::FormatValue(v, f->DataType(), f->DisplayFormat());
  return formato.isEmpty() ? t : formato.arg(t);
}

// Answers for group rows first, then for data rows, where check boxes, lookups and colours replace
// what the source model would say. Whatever is not replaced is asked of the source at the same
// column and the translated row.
QVariant TModeloGrid::data(const QModelIndex& i, int role) const {
  if (!i.isValid()) return {};
  const int g = GrupoDe(i);
  if (g >= 0) {
    const TGrupo& gr = grupos_[size_t(g)];
    if (role == Qt::FontRole) { QFont f; f.setBold(true); return f; }
    if (role != Qt::DisplayRole) return {};
    std::vector<int> filas;
    // The group's rows are gathered only if some text needs them, and once per call. An empty list
    // can stand for "not yet loaded" because no group is empty.
    auto cargar = [&] { if (filas.empty()) Reunir(g, filas); };
    if (i.column() == 0) {
      cargar();
      TField* f = origen_->FieldOfColumn(gr.columna);
      const QString etiqueta = f ? f->DisplayLabel() : QString();
      const QString valor = f ? TField::FormatValue(gr.valor, f->DataType(), f->DisplayFormat()) : QString();
      // The first column carries the group's caption, such as "Ciudad: Vigo (3)" for three rows. A
      // summary on that same column has no cell of its own here, so its text is appended to the
      // caption.
      QString t = QStringLiteral("%1: %2 (%3)").arg(etiqueta, valor).arg(filas.size());
      for (const TResumen& r : resumenes_)
        if (r.columna == 0) t += QStringLiteral("  ") + TextoResumen(r, &filas);
      return t;
    }
    for (const TResumen& r : resumenes_)
      if (r.columna == i.column()) { cargar(); return TextoResumen(r, &filas); }
    return {};
  }
  const int fila = FilaDatos(i);
  if (fila < 0) return {};
  TField* campo = origen_->FieldOfColumn(i.column());
  // A check-box column is drawn through its check state and its text is left blank, or the number
  // would appear beside the box. A null counts as unchecked, and any value other than 0 as
  // checked.
  if (EsCasilla(campo)) {
    if (role == Qt::CheckStateRole) {
      const QVariant v = origen_->data(origen_->index(fila, i.column()), Qt::EditRole);
      return !v.isNull() && v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole) return {};
  }
  // The cell stores a key and shows the text found for it in the lookup list. While that list is
  // closed, or the key is null, the cell is blank.
  if (const TLookup* l = Lookup(campo); l && role == Qt::DisplayRole) {
    const QVariant v = origen_->data(origen_->index(fila, i.column()), Qt::EditRole);
    if (v.isNull() || !l->lista || !l->lista->Active()) return {};
    return DataSetValues::ToText(l->lista->Lookup(l->clave, v, l->texto));
  }
  // One callback sets both colours and is asked again for each of the two roles. A colour it
  // leaves invalid means the view's default, and with a callback present the source model's
  // colours are not consulted.
  if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && AlColorear) {
    QColor fondo, texto;
    AlColorear(fila, i.column(), fondo, texto);
    const QColor& c = role == Qt::BackgroundRole ? fondo : texto;
    return c.isValid() ? QVariant(c) : QVariant();
  }
  return origen_->data(origen_->index(fila, i.column()), role);
}

QVariant TModeloGrid::headerData(int section, Qt::Orientation orientation, int role) const {
  return origen_->headerData(section, orientation, role);
}

Qt::ItemFlags TModeloGrid::flags(const QModelIndex& i) const {
  if (!i.isValid()) return Qt::NoItemFlags;
  if (EsGrupo(i)) return Qt::ItemIsEnabled;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int fila = FilaDatos(i);
  // A cell can be changed only if both the grid and the source model allow it. It gets either the
  // check-box flag or the editor flag, never both, so a check-box column does not open a text
  // editor.
  if (editable_ && fila >= 0 && (origen_->flags(origen_->index(fila, i.column())) & Qt::ItemIsEditable))
    fl |= EsCasilla(origen_->FieldOfColumn(i.column())) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return fl;
}

bool TModeloGrid::EsCasilla(TField* f) const { return f && casillas_.contains(f->FieldName().toUpper()); }

const TModeloGrid::TLookup* TModeloGrid::Lookup(TField* f) const {
  if (!f) return nullptr;
  auto it = lookups_.constFind(f->FieldName().toUpper());
  return it == lookups_.constEnd() ? nullptr : &*it;
}

// Stores an edited value or a ticked box through the source model. A tick becomes 1 or 0 and then
// goes the same way as typed data. If the field throws, the user sees the message and Rechazado
// stays set, which SiguienteCelda reads to return to the same cell instead of moving on.
bool TModeloGrid::setData(const QModelIndex& i, const QVariant& value, int role) {
  const int fila = FilaDatos(i);
  if (!editable_ || fila < 0) return false;
  QVariant v = value;
  if (role == Qt::CheckStateRole && EsCasilla(origen_->FieldOfColumn(i.column()))) {
    v = value.toInt() == Qt::Checked ? 1 : 0;
    role = Qt::EditRole;
  }
  if (role != Qt::EditRole) return false;
  try {
    Rechazado = false;
    return origen_->setData(origen_->index(fila, i.column()), v, Qt::EditRole);
  } catch (const std::exception& e) {  // the field refused it: the old value stays
    Rechazado = true;
    MostrarAviso(QString::fromStdString(e.what()));
    return false;
  }
}

namespace {
// The text a cell is edited as: dates day first, decimals with the comma.
QString TextoEdicion(TField* f, const QVariant& v) {
  // Null is edited as empty text, and setModelData turns empty text back into null, so the two
  // must agree.
  if (v.isNull()) return QString();
  switch (f->DataType()) {
    case TFieldType::ftDate:
      return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TFieldType::ftDateTime: {
      const QDateTime d = v.toDateTime();
      // A time of midnight is left out, so a date without a time is edited as a plain date.
      return d.toString(d.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case TFieldType::ftMoney:
      return VariantAMoneda(v).ToString(2, QLatin1Char(','));
    case TFieldType::ftFloat:
      // Fifteen significant digits keep a double as it was typed: 0.1 reads "0,1", where seventeen
      // digits would read 0,10000000000000001.
      return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
      return DataSetValues::ToText(v);
  }
}

// A one-line cell is as high as its font, whatever its text: the height the tree view asks for
// at every layout of its rows (the first row's cells, measured at width -1) is kept per column
// and font instead of laying out those texts again at each reload. Widths (column fitting)
// are always measured.
class TDelegadoFilas : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    // Cases the stored heights cannot answer go to the base: a real width, an icon, a size set by
    // the model, or text of several lines. In those the size depends on more than the font.
    if (o.rect.width() >= 0 || i.data(Qt::DecorationRole).isValid() || i.data(Qt::SizeHintRole).isValid() ||
        i.data(Qt::DisplayRole).toString().contains(QLatin1Char('\n')))
      return QStyledItemDelegate::sizeHint(o, i);
    const QVariant f = i.data(Qt::FontRole);
    // The key holds everything that changes a one-line height: column, font, font height, presence
    // of a check box and style. A group row's bold font is merged with the view's font, so it gets
    // an entry apart from the data rows.
    TAltura clave{i.column(), f.isValid() ? f.value<QFont>().resolve(o.font) : o.font, o.fontMetrics.height(),
                  i.data(Qt::CheckStateRole).isValid(), o.widget ? o.widget->style() : nullptr, {}};
    for (const TAltura& a : alturas_)
      if (a.columna == clave.columna && a.alto == clave.alto && a.casilla == clave.casilla && a.estilo == clave.estilo &&
          a.fuente == clave.fuente)
        return a.tamano;
    clave.tamano = QStyledItemDelegate::sizeHint(o, i);
    // A plain upper limit: when 256 sizes have piled up, through font or style changes for
    // example, the list starts again from empty.
    if (alturas_.size() >= 256) alturas_.clear();
    alturas_.push_back(clave);
    return clave.tamano;
  }

 private:
  struct TAltura {
    int columna;
    QFont fuente;
    int alto;
    bool casilla;
    const QStyle* estilo;
    QSize tamano;
  };
  mutable std::vector<TAltura> alturas_;
};

// The header's height is laid out from its captions at every reset of the rows; the size of a
// caption is kept per text while the header's font, style and sort indicator stay the same.
class TCabeceraGrid : public QHeaderView {
 public:
  explicit TCabeceraGrid(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As the tree view's own header.
    setSectionsMovable(true);
    setFirstSectionMovable(false);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  // Captions with a size, font or icon of their own go to the base, since the stored size is found
  // by text alone.
  QSize sectionSizeFromContents(int seccion) const override {
    QAbstractItemModel* m = model();
    if (!m || m->headerData(seccion, orientation(), Qt::SizeHintRole).isValid() ||
        m->headerData(seccion, orientation(), Qt::FontRole).isValid() ||
        m->headerData(seccion, orientation(), Qt::DecorationRole).isValid())
      return QHeaderView::sectionSizeFromContents(seccion);
    // Any change in what the stored sizes were measured with empties them all. The sort indicator
    // counts because it takes room in the section.
    if (fuente_ != font() || alto_ != fontMetrics().height() || estilo_ != style() || indicador_ != isSortIndicatorShown()) {
      tamanos_.clear();
      fuente_ = font();
      alto_ = fontMetrics().height();
      estilo_ = style();
      indicador_ = isSortIndicatorShown();
    }
    const QString texto = m->headerData(seccion, orientation(), Qt::DisplayRole).toString();
    if (tamanos_.size() >= 1024) tamanos_.clear();
    auto it = tamanos_.constFind(texto);
    if (it == tamanos_.constEnd()) it = tamanos_.insert(texto, QHeaderView::sectionSizeFromContents(seccion));
    return *it;
  }

 private:
  mutable QHash<QString, QSize> tamanos_;
  mutable QFont fuente_;
  mutable int alto_ = 0;
  mutable const QStyle* estilo_ = nullptr;
  mutable bool indicador_ = false;
};

// The delegate of an editable grid: a combo box for lookup fields, a one-line editor for the rest.
// The three overrides work in turn on one cell: create the editor, fill it from the field, write
// it back only if it differs. For a model that is not a TModeloGrid they fall back to the base.
class TDelegadoGrid : public TDelegadoFilas {
 public:
  using TDelegadoFilas::TDelegadoFilas;

  static TField* Campo(const QModelIndex& i, const TModeloGrid** m) {
    *m = qobject_cast<const TModeloGrid*>(i.model());
    return *m ? (*m)->Origen()->FieldOfColumn(i.column()) : nullptr;
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const TModeloGrid* m = nullptr;
    TField* f = Campo(i, &m);
    if (!f) return TDelegadoFilas::createEditor(parent, o, i);
    if (const TModeloGrid::TLookup* l = m->Lookup(f)) {
      auto* c = new QComboBox(parent);
      TField* k = l->lista && l->lista->Active() ? l->lista->FindField(l->clave) : nullptr;
      TField* t = l->lista && l->lista->Active() ? l->lista->FindField(l->texto) : nullptr;
      // Each entry shows the text and carries the key as its data, which is what gets stored. If
      // the list is closed or lacks either field, the combo stays empty.
      if (k && t)
        for (int r = 0; r < l->lista->RecordCount(); ++r)
          c->addItem(DataSetValues::ToText(l->lista->ValueAt(r, t->Index())), l->lista->ValueAt(r, k->Index()));
      return c;
    }
    auto* e = new TWzEdit(parent);
    e->SetIntroPerTabulador(false);  // Enter belongs to the grid
    e->SetColorCanviAlSeleccionar(false);
    e->setFrame(false);
    if (EsNumerico(f->DataType())) {
      e->SetCanviarPuntsPerComes(true);
      e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (f->DataType() == TFieldType::ftString && f->Size() > 0) {
      e->setMaxLength(f->Size());
    }
    return e;
  }

  void setEditorData(QWidget* editor, const QModelIndex& i) const override {
    const TModeloGrid* m = nullptr;
    TField* f = Campo(i, &m);
    if (!f) return TDelegadoFilas::setEditorData(editor, i);
    const QVariant v = ValorCampo(m, i);
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
      // Starts with nothing chosen, so a null or a key that is not in the list doesn't look like
      // the first entry.
      c->setCurrentIndex(-1);
      for (int n = 0; n < c->count(); ++n)
        if (!v.isNull() && DataSetValues::Compare(c->itemData(n), v) == 0) c->setCurrentIndex(n);
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
      e->setText(TextoEdicion(f, v));
      e->selectAll();
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    const TModeloGrid* m = nullptr;
    TField* f = Campo(i, &m);
    if (!f) return TDelegadoFilas::setModelData(editor, model, i);
    const QVariant actual = ValorCampo(m, i);
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
      const QVariant v = c->currentIndex() < 0 ? QVariant() : c->currentData();
      // Writes only a real change, because a write would put the dataset's row into edit state.
      // The null test is separate so that going from a value to no choice, or back, counts as a
      // change.
      if (DataSetValues::Compare(v, actual) != 0 || v.isNull() != actual.isNull()) model->setData(i, v);
      return;
    }
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e) return;
    const QString texto = e->text().trimmed();
    if (texto == TextoEdicion(f, actual).trimmed()) return;  // nothing changed: no edit starts
    if (f->DataType() == TFieldType::ftDate || f->DataType() == TFieldType::ftDateTime) {
      // There are three outcomes: no result means the text is not a date, an invalid date means
      // the cell was emptied and becomes null, and a valid date is stored.
      const std::optional<QDate> d = TWzDataAvancat::InterpretarTexto(texto);
      if (!d) {
        // The bad date never reaches the model's setData, so the refusal is noted here by hand.
        // SiguienteCelda then reopens the cell rather than moving on.
        const_cast<TModeloGrid*>(m)->Rechazado = true;
        MostrarAviso(f->DisplayLabel() + QStringLiteral(": ") + _("La fecha \"%1\" no es válida.").arg(texto));
        return;
      }
      model->setData(i, d->isValid() ? QVariant(QDateTime(*d, QTime(0, 0))) : QVariant());
      return;
    }
    if (texto.isEmpty()) {
      model->setData(i, QVariant());
      return;
    }
    // Numbers go to the field with a decimal point, so "12,5" is sent as "12.5". Text goes as
    // typed, with its outer spaces; trimming served only for the comparison above.
    model->setData(i, EsNumerico(f->DataType()) ? QString(texto).replace(QLatin1Char(','), QLatin1Char('.')) : e->text());
  }

 private:
  static QVariant ValorCampo(const TModeloGrid* m, const QModelIndex& i) {
    TDataSetModel* o = m->Origen();
    TField* f = o->FieldOfColumn(i.column());
    QVariant v = o->data(o->index(m->FilaDatos(i), i.column()), Qt::EditRole);
    // Money is handed on as text with two decimals, so editor and comparison both work from the
    // same form of the value.
    if (f->DataType() == TFieldType::ftMoney && !v.isNull()) v = VariantAMoneda(v).ToString(2);
    return v;
  }
};
}  // namespace

// ---- TVistaGrid ----------------------------------------------------------------------------

void TVistaGrid::keyboardSearch(const QString& search) {
  // Replaces the tree view's own search: letters typed within Qt's keyboard interval are joined
  // and sent as one text. "g" and then "a" soon after searches "ga"; after a longer pause it
  // searches "a". The grid does the search itself in BuscarIncremental.
  if (search.isEmpty()) return;
  const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
  if (ahora - ultimaTecla_ > QApplication::keyboardInputInterval()) buscado_.clear();
  ultimaTecla_ = ahora;
  buscado_ += search;
  emit BusquedaTeclada(buscado_);
}

void TVistaGrid::keyPressEvent(QKeyEvent* e) {
  // Editing keys are handled first and only in an editable grid; with Ctrl held they go on to the
  // handling below. What is not taken here falls through to the browsing keys and then to the tree
  // view.
  if (auto* m = dynamic_cast<TModeloGrid*>(model()); m && m->Editable() && !(e->modifiers() & Qt::ControlModifier)) {
    TClientDataSet* ds = m->Origen()->DataSet();
    const bool cambiando = ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
      // Out of an open editor the delegate commits and moves on (closeEditor); once only.
      if (!Editando()) emit Avanzar(e->key() != Qt::Key_Backtab && !(e->modifiers() & Qt::ShiftModifier));
      e->accept();
      return;
    }
    // Escape is taken only while a row is being changed. Otherwise it passes on, so that a window
    // can still use it, for instance to close.
    if (e->key() == Qt::Key_Escape && cambiando) {
      emit CancelarFila();
      e->accept();
      return;
    }
    if (e->key() == Qt::Key_Down && currentIndex().isValid() && !m->EsGrupo(currentIndex()) &&
        currentIndex().row() == m->rowCount() - 1) {
      emit FilaNueva();
      e->accept();
      return;
    }
  }
  // In browsing, Enter opens or closes a group row and activates a data row. The event is accepted
  // in either case, so it doesn't travel on to the window.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    auto* m = dynamic_cast<TModeloGrid*>(model());
    const QModelIndex c = currentIndex();
    if (m && m->EsGrupo(c)) setExpanded(c, !isExpanded(c));
    else if (c.isValid()) emit Activada();
    e->accept();
    return;
  }
  // Takes the last letter off the search text and searches again with what is left. Once the text
  // is empty the cursor stays where it is.
  if (e->key() == Qt::Key_Backspace) { buscado_.chop(1); if (!buscado_.isEmpty()) emit BusquedaTeclada(buscado_); e->accept(); return; }
  QTreeView::keyPressEvent(e);
}

void TVistaGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  using H = QAbstractItemDelegate;
  // The base closes the editor but gets no hint, so it neither moves nor opens another cell. The
  // move is asked for by signal instead, because the grid's own rules skip read-only cells and
  // post rows.
  QTreeView::closeEditor(editor, H::NoHint);
  // Enter and Tab move on like a spreadsheet; Esc drops the row's change.
  if (hint == H::EditNextItem || hint == H::SubmitModelCache) emit Avanzar(true);
  else if (hint == H::EditPreviousItem) emit Avanzar(false);
  else if (hint == H::RevertModelCache) emit CancelarFila();
}

void TVistaGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  auto* m = dynamic_cast<TModeloGrid*>(model());
  if (m && m->Editable() && (m->flags(indexAt(e->position().toPoint())) & Qt::ItemIsEditable)) {
    QTreeView::mouseDoubleClickEvent(e);  // a double click edits the cell
    return;
  }
  // A data row becomes current before the signal goes out, so whoever handles it finds the clicked
  // row under the cursor. A double click on a group falls to the tree view.
  const QModelIndex i = indexAt(e->position().toPoint());
  if (m && i.isValid() && !m->EsGrupo(i)) {
    setCurrentIndex(i);
    emit Activada();
    return;
  }
  QTreeView::mouseDoubleClickEvent(e);
}

// Widens the fitted column so that its grand total fits as well as its cells. The 8 extra pixels
// cover the 4 that the footer takes off each cell and leave a little air.
int TVistaGrid::sizeHintForColumn(int column) const {
  int ancho = QTreeView::sizeHintForColumn(column);
  auto* m = dynamic_cast<TModeloGrid*>(model());
  if (!m) return ancho;
  for (const auto& r : m->Resumenes())
    if (r.columna == column) ancho = std::max(ancho, fontMetrics().horizontalAdvance(m->TextoResumen(r, nullptr)) + 8);
  return ancho;
}

// ---- footer --------------------------------------------------------------------------------

class TGridPie : public QWidget {
 public:
  // The height is fixed from the font when the footer is built. The totals are not stored here;
  // each paint asks the model for them, so an update() is enough to refresh them.
  explicit TGridPie(TGridDatos* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("pieGrid"));
    setFixedHeight(fontMetrics().height() + 8);
  }
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    TModeloGrid* m = grid_->Modelo();
    if (!m) return;
    QHeaderView* h = grid_->Vista()->header();
    const int desplazamiento = grid_->Vista()->viewport()->x();
    for (const auto& r : m->Resumenes()) {
      if (h->isSectionHidden(r.columna)) continue;
      // Header positions count from the view's viewport, so its offset inside the view is added to
      // line totals up with their columns. A section at 100, 80 wide, with the viewport at 1 gives
      // a cell that starts at 103 and is 76 wide. Scrolling is already included in the header's
      // position.
      const int x = h->sectionViewportPosition(r.columna) + desplazamiento;
      const QRect celda(x + 2, 0, h->sectionSize(r.columna) - 4, height());
      p.drawText(celda, Qt::AlignVCenter | Qt::AlignRight, m->TextoResumen(r, nullptr));
    }
  }
 private:
  TGridDatos* grid_;
};

// ---- TGridDatos ----------------------------------------------------------------------------

TGridDatos::TGridDatos(QWidget* parent) : QWidget(parent) {
  auto* capas = new QVBoxLayout(this);
  capas->setContentsMargins(0, 0, 0, 0);
  capas->setSpacing(0);
  // Three layers from top to bottom: the grouping strip, the view, which takes the spare height,
  // and the footer, hidden until there is a summary. The strip begins with a label and a stretch,
  // and ActualizarPanel relies on those two items.
  panelAgrupar_ = new QWidget(this);
  panelAgrupar_->setObjectName(QStringLiteral("panelAgrupar"));
  capasAgrupar_ = new QHBoxLayout(panelAgrupar_);
  capasAgrupar_->setContentsMargins(4, 2, 4, 2);
  lblAgrupar_ = new QLabel(_("Agrupar por:"), panelAgrupar_);
  capasAgrupar_->addWidget(lblAgrupar_);
  capasAgrupar_->addStretch();
  capas->addWidget(panelAgrupar_);
  vista_ = new TVistaGrid(this);
  vista_->setObjectName(QStringLiteral("vista"));
  vista_->setHeader(new TCabeceraGrid(vista_));
  vista_->setItemDelegate(new TDelegadoFilas(vista_));
  vista_->setUniformRowHeights(true);
  vista_->setRootIsDecorated(false);
  vista_->setAllColumnsShowFocus(true);
  vista_->setSelectionBehavior(QAbstractItemView::SelectRows);
  vista_->setSelectionMode(QAbstractItemView::SingleSelection);
  vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vista_->setSortingEnabled(false);
  vista_->header()->setSectionsMovable(true);
  vista_->header()->setSectionsClickable(true);
  vista_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  capas->addWidget(vista_, 1);
  pie_ = new TGridPie(this);
  pie_->hide();
  capas->addWidget(pie_);
  connect(vista_, &TVistaGrid::Activada, this, &TGridDatos::Activada);
  // These three are queued so that the key press or the closing of the editor ends first. They may
  // move the current cell, open an editor or reset the model, and SiguienteCelda gives up while an
  // editor is still open.
  connect(vista_, &TVistaGrid::Avanzar, this, &TGridDatos::SiguienteCelda, Qt::QueuedConnection);
  connect(vista_, &TVistaGrid::CancelarFila, this, &TGridDatos::CancelarFila, Qt::QueuedConnection);
  connect(vista_, &TVistaGrid::FilaNueva, this, &TGridDatos::AnadirFila, Qt::QueuedConnection);
  connect(vista_, &TVistaGrid::BusquedaTeclada, this, [this](const QString& t) { BuscarIncremental(t); });
  connect(vista_->header(), &QHeaderView::sectionClicked, this, [this](int columna) {
    const QString campo = CampoDeColumna(columna);
    if (campo.isEmpty()) return;
    // A click on another column sorts ascending; a click on the column already in order turns it
    // round. So three clicks on one column give ascending, descending, ascending. When AlOrdenar
    // is set, the sort is left to it.
    const bool desc = campo.compare(campoOrden_, Qt::CaseInsensitive) == 0 && !descendente_;
    if (AlOrdenar) AlOrdenar(campo, desc);
    else Ordenar(campo, desc);
  });
  connect(vista_->header(), &QHeaderView::customContextMenuRequested, this, &TGridDatos::MenuCabecera);
  // The footer paints from the header's geometry, so every resize, move or horizontal scroll has
  // to repaint it.
  connect(vista_->header(), &QHeaderView::sectionResized, pie_, qOverload<>(&QWidget::update));
  connect(vista_->header(), &QHeaderView::sectionMoved, pie_, qOverload<>(&QWidget::update));
  connect(vista_->horizontalScrollBar(), &QScrollBar::valueChanged, pie_, qOverload<>(&QWidget::update));
  ActualizarPanel();
}

TGridDatos::~TGridDatos() {
  // The model is a member and is destroyed before the child widgets are. The view lets go of it
  // first so that it isn't left attached to a model on its way out.
  vista_->setModel(nullptr);
}

// Replaces the dataset, or empties the grid when given null. The view is detached first, then the
// grouping model goes before the source model it points to. Grouping and summaries belong to the
// old model and go with it; the sort field is forgotten too. The dataset is not owned.
void TGridDatos::SetDataSet(TClientDataSet* ds) {
  vista_->setModel(nullptr);
  modelo_.reset();
  datos_.reset();
  ordenSeleccion_.clear();
  campoOrden_.clear();
  if (!ds) return;
  datos_ = std::make_unique<TDataSetModel>(ds);
  modelo_ = std::make_unique<TModeloGrid>(datos_.get());
  // Check boxes, lookups and the editable state may be set before there is a dataset. They are
  // kept in the grid and applied here to each new model.
  for (const QString& c : casillas_) modelo_->SetCasilla(c);
  for (const auto& l : lookups_) modelo_->SetLookup(l.campo, {l.lista, l.clave, l.texto});
  modelo_->SetEditable(editable_);
  datos_->SetShowInsertRow(editable_);
  vista_->setModel(modelo_.get());
  // Must come after setModel, which gives the view a new selection model; connections made before
  // it would hang on the old one. RecNo counts from 1 and rows from 0, hence the subtraction in
  // the next call.
  Conectar();
  SeguirCursor(ds->RecNo() - 1);
  ActualizarPie();
}

TClientDataSet* TGridDatos::DataSet() const { return datos_ ? datos_->DataSet() : nullptr; }

// Switches between browsing whole rows and working cell by cell: delegate, edit triggers, Tab
// movement and selection unit change together. The setting is also stored for a dataset set later.
void TGridDatos::SetEditable(bool on) {
  editable_ = on;
  vista_->setItemDelegate(on ? new TDelegadoGrid(vista_) : new TDelegadoFilas(vista_));
  vista_->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
  vista_->setTabKeyNavigation(on);
  vista_->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
  if (modelo_) {
    modelo_->SetEditable(on);
    datos_->SetShowInsertRow(on);
  }
}

void TGridDatos::SetCasilla(const QString& campo) {
  casillas_ << campo;
  if (modelo_) modelo_->SetCasilla(campo);
}

void TGridDatos::SetLookup(const QString& campo, TClientDataSet* lista, const QString& clave, const QString& texto) {
  lookups_.push_back({campo, lista, clave, texto});
  if (modelo_) modelo_->SetLookup(campo, {lista, clave, texto});
}

// Runs a dataset change and turns a standard exception into a message and false. Posting,
// appending and moving the cursor go through here, as they start from view events where an
// exception must not escape into Qt.
bool TGridDatos::Intentar(const std::function<void()>& cambio) {
  try {
    cambio();
    return true;
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromStdString(e.what()));
    return false;
  }
}

// Moves to the next or previous cell that can be changed, in the order the columns are seen,
// crossing rows at the ends. With visible columns 0, 2, 1 and the cursor on column 1 of row 4,
// going forward gives position 0 of row 5. Text cells open their editor; check boxes just become
// current. Within groups it stays under the same parent.
void TGridDatos::SiguienteCelda(bool adelante) {
  if (!modelo_ || !editable_ || vista_->Editando()) return;
  if (modelo_->Rechazado) {  // a refused value: the same cell again, to be mended
    modelo_->Rechazado = false;
    if (vista_->currentIndex().isValid()) vista_->edit(vista_->currentIndex());
    return;
  }
  QHeaderView* h = vista_->header();
  std::vector<int> columnas;
  for (int v = 0; v < h->count(); ++v)
    if (!h->isSectionHidden(h->logicalIndex(v))) columnas.push_back(h->logicalIndex(v));
  if (columnas.empty()) return;
  const QModelIndex c = vista_->currentIndex();
  if (!c.isValid() || modelo_->EsGrupo(c)) {
    // An empty grid has no cell to start from, so Enter or Tab begins the first row, if rows may
    // be added.
    if (modelo_->rowCount() == 0) AnadirFila();
    return;
  }
  int fila = c.row();
  int pos = int(std::find(columnas.begin(), columnas.end(), c.column()) - columnas.begin());
  const int n = int(columnas.size());
  // The limit ends the search when the row and the next have no cell to change. With 3 visible
  // columns at most 7 steps are tried.
  for (int paso = 0; paso <= 2 * n; ++paso) {
    pos += adelante ? 1 : -1;
    if (pos >= n) { pos = 0; ++fila; }
    if (pos < 0) { pos = n - 1; --fila; }
    if (fila < 0) return;
    if (fila >= modelo_->rowCount(c.parent())) {
      // Past the last cell: a changed row is posted and stays; an unchanged one gets a new row
      // after it where the grid may add rows, else the cell stays.
      TClientDataSet* ds = DataSet();
      if (ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)) {
        const int col = c.column();
        if (Intentar([ds] { ds->Post(); })) {
          // The row is looked up again by its record number, since posting may have moved it in
          // the sort order or to another group.
          const QModelIndex i = modelo_->IndiceDeFila(ds->RecNo() - 1, col);
          if (i.isValid()) vista_->setCurrentIndex(i);
        }
        return;
      }
      AnadirFila();
      return;
    }
    const QModelIndex i = modelo_->index(fila, columnas[size_t(pos)], c.parent());
    const Qt::ItemFlags fl = modelo_->flags(i);
    if (!(fl & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) continue;
    vista_->setCurrentIndex(i);
    if (vista_->currentIndex() != i) return;  // the row could not be left
    if (fl & Qt::ItemIsEditable) vista_->edit(i);
    return;
  }
}

void TGridDatos::AnadirFila() {
  TClientDataSet* ds = DataSet();
  // Adds a row only in an open dataset of an editable grid that permits new rows. Callers need not
  // check this, and a refused append shows its message and leaves the cursor alone.
  if (!ds || !editable_ || !anadirFilas_ || !ds->Active()) return;
  if (!Intentar([ds] { ds->Append(); })) return;
  // The new row is the last one; start in its first editable cell.
  const int fila = modelo_->rowCount() - 1;
  QHeaderView* h = vista_->header();
  for (int v = 0; v < h->count(); ++v) {
    const int col = h->logicalIndex(v);
    if (h->isSectionHidden(col)) continue;
    const QModelIndex i = modelo_->index(fila, col);
    if (!(modelo_->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) continue;
    // The dataset already stands on the new row. The flag keeps the selection handler from moving
    // the dataset's cursor in answer to this change of cell.
    siguiendo_ = true;
    vista_->setCurrentIndex(i);
    siguiendo_ = false;
    if (modelo_->flags(i) & Qt::ItemIsEditable) vista_->edit(i);
    return;
  }
}

void TGridDatos::CancelarFila() {
  TClientDataSet* ds = DataSet();
  // Does nothing unless a row is being edited or inserted. After the cancel the cell is set again
  // from the record the dataset stands on, in the same column, because a dropped new row takes its
  // cell with it.
  if (!ds || (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)) return;
  const int col = vista_->currentIndex().isValid() ? vista_->currentIndex().column() : 0;
  Intentar([ds] { ds->Cancel(); });
  const QModelIndex i = modelo_->IndiceDeFila(ds->RecNo() - 1, col);
  if (i.isValid()) {
    siguiendo_ = true;
    vista_->setCurrentIndex(i);
    siguiendo_ = false;
  }
}

void TGridDatos::Conectar() {
  // Shared by the two handlers below: the header state is saved before a reset and put back after
  // it. A reset builds the header's sections anew, which would lose widths, order and hidden
  // columns at each reload.
  auto estado = std::make_shared<QByteArray>();
  connect(modelo_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this, estado] {
    *estado = vista_->header()->saveState();
  });
  connect(modelo_.get(), &QAbstractItemModel::modelReset, this, [this, estado] {
    // The remembered picks are row numbers and mean nothing after a reset. The steps that follow
    // depend on their order: the header is restored before fields are hidden, and the first group
    // is opened before the cursor is followed into its own.
    ordenSeleccion_.clear();
    if (!estado->isEmpty()) vista_->header()->restoreState(*estado);
    vista_->setRootIsDecorated(!modelo_->Agrupacion().empty());
    OcultarCamposInvisibles();
    ExpandirPrimerGrupo();
    // A row being inserted is shown after the last record. With 5 records it is row 5, while an
    // ordinary cursor on record 3 is row 2.
    if (TClientDataSet* ds = DataSet()) SeguirCursor(datos_->InsertRowShown() ? ds->RecordCount() : ds->RecNo() - 1);
    ActualizarPie();
  });
  connect(datos_.get(), &TDataSetModel::CurrentRowChanged, this, &TGridDatos::SeguirCursor);
  connect(vista_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& actual) {
            const int fila = modelo_->FilaDatos(actual);
            // Group rows have no record, so the dataset stays where it was. The flag marks a move
            // that came from the dataset or the grid itself and must not be sent back.
            if (fila < 0 || siguiendo_) return;
            siguiendo_ = true;
            // Leaving an edited row posts it; a refused row keeps the cursor on it.
            const bool ok = Intentar([&] { datos_->SetCurrentRow(fila); });
            siguiendo_ = false;
            if (!ok) {
              if (TClientDataSet* ds = DataSet())
                QTimer::singleShot(0, this, [this, r = ds->State() == TDataSetState::dsInsert ? ds->RecordCount() : ds->RecNo() - 1] {
                  SeguirCursor(r);
                });
              return;
            }
            emit FilaCambiada(fila);
          });
  connect(vista_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& sel, const QItemSelection& desel) {
            // Keeps the picked rows in the order the user picked them, which the selection model
            // doesn't offer. Picking rows 7, 2 and 5 and then dropping 2 leaves 7, 5. A row
            // already listed isn't added again, and group rows are left out.
            auto* sm = vista_->selectionModel();
            for (const QItemSelectionRange& r : desel)
              for (int row = r.top(); row <= r.bottom(); ++row) {
                const QModelIndex i = modelo_->index(row, 0, r.parent());
                if (sm->isRowSelected(row, r.parent())) continue;
                const int f = modelo_->FilaDatos(i);
                ordenSeleccion_.erase(std::remove(ordenSeleccion_.begin(), ordenSeleccion_.end(), f), ordenSeleccion_.end());
              }
            for (const QItemSelectionRange& r : sel)
              for (int row = r.top(); row <= r.bottom(); ++row) {
                const int f = modelo_->FilaDatos(modelo_->index(row, 0, r.parent()));
                if (f >= 0 && std::find(ordenSeleccion_.begin(), ordenSeleccion_.end(), f) == ordenSeleccion_.end())
                  ordenSeleccion_.push_back(f);
              }
          });
}

// Gives the column that searches and cursor moves should use: the current one if visible,
// otherwise the first visible from the left. If all are hidden it is 0, so the result is a usable
// number even without a current cell.
int TGridDatos::ColumnaActual() const {
  const QModelIndex actual = vista_->currentIndex();
  QHeaderView* h = vista_->header();
  if (actual.isValid() && !h->isSectionHidden(actual.column())) return actual.column();
  for (int v = 0; v < h->count(); ++v)
    if (!h->isSectionHidden(h->logicalIndex(v))) return h->logicalIndex(v);
  return 0;
}

// Brings the view to the dataset's row, the opposite direction to the selection handler. It keeps
// the column, opens the groups above the row and scrolls to it. A row without a place in the model
// is ignored.
void TGridDatos::SeguirCursor(int fila) {
  if (siguiendo_ || !modelo_) return;
  const QModelIndex actual = vista_->currentIndex();
  const int col = ColumnaActual();
  const QModelIndex i = modelo_->IndiceDeFila(fila, col);
  if (!i.isValid()) return;
  if (modelo_->FilaDatos(actual) == fila) return;
  siguiendo_ = true;
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) vista_->expand(p);
  // With multiple selection only the current cell moves, so that a cursor movement doesn't wipe
  // out what the user has picked.
  vista_->selectionModel()->setCurrentIndex(
      i, multiple_ ? QItemSelectionModel::NoUpdate : (QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows));
  vista_->scrollTo(i);
  siguiendo_ = false;
}

int TGridDatos::Columna(const QString& campo) const { return datos_ ? datos_->ColumnOfField(campo) : -1; }

QString TGridDatos::CampoDeColumna(int columna) const {
  TField* f = datos_ ? datos_->FieldOfColumn(columna) : nullptr;
  return f ? f->FieldName() : QString();
}

void TGridDatos::showEvent(QShowEvent* e) {
  OcultarCamposInvisibles();
  // Windows hide their fields once they are built, which is after the grid is shown.
  QTimer::singleShot(0, this, [this] { OcultarCamposInvisibles(); });
  QWidget::showEvent(e);
}

void TGridDatos::OcultarCamposInvisibles() {
  if (!datos_) return;
  // Only hides and never shows: a field that is visible may have its column hidden by the user,
  // and that choice must survive each reset.
  for (int c = 0; c < modelo_->columnCount(); ++c)
    if (TField* f = datos_->FieldOfColumn(c); f && !f->Visible()) vista_->setColumnHidden(c, true);
}

void TGridDatos::MostrarColumna(const QString& campo, bool visible) {
  const int c = Columna(campo);
  if (c >= 0) vista_->setColumnHidden(c, !visible);
  pie_->update();
}

bool TGridDatos::ColumnaVisible(const QString& campo) const {
  const int c = Columna(campo);
  return c >= 0 && !vista_->isColumnHidden(c);
}

QStringList TGridDatos::ColumnasVisibles() const {
  QStringList out;
  if (!datos_) return out;
  QHeaderView* h = vista_->header();
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    if (!h->isSectionHidden(c)) out << CampoDeColumna(c);
  }
  return out;
}

void TGridDatos::MoverColumna(const QString& campo, int posicionVisual) {
  const int c = Columna(campo);
  if (c < 0) return;
  QHeaderView* h = vista_->header();
  // The position is the place seen on screen and is kept within the header: with 12 columns, 20
  // becomes 11 and -1 becomes 0.
  h->moveSection(h->visualIndex(c), qBound(0, posicionVisual, h->count() - 1));
}

void TGridDatos::SetAnchoColumna(const QString& campo, int ancho) {
  const int c = Columna(campo);
  if (c >= 0) vista_->setColumnWidth(c, ancho);
}

int TGridDatos::AnchoColumna(const QString& campo) const {
  const int c = Columna(campo);
  return c >= 0 ? vista_->columnWidth(c) : 0;
}

// Sorts by giving the dataset an index, so the cursor and every other user of the dataset see the
// new order too. A descending sort on CLI_ID sets "CLI_ID DESC". An unknown field or a closed
// dataset changes nothing.
void TGridDatos::Ordenar(const QString& campo, bool descendente) {
  TClientDataSet* ds = DataSet();
  const int c = Columna(campo);
  if (!ds || c < 0 || !ds->Active()) return;
  TRelojEspera reloj;
  // Keeps the name as the dataset spells it, whatever case the caller used; this is also the name
  // GuardarLayout stores.
  campoOrden_ = CampoDeColumna(c);
  descendente_ = descendente;
  vista_->header()->setSortIndicatorShown(true);
  vista_->header()->setSortIndicator(c, descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
  ds->SetIndexFieldNames(campoOrden_ + (descendente ? QStringLiteral(" DESC") : QString()));
}

// Groups by the given fields, the first outermost. Unknown and repeated names are dropped, and an
// empty list removes the grouping. The strip of buttons is rebuilt afterwards from what the model
// took.
void TGridDatos::Agrupar(const QStringList& campos) {
  if (!modelo_) return;
  std::vector<int> cols;
  for (const QString& c : campos) {
    const int col = Columna(c);
    if (col >= 0 && std::find(cols.begin(), cols.end(), col) == cols.end()) cols.push_back(col);
  }
  TRelojEspera reloj;
  modelo_->SetAgrupacion(cols);
  ActualizarPanel();
}

QStringList TGridDatos::Agrupacion() const {
  QStringList out;
  if (modelo_)
    for (int c : modelo_->Agrupacion()) out << CampoDeColumna(c);
  return out;
}

void TGridDatos::ActualizarPanel() {
  // Two items stay for good, the label at 0 and the stretch at the end, so buttons are taken from
  // place 1 until two remain. With two groups there are four items and the loop runs twice. New
  // buttons go in between, in nesting order.
  while (capasAgrupar_->count() > 2) {
    QLayoutItem* it = capasAgrupar_->takeAt(1);
    delete it->widget();
    delete it;
  }
  const QStringList campos = Agrupacion();
  int pos = 1;
  for (const QString& c : campos) {
    auto* b = new QToolButton(panelAgrupar_);
    b->setObjectName(QStringLiteral("btnGrupo_") + c);
    TField* f = DataSet() ? DataSet()->FindField(c) : nullptr;
    b->setText((f ? f->DisplayLabel() : c) + QStringLiteral("  \u2715"));
    b->setToolTip(_("Quitar agrupación"));
    connect(b, &QToolButton::clicked, this, [this, c] {
      QStringList g = Agrupacion();
      g.removeAll(c);
      Agrupar(g);
    });
    capasAgrupar_->insertWidget(pos++, b);
  }
}

void TGridDatos::ExpandirTodo() { vista_->expandAll(); }
void TGridDatos::ContraerTodo() { vista_->collapseAll(); }
void TGridDatos::ExpandirPrimerGrupo() {
  // Opens just the first top-level group, so a grouped grid starts with some rows in sight instead
  // of closed captions only.
  if (modelo_ && !modelo_->Agrupacion().empty() && modelo_->rowCount() > 0) vista_->expand(modelo_->index(0, 0));
}

void TGridDatos::MenuCabecera(const QPoint& p) {
  if (!modelo_) return;
  const int col = vista_->header()->logicalIndexAt(p);
  const QString campo = CampoDeColumna(col);
  QMenu menu(this);
  // A click beyond the last column names no field; the menu then offers just the column chooser.
  if (!campo.isEmpty()) {
    QStringList g = Agrupacion();
    if (g.contains(campo, Qt::CaseInsensitive))
      menu.addAction(_("Quitar agrupación"), this, [this, g, campo]() mutable { g.removeAll(campo); Agrupar(g); });
    else
      menu.addAction(_("Agrupar por esta columna"), this, [this, g, campo]() mutable { g << campo; Agrupar(g); });
  }
  menu.addAction(_("Personalizar Columnas"), this, &TGridDatos::PersonalizarColumnas);
  menu.exec(vista_->header()->mapToGlobal(p));
}

// Moves to the first row, in the order shown, whose formatted text in the current column starts
// with the given text, ignoring case. Each call starts from the top, so more letters narrow the
// match: with "García" and "Gómez", "g" finds the first and "gó" the second. If nothing matches,
// the cursor stays and the result is false.
bool TGridDatos::BuscarIncremental(const QString& texto) {
  if (!modelo_ || texto.isEmpty()) return false;
  const int col = ColumnaActual();
  TField* f = datos_->FieldOfColumn(col);
  if (!f) return false;
  TClientDataSet* ds = DataSet();
  const std::vector<int> filas = modelo_->FilasEnOrden();
  for (int fila : filas) {
    const QString t = TField::FormatValue(ds->ValueAt(fila, f->Index()), f->DataType(), f->DisplayFormat());
    if (t.startsWith(texto, Qt::CaseInsensitive)) {
      const QModelIndex i = modelo_->IndiceDeFila(fila, col);
      for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) vista_->expand(p);
      // The change of current row runs the selection handler, so the dataset's cursor moves along
      // and an edited row is posted on the way.
      vista_->selectionModel()->setCurrentIndex(
          i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      vista_->scrollTo(i);
      return true;
    }
  }
  return false;
}

// The four ways to add a summary share one pattern: copy the model's list, append, set it back and
// refresh the footer. Without a dataset or with an unknown field nothing is added, so they must
// follow SetDataSet. The same column may be given several summaries.
void TGridDatos::AnadirResumen(const QString& campo, TTipoResumen tipo) {
  const int c = Columna(campo);
  if (!modelo_ || c < 0) return;
  auto r = modelo_->Resumenes();
  r.push_back({c, tipo});
  modelo_->SetResumenes(r);
  ActualizarPie();
}

void TGridDatos::AnadirResumen(const QString& campo, TTipoResumen tipo, const QString& formato,
                               const QString& formatoGrupo) {
  const int c = Columna(campo);
  if (!modelo_ || c < 0) return;
  auto r = modelo_->Resumenes();
  r.push_back({c, tipo, formato, formatoGrupo});
  modelo_->SetResumenes(r);
  ActualizarPie();
}

void TGridDatos::AnadirCuenta(const QString& campo, const QString& formato) {
  const int c = Columna(campo);
  if (!modelo_ || c < 0) return;
  auto r = modelo_->Resumenes();
  r.push_back({c, TTipoResumen::Cuenta, formato});
  modelo_->SetResumenes(r);
  ActualizarPie();
}

void TGridDatos::AnadirResumenPropio(const QString& campo, std::function<QString()> texto) {
  const int c = Columna(campo);
  if (!modelo_ || c < 0) return;
  auto r = modelo_->Resumenes();
  // The type matters only for group rows, which show the sum of the field; the given function
  // supplies the footer's text.
  r.push_back({c, TTipoResumen::Suma, {}, {}, std::move(texto)});
  modelo_->SetResumenes(r);
  ActualizarPie();
}

QString TGridDatos::TextoPie(const QString& campo) const {
  const int c = Columna(campo);
  if (!modelo_ || c < 0) return {};
  // If a column has several summaries, the first one added is returned.
  for (const auto& r : modelo_->Resumenes())
    if (r.columna == c) return modelo_->TextoResumen(r, nullptr);
  return {};
}

void TGridDatos::ActualizarPie() {
  // The footer takes up room only while the model has summaries.
  pie_->setVisible(modelo_ && !modelo_->Resumenes().empty());
  pie_->update();
}

void TGridDatos::SetSeleccionMultiple(bool multiple) {
  multiple_ = multiple;
  vista_->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  // Changing the mode starts with nothing picked, in the view and in the remembered order alike,
  // so the two cannot disagree.
  vista_->clearSelection();
  ordenSeleccion_.clear();
}

// Returns the picked rows in the order of picking. In single selection, or with nothing picked, it
// gives the current row, so it is empty only when there is no current row either.
std::vector<int> TGridDatos::FilasSeleccionadas() const {
  if (multiple_ && !ordenSeleccion_.empty()) return ordenSeleccion_;
  const int f = FilaActual();
  return f >= 0 ? std::vector<int>{f} : std::vector<int>{};
}

void TGridDatos::SeleccionarFila(int filaDatos, bool anadir) {
  if (!modelo_) return;
  const QModelIndex i = modelo_->IndiceDeFila(filaDatos, ColumnaActual());
  if (!i.isValid()) return;
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) vista_->expand(p);
  auto* sm = vista_->selectionModel();
  // Adding takes two steps: the row joins the selection, then becomes current without altering
  // what is selected. Without multiple selection, a request to add simply replaces the selection.
  if (multiple_ && anadir) {
    sm->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sm->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  } else {
    sm->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  vista_->scrollTo(i);
}

int TGridDatos::FilaActual() const {
  if (!modelo_) return -1;
  const int f = modelo_->FilaDatos(vista_->currentIndex());
  if (f >= 0) return f;
  // On a group row or without a current cell the dataset's own cursor decides. An empty or closed
  // dataset gives -1.
  TClientDataSet* ds = DataSet();
  return ds && ds->Active() && !ds->IsEmpty() ? ds->RecNo() - 1 : -1;
}

void TGridDatos::PersonalizarColumnas() {
  if (!datos_) return;
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("dlgPersonalizar"));
  dlg.setWindowTitle(_("Personalizar Columnas"));
  auto* capas = new QVBoxLayout(&dlg);
  auto* lista = new QListWidget(&dlg);
  lista->setObjectName(QStringLiteral("lstColumnas"));
  QHeaderView* h = vista_->header();
  // Entries follow the order on screen, hidden columns included, and carry the field name, which
  // is how the choice finds its column when the dialog is accepted. Cancel leaves the columns as
  // they were.
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    TField* f = datos_->FieldOfColumn(c);
    auto* it = new QListWidgetItem(f ? f->DisplayLabel() : QString(), lista);
    it->setData(Qt::UserRole, CampoDeColumna(c));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(h->isSectionHidden(c) ? Qt::Unchecked : Qt::Checked);
  }
  capas->addWidget(lista);
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  capas->addWidget(botones);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return;
  for (int k = 0; k < lista->count(); ++k) {
    QListWidgetItem* it = lista->item(k);
    MostrarColumna(it->data(Qt::UserRole).toString(), it->checkState() == Qt::Checked);
  }
}

void TGridDatos::GuardarLayout(QSettings& s, const QString& grupo) const {
  if (!datos_) return;
  s.beginGroup(grupo);
  // Removing the empty key clears the whole group, so no value of an earlier layout stays behind.
  s.remove(QString());
  QStringList orden, ocultas;
  QVariantList anchos;
  QHeaderView* h = vista_->header();
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    orden << CampoDeColumna(c);
    // Order and widths are parallel lists: the width at a place belongs to the field at that
    // place. Qt gives a hidden section the size 0, which CargarLayout skips.
    anchos << h->sectionSize(c);
    if (h->isSectionHidden(c)) ocultas << CampoDeColumna(c);
  }
  s.setValue(QStringLiteral("Columnas"), orden);
  s.setValue(QStringLiteral("Anchos"), anchos);
  s.setValue(QStringLiteral("Ocultas"), ocultas);
  s.setValue(QStringLiteral("Agrupar"), Agrupacion());
  s.setValue(QStringLiteral("OrdenarPor"), campoOrden_);
  s.setValue(QStringLiteral("Descendente"), descendente_);
  s.endGroup();
}

// Puts back a layout written by GuardarLayout and returns whether there was one. Columns come
// first, then grouping, then the sort. Without a stored layout it only hides the fields that are
// not visible.
bool TGridDatos::CargarLayout(QSettings& s, const QString& grupo) {
  if (!datos_) return false;
  s.beginGroup(grupo);
  const bool hay = s.contains(QStringLiteral("Columnas"));
  if (hay) {
    const QStringList orden = s.value(QStringLiteral("Columnas")).toStringList();
    const QVariantList anchos = s.value(QStringLiteral("Anchos")).toList();
    const QStringList ocultas = s.value(QStringLiteral("Ocultas")).toStringList();
    // Counts only the fields that still exist, so a gone one leaves no gap: for A, X, B without X,
    // A goes to 0 and B to 1. Columns the layout doesn't know end up after them.
    int pos = 0;
    for (int k = 0; k < orden.size(); ++k) {
      if (Columna(orden[k]) < 0) continue;  // a field the query no longer has
      MoverColumna(orden[k], pos++);
      // A width of 0 belongs to a column that was hidden when saved. It is left alone, or the
      // column would have no width when shown again.
      if (k < anchos.size() && anchos[k].toInt() > 0) SetAnchoColumna(orden[k], anchos[k].toInt());
      MostrarColumna(orden[k], !ocultas.contains(orden[k], Qt::CaseInsensitive));
    }
    OcultarCamposInvisibles();  // a stored layout never brings back what the window hides
    const QStringList grupos = s.value(QStringLiteral("Agrupar")).toStringList();
    const QString campo = s.value(QStringLiteral("OrdenarPor")).toString();
    const bool desc = s.value(QStringLiteral("Descendente")).toBool();
    s.endGroup();
    Agrupar(grupos);
    // A field that is also a grouping level isn't sorted again, since the groups already order the
    // rows by it.
    if (!campo.isEmpty() && !grupos.contains(campo, Qt::CaseInsensitive)) {
      if (AlOrdenar) AlOrdenar(campo, desc);
      else Ordenar(campo, desc);
    }
    ExpandirPrimerGrupo();
    return true;
  }
  s.endGroup();
  OcultarCamposInvisibles();
  return false;
}

QString TGridDatos::NombreClave(const QString& s) {
  QString r = s;
  // Both slashes separate groups in QSettings keys, so a name that contains them would open
  // subgroups: "a/b\c" becomes "a_b_c".
  r.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  return r;
}

QString TGridDatos::TextoValorCelda(TField* f, const QVariant& v) {
  return TField::FormatValue(v, f->DataType(), f->DisplayFormat());
}

namespace {

class TTablaGrid : public TTablaExportable {
 public:
  // Holds field indexes and row numbers taken when it is built, and a plain pointer to the
  // dataset, which it doesn't own. It has to be used up before the dataset is reordered, reloaded
  // or destroyed.
  TTablaGrid(QString nombre, TClientDataSet* ds, std::vector<int> campos, std::vector<int> filas)
      : nombre_(std::move(nombre)), ds_(ds), campos_(std::move(campos)), filas_(std::move(filas)) {}
  QString Nombre() const override { return nombre_; }
  int NumCampos() const override { return int(campos_.size()); }
  QString NombreCampo(int c) const override { return ds_->Fields(campos_[size_t(c)])->FieldName(); }
  QString EtiquetaCampo(int c) const override { return ds_->Fields(campos_[size_t(c)])->DisplayLabel(); }
  bool CampoVisible(int) const override { return true; }
  int NumFilas() const override { return int(filas_.size()); }
  QVariant Valor(int f, int c) const override { return ds_->ValueAt(filas_[size_t(f)], campos_[size_t(c)]); }
  TTipoCampoExportable TipoCampo(int c) const override {
    switch (Campo(c)->DataType()) {
      case TFieldType::ftBoolean: return TTipoCampoExportable::Booleano;
      case TFieldType::ftDate: return TTipoCampoExportable::Fecha;
      case TFieldType::ftDateTime: return TTipoCampoExportable::FechaHora;
      // Numeric fields, money included, are exported as numbers; whatever is neither boolean, date
      // nor number goes out as text.
      default: return EsNumerico(Campo(c)->DataType()) ? TTipoCampoExportable::Numero : TTipoCampoExportable::Texto;
    }
  }
  QString TextoMostrado(int f, int c) const override { return TGridDatos::TextoValorCelda(Campo(c), Valor(f, c)); }
  TField* Campo(int c) const { return ds_->Fields(campos_[size_t(c)]); }

 private:
  QString nombre_;
  TClientDataSet* ds_;
  std::vector<int> campos_, filas_;
};

}  // namespace

// Describes the grid as an exportable table: visible columns in screen order and rows in group
// order, those in collapsed groups included. Group captions and totals are not part of it. Without
// a dataset the table has no fields and no rows, so its null pointer is not used to read any.
std::unique_ptr<TTablaExportable> TGridDatos::TablaMostrada(const QString& nombre) const {
  std::vector<int> campos;
  TClientDataSet* ds = DataSet();
  if (!ds) return std::make_unique<TTablaGrid>(nombre, ds, campos, std::vector<int>{});
  for (const QString& c : ColumnasVisibles())
    if (TField* f = ds->FindField(c)) campos.push_back(f->Index());
  return std::make_unique<TTablaGrid>(nombre, ds, campos, modelo_->FilasEnOrden());
}

// The extension picks the format, without regard to case. Any other extension, or none, is written
// as CSV, and that result is returned directly; the failure message at the end belongs to the
// other formats.
bool TGridDatos::Exportar(const QString& fichero, const QString& nombre) {
  if (!DataSet()) return false;
  auto tabla = TablaMostrada(nombre);
  const QString ext = QFileInfo(fichero).suffix().toLower();
  if (ext != QLatin1String("xlsx") && ext != QLatin1String("html") && ext != QLatin1String("htm") &&
      ext != QLatin1String("txt") && ext != QLatin1String("xml"))
    return ExportarCSV(*tabla, fichero);
  bool ok = false;
  {
    // The inner block ends the life of reloj before a failure message can open.
    TRelojEspera reloj;
    if (ext == QLatin1String("xlsx")) ok = EscribirXlsx(*tabla, fichero);
    else if (ext == QLatin1String("txt")) ok = EscribirTexto(*tabla, fichero);
    else if (ext == QLatin1String("xml")) {
      TXML_Exportar xml;
      xml.Iniciar(fichero);
      xml.ExportarDataSet(*tabla);
      ok = xml.Finalizar();
    } else ok = EscribirHtml(*tabla, fichero);
  }
  if (!ok) AvisarFalloArchivo();
  return ok;
}
