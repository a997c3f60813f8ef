#include "runtime/db/locked_write.h"

#include <QHash>
#include <algorithm>
#include <utility>

#include "runtime/db/db_error.h"
#include "runtime/db/db_internal.h"

TRetryWait::~TRetryWait() = default;

TRetryErrors::~TRetryErrors() = default;

void RetryUntilDone(const std::function<void()>& operation, TRetryWait& wait, TRetryErrors& errors) {
  for (;;) {
    errors.BeforeTry();
    try {
      operation();
      return;
    } catch (...) {
      errors.Failed(std::current_exception());
    }
    if (!wait.Pause()) throw EAbandon();
  }
}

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

qint64 CountNow(Database& db, const TLockedCount& count) {
  TDbCore& core = db.Core();
  QSqlQuery& q = core.Stmt(count.sql);
  for (int i = 0; i < count.values.size(); ++i) q.bindValue(i, EncodeParam(core.config.Backend, count.values[i]));
  core.Exec(q);
  const qint64 n = core.Next(q) ? q.value(0).toLongLong() : 0;
  q.finish();
  return n;
}

TLockedWrite::TLockedWrite(Database& db, TRetryWait& wait) : db_(db), wait_(wait) {}

TLockedWrite::~TLockedWrite() {
  try {
    ReleaseAll();
  } catch (...) {
    // What cannot be released now goes with the session.
  }
}

int TLockedWrite::Lock(Table& table) { return Lock(table, TLockedCount{}); }

int TLockedWrite::Lock(Table& table, const TLockedCount& count) { return Want(table, count, false, QString()); }

int TLockedWrite::Want(Table& table, const TLockedCount& count, bool shared, const QString& key) {
  table.RequireBrowse();
  table.RequireCurrent();
  if (&table.Db() != &db_)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Table %1 belongs to another database.").arg(table.TableName()));
  if (!tables_.contains(&table)) tables_.append(&table);
  TWanted wanted{table.meta_, table.Current()->rowid, static_cast<int>(locks_.size()), nullptr, std::nullopt, shared, key};
  if (!count.sql.isEmpty()) wanted.count = std::make_shared<const TLockedCount>(count);
  locks_.push_back(wanted);
  if (preparing_) wanted_.push_back(wanted);
  else Take(wanted);
  return wanted.lock;
}

qint64 TLockedWrite::LockedCount(int lock) {
  if (!scope_ || preparing_) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The locked write is not open."));
  if (lock < 0 || lock >= static_cast<int>(locks_.size()) || !locks_[lock].count)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Lock %1 has no count.").arg(lock));
  TWanted& w = locks_[lock];
  if (w.counted) return *w.counted;
  return CountNow(db_, *w.count);
}

void TLockedWrite::RequireOpen() const {
  if (!scope_ || preparing_) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The locked write is not open."));
}

const TLockedWrite::TWanted& TLockedWrite::HeldLock(const Table& table, int lock) const {
  if (lock < 0 || lock >= static_cast<int>(locks_.size()) || !table.Active() || table.meta_->lockId != locks_[lock].meta->lockId)
    throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Table %1 holds no such lock.").arg(table.TableName()));
  return locks_[lock];
}

void TLockedWrite::Edit(Table& table, int lock) {
  RequireOpen();
  const qint64 rowid = HeldLock(table, lock).rowid;
  if (!tables_.contains(&table)) tables_.append(&table);
  table.EditRow(rowid);
}

void TLockedWrite::AddToFields(Table& table, const QStringList& fields, const QList<QPair<int, double>>& amounts) {
  RequireOpen();
  table.RequireActive();
  TDbCore& core = db_.Core();
  const std::shared_ptr<TTableMeta> meta = table.meta_;
  const TTableDef& def = meta->def;
  QList<int> cols;
  for (const QString& name : fields) {
    const int f = def.FieldIndex(name);
    if (f < 0 || def.Fields[f].Type != TFieldType::Number)
      throw EDBEngineError(kDbInvalidRequest, QStringLiteral("%1.%2 is not a number field.").arg(table.TableName(), name));
    cols << f;
  }
  // What each record gets, by row id (a record named twice adds both).
  QList<qint64> order;
  QHash<qint64, double> added;
  for (const auto& [lock, amount] : amounts) {
    const qint64 rowid = HeldLock(table, lock).rowid;
    if (!added.contains(rowid)) order << rowid;
    added[rowid] += amount;
  }
  if (order.isEmpty() || cols.isEmpty()) return;
  struct TRow {
    qint64 rowid;
    QList<QVariant> before, after;
    bool fresh = true;  // read with the lock
  };
  // The copies read with the locks; the others (SQLite takes its locks
  // without a read) read now, under the locks, together.
  std::vector<TRow> rows;
  QList<qint64> unread;
  for (qint64 rowid : order) {
    TRow r{rowid, {}, {}, true};
    if (!core.TakeFresh(meta->lockId, rowid, &r.before)) {
      r.fresh = false;
      unread << rowid;
    }
    rows.push_back(std::move(r));
  }
  QHash<qint64, QList<QVariant>> read;
  if (!unread.isEmpty()) table.ReadRows(unread, read);
  for (TRow& r : rows) {
    if (!r.fresh) {
      const auto it = read.constFind(r.rowid);
      if (it == read.constEnd())
        RefuseRecordDeleted(table.TableName());
      r.before = *it;
    }
    r.after = r.before;
    for (int f : cols) {
      if (!SumInRange(TFieldType::Number, r.before[f], added[r.rowid])) RefuseSumOutOfRange(table.TableName(), def.Fields[f].Name);
      r.after[f] = ToCanonical(def.Fields[f], r.before[f].toDouble() + added[r.rowid]);
    }
  }
  const TDbBackend backend = db_.Backend();
  QStringList names;
  for (int f : cols) names << QString::number(f);
  const QString mask = names.join(QLatin1Char(','));
  auto bindRow = [&](QSqlQuery& q, int& b, const TRow& r, bool idFirst) {
    if (idFirst) q.bindValue(b++, r.rowid);
    for (int f : cols) q.bindValue(b++, EncodeValue(backend, def.Fields[f].Type, r.after[f]));
    if (!idFirst) q.bindValue(b++, r.rowid);
  };
  const int count = static_cast<int>(rows.size());
  // At most 100 records a statement on PostgreSQL, each statement kept by
  // its size; one record a statement on SQLite.
  const int chunk = core.IsPg() ? 100 : 1;
  for (int from = 0; from < count; from += chunk) {
    const int n = std::min(chunk, count - from);
    QSqlQuery& q = table.Statement(QStringLiteral("addto%1#%2").arg(mask).arg(n), [&] {
      QStringList sets;
      if (!core.IsPg()) {
        for (int f : cols) sets << meta->cols[f] + QLatin1String(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(meta->sqlName, sets.join(QLatin1Char(',')), meta->rowidCol);
      }
      QStringList vcols{QStringLiteral("hb_id")}, marks{QStringLiteral("?::bigint")};
      for (int i = 0; i < cols.size(); ++i) {
        vcols << QStringLiteral("hb_v%1").arg(i);
        marks << QStringLiteral("?::double precision");
        sets << meta->cols[cols[i]] + QStringLiteral(" = v.hb_v%1").arg(i);
      }
      QStringList values;
      for (int r = 0; r < n; ++r) values << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
      return QStringLiteral("UPDATE %1 SET %2 FROM (VALUES %3) AS v(%4) WHERE %1.%5 = v.hb_id")
          .arg(meta->sqlName, sets.join(QLatin1Char(',')), values.join(QLatin1Char(',')), vcols.join(QLatin1Char(',')),
               meta->rowidCol);
    });
    int b = 0;
    for (int r = from; r < from + n; ++r) bindRow(q, b, rows[r], core.IsPg());
    core.Exec(q, def.Name);
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected != n)
      RefuseRecordDeleted(table.TableName());
  }
  for (const TRow& r : rows) {
    if (core.inTransaction) {
      core.undo.push_back(TUndo{meta, TUndoKind::Update, r.rowid, r.before});
      core.HoldForTransaction(meta->lockId, r.rowid);
    }
    // The cursor's records read before show the new figures.
    for (Table::TRecord& held : table.window_)
      if (held.rowid == r.rowid) held.values = r.after;
  }
}

TAtomicWrite& TLockedWrite::Scope() {
  if (!scope_) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The locked write is not open."));
  return *scope_;
}

void TLockedWrite::EmptyTable(const QString& table) {
  Scope();
  TDbCore& core = db_.Core();
  core.EmptyRows(*core.LoadMeta(table), true);
}

void TLockedWrite::Take(const TWanted& wanted) {
  if (wanted.shared) {
    TakeShared(wanted);
    return;
  }
  const TTableMeta& meta = *wanted.meta;
  const qint64 rowid = wanted.rowid;
  TDbCore& core = db_.Core();
  const TRowKey key{meta.lockId, rowid};
  if (held_.contains(key)) {
    // Held since before this statement: its count can come with it.
    std::optional<qint64>* counted = wanted.count && wanted.lock >= 0 ? &locks_[wanted.lock].counted : nullptr;
    if (core.scopedLocks && core.MoveLockIntoScope(meta, rowid, counted ? wanted.count.get() : nullptr, counted))
      held_.removeAll(key);
    return;
  }
  // With the record: the write's Edit of it then sends no re-read.
  core.AcquireRowLock(meta, rowid, nullptr, true);
  auto it = core.rowLocks.find(key);
  it->heldForWrite = !it->scoped;
  if (!it->scoped) held_.append(key);
}

// SQLite takes its locks without a statement, before the write opens; a
// record locked with a count is read with its count as the write opens,
// in one statement, as PostgreSQL reads it with its lock: the write's Edit
// of it then sends no re-read, and LockedCount no count of its own. The
// write holds the database from its start, so the copy and the count are
// those the write works on. A record gone meanwhile is not kept: the Edit
// finds it gone.
void TLockedWrite::ReadCountedRecords() {
  TDbCore& core = db_.Core();
  for (TWanted& w : locks_) {
    if (!w.count || w.counted) continue;
    const TTableMeta& meta = *w.meta;
    const auto it = core.rowLocks.find(TRowKey{meta.lockId, w.rowid});
    if (it == core.rowLocks.end() || it->hasFresh) continue;
    QSqlQuery& q = core.Stmt(QStringLiteral("SELECT %1, (%2) FROM %3 WHERE %4 = ?")
                                 .arg(meta.selectList, w.count->sql, meta.sqlName, meta.rowidCol));
    int b = 0;
    for (const QVariant& v : w.count->values) q.bindValue(b++, EncodeParam(core.config.Backend, v));
    q.bindValue(b, w.rowid);
    core.Exec(q, meta.def.Name);
    if (core.Next(q, meta.def.Name)) {
      it->fresh = DecodeRecord(q, meta, core.config.Backend);
      it->hasFresh = true;
      w.counted = q.value(static_cast<int>(meta.def.Fields.size()) + 1).toLongLong();
    }
    q.finish();
  }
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
  // A shared hold or a key: waited for by its kind (a shared hold only
  // while an exclusive holder has the record), let go at once, and the
  // write starts again.
  if (const std::optional<TRefusedHold> hold = std::exchange(refusedHold_, std::nullopt)) {
    for (;;) {
      if (WaitForHold(*hold, 50)) return;
      if (!wait_.Pause()) throw EAbandon();
      if (!core.IsPg()) return;
    }
  }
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
  ReleaseKeys();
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
  refusedHold_.reset();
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
        for (const TWanted& w : wanted_) Take(w);
        wanted_.clear();
      }
      {
        TAtomicWrite scope(db_);
        core.scopedLocks = scoped;
        for (const TWanted& w : wanted_) Take(w);
        wanted_.clear();
        if (!core.IsPg()) ReadCountedRecords();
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
