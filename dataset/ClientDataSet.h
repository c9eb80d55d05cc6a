#pragma once
// The client dataset: rows read from a parameterised query (or defined in memory), edited with
// a change log, seen through cursors with their own filter and order, and written back by the
// provider in one transaction together with its nested detail datasets.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"

class TLecturaPreparada;

class TFilterExpression;
struct TDataStore;

class TClientDataSet : public QObject {
  Q_OBJECT

 public:
  using TDataSetNotify = std::function<void(TClientDataSet&)>;

  explicit TClientDataSet(QObject* owner = nullptr);
  ~TClientDataSet() override;

  // --- source -------------------------------------------------------------------------------
  void SetConnectionName(const QString& name);
  QString ConnectionName() const;
  // Parameters are written ":NAME" and bound by name, never pasted into the text.
  void SetCommandText(const QString& sql);
  QString CommandText() const { return commandText_; }
  TParam& ParamByName(const QString& name);  // throws std::runtime_error naming a missing one
  TParam* FindParam(const QString& name);
  int ParamCount() const { return int(params_.size()); }
  TParam& Params(int i) { return params_[size_t(i)]; }
  // Table and key the provider writes to; defaults: first table after FROM, field "ID" or the
  // fields flagged as key.
  void SetUpdateTableName(const QString& table);
  QString UpdateTableName() const;
  void SetKeyFields(const QString& fields);  // "ID" or "A;B"
  QString KeyFields() const;
  // With the database cascading deletes, removing a master row writes only the master's DELETE.
  void SetCascadeDeletes(bool on) { cascadeDeletes_ = on; }

  // --- fields of an in-memory dataset, and calculated / lookup fields of any dataset -------
  void AddField(const QString& name, TFieldType type, int size = 0, bool required = false);
  void AddCalcField(const QString& name, TFieldType type, int size = 0);
  void AddLookupField(const QString& name, TFieldType type, const QString& keyFields,
                      TClientDataSet* lookupDataSet, const QString& lookupKeyFields,
                      const QString& lookupResultField, int size = 0);
  void ClearFields();
  void CreateDataSet();  // in-memory mode: an empty active dataset with the fields added

  // --- open / close ------------------------------------------------------------------------
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  // Re-reads from the database and puts the cursor back on the same key; refuses while the
  // change log holds rows.
  void Refresh();
  // A long read calls this about every tenth of a second with the rows read so far (the caller
  // may let its windows paint); false stops the read there, keeping the rows read. Meanwhile
  // the dataset shows no rows and refuses to be closed, reread or edited.
  std::function<bool(int rows)> OnFetchProgress;
  // The last read was stopped by OnFetchProgress: the rows are the first ones only.
  bool FetchStopped() const { return fetchStopped_; }
  bool Fetching() const;
  // Rereads keep the statement prepared on the server while the dataset is open (each read
  // still in a transaction of its own, so it sees what others committed): for lists reread
  // again and again. A read inside a transaction scope goes through the driver as always.
  void SetKeepPrepared(bool on);
  bool KeepPrepared() const { return keepPrepared_; }

  // --- fields -------------------------------------------------------------------------------
  int FieldCount() const { return int(fields_.size()); }
  TField* Fields(int i) const { return fields_[size_t(i)].get(); }
  TField* FieldByName(const QString& name) const;  // throws std::runtime_error naming it
  TField* FindField(const QString& name) const;    // nullptr when missing
  QStringList FieldNames() const;

  // --- cursor -------------------------------------------------------------------------------
  int RecordCount() const;
  int RecNo() const;  // 1-based; 0 when empty
  void SetRecNo(int recNo);
  bool IsEmpty() const { return RecordCount() == 0; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  void First();
  void Last();
  void Next();
  void Prior();
  bool MoveBy(int distance);  // true when the cursor moved the full distance
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);  // throws when the row is no longer visible
  bool BookmarkValid(const TBookmark& bookmark) const;
  bool Locate(const QString& keyFields, const QVariant& values, TLocateOptions options = {});
  QVariant Lookup(const QString& keyFields, const QVariant& values, const QString& resultField);

  // --- editing ------------------------------------------------------------------------------
  TDataSetState State() const { return state_; }
  // A row being edited or added.
  bool Editing() const { return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert; }
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Posts an edit that changed something, cancels one that did not (before moving).
  void CheckBrowseMode();
  bool Modified() const { return modified_; }

  // --- change log ---------------------------------------------------------------------------
  int ChangeCount() const;  // rows of this dataset and of its nested details
  TUpdateStatus UpdateStatus() const;
  void CancelUpdates();
  void RevertRecord();
  void MergeChangeLog();
  // Writes the change log (and the nested details') in one transaction. Returns 0 when all was
  // written. Throws EReconcileError with the server's message after a rollback: every row keeps
  // its pending change.
  // Inside an open TTransaccion on its connection it joins that transaction: nothing is
  // committed and the change log stays until the scope commits (a rollback leaves it pending);
  // a failure marks the scope to roll back. A second apply in the same scope is refused, and
  // so is any change to its rows until the scope ends.
  int ApplyUpdates(int maxErrors = 0);
  // After a conflict on a row that still exists (EReconcileError::CamposCambiados): takes the
  // other user's values as the values read, keeping this user's, so that the next apply
  // replaces them knowingly. False when the row is not in this dataset's tree or not pending.
  bool AceptarValoresActuales(const EReconcileError& conflicto);
  // Another writer has just stored these values (column name -> value) in the current row: they
  // become the values read and, for each column this user has not changed (edit buffer or
  // pending change), the values shown too. Nothing is logged as a change, so the next apply
  // neither conflicts on them nor writes them back. False when there is no stored current row.
  bool TomarValoresGuardados(const QVariantMap& valores);

  // --- clones, filter, order ---------------------------------------------------------------
  void CloneCursor(TClientDataSet* source, bool reset = false, bool keepSettings = false);
  void SetFilter(const QString& filter);  // parsed now when filtered, else on SetFiltered
  QString Filter() const { return filterText_; }
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }
  void SetFilterCaseInsensitive(bool on);
  // Extra row test evaluated with the filter (Delphi's OnFilterRecord).
  std::function<bool(TClientDataSet&)> OnFilterRecord;
  // "A;B" orders by A then B; a name followed by " DESC" orders that field descending.
  void SetIndexFieldNames(const QString& fields);
  QString IndexFieldNames() const { return indexText_; }

  // --- nested details -----------------------------------------------------------------------
  // The detail shows the rows whose detailFields equal the master's current masterFields; new
  // detail rows take the master's values; the master's ApplyUpdates writes them.
  void SetMasterSource(TClientDataSet* master, const QString& masterFields, const QString& detailFields);
  void AddDetail(TClientDataSet* detail, const QString& masterFields, const QString& detailFields) {
    detail->SetMasterSource(this, masterFields, detailFields);
  }
  TClientDataSet* MasterSource() const { return master_; }

  // --- aggregates ---------------------------------------------------------------------------
  // "SUM(F)", "COUNT(*)", "COUNT(F)", "MIN(F)", "MAX(F)" over the visible rows.
  TAggregate& AddAggregate(const QString& name, const QString& expression);
  TAggregate* FindAggregate(const QString& name);
  TAggregate& AggregateByName(const QString& name);

  // --- controls -----------------------------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // Bound controls register here to write what is still being typed before a post, so a
  // value in the focused editor is never lost by a save. One writer per owner.
  void SetUpdateRecordHandler(const void* owner, std::function<void()> handler);
  void UpdateRecord();

  // --- access by row for item models (0-based visible row) ---------------------------------
  QVariant ValueAt(int row, int fieldIndex) const;
  // The stored values of a row; a row being edited shows its edit buffer, a row being added
  // is not one of the visible rows (a grid shows it as a row of its own).
  QVariant StoredValueAt(int row, int fieldIndex) const;
  TUpdateStatus UpdateStatusAt(int row) const;

  // --- events -------------------------------------------------------------------------------
  TDataSetNotify OnNewRecord, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost,
      AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll,
      AfterOpen, BeforeClose, AfterClose, OnCalcFields;

 signals:
  // Rows were added, removed, reordered or reloaded: views reset.
  void DataSetChanged();
  // The values of one visible row (0-based) changed; -1: those of the row being added to an
  // empty dataset, which is not visible until posted.
  void RecordChanged(int row);
  // The cursor moved to another visible row (0-based; -1 when empty).
  void CursorMoved(int row);
  void StateChanged();

 private:
  friend class TField;
  friend class TAggregate;
  friend class TTransaccion;
  struct Provider;

  // Values the fields read: the calculation row, the row a filter handler tests, the edit
  // buffer or the current row.
  bool HasActiveValues() const;
  QVariant ActiveValue(int fieldIndex) const;
  std::vector<QVariant>* WritableValues();
  TRecord* CurrentRecord() const;
  void CheckActive() const;
  void CheckNotSaving() const;
  void CheckNotFetching() const;
  // The scope this dataset applied in has ended: committed, its change log is merged.
  void EndTransaction(bool committed);
  void BindStore(std::shared_ptr<TDataStore> store);
  void BuildFields();
  void LoadFromQuery(bool keepCursorKey);
  void EnsureView() const;
  void RebuildView() const;
  void FinishView() const;  // the cursor and aggregates after the view was rebuilt
  void MarkFilterDirty();   // only the filter changed: rebuilt from the last order, not sorted
  bool RowVisible(const TRecord* r) const;
  void MarkDirty();  // store changed under this view
  void NotifyStoreChanged(bool structural, TRecord* changed);
  void SetCursor(int index, bool fireScroll);
  void DoScrolled();
  void FieldChanged(TField& field);
  void CalcRecord(std::vector<QVariant>& values);
  void CalcStored(TRecord& r);  // a stored row's calculated values, computed again
  void CalcAll();
  bool HasCalcFields() const;
  void UpdateDetailsRange();
  void ResolveLinks();
  void DetailDeleteLinked(const std::vector<QVariant>& masterValues);
  std::vector<QVariant> MasterRangeValues() const;
  void PrepareFilter();
  void ParseIndex();
  void RecalcAggregates(bool fire);
  void Fire(const TDataSetNotify& ev) { if (ev) ev(*this); }
  void EmitChanged();
  void EmitRecord(int row);
  void EnterEditState(TDataSetState s);
  void CollectTree(std::vector<TClientDataSet*>& out);
  TClientDataSet* Root();
  std::vector<int> ResolveFields(const QString& names) const;
  int FindRow(const std::vector<int>& fields, const QVariantList& values, TLocateOptions opts) const;

  std::vector<TFieldDef> extraDefs_;  // in-memory data fields and calculated/lookup fields
  // The data columns of the last read with the server's description of them (kept when they hold
  // a scaled number): a reread of the same command described alike takes them again instead of
  // asking the driver.
  struct TColumnasLeidas {
    QString sql;
    QByteArray firma;
    std::vector<TFieldDef> defs;
  };
  TColumnasLeidas columnasLeidas_;
  std::shared_ptr<TDataStore> store_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TParam> params_;
  QString commandText_;
  TDataSetState state_ = TDataSetState::dsInactive;

  // The view: the rows this cursor sees, in its order.
  mutable std::vector<TRecord*> view_;
  // Every row of the view's range in the index's order, before the filter; valid until
  // anything but the filter changes.
  mutable std::vector<TRecord*> ordered_;
  mutable bool orderValid_ = false;
  mutable bool reuseOrder_ = false;
  mutable bool viewDirty_ = true;
  mutable int cursor_ = -1;
  mutable TRecord* cursorRecord_ = nullptr;
  bool bof_ = true, eof_ = true;

  // Edit buffer and the row it belongs to.
  std::vector<QVariant> buffer_;
  TRecord* editRecord_ = nullptr;
  bool modified_ = false;
  bool insertAppend_ = false;
  std::vector<QVariant>* calcValues_ = nullptr;
  const TRecord* filterRecord_ = nullptr;

  QString filterText_;
  bool filtered_ = false, filterCaseInsensitive_ = false;
  std::unique_ptr<TFilterExpression> filter_;
  QString indexText_;
  struct IndexKey { int field; bool desc; };
  std::vector<IndexKey> index_;

  TClientDataSet* master_ = nullptr;
  std::vector<int> masterFields_, detailFields_;
  QString masterFieldsText_, detailFieldsText_;
  std::vector<TClientDataSet*> details_;
  std::vector<QVariant> lastRange_;  // master values the detail's cursor was placed for
  bool cascadeDeletes_ = false;

  std::vector<std::unique_ptr<TAggregate>> aggregates_;
  std::vector<std::pair<const void*, std::function<void()>>> updateRecordHandlers_;

  int disableCount_ = 0;
  bool pendingReset_ = false;
  bool inScroll_ = false;
  bool inEdit_ = false;
  bool inCalc_ = false;
  bool inPost_ = false;
  bool clone_ = false;
  bool fetchStopped_ = false;
  bool keepPrepared_ = false;
  std::unique_ptr<TLecturaPreparada> prepared_;
};
