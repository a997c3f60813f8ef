#pragma once
// Purchase order numbers and the lines of the order being entered.

#include <QString>

#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"

// Takes the next order number: the `ivctrl` record is put into edit
// (waiting through `wait` while another station holds it), its
// `Ivctrl_po_number` raised by 1 and posted at once, and the new value
// returned as decimal text without leading zeros ("42"). `ivctrl` is an open
// table of a session of its own, outside the local transaction and atomic
// write of the order it numbers, so that a number once taken stays used
// whatever becomes of the order: a session in a transaction or atomic write
// is refused (kDbInvalidRequest), and so is a company without its `ivctrl`
// row (kDbNotFound). The record is never left in edit.
QString TakeOrderNumber(Table& ivctrl, TRetryWait& wait);

// The session's table of order lines, "cfdettmp" + `sessionNo`, with the
// fields of the template `cfdet01` of the data root: a memory table of the
// company's session (Database::CreateMemoryTable), so that typing a line
// sends nothing to the backend; made, or emptied when it is there. A
// stored table of that name (from an earlier build) is dropped. Returns its
// name.
QString PrepareOrderLineTable(Database& company, Database& dataRoot, int sessionNo);

// Copies an order line into the record being inserted into `to` (a table
// of the fields of `cfdet`): every field of that name, but `Cfdet_line`,
// which the table numbers itself.
void CopyOrderLine(Table& from, Table& to);
