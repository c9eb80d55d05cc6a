/*
 * Lets the user arrange a pivot by dragging fields between four lists, and shows the result in a
 * grid. A drop leaves its list as the CampoSoltado signal, reaches Mover, changes the pivot model
 * and ends in Refrescar, which refills the lists, recalculates and resets the grid. TTablaPivote
 * flattens the pivot into plain columns, row labels first and figures after, and the grid's Qt
 * model reads through it. Double-clicking a row label takes the same way back through Refrescar
 * after opening or closing its group.
 */
#include "results/Pivote_Vista.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>

#include "dataset/TextoNumero.h"
#include "frame/data/Traduccion.h"

// --- areas ----------------------------------------------------------------------------------------

TAreaCamposPivote::TAreaCamposPivote(TAreaPivote area, QWidget* parent) : QListWidget(parent), area_(area) {
  // Qt's own drag and drop stays off because the mouse handlers below track the drag themselves; a
  // list never moves an item on its own.
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

// Clears the previous drag first, so a press on empty space or with another button leaves no field
// pending.
void TAreaCamposPivote::mousePressEvent(QMouseEvent* e) {
  QListWidget::mousePressEvent(e);
  arrastrado_.clear();
  arrastrando_ = false;
  if (e->button() != Qt::LeftButton) return;
  if (QListWidgetItem* i = itemAt(e->position().toPoint())) {
    arrastrado_ = i->data(Qt::UserRole).toString();
    origen_ = e->position().toPoint();
  }
}

void TAreaCamposPivote::mouseMoveEvent(QMouseEvent* e) {
  // A shorter movement still counts as a click. With a start distance of 10, moving 6 across and 4
  // down gives 10 and starts the drag.
  if (!arrastrado_.isEmpty() && (e->position().toPoint() - origen_).manhattanLength() >= QApplication::startDragDistance()) {
    arrastrando_ = true;
    setCursor(Qt::DragMoveCursor);
  }
  QListWidget::mouseMoveEvent(e);
}

void TAreaCamposPivote::mouseReleaseEvent(QMouseEvent* e) {
  QListWidget::mouseReleaseEvent(e);
  unsetCursor();
  // The drag state goes into locals and is cleared before the signal, whose handler may refill
  // this very list.
  const QString campo = arrastrado_;
  const bool movido = arrastrando_;
  arrastrado_.clear();
  arrastrando_ = false;
  if (campo.isEmpty() || !movido) return;
  // The area under the pointer, among this one's siblings.
  const QPoint global = e->globalPosition().toPoint();
  // Qt sends the release to the list where the press began, even with the pointer over another, so
  // the target has to be searched for by global position.
  const auto areas = parentWidget() ? parentWidget()->findChildren<TAreaCamposPivote*>() : QList<TAreaCamposPivote*>{this};
  for (TAreaCamposPivote* a : areas) {
    const QPoint local = a->viewport()->mapFromGlobal(global);
    if (!a->isVisible() || !a->viewport()->rect().contains(local)) continue;
    QListWidgetItem* sobre = a->itemAt(local);
    // Dropping on an item passes its row, and dropping on blank space passes -1. The refill
    // deletes the items, so `sobre` must not be used after the signal.
    emit CampoSoltado(campo, a->Area(), sobre ? a->row(sobre) : -1);
    return;
  }
}

// --- the table for the exports --------------------------------------------------------------------

int TTablaPivote::NivelesFila() const {
  // There is at least one label column even without row fields, plus one for the measure names
  // when these go in rows. Two row fields with measures in rows give 3; no row fields with
  // measures in columns give 1.
  return std::max(1, int(p_.Campos(TAreaPivote::Filas).size())) + (p_.MedidasEnFilas() && !p_.Campos(TAreaPivote::Datos).isEmpty() ? 1 : 0);
}

int TTablaPivote::NumCampos() const { return NivelesFila() + int(p_.CabecerasColumna().size()); }

QString TTablaPivote::EtiquetaCampo(int campo) const {
  const QStringList filas = p_.Campos(TAreaPivote::Filas);
  const int niveles = NivelesFila();
  if (campo < niveles) {
    if (campo < filas.size()) return p_.Titulo(filas[campo]);
    return p_.MedidasEnFilas() && campo == niveles - 1 && !p_.Campos(TAreaPivote::Datos).isEmpty() ? QString() : QString();
  }
  // Figure columns follow the label columns: with 2 levels, column 5 is column header 3.
  const TModeloPivote::TCabecera& c = p_.CabecerasColumna()[size_t(campo - niveles)];
  QStringList t;
  // Empty level texts are skipped, so the joined title has no stray separators.
  const int nc = std::max(1, int(p_.Campos(TAreaPivote::Columnas).size()));
  for (int n = 0; n < nc; ++n)
    if (const QString x = p_.TextoCabecera(c, n); !x.isEmpty()) t << x;
  if (c.medida >= 0) t << p_.Titulo(p_.Campos(TAreaPivote::Datos)[c.medida]);
  return t.join(QStringLiteral(" / "));
}

// `fila` must be a valid row header index, even for label columns. With two row fields, columns 0
// and 1 are header texts and column 2, if present, is the measure's title.
QVariant TTablaPivote::Valor(int fila, int campo) const {
  const int niveles = NivelesFila();
  const TModeloPivote::TCabecera& f = p_.CabecerasFila()[size_t(fila)];
  if (campo < niveles) {
    const int nf = int(p_.Campos(TAreaPivote::Filas).size());
    if (campo < std::max(nf, 1)) return p_.TextoCabecera(f, campo);
    return f.medida >= 0 ? p_.Titulo(p_.Campos(TAreaPivote::Datos)[f.medida]) : QString();
  }
  return p_.Valor(fila, campo - niveles).ToDouble();
}

TTipoCampoExportable TTablaPivote::TipoCampo(int campo) const {
  return campo < NivelesFila() ? TTipoCampoExportable::Texto : TTipoCampoExportable::Numero;
}

// Figures are rounded to two decimals here only; Valor keeps the full number.
QString TTablaPivote::TextoMostrado(int fila, int campo) const {
  if (campo < NivelesFila()) return Valor(fila, campo).toString();
  return TextoNumero(p_.Valor(fila, campo - NivelesFila()).ToDouble(), 'f', 2);
}

// --- the view -------------------------------------------------------------------------------------

class TModeloTablaPivote : public QAbstractTableModel {
 public:
  explicit TModeloTablaPivote(const TModeloPivote& p, QObject* parent) : QAbstractTableModel(parent), tabla_(p) {}
  // A full reset makes the grid reread its row and column counts, which can both change after a
  // recalculation.
  void Reiniciar() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : tabla_.NumFilas(); }
  int columnCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : tabla_.NumCampos(); }
  QVariant data(const QModelIndex& i, int rol) const override {
    if (!i.isValid()) return {};
    if (rol == Qt::DisplayRole) return tabla_.TextoMostrado(i.row(), i.column());
    if (rol == Qt::EditRole) return tabla_.Valor(i.row(), i.column());
    if (rol == Qt::TextAlignmentRole && i.column() >= tabla_.NivelesFila()) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int s, Qt::Orientation o, int rol) const override {
    if (o == Qt::Horizontal && rol == Qt::DisplayRole) return tabla_.EtiquetaCampo(s);
    return QAbstractTableModel::headerData(s, o, rol);
  }
  const TTablaPivote& Tabla() const { return tabla_; }

 private:
  TTablaPivote tabla_;
};

TVistaPivote::TVistaPivote(QWidget* parent) : QWidget(parent) {
  auto* capas = new QVBoxLayout(this);
  capas->setContentsMargins(0, 0, 0, 0);
  auto* areas = new QWidget(this);
  areas->setObjectName(QStringLiteral("areasPivote"));
  auto* rejilla = new QGridLayout(areas);
  rejilla->setContentsMargins(0, 0, 0, 0);
  // The four lists share `areas` as parent, which is what lets a release in one find the others.
  auto crear = [&](TAreaPivote a, const char* nombre, const QString& titulo, int columna) {
    auto* l = new TAreaCamposPivote(a, areas);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setMaximumHeight(90);
    rejilla->addWidget(new QLabel(titulo, areas), 0, columna);
    rejilla->addWidget(l, 1, columna);
    connect(l, &TAreaCamposPivote::CampoSoltado, this, [this](const QString& campo, TAreaPivote destino, int posicion) {
      Mover(campo, destino, posicion);
    });
    return l;
  };
  filtros_ = crear(TAreaPivote::Filtros, "lstFiltros", _("Filtros"), 0);
  columnas_ = crear(TAreaPivote::Columnas, "lstColumnas", _("Columnas"), 1);
  filas_ = crear(TAreaPivote::Filas, "lstFilas", _("Filas"), 2);
  datos_ = crear(TAreaPivote::Datos, "lstDatos", _("Datos"), 3);
  capas->addWidget(areas);
  tabla_ = new QTableView(this);
  tabla_->setObjectName(QStringLiteral("tablaPivote"));
  tablaModelo_ = new TModeloTablaPivote(modelo_, this);
  tabla_->setModel(tablaModelo_);
  tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabla_->verticalHeader()->hide();
  capas->addWidget(tabla_, 1);
  connect(tabla_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { AlternarGrupo(i.row(), i.column()); });
}

TVistaPivote::~TVistaPivote() = default;

TAreaCamposPivote* TVistaPivote::Area(TAreaPivote a) const {
  switch (a) {
    case TAreaPivote::Filtros: return filtros_;
    case TAreaPivote::Columnas: return columnas_;
    case TAreaPivote::Filas: return filas_;
    case TAreaPivote::Datos: return datos_;
    default: return nullptr;
  }
}

// The grid is reset last, so that it reads the recalculated figures.
void TVistaPivote::Refrescar() {
  for (TAreaPivote a : {TAreaPivote::Filtros, TAreaPivote::Columnas, TAreaPivote::Filas, TAreaPivote::Datos}) {
    TAreaCamposPivote* l = Area(a);
    l->clear();
    for (const QString& c : modelo_.Campos(a)) {
      auto* i = new QListWidgetItem(modelo_.Titulo(c), l);
      // The drag reads the field's key from here, since the visible text is only its title.
      i->setData(Qt::UserRole, c);
    }
  }
  modelo_.Calcular();
  tablaModelo_->Reiniciar();
}

QString TVistaPivote::Texto(int fila, int columna) const {
  return tablaModelo_->data(tablaModelo_->index(fila, columna), Qt::DisplayRole).toString();
}

void TVistaPivote::Mover(const QString& campo, TAreaPivote destino, int posicion) {
  // A measure stays a measure and a dimension a dimension.
  const bool medida = modelo_.Area(campo) == TAreaPivote::Datos;
  // A refused drop needs no refresh, as neither the model nor the lists have changed.
  if (medida != (destino == TAreaPivote::Datos)) return;
  modelo_.SetCampo(campo, destino, posicion);
  Refrescar();
}

void TVistaPivote::AlternarGrupo(int fila, int columna) {
  const TTablaPivote& t = tablaModelo_->Tabla();
  if (columna >= t.NivelesFila() || fila < 0 || fila >= int(modelo_.CabecerasFila().size())) return;
  const TModeloPivote::TCabecera c = modelo_.CabecerasFila()[size_t(fila)];
  const int niveles = int(modelo_.Campos(TAreaPivote::Filas).size());
  // Headers without values have no group to toggle, and full-depth rows have nothing below them.
  // With 3 row fields, a header with 1 value expands, or contracts if it is a total; one with 3
  // values reacts only as a total.
  if (c.valores.isEmpty() || (c.valores.size() >= niveles && !c.total)) return;
  if (c.total)
    modelo_.Contraer(TAreaPivote::Filas, c.valores);
  else
    modelo_.Expandir(TAreaPivote::Filas, c.valores);
  Refrescar();
}
