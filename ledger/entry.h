#pragma once
// Entry documents of a subsidiary ledger and their posting: a purchase or
// sale, debit note, credit note or adjustment for a party (supplier or
// client), or a direct (cash) document without one, with eleven
// distribution lines. The payables and receivables entries are this one
// engine under a ledger profile: which tables and fields hold the party,
// its transactions and the documents as entered, which control accounts
// are the ledger's, its journal and the sign of its amounts.

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "runtime/books/ctrl.h"
#include "runtime/books/journal.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"

// The document types in the order of the entry screens' lists.
enum class TEntryType { Purchase = 0, Debit = 1, Credit = 2, Adjustment = 3 };
// The transaction type code: "1", "4", "5", "3".
QString EntryTypeCode(TEntryType type);

// The order of the document checks. The engine's own checks (dates, one
// side per line) run before the totals in both.
enum class TEntryCheckOrder {
  // invoice, Dr/Cr reference, a direct document without comments, dates,
  // one side per line, totals, order, lines, party (purchases)
  ReferenceFirst,
  // invoice, dates, one side per line, totals, Dr/Cr reference, a direct
  // document without comments, lines, party (sales)
  TotalsFirst,
};

struct TLedgerProfile {
  TLedger Ledger = TLedger::Payables;
  TJournal Journal = TJournal::Purchases;
  // +1: the party's amount is debit − credit of its control line
  // (receivables); −1: credit − debit (payables).
  int Sign = -1;
  // Party file.
  QString PartyTable, PartyCode, PartyName, PartyCurrency, PartyBalance;
  // For a purchase or sale: the last date, the last amount (added to or
  // replaced, per `LastReplaced`) and the month's and year's totals.
  QString PartyLastDate, PartyLast, PartyMonth, PartyYear;
  bool LastReplaced = false;
  // Transactions.
  QString TrxTable, TrxParty, TrxInvoice, TrxRef, TrxDate, TrxType, TrxDueDate, TrxAmount, TrxMemo, TrxUser,
      TrxStamp;
  // Documents as entered; `OriOrder` empty when the ledger has no order number.
  QString OriTable, OriParty, OriDirect, OriOrder;
  // Control record: the control account of the home currency and the stem
  // of those of currencies 1 to 4 (stem + 2 .. stem + 5).
  QString ControlAccount, ControlCurrencyStem;
  // The party's default accounts 1 to 3 (lines 2 to 4) and the control
  // record's stem of the default accounts of lines 2 to 9 (stem + 1 .. 8).
  QString PartyAccountStem, DefaultAccountStem;
  // The party's hold field: a party whose field is True is refused
  // (`PartyOnHold`); empty when the ledger has none.
  QString PartyHold;
  // Transaction fields copied from the party record (transaction field,
  // party field), and transaction fields written as 0.
  QList<QPair<QString, QString>> TrxFromParty;
  QStringList TrxZero;
  TEntryCheckOrder CheckOrder = TEntryCheckOrder::ReferenceFirst;
};

inline constexpr int kEntryLines = 11;

struct TEntryLine {
  int Account = 0;
  QString Description;
  Currency Debit;
  Currency Credit;
  bool HasAmount() const { return Debit != Currency() || Credit != Currency(); }
};

struct TEntryDocument {
  QString PartyCode;  // empty for a direct document
  bool Direct = false;
  TEntryType Type = TEntryType::Purchase;
  QString Invoice;
  QString Reference;  // the Dr/Cr reference
  QDate Date;
  QDate DueDate;
  QString Comments;
  QString Order;  // purchase order number, may be empty
  int Period = 0;
  std::array<TEntryLine, kEntryLines> Lines;

  // The totals, always the sums of the lines.
  Currency TotalDebit() const;
  Currency TotalCredit() const;
};

// Why a document is refused, in the order the checks run.
enum class TEntryRefusal {
  None,
  InvoiceRequired,        // empty invoice number
  InvoiceTooLong,         // longer than the narrowest field that stores it (Subject: the width)
  ReferenceRequired,      // a type other than a purchase or sale without its Dr/Cr reference
  ReferenceTooLong,       // the Dr/Cr reference, likewise
  DirectWithoutComments,  // a question: a direct document without comments
  InvalidDates,           // the date or the due date is not a date
  TotalsDiffer,
  UnknownOrder,           // the order number is not an order
  ControlAccountOnDirect, // a direct document uses one of the ledger's control accounts
  AccountNotInChart,      // a line with an amount whose account is not in `glm`
  UnknownParty,
  InvoiceExists,          // a purchase or sale of that number exists for the party
  NoSuchInvoice,          // a debit or credit note for an invoice the party never had
  BothAmounts,            // a line with a debit and a credit
  PartyOnHold,            // the party's hold field is True
};

struct TEntryCheck {
  TEntryRefusal Refusal = TEntryRefusal::None;
  int Line = 0;  // 1 to 11 for the line refusals
  QString Subject;  // what the message names, where the refusal says
  bool Ok() const { return Refusal == TEntryRefusal::None; }
};

// Refused inside the posting: nothing was written.
class EEntryRefused : public Exception {
 public:
  explicit EEntryRefused(TEntryCheck check);
  ~EEntryRefused() override;
  TEntryCheck Check;
};

// The due-days rule: n < 900 gives d + n days; n ≥ 900 day n − 900 of the
// month after d's, or nothing when that day does not exist.
std::optional<QDate> DueDateFromDays(int days, const QDate& from);

// The ledger's control account of each currency (0 to 4) from the current
// row of `ctrl`.
std::array<int, 5> ControlAccounts(Table& ctrl, const TLedgerProfile& profile);

// The invoice check of the entry screens and of the posting: a purchase
// (sale) number already used for the party, or a debit or credit note for a
// number that has no invoice in the ledger; an adjustment always passes. A
// direct document is checked under the empty party code, so a direct note is
// refused. A note needs the invoice's transaction row (type "1"): an invoice
// that a month end removed takes no more notes. A new purchase (sale) number
// is also refused by a document copy of the party: a document without a
// control-account line writes no transaction row, a month end removes the
// row of a settled invoice, and neither number may pass a second time. The
// number is compared as the tables store it: cut to the width of
// their fields. `trx` and `ori` are the open transaction and document
// tables of the profile.
TEntryRefusal CheckInvoiceNumber(Table& trx, Table& ori, const TLedgerProfile& profile, const QString& party,
                                 const QString& invoice, TEntryType type);

// Whether `order` is a purchase order ("2") of `cfhdr`; false when the
// company has no order table.
bool PurchaseOrderExists(Database& db, const QString& order);

// Posts entry documents of one ledger on a company database. The tables
// `ctrl`, `glm`, the party file, the transactions, the documents, `tjlh`
// and `tjld` must exist; the order table (`cfhdr`) is read only when a
// document names an order.
class TEntryPosting {
 public:
  TEntryPosting(Database& db, const TLedgerProfile& profile);
  ~TEntryPosting();
  TEntryPosting(const TEntryPosting&) = delete;
  TEntryPosting& operator=(const TEntryPosting&) = delete;

  // The checks before anything is written, in order; the first refusal is
  // returned. `commentsConfirmed`: the user answered that a direct
  // document may go without comments.
  TEntryCheck Check(const TEntryDocument& doc, bool commentsConfirmed);

  // Posts the document in one atomic write (a TLockedWrite): the party
  // record and the journal header that exists already are locked before
  // the write opens; while another station holds one, the posting waits
  // through `wait` outside the write (its Cancel abandons with EAbandon)
  // and starts again. Inside: the party record as it is now is checked for
  // a hold, the invoice is checked again, then the
  // journal lines (one per line with an account and an amount, journal of
  // the party's currency), the party's balance and totals with one
  // transaction row from the document's first control-account line, and
  // the document. A transaction row whose key exists is stored with the
  // reference "adj"; any other failure, or a refusal (EEntryRefused),
  // leaves nothing written. Once committed the posting returns normally.
  // The control accounts are those of the control record as this posting
  // object read it (once: a screen makes one per document).
  void Post(const TEntryDocument& doc, TRetryWait& wait);

  // Test hook: runs after the journal lines, inside the atomic write.
  void SetMidPostingHook(std::function<void()> hook) { midHook_ = std::move(hook); }
  // Test hook: may change the journal lines before they are written.
  void SetJournalHook(std::function<void(QList<TJournalLine>&)> hook) { journalHook_ = std::move(hook); }

 private:
  TEntryCheck CheckDocument(const TEntryDocument& doc, bool commentsConfirmed, bool partyChecks);
  // The accounts of the document's lines with an amount that are in `glm`,
  // read in one query.
  QSet<int> AccountsInChart(const TEntryDocument& doc);
  int JournalOf(int currency) const;
  // The ledger's control accounts, read once per posting object from the
  // control record as its cursor read it when it opened.
  const std::array<int, 5>& Control();
  // Whether the party record is on hold (never when the ledger has no hold).
  bool PartyOnHold(Table& party) const;
  QList<TJournalLine> JournalLines(const TEntryDocument& doc, int journal, const QString& memo) const;

  Database& db_;
  TLedgerProfile profile_;
  Table ctrl_, glm_, party_, trx_, ori_, tjlh_, tjld_;
  std::optional<std::array<int, 5>> control_;
  // The widest invoice number and Dr/Cr reference that every field storing
  // them takes whole.
  int invoiceWidth_ = 0, referenceWidth_ = 0;
  std::function<void()> midHook_;
  std::function<void(QList<TJournalLine>&)> journalHook_;
};
