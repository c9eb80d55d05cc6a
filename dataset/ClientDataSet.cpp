/*
 * Holds rows in a store that several cursors can share, while each cursor keeps its own filtered
 * and sorted list of pointers into those rows. Opening runs the query or uses the defined fields,
 * builds the field objects, then prepares filter and order; the view itself is rebuilt when
 * something needs it after being marked dirty. Edits go to a buffer, and posting copies them into
 * the stored row, whose status and original values form the change log. A master's cursor move
 * narrows its details to the matching rows, level by level. Views hold raw row pointers, so
 * removing rows goes together with marking the views dirty.
 */
#include "dataset/ClientDataSet.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

#include "dataset/DataStore.h"
#include "dataset/LecturaPreparada.h"
#include "dataset/Transaccion.h"
#include "dataset/FirmaColumnas.h"
#include "dataset/Filter.h"

namespace {

// Cuts at semicolons, not at spaces: "ID; ;FECHA DESC" gives "ID" and "FECHA DESC". ParseIndex
// relies on this to find the direction word still attached to its field.
QStringList SplitNames(const QString& names) {
  QStringList out;
  for (const QString& p : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString t = p.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Decides the field type from the driver's column description alone, before a row is read. A type
// that is not listed becomes ftUnknown instead of failing the open.
TFieldType TypeOfColumn(const QSqlField& f) {
  switch (f.metaType().id()) {
    case QMetaType::LongLong: case QMetaType::ULongLong:
      return TFieldType::ftLargeint;
    case QMetaType::Int: case QMetaType::UInt:
      // The length tells the two integers apart: 2 gives ftSmallint, another length such as 4
      // gives ftInteger.
      return f.length() == 2 ? TFieldType::ftSmallint : TFieldType::ftInteger;
    case QMetaType::Short: case QMetaType::UShort:
      return TFieldType::ftSmallint;
    // A precision of 2 gives ftMoney, while 0 or 6 gives ftFloat. LoadFromQuery converts the
    // ftMoney columns to Money values, and the aggregates read them back as such.
    case QMetaType::Double: case QMetaType::Float:
      // NUMERIC/DECIMAL arrive as double with their scale in precision.
      return (f.precision() > 0 && f.precision() <= 4) ? TFieldType::ftMoney : TFieldType::ftFloat;
    case QMetaType::Bool:
      return TFieldType::ftBoolean;
    case QMetaType::QDate:
      return TFieldType::ftDate;
    case QMetaType::QTime:
      return TFieldType::ftTime;
    case QMetaType::QDateTime:
      return TFieldType::ftDateTime;
    case QMetaType::QByteArray:
      return TFieldType::ftBlob;
    case QMetaType::QString:
      return TFieldType::ftString;
    default:
      return TFieldType::ftUnknown;
  }
}

}  // namespace

// --- life -----------------------------------------------------------------------------------

TClientDataSet::TClientDataSet(QObject* owner) : QObject(owner) {
  // A new dataset starts as owner and first view of its own empty store, so connection, key fields
  // and update table can be set before anything is opened.
  store_ = std::make_shared<TDataStore>();
  store_->owner = this;
  store_->views.push_back(this);
}

// Unlinks in both directions: the master forgets this detail, the details and aggregates lose
// their pointer back, and ownership of the store passes to another view if one is left. The rows
// survive as long as another dataset still shares the store.
TClientDataSet::~TClientDataSet() {
  if (master_) {
    auto& d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
  }
  for (TClientDataSet* d : details_) d->master_ = nullptr;
  for (auto& a : aggregates_) a->dataSet_ = nullptr;
  if (store_) {
    auto& v = store_->views;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (store_->owner == this) store_->owner = v.empty() ? nullptr : v.front();
  }
}

// The connection, the update table and the key fields are kept in the store, so setting them
// through one cursor changes them for the other views of the same rows too.
void TClientDataSet::SetConnectionName(const QString& name) { store_->connectionName = name; }
QString TClientDataSet::ConnectionName() const { return store_->connectionName; }

// Rebuilds the parameter list by scanning the text once. In "WHERE A = ':X' AND B = :ID OR C =
// :id" the quoted :X is ignored and the other two share one parameter named ID.
void TClientDataSet::SetCommandText(const QString& sql) {
  commandText_ = sql;
  // Parameters ":NAME" outside quotes, in order of first appearance; old values are kept.
  std::vector<TParam> old = std::move(params_);
  params_.clear();
  QStringList seen;
  const int n = sql.size();
  QChar quote;
  for (int i = 0; i < n; ++i) {
    QChar c = sql[i];
    // Inside quotes the scan looks just for the same closing quote. A doubled quote closes and
    // reopens at once, so it needs no case of its own.
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { quote = c; continue; }
    // A line comment is passed over up to its end, so neither a colon nor a lone apostrophe in it
    // disturbs the scan.
    if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    // A colon needs a letter or an underscore right after it to start a name; ":1" or a colon
    // followed by a space stays plain text.
    if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
      int j = i + 1;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
      QString name = sql.mid(i + 1, j - i - 1);
      if (!seen.contains(name, Qt::CaseInsensitive)) {
        seen << name;
        TParam p(name);
        // The parameter object is new and takes over just the value from the old one, so changing
        // the SQL keeps what the caller had already set for names that remain.
        for (const TParam& o : old)
          if (o.Name().compare(name, Qt::CaseInsensitive) == 0) p.SetValue(o.Value());
        params_.push_back(p);
      }
      // The loop adds one afterwards. For ":ID" starting at 10, j is 13 and i becomes 12, so the
      // scan goes on at 13, the first character after the name.
      i = j - 1;
    }
  }
}

// The pointer leads into the parameter vector and is no longer valid after the next
// SetCommandText, which rebuilds it.
TParam* TClientDataSet::FindParam(const QString& name) {
  for (TParam& p : params_)
    if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

TParam& TClientDataSet::ParamByName(const QString& name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado.").arg(name));
}

void TClientDataSet::SetUpdateTableName(const QString& table) { store_->updateTable = table; }
QString TClientDataSet::UpdateTableName() const { return store_->updateTable; }

// The marks change at once on this cursor's fields; the other views of the store get theirs when
// BuildFields next runs for them. An empty list lets LoadFromQuery fall back to a column named ID.
void TClientDataSet::SetKeyFields(const QString& fields) {
  store_->keyFields = SplitNames(fields);
  for (auto& f : fields_) f->isKey_ = store_->keyFields.contains(f->name_, Qt::CaseInsensitive);
}
QString TClientDataSet::KeyFields() const { return store_->keyFields.join(QLatin1Char(';')); }

// --- field definitions ----------------------------------------------------------------------

void TClientDataSet::AddField(const QString& name, TFieldType type, int size, bool required) {
  // Definitions are collected here and take effect at the next opening. CreateDataSet uses them
  // all, whereas LoadFromQuery takes its data columns from the server and adds just the calculated
  // and lookup ones.
  if (Active()) throw EDatabaseError(QStringLiteral("No se pueden añadir campos a un conjunto de datos abierto."));
  TFieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.required = required;
  extraDefs_.push_back(d);
}

void TClientDataSet::AddCalcField(const QString& name, TFieldType type, int size) {
  if (Active()) throw EDatabaseError(QStringLiteral("No se pueden añadir campos a un conjunto de datos abierto."));
  TFieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.kind = TFieldKind::fkCalculated;
  extraDefs_.push_back(d);
}

// The names in keyFields belong to this dataset, those in lookupKeyFields to the other one, and
// they pair by position. If the counts differ, Lookup returns null and the field stays empty.
void TClientDataSet::AddLookupField(const QString& name, TFieldType type, const QString& keyFields,
                                    TClientDataSet* lookupDataSet, const QString& lookupKeyFields,
                                    const QString& lookupResultField, int size) {
  if (Active()) throw EDatabaseError(QStringLiteral("No se pueden añadir campos a un conjunto de datos abierto."));
  TFieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.kind = TFieldKind::fkLookup;
  d.keyFields = keyFields;
  d.lookupDataSet = lookupDataSet;
  d.lookupKeyFields = lookupKeyFields;
  d.lookupResultField = lookupResultField;
  extraDefs_.push_back(d);
}

// Closes first because the fields index into the rows of an open dataset. TField pointers obtained
// earlier are dangling after this call.
void TClientDataSet::ClearFields() {
  if (Active()) Close();
  extraDefs_.clear();
  fields_.clear();
}

// Tells whether a field can be written back. An in-memory dataset accepts each data field; for a
// query the column must come from a table, and from the update table when one is set, so the
// columns of a joined table are left out.
bool TField::InUpdate() const {
  if (kind_ != TFieldKind::fkData) return false;
  const TDataStore& s = *dataSet_->store_;
  const TFieldDef& d = s.defs[size_t(index_)];
  if (!s.fromQuery) return true;
  if (d.tableName.isEmpty()) return false;  // an expression of the query
  return s.updateTable.isEmpty() || d.tableName.compare(s.updateTable, Qt::CaseInsensitive) == 0;
}

// Leaves the old store before joining the new one, passing on its ownership if this view had it.
// An owner already present in the new store stays, so a clone does not displace its source. Fields
// and view still describe the old store until the caller rebuilds them.
void TClientDataSet::BindStore(std::shared_ptr<TDataStore> store) {
  if (store_) {
    auto& v = store_->views;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (store_->owner == this) store_->owner = v.empty() ? nullptr : v.front();
  }
  store_ = std::move(store);
  store_->views.push_back(this);
  if (!store_->owner) store_->owner = this;
}

// Makes the field objects match the store's definitions. When number, names, types and kinds
// agree, the existing objects stay, so pointers held by forms or controls remain valid across a
// reload.
void TClientDataSet::BuildFields() {
  const auto& defs = store_->defs;
  bool same = fields_.size() == defs.size();
  for (size_t i = 0; same && i < defs.size(); ++i)
    same = fields_[i]->name_ == defs[i].name && fields_[i]->type_ == defs[i].type && fields_[i]->kind_ == defs[i].kind;
  if (!same) {  // keep field objects (and their settings and events) when the shape is unchanged
    std::vector<std::unique_ptr<TField>> old = std::move(fields_);
    fields_.clear();
    for (size_t i = 0; i < defs.size(); ++i) {
      auto f = std::make_unique<TField>(this, int(i), defs[i]);
      // Settings are carried over by name, not by position, so a column that moved keeps its
      // label, format and handlers. The old field objects are freed at the end of this block.
      for (auto& o : old) {
        if (o && o->name_.compare(defs[i].name, Qt::CaseInsensitive) == 0) {
          f->displayLabel_ = o->displayLabel_;
          f->displayFormat_ = o->displayFormat_;
          f->visible_ = o->visible_;
          f->readOnly_ = o->readOnly_;
          f->OnChange = std::move(o->OnChange);
          f->OnValidate = std::move(o->OnValidate);
        }
      }
      fields_.push_back(std::move(f));
    }
  }
  // Done even when the fields were kept, because a read may just have filled in the default key.
  for (auto& f : fields_) f->isKey_ = store_->keyFields.contains(f->name_, Qt::CaseInsensitive);
}

// The first match wins: when a query returns two columns of the same name, the later one can be
// reached just by its position.
TField* TClientDataSet::FindField(const QString& name) const {
  for (const auto& f : fields_)
    if (f->name_.compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

TField* TClientDataSet::FieldByName(const QString& name) const {
  if (TField* f = FindField(name)) return f;
  throw EDatabaseError(QStringLiteral("%1: campo '%2' no encontrado.").arg(objectName(), name));
}

QStringList TClientDataSet::FieldNames() const {
  QStringList out;
  for (const auto& f : fields_) out << f->name_;
  return out;
}

// The numbers returned are positions both in the store's definitions and in each row's values. An
// unknown name throws through FieldByName, so a result has one entry for each name given.
std::vector<int> TClientDataSet::ResolveFields(const QString& names) const {
  std::vector<int> out;
  for (const QString& n : SplitNames(names)) out.push_back(FieldByName(n)->index_);
  return out;
}

// --- open / close ---------------------------------------------------------------------------

void TClientDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(QStringLiteral("%1: el conjunto de datos está cerrado.").arg(objectName()));
}

// The flag lies in the store and LoadFromQuery raises it around its row loop, so clones see it too
// and code run from the progress callback cannot close, edit or reread the dataset in the middle.
bool TClientDataSet::Fetching() const { return store_ && store_->loading; }

void TClientDataSet::CheckNotFetching() const {
  if (Fetching())
    throw EDatabaseError(QStringLiteral("%1: se están leyendo las filas; espere a que termine o deténgalo.").arg(objectName()));
}

void TClientDataSet::CheckNotSaving() const {
  CheckNotFetching();
  // Its change log is written but not committed: a change now would be marked saved unwritten.
  if (store_ && store_->inTransaction)
    throw EDatabaseError(QStringLiteral("%1: los cambios se están guardando; espere a que termine.").arg(objectName()));
}

// Lowers the flag in the whole tree first, since it is what makes CheckNotSaving refuse changes.
// After a rollback the change log is left as it was, so the same changes can be saved again.
void TClientDataSet::EndTransaction(bool committed) {
  std::vector<TClientDataSet*> tree;
  CollectTree(tree);
  for (TClientDataSet* ds : tree) ds->store_->inTransaction = false;
  if (committed) MergeChangeLog();
}

// Opens without a query, using the fields defined beforehand and starting with no rows. The Open
// of a dataset without SQL ends up here.
void TClientDataSet::CreateDataSet() {
  if (Active()) Close();
  // The rows and definitions are about to be cleared. If another view shares this store, or owns
  // it, this dataset moves to a new one first, so that the other view keeps its rows.
  if (store_->views.size() > 1 || store_->owner != this) {
    auto fresh = std::make_shared<TDataStore>();
    fresh->connectionName = store_->connectionName;
    fresh->updateTable = store_->updateTable;
    fresh->keyFields = store_->keyFields;
    BindStore(fresh);
  }
  store_->rows.clear();
  store_->defs.clear();
  store_->fromQuery = false;
  // Data fields go first and the rest after them, whatever the order of definition: data A,
  // calculated B, data C become A, C, B with dataCount 2. HasCalcFields and CalcRecord rely on
  // this split.
  for (const TFieldDef& d : extraDefs_)
    if (d.kind == TFieldKind::fkData) store_->defs.push_back(d);
  store_->dataCount = int(store_->defs.size());
  for (const TFieldDef& d : extraDefs_)
    if (d.kind != TFieldKind::fkData) store_->defs.push_back(d);
  if (store_->defs.empty()) throw EDatabaseError(QStringLiteral("%1: no hay campos definidos.").arg(objectName()));
  clone_ = false;
  // The order counts: links are resolved by field name, so the fields have to exist first, and
  // filter and order need the definitions already in place.
  BuildFields();
  ResolveLinks();
  state_ = TDataSetState::dsBrowse;
  PrepareFilter();
  ParseIndex();
  viewDirty_ = true;
  cursorRecord_ = nullptr;
  cursor_ = -1;
  // Details are opened before the cursor is set, because UpdateDetailsRange skips a closed detail
  // and it would miss its first range.
  for (TClientDataSet* d : details_)
    if (!d->clone_ && !d->Active()) d->Open();
  // Placing the first cursor fires no scroll events; DoScrolled announces it once, after AfterOpen
  // has run.
  SetCursor(RecordCount() > 0 ? 0 : -1, false);
  bof_ = true;
  eof_ = RecordCount() == 0;
  EmitChanged();
  Fire(AfterOpen);
  DoScrolled();
}

// Opening an open dataset does nothing. The state turns to browse after the read has succeeded, so
// a query that fails leaves the dataset closed.
void TClientDataSet::Open() {
  if (Active()) return;
  if (commandText_.trimmed().isEmpty()) {
    CreateDataSet();
    return;
  }
  if (store_->owner != this || clone_) {  // a former clone gets rows of its own
    auto fresh = std::make_shared<TDataStore>();
    fresh->connectionName = store_->connectionName;
    // A former clone also drops the table and key of the rows it used to share, so that both are
    // worked out again from its own query.
    fresh->updateTable = clone_ ? QString() : store_->updateTable;
    fresh->keyFields = clone_ ? QStringList() : store_->keyFields;
    BindStore(fresh);
    clone_ = false;
  }
  if (master_) {  // nested: the detail's query takes the master's parameters of the same name
    for (TParam& p : params_)
      if (TParam* mp = master_->FindParam(p.Name())) p.SetValue(mp->Value());
  }
  LoadFromQuery(false);
  state_ = TDataSetState::dsBrowse;
  PrepareFilter();
  ParseIndex();
  viewDirty_ = true;
  cursorRecord_ = nullptr;
  // A detail that is already open is closed first; otherwise its Open would return at once and
  // keep the rows read with the master's previous parameters.
  for (TClientDataSet* d : details_)
    if (!d->clone_) { if (d->Active()) d->Close(); d->Open(); }
  SetCursor(RecordCount() > 0 ? 0 : -1, false);
  bof_ = true;
  eof_ = RecordCount() == 0;
  EmitChanged();
  Fire(AfterOpen);
  DoScrolled();
}

// Switching it off frees the kept statement immediately; switching it on has its effect at the
// next read.
void TClientDataSet::SetKeepPrepared(bool on) {
  keepPrepared_ = on;
  if (!on) prepared_.reset();
}

// Runs the query, describes its columns, sets the old rows aside and reads the new ones. A failure
// puts everything back and throws; success rebuilds fields, links and calculated values. With
// keepCursorKey, as Refresh uses it, each open view returns to the row with the same key.
void TClientDataSet::LoadFromQuery(bool keepCursorKey) {
  CheckNotFetching();
  // The second argument stops Qt from opening the connection by itself, so that the open below can
  // report the server's error text.
  QSqlDatabase db = QSqlDatabase::database(store_->connectionName, false);
  if (!db.isValid())
    throw EDatabaseError(QStringLiteral("Conexión '%1' no encontrada.").arg(store_->connectionName));
  if (!db.isOpen() && !db.open())
    throw EDatabaseError(db.lastError().text());
  auto valorParametro = [](const TParam& p) {
    QVariant v = p.Value();
    // Money is a type of this program that the Qt drivers do not know, so it travels as plain
    // text.
    if (v.typeId() == qMetaTypeId<Money>()) v = v.value<Money>().ToPlainString();
    return v;
  };
  // A kept statement reads outside any transaction scope only: inside one the read must see
  // the scope's own writes, which only the driver's transaction holds.
  TLecturaPreparada* preparada = nullptr;
  if (keepPrepared_ && !TTransaccion::Abierta(store_->connectionName)) {
    if (!prepared_) prepared_ = std::make_unique<TLecturaPreparada>();
    auto valor = [&](const QString& nombre) {
      for (const TParam& p : params_)
        if (p.Name() == nombre) return valorParametro(p);
      return QVariant();
    };
    // If the kept statement does not take the command, preparada stays null and the driver's query
    // further down does the read.
    if (prepared_->Ejecutar(db, commandText_, valor)) preparada = prepared_.get();
  }
  // The read's transaction ends however the read ends.
  struct TFinLectura {
    TLecturaPreparada* l;
    ~TFinLectura() {
      if (l) l->Terminar();
    }
  } finLectura{preparada};
  QSqlQuery q(db);
  // The loop just moves forward, so Qt has no need to cache the result a second time beside the
  // rows built here.
  q.setForwardOnly(true);
  if (!preparada) {
    if (!q.prepare(commandText_))
      throw EDatabaseError(MensajeServidor(q.lastError()));
    for (const TParam& p : params_) q.bindValue(QLatin1Char(':') + p.Name(), valorParametro(p));
    if (!q.exec())
      throw EDatabaseError(MensajeServidor(q.lastError()));
  }
  // These three hide which of the two readers is at work, so the row loop and the error check are
  // written once.
  auto siguiente = [&] { return preparada ? preparada->Siguiente() : q.next(); };
  auto valorColumna = [&](int i) { return preparada ? preparada->Valor(i) : q.value(i); };
  auto errorLectura = [&] { return preparada ? preparada->Error() : q.lastError(); };

  // Where each view stood, by key, to come back to it after the reload.
  std::vector<std::pair<TClientDataSet*, QVariantList>> positions;
  std::vector<TFieldDef> defs;
  // A kept statement describes its columns once, when it is prepared. Through the driver, only
  // a command with scaled numbers (for which record() reads the catalogue at every call) asks the
  // server's description at its rereads, and keeps its columns when that is the same.
  const bool releida = !preparada && commandText_ == columnasLeidas_.sql && !columnasLeidas_.firma.isEmpty();
  // Stays empty on a first read or after the command text changed, which sends the code below to
  // the full column description.
  QByteArray firma = releida ? FirmaColumnas(q) : QByteArray();
  // An equal signature means the columns are as they were, so the stored definitions are reused
  // and record() is not called at all.
  if (releida && !firma.isEmpty() && firma == columnasLeidas_.firma) {
    defs = columnasLeidas_.defs;
  } else {
    const QSqlRecord rec = preparada ? preparada->Registro() : q.record();
    bool escalados = false;
    for (int i = 0; i < rec.count(); ++i) {
      QSqlField f = rec.field(i);
      escalados = escalados || (f.metaType().id() == QMetaType::Double && f.precision() > 0);
      TFieldDef d;
      d.name = f.name();
      d.type = TypeOfColumn(f);
      // A text column of 30 characters reports a length of 120 and gets size 30.
      d.size = d.type == TFieldType::ftString ? int(f.length() / 4) : int(f.length());  // UTF8: 4 bytes a character
      d.scale = d.type == TFieldType::ftMoney ? f.precision() : 0;
      d.required = f.requiredStatus() == QSqlField::Required;
      d.tableName = f.tableName();
      defs.push_back(d);
    }
    if (!preparada) {
      // A reread has its signature already; a first read takes it here. Without scaled columns an
      // empty one is stored, so later reads skip the comparison and describe the columns again.
      if (escalados && firma.isEmpty()) firma = FirmaColumnas(q);
      columnasLeidas_ = {commandText_, escalados ? firma : QByteArray(), defs};
    }
  }
  // Counted before the calculated and lookup fields are added, so the reading loop fills the
  // server's columns and leaves the rest null for CalcAll.
  const int dataCount = int(defs.size());
  for (const TFieldDef& d : extraDefs_)
    if (d.kind != TFieldKind::fkData) defs.push_back(d);

  if (keepCursorKey) {
    for (TClientDataSet* v : store_->views) {
      if (!v->Active()) continue;
      // An unfinished edit is dropped, because its buffer belongs to a row that is about to be
      // replaced.
      if (v->state_ == TDataSetState::dsEdit || v->state_ == TDataSetState::dsInsert) v->Cancel();
      TRecord* r = v->CurrentRecord();
      // Stays empty when the view has no current row; the view then keeps its row number instead
      // of searching by key.
      QVariantList key;
      if (r)
        for (const QString& k : store_->keyFields) {
          int idx = store_->IndexOf(k);
          if (idx >= 0) key << r->values[size_t(idx)];
        }
      positions.emplace_back(v, key);
    }
  }

  // The views forget the old rows during the read: a window painting during a long read sees
  // none. The old rows wait aside: a read that fails puts them back, cursors and all.
  struct TCursorPrevio {
    // The record pointer remains good while the old rows wait aside, since moving the vector of
    // owners does not move the records themselves.
    TClientDataSet* vista;
    int fila;
    TRecord* registro;
  };
  std::vector<TCursorPrevio> cursores;
  for (TClientDataSet* v : store_->views) {
    // Asked before cursor_ is copied, because it may rebuild a dirty view and so change the row
    // number.
    TRecord* actual = v->CurrentRecord();
    cursores.push_back({v, v->cursor_, actual});
    v->view_.clear();
    v->ordered_.clear();
    v->orderValid_ = false;
    v->viewDirty_ = true;
    v->cursorRecord_ = nullptr;
  }
  std::vector<std::unique_ptr<TRecord>> previas = std::move(store_->rows);
  std::vector<TFieldDef> defsPrevias = std::move(store_->defs);
  const int dataCountPrevio = store_->dataCount;
  const bool fromQueryPrevio = store_->fromQuery;
  const QString updateTablePrevia = store_->updateTable;
  const QStringList keyFieldsPrevios = store_->keyFields;
  store_->defs = std::move(defs);
  store_->dataCount = dataCount;
  store_->fromQuery = true;
  store_->rows.clear();
  // Takes the first name after FROM: "select * from clientes c" gives CLIENTES. It is kept in the
  // store, so later reads find it set and do not search again.
  if (store_->updateTable.isEmpty()) {
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto m = from.match(commandText_);
    if (m.hasMatch()) store_->updateTable = m.captured(1).toUpper();
  }
  // The default key is applied after the new definitions are in place, since they tell whether an
  // ID column exists.
  if (store_->keyFields.isEmpty() && store_->IndexOf(QStringLiteral("ID")) >= 0)
    store_->keyFields << QStringLiteral("ID");

  std::vector<char> money(size_t(dataCount), 0);
  for (int i = 0; i < dataCount; ++i) money[size_t(i)] = store_->defs[size_t(i)].type == TFieldType::ftMoney;
  // Texts repeated down a column (towns, postcodes, shop names, first names) share one copy
  // from their second row on; a column whose first texts are mostly different ones (phones,
  // tax numbers) stops looking. The read's own references go when it ends.
  struct TTextos {
    QHash<QString, TTextoComun*> vistos;  // nullptr: seen once, kept in its row
    int leidos = 0;
    bool activo = false;
    void Olvidar() {
      for (TTextoComun* t : std::as_const(vistos)) TTextoComun::Soltar(t);
      vistos = {};
    }
    ~TTextos() { Olvidar(); }
  };
  std::vector<TTextos> textos(static_cast<size_t>(dataCount));
  for (int i = 0; i < dataCount; ++i) textos[size_t(i)].activo = store_->defs[size_t(i)].type == TFieldType::ftString;
  // Returns the shared copy for a repeated text, or null when the cell keeps its own. The first
  // "Madrid" is noted with nullptr and stays in its row, the second creates the shared text, and
  // the third gets that same object.
  auto compartir = [&](TTextos& t, const QVariant& v) -> TTextoComun* {
    if (v.typeId() != QMetaType::QString || v.isNull()) return nullptr;
    const QString& texto = *static_cast<const QString*>(v.constData());
    if (texto.isEmpty()) return nullptr;
    // Tested once, at the 4096th text. With 3000 different ones noted so far, sharing stops for
    // this column; with 500 it goes on to the end of the read.
    if (++t.leidos == 4096 && t.vistos.size() > 2048) {
      t.activo = false;
      t.Olvidar();
      return nullptr;
    }
    const auto it = t.vistos.find(texto);
    if (it != t.vistos.end()) {
      if (!*it) *it = new TTextoComun(texto);
      return *it;
    }
    // Limits the memory of the lookup itself: beyond 65536 different texts, new ones are no longer
    // noted, but those already known are still shared.
    if (t.vistos.size() < 65536) t.vistos.insert(texto, nullptr);
    return nullptr;
  };
  const size_t total = store_->defs.size();
  // One scratch row is refilled for each record. Its places after dataCount are not written in the
  // loop, so calculated fields start out null.
  std::vector<QVariant> fila(total);
  std::vector<TTextoComun*> comunes(total, nullptr);
  fetchStopped_ = false;
  {
    const std::shared_ptr<TDataStore> store = store_;  // kept alive whatever a progress call does
    // While this is set, EnsureView leaves the views empty instead of rebuilding them over a
    // growing list. The flag falls back even when the loop is left by an exception.
    QScopedValueRollback<bool> leyendo(store->loading, true);
    QElapsedTimer reloj;
    reloj.start();
    qint64 aviso = 100;  // ms: short reads never call back
    while (siguiente()) {
      auto r = std::make_unique<TRecord>();
      for (int i = 0; i < dataCount; ++i) {
        QVariant& v = fila[size_t(i)];
        v = valorColumna(i);
        // A null amount stays null instead of becoming zero, which lets the aggregates and the
        // required-field check tell them apart.
        if (money[size_t(i)] && !v.isNull()) v = QVariant::fromValue(Money::FromDouble(v.toDouble()));
        else if (textos[size_t(i)].activo) comunes[size_t(i)] = compartir(textos[size_t(i)], v);
      }
      r->values = TFilaCompacta(fila.data(), total, comunes.data());
      std::fill(comunes.begin(), comunes.end(), nullptr);
      store->rows.push_back(std::move(r));
      // The clock is looked at every 256 rows, and the callback runs when 100 ms have passed since
      // its last call. If it returns false the reading ends, and the rows read so far stay as the
      // result.
      if (OnFetchProgress && (store->rows.size() & 255) == 0 && reloj.elapsed() >= aviso) {
        if (!OnFetchProgress(int(store->rows.size()))) {
          fetchStopped_ = true;
          break;
        }
        aviso = reloj.elapsed() + 100;
      }
    }
  }
  // A row the server could not give (a procedure's exception, a subquery with several rows, a
  // lost connection) ends the loop like the last one: the rows read so far are not the list.
  if (!fetchStopped_ && errorLectura().isValid()) {
    const QString mensaje = MensajeServidor(errorLectura());
    q.finish();
    store_->rows = std::move(previas);
    store_->defs = std::move(defsPrevias);
    store_->dataCount = dataCountPrevio;
    store_->fromQuery = fromQueryPrevio;
    store_->updateTable = updateTablePrevia;
    store_->keyFields = keyFieldsPrevios;
    // The saved records are back in the store, so each open view can rebuild its list and find its
    // cursor's record in it again.
    for (const TCursorPrevio& c : cursores) {
      c.vista->cursor_ = c.fila;
      c.vista->cursorRecord_ = c.registro;
      c.vista->viewDirty_ = true;
      if (!c.vista->Active()) continue;
      c.vista->EnsureView();
      c.vista->EmitChanged();
    }
    throw EDatabaseError(mensaje);
  }
  // The old rows are freed here, once the read has succeeded. Bookmarks taken before the reload no
  // longer match a row.
  previas.clear();
  store_->rows.shrink_to_fit();  // the doubling's spare half of a long list
  // Fields come first because the links are resolved by their names; calculated values come last
  // because lookups and handlers read those fields.
  BuildFields();
  for (TClientDataSet* v : store_->views)
    if (v != this) v->BuildFields();
  ResolveLinks();
  CalcAll();

  for (TClientDataSet* v : store_->views) {
    v->viewDirty_ = true;
    v->cursorRecord_ = nullptr;
  }
  for (auto& [v, key] : positions) {
    int found = -1;
    if (!key.isEmpty()) {
      std::vector<int> idx;
      for (const QString& k : store_->keyFields) idx.push_back(store_->IndexOf(k));
      // An exact search in this view's own filter and order. If the row is gone, the old row
      // number is used and clamped below: row 7 of a list that now has 5 rows becomes row 4.
      found = v->FindRow(idx, key, {});
    }
    if (found >= 0) v->cursor_ = found;
    // FindRow may have rebuilt the view and tied the cursor to the row at the old number. Without
    // this reset FinishView would look for that record and undo the position just found.
    v->cursorRecord_ = nullptr;
    v->viewDirty_ = true;
    v->EnsureView();
    if (v->cursor_ >= int(v->view_.size())) v->cursor_ = int(v->view_.size()) - 1;
    if (v->cursor_ < 0 && !v->view_.empty()) v->cursor_ = 0;
    v->cursorRecord_ = v->cursor_ >= 0 ? v->view_[size_t(v->cursor_)] : nullptr;
  }
}

// Ends an edit without posting it and closes the details first. It refuses during a read, because
// the loop is still adding to these rows.
void TClientDataSet::Close() {
  if (!Active()) return;
  CheckNotFetching();
  Fire(BeforeClose);
  for (TClientDataSet* d : details_)
    if (!d->clone_) d->Close();
  state_ = TDataSetState::dsInactive;
  buffer_.clear();
  editRecord_ = nullptr;
  modified_ = false;
  view_.clear();
  cursor_ = -1;
  cursorRecord_ = nullptr;
  viewDirty_ = true;
  bof_ = eof_ = true;
  // Clones keep the rows they share; without them the rows go.
  bool shared = false;
  for (TClientDataSet* v : store_->views) shared |= v != this && v->Active();
  if (!shared) store_->rows.clear();
  if (prepared_) prepared_->Liberar();  // a closed dataset keeps nothing on the server
  // The last value is dropped as well, so a closed dataset does not go on showing the total of
  // rows it no longer has.
  for (auto& a : aggregates_) { a->dirty_ = true; a->value_ = QVariant(); }
  EmitChanged();
  Fire(AfterClose);
}

void TClientDataSet::Refresh() {
  // Refuses while there is an open edit or a change not yet saved, in this dataset or in its
  // details, because the reload replaces the rows that hold the change log.
  CheckActive();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert || ChangeCount() > 0)
    throw EDatabaseError(QStringLiteral("%1: hay cambios pendientes; guárdelos o cancélelos antes de refrescar.").arg(objectName()));
  // A clone passes the request to the store's owner, whose read repositions every open view. A
  // dataset without a query has nothing to read again and returns quietly.
  if (commandText_.trimmed().isEmpty() || store_->owner != this) {
    if (store_->owner && store_->owner != this && !store_->owner->commandText_.isEmpty()) {
      store_->owner->Refresh();
    }
    return;
  }
  LoadFromQuery(true);
  for (TClientDataSet* d : details_)
    if (!d->clone_) {
      // The details take the master's current parameter values before they read, so both sides
      // answer the same question.
      for (TParam& p : d->params_)
        if (TParam* mp = FindParam(p.Name())) p.SetValue(mp->Value());
      if (d->Active() && !d->commandText_.isEmpty()) d->LoadFromQuery(true);
    }
  // Resets the cursor without scroll events, which makes the details follow even if the row number
  // is unchanged; the one scroll event for this dataset comes at the end.
  for (TClientDataSet* v : store_->views) {
    v->SetCursor(v->cursor_, false);
    v->EmitChanged();
  }
  DoScrolled();
}

// --- values seen by the fields --------------------------------------------------------------

bool TClientDataSet::HasActiveValues() const {
  if (calcValues_ || filterRecord_) return true;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return true;
  return CurrentRecord() != nullptr;
}

// The order of the tests is the rule: the row being calculated, then the row being filtered, then
// the edit buffer, then the current record. The same field object therefore reads the right row
// inside OnCalcFields and OnFilterRecord.
QVariant TClientDataSet::ActiveValue(int i) const {
  if (i < 0) return QVariant();
  const std::vector<QVariant>* v = nullptr;
  if (calcValues_) v = calcValues_;
  else if (filterRecord_) return filterRecord_->values[size_t(i)];
  else if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) v = &buffer_;
  else if (TRecord* r = CurrentRecord()) return r->values[size_t(i)];
  if (!v || i >= int(v->size())) return QVariant();
  return (*v)[size_t(i)];
}

// Null means that there is nothing to write to, as in browse state or inside a filter handler; a
// calculation handler writes into the row being calculated.
std::vector<QVariant>* TClientDataSet::WritableValues() {
  if (calcValues_) return calcValues_;
  if (filterRecord_) return nullptr;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return &buffer_;
  return nullptr;
}

// During an insert this is still the row the cursor stood on before, since the new row exists just
// in the buffer until Post.
TRecord* TClientDataSet::CurrentRecord() const {
  if (!Active()) return nullptr;
  EnsureView();
  return cursorRecord_;
}

bool TClientDataSet::HasCalcFields() const {
  return int(store_->defs.size()) > store_->dataCount;
}

// Fills the calculated and lookup values of one row in place. It runs through the store's owner,
// whose handler serves all views, so clones show the same results.
void TClientDataSet::CalcRecord(std::vector<QVariant>& values) {
  if (!HasCalcFields()) return;
  TClientDataSet* owner = store_->owner ? store_->owner : this;
  // A handler that assigns a field can lead back here through FieldChanged; the flag stops that
  // recursion.
  if (owner->inCalc_) return;
  owner->inCalc_ = true;
  std::vector<QVariant>* saved = owner->calcValues_;
  owner->calcValues_ = &values;
  try {
    // Goes in order of definition, so a lookup keyed on an earlier lookup field sees the value
    // just obtained for it.
    for (size_t i = size_t(store_->dataCount); i < store_->defs.size(); ++i) {
      const TFieldDef& d = store_->defs[i];
      values[i] = QVariant();
      if (d.kind == TFieldKind::fkLookup && d.lookupDataSet && d.lookupDataSet->Active()) {
        QVariantList keys;
        for (const QString& k : SplitNames(d.keyFields)) {
          int idx = store_->IndexOf(k);
          keys << (idx >= 0 ? values[size_t(idx)] : QVariant());
        }
        values[i] = d.lookupDataSet->Lookup(d.lookupKeyFields, keys.size() == 1 ? keys[0] : QVariant(keys), d.lookupResultField);
      }
    }
    // Called after the lookups so that the handler can use their results.
    if (owner->OnCalcFields) owner->OnCalcFields(*owner);
  } catch (...) {
    // The previous target is put back before the exception goes on; otherwise the owner's fields
    // would keep pointing at a row that no longer exists.
    owner->calcValues_ = saved;
    owner->inCalc_ = false;
    throw;
  }
  owner->calcValues_ = saved;
  owner->inCalc_ = false;
}

// The stored row is compact, so it is unpacked, widened to all definitions, calculated and packed
// again.
void TClientDataSet::CalcStored(TRecord& r) {
  if (!HasCalcFields()) return;
  std::vector<QVariant> values = r.values.Values();
  values.resize(store_->defs.size());
  CalcRecord(values);
  r.values = TFilaCompacta(values, &r.values);
}

void TClientDataSet::CalcAll() {
  if (!HasCalcFields()) return;
  for (auto& r : store_->rows) CalcStored(*r);
}

// --- the view -------------------------------------------------------------------------------

std::vector<QVariant> TClientDataSet::MasterRangeValues() const {
  // An empty result means no master row, and RebuildView then shows no rows. Values come through
  // ActiveValue, so a master in edit or insert gives what is in its buffer, not what is stored.
  std::vector<QVariant> out;
  if (!master_ || !master_->Active()) return out;
  if (!master_->HasActiveValues()) return out;
  for (int idx : masterFields_) out.push_back(master_->ActiveValue(idx));
  return out;
}

// A row has to pass both the filter text and the handler. With filtering off neither is asked.
bool TClientDataSet::RowVisible(const TRecord* r) const {
  if (filtered_) {
    if (filter_ && !filter_->Evaluate(r->values)) return false;
    if (OnFilterRecord) {
      auto* self = const_cast<TClientDataSet*>(this);
      // ActiveValue looks at calcValues_ first, so it is put aside here; otherwise a filter run
      // during a calculation would read the row being calculated instead of r.
      QScopedValueRollback<std::vector<QVariant>*> calc(self->calcValues_, nullptr);
      QScopedValueRollback<const TRecord*> fila(self->filterRecord_, r);
      const bool ok = OnFilterRecord(*self);
      if (!ok) return false;
    }
  }
  return true;
}

// Builds the list of visible rows: undeleted, within the master's range, sorted, then filtered.
// FinishView afterwards finds the cursor's place in the new list.
void TClientDataSet::RebuildView() const {
  // Only the filter changed since the last sort of every row: the order is still right, so
  // the view is that order filtered (a stable sort of a subset keeps the subset's order).
  const bool reuse = reuseOrder_ && orderValid_ && !index_.empty() && Active();
  // Cleared before filtering and set again afterwards, so if a filter handler throws, the next
  // rebuild sorts afresh.
  orderValid_ = false;
  if (reuse) {
    view_.clear();
    view_.reserve(ordered_.size());
    for (TRecord* r : ordered_)
      if (!filtered_ || RowVisible(r)) view_.push_back(r);
    orderValid_ = true;
    FinishView();
    return;
  }
  ordered_.clear();
  view_.clear();
  if (!Active()) { viewDirty_ = false; return; }
  std::vector<QVariant> range;
  const bool ranged = master_ != nullptr;
  if (ranged) {
    range = MasterRangeValues();
    // Without a master row, or with a null in its link fields, the detail is empty rather than
    // showing the rows that have no master.
    if (range.empty()) { viewDirty_ = false; cursor_ = -1; cursorRecord_ = nullptr; return; }
    for (const QVariant& v : range)
      if (v.isNull()) { viewDirty_ = false; cursor_ = -1; cursorRecord_ = nullptr; return; }
  }
  view_.reserve(store_->rows.size());
  for (const auto& up : store_->rows) {
    TRecord* r = up.get();
    // Deleted rows stay in the store because the change log needs them, but no view shows them.
    if (r->status == TUpdateStatus::usDeleted) continue;
    if (ranged) {
      bool match = true;
      for (size_t i = 0; match && i < detailFields_.size(); ++i)
        match = DataSetValues::Compare(r->values[size_t(detailFields_[i])], range[i]) == 0;
      if (!match) continue;
    }
    // With an order, every row is sorted and the filter applied after, so that switching the
    // filter off and on does not sort again.
    if (index_.empty() && filtered_ && !RowVisible(r)) continue;
    view_.push_back(r);
  }
  if (!index_.empty()) {
    // Texts in Spanish order without regard to case ("María" beside "Marta", "Ñandú" after
    // "Nuria"); each row's keys are built once, not for every comparison.
    thread_local const QCollator orden = [] {
      QCollator c(QLocale(QLocale::Spanish, QLocale::Spain));
      c.setCaseSensitivity(Qt::CaseInsensitive);
      return c;
    }();
    // Texts compare by their keys; other values are kept only where a row has one.
    const size_t nk = index_.size();
    // A flat table with the keys of row i from i * nk on: with two order fields, the second key of
    // row 2 is at 2 * 2 + 1 = 5. An empty entry stands for a null or a value that is not text.
    std::vector<std::optional<QCollatorSortKey>> claves;
    claves.reserve(view_.size() * nk);
    std::vector<QVariant> valores;
    // A text shared down the column gets its key once.
    QHash<const TTextoComun*, QCollatorSortKey> comunes;
    for (size_t i = 0; i < view_.size(); ++i)
      for (size_t k = 0; k < nk; ++k) {
        const TFilaCompacta& fila = view_[i]->values;
        const size_t campo = size_t(index_[k].field);
        if (const TTextoComun* t = fila.Comun(campo)) {
          auto it = comunes.find(t);
          if (it == comunes.end()) it = comunes.insert(t, orden.sortKey(t->texto));
          claves.emplace_back(*it);
          continue;
        }
        QVariant v = fila[campo];
        if (v.typeId() == QMetaType::QString && !v.isNull()) {
          claves.emplace_back(orden.sortKey(*static_cast<const QString*>(v.constData())));
          continue;
        }
        claves.emplace_back(std::nullopt);
        if (v.isNull()) continue;
        // Allocated at the first value that is neither text nor null, so an order by text columns
        // alone does without this second table.
        if (valores.empty()) valores.resize(view_.size() * nk);
        valores[i * nk + k] = std::move(v);
      }
    static const QVariant nulo;
    auto valor = [&](size_t i) -> const QVariant& { return valores.empty() ? nulo : valores[i]; };
    // Row numbers are sorted, not the rows, because keys and values are found by the original
    // number. view_ has to stay untouched until the sort is over, since the comparison reads it.
    std::vector<size_t> filas(view_.size());
    for (size_t i = 0; i < filas.size(); ++i) filas[i] = i;
    // A stable sort keeps rows with equal keys in the order of the store, that is, as the query
    // returned them or as they were added.
    std::stable_sort(filas.begin(), filas.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < nk; ++k) {
        const size_t ia = a * nk + k, ib = b * nk + k;
        const auto& x = claves[ia];
        const auto& y = claves[ib];
        int c;
        if (x && y) c = x->compare(*y);
        else if (!x && !y) c = DataSetValues::Compare(valor(ia), valor(ib));
        else if (valor(x ? ib : ia).isNull()) c = x ? 1 : -1;  // a text after a null
        else  // a column mixing texts with other values: compared as they are
          c = DataSetValues::Compare(view_[a]->values[size_t(index_[k].field)], view_[b]->values[size_t(index_[k].field)]);
        // DESC turns the result round, nulls included: a null text comes before the others in
        // ascending order and after them in descending order.
        if (c != 0) return index_[k].desc ? c > 0 : c < 0;
      }
      return false;
    });
    // Keeps the sorted rows before filtering, which is what MarkFilterDirty reuses when just the
    // filter changes.
    ordered_.reserve(view_.size());
    for (size_t i : filas) ordered_.push_back(view_[i]);
    orderValid_ = true;
    view_.clear();
    for (TRecord* r : ordered_)
      if (!filtered_ || RowVisible(r)) view_.push_back(r);
  }
  FinishView();
}

// Keeps the cursor on the same record if it is still visible, wherever it is now. Otherwise it
// keeps the row number, clamped: row 4 in a view left with 4 rows becomes 3, and an empty view
// gives -1.
void TClientDataSet::FinishView() const {
  viewDirty_ = false;
  TRecord* before = cursorRecord_;
  int found = -1;
  if (before) {
    auto it = std::find(view_.begin(), view_.end(), before);
    if (it != view_.end()) found = int(it - view_.begin());
  }
  if (found < 0) found = qBound(view_.empty() ? -1 : 0, cursor_, int(view_.size()) - 1);
  cursor_ = found;
  cursorRecord_ = found >= 0 ? view_[size_t(found)] : nullptr;
  for (auto& a : aggregates_) a->dirty_ = true;
  // The details depend on the master's record, not on its position, so a plain reordering leaves
  // them alone.
  if (cursorRecord_ != before)
    for (TClientDataSet* d : details_) d->MarkDirty();
}

// Every reading method passes through here, so several changes in a row cost one rebuild. During a
// read the view stays dirty and is built after it.
void TClientDataSet::EnsureView() const {
  if (viewDirty_ && !Fetching()) RebuildView();
}

void TClientDataSet::MarkFilterDirty() {
  // Remembered because MarkDirty clears it, though a new filter does not spoil the order.
  const bool orden = orderValid_;
  MarkDirty();
  orderValid_ = orden;  // whatever else changed since the last sort has already cleared it
  // The permission to reuse the order lasts for this one rebuild; a later one for another reason
  // sorts again.
  QScopedValueRollback<bool> soloFiltro(reuseOrder_, true);
  EnsureView();
}

// Marks without rebuilding. It goes down to the details because their rows depend on the record
// this view ends up on.
void TClientDataSet::MarkDirty() {
  orderValid_ = false;
  viewDirty_ = true;
  for (auto& a : aggregates_) a->dirty_ = true;
  for (TClientDataSet* d : details_) d->MarkDirty();
}

// Gives each open detail the range of the current master row and goes on down the levels. With the
// master still on key 12 after a reload the detail keeps its line; a move to key 13 puts it on its
// first.
void TClientDataSet::UpdateDetailsRange() {
  for (TClientDataSet* d : details_) {
    if (!d->Active()) continue;
    // Same master row: the detail keeps its line; another master row: its first line.
    std::vector<QVariant> range = d->MasterRangeValues();
    bool same = range.size() == d->lastRange_.size();
    for (size_t i = 0; same && i < range.size(); ++i)
      same = range[i].isNull() == d->lastRange_[i].isNull() && DataSetValues::Compare(range[i], d->lastRange_[i]) == 0;
    d->lastRange_ = range;
    d->MarkDirty();
    if (!same) {
      // With no record to look for, FinishView takes the row number set in the next line.
      d->cursorRecord_ = nullptr;
      d->cursor_ = 0;
    }
    d->EnsureView();
    d->bof_ = true;
    d->eof_ = d->view_.empty();
    d->RecalcAggregates(true);
    d->EmitChanged();
    d->UpdateDetailsRange();
  }
}

// Tells all views of the store about a change. This one is rebuilt at once, since its caller needs
// the new cursor position; the others are marked and rebuild when they are read.
void TClientDataSet::NotifyStoreChanged(bool structural, TRecord* changed) {
  // Walks over a copy, because a handler of these signals may create or destroy a view.
  for (TClientDataSet* v : std::vector<TClientDataSet*>(store_->views)) {
    if (!v->Active()) continue;
    // With a filter or an order, even a change of value can hide or move the row, so it counts as
    // a change of shape. Otherwise a signal for that single row is enough.
    const bool reshape = structural || v->filtered_ || !v->index_.empty();
    if (v == this) {
      if (reshape) {
        RebuildView();
        EmitChanged();
      } else {
        for (auto& a : aggregates_) a->dirty_ = true;
        auto it = std::find(view_.begin(), view_.end(), changed);
        if (it != view_.end()) EmitRecord(int(it - view_.begin()));
        else EmitChanged();
      }
    } else {
      v->MarkDirty();
      v->EmitChanged();
    }
    v->RecalcAggregates(true);
  }
  // The master's aggregates do not see detail rows, but a detail change is a master change.
  if (master_) master_->RecalcAggregates(true);
}

void TClientDataSet::EmitChanged() {
  // While controls are disabled, any number of changes leaves one pending reset, which
  // EnableControls delivers.
  if (disableCount_ > 0) { pendingReset_ = true; return; }
  emit DataSetChanged();
}

void TClientDataSet::EmitRecord(int row) {
  if (disableCount_ > 0) { pendingReset_ = true; return; }
  emit RecordChanged(row);
}

void TClientDataSet::DisableControls() { ++disableCount_; }

void TClientDataSet::EnableControls() {
  // Calls nest: after two DisableControls, the first EnableControls stays silent and the second
  // sends the pending signals. Surplus calls do not take the count below zero.
  if (disableCount_ > 0 && --disableCount_ == 0 && pendingReset_) {
    pendingReset_ = false;
    emit DataSetChanged();
    emit CursorMoved(cursor_);
  }
}

QVariant TClientDataSet::ValueAt(int row, int fieldIndex) const {
  EnsureView();
  if (row < 0 || row >= int(view_.size()) || fieldIndex < 0) return QVariant();
  // The cursor's row is shown from the buffer while it is edited. During an insert the cursor is
  // still on an older row, so the new values appear in its place; StoredValueAt gives that row's
  // own values.
  if (row == cursor_ && (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert))
    return fieldIndex < int(buffer_.size()) ? buffer_[size_t(fieldIndex)] : QVariant();
  return view_[size_t(row)]->values[size_t(fieldIndex)];
}

QVariant TClientDataSet::StoredValueAt(int row, int fieldIndex) const {
  if (state_ == TDataSetState::dsInsert) {
    EnsureView();
    if (row < 0 || row >= int(view_.size()) || fieldIndex < 0) return QVariant();
    return view_[size_t(row)]->values[size_t(fieldIndex)];
  }
  return ValueAt(row, fieldIndex);
}

TUpdateStatus TClientDataSet::UpdateStatusAt(int row) const {
  EnsureView();
  if (row < 0 || row >= int(view_.size())) return TUpdateStatus::usUnmodified;
  return view_[size_t(row)]->status;
}

// --- cursor ---------------------------------------------------------------------------------

int TClientDataSet::RecordCount() const {
  if (!Active()) return 0;
  EnsureView();
  return int(view_.size());
}

// Counts from 1, and gives 0 for an empty or closed dataset, where the cursor is -1.
int TClientDataSet::RecNo() const {
  if (!Active()) return 0;
  EnsureView();
  return cursor_ + 1;
}

// Brings the index into range, so -1 with rows present becomes the first row and stays -1 just for
// an empty view.
void TClientDataSet::SetCursor(int index, bool fireScroll) {
  EnsureView();
  if (index >= int(view_.size())) index = int(view_.size()) - 1;
  if (index < 0 && !view_.empty()) index = 0;
  TRecord* before = cursorRecord_;
  if (fireScroll) Fire(BeforeScroll);
  cursor_ = index;
  cursorRecord_ = index >= 0 ? view_[size_t(index)] : nullptr;
  if (disableCount_ == 0) emit CursorMoved(cursor_);
  else pendingReset_ = true;
  // Without scroll events the details are updated even on the same record, because callers use
  // that form after reloads and filter changes, when the rows around the cursor may be new.
  if (before != cursorRecord_ || !fireScroll) UpdateDetailsRange();
  if (fireScroll) DoScrolled();
}

void TClientDataSet::DoScrolled() {
  if (inScroll_ || !AfterScroll) return;
  inScroll_ = true;  // a handler that moves the cursor does not re-enter itself
  try { AfterScroll(*this); } catch (...) { inScroll_ = false; throw; }
  inScroll_ = false;
}

void TClientDataSet::SetRecNo(int recNo) {
  CheckActive();
  // May post a pending edit, which can move or hide rows, so the view is brought up to date after
  // it and the limits are read last.
  CheckBrowseMode();
  EnsureView();
  if (view_.empty()) return;
  SetCursor(qBound(1, recNo, int(view_.size())) - 1, true);
  bof_ = eof_ = false;
}

void TClientDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  EnsureView();
  SetCursor(view_.empty() ? -1 : 0, true);
  bof_ = true;
  eof_ = view_.empty();
}

void TClientDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  EnsureView();
  SetCursor(int(view_.size()) - 1, true);
  eof_ = true;
  bof_ = view_.empty();
}

void TClientDataSet::Next() { MoveBy(1); }
void TClientDataSet::Prior() { MoveBy(-1); }

// With 3 rows and the cursor on 1, moving by 5 ends on 2, sets eof_ and returns false. Landing
// exactly on the last row does not set eof_, so a loop that tests Eof after Next still processes
// that row.
bool TClientDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  EnsureView();
  const int n = int(view_.size());
  if (n == 0) { bof_ = eof_ = true; return false; }
  int target = cursor_ + distance;
  bool full = true;
  bof_ = eof_ = false;
  if (target >= n) { target = n - 1; full = false; eof_ = true; }
  if (target < 0) { target = 0; full = false; bof_ = true; }
  if (target != cursor_) SetCursor(target, true);
  return full && distance != 0;
}

// A bookmark is a bare record pointer, null when there is no current row, and it does not keep the
// record alive.
TBookmark TClientDataSet::GetBookmark() const {
  TBookmark b;
  b.record = CurrentRecord();
  return b;
}

bool TClientDataSet::BookmarkValid(const TBookmark& bookmark) const {
  if (bookmark.IsNull() || !Active()) return false;
  EnsureView();
  // The pointer is compared but not followed, so a bookmark of a freed row can still be tested. A
  // row hidden by the filter or outside the master's range counts as not valid.
  return std::find(view_.begin(), view_.end(), bookmark.record) != view_.end();
}

void TClientDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  CheckBrowseMode();
  EnsureView();
  auto it = std::find(view_.begin(), view_.end(), bookmark.record);
  if (bookmark.IsNull() || it == view_.end())
    throw EDatabaseError(QStringLiteral("%1: registro no encontrado.").arg(objectName()));
  SetCursor(int(it - view_.begin()), true);
  bof_ = eof_ = false;
}

// Searches the visible rows in view order and returns the position of the first match, or -1. It
// does not move the cursor. The caller has to supply a value for each field.
int TClientDataSet::FindRow(const std::vector<int>& fields, const QVariantList& values, TLocateOptions opts) const {
  EnsureView();
  const bool ci = opts.testFlag(TLocateOption::loCaseInsensitive);
  const bool partial = opts.testFlag(TLocateOption::loPartialKey);
  std::vector<QVariant> wanted(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldDef& d = store_->defs[size_t(fields[i])];
    QVariant v = values[int(i)];
    // The wanted value takes the column's type once, before the loop. If it cannot be converted,
    // such as "abc" for a number, no row can match and the search ends here.
    if (!partial && !v.isNull() && d.type != TFieldType::ftString) {
      try { v = DataSetValues::ConvertTo(d.type, v, d.name); } catch (const EDatabaseError&) { return -1; }
    }
    wanted[i] = v;
  }
  for (size_t r = 0; r < view_.size(); ++r) {
    const auto& vals = view_[r]->values;
    bool match = true;
    for (size_t i = 0; match && i < fields.size(); ++i) {
      const QVariant have = vals[size_t(fields[i])];
      // A partial key compares the beginning of the text, so "MAR" finds "MARTA". This applies to
      // values wanted as text; others are compared whole even with the option set.
      if (partial && wanted[i].typeId() == QMetaType::QString && !have.isNull())
        match = DataSetValues::ToText(have).startsWith(wanted[i].toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
      else
        match = DataSetValues::Compare(have, wanted[i], ci) == 0;
    }
    if (match) return int(r);
  }
  return -1;
}

namespace {
QVariantList AsList(const QVariant& values) {
  if (values.typeId() == QMetaType::QVariantList) return values.toList();
  if (values.typeId() == QMetaType::QStringList) {
    QVariantList l;
    for (const QString& s : values.toStringList()) l << s;
    return l;
  }
  return QVariantList{values};
}
}  // namespace

// Posts or cancels a pending edit before searching. When nothing is found the cursor, bof_ and
// eof_ stay as they were.
bool TClientDataSet::Locate(const QString& keyFields, const QVariant& values, TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<int> idx = ResolveFields(keyFields);
  QVariantList list = AsList(values);
  if (int(idx.size()) != list.size())
    throw EDatabaseError(QStringLiteral("Locate: %1 campos y %2 valores.").arg(idx.size()).arg(list.size()));
  int row = FindRow(idx, list, options);
  if (row < 0) return false;
  SetCursor(row, true);
  bof_ = eof_ = false;
  return true;
}

// Reads from another row without moving the cursor or ending an edit, which is why CalcRecord can
// use it. It sees just the rows this dataset's filter lets through, and stored values rather than
// the edit buffer.
QVariant TClientDataSet::Lookup(const QString& keyFields, const QVariant& values, const QString& resultField) {
  CheckActive();
  std::vector<int> idx = ResolveFields(keyFields);
  int result = FieldByName(resultField)->index_;
  QVariantList list = AsList(values);
  if (int(idx.size()) != list.size()) return QVariant();
  int row = FindRow(idx, list, {});
  return row < 0 ? QVariant() : view_[size_t(row)]->values[size_t(result)];
}

// --- editing --------------------------------------------------------------------------------

void TClientDataSet::EnterEditState(TDataSetState s) {
  state_ = s;
  if (disableCount_ == 0) emit StateChanged();
}

// Called before the cursor moves or the view changes. A touched edit is posted, and if that throws
// the move does not happen; an untouched one is cancelled, so a new row left blank leaves nothing
// behind.
void TClientDataSet::CheckBrowseMode() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    if (modified_) Post();
    else Cancel();
  }
}

void TClientDataSet::Edit() {
  CheckActive();
  CheckNotSaving();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert || inEdit_) return;
  // An empty dataset has no row to edit, so typing into it starts a new one.
  if (IsEmpty()) { Append(); return; }
  inEdit_ = true;
  try {
    Fire(BeforeEdit);
    // The master goes into edit before its detail. If it refuses by throwing, the detail stays in
    // browse state and inEdit_ is lowered again.
    if (master_ && master_->state_ == TDataSetState::dsBrowse && !master_->IsEmpty()) master_->Edit();
  } catch (...) { inEdit_ = false; throw; }
  inEdit_ = false;
  // Taken after the handlers, which may have changed the current row. From here on edits touch the
  // copy, and the stored row keeps its values until Post.
  editRecord_ = CurrentRecord();
  buffer_ = editRecord_->values.Values();
  modified_ = false;
  EnterEditState(TDataSetState::dsEdit);
  Fire(AfterEdit);
}

void TClientDataSet::Append() {
  CheckActive();
  CheckNotSaving();
  CheckBrowseMode();
  if (inEdit_) return;
  inEdit_ = true;
  try {
    Fire(BeforeInsert);
    if (master_ && master_->state_ == TDataSetState::dsBrowse && !master_->IsEmpty()) master_->Edit();
  } catch (...) { inEdit_ = false; throw; }
  inEdit_ = false;
  // A detail row needs a master row to take its link values from, so without one the insert stops
  // before the state changes.
  if (master_ && MasterRangeValues().empty())
    throw EDatabaseError(QStringLiteral("%1: el documento no tiene registro activo.").arg(objectName()));
  buffer_.assign(store_->defs.size(), QVariant());
  std::vector<QVariant> range = MasterRangeValues();
  // The new row gets the master's key in its link fields, so it falls within the master's range
  // when it is posted.
  for (size_t i = 0; i < range.size() && i < detailFields_.size(); ++i) buffer_[size_t(detailFields_[i])] = range[i];
  editRecord_ = nullptr;
  insertAppend_ = true;
  EnterEditState(TDataSetState::dsInsert);
  // The active values now come from the new buffer, so nested details leave the previous row's
  // lines and show those of the new one.
  UpdateDetailsRange();
  if (OnNewRecord) OnNewRecord(*this);
  // Defaults set by OnNewRecord do not count as a change. If the user leaves the row without
  // touching it, CheckBrowseMode cancels it instead of saving it.
  modified_ = false;
  CalcRecord(buffer_);
  EmitChanged();
  Fire(AfterInsert);
  DoScrolled();
}

// Differs from Append just in where Post puts the row: before the cursor's record in the store
// instead of at the end.
void TClientDataSet::Insert() {
  Append();
  insertAppend_ = false;
}

// Each owner has at most one handler: a new one replaces it and an empty one removes it. The owner
// pointer serves as a key and is not followed.
void TClientDataSet::SetUpdateRecordHandler(const void* owner, std::function<void()> handler) {
  auto& v = updateRecordHandlers_;
  v.erase(std::remove_if(v.begin(), v.end(), [owner](const auto& p) { return p.first == owner; }), v.end());
  if (handler) v.emplace_back(owner, std::move(handler));
}

void TClientDataSet::UpdateRecord() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  const auto handlers = updateRecordHandlers_;  // a handler may unregister another
  for (const auto& h : handlers) h.second();
}

// Moves the buffer into the store and returns to browse state. An exception in the checks or in
// BeforePost leaves the dataset in edit with the buffer intact, so the user can correct it and
// post again.
void TClientDataSet::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (inPost_) return;
  // First of all, so that values the handlers still write are covered by the required check below.
  UpdateRecord();
  // Runs before BeforePost, so a required value has to be set earlier than in that event.
  // Read-only fields are exempt because the user could not fill them.
  for (const auto& f : fields_) {
    if (f->kind_ == TFieldKind::fkData && f->required_ && !f->readOnly_ && buffer_[size_t(f->index_)].isNull())
      throw EDatabaseError(QStringLiteral("El campo '%1' debe tener un valor.").arg(f->DisplayLabel()));
  }
  inPost_ = true;
  try { Fire(BeforePost); } catch (...) { inPost_ = false; throw; }
  inPost_ = false;
  TRecord* rec = nullptr;
  bool structural = false;
  if (state_ == TDataSetState::dsInsert) {
    auto up = std::make_unique<TRecord>();
    up->values = TFilaCompacta(buffer_);
    up->status = TUpdateStatus::usInserted;
    rec = up.get();
    auto& rows = store_->rows;
    auto at = rows.end();
    // If the cursor's record is not found, the search ends at rows.end() and the new row is
    // appended.
    if (!insertAppend_ && cursorRecord_) {
      at = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == cursorRecord_; });
    }
    rows.insert(at, std::move(up));
    structural = true;
  } else {
    rec = editRecord_;
    if (modified_) {
      // The original is saved at the first change alone. Changing 10 to 12 and then to 15 keeps 10
      // as original, and a row still marked inserted stays so and needs no original.
      if (rec->status == TUpdateStatus::usUnmodified) {
        rec->original = rec->values;
        rec->status = TUpdateStatus::usModified;
      }
      rec->values = TFilaCompacta(buffer_, &rec->values);
    }
  }
  buffer_.clear();
  editRecord_ = nullptr;
  const bool changed = modified_ || structural;
  modified_ = false;
  EnterEditState(TDataSetState::dsBrowse);
  // Set before the view is rebuilt, so FinishView finds the posted row wherever the order has put
  // it.
  cursorRecord_ = rec;
  if (changed) {
    CalcStored(*rec);
    // Without filter, order or master the new row is sure to be the last one shown, provided that
    // the view was up to date; otherwise the full rebuild decides its place.
    if (structural && !filtered_ && index_.empty() && !master_ && insertAppend_ && !viewDirty_) {
      view_.push_back(rec);  // plain append: no need to rebuild the view
      cursor_ = int(view_.size()) - 1;
      for (auto& a : aggregates_) a->dirty_ = true;
      EmitChanged();
      for (TClientDataSet* v : store_->views)
        if (v != this && v->Active()) { v->MarkDirty(); v->EmitChanged(); v->RecalcAggregates(true); }
      RecalcAggregates(true);
      if (master_) master_->RecalcAggregates(true);
    } else {
      NotifyStoreChanged(structural, rec);
    }
  } else {
    // An edit without changes leaves the row's status alone and just has the controls show the
    // stored values again.
    EmitChanged();
  }
  UpdateDetailsRange();
  Fire(AfterPost);
}

// Dropping the buffer is enough, since the stored row was not touched. After an insert the active
// row changes back to the earlier one, so AfterScroll is announced as well.
void TClientDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Fire(BeforeCancel);
  const bool wasInsert = state_ == TDataSetState::dsInsert;
  buffer_.clear();
  editRecord_ = nullptr;
  modified_ = false;
  EnterEditState(TDataSetState::dsBrowse);
  EmitChanged();
  UpdateDetailsRange();
  Fire(AfterCancel);
  if (wasInsert) DoScrolled();
}

// Deletes the rows linked to a master row that is being deleted, going down to their own details
// first while the key values can still be read.
void TClientDataSet::DetailDeleteLinked(const std::vector<QVariant>& masterValues) {
  const bool cascade = Root()->cascadeDeletes_;
  auto& rows = store_->rows;
  for (size_t i = 0; i < rows.size();) {
    TRecord* r = rows[i].get();
    // Empty master values match nothing; without this test the loop below would have nothing to
    // compare and each row would count as linked.
    bool match = r->status != TUpdateStatus::usDeleted && !masterValues.empty();
    for (size_t k = 0; match && k < detailFields_.size() && k < masterValues.size(); ++k)
      match = !masterValues[k].isNull() && DataSetValues::Compare(r->values[size_t(detailFields_[k])], masterValues[k]) == 0;
    if (!match) { ++i; continue; }
    for (TClientDataSet* d : details_) {
      if (d->clone_) continue;
      std::vector<QVariant> mv;
      for (int idx : d->masterFields_) mv.push_back(r->values[size_t(idx)]);
      d->DetailDeleteLinked(mv);
    }
    // A row the change log has as inserted is unknown to the server, so it simply disappears. The
    // index stays, because the next row has moved into its place.
    if (r->status == TUpdateStatus::usInserted) {
      rows.erase(rows.begin() + long(i));
      continue;
    }
    // A row already modified has its original, which must not be overwritten with the changed
    // values.
    if (r->status == TUpdateStatus::usUnmodified) r->original = r->values;
    r->status = TUpdateStatus::usDeleted;
    r->cascaded = cascade;
    ++i;
  }
  for (TClientDataSet* v : store_->views)
    if (v->Active()) { v->cursorRecord_ = nullptr; v->MarkDirty(); v->EmitChanged(); }
}

void TClientDataSet::Delete() {
  CheckActive();
  CheckNotSaving();
  // A row being inserted is not in the store yet, so cancelling it is the whole deletion.
  if (state_ == TDataSetState::dsInsert) { Cancel(); return; }
  if (state_ == TDataSetState::dsEdit) Cancel();
  if (IsEmpty()) throw EDatabaseError(QStringLiteral("%1: no hay ningún registro que eliminar.").arg(objectName()));
  Fire(BeforeDelete);
  if (master_ && master_->state_ == TDataSetState::dsBrowse && !master_->IsEmpty()) master_->Edit();
  TRecord* rec = CurrentRecord();
  // The details go first, while the record still exists to supply the key values.
  for (TClientDataSet* d : details_) {
    if (d->clone_) continue;
    std::vector<QVariant> mv;
    for (int idx : d->masterFields_) mv.push_back(rec->values[size_t(idx)]);
    d->DetailDeleteLinked(mv);
  }
  const int at = cursor_;
  // With the record forgotten, the rebuild falls back on the row number: deleting row 2 of 5
  // leaves the cursor on what was row 3, and deleting the last row moves it to the one before.
  cursorRecord_ = nullptr;
  // An inserted row is freed outright; one that came from the server is kept as deleted with its
  // original values, for saving or for CancelUpdates.
  if (rec->status == TUpdateStatus::usInserted) {
    auto& rows = store_->rows;
    rows.erase(std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == rec; }));
  } else {
    if (rec->status == TUpdateStatus::usUnmodified) rec->original = rec->values;
    rec->status = TUpdateStatus::usDeleted;
  }
  cursor_ = at;
  // The record may have just been freed, so the other cursors must let go of it before they are
  // notified.
  for (TClientDataSet* v : store_->views)
    if (v != this && v->cursorRecord_ == rec) v->cursorRecord_ = nullptr;
  NotifyStoreChanged(true, nullptr);
  SetCursor(cursor_, false);
  bof_ = cursor_ <= 0;
  eof_ = cursor_ >= int(view_.size()) - 1;
  Fire(AfterDelete);
  DoScrolled();
}

// Runs after a field's value changed: calculated fields first, then the signal, so that controls
// redraw with the new results.
void TClientDataSet::FieldChanged(TField& field) {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) CalcRecord(buffer_);
  // Announced even for the first row of an empty dataset (cursor -1): bound controls show the
  // buffer, which has no view row yet.
  EmitRecord(cursor_);
  // One link field is enough, since the call serves all details together. They move at once to the
  // rows of the new key, before the master is posted.
  for (TClientDataSet* d : details_)
    if (std::find(d->masterFields_.begin(), d->masterFields_.end(), field.index_) != d->masterFields_.end()) {
      UpdateDetailsRange();
      break;
    }
}

// --- change log -----------------------------------------------------------------------------

void TClientDataSet::CollectTree(std::vector<TClientDataSet*>& out) {
  // Masters come before their details. Clones are left out because they share the store of another
  // dataset, and its rows would be handled twice.
  out.push_back(this);
  for (TClientDataSet* d : details_)
    if (!d->clone_) d->CollectTree(out);
}

TClientDataSet* TClientDataSet::Root() {
  TClientDataSet* r = this;
  while (r->master_) r = r->master_;
  return r;
}

int TClientDataSet::ChangeCount() const {
  int n = store_->ChangeCount();
  for (TClientDataSet* d : details_)
    if (!d->clone_) n += d->ChangeCount();
  return n;
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (state_ == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  TRecord* r = CurrentRecord();
  return r ? r->status : TUpdateStatus::usUnmodified;
}

// Takes the whole tree back to the original values: inserted rows go, modified and deleted ones
// return, and calculated fields are worked out again.
void TClientDataSet::CancelUpdates() {
  CheckNotSaving();
  std::vector<TClientDataSet*> tree;
  CollectTree(tree);
  for (TClientDataSet* ds : tree) {
    // Open edits end first, because their edit record could be among the rows erased below.
    for (TClientDataSet* v : ds->store_->views) if (v->Active()) v->Cancel();
    auto& rows = ds->store_->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r->status == TUpdateStatus::usInserted; }), rows.end());
    for (auto& r : rows) {
      if (r->status == TUpdateStatus::usModified || r->status == TUpdateStatus::usDeleted) {
        r->values = TFilaCompacta(*r->original);
        r->original.clear();
        r->status = TUpdateStatus::usUnmodified;
        r->cascaded = false;
        ds->CalcStored(*r);
      }
    }
    for (TClientDataSet* v : ds->store_->views) if (v->Active()) { v->cursorRecord_ = nullptr; v->MarkDirty(); }
  }
  // A second pass, since placing a master's cursor rebuilds its details, which must already have
  // their rows restored.
  for (TClientDataSet* ds : tree)
    for (TClientDataSet* v : ds->store_->views)
      if (v->Active()) { v->SetCursor(v->cursor_, false); v->EmitChanged(); v->RecalcAggregates(true); }
}

// Undoes the saved changes of the current row alone; its details keep theirs. A deleted row cannot
// be current, so it returns through CancelUpdates.
void TClientDataSet::RevertRecord() {
  CheckActive();
  CheckNotSaving();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Cancel();
  TRecord* r = CurrentRecord();
  if (!r) return;
  if (r->status == TUpdateStatus::usInserted) {
    cursorRecord_ = nullptr;
    auto& rows = store_->rows;
    rows.erase(std::find_if(rows.begin(), rows.end(), [&](const auto& x) { return x.get() == r; }));
    for (TClientDataSet* v : store_->views) if (v->cursorRecord_ == r) v->cursorRecord_ = nullptr;
    NotifyStoreChanged(true, nullptr);
    SetCursor(cursor_, false);
    return;
  }
  if (r->status == TUpdateStatus::usModified) {
    r->values = TFilaCompacta(*r->original);
    r->original.clear();
    r->status = TUpdateStatus::usUnmodified;
    CalcStored(*r);
    NotifyStoreChanged(false, r);
  }
}

// Makes the present values the new starting point: deleted rows are freed and the others lose
// their original. After this CancelUpdates has nothing to go back to.
void TClientDataSet::MergeChangeLog() {
  std::vector<TClientDataSet*> tree;
  CollectTree(tree);
  for (TClientDataSet* ds : tree) {
    auto& rows = ds->store_->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r->status == TUpdateStatus::usDeleted; }), rows.end());
    for (auto& r : rows) {
      r->status = TUpdateStatus::usUnmodified;
      r->original.clear();
    }
    for (TClientDataSet* v : ds->store_->views) if (v->Active()) { v->MarkDirty(); v->EmitChanged(); }
  }
}

// --- clones, filter, index ------------------------------------------------------------------

void TClientDataSet::CloneCursor(TClientDataSet* source, bool reset, bool keepSettings) {
  // The clone shares the source's store, so both see the same rows and edits, while cursor, filter
  // and order are its own. The source must be open, as its definitions and rows are used right
  // away.
  if (!source || source == this) throw EDatabaseError(QStringLiteral("CloneCursor: origen no válido."));
  source->CheckActive();
  if (Active()) Close();
  if (master_) {
    auto& d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
    master_ = nullptr;
  }
  BindStore(source->store_);
  clone_ = true;
  fields_.clear();
  BuildFields();
  // Pairing by position works because both field lists were built from the same definitions.
  for (size_t i = 0; i < fields_.size() && i < source->fields_.size(); ++i) {
    TField& f = *fields_[i];
    const TField& s = *source->fields_[i];
    f.displayLabel_ = s.displayLabel_;
    f.displayFormat_ = s.displayFormat_;
    f.visible_ = s.visible_;
    f.readOnly_ = s.readOnly_;
    f.required_ = s.required_;
    f.isKey_ = s.isKey_;
  }
  // With reset the clone starts without filter and order; with keepSettings alone it keeps its
  // own; otherwise it copies the source's texts. The OnFilterRecord handler is not copied.
  if (reset) {
    filterText_.clear();
    filtered_ = false;
    indexText_.clear();
  } else if (!keepSettings) {
    filterText_ = source->filterText_;
    filtered_ = source->filtered_;
    filterCaseInsensitive_ = source->filterCaseInsensitive_;
    indexText_ = source->indexText_;
  }
  // A second cursor over nested rows sees the same master's rows.
  if (source->master_) {
    master_ = source->master_;
    masterFields_ = source->masterFields_;
    detailFields_ = source->detailFields_;
    masterFieldsText_ = source->masterFieldsText_;
    detailFieldsText_ = source->detailFieldsText_;
    master_->details_.push_back(this);
  }
  state_ = TDataSetState::dsBrowse;
  PrepareFilter();
  ParseIndex();
  // The clone starts on the source's record if its own filter shows it, and otherwise on the first
  // row, through the search in FinishView.
  cursorRecord_ = source->CurrentRecord();
  cursor_ = 0;
  viewDirty_ = true;
  EnsureView();
  bof_ = cursor_ <= 0;
  eof_ = view_.empty();
  EmitChanged();
  if (disableCount_ == 0) emit CursorMoved(cursor_);
}

// Field names are turned into positions once, so evaluating a row needs no search by name. Without
// a filter text filter_ stays null and just the handler decides.
void TClientDataSet::PrepareFilter() {
  filter_.reset();
  if (!filtered_ || filterText_.trimmed().isEmpty() || store_->defs.empty()) return;
  filter_ = std::make_unique<TFilterExpression>(
      filterText_,
      [this](const QString& name) {
        TFilterExpression::FieldRef ref;
        int idx = store_->IndexOf(name);
        if (idx >= 0) { ref.index = idx; ref.type = store_->defs[size_t(idx)].type; }
        return ref;
      },
      filterCaseInsensitive_);
}

void TClientDataSet::SetFilter(const QString& filter) {
  if (filter == filterText_) return;
  const QString old = filterText_;
  filterText_ = filter;
  if (Active() && filtered_) {
    // A text that cannot be parsed leaves the previous filter working, and the error goes on to
    // the caller. While filtering is off the text is just stored and gets parsed when it is
    // switched on.
    try { PrepareFilter(); } catch (...) { filterText_ = old; PrepareFilter(); throw; }
    CheckBrowseMode();
    MarkFilterDirty();
    RecalcAggregates(true);
    EmitChanged();
    SetCursor(cursor_, false);
  }
}

void TClientDataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  if (Active()) {
    // If the stored text turns out to be wrong, filtering goes back to off, so the view goes on
    // showing its rows unfiltered.
    try { PrepareFilter(); } catch (...) { filtered_ = false; filter_.reset(); throw; }
    CheckBrowseMode();
    MarkFilterDirty();
    RecalcAggregates(true);
    EmitChanged();
    SetCursor(cursor_, false);
  }
}

void TClientDataSet::SetFilterCaseInsensitive(bool on) {
  filterCaseInsensitive_ = on;
  if (Active() && filtered_) { PrepareFilter(); MarkDirty(); EmitChanged(); }
}

// Turns "NOMBRE;FECHA DESC" into two keys, the second descending. A second word other than DESC is
// taken as ascending, and an unknown field throws.
void TClientDataSet::ParseIndex() {
  index_.clear();
  if (store_->defs.empty()) return;
  for (const QString& part : SplitNames(indexText_)) {
    QStringList w = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int idx = store_->IndexOf(w.value(0));
    if (idx < 0) throw EDatabaseError(QStringLiteral("%1: campo '%2' no encontrado.").arg(objectName(), w.value(0)));
    index_.push_back({idx, w.size() > 1 && w[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0});
  }
}

void TClientDataSet::SetIndexFieldNames(const QString& fields) {
  const QString old = indexText_;
  indexText_ = fields;
  if (Active()) {
    // On an unknown field the previous order is restored before the error goes on, so the view is
    // not left half sorted.
    try { ParseIndex(); } catch (...) { indexText_ = old; ParseIndex(); throw; }
    CheckBrowseMode();
    MarkDirty();
    EnsureView();
    EmitChanged();
    SetCursor(cursor_, false);
  }
}

// --- nested details -------------------------------------------------------------------------

void TClientDataSet::SetMasterSource(TClientDataSet* master, const QString& masterFields, const QString& detailFields) {
  if (master_) {
    auto& d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
  }
  master_ = master;
  masterFieldsText_ = masterFields;
  detailFieldsText_ = detailFields;
  masterFields_.clear();
  detailFields_.clear();
  // A null master just unlinks: the dataset is no longer ranged and shows all its rows again.
  if (!master) { MarkDirty(); return; }
  // Climbs from the new master to the top. Meeting this dataset there means a loop, in which the
  // calls that pass from master to detail would not end.
  for (TClientDataSet* m = master; m; m = m->master_)
    if (m == this) throw EDatabaseError(QStringLiteral("Relación maestro-detalle circular."));
  if (SplitNames(masterFields).size() != SplitNames(detailFields).size())
    throw EDatabaseError(QStringLiteral("Los campos de enlace del maestro y del detalle no coinciden."));
  master->details_.push_back(this);
  // Names can be resolved just on an open side, since a closed one may have no fields yet;
  // ResolveLinks fills in the rest when it opens.
  if (master->Active()) masterFields_ = master->ResolveFields(masterFields);
  if (Active()) detailFields_ = ResolveFields(detailFields);
  if (master->Active() && !Active() && !clone_) Open();
  MarkDirty();
}

// Runs after fields were built and covers both directions: the links to this dataset's master and
// those of its details. A side without fields is skipped and resolved when it opens in turn.
void TClientDataSet::ResolveLinks() {
  if (master_ && !fields_.empty()) {
    detailFields_ = ResolveFields(detailFieldsText_);
    if (!master_->fields_.empty()) masterFields_ = master_->ResolveFields(masterFieldsText_);
  }
  for (TClientDataSet* d : details_)
    if (!d->fields_.empty() || d->clone_) d->masterFields_ = ResolveFields(d->masterFieldsText_);
}

// --- aggregates -----------------------------------------------------------------------------

TAggregate& TClientDataSet::AddAggregate(const QString& name, const QString& expression) {
  // Accepts one function over one field, such as "SUM(TOTAL)" or "count( * )"; an expression like
  // "SUM(A*B)" does not match and throws.
  static const QRegularExpression re(QStringLiteral("^\\s*(SUM|COUNT|MIN|MAX)\\s*\\(\\s*([A-Za-z0-9_$]+|\\*)\\s*\\)\\s*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  auto m = re.match(expression);
  if (!m.hasMatch()) throw EDatabaseError(QStringLiteral("Agregado '%1' no válido: %2").arg(name, expression));
  auto a = std::make_unique<TAggregate>();
  a->dataSet_ = this;
  a->name_ = name;
  a->expression_ = expression;
  const QString f = m.captured(1).toUpper();
  a->func_ = f == QLatin1String("SUM") ? TAggregate::Sum : f == QLatin1String("COUNT") ? TAggregate::Count
           : f == QLatin1String("MIN") ? TAggregate::Min : TAggregate::Max;
  // The star is kept as an empty field name, which COUNT reads as counting rows; the other
  // functions need a field and throw without one.
  a->fieldName_ = m.captured(2) == QLatin1String("*") ? QString() : m.captured(2);
  if (a->fieldName_.isEmpty() && a->func_ != TAggregate::Count)
    throw EDatabaseError(QStringLiteral("Agregado '%1' no válido: %2").arg(name, expression));
  aggregates_.push_back(std::move(a));
  // The reference stays valid when more aggregates are added, because the vector holds pointers
  // and the object itself does not move.
  return *aggregates_.back();
}

TAggregate* TClientDataSet::FindAggregate(const QString& name) {
  for (auto& a : aggregates_)
    if (a->name_.compare(name, Qt::CaseInsensitive) == 0) return a.get();
  return nullptr;
}

TAggregate& TClientDataSet::AggregateByName(const QString& name) {
  if (TAggregate* a = FindAggregate(name)) return *a;
  throw EDatabaseError(QStringLiteral("%1: agregado '%2' no encontrado.").arg(objectName(), name));
}

// Works over the visible rows and their stored values, so an open edit counts after Post. With
// fire set it computes the dirty ones and reports changes; without it, it computes all of them
// silently.
void TClientDataSet::RecalcAggregates(bool fire) {
  if (aggregates_.empty()) return;
  if (fire) {  // only worth computing now when someone listens
    bool listening = false;
    for (auto& a : aggregates_) listening |= bool(a->OnChange);
    // Without a listener the work is put off and the values stay marked as out of date.
    if (!listening) { for (auto& a : aggregates_) a->dirty_ = true; return; }
  }
  if (Active()) EnsureView();
  for (auto& up : aggregates_) {
    TAggregate& a = *up;
    if (!a.dirty_ && fire) continue;
    QVariant old = a.value_;
    QVariant result;
    if (!Active()) {
      result = QVariant();
    } else {
      int idx = a.fieldName_.isEmpty() ? -1 : store_->IndexOf(a.fieldName_);
      // A field that the current definitions lack gives null instead of an error, since the query
      // may have changed after the aggregate was defined.
      if (!a.fieldName_.isEmpty() && idx < 0) {
        a.dirty_ = false;
        a.value_ = QVariant();
        continue;
      }
      a.fieldIndex_ = idx;
      const TFieldType type = idx >= 0 ? store_->defs[size_t(idx)].type : TFieldType::ftInteger;
      if (a.func_ == TAggregate::Count) {
        int n = 0;
        // COUNT(*) counts each visible row, COUNT(FIELD) just those with a value: 10, null and 5
        // give 3 and 2.
        for (TRecord* r : view_) n += idx < 0 || !r->values.IsNull(size_t(idx));
        result = n;
      } else if (a.func_ == TAggregate::Sum) {
        // Stays false when there is no value to add, and the result is then null and not zero, as
        // in SQL. Amounts of 10, null and 5 add up to 15.
        bool any = false;
        if (type == TFieldType::ftMoney) {
          Money s;
          for (TRecord* r : view_) { const QVariant v = r->values[size_t(idx)]; if (!v.isNull()) { s += v.value<Money>(); any = true; } }
          if (any) result = QVariant::fromValue(s);
        } else if (type == TFieldType::ftFloat) {
          double s = 0;
          for (TRecord* r : view_) { const QVariant v = r->values[size_t(idx)]; if (!v.isNull()) { s += v.toDouble(); any = true; } }
          if (any) result = s;
        } else {
          qint64 s = 0;
          for (TRecord* r : view_) { const QVariant v = r->values[size_t(idx)]; if (!v.isNull()) { s += v.toLongLong(); any = true; } }
          if (any) result = qlonglong(s);
        }
      } else {
        for (TRecord* r : view_) {
          const QVariant v = r->values[size_t(idx)];
          if (v.isNull()) continue;
          // The first value found becomes the result, and later ones replace it just when strictly
          // better: for MIN over 5, 3, 8 it goes 5, then 3, and stays.
          int c = result.isNull() ? 0 : DataSetValues::Compare(v, result);
          if (result.isNull() || (a.func_ == TAggregate::Min ? c < 0 : c > 0)) result = v;
        }
      }
    }
    a.value_ = result;
    a.dirty_ = false;
    // Compared with the previous value so that OnChange runs for real changes alone. The new value
    // is already stored, so the handler can read it from the aggregate.
    const bool differs = old.isNull() != result.isNull() || DataSetValues::Compare(old, result) != 0;
    if (fire && differs && a.OnChange) a.OnChange(a);
  }
}
