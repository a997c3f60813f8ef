#pragma once
// Tables of the data root that a subsystem owns (templates such as
// `cfdet01`), declared like the company tables (company_schema.h) with an
// object of static storage in the owner's source; the set-up of the data
// root creates those missing (CreateRootTables of the desktop).

#include <QList>

#include "runtime/db/table_def.h"

class TRootTables {
 public:
  explicit TRootTables(QList<TTableDef> (*defs)());
  TRootTables(const TRootTables&) = delete;
  TRootTables& operator=(const TRootTables&) = delete;
};

// Every declared root table definition.
QList<TTableDef> RootTableDefs();
