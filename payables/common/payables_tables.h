#pragma once
// The payables tables of a company folder: the supplier file `sup`, the
// payables transactions `cap` and their history `caph`, and the purchase
// documents as entered, `apori`.

#include <utility>

#include "runtime/db/table_def.h"

// One record per supplier; primary key `Sup_code`.
TTableDef SupTableDef();

// Payables transactions. The first five fields (`Cap_supplier`,
// `Cap_invoice`, `Cap_ref`, `Cap_date`, `Cap_type`) are read by position and
// form the primary key, so a purchase row (empty reference) comes first
// among the rows of its invoice and a second note of the same reference,
// date and type clashes (and is then stored under the reference "adj").
// Secondary index "BySupplier" on `Cap_supplier`.
TTableDef CapTableDef();
// The history: the same fields and keys as `cap`, under the name `caph`.
TTableDef CaphTableDef();

// One row per posted purchase document (`Seq`), with the index
// "ByDocument" on (`Reference`, `Supplier`, `Date`). Distribution slots
// `Account1` .. `Account15`, `Debit1` .. `Debit15`, `Credit1` .. `Credit15`.
TTableDef AporiTableDef();
inline constexpr int kAporiSlots = 15;

// The disbursement documents (a cash document pair, ledger/cash_documents.h):
// `cdorihdr` with the partner field `Supplier` and the flag `Not_to_sup`,
// and its lines `cdoridet`.
std::pair<TTableDef, TTableDef> DisbursementDocumentTableDefs();
