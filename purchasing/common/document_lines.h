#pragma once
// What the lines of the purchasing documents (orders, receipts) share.

#include <QString>

#include "runtime/db/table.h"

// A non-stock line: its line code is empty or "N" in either case (blanks
// around it ignored).
bool NonStockLine(const QString& lineCode);

// Every integer, number and money field of the record in edit or insert
// from position `from` on set to 0 (a new line, a row made with its key).
void ZeroNumberFields(Table& table, int from = 0);
