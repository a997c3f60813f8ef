#pragma once
// The company tables of the shared books (ctrl, Periods, tjlh, tjld, glm),
// declared to the data layer's list of company tables (CompanyTableDefs,
// runtime/db/company_schema.h) like each subsystem's own; what the
// company-creation option creates in a new company folder. Also the
// general-ledger accounts `glm` that the entry modules check accounts against.

#include <QList>

#include "runtime/db/company_schema.h"
#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

// `glm`: `Glm_account` (key), `Glm_description` and `Glm_currency` (the
// currency of the account, 0 to 4: the journal of a payment not tied to a
// partner follows its first bank account's).
TTableDef GlmTableDef();

// Brings every company table of `company` up to its definition (missing ones
// created), and gives the control record its one row when it has none.
void CreateCompanyTables(Database& company);
