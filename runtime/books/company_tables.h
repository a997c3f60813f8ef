#pragma once
// Every table of a company folder that the system declares, in one list:
// what the company-creation option creates in a new company folder. A
// subsystem that adds company tables adds their definitions here.

#include <QList>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

QList<TTableDef> CompanyTableDefs();

// Creates the company tables that are missing in `company`, and gives the
// control record its one row when it has none.
void CreateCompanyTables(Database& company);
