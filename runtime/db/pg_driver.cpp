/*
 * Implements a Qt SQL driver over libpq. TPgDriver owns the PGconn, opens it with ISO dates and
 * UTF-8 client text, and runs the transaction commands. Each TPgResult either prepares its text as
 * a named server statement, with "?" placeholders renumbered to $n outside quotes and comments,
 * and executes it with parameters sent as text, or sends plain text through reset. Forward-only
 * queries read their rows in single-row mode, and while they do the driver's streaming pointer
 * names that result; any other command first calls DropStream, which drains those rows and marks
 * the result lost. Field text from the server is turned into Qt values by column type OID.
 */
#include "runtime/db/pg_driver.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QTimeZone>
#include <QtDebug>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <vector>

// The handles the driver and its results give out: the connection and the
// reply a result is on.
Q_DECLARE_OPAQUE_POINTER(PGconn*)
Q_DECLARE_METATYPE(PGconn*)
Q_DECLARE_OPAQUE_POINTER(PGresult*)
Q_DECLARE_METATYPE(PGresult*)

namespace {

// A character that continues a name or keyword: a "$" after one is part of
// it, not the start of a dollar quote.
bool NameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The end of the piece of text at `i` in which the server sees no
// placeholder (a quoted string or name, a comment, a dollar-quoted
// string), or `i` when none starts there. An unterminated piece runs to
// the end of the text (the server then refuses the statement).
qsizetype SkipInert(const QString& sql, qsizetype i) {
  const qsizetype size = sql.size();
  const QChar ch = sql[i];
  const QChar next = i + 1 < size ? sql[i + 1] : QChar();
  // An E or e just before the quote, when it is not itself the tail of a longer name, makes an
  // escape string. In E'it\'s ?' the backslash keeps the quote from ending the string and the ?
  // stays inert, while in tablE'x' the E belongs to a name.
  if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
    // A doubled quote stands for one; an E'...' string also takes
    // backslash escapes.
    const bool escapes = ch == QLatin1Char('\'') && i > 0 && sql[i - 1].toUpper() == QLatin1Char('E') &&
                         (i < 2 || !NameChar(sql[i - 2]));
    qsizetype end = i + 1;
    while (end < size) {
      if (escapes && sql[end] == QLatin1Char('\\')) {
        // Skips the backslash and the character it escapes; on a trailing backslash end passes
        // size, the loop stops and size is returned.
        end += 2;
      } else if (sql[end] == ch) {
        // In 'it''s' the doubled quote is stepped over and the string goes on.
        if (end + 1 < size && sql[end + 1] == ch) end += 2;
        else return end + 1;
      } else {
        ++end;
      }
    }
    return size;
  }
  if (ch == QLatin1Char('-') && next == QLatin1Char('-')) {
    const qsizetype line = sql.indexOf(QLatin1Char('\n'), i);
    // The newline belongs to the comment; with no newline, the comment runs to the end.
    return line < 0 ? size : line + 1;
  }
  if (ch == QLatin1Char('/') && next == QLatin1Char('*')) {
    // Block comments nest.
    int depth = 1;
    qsizetype end = i + 2;
    while (end < size && depth > 0) {
      const QChar after = end + 1 < size ? sql[end + 1] : QChar();
      if (sql[end] == QLatin1Char('/') && after == QLatin1Char('*')) {
        ++depth;
        end += 2;
      } else if (sql[end] == QLatin1Char('*') && after == QLatin1Char('/')) {
        --depth;
        end += 2;
      } else {
        ++end;
      }
    }
    return end;
  }
  // A $ after a name character, as in a$b, is part of that name.
  if (ch == QLatin1Char('$') && (i == 0 || !NameChar(sql[i - 1]))) {
    // $$...$$ or $tag$...$tag$, a tag being a name without "$" ($1 is a
    // parameter, not a tag).
    qsizetype t = i + 1;
    // $fn$ gives tag $fn$ and $$ gives tag $$. In $1 the 1 is neither a letter nor _, so t stays
    // on it, no $ follows, and the $ falls through as ordinary text.
    if (t < size && (sql[t].isLetter() || sql[t] == QLatin1Char('_'))) {
      ++t;
      while (t < size && (sql[t].isLetterOrNumber() || sql[t] == QLatin1Char('_'))) ++t;
    }
    if (t < size && sql[t] == QLatin1Char('$')) {
      const QStringView tag = QStringView(sql).mid(i, t - i + 1);
      // The closing tag is looked for after the opening one; when none is found, the quote runs to
      // the end.
      const qsizetype close = sql.indexOf(tag, t + 1);
      return close < 0 ? size : close + tag.size();
    }
  }
  return i;
}

}  // namespace

// Copies each inert piece whole and replaces every other ? with $1, $2, … in order, storing the
// count in *count, which must not be null. For example, SELECT '?', ?, ? becomes SELECT '?', $1,
// $2 with a count of 2. The result is UTF-8 for libpq.
QByteArray PgNumberPlaceholders(const QString& sql, int* count) {
  QString out;
  out.reserve(sql.size() + 16);
  int n = 0;
  for (qsizetype i = 0; i < sql.size();) {
    const qsizetype end = SkipInert(sql, i);
    if (end > i) {
      out += QStringView(sql).mid(i, end - i);
      i = end;
    } else if (sql[i] == QLatin1Char('?')) {
      out += QLatin1Char('$') + QString::number(++n);
      ++i;
    } else {
      out += sql[i++];
    }
  }
  *count = n;
  return out.toUtf8();
}

// Splits a list of key=value entries separated by ";" into pairs, in order. A value is either
// single-quoted, where a backslash takes the next byte as it is, or bare up to the next ";" and
// trimmed. A key without "=" gets an empty value and an empty key is dropped: a=1;;b;options='-c
// x=1' gives (a,1), (b,) and (options,-c x=1).
QList<std::pair<QByteArray, QByteArray>> PgConnectOptionPairs(const QString& options) {
  QList<std::pair<QByteArray, QByteArray>> pairs;
  const QByteArray text = options.toUtf8();
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ';' || text[i] == ' ')) ++i;
    const qsizetype keyStart = i;
    while (i < n && text[i] != '=' && text[i] != ';') ++i;
    const QByteArray key = text.mid(keyStart, i - keyStart).trimmed();
    QByteArray value;
    if (i < n && text[i] == '=') {
      ++i;
      while (i < n && text[i] == ' ') ++i;
      if (i < n && text[i] == '\'') {
        for (++i; i < n && text[i] != '\''; ++i) {
          if (text[i] == '\\' && i + 1 < n) ++i;
          value += text[i];
        }
        // Steps past the closing quote, or past the end when the quote is missing, which still
        // ends the outer loop.
        ++i;  // the closing quote
      } else {
        const qsizetype valueStart = i;
        while (i < n && text[i] != ';') ++i;
        value = text.mid(valueStart, i - valueStart).trimmed();
      }
    }
    if (!key.isEmpty()) pairs.append({key, value});
  }
  return pairs;
}

namespace {

// Gives the column types for typed nulls and record fields; any OID not listed is reported as a
// string.
QMetaType::Type TypeOfOid(Oid oid) {
  switch (oid) {
    case kPgTypeBool:
      return QMetaType::Bool;
    case kPgTypeInt8:
      return QMetaType::LongLong;
    case kPgTypeInt2:
    case kPgTypeInt4:
      return QMetaType::Int;
    case kPgTypeOid:
      return QMetaType::UInt;
    case kPgTypeFloat4:
    case kPgTypeFloat8:
    case kPgTypeNumeric:
      return QMetaType::Double;
    case kPgTypeDate:
      return QMetaType::QDate;
    case kPgTypeTime:
    case kPgTypeTimeTz:
      return QMetaType::QTime;
    case kPgTypeTimestamp:
    case kPgTypeTimestampTz:
      return QMetaType::QDateTime;
    case kPgTypeBytea:
      return QMetaType::QByteArray;
    default:
      return QMetaType::QString;
  }
}

// Reads exactly width characters, which the caller must have checked exist, and gives -1 at the
// first non-digit: 07 gives 7, while 0x gives -1.
int Digits(const char* s, int width) {
  int v = 0;
  for (int i = 0; i < width; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// A time at s, up to what follows it (a zone); *end past it.
QTime ParseTime(const char* s, const char* limit, const char** end) {
  // Needs HH:MM:SS in the first eight characters; out-of-range parts such as 25 hours leave the
  // QTime invalid.
  if (limit - s < 8 || s[2] != ':' || s[5] != ':') return {};
  const int h = Digits(s, 2), m = Digits(s + 3, 2), sec = Digits(s + 6, 2);
  if (h < 0 || m < 0 || sec < 0) return {};
  const char* p = s + 8;
  int ms = 0;
  if (p < limit && *p == '.') {
    const char* digits = ++p;
    // The scale goes 100, 10, 1 and then 0, so only three fractional digits count, but all of them
    // are consumed: .1234 gives 123 ms and .5 gives 500.
    for (int scale = 100; p < limit && *p >= '0' && *p <= '9'; ++p, scale /= 10) ms += (*p - '0') * scale;
    // A dot with no digit after it yields an invalid time and leaves *end untouched.
    if (p == digits) return {};
  }
  *end = p;
  return QTime(h, m, sec, ms);
}

// "+HH[:MM[:SS]]" or "-HH..." at s: seconds ahead of UTC.
bool ParseOffset(const char* s, const char* limit, int* seconds) {
  if (limit - s < 3 || (*s != '+' && *s != '-')) return false;
  // +05:30 gives 5*3600 + 30*60 = 19800 and -08 gives -28800. Minutes and seconds are read only
  // when their colon and digits fit before limit.
  int total = Digits(s + 1, 2) * 3600;
  if (limit - s >= 6 && s[3] == ':') total += Digits(s + 4, 2) * 60;
  if (limit - s >= 9 && s[6] == ':') total += Digits(s + 7, 2);
  *seconds = *s == '-' ? -total : total;
  // A total below zero, as when the hour characters are not digits, refuses the offset.
  return total >= 0;
}

}  // namespace

QDate PgDateText(const char* s, int n) {
  // Only the 10-character form YYYY-MM-DD is taken. A longer year or a BC suffix changes the
  // length and yields a null date, and a day such as 02-30 yields an invalid one.
  if (n != 10 || s[4] != '-' || s[7] != '-') return {};
  const int y = Digits(s, 4), m = Digits(s + 5, 2), d = Digits(s + 8, 2);
  if (y < 0 || m < 0 || d < 0) return {};
  return QDate(y, m, d);
}

QTime PgTimeText(const char* s, int n) {
  const char* end = nullptr;
  const QTime t = ParseTime(s, s + n, &end);
  // The time must fill the whole text, so a zone written after it makes the result invalid.
  return end == s + n ? t : QTime();
}

QDateTime PgTimestampText(const char* s, int n) {
  // Takes only a date, one space and a time with nothing after it; text that carries a zone offset
  // yields an invalid QDateTime.
  if (n < 19 || s[10] != ' ') return {};
  const QDate d = PgDateText(s, 10);
  const QTime t = PgTimeText(s + 11, n - 11);
  return d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime();
}

namespace {

double ParseDouble(const char* s, int n) {
  // strcmp needs s to end in a NUL, which libpq's field text does. Any other text goes through
  // from_chars, and text it cannot read leaves 0.
  if (std::strcmp(s, "NaN") == 0) return std::numeric_limits<double>::quiet_NaN();
  if (std::strcmp(s, "Infinity") == 0) return std::numeric_limits<double>::infinity();
  if (std::strcmp(s, "-Infinity") == 0) return -std::numeric_limits<double>::infinity();
  double d = 0;
  std::from_chars(s, s + n, d);
  return d;
}

// The value of a field from the server's text of it, by the column's type.
QVariant FieldValue(Oid oid, const char* s, int n, QSql::NumericalPrecisionPolicy precision) {
  const char* limit = s + n;
  switch (oid) {
    case kPgTypeBool:
      // The server's text for true begins with t.
      return QVariant(s[0] == 't');
    case kPgTypeInt8:
      return QVariant(static_cast<qlonglong>(std::strtoll(s, nullptr, 10)));
    case kPgTypeInt2:
    case kPgTypeInt4:
      return QVariant(static_cast<int>(std::strtol(s, nullptr, 10)));
    case kPgTypeOid:
      return QVariant(static_cast<uint>(std::strtoul(s, nullptr, 10)));
    case kPgTypeNumeric:
    case kPgTypeFloat4:
    case kPgTypeFloat8: {
      // With HighPrecision, a numeric keeps its exact text, such as 12345678901234567890.5, as a
      // string; float columns still become doubles.
      if (oid == kPgTypeNumeric && precision == QSql::HighPrecision) return QString::fromLatin1(s, n);
      const double d = ParseDouble(s, n);
      switch (precision) {
        case QSql::LowPrecisionInt32:
          // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
          return QVariant(static_cast<int>(d));
        case QSql::LowPrecisionInt64:
          return QVariant(static_cast<qlonglong>(d));
        default:
          return QVariant(d);
      }
    }
    case kPgTypeDate: {
      const QDate d = PgDateText(s, n);
      // Text that does not parse gives a null QDate variant rather than an error.
      return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    case kPgTypeTime:
    case kPgTypeTimeTz: {
      const char* end = s;
      // For a timetz, ParseTime stops at the zone, which is dropped; the time is kept as written.
      const QTime t = ParseTime(s, limit, &end);
      return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QTime));
    }
    case kPgTypeTimestamp: {
      const QDateTime dt = PgTimestampText(s, n);
      return dt.isValid() ? QVariant(dt) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    case kPgTypeTimestampTz: {
      // The date needs a space at index 10 and more text after it. The offset follows the time:
      // 10:00:00+02 is read as 08:00 UTC and then shown in local time.
      const QDate d = n > 11 && s[10] == ' ' ? PgDateText(s, 10) : QDate();
      const char* end = s;
      const QTime t = d.isValid() ? ParseTime(s + 11, limit, &end) : QTime();
      int offset = 0;
      if (!t.isValid() || !ParseOffset(end, limit, &offset)) return QVariant(QMetaType(QMetaType::QDateTime));
      return QDateTime(d, t, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    case kPgTypeBytea: {
      size_t length = 0;
      // Decodes the server's escaped bytea text into a buffer that libpq allocates; the bytes are
      // copied into a QByteArray and the buffer is freed with PQfreemem.
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &length);
      if (!bytes) return QVariant(QMetaType(QMetaType::QByteArray));
      QByteArray value(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
      PQfreemem(bytes);
      return value;
    }
    default:
      return QString::fromUtf8(s, n);
  }
}

// Whether a bound value goes to the server as NULL.
bool IsNullParam(const QVariant& v) {
  // A null QVariant, a null (not merely empty) string or byte array, and an invalid date, time or
  // date-time all go as NULL; an empty string goes as ''.
  if (v.isNull()) return true;
  switch (v.typeId()) {
    case QMetaType::QString:
      return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
      return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
      return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime:
      return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QDateTime:
      return !static_cast<const QDateTime*>(v.constData())->isValid();
    default:
      return false;
  }
}

QByteArray DoubleText(double d) {
  if (std::isnan(d)) return QByteArrayLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
  char buffer[32];
  // to_chars without a format gives the shortest text that reads back to the same double.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return QByteArray(buffer, r.ptr - buffer);
}

// The server's text of a bound value (not null).
QByteArray ParamText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return static_cast<const QString*>(v.constData())->toUtf8();
    case QMetaType::Bool:
      return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
      // Signed integer widths are widened to 64 bits with their sign kept; the unsigned ones below
      // are widened without a sign.
      return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return DoubleText(v.toDouble());
    case QMetaType::QDate:
      return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
      return v.toTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QDateTime:
      return v.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QByteArray:
      // Bytes go in the server's hex form: bytes 01 and FF give \x01ff.
      return QByteArrayLiteral("\\x") + static_cast<const QByteArray*>(v.constData())->toHex();
    default:
      // Any other type goes as QVariant's own text conversion.
      return v.toString().toUtf8();
  }
}

// Declared early for TPgDriver::streaming.
class TPgResult;

// Messages the server sends along (warnings) go to the log.
void NoticeToLog(void*, const char* message) { qWarning("%s", message); }

// Holds the connection and the state its results share; createResult ties each TPgResult to this
// driver.
class TPgDriver final : public QSqlDriver {
 public:
  PGconn* conn = nullptr;
  // Counts prepared statements so that each one gets its own server name, hb1, hb2 and so on; it
  // only ever rises.
  quint64 statementsNamed = 0;
  // The result whose rows are still coming one by one: the connection
  // serves nothing else until they are read or dropped.
  TPgResult* streaming = nullptr;

  TPgDriver() = default;
  ~TPgDriver() override { close(); }

  // Only the listed features are claimed; every other one is reported as missing.
  bool hasFeature(DriverFeature f) const override {
    switch (f) {
      case Transactions:
      case QuerySize:
      case BLOB:
      case Unicode:
      case PreparedQueries:
      case PositionalPlaceholders:
      case LastInsertId:
      case LowPrecisionNumbers:
        return true;
      default:
        return false;
    }
  }

  bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
            const QString& options) override;
  void close() override;
  // Counts as open only with a handle whose status is CONNECTION_OK, so a dropped connection reads
  // as closed.
  bool isOpen() const override { return conn && PQstatus(conn) == CONNECTION_OK; }
  QSqlResult* createResult() const override;
  QVariant handle() const override { return QVariant::fromValue(conn); }
  // BEGIN and ROLLBACK go through Command, which first ends any rows that are still streaming.
  bool beginTransaction() override { return Command("BEGIN", QStringLiteral("Could not begin transaction")); }
  bool commitTransaction() override;
  bool rollbackTransaction() override { return Command("ROLLBACK", QStringLiteral("Could not roll back transaction")); }

  // Ends the rows still coming for another result.
  void DropStream();
  QSqlError Error(const QString& what, const PGresult* r, QSqlError::ErrorType type) const;

 private:
  bool Command(const char* sql, const QString& what, QByteArray* status = nullptr);
};

// Runs one query on the driver's connection. It holds the reply, the prepared statement's name and
// text, and the parameter texts while they are sent.
class TPgResult final : public QSqlResult {
 public:
  explicit TPgResult(const TPgDriver* driver) : QSqlResult(driver) {}
  ~TPgResult() override {
    // Reads off any rows still coming and frees the server statement, so the connection is left
    // idle.
    Release();
    Deallocate();
  }

  QVariant handle() const override { return QVariant::fromValue(reply_); }

  // Reads what is left of the rows (the connection is then free); the
  // query that wanted them sees its rows end with an error.
  void Abandon() {
    Drain();
    lost_ = true;
  }

  // The connection closed: the rows that did not come never will.
  void Disconnected() {
    streaming_ = false;
    lost_ = true;
  }

 protected:
  bool prepare(const QString& query) override;
  bool exec() override;
  bool reset(const QString& query) override;
  QVariant data(int i) override;
  bool isNull(int i) override { return !OnRow(i) || PQgetisnull(reply_, Row(), i); }
  bool fetch(int i) override;
  bool fetchNext() override;
  bool fetchFirst() override;
  bool fetchLast() override;
  // Forward-only results report -1, since rows that come one by one cannot be counted ahead.
  int size() override { return reply_ && isSelect() && !isForwardOnly() ? PQntuples(reply_) : -1; }
  // PQcmdTuples gives empty text for commands without a count, which atoi reads as 0.
  int numRowsAffected() override { return reply_ ? std::atoi(PQcmdTuples(reply_)) : -1; }
  QSqlRecord record() const override;
  QVariant lastInsertId() const override {
    const Oid oid = reply_ ? PQoidValue(reply_) : InvalidOid;
    // InvalidOid gives a null variant.
    return oid == InvalidOid ? QVariant() : QVariant(static_cast<qlonglong>(oid));
  }
  void detachFromResultSet() override { Release(); }

 private:
  TPgDriver* Driver() const { return static_cast<TPgDriver*>(const_cast<QSqlDriver*>(driver())); }
  // The current row's index in the reply: a reply that comes row by row
  // holds the current one alone.
  int Row() const { return rowByRow_ ? 0 : at(); }
  bool OnRow(int column) const {
    // Both the column and Row must lie inside the reply; before the first row, at() is negative.
    return reply_ && column >= 0 && column < PQnfields(reply_) && Row() >= 0 && Row() < PQntuples(reply_);
  }
  bool Connected(TPgDriver* d) {
    if (d && d->conn) return true;
    setLastError(QSqlError(QStringLiteral("No connection"), QStringLiteral("no connection to the server"),
                           QSqlError::ConnectionError));
    return false;
  }
  void Drain();
  void Release();
  void Deallocate();
  bool Send(bool sent);
  bool Fail(const QString& what, PGresult* r);

  PGresult* reply_ = nullptr;
  bool streaming_ = false;
  bool rowByRow_ = false;  // read in single-row mode
  // Set when the rows were drained for another statement or the connection closed; fetchNext then
  // reports the loss.
  bool lost_ = false;
  QByteArray sql_;        // the prepared text, placeholders numbered
  // The number of $n placeholders in sql_; exec sends exactly this many values.
  int params_ = 0;
  QByteArray name_;       // the server's name for it, once prepared
  // The connection the name was prepared on; a reopened connection does not know that name.
  PGconn* preparedOn_ = nullptr;
  // The parameter texts are kept as members so that the pointers in values_ stay valid until the
  // statement is sent.
  std::vector<QByteArray> texts_;
  std::vector<const char*> values_;
};

QSqlError TPgDriver::Error(const QString& what, const PGresult* r, QSqlError::ErrorType type) const {
  // Prefers the reply's message and falls back to the connection's. It then appends the
  // five-character SQLSTATE in parentheses, which is also kept as the error's native code.
  QString message = QString::fromUtf8(r && *PQresultErrorMessage(r) ? PQresultErrorMessage(r)
                                                                     : (conn ? PQerrorMessage(conn) : ""));
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const QString code = state ? QString::fromLatin1(state) : QString();
  if (!code.isEmpty()) message += QStringLiteral("(%1)").arg(code);
  // A lost connection overrides the error type the caller asked for.
  if (!conn || PQstatus(conn) == CONNECTION_BAD) type = QSqlError::ConnectionError;
  return QSqlError(what, message, type, code);
}

bool TPgDriver::open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
                     const QString& options) {
  // Any earlier connection is closed first, which also ends its streaming result.
  close();
  QList<std::pair<QByteArray, QByteArray>> pairs;
  const auto add = [&](const char* key, const QByteArray& value) { pairs.append({QByteArray(key), value}); };
  if (!host.isEmpty()) add("host", host.toUtf8());
  if (port != -1) add("port", QByteArray::number(port));
  if (!db.isEmpty()) add("dbname", db.toUtf8());
  if (!user.isEmpty()) add("user", user.toUtf8());
  if (!password.isEmpty()) add("password", password.toUtf8());
  // Field text is decoded with fromUtf8, so the client encoding is set to UTF-8 to match.
  add("client_encoding", "UTF8");
  // Dates come back as ISO text whatever the server's default.
  const QByteArray dateStyle = "-c datestyle=ISO";
  bool settings = false;
  for (auto& [key, value] : PgConnectOptionPairs(options)) {
    if (key == "options") {
      // A user's options value keeps its own settings, with the date style added after them; when
      // there is none, a single options pair is added below.
      value = value.isEmpty() ? dateStyle : value + ' ' + dateStyle;
      settings = true;
    }
    pairs.append({key, value});
  }
  if (!settings) add("options", dateStyle);
  // The arrays point into the QByteArrays held in pairs, which outlive the call, and end in
  // nullptr as PQconnectdbParams requires. The final 0 keeps dbname from being read as a
  // connection string.
  std::vector<const char*> keys, values;
  for (const auto& [key, value] : std::as_const(pairs)) {
    keys.push_back(key.constData());
    values.push_back(value.constData());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    // The message is read before the handle is freed.
    const QString message = conn ? QString::fromUtf8(PQerrorMessage(conn)) : QStringLiteral("out of memory");
    PQfinish(conn);
    conn = nullptr;
    setLastError(QSqlError(QStringLiteral("Unable to connect"), message, QSqlError::ConnectionError));
    setOpenError(true);
    return false;
  }
  // Server notices go to the log through NoticeToLog.
  PQsetNoticeProcessor(conn, NoticeToLog, nullptr);
  setOpen(true);
  setOpenError(false);
  return true;
}

void TPgDriver::close() {
  // The streaming result learns that its rows are gone; it cannot drain them from a closed handle.
  if (streaming) streaming->Disconnected();
  streaming = nullptr;
  if (conn) PQfinish(conn);
  conn = nullptr;
  setOpen(false);
  setOpenError(false);
}

QSqlResult* TPgDriver::createResult() const { return new TPgResult(this); }

void TPgDriver::DropStream() {
  if (streaming) streaming->Abandon();
  streaming = nullptr;
}

bool TPgDriver::Command(const char* sql, const QString& what, QByteArray* status) {
  if (!conn) {
    setLastError(QSqlError(what, QStringLiteral("no connection to the server"), QSqlError::ConnectionError));
    return false;
  }
  // The connection cannot take a command while another result's rows are still pending.
  DropStream();
  PGresult* r = PQexec(conn, sql);
  // A null result from PQexec has the status PGRES_FATAL_ERROR, so it fails here too.
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) setLastError(Error(what, r, QSqlError::TransactionError));
  if (ok && status) *status = PQcmdStatus(r);
  PQclear(r);
  return ok;
}

// A transaction that failed is rolled back by its COMMIT, which reports
// ROLLBACK.
bool TPgDriver::commitTransaction() {
  QByteArray status;
  const QString what = QStringLiteral("Could not commit transaction");
  if (!Command("COMMIT", what, &status)) return false;
  // Any other status, in practice ROLLBACK, means the COMMIT undid the work.
  if (status == "COMMIT") return true;
  setLastError(QSqlError(what, QStringLiteral("The transaction was rolled back: a statement in it failed."),
                         QSqlError::TransactionError));
  return false;
}

void TPgResult::Drain() {
  // Detaches from the driver before reading, then reads every pending result until libpq gives
  // null, which frees the connection.
  if (!streaming_) return;
  streaming_ = false;
  TPgDriver* d = Driver();
  if (d && d->streaming == this) d->streaming = nullptr;
  if (!d || !d->conn) return;
  while (PGresult* r = PQgetResult(d->conn)) PQclear(r);
}

void TPgResult::Release() {
  Drain();
  PQclear(reply_);
  reply_ = nullptr;
}

// A statement freed while its connection is open is freed on the server.
void TPgResult::Deallocate() {
  TPgDriver* d = Driver();
  // Runs only on the connection the statement was prepared on, and only while that connection is
  // open; otherwise the name is simply forgotten.
  if (!name_.isEmpty() && d && d->conn && d->conn == preparedOn_ && PQstatus(d->conn) == CONNECTION_OK) {
    d->DropStream();
    // PQexec needs an idle connection, hence the DropStream above; the reply is cleared unread.
    PQclear(PQexec(d->conn, "DEALLOCATE " + name_));
  }
  name_.clear();
  preparedOn_ = nullptr;
}

bool TPgResult::Fail(const QString& what, PGresult* r) {
  TPgDriver* d = Driver();
  // Clears r in every case, so callers hand over ownership of it.
  setLastError(d ? d->Error(what, r, QSqlError::StatementError)
                 : QSqlError(what, QStringLiteral("no connection to the server"), QSqlError::ConnectionError));
  PQclear(r);
  return false;
}

bool TPgResult::prepare(const QString& query) {
  // A new text first drops the previous reply and the previous server statement.
  Release();
  Deallocate();
  lost_ = false;
  TPgDriver* d = Driver();
  if (!Connected(d)) return false;
  sql_ = PgNumberPlaceholders(query, &params_);
  d->DropStream();
  // The name is unique per driver because statementsNamed only grows.
  const QByteArray name = "hb" + QByteArray::number(++d->statementsNamed);
  // Parameter types are left for the server to infer (0, nullptr).
  PGresult* r = PQprepare(d->conn, name.constData(), sql_.constData(), 0, nullptr);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) return Fail(QStringLiteral("Unable to prepare statement"), r);
  PQclear(r);
  name_ = name;
  preparedOn_ = d->conn;
  return true;
}

// Waits for the reply of a statement sent (or the failure to send it). A
// forward-only query gets its rows one by one: the first one here.
bool TPgResult::Send(bool sent) {
  TPgDriver* d = Driver();
  if (!sent) return Fail(QStringLiteral("Unable to send query"), nullptr);
  // Single-row mode is set right after sending and before the first PQgetResult, as libpq
  // requires. It is used only for forward-only queries, and a refusal falls back to reading the
  // whole reply.
  const bool single = isForwardOnly() && PQsetSingleRowMode(d->conn) == 1;
  rowByRow_ = single;
  PGresult* last = nullptr;
  while (PGresult* r = PQgetResult(d->conn)) {
    const ExecStatusType status = PQresultStatus(r);
    // The first row becomes the reply and the rest stay on the connection for fetchNext; last,
    // which comes from earlier statements in the text, is dropped.
    if (status == PGRES_SINGLE_TUPLE && single) {
      PQclear(last);
      reply_ = r;
      streaming_ = true;
      d->streaming = this;
      break;
    }
    // Of several statements in one text, the first that failed, else the
    // last.
    const ExecStatusType lastStatus = last ? PQresultStatus(last) : PGRES_EMPTY_QUERY;
    // Once a failure is held, later results are read off and discarded, so the connection still
    // ends idle.
    if (last && (lastStatus == PGRES_FATAL_ERROR || lastStatus == PGRES_BAD_RESPONSE)) {
      PQclear(r);
      continue;
    }
    PQclear(last);
    last = r;
  }
  if (!streaming_) {
    // Receiving nothing counts as a failure. A query that yields no rows in single-row mode ends
    // here with PGRES_TUPLES_OK and is read whole.
    const ExecStatusType status = last ? PQresultStatus(last) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
      return Fail(QStringLiteral("Unable to create query"), last);
    reply_ = last;
  }
  // A streaming reply always counts as a select.
  setSelect(PQresultStatus(reply_) == PGRES_TUPLES_OK || streaming_);
  setActive(true);
  return true;
}

bool TPgResult::exec() {
  Release();
  lost_ = false;
  setActive(false);
  // The position is reset before anything can fail.
  setAt(QSql::BeforeFirstRow);
  TPgDriver* d = Driver();
  if (!Connected(d)) return false;
  // Only a statement that prepare made on this very connection can run.
  if (name_.isEmpty() || preparedOn_ != d->conn) {
    setLastError(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("The statement is not prepared."),
                           QSqlError::StatementError));
    return false;
  }
  d->DropStream();
  const QList<QVariant>& bound = boundValues();
  texts_.resize(static_cast<size_t>(params_));
  values_.resize(static_cast<size_t>(params_));
  for (int i = 0; i < params_; ++i) {
    const auto k = static_cast<size_t>(i);
    // Values missing past the last bound one, and values that IsNullParam accepts, go as null
    // pointers.
    if (i >= bound.size() || IsNullParam(bound[i])) {
      values_[k] = nullptr;
    } else {
      texts_[k] = ParamText(bound[i]);
      values_[k] = texts_[k].constData();
      // Values go to libpq as C strings: one holding a NUL would arrive cut.
      if (texts_[k].contains('\0')) {
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                               QStringLiteral("Value %1 holds a NUL character, which the server cannot take.").arg(i + 1),
                               QSqlError::StatementError));
        return false;
      }
    }
  }
  // Sent in text format with no lengths or formats, so libpq reads each value up to its NUL.
  return Send(PQsendQueryPrepared(d->conn, name_.constData(), params_, values_.data(), nullptr, nullptr, 0) == 1);
}

bool TPgResult::reset(const QString& query) {
  Release();
  // The previous prepared statement is freed too, because a result holds either a prepared
  // statement or plain text.
  Deallocate();
  lost_ = false;
  setAt(QSql::BeforeFirstRow);
  TPgDriver* d = Driver();
  if (!Connected(d)) return false;
  d->DropStream();
  // The text goes unprepared and without parameters, so its placeholders are not rewritten and it
  // may hold several statements.
  return Send(PQsendQuery(d->conn, query.toUtf8().constData()) == 1);
}

QVariant TPgResult::data(int i) {
  if (!OnRow(i)) return {};
  const int row = Row();
  const Oid oid = PQftype(reply_, i);
  // A SQL NULL becomes a null variant of the column's Qt type.
  if (PQgetisnull(reply_, row, i)) return QVariant(QMetaType(TypeOfOid(oid)));
  return FieldValue(oid, PQgetvalue(reply_, row, i), PQgetlength(reply_, row, i), numericalPrecisionPolicy());
}

bool TPgResult::fetch(int i) {
  if (!isActive() || i < 0) return false;
  if (streaming_ || isForwardOnly()) {
    // Forward-only reading moves only to the current row or the next one: fetch(at()+1) reads on,
    // and any other index fails.
    if (i == at()) return true;
    if (i != at() + 1) return false;
    return at() < 0 ? fetchFirst() : fetchNext();
  }
  // With the whole reply held, any index inside it can be reached.
  if (!reply_ || i >= PQntuples(reply_)) return false;
  setAt(i);
  return true;
}

bool TPgResult::fetchFirst() {
  if (!isActive() || !reply_) return false;
  // A forward-only result can start only from before its first row.
  if (isForwardOnly() && at() != QSql::BeforeFirstRow) return false;
  if (PQntuples(reply_) == 0) return false;
  setAt(0);
  return true;
}

bool TPgResult::fetchNext() {
  if (!isActive()) return false;
  // Random access steps through the reply that is already held.
  if (!isForwardOnly()) return fetch(at() + 1);
  if (at() == QSql::BeforeFirstRow) return fetchFirst();
  // Either all the rows have already come, or they were drained for another statement; lost_ tells
  // the two cases apart.
  if (!streaming_) {
    if (lost_) {
      setLastError(QSqlError(QStringLiteral("Unable to fetch row"),
                             QStringLiteral("The rows were dropped: another statement ran on the connection."),
                             QSqlError::StatementError));
    }
    return false;
  }
  TPgDriver* d = Driver();
  PGresult* r = d && d->conn ? PQgetResult(d->conn) : nullptr;
  // Each further row replaces the single-row reply, so Row stays 0 while at() counts up.
  if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
    PQclear(reply_);
    reply_ = r;
    setAt(at() + 1);
    return true;
  }
  // The end of the rows: the connection is free again.
  streaming_ = false;
  if (d && d->streaming == this) d->streaming = nullptr;
  // A null r, meaning the connection has nothing more, counts as a normal end.
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_TUPLES_OK;
  if (d && d->conn && r)
    while (PGresult* rest = PQgetResult(d->conn)) PQclear(rest);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    Fail(QStringLiteral("Unable to fetch row"), r);
  } else if (r) {
    PQclear(reply_);
    reply_ = r;
  }
  return false;
}

bool TPgResult::fetchLast() {
  if (!isActive()) return false;
  // Random access jumps to the last held row; an empty reply fails.
  if (!isForwardOnly()) return reply_ && PQntuples(reply_) > 0 && fetch(PQntuples(reply_) - 1);
  if (at() == QSql::BeforeFirstRow && !fetchFirst()) return false;
  TPgDriver* d = Driver();
  // Forward-only reading has to consume every remaining row, keeping only the last one.
  while (streaming_ && d && d->conn) {
    PGresult* r = PQgetResult(d->conn);
    if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
      PQclear(reply_);
      reply_ = r;
      setAt(at() + 1);
      continue;
    }
    // The end of the rows, or the error that stopped them.
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_TUPLES_OK;
    // Drain reads whatever is left and clears streaming_, which ends the loop.
    Drain();
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      Fail(QStringLiteral("Unable to fetch row"), r);
      return false;
    }
    PQclear(r);
  }
  // True when at least one row was read.
  return at() >= 0;
}

QSqlRecord TPgResult::record() const {
  QSqlRecord rec;
  if (!reply_) return rec;
  const int n = PQnfields(reply_);
  for (int i = 0; i < n; ++i) {
    // Each column's name and Qt type come from the current reply; a single-row reply carries the
    // same columns as the full one.
    QSqlField field(QString::fromUtf8(PQfname(reply_, i)), QMetaType(TypeOfOid(PQftype(reply_, i))));
    rec.append(field);
  }
  return rec;
}

}  // namespace

// QSqlDatabase takes ownership of the driver; each call registers a new connection under
// connectionName that starts closed.
QSqlDatabase AddPgDatabase(const QString& connectionName) {
  return QSqlDatabase::addDatabase(new TPgDriver(), connectionName);
}
