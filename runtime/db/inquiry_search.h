#pragma once
// The search of the inquiry screens: a column chosen by its position in the
// screen's fixed list of fields, an operator by its position in the fixed
// list "=", ">", "<", "<>", "CONTAINING", and a typed value. The result is
// a condition for a cursor's filter (Table::SetFilter) or a query's WHERE:
// column names and operators come only from the two lists, the typed value
// is always a bound parameter, never part of the text.
//
//  - A blank value (spaces only) gives no condition: every row.
//  - Date columns: the value is read with the short date picture (leading
//    zeros optional); a value that is no date is replaced by the caller's
//    fallback date and said in InvalidDate. "=" is the same year, month and
//    day; "<>" another date; "<" and ">" an earlier or later date by year,
//    then month, then day. "CONTAINING" on a date has no condition: the
//    search cannot be opened.
//  - Text and memo columns: "CONTAINING" is the column LIKE "%" + value +
//    "%" with the value's wildcards escaped, so it is found literally and
//    case-sensitively on both backends; the other operators compare the
//    column with the value as typed. A column kept as a number in text
//    (order numbers) compares by value for "<" and ">" when the value is
//    digits only (the shorter text first, as the number-text order does).
//  - Number, money and integer columns: the value (spaces around it
//    ignored, "." as the decimal point) is bound with the column's type; a
//    value that is not such a number, and "CONTAINING", cannot be opened.
//  - Timestamp columns: the value is a date in the short date picture,
//    optionally followed by a time (H:mm or H:mm:ss; a date alone is its
//    midnight), compared with the moment; anything else, and "CONTAINING",
//    cannot be opened.
//  - Logical columns take 1, 0, true or false; other column types cannot
//    be searched.
// The order of the rows is the caller's.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "runtime/db/db_config.h"
#include "runtime/db/table_def.h"

// The operators in the order of the screens' list.
enum class TInquiryOperator { Equal, Greater, Less, NotEqual, Containing };

// What the screen gives: the column's and the operator's positions in their
// lists, and the value as typed.
struct TInquiryRequest {
  int Column = 0;
  int Operator = 0;
  QString Value;
  // The short date picture ("DD/MM/YYYY"), and the date searched for when
  // the value is not a date.
  QString DatePicture = QStringLiteral("DD/MM/YYYY");
  QDate FallbackDate;
};

struct TInquiryCondition {
  // False: no statement can be built (the screen says the statement is not
  // valid and shows an empty list).
  bool Valid = true;
  // The date column's value was not a date: FallbackDate was searched for.
  bool InvalidDate = false;
  // The condition, its values bound in order as "?"; empty: every row.
  QString Where;
  QVariantList Params;
};

// `fields` is the screen's fixed list of searchable fields, by position;
// `numberTextFields` those of them kept as numbers in text. Names of
// `fields` that the table lacks cannot be searched.
TInquiryCondition InquirySearch(const TInquiryRequest& request, const TTableDef& table, const QStringList& fields,
                                TDbBackend backend, const QStringList& numberTextFields = {});

class Table;

// Sets a valid condition as the cursor's filter and runs `first` (the
// screen's move to its first row). False when the condition is not valid or
// the backend refuses it (a value it cannot compare): the screen says the
// statement cannot be made. A lost connection is no such refusal: it goes to
// the caller, as every other failure does.
bool ApplyInquiryFilter(Table& table, const TInquiryCondition& condition, const std::function<void()>& first);
