/*
 * Reads and writes one field of its table's current record buffer by index, converting between the
 * stored canonical value and the type asked for. Money is held as a count of ten-thousandths:
 * FormatMoney, AsFloat and AsMoneyCount scale by 10000. A blank field reads as an empty string, 0
 * or false, and an invalid date or time. Every write goes through the table's SetBuffer, which
 * receives the value as given.
 */
#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- TField

const QVariant& TField::Raw() const { return table_->Buffer(index_); }
const QString& TField::FieldName() const { return table_->Def().Fields[index_].Name; }
TFieldType TField::DataType() const { return table_->Def().Fields[index_].Type; }
int TField::Size() const { return table_->Def().Fields[index_].Size; }
bool TField::IsNull() const { return IsBlank(Raw()); }
QVariant TField::Value() const { return Raw(); }

QString TField::AsString() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return QStringLiteral("");
  switch (DataType()) {
    case TFieldType::Number:
      // Prints at most 15 significant digits, so a stored double does not show binary noise in its
      // last digits.
      return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::Money: {
      QString s = FormatMoney(v.toLongLong());
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(QLatin1Char('.'))) s.chop(1);
      return s;
    }
    case TFieldType::Date:
      return v.toDate().toString(Qt::ISODate);
    case TFieldType::Time:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TFieldType::Timestamp:
      return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case TFieldType::Logical:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Bytes:
      // Bytes read as lowercase hex.
      return QString::fromLatin1(v.toByteArray().toHex());
    default:
      return v.toString();
  }
}

qint64 TField::AsLargeInt() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return 0;
  switch (DataType()) {
    case TFieldType::Number:
      return static_cast<qint64>(std::llround(v.toDouble()));
    case TFieldType::Money:
      // The count is rounded half away from zero to whole units, so 25000 (2.5) gives 3 and -25000
      // gives -3.
      return static_cast<qint64>(std::llround(static_cast<double>(v.toLongLong()) / 10000.0));
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
      return v.toLongLong();
    case TFieldType::Logical:
      return v.toBool() ? 1 : 0;
    case TFieldType::Text:
    case TFieldType::Memo:
      // Text that is not a whole number after trimming reads as 0.
      return v.toString().trimmed().toLongLong();
    default:
      return 0;
  }
}

// Narrows the 64-bit value by a plain cast, with no range check.
int TField::AsInteger() const { return static_cast<int>(AsLargeInt()); }

double TField::AsFloat() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return 0;
  switch (DataType()) {
    case TFieldType::Money:
      return static_cast<double>(v.toLongLong()) / 10000.0;
    case TFieldType::Number:
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
    case TFieldType::Text:
    case TFieldType::Memo:
      return v.toDouble();
    case TFieldType::Logical:
      return v.toBool() ? 1 : 0;
    default:
      return 0;
  }
}

bool TField::AsBoolean() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return false;
  if (DataType() == TFieldType::Text || DataType() == TFieldType::Memo) {
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1");
  }
  if (DataType() == TFieldType::Logical) return v.toBool();
  // Any other type is true when its float value is not 0. Dates and times always read as false,
  // since AsFloat gives 0 for them.
  return AsFloat() != 0;
}

QDate TField::AsDate() const {
  const QVariant& v = Raw();
  // There is no blank check: a blank date is an invalid variant, so toDate yields an invalid
  // QDate.
  if (DataType() == TFieldType::Date) return v.toDate();
  if (DataType() == TFieldType::Timestamp) return v.toDateTime().date();
  return QDate();
}

QTime TField::AsTime() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Time) return v.toTime();
  if (DataType() == TFieldType::Timestamp) return v.toDateTime().time();
  return QTime();
}

QDateTime TField::AsDateTime() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Timestamp) return v.toDateTime();
  // A date becomes a timestamp at midnight. An invalid date gives an invalid QDateTime.
  if (DataType() == TFieldType::Date && v.toDate().isValid()) return QDateTime(v.toDate(), QTime(0, 0));
  return QDateTime();
}

qint64 TField::AsMoneyCount() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return 0;
  switch (DataType()) {
    case TFieldType::Money:
      return v.toLongLong();
    case TFieldType::Number:
      // Example: 1.23456 becomes llround(12345.6), which is 12346.
      return static_cast<qint64>(std::llround(v.toDouble() * 10000.0));
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
      return v.toLongLong() * 10000;
    default:
      return 0;
  }
}

QByteArray TField::AsBytes() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Bytes) return v.toByteArray();
  // Every type but Bytes gives the UTF-8 of its AsString text.
  return AsString().toUtf8();
}

void TField::SetValue(const QVariant& value) { table_->SetBuffer(index_, value); }

void TField::SetAsInteger(qint64 value) {
  if (DataType() != TFieldType::Money) {
    SetValue(value);
    return;
  }
  qint64 count = 0;
  // For a money field the whole amount is scaled to a count. A product past the qint64 range is
  // refused instead of wrapping.
  if (__builtin_mul_overflow(value, Currency::kScale, &count))
    Refuse(kDbInvalidRequest, QStringLiteral("%1 is out of the range of field %2.").arg(value).arg(FieldName()));
  SetMoneyCount(count);
}

void TField::SetMoneyCount(qint64 count) {
  // A number field takes the count as units, so 12345 is stored as 1.2345. Any type other than
  // Number or Money is refused.
  if (DataType() == TFieldType::Number) SetValue(static_cast<double>(count) / 10000.0);
  else if (DataType() == TFieldType::Money) SetValue(QVariant(count));
  else Refuse(kDbInvalidRequest, QStringLiteral("Field %1 does not hold an amount.").arg(FieldName()));
}

void TField::Clear() { SetValue(QVariant()); }
