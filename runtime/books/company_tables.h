#pragma once
// The company tables of the shared books (ctrl, Periods, tjlh, tjld, glm),
// declared to the data layer's list of company tables (CompanyTableDefs,
// runtime/db/company_schema.h) like each subsystem's own; what the
// company-creation option creates in a new company folder. Also the
// general-ledger accounts `glm` that the entry modules check accounts against.

#include <QList>
#include <QString>

#include "runtime/db/company_schema.h"
#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

// `glm`: `Glm_account` (key), `Glm_description`, `Glm_currency` (the
// currency of the account, 0 to 4: the journal of a payment not tied to a
// partner follows its first bank account's) and the balances of the
// periods, `Glm_current1` .. `Glm_current14`.
TTableDef GlmTableDef();
inline constexpr int kGlmPeriods = 14;
// The balance field of `period` (1 to 14); any other period raises an
// Exception: the chart has no balance for it.
QString GlmBalanceField(int period);

// `gla`: the rows the general ledger (outside this system) made of the
// journals it posted: `Gla_seq` (key), `Gla_reference`, `Gla_date`,
// `Gla_period`, `Gla_jrnl` (the journal), `Gla_accnt` and `Gla_amount`
// (a debit positive, a credit negative); index "ByReference" on
// (`Gla_reference`, `Gla_date`).
TTableDef GlaTableDef();

// Brings every company table of `company` up to its definition (missing ones
// created), and gives the control record its one row when it has none.
void CreateCompanyTables(Database& company);
