#pragma once
// The table of entry documents as entered, one declaration for both
// ledgers: `apori` (payables) and `arori` (receivables) differ only in the
// party field, the direct flag and whether the document keeps an order
// number.

#include "runtime/db/table_def.h"

// Distribution slots of a document copy: `Account1` .. `Account15`,
// `Debit1` .. `Debit15`, `Credit1` .. `Credit15`.
inline constexpr int kDocumentSlots = 15;

// One row per posted document (`Seq`), with the index "ByDocument" on
// (`Reference`, party, `Date`). `orderField` empty: no order number.
TTableDef EntryDocumentsTableDef(const QString& name, const QString& partyField, const QString& directField,
                                 const QString& orderField);
