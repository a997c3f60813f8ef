#pragma once
// The lock-retrying edit, the guarded opening of a table and the guarded
// creation of an index on the shared receivables table.

#include <QString>
#include <QWidget>

#include "runtime/db/database.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/table.h"
#include "runtime/forms/retry_notice.h"

// EditWithRetry (runtime/db/locked_write.h) takes its wait from the caller:
// a window passes a TLockWait, which shows the notice with Cancel.

// Build A opens the table; build B sets it active and ends its message with
// a full stop. The two are the same operation here.
enum class TOpenTableBuild { A, B };

// Opens the table; on any failure shows an error box naming the table
// (French when language is 2), closes `form` and returns false. The
// exception is not passed on.
QString OpenTableErrorText(const QString& tableName, int language, TOpenTableBuild build);
bool OpenTable(Table& table, int language, QWidget* form, TOpenTableBuild build = TOpenTableBuild::A);

// Adds the index `indexName` on `fields` (names separated by commas) to the
// table "car" of `db`. While the table is held by another session it tells
// the user once and waits; any other engine error, or any other error of
// the runtime's exception type, ends it silently (the index is then
// missing); other exceptions go to the caller.
void CreateCarIndex(const QString& indexName, const QString& fields, Database& db, TRetryWait* wait = nullptr);
