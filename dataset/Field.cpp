/*
 * Compares, converts and formats the values of a dataset, and gives fields their access to them. A
 * field stores no value: reads go through Value, which asks the dataset, and the typed getters
 * adapt the result. Writes meet in SetValue, which converts to the field's type before touching
 * the buffer, then validates and notifies. Values that do not fit throw EDatabaseError with a
 * message for the user. FormatValue produces the text shown on screen, while ToText gives a form
 * that does not depend on the locale.
 */
#include "dataset/Field.h"

#include <QLocale>
#include <cmath>

#include "dataset/ClientDataSet.h"
#include "dataset/TextoNumero.h"

namespace DataSetValues {

// Booleans count as numbers, so true compares equal to 1. Money is a registered type whose id is
// obtained at run time, so it is tested apart from the case labels.
bool IsNumeric(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Bool: case QMetaType::Long: case QMetaType::ULong:
      return true;
    default:
      return v.typeId() == qMetaTypeId<Money>();
  }
}

namespace {
bool IsIntegral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool: case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}
// Compares instead of subtracting, since the difference of two large values of opposite sign would
// overflow.
int Sign(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

// Goes from the most exact comparison to the loosest: integers, Money, doubles, numbers against
// text, dates, times and finally text. Two nulls are equal, and a null sorts before any value. The
// case option only matters in the final text comparison.
int Compare(const QVariant& a, const QVariant& b, bool ci) {
  const bool an = a.isNull(), bn = b.isNull();
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  const int mt = qMetaTypeId<Money>();
  if (IsNumeric(a) && IsNumeric(b)) {
    if (IsIntegral(a) && IsIntegral(b)) return Sign(a.toLongLong(), b.toLongLong());
    // Integers are raised to Money's scale and the raw integers compared, with no rounding through
    // double: Money 2.50 against integer 2 gives 1.
    if ((a.typeId() == mt || IsIntegral(a)) && (b.typeId() == mt || IsIntegral(b))) {
      Money x = a.typeId() == mt ? a.value<Money>() : Money::FromLargeInt(a.toLongLong());
      Money y = b.typeId() == mt ? b.value<Money>() : Money::FromLargeInt(b.toLongLong());
      return Sign(x.Raw(), y.Raw());
    }
    double x = a.typeId() == mt ? a.value<Money>().ToDouble() : a.toDouble();
    double y = b.typeId() == mt ? b.value<Money>().ToDouble() : b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // A number against text: compare as numbers when the text reads as one.
  if (IsNumeric(a) != IsNumeric(b)) {
    const QVariant& num = IsNumeric(a) ? a : b;
    const QVariant& txt = IsNumeric(a) ? b : a;
    bool ok = false;
    // Text "10" against number 9 compares 9 with 10, gives -1, and is negated to 1 because the
    // text was the first operand; as plain text "10" would come before "9". The recursion ends at
    // once, as both sides are now numeric. Text that is not a number falls through to the
    // comparisons below.
    Money m = Money::FromString(txt.toString(), &ok);
    if (ok) {
      int c = Compare(num, QVariant::fromValue(m), false);
      return IsNumeric(a) ? c : -c;
    }
  }
  const int ta = a.typeId(), tb = b.typeId();
  if (ta == QMetaType::QDate || ta == QMetaType::QDateTime || tb == QMetaType::QDate || tb == QMetaType::QDateTime) {
    // A plain date counts as midnight, so it sorts before 08:00 of the same day. If the other side
    // does not read as a date, both are compared as text.
    QDateTime x = ta == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
    QDateTime y = tb == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
    if (x.isValid() && y.isValid()) return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (ta == QMetaType::QTime && tb == QMetaType::QTime) {
    QTime x = a.toTime(), y = b.toTime();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  int c = QString::compare(ToText(a), ToText(b), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Used for comparing and for error messages as well as for AsString, so it must not follow the
// user's locale. ISO order, year first, also makes dates sort correctly as text.
QString ToText(const QVariant& v) {
  if (v.isNull()) return QString();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().ToPlainString();
  if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return v.toString();
}

// Null stays null for every type. Blank text becomes null too, except for string, memo and blob
// fields, which keep it as text or bytes.
QVariant ConvertTo(TFieldType type, const QVariant& v, const QString& fieldName) {
  if (v.isNull()) return QVariant();
  const int t = v.typeId();
  const int mt = qMetaTypeId<Money>();
  // Never returns normally; the QVariant return type only lets callers write "return fail()" in
  // any branch.
  auto fail = [&]() -> QVariant {
    throw EDatabaseError(QStringLiteral("'%1' no es un valor válido para el campo '%2'.")
                             .arg(ToText(v), fieldName));
  };
  auto text = [&]() { return t == QMetaType::QString ? v.toString().trimmed() : QString(); };
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
      if (t == QMetaType::QString) return v;
      return ToText(v);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      // Only whole values pass: Money 3.00 gives 3, while 3.50 leaves a remainder and throws
      // instead of being rounded. Doubles are checked for size before the cast, because casting
      // one outside the qint64 range is undefined.
      qint64 n = 0;
      if (IsIntegral(v)) n = v.toLongLong();
      else if (t == mt) { Money m = v.value<Money>(); if (m.Raw() % Money::Scale) return fail(); n = m.Raw() / Money::Scale; }
      else if (t == QMetaType::Double || t == QMetaType::Float) { double d = v.toDouble(); if (d != std::floor(d) || std::fabs(d) > 9.2e18) return fail(); n = qint64(d); }
      else if (t == QMetaType::QString) { bool ok = false; n = text().toLongLong(&ok); if (!ok) { if (text().isEmpty()) return QVariant(); return fail(); } }
      else return fail();
      // Large integers leave before the int range check, which would refuse them.
      if (type == TFieldType::ftLargeint) return QVariant(qlonglong(n));
      if (n < INT_MIN || n > INT_MAX) return fail();
      return QVariant(int(n));
    }
    case TFieldType::ftFloat: {
      if (t == mt) return v.value<Money>().ToDouble();
      if (IsNumeric(v)) return v.toDouble();
      if (t == QMetaType::QString) {
        if (text().isEmpty()) return QVariant();
        bool ok = false;
        QString s = text();
        // A decimal point is tried first and a decimal comma second, so "1.5" and "1,5" both give
        // 1.5. Grouped text such as "1.234,5" turns into "1.234.5" and is refused.
        double d = s.toDouble(&ok);
        if (!ok) d = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok) return fail();
        return d;
      }
      return fail();
    }
    case TFieldType::ftMoney: {
      if (t == mt) return v;
      if (IsIntegral(v)) return QVariant::fromValue(Money::FromLargeInt(v.toLongLong()));
      if (t == QMetaType::Double || t == QMetaType::Float) return QVariant::fromValue(Money::FromDouble(v.toDouble()));
      if (t == QMetaType::QString) {
        if (text().isEmpty()) return QVariant();
        bool ok = false;
        Money m = Money::FromString(text(), &ok);
        if (!ok) return fail();
        return QVariant::fromValue(m);
      }
      return fail();
    }
    case TFieldType::ftBoolean:
      if (t == QMetaType::Bool) return v;
      if (IsNumeric(v)) return v.toLongLong() != 0;
      if (t == QMetaType::QString) {
        // Trimmed and in lower case, so "True", as AsString writes it, reads back. Blank text
        // gives null, and any word outside these lists throws.
        QString s = text().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("s") || s == QLatin1String("si")) return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("n") || s == QLatin1String("no")) return false;
        if (s.isEmpty()) return QVariant();
      }
      return fail();
    case TFieldType::ftDate:
      if (t == QMetaType::QDate) return v;
      if (t == QMetaType::QDateTime) return v.toDateTime().date();
      if (t == QMetaType::QString) {
        if (text().isEmpty()) return QVariant();
        // ISO comes first, then day before month: "5/3/2024" fails the first two patterns and the
        // third reads it as 5 March.
        QDate d = QDate::fromString(text(), Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(text(), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) d = QDate::fromString(text(), QStringLiteral("d/M/yyyy"));
        if (!d.isValid()) return fail();
        return d;
      }
      return fail();
    case TFieldType::ftTime:
      if (t == QMetaType::QTime) return v;
      if (t == QMetaType::QDateTime) return v.toDateTime().time();
      if (t == QMetaType::QString) {
        if (text().isEmpty()) return QVariant();
        QTime tm = QTime::fromString(text(), Qt::ISODate);
        // This pattern accepts an hour of one digit, as in "8:30".
        if (!tm.isValid()) tm = QTime::fromString(text(), QStringLiteral("H:mm"));
        if (!tm.isValid()) return fail();
        return tm;
      }
      return fail();
    case TFieldType::ftDateTime:
      if (t == QMetaType::QDateTime) return v;
      if (t == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
      if (t == QMetaType::QString) {
        if (text().isEmpty()) return QVariant();
        // Tried from the fullest pattern to the shortest. A date alone becomes midnight of that
        // day, the same result a QDate gives above.
        QDateTime d = QDateTime::fromString(text(), Qt::ISODate);
        if (!d.isValid()) d = QDateTime::fromString(text(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!d.isValid()) d = QDateTime::fromString(text(), QStringLiteral("dd/MM/yyyy HH:mm"));
        if (!d.isValid()) { QDate dd = QDate::fromString(text(), QStringLiteral("dd/MM/yyyy")); if (dd.isValid()) d = QDateTime(dd, QTime(0, 0)); }
        if (!d.isValid()) return fail();
        return d;
      }
      return fail();
    case TFieldType::ftBlob:
      if (t == QMetaType::QByteArray) return v;
      // UTF-8 matches ToText, which decodes byte arrays the same way, so text survives the round
      // trip.
      if (t == QMetaType::QString) return v.toString().toUtf8();
      return fail();
    case TFieldType::ftUnknown:
      return v;
  }
  return v;
}

}  // namespace DataSetValues

// --- TField -------------------------------------------------------------------------------------

TField::TField(TClientDataSet* dataSet, int index, const TFieldDef& def)
    : dataSet_(dataSet), index_(index), name_(def.name), type_(def.type), kind_(def.kind),
      size_(def.size), required_(def.required) {
  if (type_ == TFieldType::ftMoney) displayFormat_ = QString();
}


// The dataset chooses the row, so the same field gives another value once the cursor moves or
// while a calculation or filter handler runs.
QVariant TField::Value() const {
  return dataSet_->ActiveValue(index_);
}

// The value as read from the source. A row being added, or added and still pending, has none and
// gives null.
QVariant TField::OldValue() const {
  if (dataSet_->State() == TDataSetState::dsInsert) return QVariant();
  TRecord* r = dataSet_->CurrentRecord();
  if (!r || r->status == TUpdateStatus::usInserted) return QVariant();
  // No saved originals means the row has no logged change, so its stored values are still those
  // read. An open edit does not disturb them, as it works on its own buffer.
  if (r->original.empty()) return r->values[size_t(index_)];
  const auto& src = *r->original;
  // The saved originals may hold fewer columns than the dataset has fields; those beyond them give
  // null.
  return index_ < int(src.size()) ? src[size_t(index_)] : QVariant();
}

bool TField::IsNull() const { return Value().isNull(); }

// Works in two modes. While the dataset computes calculated fields, the value is converted and
// stored and nothing else happens. Otherwise the dataset must be active and in edit or insert, and
// calculated and read-only fields are refused.
void TField::SetValue(const QVariant& value) {
  TClientDataSet* ds = dataSet_;
  const bool calcState = ds->calcValues_ != nullptr;
  if (!calcState) ds->CheckActive();
  if (kind_ != TFieldKind::fkData && !calcState)
    throw EDatabaseError(QStringLiteral("El campo '%1' es calculado y no se puede modificar.").arg(DisplayLabel()));
  if (!calcState && readOnly_)
    throw EDatabaseError(QStringLiteral("El campo '%1' no se puede modificar.").arg(DisplayLabel()));
  std::vector<QVariant>* buf = ds->WritableValues();
  if (!buf)
    throw EDatabaseError(QStringLiteral("El conjunto de datos no está en edición o inserción (campo '%1').").arg(DisplayLabel()));
  // Converted before the buffer is touched, so a value that does not fit throws and leaves the old
  // one in place.
  QVariant nv = DataSetValues::ConvertTo(type_, value, DisplayLabel());
  if (calcState) {  // values computed in OnCalcFields: no events, no change log
    (*buf)[size_t(index_)] = std::move(nv);
    return;
  }
  // The new value goes in before OnValidate so that the handler can read it from the field; if the
  // handler throws, this copy restores the buffer.
  QVariant old = (*buf)[size_t(index_)];
  (*buf)[size_t(index_)] = nv;
  if (OnValidate) {
    try {
      OnValidate(*this);
    } catch (...) {
      (*buf)[size_t(index_)] = old;
      throw;
    }
  }
  // Set only once validation has passed, because CheckBrowseMode posts a modified edit and cancels
  // an unmodified one. Assigning an equal value also counts as a modification.
  ds->modified_ = true;
  ds->FieldChanged(*this);
  if (OnChange && !inChange_) {  // an OnChange that assigns its own field does not recurse
    inChange_ = true;
    try {
      OnChange(*this);
    } catch (...) {
      // Left set, the flag would silence OnChange for this field from then on. Unlike a failed
      // OnValidate, an exception here does not undo the assignment.
      inChange_ = false;
      throw;
    }
    inChange_ = false;
  }
}

QString TField::AsString() const {
  QVariant v = Value();
  if (v.isNull()) return QString();
  if (type_ == TFieldType::ftBoolean) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return DataSetValues::ToText(v);
}

int TField::AsInteger() const {
  QVariant v = Value();
  // Integer division drops the decimals towards zero: 2.75 gives 2 and -2.75 gives -2.
  if (v.typeId() == qMetaTypeId<Money>()) return int(v.value<Money>().Raw() / Money::Scale);
  return v.toInt();
}

qint64 TField::AsLargeInt() const {
  QVariant v = Value();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().Raw() / Money::Scale;
  return v.toLongLong();
}

double TField::AsFloat() const {
  QVariant v = Value();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().ToDouble();
  return v.toDouble();
}

// Null gives a default Money; text that is not a number throws instead of passing as an amount.
Money TField::AsMoney() const {
  QVariant v = Value();
  if (v.isNull()) return Money();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>();
  return DataSetValues::ConvertTo(TFieldType::ftMoney, v, DisplayLabel()).value<Money>();
}

bool TField::AsBoolean() const {
  QVariant v = Value();
  if (v.isNull()) return false;
  // QVariant::toBool takes nearly any non-empty text as true, "n" and "no" included, so text goes
  // through the word lists of ConvertTo.
  if (v.typeId() == QMetaType::QString) return DataSetValues::ConvertTo(TFieldType::ftBoolean, v, DisplayLabel()).toBool();
  return v.toBool();
}

QDate TField::AsDate() const {
  QVariant v = Value();
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QDateTime TField::AsDateTime() const {
  QVariant v = Value();
  return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

void TField::SetAsString(const QString& s) {
  // Clearing an editor sets a non-text field to null, while string and memo fields keep an empty
  // string, which is not null.
  if (s.isEmpty() && type_ != TFieldType::ftString && type_ != TFieldType::ftMemo) SetValue(QVariant());
  else SetValue(s);
}

void TField::SetAsBoolean(bool v) {
  if (type_ == TFieldType::ftBoolean) SetValue(v);
  else SetValue(v ? 1 : 0);
}

// Takes the value, type and format as arguments, so the item model can format any row without
// moving the cursor. Unlike ToText, numbers follow the default locale.
QString TField::FormatValue(const QVariant& v, TFieldType type, const QString& format) {
  if (v.isNull()) return QString();
  QLocale loc;
  auto formatNumber = [&](double d, int defaultDecimals) {
    if (format.isEmpty()) return TextoNumero(d, 'f', defaultDecimals, loc);
    // "#,##0.00" style: decimals after the point, grouping when a comma appears.
    int dot = format.indexOf(QLatin1Char('.'));
    // In "#,##0.00" the point is at position 5 of 8 characters, leaving 8 - 5 - 1 = 2 decimals;
    // without a point there are none.
    int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
    QLocale l = loc;
    if (!format.contains(QLatin1Char(','))) l.setNumberOptions(QLocale::OmitGroupSeparator);
    return TextoNumero(d, 'f', decimals, l);
  };
  switch (type) {
    case TFieldType::ftMoney: {
      Money m = v.typeId() == qMetaTypeId<Money>() ? v.value<Money>() : Money::FromDouble(v.toDouble());
      if (format.isEmpty()) {
        QLocale l = loc;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return m.ToString(2, l.decimalPoint().at(0));
      }
      int dot = format.indexOf(QLatin1Char('.'));
      // Same count as above, limited to 4 decimals: "0.000000" shows 4.
      int decimals = qMin(4, dot < 0 ? 0 : int(format.size() - dot - 1));
      if (!format.contains(QLatin1Char(','))) return m.ToString(decimals, loc.decimalPoint().at(0));
      // Rounded as Money before becoming a double, so the double only carries digits already
      // settled: 1234.567 with "#,##0.00" becomes 1234.57 and is then grouped by the locale.
      return TextoNumero(m.Round(decimals).ToDouble(), 'f', decimals, loc);
    }
    case TFieldType::ftFloat:
      // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
      return format.isEmpty() ? TextoNumero(v.toDouble(), 'g', 15, loc) : formatNumber(v.toDouble(), 2);
    case TFieldType::ftDate:
      return v.toDate().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    case TFieldType::ftDateTime:
      return v.toDateTime().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : format);
    case TFieldType::ftTime:
      return v.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      // With a format the integer passes through a double, which is exact only up to 2^53.
      return format.isEmpty() ? QString::number(v.toLongLong()) : formatNumber(double(v.toLongLong()), 0);
    default:
      return DataSetValues::ToText(v);
  }
}

QString TField::DisplayText() const { return FormatValue(Value(), type_, displayFormat_); }

// --- TAggregate ---------------------------------------------------------------------------------

QVariant TAggregate::Value() const {
  // Computed on demand: while dirty_ is false, repeated reads return value_ without going over the
  // rows again.
  if (dirty_ && dataSet_) dataSet_->RecalcAggregates(false);
  return value_;
}
