/*
 * Presents a client dataset to Qt views as a flat table: the visible fields are its columns and
 * the dataset's visible rows its rows, with the row being added optionally last. The dataset's
 * signals become model resets or dataChanged, and the cursor's moves are passed on. Edits travel
 * the other way: setData places the cursor, opens an edit and assigns through the field. columns_
 * and insertShown_ cache what the views were last told, so once views are attached they change
 * only inside a reset.
 */
#include "dataset/DataSetModel.h"

TDataSetModel::TDataSetModel(TClientDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet) {
  ReadColumns();
  // Columns are read again because a reload may bring other fields. Refreshing insertShown_ here
  // keeps a later StateChanged from resetting a second time for the same added row.
  connect(dataSet, &TClientDataSet::DataSetChanged, this, [this] {
    beginResetModel();
    ReadColumns();
    insertShown_ = InsertRowShown();
    endResetModel();
  });
  connect(dataSet, &TClientDataSet::RecordChanged, this, [this](int row) {
    // Row -1 stands for a row added to an empty dataset, which has no index to report.
    if (row >= 0 && !columns_.empty()) emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
  });
  connect(dataSet, &TClientDataSet::CursorMoved, this, &TDataSetModel::CurrentRowChanged);
  connect(dataSet, &TClientDataSet::StateChanged, this, [this] {
    if (!dataSet_) return;
    // A difference from insertShown_ means the row count moved by one, which dataChanged cannot
    // express.
    if (InsertRowShown() != insertShown_) {  // the added row comes or goes
      beginResetModel();
      insertShown_ = InsertRowShown();
      endResetModel();
      return;
    }
    // RecNo is 1-based and 0 when empty, so an empty dataset gives -1 and nothing is emitted.
    int row = dataSet_->RecNo() - 1;
    if (row >= 0 && !columns_.empty()) emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
  });
}

void TDataSetModel::ReloadColumns() {
  // The views lay out their header and cells again for the new columns.
  beginResetModel();
  ReadColumns();
  insertShown_ = InsertRowShown();
  endResetModel();
}

// Maps model columns to field indexes: with four fields and field 1 hidden it holds 0, 2, 3, so
// column 1 shows field 2.
void TDataSetModel::ReadColumns() {
  columns_.clear();
  if (!dataSet_) return;
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    if (dataSet_->Fields(i)->Visible()) columns_.push_back(i);
}

// Also returns nullptr for the column -1 of an invalid index, which data, setData and flags rely
// on.
TField* TDataSetModel::FieldOfColumn(int column) const {
  if (!dataSet_ || column < 0 || column >= int(columns_.size())) return nullptr;
  return dataSet_->Fields(columns_[size_t(column)]);
}

int TDataSetModel::ColumnOfField(const QString& fieldName) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (dataSet_->Fields(columns_[c])->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return int(c);
  return -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !dataSet_ || !dataSet_->Active()) return 0;
  return dataSet_->RecordCount() + (InsertRowShown() ? 1 : 0);
}

// The switch also changes where data() takes its values from, so every cell is reset and not just
// the last row.
void TDataSetModel::SetShowInsertRow(bool on) {
  beginResetModel();
  showInsert_ = on;
  insertShown_ = InsertRowShown();
  endResetModel();
}

bool TDataSetModel::InsertRowShown() const {
  return showInsert_ && dataSet_ && dataSet_->State() == TDataSetState::dsInsert;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  TField* f = FieldOfColumn(index.column());
  if (!f || !index.isValid()) return QVariant();
  QVariant v;
  // With 5 stored rows the added one is row 5, equal to RecordCount, and its values come from the
  // field itself. The other rows then use StoredValueAt, so the row being added does not show
  // twice.
  if (!showInsert_) v = dataSet_->ValueAt(index.row(), f->Index());
  else if (InsertRowShown() && index.row() == dataSet_->RecordCount()) v = f->Value();
  else v = dataSet_->StoredValueAt(index.row(), f->Index());
  switch (role) {
    case Qt::DisplayRole:
      return TField::FormatValue(v, f->DataType(), f->DisplayFormat());
    case Qt::EditRole:
      if (f->DataType() == TFieldType::ftMoney && !v.isNull()) return v.value<Money>().ToString(2);
      return v;
    case Qt::TextAlignmentRole:
      switch (f->DataType()) {
        case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftLargeint:
        case TFieldType::ftFloat: case TFieldType::ftMoney:
          return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
          return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
      }
    default:
      return QVariant();
  }
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TField* f = FieldOfColumn(index.column());
  if (!f || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // The field writes to the current row's buffer, so the cursor must be on the edited row before
  // Edit. The added row is already current and open. Nothing is posted here, and a failed
  // conversion leaves as an exception.
  if (!(InsertRowShown() && index.row() == dataSet_->RecordCount())) {
    SetCurrentRow(index.row());
    dataSet_->Edit();
  }
  // Typed text goes through the same conversion and field events as code assigning it.
  if (value.typeId() == QMetaType::QString) f->SetAsString(value.toString());
  else f->SetValue(value);
  return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return section + 1;
  TField* f = FieldOfColumn(section);
  return f ? f->DisplayLabel() : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  TField* f = FieldOfColumn(index.column());
  if (!f) return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!f->ReadOnly() && !f->IsCalculated()) fl |= Qt::ItemIsEditable;
  return fl;
}

// Orders the dataset itself, so its cursor and whatever else shows it follow the new order.
void TDataSetModel::sort(int column, Qt::SortOrder order) {
  TField* f = FieldOfColumn(column);
  if (!f || !dataSet_->Active()) return;
  dataSet_->SetIndexFieldNames(f->FieldName() + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString()));
}

void TDataSetModel::SetCurrentRow(int row) {
  if (!dataSet_ || !dataSet_->Active() || row < 0) return;
  if (InsertRowShown() && row == dataSet_->RecordCount()) return;  // already on the added row
  // Staying on the same row skips SetRecNo, which would post the pending edit between two cells of
  // one row.
  if (dataSet_->RecNo() != row + 1) dataSet_->SetRecNo(row + 1);
}
