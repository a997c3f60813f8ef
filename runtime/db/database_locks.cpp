#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- locks

namespace {
// The object of a record's lock, from its row id column: the row id's low
// 31 bits, as the locks taken with a bound row id use.
QString PgLockObjectSql(const QString& rowidCol) {
  return QStringLiteral("CAST(%1 & 2147483647 AS integer)").arg(rowidCol);
}
}  // namespace

// PostgreSQL: one of the advisory lock functions on the key (class, object):
// a record is (table, row id), a table is (table, -1), the table's batch
// lock (table, kPgBatchKey).
bool TDbCore::PgAdvisory(const QString& function, qint64 cls, qint64 obj) {
  QSqlQuery& q = Stmt(QStringLiteral("SELECT %1(CAST(? AS integer), CAST(? AS integer))").arg(function));
  q.addBindValue(cls);
  q.addBindValue(obj);
  Exec(q);
  const bool result = Next(q) && q.value(0).toBool();
  q.finish();
  return result;
}

bool TDbCore::WaitRowLock(qint64 lockId, qint64 rowid, int ms) {
  if (!IsPg() || inScope || config.ReadOnly) return false;
  const TRowKey key{lockId, rowid};
  if (rowLocks.contains(key)) return true;
  // One statement: a short lock timeout, the wait in the server's queue,
  // then the session's own timeout again. When the wait times out, the
  // statement fails and the server undoes its setting of the timeout with
  // it.
  // The table's batch key is tried (shared) once the record is granted.
  QSqlQuery& q = Stmt(QStringLiteral("SELECT set_config('lock_timeout', ?, false), pg_advisory_lock(CAST(? AS integer), "
                                     "CAST(? AS integer)), set_config('lock_timeout', ?, false), "
                                     "pg_try_advisory_lock_shared(CAST(? AS integer), %1)")
                          .arg(kPgBatchKey));
  q.addBindValue(QString::number(std::max(1, ms)));
  q.addBindValue(lockId);
  q.addBindValue(rowid & 0x7fffffff);
  q.addBindValue(QString::number(kPgLockTimeoutMs));
  q.addBindValue(lockId);
  CountStatement();
  const bool granted = q.exec();
  const bool batchFree = granted && Next(q) && q.value(3).toBool();
  q.finish();
  if (granted && !batchFree) {
    PgAdvisory(QStringLiteral("pg_advisory_unlock"), lockId, rowid & 0x7fffffff);
    return false;
  }
  if (granted) rowLocks.insert(key, TRowLockState{nullptr, false});
  return granted;
}

bool TDbCore::WaitBatchLock(qint64 lockId, int ms) {
  if (!IsPg() || inScope || config.ReadOnly) return false;
  if (batchLocks.contains(lockId)) return true;
  QSqlQuery& q = Stmt(QStringLiteral("SELECT set_config('lock_timeout', ?, false), pg_advisory_lock(CAST(? AS integer), %1), "
                                     "set_config('lock_timeout', ?, false)")
                          .arg(kPgBatchKey));
  q.addBindValue(QString::number(std::max(1, ms)));
  q.addBindValue(lockId);
  q.addBindValue(QString::number(kPgLockTimeoutMs));
  CountStatement();
  const bool granted = q.exec();
  q.finish();
  if (granted) {
    batchLocks.insert(lockId);
    if (inTransaction) txnBatchLocks.insert(lockId);
  }
  return granted;
}

bool TDbCore::TryBatchLock(qint64 lockId) {
  if (config.ReadOnly) Refuse(kDbRecordLocked, QStringLiteral("The database is open for reading only."));
  if (batchLocks.contains(lockId)) return true;
  bool granted;
  if (IsPg()) {
    granted = PgAdvisory(QStringLiteral("pg_try_advisory_lock"), lockId, kPgBatchKey);
  } else {
    RequireFolder();
    granted = lockFile->TryLockBatch(lockId);
  }
  if (granted) {
    batchLocks.insert(lockId);
    if (inTransaction) txnBatchLocks.insert(lockId);
  }
  return granted;
}

void TDbCore::BatchUnlock(qint64 lockId) {
  txnBatchLocks.remove(lockId);
  if (!batchLocks.remove(lockId)) return;
  if (IsPg()) PgAdvisory(QStringLiteral("pg_advisory_unlock"), lockId, kPgBatchKey);
  else if (lockFile) lockFile->UnlockBatch(lockId);
}

bool TDbCore::TryBackendRowLock(qint64 lockId, qint64 rowid) {
  // A read-only database takes no locks (and has no lock file): nothing in
  // it is written.
  if (config.ReadOnly) Refuse(kDbRecordLocked, QStringLiteral("The database is open for reading only."));
  if (IsPg()) {
    // The record and, shared, the table's batch key, in one statement; what
    // was granted of a refused pair is let go.
    QSqlQuery& q = Stmt(QStringLiteral("SELECT pg_try_advisory_lock_shared(CAST(? AS integer), %1), "
                                       "pg_try_advisory_lock(CAST(? AS integer), CAST(? AS integer))")
                            .arg(kPgBatchKey));
    q.addBindValue(lockId);
    q.addBindValue(lockId);
    q.addBindValue(rowid & 0x7fffffff);
    Exec(q);
    const bool next = Next(q);
    const bool batchFree = next && q.value(0).toBool();
    const bool recordFree = next && q.value(1).toBool();
    q.finish();
    if (batchFree && recordFree) return true;
    if (batchFree) PgAdvisory(QStringLiteral("pg_advisory_unlock_shared"), lockId, kPgBatchKey);
    if (recordFree) PgAdvisory(QStringLiteral("pg_advisory_unlock"), lockId, rowid & 0x7fffffff);
    return false;
  }
  RequireFolder();
  return lockFile->TryLockRecord(lockId, rowid);
}

void TDbCore::BackendRowUnlock(qint64 lockId, qint64 rowid, bool shared) {
  if (config.ReadOnly) return;
  if (IsPg()) {
    QSqlQuery& q = Stmt(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer)), "
                                       "pg_advisory_unlock_shared(CAST(? AS integer), %1)")
                            .arg(kPgBatchKey));
    q.addBindValue(lockId);
    q.addBindValue(rowid & 0x7fffffff);
    q.addBindValue(lockId);
    Exec(q);
    q.finish();
    return;
  }
  lockFile->UnlockRecord(lockId, rowid, shared);
}

void RefuseRecordLocked(const QString& table) {
  Refuse(kDbRecordLocked, QStringLiteral("Record locked by another user. Table: %1.").arg(table));
}

void RefuseRecordDeleted(const QString& table) {
  Refuse(kDbRecordDeleted, QStringLiteral("Record deleted by another user. Table: %1.").arg(table));
}

void TDbCore::RefuseHeldRow(const TTableMeta& meta, qint64 rowid) {
  refusedRow = TRowKey{meta.lockId, rowid};
  RefuseRecordLocked(meta.def.Name);
}

void TDbCore::AcquireRowLock(const TTableMeta& meta, qint64 rowid, const void* editor, bool withRecord) {
  const TRowKey key{meta.lockId, rowid};
  auto it = rowLocks.find(key);
  if (it != rowLocks.end()) {
    // A record held shared is only added to (TLockedWrite::ChangeFields):
    // another writer may change it at the same time.
    if (it->shared && editor)
      Refuse(kDbInvalidRequest, QStringLiteral("A record of %1 held shared cannot be edited.").arg(meta.def.Name));
    if (it->editor && editor && it->editor != editor)
      RefuseRecordLocked(meta.def.Name);
    if (editor) it->editor = editor;
    deferred.removeAll(key);
    return;
  }
  if (scopedLocks && inScope && !inTransaction && !config.ReadOnly) {
    LockAndReadScoped(meta, rowid, editor);
    return;
  }
  if (withRecord && IsPg() && !config.ReadOnly) {
    LockAndReadSession(meta, rowid, editor);
    return;
  }
  if (!TryBackendRowLock(meta.lockId, rowid))
    RefuseHeldRow(meta, rowid);
  rowLocks.insert(key, TRowLockState{editor, false});
}

// The lock in the WHERE clause: a record held by another session is not
// returned, so it is never row-locked by this one. FOR UPDATE returns the
// record as last committed, even when its holder committed after this
// statement's snapshot was taken (a re-read in the statement that takes the
// lock would otherwise see the record as it was before); NOWAIT, so that
// nothing waits inside the write for a row that a program outside the suite
// holds. The lock's arguments are bound values, so where the server
// evaluates it does not matter.
void TDbCore::LockAndReadScoped(const TTableMeta& meta, qint64 rowid, const void* editor) {
  const TRowKey key{meta.lockId, rowid};
  QSqlQuery& q = Stmt(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND pg_try_advisory_xact_lock_shared(CAST(? AS integer), "
                                     "%4) AND pg_try_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer)) FOR UPDATE NOWAIT")
                          .arg(meta.selectList, meta.sqlName, meta.rowidCol)
                          .arg(kPgBatchKey));
  q.addBindValue(rowid);
  q.addBindValue(meta.lockId);
  q.addBindValue(meta.lockId);
  q.addBindValue(rowid & 0x7fffffff);
  Exec(q, meta.def.Name);
  TRowLockState state{editor, false};
  state.scoped = true;
  if (Next(q)) {
    state.fresh = DecodeRecord(q, meta, config.Backend);
    state.hasFresh = true;
    q.finish();
  } else {
    q.finish();
    // Held by another session (the record, or the table's batch lock), or
    // gone: only the locks tell.
    QSqlQuery& lock = Stmt(QStringLiteral("SELECT pg_try_advisory_xact_lock_shared(CAST(? AS integer), %1), "
                                          "pg_try_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))")
                               .arg(kPgBatchKey));
    lock.addBindValue(meta.lockId);
    lock.addBindValue(meta.lockId);
    lock.addBindValue(rowid & 0x7fffffff);
    Exec(lock, meta.def.Name);
    const bool granted = Next(lock) && lock.value(0).toBool() && lock.value(1).toBool();
    lock.finish();
    if (!granted) RefuseHeldRow(meta, rowid);
  }
  rowLocks.insert(key, state);
}

// The locks in the WHERE clause, after the row id, so that they are asked
// for the record only: the table's batch key shared, then the record, and
// the batch key let go again when the record is refused, so that nothing is
// kept of a refused pair. The record is read in the statement's snapshot,
// taken before the lock was granted: had the session that held the record
// written it and let it go in between, the copy would be the one before its
// write. Its writer would have marked that copy as replaced (its xmax), and
// xmax is read after the lock (the output is made after the WHERE clause):
// a copy whose xmax is 0 is the last committed one. Any other copy (also one
// that another session's atomic write only row-locked) is read again by the
// Edit, after the lock. No row: the record is held, or gone; the lock alone
// tells, as before.
void TDbCore::LockAndReadSession(const TTableMeta& meta, qint64 rowid, const void* editor) {
  const TRowKey key{meta.lockId, rowid};
  // Fixed per table: the table's lock class is in the text, the record's
  // object is taken from the row's own id, so only the row id is bound.
  if (meta.editLockSql.isEmpty())
    meta.editLockSql = QStringLiteral("SELECT %1, CAST(xmax AS text) FROM %2 WHERE %3 = ? AND CASE WHEN "
                                      "pg_try_advisory_lock_shared(CAST(%4 AS integer), %5) THEN "
                                      "(pg_try_advisory_lock(CAST(%4 AS integer), %6) OR NOT "
                                      "pg_advisory_unlock_shared(CAST(%4 AS integer), %5)) ELSE false END")
                           .arg(meta.selectList, meta.sqlName, meta.rowidCol)
                           .arg(meta.lockId)
                           .arg(kPgBatchKey)
                           .arg(PgLockObjectSql(meta.rowidCol));
  QSqlQuery& q = Stmt(meta.editLockSql);
  q.bindValue(0, rowid);
  Exec(q, meta.def.Name);
  if (!Next(q)) {
    q.finish();
    if (!TryBackendRowLock(meta.lockId, rowid))
      RefuseHeldRow(meta, rowid);
    rowLocks.insert(key, TRowLockState{editor, false});
    return;
  }
  TRowLockState state{editor, false};
  if (q.value(static_cast<int>(meta.cols.size()) + 1).toString() == QLatin1String("0")) {
    state.fresh = DecodeRecord(q, meta, config.Backend);
    state.hasFresh = true;
  }
  q.finish();
  rowLocks.insert(key, state);
}

bool TDbCore::EditLockEndsWithStatement(const TTableMeta& meta, qint64 rowid, const void* editor, bool commits) const {
  if (!IsPg() || inScope || (inTransaction && !commits) || config.ReadOnly) return false;
  const auto it = rowLocks.constFind(TRowKey{meta.lockId, rowid});
  return it != rowLocks.constEnd() && it->editor == editor && !it->heldByTxn && !it->heldForWrite && !it->scoped;
}

// The transaction's locks first (granted at once: the session holds the
// same keys), then the session's let go; each step only once the one before
// it held, and none unless the row was found. The unlocks' answers do not
// choose the row. The record's object is the written row's own id (the
// clause follows the row id's condition), so nothing of it is bound.
// One CASE, not a list of conditions: the server orders a WHERE clause's
// conditions by cost and puts those that name no column first, so over a
// scan of the table the unlock of the batch key's share, which names none,
// would run for every row before the row id is compared, letting go of
// the session's shares of other records (and warning that it holds none).
// A CASE is one condition, evaluated in its own order, after the row id's.
const QString& TDbCore::PassLockToStatementSql(const TTableMeta& meta) const {
  if (meta.passLockSql.isEmpty())
    meta.passLockSql = QStringLiteral(" AND CASE WHEN pg_try_advisory_xact_lock_shared(CAST(%1 AS integer), %2) AND "
                                      "pg_try_advisory_xact_lock(CAST(%1 AS integer), %3) THEN "
                                      "pg_advisory_unlock(CAST(%1 AS integer), %3) IS NOT NULL AND "
                                      "pg_advisory_unlock_shared(CAST(%1 AS integer), %2) IS NOT NULL ELSE false END")
                           .arg(meta.lockId)
                           .arg(kPgBatchKey)
                           .arg(PgLockObjectSql(meta.rowidCol));
  return meta.passLockSql;
}

bool TDbCore::MoveLockIntoScope(const TTableMeta& meta, qint64 rowid, const TLockedCount* count,
                                std::optional<qint64>* counted) {
  auto it = rowLocks.find(TRowKey{meta.lockId, rowid});
  if (!IsPg() || !inScope || it == rowLocks.end() || it->scoped || it->editor || it->heldByTxn) return false;
  // The session's lock is let go once the transaction's holds the record:
  // the record is never free in between. The statement's snapshot is
  // taken after the session's lock was granted, so a count read with it
  // sees every write of the lock's earlier holders.
  const QString countColumn = count ? QStringLiteral(", (%1)").arg(count->sql) : QString();
  QSqlQuery& q = Stmt(QStringLiteral("SELECT %1, pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer)), "
                                     "pg_advisory_unlock_shared(CAST(? AS integer), %4)%5 FROM %2 "
                                     "WHERE %3 = ? AND pg_try_advisory_xact_lock_shared(CAST(? AS integer), %4) "
                                     "AND pg_try_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer)) FOR UPDATE NOWAIT")
                          .arg(meta.selectList, meta.sqlName, meta.rowidCol)
                          .arg(kPgBatchKey)
                          .arg(countColumn));
  q.addBindValue(meta.lockId);
  q.addBindValue(rowid & 0x7fffffff);
  q.addBindValue(meta.lockId);
  if (count)
    for (const QVariant& v : count->values) q.addBindValue(EncodeParam(config.Backend, v));
  q.addBindValue(rowid);
  q.addBindValue(meta.lockId);
  q.addBindValue(meta.lockId);
  q.addBindValue(rowid & 0x7fffffff);
  Exec(q, meta.def.Name);
  if (!Next(q)) {
    q.finish();
    return false;  // gone: the session's lock stays, and is let go as usual
  }
  it->fresh = DecodeRecord(q, meta, config.Backend);
  it->hasFresh = true;
  it->scoped = true;
  it->heldForWrite = false;
  if (count && counted) *counted = q.value(static_cast<int>(meta.def.Fields.size()) + 3).toLongLong();
  q.finish();
  return true;
}

bool TDbCore::TakeFresh(qint64 lockId, qint64 rowid, QList<QVariant>* values) {
  auto it = rowLocks.find(TRowKey{lockId, rowid});
  if (it == rowLocks.end() || !it->hasFresh) return false;
  *values = std::move(it->fresh);
  it->fresh.clear();
  it->hasFresh = false;
  return true;
}

void TDbCore::ReleaseLock(const TRowKey& key) {
  auto it = rowLocks.find(key);
  if (it == rowLocks.end() || it->editor || it->heldByTxn || it->heldForWrite) return;
  // The atomic write's end releases it on the server.
  if (it->scoped) return;
  if (inScope) {
    if (!deferred.contains(key)) deferred.append(key);
    return;
  }
  const bool shared = it->shared;
  rowLocks.erase(it);
  BackendRowUnlock(key.first, key.second, shared);
}

void TDbCore::ReleaseLocks(const QList<TRowKey>& keys) {
  if (!IsPg() || inScope || config.ReadOnly || keys.size() < 2) {
    for (const TRowKey& key : keys) ReleaseLock(key);
    return;
  }
  QStringList tables, rows;
  for (const TRowKey& key : keys) {
    auto it = rowLocks.find(key);
    if (it == rowLocks.end() || it->editor || it->heldByTxn || it->heldForWrite || it->scoped) continue;
    rowLocks.erase(it);
    tables << QString::number(key.first);
    rows << QString::number(key.second & 0x7fffffff);
  }
  if (rows.isEmpty()) return;
  // Each record, then its share of the table's batch key, as
  // BackendRowUnlock does.
  QSqlQuery& q = Stmt(QStringLiteral("SELECT bool_and(pg_advisory_unlock(k.a, k.b)), bool_and(pg_advisory_unlock_shared(k.a, %1)) "
                                     "FROM unnest(CAST(? AS integer[]), CAST(? AS integer[])) AS k(a, b)")
                          .arg(kPgBatchKey));
  q.addBindValue(QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}'));
  q.addBindValue(QLatin1Char('{') + rows.join(QLatin1Char(',')) + QLatin1Char('}'));
  Exec(q);
  q.finish();
}

void TDbCore::TakePendingTxnLocks() {
  QList<TRowKey> keys;
  QSet<TRowKey> seen;
  for (const TRowKey& key : std::as_const(pendingTxnLocks))
    if (!rowLocks.contains(key) && !seen.contains(key)) {
      seen.insert(key);
      keys.append(key);
    }
  pendingTxnLocks.clear();
  if (keys.isEmpty()) return;
  QStringList tables, rows;
  for (const TRowKey& key : keys) {
    tables << QString::number(key.first);
    rows << QString::number(key.second & 0x7fffffff);
  }
  QSqlQuery& q = Stmt(QStringLiteral("SELECT pg_try_advisory_lock_shared(k.a, %1), pg_try_advisory_lock(k.a, k.b) "
                                     "FROM unnest(CAST(? AS integer[]), CAST(? AS integer[])) WITH ORDINALITY AS k(a, b, n) "
                                     "ORDER BY k.n")
                          .arg(kPgBatchKey));
  q.addBindValue(QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}'));
  q.addBindValue(QLatin1Char('{') + rows.join(QLatin1Char(',')) + QLatin1Char('}'));
  Exec(q);
  QList<QPair<TRowKey, bool>> partial;  // what was granted of a refused pair: the record (true) or the batch key
  for (const TRowKey& key : keys) {
    if (!Next(q)) break;
    const bool batchFree = q.value(0).toBool();
    const bool recordFree = q.value(1).toBool();
    if (batchFree && recordFree) {
      TRowLockState state{nullptr, false};
      state.heldByTxn = true;
      rowLocks.insert(key, state);
    } else if (batchFree || recordFree) {
      partial.append({key, recordFree});
    }
  }
  q.finish();
  for (const auto& p : partial) {
    if (p.second) PgAdvisory(QStringLiteral("pg_advisory_unlock"), p.first.first, p.first.second & 0x7fffffff);
    else PgAdvisory(QStringLiteral("pg_advisory_unlock_shared"), p.first.first, kPgBatchKey);
  }
}

bool TDbCore::KeepLockAfterFailedStatement(const TTableMeta& meta, qint64 rowid) {
  if (lost) return true;
  // pg_locks shows a lock of two integers as (classid, objid, objsubid 2),
  // each integer as an unsigned oid.
  QSqlQuery& q = Stmt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
                                     "AND objsubid = 2 AND mode = 'ExclusiveLock' AND classid = CAST(CAST(? AS bigint) & 4294967295 AS oid) "
                                     "AND objid = CAST(CAST(? AS bigint) & 4294967295 AS oid))"));
  try {
    q.addBindValue(meta.lockId);
    q.addBindValue(rowid & 0x7fffffff);
    Exec(q, meta.def.Name);
    const bool held = Next(q) && q.value(0).toBool();
    q.finish();
    return held || TryBackendRowLock(meta.lockId, rowid);
  } catch (const EDBEngineError&) {
    return true;  // the failure that called this one is what the caller reports
  }
}

void TDbCore::ForgetEditLock(qint64 lockId, qint64 rowid, const void* editor) {
  const TRowKey key{lockId, rowid};
  auto it = rowLocks.find(key);
  if (it == rowLocks.end() || it->editor != editor) return;
  it->editor = nullptr;
  if (!it->heldByTxn) rowLocks.erase(it);
}

void TDbCore::ReleaseRowLock(qint64 lockId, qint64 rowid, const void* editor) {
  const TRowKey key{lockId, rowid};
  auto it = rowLocks.find(key);
  if (it == rowLocks.end() || it->editor != editor) return;
  it->editor = nullptr;
  ReleaseLock(key);
}

void TDbCore::HoldForTransaction(qint64 lockId, qint64 rowid) {
  auto it = rowLocks.find(TRowKey{lockId, rowid});
  if (it != rowLocks.end()) it->heldByTxn = true;
}

void TDbCore::EndScope() {
  inScope = false;
  pendingTxnLocks.clear();
  scopedLocks = false;
  // The locks of the SQL transaction went with its end: forgotten, without
  // a word to the server; an edit that still relied on one ends.
  bool dropped = false;
  for (auto it = rowLocks.begin(); it != rowLocks.end();) {
    if (it->scoped) {
      it = rowLocks.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (dropped)
    for (Table* t : tables) t->DropEditWithoutLock();
  const QList<TRowKey> keys = deferred;
  deferred.clear();
  for (const TRowKey& key : keys) ReleaseLock(key);
}

bool TDbCore::GrantTableLock(qint64 lockId, bool exclusive) {
  if (IsPg())
    return PgAdvisory(exclusive ? QStringLiteral("pg_try_advisory_lock") : QStringLiteral("pg_try_advisory_lock_shared"),
                      lockId, -1);
  return lockFile->TryLockTable(lockId, exclusive);
}

void TDbCore::LockTable(qint64 lockId, bool exclusive) {
  if (config.ReadOnly) {
    // Nobody writes a read-only database while it is read: no table locks.
    if (exclusive) Refuse(kDbTableLocked, QStringLiteral("The database is open for reading only."));
    return;
  }
  QPair<int, int>& counts = tableLocks[lockId];
  const bool needed = exclusive ? counts.second == 0 : counts.first == 0 && counts.second == 0;
  if (needed && !GrantTableLock(lockId, exclusive)) {
    if (counts.first == 0 && counts.second == 0) tableLocks.remove(lockId);
    Refuse(kDbTableLocked, QStringLiteral("Table is busy: another user has it open."));
  }
  (exclusive ? counts.second : counts.first) += 1;
}

void TDbCore::UnlockTable(qint64 lockId, bool exclusive) {
  auto it = tableLocks.find(lockId);
  if (it == tableLocks.end()) return;
  int& count = exclusive ? it->second : it->first;
  if (count == 0) return;
  --count;
  const int shared = it->first;
  const int excl = it->second;
  if (shared == 0 && excl == 0) tableLocks.erase(it);
  if (IsPg()) {
    if (count > 0) return;
    PgAdvisory(exclusive ? QStringLiteral("pg_advisory_unlock") : QStringLiteral("pg_advisory_unlock_shared"), lockId, -1);
    return;
  }
  if (shared == 0 && excl == 0) lockFile->UnlockTable(lockId, false);
  else if (exclusive && excl == 0) lockFile->UnlockTable(lockId, true);
}

bool TDbCore::ReleaseAllLocks() {
  rowLocks.clear();
  tableLocks.clear();
  batchLocks.clear();
  txnBatchLocks.clear();
  deferred.clear();
  bool released = true;
  if (IsPg()) {
    CountStatement();
    released = QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
  }
  // SQLite: closing the lock file drops them all.
  lockFile.reset();
  return released;
}

void TDbCore::InvalidateTables(bool cancelEdits) {
  for (Table* t : tables) t->AfterRollback(cancelEdits);
}
