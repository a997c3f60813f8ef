/*
 * Turns an inquiry screen's request into a WHERE fragment with "?" placeholders and a matching
 * list of bound values. The comparison is chosen by the field's type in the table definition.
 * Helpers in the anonymous namespace read typed dates, moments and numbers, and DateCondition
 * spells out a date comparison part by part through TSqlDialect::DatePart. A request that cannot
 * become a condition comes back with Valid false. ApplyInquiryFilter installs a valid condition on
 * a Table, runs the caller's first-row move, and turns a backend refusal into false.
 */
#include "runtime/db/inquiry_search.h"

#include <QDateTime>
#include <cmath>

#include "runtime/db/db_internal.h"
#include "runtime/db/dialect.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"

namespace {

// The date of a typed value in the short date picture; day and month may
// be written without their leading zero. Invalid when it is no date.
QDate ReadDate(const QString& value, const QString& picture) {
  // QtDateFormat turns the picture into a Qt format. The strict parse is tried first, then one
  // with dd and MM shortened, so a one-digit day or month is also accepted.
  const QString format = QtDateFormat(picture);
  const QString text = value.trimmed();
  QDate d = QDate::fromString(text, format);
  if (!d.isValid()) {
    QString lenient = format;
    lenient.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    d = QDate::fromString(text, lenient);
  }
  return d;
}

bool IsDigits(const QString& text) {
  // Accepts only ASCII 0 to 9, so an empty text, a sign or a decimal point makes the result false.
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

const char* Comparison(TInquiryOperator op) {
  switch (op) {
    case TInquiryOperator::Greater: return ">";
    case TInquiryOperator::Less: return "<";
    case TInquiryOperator::NotEqual: return "<>";
    // Containing also maps to "=" here, but every caller handles or rejects Containing before it
    // uses this result.
    default: return "=";
  }
}

// Year, month and day of the column against the date, part after part.
void DateCondition(TInquiryCondition& c, TInquiryOperator op, const QString& column, const QDate& date,
                   const TSqlDialect& dialect) {
  const QString y = dialect.DatePart(TDatePart::Year, column);
  const QString m = dialect.DatePart(TDatePart::Month, column);
  const QString d = dialect.DatePart(TDatePart::Day, column);
  const int Y = date.year(), M = date.month(), D = date.day();
  switch (op) {
    case TInquiryOperator::Equal:
      c.Where = QStringLiteral("(%1 = ? AND %2 = ? AND %3 = ?)").arg(y, m, d);
      c.Params = {Y, M, D};
      return;
    case TInquiryOperator::NotEqual:
      c.Where = QStringLiteral("(%1 <> ? OR %2 <> ? OR %3 <> ?)").arg(y, m, d);
      c.Params = {Y, M, D};
      return;
    case TInquiryOperator::Less:
    case TInquiryOperator::Greater: {
      const QString cmp = QLatin1String(Comparison(op));
      // For "<", a row matches when its year is before Y, or when it has the same year and month
      // with a day before D, or the same year with a month before M. The six parameters Y, Y, M,
      // D, Y, M follow the placeholders' order.
      c.Where = QStringLiteral("(%1 %4 ? OR (%1 = ? AND %2 = ? AND %3 %4 ?) OR (%1 = ? AND %2 %4 ?))").arg(y, m, d, cmp);
      c.Params = {Y, Y, M, D, Y, M};
      return;
    }
    case TInquiryOperator::Containing:
      // Where stays empty here, so Valid false is the only thing that stops the search.
      c.Valid = false;
      return;
  }
}

// A moment typed as a date in the short date picture, optionally followed
// by a time (H:mm or H:mm:ss); a date alone is its midnight. Invalid when
// it is neither.
QDateTime ReadMoment(const QString& value, const QString& picture) {
  const QString text = value.trimmed();
  // The text is split at the first space: what comes before it is the date, and the rest is the
  // time. A time that parses as neither H:mm:ss nor H:mm makes the whole moment invalid.
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  const QDate date = ReadDate(space < 0 ? text : text.left(space), picture);
  if (!date.isValid()) return {};
  if (space < 0) return QDateTime(date, QTime(0, 0));
  const QString timeText = text.mid(space + 1).trimmed();
  QTime time = QTime::fromString(timeText, QStringLiteral("H:mm:ss"));
  if (!time.isValid()) time = QTime::fromString(timeText, QStringLiteral("H:mm"));
  return time.isValid() ? QDateTime(date, time) : QDateTime();
}

// The typed value as the column's type; null when it is not one.
QVariant NumericValue(TFieldType type, const QString& value, TDbBackend backend) {
  const QString text = value.trimmed();
  bool ok = false;
  switch (type) {
    case TFieldType::Money:
      // Currency::Parse throws Exception on text it cannot read; that becomes a null result, so
      // the search cannot be opened.
      try {
        return EncodeMoney(backend, Currency::Parse(text).Count());
      } catch (const Exception&) {
        return {};
      }
    case TFieldType::Number: {
      const double v = text.toDouble(&ok);
      // A value that parses but is not finite is refused, just like an unreadable one.
      return ok && std::isfinite(v) ? QVariant(v) : QVariant();
    }
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc: {
      const qlonglong v = text.toLongLong(&ok);
      return ok ? QVariant(v) : QVariant();
    }
    case TFieldType::Logical: {
      const QString t = text.toLower();
      // Matched after lower-casing, so TRUE and False both count; they are bound as the integers 1
      // and 0.
      if (t == QLatin1String("1") || t == QLatin1String("true")) return 1;
      if (t == QLatin1String("0") || t == QLatin1String("false")) return 0;
      return {};
    }
    default:
      return {};
  }
}

}  // namespace

TInquiryCondition InquirySearch(const TInquiryRequest& request, const TTableDef& table, const QStringList& fields,
                                TDbBackend backend, const QStringList& numberTextFields) {
  TInquiryCondition c;
  // A blank value returns Valid true with an empty Where, which means no filter and every row.
  if (request.Value.trimmed().isEmpty()) return c;
  // A column position outside fields, or a field name the table lacks, leaves fieldIndex at -1.
  const int fieldIndex = request.Column >= 0 && request.Column < fields.size() ? table.FieldIndex(fields[request.Column]) : -1;
  if (fieldIndex < 0 || request.Operator < 0 || request.Operator > static_cast<int>(TInquiryOperator::Containing)) {
    c.Valid = false;
    return c;
  }
  const TFieldDef& field = table.Fields[fieldIndex];
  const auto op = static_cast<TInquiryOperator>(request.Operator);
  const TSqlDialect dialect(backend);
  const QString column = TSqlDialect::QuoteName(NameKey(field.Name));
  switch (field.Type) {
    case TFieldType::Date: {
      QDate date = ReadDate(request.Value, request.DatePicture);
      if (!date.isValid()) {
        // The search still runs, on FallbackDate, and InvalidDate lets the screen report the bad
        // value.
        c.InvalidDate = true;
        date = request.FallbackDate;
      }
      DateCondition(c, op, column, date, dialect);
      return c;
    }
    case TFieldType::Timestamp: {
      const QDateTime moment = ReadMoment(request.Value, request.DatePicture);
      if (op == TInquiryOperator::Containing || !moment.isValid()) {
        c.Valid = false;
        return c;
      }
      c.Where = QStringLiteral("%1 %2 ?").arg(column, QLatin1String(Comparison(op)));
      c.Params = {EncodeValue(backend, TFieldType::Timestamp, moment)};
      return c;
    }
    case TFieldType::Text:
    case TFieldType::Memo:
      if (op == TInquiryOperator::Containing) {
        c.Where = dialect.Like(column, QStringLiteral("?"));
        c.Params = {QLatin1Char('%') + TSqlDialect::EscapeLike(request.Value) + QLatin1Char('%')};
      } else if ((op == TInquiryOperator::Less || op == TInquiryOperator::Greater) && IsDigits(request.Value) &&
                 numberTextFields.contains(field.Name, Qt::CaseInsensitive)) {
        // By value: a shorter number is the smaller one.
        const QString cmp = QLatin1String(Comparison(op));
        // For ">" with the value 120, a row matches when its length is above 3, or when its length
        // is 3 and its text is above "120". So 99 comes below and 1000 above, as they do as
        // numbers.
        c.Where = QStringLiteral("(length(%1) %2 ? OR (length(%1) = ? AND %1 %2 ?))").arg(column, cmp);
        const auto length = static_cast<int>(request.Value.size());
        c.Params = {length, length, request.Value};
      } else {
        c.Where = QStringLiteral("%1 %2 ?").arg(column, QLatin1String(Comparison(op)));
        c.Params = {request.Value};
      }
      return c;
    default: {
      // Containing is never valid on these types. NumericValue returns null both for unreadable
      // values and for column types it does not handle.
      const QVariant value = op == TInquiryOperator::Containing ? QVariant() : NumericValue(field.Type, request.Value, backend);
      if (value.isNull()) {
        c.Valid = false;
        return c;
      }
      c.Where = QStringLiteral("%1 %2 ?").arg(column, QLatin1String(Comparison(op)));
      c.Params = {value};
      return c;
    }
  }
}

bool ApplyInquiryFilter(Table& table, const TInquiryCondition& condition, const std::function<void()>& first) {
  if (!condition.Valid) return false;
  try {
    table.SetFilter(condition.Where, condition.Params);
    first();
  } catch (const EDBEngineError& e) {
    // Only a lost connection is passed up; any other engine error means the backend refused the
    // condition. Exceptions of other types are not caught here.
    if (e.LastCode() == kDbConnectionLost) throw;
    return false;
  }
  return true;
}
