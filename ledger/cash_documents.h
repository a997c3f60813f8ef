#pragma once
// The tables of cash movements that both ledgers write: the bank
// reconciliation rows `concil` (one per movement of a bank account), and
// the pair of cash document tables of each ledger (a header per payment or
// receipt with its distribution in 20 numbered slots, and one line per
// invoice it paid).

#include <QString>
#include <QStringList>
#include <utility>

#include "runtime/db/table.h"
#include "runtime/db/table_def.h"

// The distribution slots of a cash document header, `Account1`..`Account20`,
// `Debit1`..`Debit20`, `Credit1`..`Credit20`.
inline constexpr int kCashDocumentSlots = 20;

// `concil`: `Concil_type` (1 deposit, 2 disbursement or cheque),
// `Concil_reference`, `Concil_seq` (key), `Concil_fou_cli_emp` (the partner's
// code, empty when none), `Concil_nom` (40 characters), `Concil_date`,
// `Concil_montant` (the bank line's debit minus its credit), `Concil_tag`
// (reconciled) and `Concil_account`.
TTableDef ConcilTableDef();

// A ledger's cash document pair. The header `header`: `Reference`, the
// partner field `partner`, `Date`, `Seq` (key), one logical field per name of
// `flags`, `Comments` (memo), the 20 slots, `Stamp` and `User`; index
// "ByDocument" on (`Reference`, partner, `Date`). The lines `lines`:
// `Reference`, partner, `Date`, `Header_seq` (the header's `Seq`), `Seq`
// (key), `Invoice`, `Invoice_date`, `Invoice_due_date`, `Invoice_amount`,
// `Invoice_payment`; index "ByHeader" on (`Reference`, partner, `Date`,
// `Header_seq`).
std::pair<TTableDef, TTableDef> CashDocumentTableDefs(const QString& header, const QString& lines, const QString& partner,
                                                     const QStringList& flags);

// A new row of these tables starts with every number and amount at 0 and
// every logical field False: sets them on the row being inserted.
void ZeroNewRow(Table& table);
