// Shared record holds of a locked write and the keys taken with them
// (TLockedWrite::LockShared, Read, ChangeFields).
//
// PostgreSQL: a record held shared is the transaction's shared advisory
// lock on (table, row id), with the table's batch key shared, as an
// exclusive record lock takes them; an exclusive holder (an Edit, a
// write's Lock, a batch) and the shared holders exclude each other. A key
// is the transaction's exclusive advisory lock on (a class hashed from the
// table, a hash of the key's values). Record, key and the record's re-read
// go in one statement; the end of the write releases them.
// SQLite: the lock file's read lock on the record's byte, and the key's
// byte write-locked, taken before the write opens.

#include <QStringList>

#include "runtime/db/db_error.h"
#include "runtime/db/db_internal.h"
#include "runtime/db/locked_write.h"

namespace {

// The values of a key as one text (a separator no key value holds).
QString KeyText(const QVariantList& key) {
  QStringList parts;
  for (const QVariant& v : key) parts << v.toString();
  return parts.join(QChar(0x1f));
}

// PostgreSQL: the advisory class of a table's keys, and the object of one.
qint64 KeyClass(const TDbCore& core, const TTableMeta& meta) {
  return static_cast<qint32>(Hash64(QStringLiteral("keys:") + core.schema + QLatin1Char('.') + meta.key) >> 32);
}
qint64 KeyObject(const QString& key) { return static_cast<qint32>(Hash64(key) >> 32); }

// SQLite: the key's hash in the lock file.
quint64 KeyHash(const TTableMeta& meta, const QString& key) {
  return Hash64(QString::number(meta.lockId) + QLatin1Char(':') + key);
}

}  // namespace

int TLockedWrite::LockShared(Table& table, const TLockedCount& count, const QVariantList& key) {
  const TDbCore& core = db_.Core();
  // A local transaction keeps what it wrote locked to its end, and its
  // rollback puts records back as they were read: exclusive there.
  if (core.inTransaction || core.config.ReadOnly) return Lock(table, count);
  return Want(table, count, true, key.isEmpty() ? QString() : KeyText(key));
}

void TLockedWrite::TakeShared(const TWanted& wanted) {
  const TTableMeta& meta = *wanted.meta;
  TDbCore& core = db_.Core();
  const TRowKey row{meta.lockId, wanted.rowid};
  // Held by this session already (exclusively, or shared by this write):
  // as it is held.
  const bool recordHeld = core.rowLocks.contains(row);
  if (recordHeld && !core.rowLocks.value(row).shared) {
    TWanted plain = wanted;
    plain.shared = false;
    Take(plain);
  }
  if (core.IsPg()) {
    if (!core.inScope) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("A shared hold is taken inside the write."));
    const bool keyed = !wanted.key.isEmpty();
    const qint64 keyClass = keyed ? KeyClass(core, meta) : 0;
    const qint64 keyObject = keyed ? KeyObject(wanted.key) : 0;
    const QString keyLock = QStringLiteral("pg_try_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))");
    if (recordHeld) {
      if (!keyed) return;
      QSqlQuery& q = core.Stmt(QStringLiteral("SELECT ") + keyLock);
      q.addBindValue(keyClass);
      q.addBindValue(keyObject);
      core.Exec(q, meta.def.Name);
      const bool granted = core.Next(q, meta.def.Name) && q.value(0).toBool();
      q.finish();
      if (granted) return;
      refusedHold_ = TRefusedHold{keyClass, keyObject, false};
      RefuseRecordLocked(meta.def.Name);
    }
    // FOR KEY SHARE: the record as last committed (an exclusive holder's
    // write committed after this statement's snapshot included), without
    // keeping out the other shared holders' updates of its figures.
    const QString locks = QStringLiteral("pg_try_advisory_xact_lock_shared(CAST(? AS integer), %1) AND "
                                         "pg_try_advisory_xact_lock_shared(CAST(? AS integer), CAST(? AS integer))")
                              .arg(kPgBatchKey) +
                          (keyed ? QStringLiteral(" AND ") + keyLock : QString());
    QSqlQuery& q = core.Stmt(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 FOR KEY SHARE NOWAIT")
                                 .arg(meta.selectList, meta.sqlName, meta.rowidCol, locks));
    const auto bindLocks = [&](QSqlQuery& query) {
      query.addBindValue(meta.lockId);
      query.addBindValue(meta.lockId);
      query.addBindValue(wanted.rowid & 0x7fffffff);
      if (keyed) {
        query.addBindValue(keyClass);
        query.addBindValue(keyObject);
      }
    };
    q.addBindValue(wanted.rowid);
    bindLocks(q);
    core.Exec(q, meta.def.Name);
    TRowLockState state;
    state.scoped = true;
    state.shared = true;
    if (core.Next(q, meta.def.Name)) {
      state.fresh = DecodeRecord(q, meta, core.config.Backend);
      state.hasFresh = true;
      q.finish();
    } else {
      q.finish();
      // Held by another session, or gone: the locks alone tell which.
      QSqlQuery& lock = core.Stmt(QStringLiteral("SELECT ") + QString(locks).replace(QLatin1String(" AND "), QLatin1String(", ")));
      bindLocks(lock);
      core.Exec(lock, meta.def.Name);
      const bool answered = core.Next(lock, meta.def.Name);
      const bool batchFree = answered && lock.value(0).toBool();
      const bool recordFree = answered && lock.value(1).toBool();
      const bool keyFree = !keyed || (answered && lock.value(2).toBool());
      lock.finish();
      if (!batchFree) refusedHold_ = TRefusedHold{meta.lockId, kPgBatchKey, true};
      else if (!recordFree) refusedHold_ = TRefusedHold{meta.lockId, wanted.rowid & 0x7fffffff, true};
      else if (!keyFree) refusedHold_ = TRefusedHold{keyClass, keyObject, false};
      if (refusedHold_) RefuseRecordLocked(meta.def.Name);
    }
    core.rowLocks.insert(row, state);
    return;
  }
  core.RequireFolder();
  if (!recordHeld) {
    if (!core.lockFile->TryLockRecord(meta.lockId, wanted.rowid, true)) {
      refusedHold_ = TRefusedHold{meta.lockId, wanted.rowid, true};
      RefuseRecordLocked(meta.def.Name);
    }
    TRowLockState state;
    state.shared = true;
    state.heldForWrite = true;
    core.rowLocks.insert(row, state);
    held_.append(row);
  }
  if (wanted.key.isEmpty()) return;
  const quint64 hash = KeyHash(meta, wanted.key);
  if (!core.lockFile->TryLockKey(hash)) {
    refusedHold_ = TRefusedHold{meta.lockId, static_cast<qint64>(hash), false};
    RefuseRecordLocked(meta.def.Name);
  }
  keysHeld_.append(hash);
}

bool TLockedWrite::WaitForHold(const TRefusedHold& hold, int ms) {
  TDbCore& core = db_.Core();
  if (!core.IsPg() || core.inScope) return false;
  // One statement: a short lock timeout, the wait in the server's queue
  // for a hold of the same kind, its release, then the session's own
  // timeout again. A timeout fails the statement, and the server undoes its
  // setting of the timeout with it.
  const QLatin1String kind = hold.shared ? QLatin1String("_shared") : QLatin1String("");
  QSqlQuery& q = core.Stmt(QStringLiteral("SELECT set_config('lock_timeout', ?, false), pg_advisory_lock%1(CAST(? AS integer), "
                                          "CAST(? AS integer)), pg_advisory_unlock%1(CAST(? AS integer), CAST(? AS integer)), "
                                          "set_config('lock_timeout', ?, false)")
                               .arg(kind));
  q.addBindValue(QString::number(std::max(1, ms)));
  q.addBindValue(hold.cls);
  q.addBindValue(hold.obj);
  q.addBindValue(hold.cls);
  q.addBindValue(hold.obj);
  q.addBindValue(QString::number(kPgLockTimeoutMs));
  core.CountStatement();
  const bool granted = q.exec();
  q.finish();
  return granted;
}

void TLockedWrite::ReleaseKeys() {
  const QList<quint64> keys = keysHeld_;
  keysHeld_.clear();
  TDbCore& core = db_.Core();
  if (!core.lockFile) return;
  for (quint64 hash : keys) core.lockFile->UnlockKey(hash);
}

void TLockedWrite::Read(Table& table, int lock) {
  RequireOpen();
  const qint64 rowid = HeldLock(table, lock).rowid;
  table.RequireBrowse();
  Table::TRecord rec;
  rec.rowid = rowid;
  const bool found = db_.Core().TakeFresh(table.meta_->lockId, rec.rowid, &rec.values) || table.ReadRow(rec.rowid, rec);
  if (!found) RefuseRecordDeleted(table.TableName());
  if (table.Current() && table.Current()->rowid == rec.rowid) {
    table.window_[table.pos_] = std::move(rec);
    table.firstWindowTaken_ = -1;
  } else {
    table.Reposition(rec);
  }
}

void TLockedWrite::ChangeFields(Table& table, int lock, const QList<TFieldChange>& changes) {
  RequireOpen();
  table.RequireActive();
  const qint64 rowid = HeldLock(table, lock).rowid;
  if (changes.isEmpty()) return;
  TDbCore& core = db_.Core();
  const std::shared_ptr<TTableMeta> meta = table.meta_;
  const TTableDef& def = meta->def;
  const TDbBackend backend = db_.Backend();
  QList<int> cols;
  QList<QVariant> values;  // canonical
  QStringList mask, sets, ranges;
  QVariantList bound, rangeBound;
  for (const TFieldChange& c : changes) {
    const int f = def.FieldIndex(c.field);
    if (f < 0) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("%1 has no field %2.").arg(table.TableName(), c.field));
    const TFieldType type = def.Fields[f].Type;
    const bool number = type == TFieldType::Number || type == TFieldType::Money || type == TFieldType::Short || type == TFieldType::Long;
    if (c.add && !number)
      throw EDBEngineError(kDbInvalidRequest, QStringLiteral("%1.%2 is not a number field.").arg(table.TableName(), c.field));
    QVariant v = ToCanonical(def.Fields[f], c.value);
    if (c.add && IsNullValue(v)) v = ToCanonical(def.Fields[f], 0);
    cols << f;
    values << v;
    mask << QString::number(f) + (c.add ? QLatin1Char('+') : QLatin1Char('='));
    sets << (c.add ? QStringLiteral("%1 = COALESCE(%1, 0) + ?") : QStringLiteral("%1 = ?")).arg(meta->cols[f]);
    bound << EncodeValue(backend, type, v);
    // A sum that would leave the field's range leaves the record alone.
    if (const QString range = c.add ? SumRangeSql(backend, type, meta->cols[f]) : QString(); !range.isEmpty()) {
      ranges << range;
      rangeBound << bound.back();
    }
  }
  bound << rowid << rangeBound;
  // A local transaction's rollback puts the record back as it was.
  if (core.inTransaction) {
    Table::TRecord before;
    if (!table.ReadRow(rowid, before))
      RefuseRecordDeleted(table.TableName());
    core.undo.push_back(TUndo{meta, TUndoKind::Update, rowid, before.values});
    core.HoldForTransaction(meta->lockId, rowid);
  }
  const QString key = QStringLiteral("change") + mask.join(QLatin1Char(','));
  const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(meta->sqlName, sets.join(QLatin1Char(',')), meta->rowidCol) +
                         (ranges.isEmpty() ? QString() : QLatin1String(" AND ") + ranges.join(QLatin1String(" AND ")));
  // No row changed: the record is gone, or a sum would be out of range.
  auto refuse = [&table, rowid, cols, values, changes] {
    Table::TRecord now;
    if (!table.ReadRow(rowid, now)) RefuseRecordDeleted(table.TableName());
    const TTableDef& fields = table.meta_->def;
    for (int i = 0; i < cols.size(); ++i)
      if (changes[i].add && !SumInRange(fields.Fields[cols[i]].Type, now.values[cols[i]], values[i]))
        RefuseSumOutOfRange(table.TableName(), fields.Fields[cols[i]].Name);
    QStringList added;
    for (int i = 0; i < cols.size(); ++i)
      if (changes[i].add) added << fields.Fields[cols[i]].Name;
    RefuseSumOutOfRange(table.TableName(), added.join(QLatin1String(", ")));
  };
  if (core.Gathers()) {
    TGatheredWrite w;
    w.table = &table;
    w.key = meta->key + QLatin1Char(':') + key;
    w.sql = update + QStringLiteral(" RETURNING %1 AS hb_id").arg(meta->rowidCol);
    w.values = bound;
    w.updatedRowid = rowid;
    w.done = [refuse](std::vector<qint64>& ids) {
      if (ids.empty()) refuse();
    };
    core.Gather(std::move(w));
  } else {
    QSqlQuery& q = table.Statement(key, [&] { return update; });
    for (int b = 0; b < bound.size(); ++b) q.bindValue(b, bound[b]);
    core.Exec(q, def.Name);
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0) refuse();
  }
  // The cursor's copies show the changes (added to the copy it read). A
  // sum out of range leaves its copy alone: a write held back to go with
  // others is refused when it is sent.
  for (Table::TRecord& held : table.window_) {
    if (held.rowid != rowid) continue;
    for (int i = 0; i < cols.size(); ++i) {
      const TFieldDef& field = def.Fields[cols[i]];
      if (changes[i].add && !SumInRange(field.Type, held.values[cols[i]], values[i])) continue;
      if (!changes[i].add) {
        held.values[cols[i]] = values[i];
      } else if (field.Type == TFieldType::Number) {
        held.values[cols[i]] = ToCanonical(field, held.values[cols[i]].toDouble() + values[i].toDouble());
      } else {
        held.values[cols[i]] = ToCanonical(field, held.values[cols[i]].toLongLong() + values[i].toLongLong());
      }
    }
  }
}
