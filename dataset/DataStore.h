#pragma once
// Rows and change log shared by a dataset and its clones (internal to dataset/).
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "dataset/DataSetTypes.h"

class TClientDataSet;

struct TDataStore {
  std::vector<TFieldDef> defs;
  int dataCount = 0;  // data columns first; calculated and lookup columns after them
  std::vector<std::unique_ptr<TRecord>> rows;  // deleted rows stay until the log is merged
  std::vector<TClientDataSet*> views;
  TClientDataSet* owner = nullptr;  // the dataset that loads the rows and computes calc fields
  QString connectionName;
  QString updateTable;
  QStringList keyFields;
  bool fromQuery = false;
  // Written inside an open transaction scope that has not ended: no change until it does.
  bool inTransaction = false;
  // Rows are arriving from the database (a long read lets the windows paint meanwhile).
  bool loading = false;

  int IndexOf(const QString& name) const {
    for (size_t i = 0; i < defs.size(); ++i)
      if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  }
  int ChangeCount() const {
    int n = 0;
    for (const auto& r : rows) n += r->status != TUpdateStatus::usUnmodified;
    return n;
  }
};
