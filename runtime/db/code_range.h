#pragma once
// A range of codes (suppliers, clients) on a cursor, for engines that read
// a range of parties and their rows together.

#include <QString>
#include <QStringList>
#include <QVariantList>

class Table;

// A range of codes on a cursor whose index starts with the code field
// `field`: from `from` (empty: the lowest) to `to` (empty: open at its
// end). A range closed at its end becomes the cursor's range; one open at
// its end becomes a condition appended to `conditions`, its value to
// `params`, for the caller's filter.
void SetCodeRange(Table& table, const QString& field, const QString& from, const QString& to, QStringList& conditions,
                  QVariantList& params);
