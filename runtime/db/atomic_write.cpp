#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- atomic write

TAtomicWrite::TAtomicWrite(Database& db, TDurability durability)
    : db_(db), durable_(durability == TDurability::Durable) {
  TDbCore& c = db.Core();
  if (c.inScope) Refuse(kDbInvalidRequest, QStringLiteral("An atomic write is already open on this database."));
  if (c.IsPg()) {
    c.CountStatement();
    if (!c.db.transaction()) c.Fail(c.db.lastError());
    if (!durable_) {
      try {
        c.ExecDirect(QStringLiteral("SET LOCAL synchronous_commit = off"));
      } catch (...) {
        c.db.rollback();
        throw;
      }
    }
  } else {
    c.RequireFolder();
    // No statement of the connection may keep an older read snapshot into
    // the write: SQLite would refuse the write on a stale snapshot.
    for (const auto& q : std::as_const(c.stmts))
      if (q->isActive()) q->finish();
    // The setting holds for the connection: set back when the scope ends.
    if (!durable_) c.Run(c.SqliteSyncPragma(false));
    try {
      c.Run(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
      RestoreDurability();
      throw;
    }
  }
  c.inScope = true;
  c.gatherLost = false;
  c.appendBroken = false;
  c.scopeUndoMark = c.undo.size();
}

TAtomicWrite::~TAtomicWrite() {
  if (done_) return;
  TDbCore& c = db_.Core();
  c.gathered.clear();
  c.gathering = false;
  if (c.IsPg()) c.db.rollback();
  else QSqlQuery(c.db).exec(QStringLiteral("ROLLBACK"));
  RestoreDurability();
  if (c.scopeUndoMark < c.undo.size()) c.undo.resize(c.scopeUndoMark);
  try {
    c.EndScope();
  } catch (...) {
    // A lock that cannot be released now goes with the session.
  }
  c.InvalidateTables(false);
}

// SQLite: the connection's setting back to the session's own
// (SetFlushEachCommit); a PostgreSQL setting made with SET LOCAL ends with
// its transaction.
void TAtomicWrite::RestoreDurability() {
  TDbCore& c = db_.Core();
  if (durable_ || c.IsPg()) return;
  QSqlQuery(c.db).exec(c.SqliteSyncPragma(c.flushEachCommit));
}

void TAtomicWrite::SetLargeSets(int sortMegabytes) {
  TDbCore& c = db_.Core();
  if (done_) Refuse(kDbInvalidRequest, QStringLiteral("The atomic write is finished."));
  if (sortMegabytes < 1) Refuse(kDbInvalidRequest, QStringLiteral("A sort needs some memory."));
  if (c.IsPg())
    c.ExecDirect(QStringLiteral("SELECT set_config('work_mem', '%1MB', true), set_config('jit', 'off', true)")
                     .arg(sortMegabytes));
}

void TAtomicWrite::Savepoint(const std::function<void()>& step) {
  TDbCore& c = db_.Core();
  if (done_) Refuse(kDbInvalidRequest, QStringLiteral("The atomic write is finished."));
  const QString name = QStringLiteral("hb_sp%1").arg(++c.savepointSeq);
  c.ExecDirect(QStringLiteral("SAVEPOINT ") + name);
  const size_t mark = c.undo.size();
  const qsizetype lockMark = c.pendingTxnLocks.size();
  const size_t gatherMark = c.gathered.size();
  const bool appendBroken = c.appendBroken;
  try {
    step();
    // The step's writes held back go now, so that one that fails, fails
    // with the step.
    if (c.gathered.size() > gatherMark) c.FlushGathered();
  } catch (...) {
    if (gatherMark < c.gathered.size()) c.gathered.resize(gatherMark);
    if (lockMark < c.pendingTxnLocks.size()) c.pendingTxnLocks.resize(lockMark);
    QSqlQuery(c.db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    QSqlQuery(c.db).exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
    c.appendBroken = appendBroken;
    if (mark < c.undo.size()) c.undo.resize(mark);
    c.InvalidateTables(false);
    throw;
  }
  c.ExecDirect(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void TAtomicWrite::Together(const std::function<void()>& writes) {
  TDbCore& c = db_.Core();
  if (done_) Refuse(kDbInvalidRequest, QStringLiteral("The atomic write is finished."));
  const bool outer = c.gathering;
  c.gathering = true;
  try {
    writes();
  } catch (...) {
    c.gathering = outer;
    c.gathered.clear();
    c.gatherLost = true;
    throw;
  }
  c.gathering = outer;
  if (!outer) c.FlushGathered();
}

void TAtomicWrite::Commit() {
  TDbCore& c = db_.Core();
  if (done_) Refuse(kDbInvalidRequest, QStringLiteral("The atomic write is finished."));
  if (c.gatherLost || c.appendBroken)
    Refuse(kDbInvalidRequest, QStringLiteral("A step of the atomic write failed: it cannot commit, and is rolled back."));
  if (c.IsPg()) {
    c.FlushGathered();
    // Records appended in the local transaction are locked before others
    // can see them.
    c.TakePendingTxnLocks();
    // PostgreSQL turns the commit of a failed transaction into a rollback;
    // QSqlDatabase::commit reports it.
    c.CountStatement();
    if (!c.db.commit()) {
      const QSqlError e = c.db.lastError();
      if (c.ConnectionLost(e))
        throw EDBEngineError(kDbConnectionLost, QStringLiteral("The connection to the database server was lost: the changes were not saved."));
      throw EDBEngineError(kDbBackendError, QStringLiteral("The changes were not saved: %1").arg(e.text().trimmed()));
    }
  } else {
    c.Run(QStringLiteral("COMMIT"));
    RestoreDurability();
  }
  done_ = true;
  // Committed: whatever fails from here on does not undo the posting, so
  // it is logged, never reported as a failure of the write.
  try {
    c.EndScope();
  } catch (const std::exception& e) {
    qWarning("Locks of a committed atomic write were not released: %s", e.what());
  }
}
