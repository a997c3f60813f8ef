#pragma once
// Journal headers `tjlh` and lines `tjld`: every entry module hands its
// accounting entries to the general ledger as lines under a header of
// (period, journal, reference, date), whose running totals are the sums of
// its lines' debits and credits.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "runtime/db/database.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/table.h"
#include "runtime/db/table_def.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"

// Primary key (`Tjlh_period`, `Tjlh_journal`, `Tjlh_reference`, `Tjlh_date`).
TTableDef TjlhTableDef();
// Lines in insertion order (`Tjld_autoinc`), with the index "ByHeader" on
// (`Tjld_period`, `Tjld_journal`, `Tjld_reference`, `Tjld_date`).
TTableDef TjldTableDef();

// The kind of entry, which is its home-currency journal number.
enum class TJournal { Sales = 1, Receipts = 2, Purchases = 3, Disbursements = 4 };

// Journal j for the home currency (0), 10 × j + 1 + c for the company's
// foreign currency c (1 to 4): purchases in currency 2 go to journal 33.
// Any other currency number raises an Exception: it is not one of the
// company's currencies, and its entries would go to a journal the general
// ledger does not have.
int JournalNumber(TJournal journal, int currency);

struct TJournalLine {
  int Period = 0;
  int Journal = 0;
  QString Reference;
  QDate Date;
  QString Memo;  // used only when the line creates its header
  int Account = 0;
  QString Description;
  Currency Debit;   // one of the two amounts is 0
  Currency Credit;
};

// Journal postings run in a TLockedWrite (the posting's "lock these, then
// write"): in its prepare step LockJournalHeaders locks the headers that
// exist already, so that no header is waited for inside the write.
// `absent`, kept by the caller across the attempts of one write, holds the
// keys found missing by an earlier attempt; they are not looked for again
// when the write starts again after a wait for another record. A header
// made meanwhile by another station is met inside the write, where its
// lock is only tried (a held one starts the write again, after a wait
// outside), as for a header made between the prepare step and the write.
void LockJournalHeaders(TLockedWrite& write, Table& tjlh, const QList<TJournalLine>& lines,
                        QList<QVariantList>* absent = nullptr);

// A journal document whose debits and credits differ: refused by
// PostJournalLines before anything is written.
class EJournalUnbalanced : public Exception {
 public:
  EJournalUnbalanced(const QString& document, Currency debit, Currency credit);
  ~EJournalUnbalanced() override;
  QString Document;  // the references of its lines
  Currency Debit, Credit;
};

// Posts a document's lines inside the locked write: each header they touch
// (found on its primary key, or appended with the memo of its first line,
// `UserName` of the session record and the time) gets the sums of its
// lines' debits and credits, then the lines are appended in their order,
// each with its header's key. `tjlh` and `tjld` are open tables of the
// write's database. This is the only way lines reach the journal, one
// whole document per call, so that no module posts a journal that does not
// balance: a document whose debits and credits differ
// (EJournalUnbalanced, naming it), a line whose debit and credit are both
// non-zero, or one without a date, is refused before anything is written.
//
// A failure goes to the caller, and the atomic write, left uncommitted,
// writes nothing. A header that exists already, or that another station
// appends at the same moment, is found and added to instead (the append
// writes nothing when the key exists, so it needs no savepoint); a header
// held by another station restarts the write (it is waited for outside
// it). With the `absent` list given to LockJournalHeaders, a header found
// missing there is appended without a look for it (inside
// TAtomicWrite::Together, in the write's one statement on PostgreSQL); one
// written meanwhile by another station is taken off the list and the write
// starts again, its lock then taken in the prepare step.
void PostJournalLines(TLockedWrite& write, Table& tjlh, Table& tjld, const QList<TJournalLine>& lines,
                      QList<QVariantList>* absent = nullptr);

// Runs `post` (a Post of a table) in a savepoint of the scope; when it
// raises, runs it once more; a second exception goes to the caller.
void PostOnceMore(TAtomicWrite& scope, const std::function<void()>& post);
