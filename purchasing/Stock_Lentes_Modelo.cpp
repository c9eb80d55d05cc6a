/*
 * Keeps one range of lens stock cells in a row-major matrix and shows it to a Qt view, one
 * attribute of every cell at a time. A matrix is first prepared, then loaded, and the model is
 * rebuilt after that, because the model's row list is derived from the matrix's spheres. An edit
 * goes from the delegate's text box through setData into the matrix, and Editada reports it to the
 * window. Every cell holds its current values beside those last read or saved, and the difference
 * between them is what a save has to write.
 */
#include "purchasing/Stock_Lentes_Modelo.h"

#include <QBrush>
#include <QColor>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "frame/data/Traduccion.h"

using namespace StockLentes;

QString NombreAtributo(TAtributoStock a) {
  switch (a) {
    case TAtributoStock::Pvp: return QStringLiteral("PVP");
    case TAtributoStock::Pvc: return QStringLiteral("PVC");
    case TAtributoStock::Oferta: return QStringLiteral("OFERTA_PVP");
    case TAtributoStock::Stock: return QStringLiteral("STOCK");
    case TAtributoStock::StockMinimo: return QStringLiteral("STOCK_MINIMO");
    case TAtributoStock::Disponibilidad: return QStringLiteral("DISPONIBILIDAD");
    case TAtributoStock::Unidades: return QStringLiteral("UNIDADES");
  }
  return {};
}

bool AtributoEntero(TAtributoStock a) {
  return a == TAtributoStock::Stock || a == TAtributoStock::StockMinimo || a == TAtributoStock::Disponibilidad ||
         a == TAtributoStock::Unidades;
}

// Only the value 1 counts; an empty value or any other number means not available.
bool TCeldaStock::Disponible() const {
  const auto& d = valor[size_t(TAtributoStock::Disponibilidad)];
  return d && *d == Money::FromLargeInt(1);
}

// --- matrix ------------------------------------------------------------------------------------

void TMatrizStock::Preparar(const TRangos& rangos, bool traspuesto, const TRango& esferaDirecta,
                            const std::optional<Money>& pvcDefecto, const std::optional<Money>& pvpDefecto) {
  rangos_ = rangos;
  traspuesto_ = traspuesto;
  esferaDirecta_ = esferaDirecta;
  // The qualifier is needed: the matrix's own Esferas() would hide the namespace function here.
  esferas_ = StockLentes::Esferas(rangos.esfera);
  cilindros_ = CilindrosMostrados(rangos);
  TCeldaStock vacia;
  vacia[TAtributoStock::Pvc] = pvcDefecto;
  vacia[TAtributoStock::Pvp] = pvpDefecto;
  vacia[TAtributoStock::Disponibilidad] = Money::FromLargeInt(0);
  // The defaults count as read, so a freshly prepared grid reports no changes even though its
  // cells already carry prices.
  vacia.leido = vacia.valor;
  // Replaces every cell, so pointers obtained from Buscar before this call are no longer valid.
  celdas_.assign(esferas_.size() * cilindros_.size(), vacia);
}

TCeldaStock* TMatrizStock::Buscar(int esfera, int cilindro) {
  if (esferas_.empty() || cilindros_.empty()) return nullptr;
  // The row comes from arithmetic, not a search, which relies on spheres ascending by Paso. If
  // Paso were 25 and the first sphere -200, then -150 would give (-150 + 200) / 25 = row 2, while
  // -160 would leave a remainder and return null.
  if (esfera < esferas_.front() || esfera > esferas_.back() || (esfera - esferas_.front()) % Paso != 0) return nullptr;
  const int fila = (esfera - esferas_.front()) / Paso;
  // The cylinders are in display order, so they are searched one by one.
  for (size_t c = 0; c < cilindros_.size(); ++c)
    if (cilindros_[c] == cilindro) return &Celda(fila, int(c));
  return nullptr;
}

void TMatrizStock::Cargar(int esfera, int cilindro, const QVariant& prd,
                          const std::array<std::optional<Money>, NumAtributosStock>& v) {
  TCeldaStock* c = Buscar(esfera, cilindro);
  if (!c) return;
  c->prd = prd;
  // All attributes are replaced, empty ones included; the defaults of Preparar survive only in
  // cells for which no row is loaded.
  c->valor = v;
  // An empty availability becomes 0 before the copy to leido, so that filling it in does not look
  // like a user's change.
  if (!c->valor[size_t(TAtributoStock::Disponibilidad)]) c->valor[size_t(TAtributoStock::Disponibilidad)] = Money::FromLargeInt(0);
  c->leido = c->valor;
}

bool TMatrizStock::DinsDeLimits(int fila, int columna) const {
  return StockLentes::DinsDeLimits(traspuesto_, esferaDirecta_, esferas_[size_t(fila)], cilindros_[size_t(columna)]);
}

// Compares values, not edits: a cell set back to what was read is no longer a change.
bool TMatrizStock::HayCambios() const {
  for (const TCeldaStock& c : celdas_)
    if (c.Cambiada()) return true;
  return false;
}

// Call it only once the values are really stored; afterwards HayCambios cannot tell that they were
// ever different.
void TMatrizStock::MarcarGuardada() {
  for (TCeldaStock& c : celdas_) c.leido = c.valor;
}

// --- model -------------------------------------------------------------------------------------

TModeloStockLentes::TModeloStockLentes(TMatrizStock& matriz, QObject* parent) : QAbstractTableModel(parent), m_(matriz) {}

// Starts a title row each time the sign text changes. Two negative spheres followed by two
// positive ones give title, 0, 1, title, 2, 3, so model row 4 is matrix row 2.
void TModeloStockLentes::Reiniciar() {
  beginResetModel();
  filas_.clear();
  QString grupo;
  const int minima = m_.Rangos().esfera.desde;
  for (int f = 0; f < m_.Filas(); ++f) {
    const QString signo = SignoEsfera(m_.Esferas()[size_t(f)], minima);
    if (signo != grupo) {
      filas_.push_back({-1, signo});
      grupo = signo;
    }
    filas_.push_back({f, {}});
  }
  endResetModel();
}

// The rows and columns stay the same, so a repaint is enough and the view keeps its selection,
// which a reset would drop.
void TModeloStockLentes::PonerAtributo(TAtributoStock a, bool editable) {
  atributo_ = a;
  editable_ = editable;
  TodoCambiado();
}

// A row out of range also gives -1, so EsTitulo is true for it as well.
int TModeloStockLentes::FilaMatriz(int fila) const {
  return fila >= 0 && fila < int(filas_.size()) ? filas_[size_t(fila)].fila : -1;
}

int TModeloStockLentes::FilaModelo(int filaMatriz) const {
  for (size_t i = 0; i < filas_.size(); ++i)
    if (filas_[i].fila == filaMatriz) return int(i);
  return -1;
}

void TModeloStockLentes::CeldaCambiada(int filaMatriz, int columnaMatriz) {
  const QModelIndex i = index(FilaModelo(filaMatriz), columnaMatriz + 1);
  emit dataChanged(i, i);
}

void TModeloStockLentes::TodoCambiado() {
  if (rowCount() == 0 || columnCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TModeloStockLentes::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(filas_.size()); }

int TModeloStockLentes::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_.Columnas() + 1; }

QString TModeloStockLentes::Texto(int fila, int columna) const {
  const std::optional<Money>& v = m_.Celda(fila, columna)[atributo_];
  // Availability has a letter even when empty; the other attributes leave an empty cell blank.
  if (atributo_ == TAtributoStock::Disponibilidad)
    return v && *v == Money::FromLargeInt(1) ? QStringLiteral("X") : QStringLiteral("O");
  if (!v) return {};
  return v->ToString(AtributoEntero(atributo_) ? 0 : 2, QLatin1Char(','));
}

QVariant TModeloStockLentes::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int f = FilaMatriz(index.row());
  // Title rows must be answered here, since -1 cannot index the spheres below.
  if (f < 0) {
    if (role == Qt::DisplayRole && index.column() == 0) return filas_[size_t(index.row())].titulo;
    if (role == Qt::FontRole) {
      QFont b;
      b.setBold(true);
      return b;
    }
    return {};
  }
  const int esfera = m_.Esferas()[size_t(f)];
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return TextoEsfera(esfera, m_.Rangos().esfera.desde);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  const int c = index.column() - 1;
  const TCeldaStock& celda = m_.Celda(f, c);
  switch (role) {
    case Qt::DisplayRole: return Texto(f, c);
    // Gives the plain number even for availability, where Texto shows a letter, so that setData
    // can parse the text back.
    case Qt::EditRole: {
      const std::optional<Money>& v = celda[atributo_];
      return v ? v->ToString(AtributoEntero(atributo_) ? 0 : 2, QLatin1Char(',')) : QString();
    }
    case Qt::BackgroundRole:
      // Grey for an unavailable cell takes precedence over the white and yellow pattern.
      if (!celda.Disponible()) return QBrush(QColor(0xE8, 0xE8, 0xE8));
      return QBrush(CeldaPar(esfera, m_.Cilindros()[size_t(c)]) ? QColor(Qt::white) : QColor(0xFF, 0xFF, 0xBB));
    case Qt::ForegroundRole: return QBrush(QColor(Qt::black));
    case Qt::TextAlignmentRole:
      return int((atributo_ == TAtributoStock::Disponibilidad ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
    default: return {};
  }
}

Qt::ItemFlags TModeloStockLentes::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int fila = FilaMatriz(index.row());
  // Availability is tested whichever attribute is shown; titles and the sphere column are never
  // editable.
  if (fila >= 0 && index.column() > 0 && editable_ && m_.Celda(fila, index.column() - 1).Disponible())
    f |= Qt::ItemIsEditable;
  return f;
}

bool TModeloStockLentes::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Asking flags() also guarantees that f and c below are valid matrix indexes.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const int f = FilaMatriz(index.row()), c = index.column() - 1;
  std::optional<Money> v;
  if (!LeerValor(value.toString(), AtributoEntero(atributo_), v)) return false;
  TCeldaStock& celda = m_.Celda(f, c);
  // Retyping the same value succeeds without signals, so opening and closing an editor does not
  // mark the window as changed.
  if (celda[atributo_] == v) return true;
  celda[atributo_] = v;
  emit dataChanged(index, index);
  emit Editada(f, c);
  return true;
}

QVariant TModeloStockLentes::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  if (section == 0) return _("Esfera");
  if (section - 1 < m_.Columnas()) return TituloCilindro(m_.Cilindros()[size_t(section - 1)]);
  return {};
}

// --- delegate ----------------------------------------------------------------------------------

QValidator* CrearValidadorValor(QObject* parent) {
  // Every part is optional, so an empty box passes and can clear a cell. "-12,5" is accepted;
  // "1.234,5" is not, as it has two separators. A lone "-" passes too, which leaves the final
  // decision to LeerValor.
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}([.,][0-9]{0,4})?")), parent);
}

QWidget* TDelegadoStockLentes::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("txtCelda"));
  e->setAlignment(Qt::AlignRight);
  // The validator is a child of the editor and is deleted with it.
  e->setValidator(CrearValidadorValor(e));
  return e;
}

void TDelegadoStockLentes::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setText(index.data(Qt::EditRole).toString());
}

void TDelegadoStockLentes::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) model->setData(index, e->text(), Qt::EditRole);
}

void TDelegadoStockLentes::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o(option);
  // The cell keeps its colour and black text when selected; the selection shows as a frame.
  const bool seleccionada = o.state & QStyle::State_Selected;
  o.state &= ~QStyle::State_Selected;
  QStyledItemDelegate::paint(painter, o, index);
  if (seleccionada) {
    painter->save();
    painter->setPen(QPen(o.palette.highlight().color(), 2));
    // Drawn one pixel inside the cell, so the two-pixel line does not spill over its neighbours.
    painter->drawRect(o.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
}
