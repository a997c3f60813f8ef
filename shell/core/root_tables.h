#pragma once
// Tables of the data root that the desktop reads and writes besides the
// session and user tables: the companies, the per-user desktops and the
// Tools menu.

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

class Table;

// Opens `t` to read it through, as the desktop reads its tables at sign-on:
// no table lock (nothing to send on opening and closing) and no record read
// until its first move or search.
void OpenForReading(Table& t);

// comp.db: one row per company, keyed by its number. The company password is
// kept in its protected form (wider than typed).
TTableDef CompTableDef();

// Desktop.db: the components of each user's desktop, rows of a user in the
// order of their autoincrement number.
TTableDef DesktopTableDef();

// apps.db: the items of the Tools menu, in table order.
TTableDef AppsTableDef();

// Creates apps.db with its one standard row (the maintenance of the Tools
// menu, with the rights of the maintenance of parameters) when the table is
// missing; a table that exists is never touched. Returns true when it created it.
bool EnsureAppsTable(Database& dataRoot);
