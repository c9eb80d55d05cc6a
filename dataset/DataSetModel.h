#pragma once
// A Qt item model over a client dataset or clone, for grids and data-aware controls. Sorting
// and filtering go through the dataset's own index and filter; edits go through its fields.
#include <QAbstractTableModel>
#include <QPointer>

#include "dataset/ClientDataSet.h"

class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDataSetModel(TClientDataSet* dataSet, QObject* parent = nullptr);

  TClientDataSet* DataSet() const { return dataSet_; }
  // Field shown in a column (visible fields in order).
  TField* FieldOfColumn(int column) const;
  int ColumnOfField(const QString& fieldName) const;
  // Re-reads the visible columns (after Visible/DisplayLabel changes).
  void ReloadColumns();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Moves the dataset's cursor to a grid row (posting a pending edit first).
  void SetCurrentRow(int row);

 signals:
  // The dataset's cursor moved; grids follow it.
  void CurrentRowChanged(int row);

 private:
  QPointer<TClientDataSet> dataSet_;
  std::vector<int> columns_;  // field indexes
};
