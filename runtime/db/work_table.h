#pragma once
// Per-session work tables: a fixed prefix followed by the session number, so
// that two running desktops never share one.

#include <QString>

#include "runtime/db/database.h"

// "car_temp" and session 7 give "car_temp7". Throws kDbInvalidRequest for a
// prefix that is not a table name or a negative session number.
QString SessionTableName(const QString& prefix, int sessionNo);

// Makes the session's work table ready to be filled: created with the
// fields, key and indexes of `design` when it is missing or was built to
// another design (that table is replaced), emptied otherwise. Returns its
// name.
QString PrepareSessionTable(Database& db, const QString& prefix, int sessionNo, const TTableDef& design);
