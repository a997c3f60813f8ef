#pragma once
// Every table of a company folder that the system declares, in one list:
// what the company-creation option creates in a new company folder. A
// subsystem that adds company tables adds their definitions here. Also the
// general-ledger accounts `glm` that the entry modules check accounts against.

#include <QList>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

// `glm`: `Glm_account` (key) and `Glm_description`.
TTableDef GlmTableDef();

// Every company table definition: ctrl, Periods, tjlh, tjld, glm, sup,
// cap, caph, apori.
QList<TTableDef> CompanyTableDefs();

// Creates the company tables that are missing in `company`, and gives the
// control record its one row when it has none.
void CreateCompanyTables(Database& company);
