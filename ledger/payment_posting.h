#pragma once
// The posting of a payment applied to a partner's open documents, or of a
// payment not tied to a partner, from the work tables of TPaymentWork: its
// checks, then in one atomic write the journal lines, the bank
// reconciliation rows, the cash document with its lines, the partner's
// payment rows and remainder, and the partner's balance and date of last
// payment. No window: the screens map a refusal to their message line.

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "ledger/payment_profile.h"
#include "ledger/payment_work.h"
#include "runtime/db/database.h"
#include "runtime/db/query.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"

struct TPaymentDocument {
  QString PartyCode;  // empty: not tied to a partner
  QString Reference;
  QDate Date;  // invalid when the typed date is not a date
  QString Comment;
  int Period = 0;  // the session's posting period
  // The profile's other header flags, by field name.
  QHash<QString, bool> Flags;
};

// Why a payment is refused, in the order the checks run.
enum class TPaymentRefusal {
  None,
  ReferenceRequired,
  ReferenceTooLong,           // longer than the narrowest field that stores it (Subject: the width)
  NoPartyWithoutComment,      // a question: no partner and an empty comment
  AccountMissing,             // a line's account is not in the chart, or a line with an amount has none
  TotalsDiffer,
  ControlAccountWithoutParty, // a line with an amount on a control account, no partner
  InvalidDate,
  UnknownParty,               // the partner is not (or no longer) in the partner file
  // Refused by Post only:
  OtherPartysDocument,        // an open document paid belongs to another partner (Subject: its invoice)
  PaidMeanwhile,              // an open document paid changed since it was read (Subject: its invoice)
  ReferenceUsed,              // a payment row of this reference, invoice and date exists (Subject: the reference)
};

struct TPaymentCheck {
  TPaymentRefusal Refusal = TPaymentRefusal::None;
  int Line = 0;  // 1 to 20 for the line refusals
  QString Subject;  // what the message names, where the refusal says
  bool Ok() const { return Refusal == TPaymentRefusal::None; }
};

// Refused inside the posting: nothing was written.
class EPaymentRefused : public Exception {
 public:
  explicit EPaymentRefused(TPaymentCheck check);
  ~EPaymentRefused() override;
  TPaymentCheck Check;
};

// Where the test hook runs inside the atomic write.
enum class TPaymentStep { HeaderPosted };

class TPaymentPosting {
 public:
  // The tables `ctrl`, `glm`, the partner file, the transactions, `concil`,
  // the document pair, `tjlh` and `tjld` must exist. The control and bank
  // accounts are read from `ctrl` here, once, as the screens read them when
  // they open.
  TPaymentPosting(Database& db, const TPaymentProfile& profile);
  ~TPaymentPosting();
  TPaymentPosting(const TPaymentPosting&) = delete;
  TPaymentPosting& operator=(const TPaymentPosting&) = delete;

  // The checks before anything is written, in order; the first refusal is
  // returned. `commentConfirmed`: the user answered that a payment not
  // tied to a partner may go without a comment.
  TPaymentCheck Check(const TPaymentDocument& doc, TPaymentWork& work, bool commentConfirmed);

  // Posts the payment in one atomic write (a TLockedWrite): the partner
  // row and the journal headers that exist are locked before the write
  // opens; while another station holds one, the posting waits through
  // `wait` outside it and starts again. Refused before anything is
  // written: an open document with a payment that belongs to another
  // partner than the document's; under the partner's lock, an open
  // document with a payment whose open amount (the sum of the partner's
  // rows of its invoice) is no longer the amount read into the work table
  // (paid or changed meanwhile: the screen reads them again); a payment
  // row whose key exists (the reference used for the invoice and date).
  // A payment above the open amount passes. Inside: one journal line per
  // distribution line with an account and an amount, a `concil` row per
  // such line on a bank account, the header with one slot per line in
  // grid order, and for a partner one payment row per open document with
  // a payment (a document line for a payment above 0), the remainder row
  // and the partner's balance, moved by the net of the control lines. A
  // refusal (EPaymentRefused) or any failure, a payment row whose key
  // exists included, leaves every table as it was. The work tables are
  // only read: the screen's reset empties them (TPaymentWork::Empty) once
  // the posting has returned, so a refused or failed payment stays as typed.
  void Post(const TPaymentDocument& doc, TPaymentWork& work, TRetryWait& wait);

  void SetStepHook(std::function<void(TPaymentStep)> hook) { stepHook_ = std::move(hook); }
  // Test hook: may change the journal lines before they are written.
  void SetJournalHook(std::function<void(QList<TJournalLine>&)> hook) { journalHook_ = std::move(hook); }

 private:
  struct TOpenPayment;
  TPaymentCheck CheckLines(const TPaymentDocument& doc, const QList<TPaymentLine>& lines, bool commentConfirmed,
                           const QHash<int, int>& chart);
  QList<TPaymentLine> ReadLines(TPaymentWork& work);
  QList<TOpenPayment> ReadPayments(TPaymentWork& work);
  // The first open document with a payment whose open amount in the ledger
  // differs from the one read into the work table (empty when none).
  QString ChangedDocument(TPaymentWork& work, const QString& party);
  // The accounts of the lines that are in `glm`, with their currency.
  QHash<int, int> Chart(const QList<TPaymentLine>& lines);
  int JournalOf(const TPaymentDocument& doc, int partyCurrency, const QList<TPaymentLine>& lines,
                const QHash<int, int>& chart, const std::array<int, 5>& bank) const;
  // The values of a payment row of the transactions table, in insert.
  void FillPaymentRow(const TPaymentDocument& doc, const QString& party, const QString& invoice, const QDate& due,
                      const QString& type, Currency amount, const QDateTime& now);

  Database& db_;
  TPaymentProfile profile_;
  Table ctrl_, party_, trx_, concil_, header_, lines_, tjlh_, tjld_;
  std::array<int, 5> control_{}, bank_{};
  // The reads of every posting, prepared once.
  std::unique_ptr<Query> chart_, payments_, changed_;
  // The widest reference that every field storing it takes whole.
  int referenceWidth_ = 0;
  int chartPlaces_ = 0;
  QString paymentsTable_, changedTable_;
  std::function<void(TPaymentStep)> stepHook_;
  std::function<void(QList<TJournalLine>&)> journalHook_;
};
