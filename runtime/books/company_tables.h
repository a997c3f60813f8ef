#pragma once
// The tables of a company folder that this system defines, in one list,
// and the general-ledger accounts `glm` that the entry modules check
// accounts against.

#include <QList>

#include "runtime/db/table_def.h"

// `glm`: `Glm_account` (key) and `Glm_description`.
TTableDef GlmTableDef();

// Every company table definition: ctrl, Periods, tjlh, tjld, glm, sup,
// cap, caph, apori.
QList<TTableDef> CompanyTableDefs();
