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

// The text of a database exception for the user, without the engine's decoration
// ("exception 3 - NAME - text - At procedure ...", by the driver or one part a line); any
// other error as the server gave it.
// Code that tells exceptions apart reads their names from the QSqlError itself.
QString MensajeServidor(const QSqlError& e) {
  static const QRegularExpression excepcion(
      QStringLiteral("exception \\d+(?:\\s*-\\s*|\\s+)\\w+(?:\\s*-\\s*|\\s+)(.*?)((?:\\s*-\\s*|\\s+)At (procedure|trigger|block) .*)?$"),
      QRegularExpression::DotMatchesEverythingOption);
  const QString m = e.databaseText().trimmed();
  if (m.isEmpty()) return e.text().trimmed();
  const QRegularExpressionMatch r = excepcion.match(m.simplified());
  const QString texto = r.hasMatch() ? r.captured(1).trimmed() : QString();
  return texto.isEmpty() ? m : texto;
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
  // Bytes as bytes: as text two different pictures could read alike.
  if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
    return a.toByteArray() != b.toByteArray();
  return !a.isNull() && DataSetValues::Compare(a, b) != 0;
}

// The condition that a column still holds the value read. The driver reads times to the
// millisecond while Firebird keeps tenths of one: a time read back is the whole millisecond
// that holds the stored one, so it is compared as that range, never as an equality.
void StillHolds(const QString& col, const QVariant& read, QStringList& where, QVariantList& values) {
  if (read.isNull()) {
    where << col + QStringLiteral(" IS NULL");
    return;
  }
  if (read.typeId() == QMetaType::QDateTime) {
    const QDateTime t = read.toDateTime();
    where << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(col);
    values << t << t.addMSecs(1);
    return;
  }
  if (read.typeId() == QMetaType::QTime) {
    const QTime t = read.toTime();
    if (t.msecsSinceStartOfDay() == 24 * 3600 * 1000 - 1) {  // the day's last millisecond
      where << col + QStringLiteral(" >= ?");
      values << t;
    } else {
      where << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(col);
      values << t << t.addMSecs(1);
    }
    return;
  }
  where << col + QStringLiteral(" = ?");
  values << read;
}

// A value as the conflict message shows it.
QString Mostrable(const TField& f, const QVariant& v) {
  if (v.isNull()) return QStringLiteral("(vacío)");
  if (v.typeId() == QMetaType::QByteArray && f.DataType() != TFieldType::ftMemo) {
    const QByteArray b = v.toByteArray();
    // A text column the driver hands over as bytes reads as text; anything else is binary.
    const QString t = QString::fromUtf8(b);
    if (!b.contains('\0') && t.toUtf8() == b) return QStringLiteral("«%1»").arg(t.size() > 200 ? t.left(200) + QStringLiteral("…") : t);
    return QStringLiteral("(datos binarios, %1 bytes)").arg(b.size());
  }
  QString t = f.DataType() == TFieldType::ftDateTime || f.DataType() == TFieldType::ftTime || f.DataType() == TFieldType::ftDate
                  ? DataSetValues::ToText(v)
                  : v.toString();
  if (t.size() > 200) t = t.left(200) + QStringLiteral("…");
  return QStringLiteral("«%1»").arg(t);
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

  // Whether the statement touched a row. mustTouch: none touched is a conflict.
  bool Run(QSqlQuery& q, const QVariantList& values, const QString& table, TUpdateStatus kind, bool mustTouch) {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, BindValue(values[i]));
    if (!q.exec()) throw EReconcileError(MensajeServidor(q.lastError()), table, kind, false);
    if (q.numRowsAffected() != 0) return true;
    if (mustTouch)
      throw EReconcileError(
          QStringLiteral("El registro de %1 ha sido modificado o eliminado por otro usuario desde que se leyó; "
                         "vuelva a abrirlo para ver los datos actuales.").arg(table),
          table, kind, true);
    return false;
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

  // An update that touched no row: reads the row as it is now to say what the other user
  // changed. The error carries the current values so the card can keep the user's own and
  // let a second save replace the other user's knowingly (AceptarValoresActuales).
  static EReconcileError Conflicto(Writer& w, TDataStore& s, const QString& table, const QStringList& keyWhere,
                                   const QVariantList& keyValues, const std::vector<TField*>& checked, const TRecord& r) {
    const TUpdateStatus kind = TUpdateStatus::usModified;
    const QString borrado =
        QStringLiteral("El registro de %1 ha sido eliminado por otro usuario desde que se leyó.").arg(s.updateTable);
    if (checked.empty()) return EReconcileError(borrado, s.updateTable, kind, true);
    QStringList cols;
    for (TField* f : checked) cols << Ident(f->FieldName());
    QSqlQuery q(w.db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), table,
                                                                  keyWhere.join(QStringLiteral(" AND ")))))
      throw EReconcileError(MensajeServidor(q.lastError()), s.updateTable, kind, false);
    for (int i = 0; i < keyValues.size(); ++i) q.bindValue(i, BindValue(keyValues[i]));
    if (!q.exec()) throw EReconcileError(MensajeServidor(q.lastError()), s.updateTable, kind, false);
    if (!q.next()) return EReconcileError(borrado, s.updateTable, kind, true);
    std::vector<EReconcileError::TCampoCambiado> cambiados;
    QStringList lineas;
    for (size_t c = 0; c < checked.size(); ++c) {
      TField* f = checked[c];
      QVariant actual = q.value(int(c));
      if (actual.isNull()) actual = QVariant();
      else {
        try {
          actual = DataSetValues::ConvertTo(f->DataType(), actual, f->FieldName());
        } catch (const EDatabaseError&) {
        }
      }
      const QVariant& leido = r.original[size_t(f->Index())];
      if (!Differs(actual, leido)) continue;
      cambiados.push_back({f->FieldName(), actual});
      lineas << QStringLiteral("%1: %2").arg(f->DisplayLabel(), Mostrable(*f, actual));
    }
    if (cambiados.empty())  // changed and changed back: the row is as read, but not the same version
      lineas << QStringLiteral("(los valores coinciden con los leídos)");
    QVariantList clave;
    for (const QString& k : s.keyFields) {
      const int idx = s.IndexOf(k);
      if (idx >= 0) clave << r.original[size_t(idx)];
    }
    EReconcileError e(QStringLiteral("El registro de %1 ha sido modificado por otro usuario desde que se leyó. Ahora contiene:\n%2")
                          .arg(s.updateTable, lineas.join(QLatin1Char('\n'))),
                      s.updateTable, kind, true);
    e.AnotarFila(clave, std::move(cambiados));
    return e;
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
        std::vector<TField*> checked;
        for (const auto& f : ds->fields_) {
          if (!f->InUpdate()) continue;
          const size_t i = size_t(f->Index());
          if (!Differs(r.values[i], r.original[i])) continue;
          sets << Ident(f->FieldName()) + QStringLiteral(" = ?");
          values << r.values[i];
          // The changed columns must still hold what was read: else someone changed them. Text
          // and binary columns too: a second user's comments or photo are not silently replaced.
          if (f->IsKey()) continue;
          StillHolds(Ident(f->FieldName()), r.original[i], where, whereValues);
          checked.push_back(f.get());
        }
        if (sets.isEmpty()) continue;
        QStringList keyWhere;
        QVariantList keyValues;
        for (int k : Keys(s, r.status)) {
          keyWhere << Ident(s.defs[size_t(k)].name) + QStringLiteral(" = ?");
          keyValues << r.original[size_t(k)];
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), (keyWhere + where).join(QStringLiteral(" AND ")));
        QSqlQuery& q = w.Prepare(sql, s.updateTable, r.status);
        if (!w.Run(q, values + keyValues + whereValues, s.updateTable, r.status, false))
          throw Conflicto(w, s, table, keyWhere, keyValues, checked, r);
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

bool TClientDataSet::AceptarValoresActuales(const EReconcileError& conflicto) {
  if (master_) return Root()->AceptarValoresActuales(conflicto);
  if (!conflicto.IsConflict() || conflicto.Clave().isEmpty()) return false;
  std::vector<TClientDataSet*> tree;
  CollectTree(tree);
  for (TClientDataSet* ds : tree) {
    TDataStore& s = *ds->store_;
    if (s.updateTable.compare(conflicto.TableName(), Qt::CaseInsensitive) != 0 || s.inTransaction) continue;
    std::vector<int> keys;
    for (const QString& k : s.keyFields)
      if (int idx = s.IndexOf(k); idx >= 0) keys.push_back(idx);
    if (int(keys.size()) != conflicto.Clave().size()) continue;
    for (auto& up : s.rows) {
      TRecord& r = *up;
      if (r.status != TUpdateStatus::usModified) continue;
      bool mismo = true;
      for (size_t k = 0; k < keys.size() && mismo; ++k) mismo = !Differs(r.original[size_t(keys[k])], conflicto.Clave()[int(k)]);
      if (!mismo) continue;
      for (const auto& c : conflicto.CamposCambiados()) {
        const int idx = s.IndexOf(c.campo);
        if (idx >= 0) r.original[size_t(idx)] = c.actual;
      }
      return true;
    }
  }
  return false;
}

bool TClientDataSet::TomarValoresGuardados(const QVariantMap& valores) {
  if (!Active() || state_ == TDataSetState::dsInsert) return false;
  TRecord* r = state_ == TDataSetState::dsEdit ? editRecord_ : CurrentRecord();
  if (!r || r->status == TUpdateStatus::usInserted || r->status == TUpdateStatus::usDeleted) return false;
  const bool editando = state_ == TDataSetState::dsEdit;
  std::vector<QVariant> fila = r->values.Values();
  bool cambio = false;
  for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
    TField* f = FindField(it.key());
    if (!f || f->kind_ != TFieldKind::fkData) continue;
    const size_t i = size_t(f->Index());
    const QVariant v = it.value().isNull() ? QVariant() : DataSetValues::ConvertTo(f->DataType(), it.value(), f->FieldName());
    const bool pendiente = r->status == TUpdateStatus::usModified;
    // What this user changed stays; only what was read is replaced.
    const bool cambiadoAntes = pendiente && Differs(fila[i], r->original[i]);
    const bool cambiadoAhora = editando && Differs(buffer_[i], fila[i]);
    if (pendiente) r->original[i] = v;
    if (!cambiadoAntes) {
      if (editando && !cambiadoAhora) buffer_[i] = v;
      fila[i] = v;
      cambio = true;
    }
  }
  if (cambio) {
    r->values = TFilaCompacta(fila, &r->values);
    CalcStored(*r);
    if (editando) CalcRecord(buffer_);
    NotifyStoreChanged(false, r);
    if (editando) EmitRecord(cursor_);
  }
  return true;
}
