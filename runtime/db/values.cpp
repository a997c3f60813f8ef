// Values of fields and bound parameters: canonical forms and their encoding
// on each backend.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlResult>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <limits>
#include <vector>

#include "runtime/db/db_internal.h"
#include "runtime/db/pg_driver.h"

namespace {

// Throws kDbInvalidRequest naming the field and the value as text, and never returns.
[[noreturn]] void BadValue(const TFieldDef& field, const QVariant& value) {
  throw EDBEngineError(kDbInvalidRequest,
                       QStringLiteral("\"%1\" is not a valid value for field %2.").arg(value.toString(), field.Name));
}

bool IsIntegral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool IsText(const QVariant& v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray; }

// Accepts integer types, whole finite doubles, bools and trimmed integer text, then refuses
// anything outside [lo, hi]. For example, 3.0 and " 42 " are accepted and 3.5 is refused.
qint64 ToInteger(const TFieldDef& field, const QVariant& v, qint64 lo, qint64 hi) {
  bool ok = false;
  qint64 n = 0;
  if (IsIntegral(v)) {
    n = v.toLongLong(&ok);
  } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    // The magnitude bound keeps the cast to qint64 within the type's range, which is about
    // 9.22e18.
    ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
    n = ok ? static_cast<qint64>(d) : 0;
  } else if (v.typeId() == QMetaType::Bool) {
    n = v.toBool() ? 1 : 0;
    ok = true;
  } else if (IsText(v)) {
    n = v.toString().trimmed().toLongLong(&ok);
  }
  if (!ok || n < lo || n > hi) BadValue(field, v);
  return n;
}

// SQLite timestamps are written with a 'T' between date and time, PostgreSQL ones with a space.
// Both carry milliseconds.
const QString kSqliteTimestamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
const QString kPgTimestamp = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kTime = QStringLiteral("HH:mm:ss.zzz");

// Text with a space between date and time, as PostgreSQL writes it, fails the ISO parse and is
// retried with the space replaced by 'T'.
QDateTime ParseTimestamp(const QString& text) {
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) {
    QString t = text;
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  }
  return dt;
}

// Rebuilds the value from its date and time alone, dropping any offset or zone while keeping the
// wall-clock values.
QDateTime Naive(const QDateTime& dt) {
  if (!dt.isValid()) return dt;
  return QDateTime(dt.date(), dt.time());
}

}  // namespace

namespace {

// The value a variant holds, without a copy (its type checked first).
template <typename T>
const T& Held(const QVariant& v) {
  // Reads the stored object in place. The caller must have checked typeId, because a wrong T reads
  // the wrong type.
  return *static_cast<const T*>(v.constData());
}

}  // namespace

// A value counts as blank when it is invalid, reports null, or is a null string or byte array, or
// an invalid date, time or timestamp. An empty but non-null string is not blank.
bool IsNullValue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  switch (v.typeId()) {
    case QMetaType::QString:
      return Held<QString>(v).isNull();
    case QMetaType::QByteArray:
      return Held<QByteArray>(v).isNull();
    case QMetaType::QDate:
      return !Held<QDate>(v).isValid();
    case QMetaType::QTime:
      return !Held<QTime>(v).isValid();
    case QMetaType::QDateTime:
      return !Held<QDateTime>(v).isValid();
    default:
      return false;
  }
}

// A null string becomes an empty one. Only a string with a unit at or above U+0300 is normalized;
// any other is returned as it is.
QString Nfc(const QString& s) {
  if (s.isNull()) return QStringLiteral("");
  for (QChar c : s)
    if (c.unicode() >= 0x300) return s.normalized(QString::NormalizationForm_C);
  return s;
}

// `size` counts characters, with a surrogate pair counting as one, after NFC. For example, size 2
// cuts "a😀b" to "a😀", which is three UTF-16 units. A size of 0 or less means no limit.
QString CutText(const QString& s, int size) {
  QString n = Nfc(s);
  if (size <= 0 || n.size() <= size) return n;
  qsizetype pos = 0;
  for (int chars = 0; chars < size && pos < n.size(); ++chars)
    pos += (n.at(pos).isHighSurrogate() && pos + 1 < n.size() && n.at(pos + 1).isLowSurrogate()) ? 2 : 1;
  n.truncate(pos);
  return n;
}

// Lowers ASCII A to Z only. Every other character is left as it is, whatever the locale.
QString AsciiLower(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  return out;
}

QString FormatMoney(qint64 count) {
  const bool negative = count < 0;
  // The magnitude is negated as unsigned, so the smallest qint64 still yields its correct
  // magnitude.
  const quint64 magnitude = negative ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
  // Example: -12345 gives "-1.2345", and 5 gives "0.0005". There are always four decimals.
  const QString frac = QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
  return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000) + QLatin1Char('.') + frac;
}

namespace {

// A money amount's text, as ParseMoney reads it, from any kind of
// characters (Qt's text, or PostgreSQL's own reply read in place).
template <typename Ch>
bool ParseMoneyChars(const Ch* begin, const Ch* end, qint64* count) {
  // Counts space and tab through carriage return as whitespace, trimmed from both ends.
  const auto space = [](Ch c) { return c == Ch(' ') || (c >= Ch('\t') && c <= Ch('\r')); };
  while (begin != end && space(*begin)) ++begin;
  while (begin != end && space(end[-1])) --end;
  if (begin == end) return false;
  bool negative = false;
  if (*begin == Ch('-') || *begin == Ch('+')) {
    negative = *begin == Ch('-');
    ++begin;
  }
  qint64 whole = 0, frac = 0;
  int wholeDigits = 0, fracDigits = 0;
  bool dot = false, roundUp = false;
  for (const Ch* p = begin; p != end; ++p) {
    const Ch u = *p;
    if (u == Ch('.') && !dot) {
      dot = true;
      continue;
    }
    if (u < Ch('0') || u > Ch('9')) return false;
    const int digit = static_cast<int>(u - Ch('0'));
    if (!dot) {
      // Digits past the fifteenth are counted but not added, so `whole` cannot overflow. The check
      // after the loop then refuses the text.
      if (++wholeDigits <= 15) whole = whole * 10 + digit;
    } else if (fracDigits < 4) {
      frac = frac * 10 + digit;
      ++fracDigits;
    } else if (fracDigits++ == 4) {
      roundUp = digit >= 5;  // the fifth decimal rounds; later ones do not
    }
  }
  // Text with no digit at all, such as "." or "-", is refused. A second dot fails as a non-digit.
  if (wholeDigits == 0 && fracDigits == 0) return false;
  if (wholeDigits > 15) return false;
  // Pads a short fraction to four places, so "1.5" gives frac 5000 and the count 15000.
  for (int i = std::min(fracDigits, 4); i < 4; ++i) frac *= 10;
  qint64 v = whole * 10000 + frac;
  if (roundUp) ++v;
  *count = negative ? -v : v;
  return true;
}

}  // namespace

bool ParseMoney(const QString& text, qint64* count) {
  // Read in place: no copy of the text.
  const char16_t* begin = reinterpret_cast<const char16_t*>(text.utf16());
  return ParseMoneyChars(begin, begin + text.size(), count);
}

// PostgreSQL receives the amount as decimal text for its numeric column; SQLite receives the count
// itself.
QVariant EncodeMoney(TDbBackend backend, qint64 count) {
  if (backend == TDbBackend::PostgreSQL) return FormatMoney(count);
  return QVariant(count);
}

// Text fields are blank as an empty string, not a null one, and bytes as an empty array. Every
// other type is blank as an invalid variant.
QVariant BlankValue(TFieldType type) {
  switch (type) {
    case TFieldType::Text:
    case TFieldType::Memo:
      return QStringLiteral("");
    case TFieldType::Bytes:
      return QByteArray();
    default:
      return QVariant();
  }
}

QVariant ToCanonical(const TFieldDef& field, const QVariant& v) {
  if (IsNullValue(v)) return BlankValue(field.Type);
  switch (field.Type) {
    case TFieldType::Text:
    case TFieldType::Memo: {
      const QString text = v.toString();
      if (HasNul(text)) RefuseNul(QStringLiteral("Field %1").arg(field.Name));
      // Text fields are cut to their size after NFC. Memo fields are only normalized.
      return field.Type == TFieldType::Text ? CutText(text, field.Size) : Nfc(text);
    }
    case TFieldType::Bytes:
      return v.toByteArray();
    case TFieldType::Number: {
      bool ok = false;
      double d = 0;
      if (IsText(v)) {
        const QString t = v.toString().trimmed();
        // Blank text makes a blank number instead of a refused one. The C locale is used so that
        // '.' is always the decimal point.
        if (t.isEmpty()) return QVariant();
        d = QLocale::c().toDouble(t, &ok);
      } else {
        d = v.toDouble(&ok);
      }
      if (!ok || !std::isfinite(d)) BadValue(field, v);
      return d;
    }
    case TFieldType::Money: {
      // An integral value is taken as the count itself, not scaled: 5 becomes a count of 5, which
      // is 0.0005.
      if (IsIntegral(v)) return ToInteger(field, v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
      if (IsText(v)) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return QVariant();
        qint64 c = 0;
        if (!ParseMoney(t, &c)) BadValue(field, v);
        return c;
      }
      bool ok = false;
      const double d = v.toDouble(&ok);
      // The bound keeps d × 10000 inside qint64 before rounding.
      if (!ok || !std::isfinite(d) || std::fabs(d) > 9.2e14) BadValue(field, v);
      // Example: 1.23456 gives llround(12345.6), which is 12346.
      return static_cast<qint64>(std::llround(d * 10000.0));
    }
    case TFieldType::Short:
      if (IsText(v) && v.toString().trimmed().isEmpty()) return QVariant();
      return static_cast<int>(ToInteger(field, v, -32768, 32767));
    case TFieldType::Long:
      if (IsText(v) && v.toString().trimmed().isEmpty()) return QVariant();
      return static_cast<int>(ToInteger(field, v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    case TFieldType::Autoinc:
      if (IsText(v) && v.toString().trimmed().isEmpty()) return QVariant();
      // Autoinc values must be 0 or more.
      return ToInteger(field, v, 0, std::numeric_limits<qint64>::max());
    case TFieldType::Logical:
      if (v.typeId() == QMetaType::Bool) return v.toBool();
      if (IsText(v)) {
        const QString t = v.toString().trimmed().toLower();
        if (t.isEmpty()) return QVariant();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1")) return true;
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0")) return false;
        BadValue(field, v);
      }
      // A number is true when it is not 0. ToInteger first refuses a fraction, so 2.5 is refused
      // and 2 is true.
      return ToInteger(field, v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) != 0;
    case TFieldType::Date: {
      QDate d;
      if (v.typeId() == QMetaType::QDate) d = v.toDate();
      else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
      else if (IsText(v)) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        // Only ISO date text is read. Any other text, or a value of another type, leaves `d`
        // invalid and is refused.
        d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
      }
      if (!d.isValid()) BadValue(field, v);
      return d;
    }
    case TFieldType::Time: {
      QTime t;
      if (v.typeId() == QMetaType::QTime) t = v.toTime();
      else if (v.typeId() == QMetaType::QDateTime) t = v.toDateTime().time();
      else if (IsText(v)) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
      }
      if (!t.isValid()) BadValue(field, v);
      return t;
    }
    case TFieldType::Timestamp: {
      QDateTime dt;
      // A timestamp given with a zone keeps its wall-clock date and time, and the zone is dropped.
      if (v.typeId() == QMetaType::QDateTime) dt = Naive(v.toDateTime());
      else if (v.typeId() == QMetaType::QDate) dt = QDateTime(v.toDate(), QTime(0, 0));
      else if (IsText(v)) {
        if (v.toString().trimmed().isEmpty()) return QVariant();
        dt = Naive(ParseTimestamp(v.toString().trimmed()));
      }
      if (!dt.isValid()) BadValue(field, v);
      return dt;
    }
  }
  return v;
}

QVariant EncodeValue(TDbBackend backend, TFieldType type, const QVariant& c) {
  const bool pg = backend == TDbBackend::PostgreSQL;
  // Blank text is stored as an empty string; every other blank type is stored as NULL.
  if (IsNullValue(c)) {
    switch (type) {
      case TFieldType::Text:
      case TFieldType::Memo:
        return QStringLiteral("");
      default:
        return QVariant();
    }
  }
  switch (type) {
    case TFieldType::Money:
      return EncodeMoney(backend, c.toLongLong());
    case TFieldType::Date:
      // Dates, times and timestamps are bound as text in the backend's format.
      return c.toDate().toString(Qt::ISODate);
    case TFieldType::Time:
      return c.toTime().toString(kTime);
    case TFieldType::Timestamp:
      return c.toDateTime().toString(pg ? kPgTimestamp : kSqliteTimestamp);
    case TFieldType::Logical:
      return c.toBool() ? 1 : 0;
    case TFieldType::Bytes:
      // An empty byte array is stored as NULL.
      return c.toByteArray().isEmpty() ? QVariant() : c;
    default:
      return c;
  }
}

// Turns a driver's value into the field's canonical value. Blank or unreadable input gives the
// type's blank.
QVariant DecodeValue(TDbBackend backend, TFieldType type, const QVariant& raw) {
  if (IsNullValue(raw)) return BlankValue(type);
  switch (type) {
    case TFieldType::Text:
    case TFieldType::Memo:
      return raw.toString();
    case TFieldType::Number:
      return raw.toDouble();
    case TFieldType::Money: {
      if (raw.typeId() == QMetaType::QString) {
        qint64 c = 0;
        if (ParseMoney(raw.toString(), &c)) return c;
        // Money text that ParseMoney rejects reads as blank.
        return QVariant();
      }
      // A real read from the store is taken as a count and rounded, not scaled.
      if (raw.typeId() == QMetaType::Double) return static_cast<qint64>(std::llround(raw.toDouble()));
      return raw.toLongLong();
    }
    case TFieldType::Short:
    case TFieldType::Long:
      return raw.toInt();
    case TFieldType::Autoinc:
      return raw.toLongLong();
    case TFieldType::Logical:
      return raw.toInt() != 0;
    case TFieldType::Bytes:
      return raw.toByteArray();
    case TFieldType::Date: {
      const QDate d = raw.typeId() == QMetaType::QDate ? raw.toDate() : QDate::fromString(raw.toString(), Qt::ISODate);
      return d.isValid() ? QVariant(d) : QVariant();
    }
    case TFieldType::Time: {
      const QTime t = raw.typeId() == QMetaType::QTime ? raw.toTime() : QTime::fromString(raw.toString(), Qt::ISODateWithMs);
      return t.isValid() ? QVariant(t) : QVariant();
    }
    case TFieldType::Timestamp: {
      // Timestamps are stored without a zone: read them as the wall-clock
      // time they were written with.
      QDateTime dt = raw.typeId() == QMetaType::QDateTime ? raw.toDateTime() : ParseTimestamp(raw.toString());
      // A UTC timestamp from the PostgreSQL driver keeps its date and time as written, instead of
      // being shifted to local time.
      if (backend == TDbBackend::PostgreSQL && raw.typeId() == QMetaType::QDateTime && dt.timeSpec() == Qt::UTC)
        dt = QDateTime(dt.date(), dt.time());
      dt = Naive(dt);
      return dt.isValid() ? QVariant(dt) : QVariant();
    }
  }
  return raw;
}

namespace {

// PostgreSQL's text of a value, read in place from its reply (libpq's
// PGresult, which the driver keeps), converted by the field's type. Each
// reader takes only the exact form the server sends for the column type
// the data layer gives the field (ColumnSql) with the session's settings
// (ISO dates, UTF-8); anything else is left to the driver's conversion.

template <typename T>
bool PgNumber(const char* s, int n, T* out) {
  // The whole text must be one number. For example, "12x" fails because from_chars stops before
  // the end.
  const auto r = std::from_chars(s, s + n, *out);
  return r.ec == std::errc() && r.ptr == s + n;
}

// The value of one field, or an invalid variant when the reply's text is
// not in the form expected for the column.
QVariant PgFieldValue(TFieldType type, Oid oid, const char* s, int n) {
  switch (type) {
    case TFieldType::Text:
    case TFieldType::Memo:
      if (oid == kPgTypeText) return QString::fromUtf8(s, n);
      break;
    case TFieldType::Number: {
      double d = 0;
      if (oid == kPgTypeFloat8 && PgNumber(s, n, &d)) return d;
      break;
    }
    case TFieldType::Money: {
      qint64 c = 0;
      if (oid == kPgTypeNumeric && ParseMoneyChars(s, s + n, &c)) return c;
      break;
    }
    case TFieldType::Short:
    case TFieldType::Long: {
      int v = 0;
      if ((oid == kPgTypeInt2 || oid == kPgTypeInt4) && PgNumber(s, n, &v)) return v;
      break;
    }
    case TFieldType::Autoinc: {
      qint64 v = 0;
      // Only an int4 column is read here. Wider autoinc columns fall back to the driver.
      if (oid == kPgTypeInt4 && PgNumber(s, n, &v)) return v;
      break;
    }
    case TFieldType::Logical: {
      int v = 0;
      // Logical values are read from int2 columns as 0 or not 0.
      if (oid == kPgTypeInt2 && PgNumber(s, n, &v)) return v != 0;
      break;
    }
    case TFieldType::Date: {
      const QDate d = oid == kPgTypeDate ? PgDateText(s, n) : QDate();
      if (d.isValid()) return d;
      break;
    }
    case TFieldType::Time: {
      const QTime t = oid == kPgTypeTime ? PgTimeText(s, n) : QTime();
      if (t.isValid()) return t;
      break;
    }
    case TFieldType::Timestamp: {
      // Stored without a zone: the wall-clock time it was written with.
      const QDateTime dt = oid == kPgTypeTimestamp ? PgTimestampText(s, n) : QDateTime();
      if (dt.isValid()) return dt;
      break;
    }
    case TFieldType::Bytes:
      break;  // escaped: the driver reads it
  }
  return QVariant();
}

// The reply a PostgreSQL query is on, and the row of it
// that is the query's current one; null for another driver.
const PGresult* PgReply(const QSqlQuery& q, int* row) {
  const QSqlResult* result = q.result();
  if (!result) return nullptr;
  const QVariant handle = result->handle();
  const char* name = handle.typeName();
  if (!name || (qstrcmp(name, "PGresult*") != 0 && qstrcmp(name, "pg_result*") != 0)) return nullptr;
  const PGresult* reply = *static_cast<PGresult* const*>(handle.constData());
  // A forward-only query's reply holds its current row alone.
  *row = q.isForwardOnly() ? 0 : q.at();
  // A missing reply, or a row outside it, yields null, so the caller uses the driver's values
  // instead.
  if (!reply || *row < 0 || *row >= PQntuples(reply)) return nullptr;
  return reply;
}

}  // namespace

// Column 0 of the query is the rowid, so field f is read from column f + 1.
QList<QVariant> DecodeRecord(const QSqlQuery& q, const TTableMeta& meta, TDbBackend backend) {
  const TTableDef& def = meta.def;
  const int n = static_cast<int>(def.Fields.size());
  QList<QVariant> values;
  values.reserve(n);
  int row = 0;
  const PGresult* reply = backend == TDbBackend::PostgreSQL ? PgReply(q, &row) : nullptr;
  // A reply without a column for every field past the rowid is not read directly.
  if (reply && PQnfields(reply) <= n) reply = nullptr;
  for (int f = 0; f < n; ++f) {
    const TFieldType type = def.Fields[f].Type;
    if (reply) {
      // A NULL in the reply becomes the field type's blank.
      if (PQgetisnull(reply, row, f + 1)) {
        values.append(BlankValue(type));
        continue;
      }
      QVariant v = PgFieldValue(type, PQftype(reply, f + 1), PQgetvalue(reply, row, f + 1), PQgetlength(reply, row, f + 1));
      if (v.isValid()) {
        values.append(std::move(v));
        continue;
      }
    }
    // Reached for every field on other backends, and on PostgreSQL when the direct read did not
    // apply.
    values.append(DecodeValue(backend, type, q.value(f + 1)));
  }
  return values;
}

const QString& SqliteBindName(int i) {
  // As many as SQLite's most columns of a table.
  static const std::vector<QString> names = [] {
    std::vector<QString> n;
    n.reserve(2000);
    for (int k = 0; k < 2000; ++k) n.push_back(QStringLiteral(":b%1").arg(k));
    return n;
  }();
  // A bind index outside the built names throws, naming i + 1 as the count of values.
  if (i < 0 || i >= static_cast<int>(names.size()))
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("A statement cannot take %1 values.").arg(i + 1));
  return names[static_cast<size_t>(i)];
}

// Builds a condition that holds when the column plus one bound value stays within the field type's
// range. Types without a range get an empty string.
QString SumRangeSql(TDbBackend backend, TFieldType type, const QString& column) {
  const bool pg = backend == TDbBackend::PostgreSQL;
  QLatin1String low, high;
  switch (type) {
    case TFieldType::Money:
      // SQLite keeps the count itself, and a sum past its range turns into
      // a real (the smallest one equal to the smallest count); PostgreSQL's
      // numeric holds more than a count does.
      if (!pg) return QStringLiteral("typeof(COALESCE(%1, 0) + ?) = 'integer'").arg(column);
      // The money bounds are the qint64 limits divided by 10000, since PostgreSQL stores money as
      // a decimal amount.
      low = QLatin1String("-922337203685477.5808");
      high = QLatin1String("922337203685477.5807");
      break;
    case TFieldType::Number:
      low = QLatin1String("-922337203685477.5807");
      high = QLatin1String("922337203685477.5807");
      break;
    case TFieldType::Short:
      low = QLatin1String("-32768");
      high = QLatin1String("32767");
      break;
    case TFieldType::Long:
      low = QLatin1String("-2147483648");
      high = QLatin1String("2147483647");
      break;
    default:
      return {};
  }
  // Whole numbers are added as 64-bit ones, so that the server's own check
  // of a smallint or an integer sum does not fail the statement first.
  const bool whole = type == TFieldType::Short || type == TFieldType::Long;
  return QStringLiteral("COALESCE(%1, 0) + %2 BETWEEN %3 AND %4")
      .arg(column, whole ? QLatin1String("CAST(? AS bigint)") : QLatin1String("?"), low, high);
}

// Checks in C++ the same limits the SQL condition checks, for a current value and an added one.
// Types without a range always pass.
bool SumInRange(TFieldType type, const QVariant& current, const QVariant& added) {
  switch (type) {
    case TFieldType::Money: {
      qint64 sum = 0;
      return !__builtin_add_overflow(current.toLongLong(), added.toLongLong(), &sum);
    }
    case TFieldType::Number:
      // The number bound is the largest qint64 divided by 10000, about 9.22e14.
      return std::fabs(current.toDouble() + added.toDouble()) <=
             static_cast<double>(std::numeric_limits<qint64>::max()) / 10000.0;
    case TFieldType::Short: {
      const qint64 sum = current.toLongLong() + added.toLongLong();
      return sum >= -32768 && sum <= 32767;
    }
    case TFieldType::Long: {
      const qint64 sum = current.toLongLong() + added.toLongLong();
      return sum >= std::numeric_limits<qint32>::min() && sum <= std::numeric_limits<qint32>::max();
    }
    default:
      return true;
  }
}

// Throws kDbOutOfRange, naming the field and the table.
void RefuseSumOutOfRange(const QString& table, const QString& field) {
  throw EDBEngineError(kDbOutOfRange, QStringLiteral("The amount cannot be added to %1 of %2: the total would be out of range.")
                                          .arg(field, table));
}

bool HasNul(const QString& text) { return text.contains(QChar(u'\0')); }

void RefuseNul(const QString& what) {
  throw EDBEngineError(kDbInvalidRequest, QStringLiteral("%1 cannot hold a NUL character.").arg(what));
}

// Prepares a query parameter. Strings are refused if they hold a NUL, and are normalized
// otherwise. Dates, times and timestamps become text in the backend's format, and bools become 1
// or 0.
QVariant EncodeParam(TDbBackend backend, const QVariant& v, const QString& name) {
  switch (v.typeId()) {
    case QMetaType::QString:
      if (HasNul(Held<QString>(v)))
        RefuseNul(name.isEmpty() ? QStringLiteral("A bound value") : QStringLiteral("Parameter ") + name);
      // A null string stays null instead of becoming the empty string that Nfc would return.
      return v.toString().isNull() ? v : QVariant(Nfc(v.toString()));
    case QMetaType::QDate:
      return IsNullValue(v) ? QVariant() : QVariant(v.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
      return IsNullValue(v) ? QVariant() : QVariant(v.toTime().toString(kTime));
    case QMetaType::QDateTime:
      return IsNullValue(v) ? QVariant()
                        : QVariant(Naive(v.toDateTime())
                                       .toString(backend == TDbBackend::PostgreSQL ? kPgTimestamp : kSqliteTimestamp));
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    default:
      return v;
  }
}
