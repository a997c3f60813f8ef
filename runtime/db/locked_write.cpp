#include "runtime/db/locked_write.h"

#include <algorithm>

#include "runtime/db/db_error.h"
#include "runtime/db/db_internal.h"

TRetryWait::~TRetryWait() = default;

void EditWithRetry(Table& table, TRetryWait& wait) {
  for (;;) {
    try {
      table.Edit();
      return;
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbRecordLocked) throw;
    }
    if (!wait.Pause()) throw EAbandon();
  }
}

TBatchLocks::TBatchLocks(Database& db, const QStringList& tables, TRetryWait& wait) : db_(db) {
  TDbCore& core = db.Core();
  if (core.inScope) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Batch locks cannot be taken inside an atomic write."));
  QList<qint64> ids;
  for (const QString& table : tables) {
    const qint64 id = core.LoadMeta(table)->lockId;
    if (!ids.contains(id)) ids.append(id);
  }
  std::sort(ids.begin(), ids.end());
  try {
    TakeAll(core, ids, wait);
  } catch (...) {
    ReleaseAll();
    throw;
  }
}

void TBatchLocks::TakeAll(TDbCore& core, const QList<qint64>& ids, TRetryWait& wait) {
  for (;;) {
    qint64 refused = 0;
    bool clash = false;
    for (qint64 id : ids) {
      if (held_.contains(id)) continue;
      if (!core.TryBatchLock(id)) {
        clash = true;
        refused = id;
        break;
      }
      held_.append(id);
    }
    if (!clash) return;
    ReleaseAll();
    if (core.WaitBatchLock(refused, 50)) {
      held_.append(refused);
      continue;
    }
    if (!wait.Pause()) throw EAbandon();
  }
}

TBatchLocks::~TBatchLocks() {
  try {
    ReleaseAll();
  } catch (...) {
    // What cannot be released now goes with the session.
  }
}

void TBatchLocks::ReleaseAll() {
  const QList<qint64> ids = held_;
  held_.clear();
  for (qint64 id : ids) db_.Core().BatchUnlock(id);
}

TLockedWrite::TLockedWrite(Database& db, TRetryWait& wait) : db_(db), wait_(wait) {}

TLockedWrite::~TLockedWrite() {
  try {
    ReleaseAll();
  } catch (...) {
    // What cannot be released now goes with the session.
  }
}

int TLockedWrite::Lock(Table& table) {
  table.RequireBrowse();
  table.RequireCurrent();
  if (&table.Db() != &db_)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Table %1 belongs to another database.").arg(table.TableName()));
  if (!tables_.contains(&table)) tables_.append(&table);
  const TWanted wanted{table.meta_, table.Current()->rowid};
  if (preparing_) wanted_.push_back(wanted);
  else Take(*wanted.meta, wanted.rowid);
  locks_.push_back(wanted);
  return static_cast<int>(locks_.size()) - 1;
}

void TLockedWrite::Edit(Table& table, int lock) {
  if (!scope_ || preparing_) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The locked write is not open."));
  if (lock < 0 || lock >= static_cast<int>(locks_.size()) || !table.Active() || table.meta_->lockId != locks_[lock].meta->lockId)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Table %1 holds no such lock.").arg(table.TableName()));
  if (!tables_.contains(&table)) tables_.append(&table);
  table.EditRow(locks_[lock].rowid);
}

TAtomicWrite& TLockedWrite::Scope() {
  if (!scope_) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The locked write is not open."));
  return *scope_;
}

void TLockedWrite::EmptyTable(const QString& table) {
  Scope();
  TDbCore& core = db_.Core();
  const std::shared_ptr<TTableMeta> meta = core.LoadMeta(table);
  // TRUNCATE cannot be prepared: it runs as it stands.
  core.ExecDirect(QString::fromLatin1(core.IsPg() ? "TRUNCATE %1" : "DELETE FROM %1").arg(meta->sqlName), meta->def.Name);
  for (Table* t : core.tables)
    if (t->Active() && TableKey(t->TableName()) == meta->key) t->AfterRollback(true);
}

void TLockedWrite::Take(const TTableMeta& meta, qint64 rowid) {
  TDbCore& core = db_.Core();
  const TRowKey key{meta.lockId, rowid};
  if (held_.contains(key)) {
    if (core.scopedLocks && core.MoveLockIntoScope(meta, rowid)) held_.removeAll(key);
    return;
  }
  // With the record: the write's Edit of it then sends no re-read.
  core.AcquireRowLock(meta, rowid, nullptr, true);
  auto it = core.rowLocks.find(key);
  it->heldForWrite = !it->scoped;
  if (!it->scoped) held_.append(key);
}

// A record found held by another session (while locking, or inside the
// write) is waited for in the server's lock queue for a short while
// (PostgreSQL), so that stations waiting for one record take it in turn as
// soon as it is free; once granted it is kept for the next attempt. While
// it is still held, the caller's wait pauses (notice, Cancel) and the
// record is waited for again: the document is not started again until the
// record is free. SQLite, or a refusal whose record is not known: the
// caller's pause, then the whole write again.
void TLockedWrite::WaitOutside() {
  TDbCore& core = db_.Core();
  const std::optional<TRowKey> refused = core.refusedRow;
  core.refusedRow.reset();
  for (;;) {
    if (refused && core.WaitRowLock(refused->first, refused->second, 50)) {
      core.rowLocks[*refused].heldForWrite = true;
      held_.append(*refused);
      return;
    }
    if (!wait_.Pause()) throw EAbandon();
    if (!refused || !core.IsPg()) return;
  }
}

void TLockedWrite::ReleaseAll() {
  TDbCore& core = db_.Core();
  const QList<QPair<qint64, qint64>> keys = held_;
  held_.clear();
  for (const TRowKey& key : keys) {
    auto it = core.rowLocks.find(key);
    if (it == core.rowLocks.end()) continue;
    it->heldForWrite = false;
    // A copy read with the lock and not used by an Edit of this write is
    // not left for a later Edit (the record may change meanwhile while a
    // local transaction keeps it locked).
    it->fresh.clear();
    it->hasFresh = false;
    core.ReleaseLock(key);
  }
}

void TLockedWrite::CancelEdits() {
  for (Table* t : tables_) {
    if (!t->Active() || (t->State() != dsEdit && t->State() != dsInsert)) continue;
    try {
      t->Cancel();
    } catch (...) {
    }
  }
}

void TLockedWrite::Run(const std::function<void()>& prepare, const std::function<void()>& write) {
  if (db_.Core().inScope)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("A locked write cannot start inside an atomic write."));
  db_.Core().refusedRow.reset();
  for (;;) {
    try {
      wanted_.clear();
      locks_.clear();
      tables_.clear();
      preparing_ = true;
      prepare();
      preparing_ = false;
      // Canonical order: a write never holds one record while waiting for
      // another, and two writes ask for shared records in the same order.
      std::sort(wanted_.begin(), wanted_.end(), [](const TWanted& a, const TWanted& b) {
        return std::make_pair(a.meta->lockId, a.rowid) < std::make_pair(b.meta->lockId, b.rowid);
      });
      // PostgreSQL outside a local transaction: the locks belong to the SQL
      // transaction and are its first statements (each with the record's
      // re-read), so its end releases them and no unlock is sent. Elsewhere
      // they are taken before it opens. Either way, before anything is
      // written, and never waiting.
      TDbCore& core = db_.Core();
      const bool scoped = core.IsPg() && !core.inTransaction && !core.config.ReadOnly;
      if (!scoped) {
        for (const TWanted& w : wanted_) Take(*w.meta, w.rowid);
        wanted_.clear();
      }
      {
        TAtomicWrite scope(db_);
        core.scopedLocks = scoped;
        for (const TWanted& w : wanted_) Take(*w.meta, w.rowid);
        wanted_.clear();
        scope_ = &scope;
        write();
        scope.Commit();
        scope_ = nullptr;
      }
    } catch (const EDBEngineError& e) {
      scope_ = nullptr;
      preparing_ = false;
      CancelEdits();
      ReleaseAll();
      if (e.LastCode() != kDbRecordLocked) throw;
      ++restarts_;
      WaitOutside();
      continue;
    } catch (...) {
      scope_ = nullptr;
      preparing_ = false;
      CancelEdits();
      ReleaseAll();
      throw;
    }
    // Committed.
    try {
      ReleaseAll();
    } catch (const std::exception& e) {
      qWarning("Locks of a committed write were not released: %s", e.what());
    }
    return;
  }
}
