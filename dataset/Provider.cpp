// The provider side of TClientDataSet: writes the change log of a document and its nested
// rows by key, with bound parameters, in one transaction.
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/ClientDataSet.h"
#include "dataset/DataStore.h"
#include "dataset/Transaccion.h"

QString MensajeServidor(const QSqlError& e) {
  const QString m = e.databaseText().trimmed();
  return m.isEmpty() ? e.text().trimmed() : m;
}

namespace {

// Names come from the query's own columns and the program's table constants; anything that
// is not a plain identifier is quoted so it can never change the statement.
QString Ident(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
  if (plain.match(name).hasMatch()) return name;
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QVariant BindValue(const QVariant& v) {
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().ToPlainString();
  return v;
}

bool Differs(const QVariant& a, const QVariant& b) {
  if (a.isNull() != b.isNull()) return true;
  return !a.isNull() && DataSetValues::Compare(a, b) != 0;
}

struct Writer {
  QSqlDatabase db;
  QHash<QString, QSqlQuery> prepared;

  QSqlQuery& Prepare(const QString& sql, const QString& table, TUpdateStatus kind) {
    auto it = prepared.find(sql);
    if (it != prepared.end()) return *it;
    QSqlQuery q(db);
    if (!q.prepare(sql)) throw EReconcileError(MensajeServidor(q.lastError()), table, kind, false);
    return *prepared.insert(sql, q);
  }

  void Run(QSqlQuery& q, const QVariantList& values, const QString& table, TUpdateStatus kind, bool mustTouch) {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, BindValue(values[i]));
    if (!q.exec()) throw EReconcileError(MensajeServidor(q.lastError()), table, kind, false);
    if (mustTouch && q.numRowsAffected() == 0)
      throw EReconcileError(
          QStringLiteral("El registro de %1 ha sido modificado o eliminado por otro usuario desde que se leyó; "
                         "vuelva a abrirlo para ver los datos actuales.").arg(table),
          table, kind, true);
  }
};

}  // namespace

struct TClientDataSet::Provider {
  static void Check(TDataStore& s, const QString& objectName) {
    if (s.updateTable.isEmpty())
      throw EReconcileError(QStringLiteral("%1: no se conoce la tabla que actualizar.").arg(objectName), QString(),
                            TUpdateStatus::usModified, false);
  }

  static std::vector<int> Keys(TDataStore& s, TUpdateStatus kind) {
    std::vector<int> keys;
    for (const QString& k : s.keyFields) {
      int idx = s.IndexOf(k);
      if (idx >= 0) keys.push_back(idx);
    }
    if (keys.empty())
      throw EReconcileError(QStringLiteral("La tabla %1 no tiene campos clave para actualizar.").arg(s.updateTable),
                            s.updateTable, kind, false);
    return keys;
  }

  static void WriteInsertsAndUpdates(TClientDataSet* ds, Writer& w) {
    TDataStore& s = *ds->store_;
    if (s.ChangeCount() == 0) return;
    Check(s, ds->objectName());
    const QString table = Ident(s.updateTable);
    for (auto& up : s.rows) {
      TRecord& r = *up;
      if (r.status == TUpdateStatus::usInserted) {
        QStringList cols, marks;
        QVariantList values;
        for (const auto& f : ds->fields_) {
          if (!f->InUpdate()) continue;
          const QVariant& v = r.values[size_t(f->Index())];
          if (v.isNull()) continue;  // the column's default applies
          cols << Ident(f->FieldName());
          marks << QStringLiteral("?");
          values << v;
        }
        if (cols.isEmpty()) continue;
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        w.Run(w.Prepare(sql, s.updateTable, r.status), values, s.updateTable, r.status, false);
      } else if (r.status == TUpdateStatus::usModified) {
        QStringList sets, where;
        QVariantList values, whereValues;
        for (const auto& f : ds->fields_) {
          if (!f->InUpdate()) continue;
          const size_t i = size_t(f->Index());
          if (!Differs(r.values[i], r.original[i])) continue;
          sets << Ident(f->FieldName()) + QStringLiteral(" = ?");
          values << r.values[i];
          // The changed columns must still hold what was read: else someone changed them.
          if (f->DataType() == TFieldType::ftBlob || f->DataType() == TFieldType::ftMemo || f->IsKey()) continue;
          if (r.original[i].isNull()) where << Ident(f->FieldName()) + QStringLiteral(" IS NULL");
          else { where << Ident(f->FieldName()) + QStringLiteral(" = ?"); whereValues << r.original[i]; }
        }
        if (sets.isEmpty()) continue;
        QStringList keyWhere;
        QVariantList keyValues;
        for (int k : Keys(s, r.status)) {
          keyWhere << Ident(s.defs[size_t(k)].name) + QStringLiteral(" = ?");
          keyValues << r.original[size_t(k)];
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), (keyWhere + where).join(QStringLiteral(" AND ")));
        w.Run(w.Prepare(sql, s.updateTable, r.status), values + keyValues + whereValues, s.updateTable, r.status, true);
      }
    }
  }

  static void WriteDeletes(TClientDataSet* ds, Writer& w) {
    TDataStore& s = *ds->store_;
    bool any = false;
    for (auto& up : s.rows) any |= up->status == TUpdateStatus::usDeleted && !up->cascaded;
    if (!any) return;
    Check(s, ds->objectName());
    const QString table = Ident(s.updateTable);
    std::vector<int> keys = Keys(s, TUpdateStatus::usDeleted);
    QStringList keyWhere;
    for (int k : keys) keyWhere << Ident(s.defs[size_t(k)].name) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, keyWhere.join(QStringLiteral(" AND ")));
    for (auto& up : s.rows) {
      TRecord& r = *up;
      if (r.status != TUpdateStatus::usDeleted || r.cascaded) continue;
      QVariantList keyValues;
      for (int k : keys) keyValues << r.original[size_t(k)];
      w.Run(w.Prepare(sql, s.updateTable, r.status), keyValues, s.updateTable, r.status, true);
    }
  }
};

int TClientDataSet::ApplyUpdates(int maxErrors) {
  Q_UNUSED(maxErrors);  // any error stops the apply: a document is written whole or not at all
  if (master_) return Root()->ApplyUpdates(maxErrors);
  CheckActive();
  std::vector<TClientDataSet*> tree;
  CollectTree(tree);
  for (TClientDataSet* ds : tree)
    for (TClientDataSet* v : std::vector<TClientDataSet*>(ds->store_->views))
      if (v->Active()) v->CheckBrowseMode();
  if (ChangeCount() == 0) return 0;

  // Inside an open scope the apply writes and leaves the commit, and the merge of the change
  // log, to the scope: a rollback leaves every row pending.
  const QString conexion = store_->connectionName;
  if (TTransaccion::Pendiente(conexion, this))
    throw EReconcileError(QStringLiteral("%1: los cambios ya se han escrito en esta transacción.").arg(objectName()),
                          store_->updateTable, TUpdateStatus::usModified, false);
  const bool unida = TTransaccion::Abierta(conexion) != nullptr;
  Writer w;
  w.db = QSqlDatabase::database(conexion, false);
  if (!w.db.isValid())
    throw EReconcileError(QStringLiteral("Conexión '%1' no encontrada.").arg(conexion), store_->updateTable,
                          TUpdateStatus::usModified, false);
  if (!w.db.isOpen() && !w.db.open())
    throw EReconcileError(MensajeServidor(w.db.lastError()), store_->updateTable, TUpdateStatus::usModified, false);
  if (!unida && !w.db.transaction())
    throw EReconcileError(MensajeServidor(w.db.lastError()), store_->updateTable, TUpdateStatus::usModified, false);
  try {
    for (TClientDataSet* ds : tree) Provider::WriteInsertsAndUpdates(ds, w);  // parents first
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) Provider::WriteDeletes(*it, w);  // children first
    w.prepared.clear();
    if (!unida && !w.db.commit())
      throw EReconcileError(MensajeServidor(w.db.lastError()), store_->updateTable, TUpdateStatus::usModified, false);
  } catch (...) {
    w.prepared.clear();
    if (unida) TTransaccion::MarcarFallida(conexion);  // half a document must not be committed
    else w.db.rollback();
    throw;
  }
  if (unida) {
    for (TClientDataSet* ds : tree) ds->store_->inTransaction = true;
    TTransaccion::AnotarPendiente(conexion, this);
  }
  else MergeChangeLog();
  return 0;
}
