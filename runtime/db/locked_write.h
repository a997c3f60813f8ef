#pragma once
// "Lock these, then write": the records a write changes are locked before
// its atomic write opens, in one canonical order (table, row id), and
// nothing waits for a record inside it. A record met held by another
// session (while locking, or inside the write: a record created meanwhile)
// rolls the write back, releases every lock it took, waits outside through
// the caller's TRetryWait and starts again from the beginning. Two writes
// therefore never wait on each other.

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"

struct TTableMeta;
struct TDbCore;

// Puts the table's current record into edit, trying again through `wait`
// while another session holds it (engine error 10241); the wait's Cancel
// abandons with EAbandon; any other exception goes to the caller unchanged.
// Never call it inside an atomic write: use TLockedWrite there.
void EditWithRetry(Table& table, TRetryWait& wait);

// A number a write checks under a record's lock (how many documents carry
// the number it is about to use): `sql` selects one number, with '?'
// placeholders for `values`.
struct TLockedCount {
  QString sql;
  QVariantList values;
};

// The count as a statement of its own.
qint64 CountNow(Database& db, const TLockedCount& count);

// The batch locks of a run over whole tables (Database::TryLockBatch),
// taken together in canonical order before the run's atomic write opens.
// While another session holds a record of one of the tables, every lock
// taken is let go and the run waits outside through the caller's
// TRetryWait (on PostgreSQL first for a moment in the server's queue, where
// new record locks of the table line up behind it), then tries them all
// again: it never holds one table while waiting for another. The wait's
// Cancel abandons with EAbandon. Released when the object goes.
class TBatchLocks {
 public:
  TBatchLocks(Database& db, const QStringList& tables, TRetryWait& wait);
  ~TBatchLocks();
  TBatchLocks(const TBatchLocks&) = delete;
  TBatchLocks& operator=(const TBatchLocks&) = delete;

 private:
  void TakeAll(TDbCore& core, const QList<qint64>& ids, TRetryWait& wait);
  void ReleaseAll();

  Database& db_;
  QList<qint64> held_;
};

class TLockedWrite {
 public:
  TLockedWrite(Database& db, TRetryWait& wait);
  ~TLockedWrite();
  TLockedWrite(const TLockedWrite&) = delete;
  TLockedWrite& operator=(const TLockedWrite&) = delete;

  // The table's current record will be changed by the write. Called from
  // `prepare`, the record is locked once prepare has named them all, in
  // canonical order; called from `write`, at once. The lock is this
  // session's until the write ends, so an Edit of the record inside the
  // write only re-reads it. Returns the lock's number in this attempt
  // (counted from 0 in the order of the calls), for Edit.
  int Lock(Table& table);
  // The same, with a count that the write reads under the lock
  // (LockedCount).
  int Lock(Table& table, const TLockedCount& count);

  // The table's current record will be added to by the write, which other
  // writes may do at the same time: the record is held shared until the
  // write ends. Other shared holders go on; an exclusive holder (an Edit, a
  // write's Lock) keeps it out, and it keeps them out. With a `key` (the
  // values of a key that the count checks, such as a party's invoice
  // number), the key of the table is also held exclusively, and the count
  // is read under it: two writes of one key take turns, writes of
  // different keys of one record go on together. Inside a local
  // transaction, or on a database open for reading only, it is Lock (the
  // record exclusive, no key). The record's copy is read with Read and its
  // figures changed with ChangeFields; an Edit of it is refused.
  int LockShared(Table& table, const TLockedCount& count = {}, const QVariantList& key = {});

  // Inside `write`: the count given with lock `lock`, read under the lock.
  // A record waited for outside the write is taken into it by a statement
  // that sees everything committed before its lock was granted (PostgreSQL):
  // the count comes with it. On SQLite it comes with the record, read as the
  // write opens (the write's Edit of the record then reads it no more).
  // Otherwise it is read now, by a statement of its own.
  qint64 LockedCount(int lock);

  // Inside `write`: puts the record of lock `lock` into edit on `table` (a
  // cursor of the same table) and makes it current, with the copy read with
  // its lock where there is one: no search for it again.
  void Edit(Table& table, int lock);

  // Inside `write`: makes the record of lock `lock` current on `table` (a
  // cursor of the same table), with the copy read with its lock where there
  // is one, without putting it into edit. A record gone meanwhile raises
  // kDbRecordDeleted.
  void Read(Table& table, int lock);

  // Inside `write`: changes fields of the record of lock `lock` on
  // `table`'s table in one statement, each change adding its value to the
  // field as the record is when the statement runs (`add`: number and money
  // fields; a blank counts as 0) or setting it. Values are given as the
  // fields hold them (an amount as its count). Safe under a shared hold:
  // what another write added meanwhile stays. On PostgreSQL inside
  // TAtomicWrite::Together it goes with the write's other writes. The
  // cursor's copy of the record shows the changes.
  struct TFieldChange {
    QString field;
    QVariant value;
    bool add = false;
  };
  void ChangeFields(Table& table, int lock, const QList<TFieldChange>& changes);

  // Inside `write`: adds to number fields of records locked on `table`'s
  // table, each (lock, amount) of `amounts` adding its amount to every
  // field of `fields` of its record, in one statement on PostgreSQL (one
  // prepared update each on SQLite, where a statement costs no round trip),
  // from the copies read with the locks. A local transaction's rollback
  // puts the records back. For a document's figures on many records (the
  // stock rows of an order's lines).
  void AddToFields(Table& table, const QStringList& fields, const QList<QPair<int, double>>& amounts);

  // The atomic write of the current attempt (only inside `write`).
  TAtomicWrite& Scope();

  // Inside `write`: removes every row of `table` (an ordinary table that the
  // write fills again whole, such as a list rebuilt from scratch), all or
  // nothing with the write. On PostgreSQL the rows go at once (TRUNCATE)
  // instead of each being marked dead, which the refill's inserts and every
  // later read would wade through until vacuumed; the table is then held to
  // the end of the write, so other sessions' reads of it wait for the commit
  // and see the new rows. SQLite empties a table at once on a DELETE
  // without a condition.
  void EmptyTable(const QString& table);

  // Runs `prepare` outside any atomic write (find the records and Lock
  // them), then `write` inside one, and commits. On a held record both run
  // again after the wait. Any other exception cancels the edits of the
  // locked tables and goes on to the caller with nothing written. Once the
  // commit has succeeded Run returns normally: what fails afterwards (the
  // release of the locks) is logged, never reported as a failed write.
  void Run(const std::function<void()>& prepare, const std::function<void()>& write);

  // How many times the write was started again (tests and benchmarks).
  int Restarts() const { return restarts_; }

 private:
  struct TWanted {
    std::shared_ptr<const TTableMeta> meta;
    qint64 rowid;
    int lock = -1;  // its number in locks_
    std::shared_ptr<const TLockedCount> count;
    std::optional<qint64> counted;  // read with the lock
    bool shared = false;            // LockShared
    QString key;                    // LockShared: the key held exclusively with it (empty: none)
  };
  // A shared record or a key refused because another session holds it:
  // waited for by its kind (PostgreSQL advisory class and object).
  struct TRefusedHold {
    qint64 cls = 0;
    qint64 obj = 0;
    bool shared = false;
  };
  int Want(Table& table, const TLockedCount& count, bool shared, const QString& key);
  // Inside `write` only (refused otherwise).
  void RequireOpen() const;
  // Lock `lock` of this attempt, which must be of `table`'s table, an open
  // cursor (refused otherwise).
  const TWanted& HeldLock(const Table& table, int lock) const;
  void Take(const TWanted& wanted);
  void TakeShared(const TWanted& wanted);
  // PostgreSQL, outside any write: waits up to `ms` in the server's queue
  // until the hold refused could be granted; false when it still could not.
  bool WaitForHold(const TRefusedHold& hold, int ms);
  void ReleaseKeys();
  void ReadCountedRecords();
  void WaitOutside();
  void ReleaseAll();
  void CancelEdits();

  Database& db_;
  TRetryWait& wait_;
  std::vector<TWanted> wanted_;
  std::vector<TWanted> locks_;  // every Lock of the attempt, by number
  QList<QPair<qint64, qint64>> held_;
  QList<quint64> keysHeld_;  // SQLite: keys held in the lock file
  std::optional<TRefusedHold> refusedHold_;
  QList<Table*> tables_;
  TAtomicWrite* scope_ = nullptr;
  bool preparing_ = false;
  int restarts_ = 0;
};
