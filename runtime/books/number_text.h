#pragma once
// Numbers kept as text (order and cheque numbers): where a module sorts
// them or checks a range on them, texts of digits only compare as numbers
// and any other text in byte order of its UTF-8.

#include <QString>
#include <QStringList>

#include <QVariant>

#include "runtime/db/db_config.h"
#include "runtime/db/table_def.h"

// True for a non-empty text of the ASCII digits 0 to 9 only.
bool IsDigitText(const QString& text);

// Compares two texts: both digits only, by value ("9" before "10"; equal
// values, such as "07" and "7", then in byte order); otherwise in byte order
// ("" first, "10A" before "9"). < 0, 0 or > 0. For checking one value
// against bounds; a list mixing digits and other texts is sorted with
// SortNumberTexts.
int CompareNumberText(const QString& a, const QString& b);

// Sorts a list: by value when every text is digits only, else in byte order.
void SortNumberTexts(QStringList& texts);

// The same order in the database (index option for Table::SetIndexFieldNames
// and TIndexDef): the shorter text first, then byte order, which is the
// order by value for numbers written without leading zeros, as order
// numbers are.
inline constexpr int kNumberTextOrder = ixNumericText;

// The order by value whatever the leading zeros ("007" before "10"; equal
// values in byte order), as CompareNumberText compares texts of digits.
inline constexpr int kNumberValueOrder = ixNumberValue;

// The ORDER BY terms of that order for a text column of a Query, on both
// backends: "length(column), column".
QString NumberTextOrderSql(const QString& column);

// A bound condition on a text column (for Table::SetFilter: its values are
// appended to `params`, one per "?"), true where
// CompareNumberText(column, bound) >= 0 when `atLeast`, else <= 0: with a
// bound of digits only, a column of digits only compares by value (then
// in byte order), any other text in byte order.
QString NumberTextBoundSql(TDbBackend backend, const QString& column, const QString& bound, bool atLeast,
                           QVariantList& params);
