#pragma once
// Shared types of the client dataset: states, field types, errors, bookmarks and the row record.
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dataset/FilaCompacta.h"
#include "dataset/Money.h"
#include "platform/Errores.h"

class QSqlError;

// The message of a failed statement as the user should read it: the server's own text, else
// the driver's (surrounding blanks removed).
QString MensajeServidor(const QSqlError& e);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum class TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftFloat, ftMoney, ftBoolean,
  ftDate, ftTime, ftDateTime, ftBlob, ftMemo
};
enum class TFieldKind { fkData, fkCalculated, fkLookup };

enum class TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// A failure of the database or of the dataset layer, with the message for the user.
class EDatabaseError : public EMensajeUsuario {
 public:
  explicit EDatabaseError(const QString& message) : EMensajeUsuario(message, TTipo::Fallo) {}
  QString Message() const { return Mensaje(); }
};

// A row the provider could not write. Message() is the server's (or the conflict's) text,
// ready to follow "No se han podido guardar los Datos.".
class EReconcileError : public EDatabaseError {
 public:
  EReconcileError(const QString& message, const QString& table, TUpdateStatus kind, bool conflict)
      : EDatabaseError(message), table_(table), kind_(kind), conflict_(conflict) {}
  QString TableName() const { return table_; }
  TUpdateStatus UpdateKind() const { return kind_; }
  // True when the row was changed or removed by someone else since it was read.
  bool IsConflict() const { return conflict_; }

  // A conflict on a row that still exists: the key of the row (as read) and, for each column
  // the other user changed, the value it holds now.
  struct TCampoCambiado {
    QString campo;
    QVariant actual;
  };
  QVariantList Clave() const { return clave_; }
  const std::vector<TCampoCambiado>& CamposCambiados() const { return cambiados_; }
  void AnotarFila(const QVariantList& clave, std::vector<TCampoCambiado> cambiados) {
    clave_ = clave;
    cambiados_ = std::move(cambiados);
  }

 private:
  QString table_;
  TUpdateStatus kind_;
  bool conflict_;
  QVariantList clave_;
  std::vector<TCampoCambiado> cambiados_;
};

// One stored row, its values compact (FilaCompacta.h). Calculated and lookup values sit in the
// same row after the data columns.
// Values as read, kept once the row is modified or deleted: an unchanged row (nearly every row
// of a list) pays one pointer for them.
class TValoresOriginales {
 public:
  bool empty() const { return !v_; }
  void clear() { v_.reset(); }
  TValoresOriginales& operator=(const std::vector<QVariant>& v) {
    v_ = std::make_unique<std::vector<QVariant>>(v);
    return *this;
  }
  TValoresOriginales& operator=(const TFilaCompacta& f) {
    v_ = std::make_unique<std::vector<QVariant>>(f.Values());
    return *this;
  }
  std::vector<QVariant>& operator*() { return *v_; }
  const std::vector<QVariant>& operator*() const { return *v_; }
  QVariant& operator[](size_t i) { return (*v_)[i]; }
  const QVariant& operator[](size_t i) const { return (*v_)[i]; }

 private:
  std::unique_ptr<std::vector<QVariant>> v_;
};

struct TRecord {
  TFilaCompacta values;
  TValoresOriginales original;
  TUpdateStatus status = TUpdateStatus::usUnmodified;
  bool cascaded = false;  // deleted with its master; the database removes it
};

struct TBookmark {
  const TRecord* record = nullptr;
  bool IsNull() const { return record == nullptr; }
  bool operator==(const TBookmark&) const = default;
};

// Definition of one column; shared by a dataset and its clones.
struct TFieldDef {
  QString name;
  TFieldType type = TFieldType::ftString;
  int size = 0;
  int scale = 0;
  bool required = false;
  TFieldKind kind = TFieldKind::fkData;
  QString tableName;  // base table of a query column; empty for expressions
  // Lookup fields: keyFields of this dataset matched against lookupKeyFields of lookupDataSet.
  QString keyFields, lookupKeyFields, lookupResultField;
  class TClientDataSet* lookupDataSet = nullptr;
};

namespace DataSetValues {
// Orders two values the way filters, indexes and locates need it: nulls first, numbers by
// value whatever their type (integer, double, Money), strings by text, dates by date.
int Compare(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
bool IsNumeric(const QVariant& v);
// Converts a value to the type of a field; throws EDatabaseError when it cannot.
QVariant ConvertTo(TFieldType type, const QVariant& v, const QString& fieldName);
QString ToText(const QVariant& v);
}  // namespace DataSetValues
