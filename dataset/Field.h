#pragma once
// Fields, parameters and aggregates of a client dataset.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

#include "dataset/DataSetTypes.h"

class TClientDataSet;

class TField {
 public:
  TField(TClientDataSet* dataSet, int index, const TFieldDef& def);

  TClientDataSet* DataSet() const { return dataSet_; }
  int Index() const { return index_; }
  QString FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  TFieldKind FieldKind() const { return kind_; }
  int Size() const { return size_; }
  QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
  void SetDisplayLabel(const QString& s) { displayLabel_ = s; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool b) { readOnly_ = b; }
  bool Visible() const { return visible_; }
  void SetVisible(bool b) { visible_ = b; }
  bool Required() const { return required_; }
  void SetRequired(bool b) { required_ = b; }
  // Qt number/date pattern: "0.00", "#,##0.00", "dd/MM/yyyy"; empty for the default text.
  QString DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const QString& s) { displayFormat_ = s; }
  bool IsKey() const { return isKey_; }
  void SetIsKey(bool b) { isKey_ = b; }
  // Whether the provider writes this column: a data field of the update table. Read-only only
  // stops the field being changed; a value it was given before keeps being written.
  bool InUpdate() const;
  bool IsCalculated() const { return kind_ != TFieldKind::fkData; }

  QVariant Value() const;
  void SetValue(const QVariant& v);
  QVariant OldValue() const;
  bool IsNull() const;
  void Clear() { SetValue(QVariant()); }

  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  Money AsMoney() const;
  bool AsBoolean() const;
  QDate AsDate() const;
  QDateTime AsDateTime() const;
  // Text as a grid shows it (display format applied; money with two decimals by default).
  QString DisplayText() const;
  static QString FormatValue(const QVariant& v, TFieldType type, const QString& format);

  void SetAsString(const QString& s);
  void SetAsInteger(int v) { SetValue(v); }
  void SetAsLargeInt(qint64 v) { SetValue(v); }
  void SetAsFloat(double v) { SetValue(v); }
  void SetAsMoney(Money v) { SetValue(QVariant::fromValue(v)); }
  void SetAsBoolean(bool v);
  void SetAsDate(const QDate& d) { SetValue(d); }
  void SetAsDateTime(const QDateTime& d) { SetValue(d); }

  // Runs after each assignment, typed or programmatic.
  std::function<void(TField&)> OnChange;
  // Runs with the new value in place; throwing refuses it and restores the old one.
  std::function<void(TField&)> OnValidate;

 private:
  friend class TClientDataSet;
  TClientDataSet* dataSet_;
  int index_;
  QString name_;
  TFieldType type_;
  TFieldKind kind_;
  int size_;
  QString displayLabel_, displayFormat_;
  bool readOnly_ = false, visible_ = true, required_ = false, isKey_ = false;
  bool inChange_ = false;
};

class TParam {
 public:
  explicit TParam(const QString& name = QString()) : name_(name) {}
  QString Name() const { return name_; }
  QVariant Value() const { return value_; }
  void SetValue(const QVariant& v) { value_ = v; }
  void Clear() { value_ = QVariant(); }
  bool IsNull() const { return value_.isNull(); }
  int AsInteger() const { return value_.toInt(); }
  qint64 AsLargeInt() const { return value_.toLongLong(); }
  QString AsString() const { return DataSetValues::ToText(value_); }
  void SetAsInteger(int v) { value_ = v; }
  void SetAsLargeInt(qint64 v) { value_ = v; }
  void SetAsString(const QString& v) { value_ = v; }

 private:
  QString name_;
  QVariant value_;
};

// SUM/COUNT/MIN/MAX over the rows visible through a dataset (its filter and master range).
class TAggregate {
 public:
  QString Name() const { return name_; }
  QString Expression() const { return expression_; }
  // Sum of an integer field: qint64; of a Money field: Money; of a float field: double;
  // COUNT: int; MIN/MAX: the field's value. Null when no row takes part (except COUNT).
  QVariant Value() const;
  std::function<void(TAggregate&)> OnChange;

 private:
  friend class TClientDataSet;
  enum Func { Sum, Count, Min, Max };
  TClientDataSet* dataSet_ = nullptr;
  QString name_, expression_, fieldName_;
  Func func_ = Sum;
  int fieldIndex_ = -1;  // -1 for COUNT(*)
  mutable QVariant value_;
  mutable bool dirty_ = true;
};
