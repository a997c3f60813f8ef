/*
 * Orders numbers kept as text. Two texts made only of ASCII digits compare by value, judged by the
 * length of the digits once leading zeros are dropped and then by the digits themselves, and ties
 * are broken by UTF-8 bytes. Any other pair of texts compares by UTF-8 bytes. The SQL builders
 * produce the same ordering and bounds for the database, adding their parameters to `params` in
 * the order of their placeholders.
 */
#include "runtime/books/number_text.h"

#include <algorithm>

#include "runtime/db/dialect.h"

namespace {

int CompareBytes(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8();
  const QByteArray y = b.toUtf8();
  return x < y ? -1 : (y < x ? 1 : 0);
}

QStringView WithoutLeadingZeros(const QString& digits) {
  qsizetype i = 0;
  while (i + 1 < digits.size() && digits[i] == QLatin1Char('0')) ++i;
  return QStringView(digits).mid(i);
}

int CompareDigits(const QString& a, const QString& b) {
  const QStringView x = WithoutLeadingZeros(a);
  const QStringView y = WithoutLeadingZeros(b);
  // Without leading zeros, more digits means a larger value: "10" comes after "9".
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  const int byValue = x.compare(y);
  if (byValue != 0) return byValue < 0 ? -1 : 1;
  // Equal values fall back to full bytes: "07" comes before "7".
  return CompareBytes(a, b);
}

}  // namespace

bool IsDigitText(const QString& text) {
  if (text.isEmpty()) return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

int CompareNumberText(const QString& a, const QString& b) {
  if (IsDigitText(a) && IsDigitText(b)) return CompareDigits(a, b);
  return CompareBytes(a, b);
}

void SortNumberTexts(QStringList& texts) {
  // A single non-digit or empty text puts the whole list in byte order; the stable sort keeps
  // texts that compare equal in their original order.
  const bool digits = std::all_of(texts.begin(), texts.end(), IsDigitText);
  std::stable_sort(texts.begin(), texts.end(), [digits](const QString& a, const QString& b) {
    return (digits ? CompareDigits(a, b) : CompareBytes(a, b)) < 0;
  });
}

QString NumberTextOrderSql(const QString& column) {
  const QString name = TSqlDialect::QuoteName(NameKey(column));
  return QStringLiteral("length(%1), %1").arg(name);
}

QString NumberTextBoundSql(TDbBackend backend, const QString& column, const QString& bound, bool atLeast,
                           QVariantList& params) {
  const QString op = atLeast ? QStringLiteral(">") : QStringLiteral("<");
  // Appending "=" makes the operator >= or <=; this byte comparison also serves as the ELSE branch
  // below.
  const QString bytes = QStringLiteral("%1 %2= ?").arg(column, op);
  if (!IsDigitText(bound)) {
    params << bound;
    return bytes;
  }
  // The digits-only test on the column: a regular expression on PostgreSQL, and on the other
  // backend GLOB together with a check that the text is not empty.
  const QString digits = backend == TDbBackend::PostgreSQL
                             ? QStringLiteral("%1 ~ '^[0-9]+$'").arg(column)
                             : QStringLiteral("(%1 <> '' AND %1 NOT GLOB '*[^0-9]*')").arg(column);
  // The value's digits without leading zeros ("0" for zeros only).
  const QString value = QStringLiteral("(CASE WHEN ltrim(%1, '0') = '' THEN '0' ELSE ltrim(%1, '0') END)").arg(column);
  const QString stripped = WithoutLeadingZeros(bound).toString();
  // A longer value, or one as long and after in byte order, or the same
  // value with the texts in byte order.
  params << stripped << stripped << bound << bound;
  // The four placeholders take, in order, the stripped bound twice (the value comparison and the
  // equality test), then the full bound twice (the byte tie-break and the ELSE branch). With bound
  // "007" and `atLeast`, a column holding "10" is longer than "7" and passes.
  return QStringLiteral("(CASE WHEN %1 THEN (length(%2) %3 %4 OR (length(%2) = %4 AND (%2 %3 ? OR (%2 = ? AND %5))))"
                        " ELSE %6 END)")
      .arg(digits, value, op, QString::number(stripped.size()), QStringLiteral("%1 %2= ?").arg(column, op), bytes);
}
