#pragma once
// The table of entry documents as entered, one declaration for both
// ledgers: `apori` (payables) and `arori` (receivables) differ only in the
// party field, the direct flag and whether the document keeps an order
// number.

#include "runtime/db/table.h"
#include "runtime/db/table_def.h"
#include "runtime/settings/currency.h"

// Distribution slots of a document copy: `Account1` .. `Account15`,
// `Debit1` .. `Debit15`, `Credit1` .. `Credit15`.
inline constexpr int kDocumentSlots = 15;

// One row per posted document (`Seq`), with the index "ByDocument" on
// (`Reference`, party, `Date`). `orderField` empty: no order number.
TTableDef EntryDocumentsTableDef(const QString& name, const QString& partyField, const QString& directField,
                                 const QString& orderField);

// Sets slot `k` (1 to kDocumentSlots) of the document copy in edit or
// insert on `t`: its account, debit and credit.
void SetDocumentSlot(Table& t, int k, int account, Currency debit, Currency credit);
