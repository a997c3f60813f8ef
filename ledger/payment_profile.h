#pragma once
// What differs between the payment engines of the two ledgers (payments to
// suppliers, receipts from clients): one profile per ledger over the
// ledger's entry profile, so that both run the same work tables and the same
// posting.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "ledger/entry.h"
#include "runtime/books/journal.h"
#include "runtime/settings/currency.h"

struct TPaymentDocument;

// A distribution line as the posting reads it. `Blank`: the account was
// never set (it then reads 0).
struct TPaymentLine {
  int Account = 0;
  bool Blank = false;
  QString Description;
  Currency Debit;
  Currency Credit;
  bool HasAmount() const { return Debit != Currency() || Credit != Currency(); }
};

// A payment row written for one open document.
struct TPaymentRowWritten {
  QString Invoice;
  QDate InvoiceDate;
  Currency Payment;
};

// What a posting hands to its profile's hooks, inside its atomic write.
struct TPaymentRun {
  const TPaymentDocument& Document;
  // The ledger's control accounts of currencies 0 to 4, and the five bank
  // accounts (`Ctrl_bank_accnt1`..`Ctrl_bank_accnt5`).
  std::array<int, 5> Control{};
  std::array<int, 5> Bank{};
  // The header's flags as the document gave them; an after-line hook may
  // change them for the partner hook (the header is written already).
  QHash<QString, bool> Flags;
  // Debits and credits of the control lines posted so far.
  Currency ControlDebit, ControlCredit;
  // The payment rows written, in invoice-number order.
  QList<TPaymentRowWritten> Rows;
  // The change of the partner's balance (for the partner hook).
  Currency Net;
};

struct TPaymentProfile {
  // The partner and transaction tables and fields, the control accounts,
  // the ledger's period and the sign of its amounts.
  TLedgerProfile Ledger;
  // The journal kind of the payments (their journal is that of the
  // partner's currency).
  TJournal Journal = TJournal::Disbursements;
  // The control record's default accounts of the distribution (stem + 1..8).
  QString DefaultAccountStem;
  // The partner's own bank account, put on a line of its own (empty: the
  // ledger's partners have none).
  QString PartyBankAccount;
  // A default account that is one of the five bank accounts is replaced by
  // the bank account of the partner's currency, when that one is set.
  bool BankByCurrency = false;
  // The prefix of the distribution work table.
  QString DistributionPrefix;
  // The cash document pair: the header and line tables, their partner
  // field and the header's flag of a payment not tied to a partner.
  QString HeaderTable, LineTable, DocumentParty, NoPartyFlag;
  // The header's other flags: boxes of the screen, all unchecked whenever
  // a payment starts or ends.
  QStringList HeaderFlags;
  // `Concil_type` of the bank lines.
  int ConcilType = 2;
  // Due date of a payment row: the invoice's (true) or the transaction date.
  bool DueDateFromInvoice = true;
  // (ledger field, open-document field): copied from an invoice's first
  // ledger row into its open document, and from the open document into the
  // payment rows.
  QList<QPair<QString, QString>> OpenDocumentFields;
  QList<QPair<QString, QString>> PaymentRowFields;
  // The type of the remainder row when only the control debit (only the
  // control credit) is not 0.
  QString DebitRemainderType, CreditRemainderType;
  // The partner's date of last payment.
  QString PartyLastPayment;
  // The screen: whether a payment not tied to a partner makes the
  // open-documents grid live (it stays empty either way); whether the date
  // box is blank while the screen is idle, a valid date typed then becoming
  // the default date at once (so the next payment offers it).
  bool NoPartyActivatesGrid = true;
  bool DateBlankWhenIdle = false;
  // Inside the posting: after each posted line (in grid order), and on the
  // partner row (in edit) before it is posted.
  std::function<void(const TPaymentLine&, TPaymentRun&)> AfterLine;
  std::function<void(Table& party, TPaymentRun&)> BeforePartyPost;
};
