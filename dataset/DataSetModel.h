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
  // Re-reads the visible columns (after Visible/DisplayLabel changes) and tells the views.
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

  // With it on, a row being added is shown as one more row at the end (grids edited in place).
  void SetShowInsertRow(bool on);
  // Whether the last row is the one being added.
  bool InsertRowShown() const;

 signals:
  // The dataset's cursor moved; grids follow it.
  void CurrentRowChanged(int row);

 private:
  void ReadColumns();

  QPointer<TClientDataSet> dataSet_;
  std::vector<int> columns_;  // field indexes
  bool showInsert_ = false;
  bool insertShown_ = false;
};
