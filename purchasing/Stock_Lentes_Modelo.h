#pragma once
// The cells of a lens stock matrix and their Qt model and delegate: sphere rows grouped by the
// sphere's sign, one column per cylinder shown, one attribute of every cell at a time.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

#include "dataset/Money.h"
#include "purchasing/core/Stock_Lentes_Matriz.h"

enum class TAtributoStock { Pvp, Pvc, Oferta, Stock, StockMinimo, Disponibilidad, Unidades };
inline constexpr int NumAtributosStock = 7;

// The attribute part of the column names ("PVP", "PVC", "OFERTA_PVP", ...).
QString NombreAtributo(TAtributoStock a);
// Units, not amounts: typed and shown without decimals.
bool AtributoEntero(TAtributoStock a);

struct TCeldaStock {
  QVariant prd;  // the cell's product as read; null: none yet
  std::array<std::optional<Money>, NumAtributosStock> valor, leido;

  std::optional<Money>& operator[](TAtributoStock a) { return valor[size_t(a)]; }
  const std::optional<Money>& operator[](TAtributoStock a) const { return valor[size_t(a)]; }
  bool Disponible() const;
  bool Cambiada() const { return valor != leido; }
};

// The grid of one range: spheres ascending by the cylinders shown.
class TMatrizStock {
 public:
  // An empty grid of the range; every cell without product, not available, with the defaults.
  void Preparar(const StockLentes::TRangos& rangos, bool traspuesto, const StockLentes::TRango& esferaDirecta,
                const std::optional<Money>& pvcDefecto, const std::optional<Money>& pvpDefecto);
  // A cell as read from the database (ignored outside the grid); it is then unchanged.
  void Cargar(int esfera, int cilindro, const QVariant& prd, const std::array<std::optional<Money>, NumAtributosStock>& v);

  const StockLentes::TRangos& Rangos() const { return rangos_; }
  bool Traspuesta() const { return traspuesto_; }
  const std::vector<int>& Esferas() const { return esferas_; }
  const std::vector<int>& Cilindros() const { return cilindros_; }  // in the order shown
  int Filas() const { return int(esferas_.size()); }
  int Columnas() const { return int(cilindros_.size()); }
  TCeldaStock& Celda(int fila, int columna) { return celdas_[size_t(fila) * cilindros_.size() + size_t(columna)]; }
  const TCeldaStock& Celda(int fila, int columna) const {
    return celdas_[size_t(fila) * cilindros_.size() + size_t(columna)];
  }
  TCeldaStock* Buscar(int esfera, int cilindro);
  bool DinsDeLimits(int fila, int columna) const;
  bool HayCambios() const;
  // What was written becomes what was read.
  void MarcarGuardada();

 private:
  StockLentes::TRangos rangos_;
  StockLentes::TRango esferaDirecta_;
  bool traspuesto_ = false;
  std::vector<int> esferas_, cilindros_;
  std::vector<TCeldaStock> celdas_;
};

// Rows: a title row per sphere sign ("Negativa (-)", "Positiva (+)"), then its spheres.
// Column 0 is the sphere; column 1 + i is cylinder i of the matrix.
class TModeloStockLentes : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TModeloStockLentes(TMatrizStock& matriz, QObject* parent = nullptr);

  // Rebuilds rows and columns from the matrix (after it was prepared or loaded).
  void Reiniciar();
  void PonerAtributo(TAtributoStock a, bool editable);
  TAtributoStock Atributo() const { return atributo_; }
  // The matrix row of a model row; -1 for a title row.
  int FilaMatriz(int fila) const;
  int FilaModelo(int filaMatriz) const;
  bool EsTitulo(int fila) const { return FilaMatriz(fila) < 0; }
  // A cell's value changed by code: repaints it.
  void CeldaCambiada(int filaMatriz, int columnaMatriz);
  void TodoCambiado();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void sort(int, Qt::SortOrder) override {}  // the matrix keeps its order

  // A cell's value as shown for the current attribute.
  QString Texto(int filaMatriz, int columnaMatriz) const;

 signals:
  void Editada(int filaMatriz, int columnaMatriz);

 private:
  TMatrizStock& m_;
  TAtributoStock atributo_ = TAtributoStock::Pvp;
  bool editable_ = false;
  struct TFila {
    int fila;  // -1: title
    QString titulo;
  };
  std::vector<TFila> filas_;
};

// Edits a cell with a box that takes numbers only (empty clears).
class TDelegadoStockLentes : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The validator of every value box of the matrix: a sign, digits and one decimal comma or point.
class QValidator;
QValidator* CrearValidadorValor(QObject* parent);
