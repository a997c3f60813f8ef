#pragma once
// A company folder with the shared books: the control record (one row),
// the period names, the journal tables and the scratch table.

#include <QDate>
#include <QString>
#include <array>

#include "runtime/books/journal.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"

// Creates `ctrl` (one row: payables period 4, receivables period 9, the
// four currencies), `Periods` (0 to 13, "Period <n>"), `tjlh`, `tjld` and
// `virmem` in the database's folder.
void CreateBooks(Database& db);

// A journal line of 2024-03-15 on period 4, journal 3, account 2100.
TJournalLine SampleLine(const QString& reference, Currency debit, Currency credit);

// Sets the names, rates and (when given) signs of currencies 1 to 4 on the
// control record `ctrl`, which is being edited.
void SetCtrlCurrencies(Table& ctrl, const std::array<const char*, 4>& names, const std::array<double, 4>& rates,
                       const std::array<const char*, 4>* signs = nullptr);
