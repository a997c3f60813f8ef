#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- edits

void Table::Edit() {
  RequireWritable();
  RequireBrowse();
  FlushHeldBack();
  RequireCurrent();
  EditRow(Current()->rowid);
}

void Table::EditRow(qint64 rowid) {
  RequireWritable();
  RequireBrowse();
  TDbCore& core = db_->Core();
  FlushHeldBack();
  if (LocksRecords()) core.AcquireRowLock(*meta_, rowid, this, true);
  TRecord fresh;
  bool found = false;
  try {
    // Re-read after the lock is granted: the edit never works on a stale
    // copy. On PostgreSQL the lock came with the record as last committed.
    // A table opened exclusively is written by this session alone: the
    // record this cursor has just posted is as it wrote it while the
    // session has written nothing since.
    if (LocksRecords() && core.TakeFresh(meta_->lockId, rowid, &fresh.values)) {
      fresh.rowid = rowid;
      found = true;
    } else if (!LocksRecords() && rowid == postedRowid_ && core.changes == postedChanges_ && Current() &&
               Current()->rowid == rowid) {
      fresh = *Current();
      found = true;
    } else {
      found = ReadRow(rowid, fresh);
    }
  } catch (...) {
    if (LocksRecords()) core.ReleaseRowLock(meta_->lockId, rowid, this);
    throw;
  }
  if (!found) {
    if (LocksRecords()) core.ReleaseRowLock(meta_->lockId, rowid, this);
    RefuseRecordDeleted(tableName_);
  }
  if (Current() && Current()->rowid == rowid) {
    window_[pos_] = fresh;
    firstWindowTaken_ = -1;
  } else {
    Reposition(fresh);
  }
  before_ = fresh;
  edit_ = std::move(fresh);
  modified_.assign(edit_.values.size(), false);
  lockedForEdit_ = LocksRecords();
  state_ = dsEdit;
}

void Table::Insert() {
  RequireWritable();
  RequireBrowse();
  edit_.rowid = 0;
  edit_.values = QList<QVariant>(blanks_.begin(), blanks_.end());
  modified_.assign(blanks_.size(), false);
  state_ = dsInsert;
}

void Table::Append() { Insert(); }

void Table::ValidateForPost() {
  const TTableDef& def = meta_->def;
  for (int i = 0; i < def.Fields.size(); ++i) {
    const TFieldDef& f = def.Fields[i];
    if (f.Type == TFieldType::Autoinc || !IsBlank(edit_.values[i])) continue;
    const bool inPk = def.PrimaryKey.contains(f.Name, Qt::CaseInsensitive);
    if (inPk && (f.Type == TFieldType::Number || f.Type == TFieldType::Money || f.Type == TFieldType::Short ||
                 f.Type == TFieldType::Long || f.Type == TFieldType::Logical)) {
      // A blank number in a key is stored as 0, which is how it reads.
      edit_.values[i] = ToCanonical(f, 0);
      modified_[i] = true;
      continue;
    }
    if (f.Required || (inPk && f.Type != TFieldType::Text))
      Refuse(kDbFieldRequired, QStringLiteral("Field value required: %1.%2.").arg(tableName_, f.Name));
  }
}

void Table::Post() {
  RequireActive();
  if (!memory_) db_->Core().RequireFolder();
  if (state_ == dsEdit) PostEdit(false);
  else if (state_ == dsInsert) PostInsert(false);
  else Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in edit or insert mode.").arg(tableName_));
}

void Table::PostAndCommit() {
  RequireActive();
  if (!db_->InTransaction()) {
    Post();
    return;
  }
  db_->Core().RequireFolder();
  if (state_ == dsEdit) PostEdit(true);
  else if (state_ == dsInsert) PostInsert(false, true);
  else Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in edit or insert mode.").arg(tableName_));
  db_->Commit();
}

bool Table::PostUnlessKeyExists() {
  RequireActive();
  db_->Core().RequireFolder();
  if (state_ != dsInsert) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in insert mode.").arg(tableName_));
  return PostInsert(true);
}

void Table::PostNew(const std::function<void()>& keyExists) {
  RequireActive();
  db_->Core().RequireFolder();
  if (state_ != dsInsert) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in insert mode.").arg(tableName_));
  if (!db_->Core().inScope) Refuse(kDbInvalidRequest, QStringLiteral("Table %1: a new record is posted so only inside an atomic write.").arg(tableName_));
  PostInsert(true, false, &keyExists);
}

namespace {

[[noreturn]] void RefuseWrittenMeanwhile(const std::function<void()>& keyExists, const QString& table) {
  if (keyExists) keyExists();
  Refuse(kDbRecordLocked, QStringLiteral("A record of %1 was written meanwhile by another user.").arg(table));
}

}  // namespace

bool Table::PostInsert(bool unlessKeyExists, bool commits, const std::function<void()>* keyExists) {
  ValidateForPost();
  if (memory_) {
    if (MemoryPost(true, unlessKeyExists)) return true;
    if (keyExists) RefuseWrittenMeanwhile(*keyExists, tableName_);
    return false;
  }
  TDbCore& core = db_->Core();
  const TTableDef& def = meta_->def;
  const TDbBackend backend = db_->Backend();
  const bool returning = backend == TDbBackend::PostgreSQL;
  QSqlQuery& q = Statement(unlessKeyExists ? QStringLiteral("insertNew") : QStringLiteral("insert"), [&] {
    QStringList cols, marks;
    for (int i = 0; i < def.Fields.size(); ++i) {
      if (i == meta_->autoincField) continue;
      cols << meta_->cols[i];
      // SQLite: bound by name (a bind by position costs more there than
      // the insert itself on a wide record).
      marks << (returning ? QStringLiteral("?") : SqliteBindName(static_cast<int>(marks.size())));
    }
    // PostgreSQL returns the new row id; SQLite gives it as the last insert
    // row id, without the cost of RETURNING.
    // A record whose key exists writes nothing and fails nothing: no
    // savepoint is needed around it inside an atomic write.
    QString tail = unlessKeyExists ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString();
    if (returning) tail += QLatin1String(" RETURNING ") + meta_->rowidCol;
    if (cols.isEmpty()) return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(meta_->sqlName) + tail;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(meta_->sqlName, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))) +
           tail;
  });
  if ((!unlessKeyExists || keyExists) && !commits && core.Gathers()) {
    TGatheredWrite w;
    w.table = this;
    w.rows = 1;
    w.key = meta_->key + (unlessKeyExists ? QLatin1String(":insertNew") : QLatin1String(":insert"));
    if (!core.gatheredSql.contains(w.key)) core.gatheredSql.insert(w.key, q.lastQuery() + QLatin1String(" AS hb_id"));
    w.sql = core.gatheredSql.value(w.key);
    for (int i = 0; i < def.Fields.size(); ++i)
      if (i != meta_->autoincField) w.values << EncodeValue(backend, def.Fields[i].Type, edit_.values[i]);
    std::function<void()> onKeyExists = keyExists ? *keyExists : std::function<void()>();
    w.done = [this, rec = edit_, unlessKeyExists, onKeyExists](std::vector<qint64>& ids) mutable {
      if (ids.empty() && unlessKeyExists) RefuseWrittenMeanwhile(onKeyExists, tableName_);
      if (ids.size() != 1) Refuse(kDbBackendError, QStringLiteral("The new record of %1 was not written.").arg(tableName_));
      AfterInsert(rec, ids.front(), false);
    };
    core.Gather(std::move(w));
    state_ = dsBrowse;
    Reposition(edit_);
    return true;
  }
  int b = 0;
  for (int i = 0; i < def.Fields.size(); ++i) {
    if (i == meta_->autoincField) continue;
    const QVariant v = EncodeValue(backend, def.Fields[i].Type, edit_.values[i]);
    if (returning) q.bindValue(b++, v);
    else q.bindValue(SqliteBindName(b++), v);
  }
  core.Exec(q, def.Name);
  bool ok = true;
  qint64 rowid = 0;
  if (returning) {
    ok = core.Next(q, def.Name);
    rowid = ok ? q.value(0).toLongLong() : 0;
    q.finish();
  } else if (unlessKeyExists && q.numRowsAffected() == 0) {
    ok = false;
  } else {
    const QVariant id = q.lastInsertId();
    ok = id.isValid();
    rowid = id.toLongLong();
  }
  if (!ok && keyExists) RefuseWrittenMeanwhile(*keyExists, tableName_);
  if (!ok && unlessKeyExists) return false;
  if (!ok) Refuse(kDbBackendError, QStringLiteral("The new record of %1 was not written.").arg(tableName_));
  state_ = dsBrowse;
  AfterInsert(edit_, rowid, commits);
  return true;
}

void Table::AfterInsert(TRecord& rec, qint64 rowid, bool commits) {
  rec.rowid = rowid;
  if (meta_->autoincField >= 0) rec.values[meta_->autoincField] = rowid;
  InsertedInTransaction(rowid, commits);
  Reposition(rec);
  postedRowid_ = rowid;
  postedChanges_ = db_->Core().changes;
}

void Table::FlushHeldBack() {
  TDbCore& core = db_->Core();
  for (const TGatheredWrite& w : core.gathered)
    if (w.table == this) {
      core.FlushGathered();
      return;
    }
}

// A record appended in a local transaction: its rollback removes it, and
// it stays locked to the transaction's end (none when the transaction
// commits with this post: nothing can roll it back any more).
void Table::InsertedInTransaction(qint64 rowid, bool commits) {
  TDbCore& core = db_->Core();
  if (!core.inTransaction || commits) return;
  core.undo.push_back(TUndo{meta_, TUndoKind::Insert, rowid, {}});
  if (!LocksRecords()) return;
  // Inside an atomic write on PostgreSQL nobody sees the record before the
  // write commits: its lock is taken then, with the others'.
  if (core.IsPg() && core.inScope && !core.config.ReadOnly) {
    core.pendingTxnLocks.append({meta_->lockId, rowid});
    return;
  }
  try {
    core.AcquireRowLock(*meta_, rowid, this);
    core.HoldForTransaction(meta_->lockId, rowid);
    core.ReleaseRowLock(meta_->lockId, rowid, this);
  } catch (const EDBEngineError&) {
    // Another session found the new record first; the rollback still removes it.
  }
}

void Table::AppendRecords(int count, const std::function<void(int)>& fill) {
  RequireBrowse();
  if (count <= 0) return;
  db_->Core().RequireFolder();
  std::vector<TRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Insert();
    try {
      fill(i);
      ValidateForPost();
    } catch (...) {
      Cancel();
      throw;
    }
    records.push_back(edit_);
    state_ = dsBrowse;
  }
  TDbCore& core = db_->Core();
  const TTableDef& def = meta_->def;
  const TDbBackend backend = db_->Backend();
  if (memory_ || backend != TDbBackend::PostgreSQL) {
    // SQLite: a statement costs no round trip, and one insert each is the
    // faster there; a savepoint keeps them all or none. Inside an atomic
    // write none is needed: a failure leaves the write able only to roll
    // back, as a failed statement leaves a PostgreSQL transaction, so no
    // part of the records can be committed. A memory table takes its
    // records back itself.
    const auto memoryRows = memory_ ? memory_->rows : std::map<qint64, QList<QVariant>>();
    const qint64 lastRowid = memory_ ? memory_->lastRowid : 0;
    const size_t undoMark = core.undo.size();
    const bool savepoint = !memory_ && !core.inScope;
    if (savepoint) core.Run(QStringLiteral("SAVEPOINT hb_append"));
    try {
      for (const TRecord& rec : records) {
        edit_ = rec;
        modified_.assign(edit_.values.size(), false);
        state_ = dsInsert;
        PostInsert(false);
      }
    } catch (...) {
      state_ = dsBrowse;
      if (memory_) {
        memory_->rows = memoryRows;
        memory_->lastRowid = lastRowid;
        throw;
      }
      if (savepoint) {
        QSqlQuery(core.db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT hb_append"));
        QSqlQuery(core.db).exec(QStringLiteral("RELEASE SAVEPOINT hb_append"));
        if (undoMark < core.undo.size()) core.undo.resize(undoMark);
      } else {
        core.appendBroken = true;
      }
      throw;
    }
    if (savepoint) core.Run(QStringLiteral("RELEASE SAVEPOINT hb_append"));
    return;
  }
  // At most 100 records a statement, each statement kept by its size.
  constexpr int kChunk = 100;
  for (int from = 0; from < count; from += kChunk) {
    const int n = std::min(kChunk, count - from);
    QSqlQuery& q = Statement(QStringLiteral("insert#%1").arg(n), [&] {
      QStringList cols, marks;
      for (int i = 0; i < def.Fields.size(); ++i) {
        if (i == meta_->autoincField) continue;
        cols << meta_->cols[i];
        marks << QStringLiteral("?");
      }
      const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
      QStringList rows;
      for (int r = 0; r < n; ++r) rows << row;
      return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 RETURNING %4")
          .arg(meta_->sqlName, cols.join(QLatin1Char(',')), rows.join(QLatin1Char(',')), meta_->rowidCol);
    });
    if (core.Gathers()) {
      TGatheredWrite w;
      w.table = this;
      w.rows = static_cast<size_t>(n);
      w.key = meta_->key + QStringLiteral(":insert#%1").arg(n);
      if (!core.gatheredSql.contains(w.key)) core.gatheredSql.insert(w.key, q.lastQuery() + QLatin1String(" AS hb_id"));
      w.sql = core.gatheredSql.value(w.key);
      for (int r = from; r < from + n; ++r)
        for (int i = 0; i < def.Fields.size(); ++i)
          if (i != meta_->autoincField) w.values << EncodeValue(backend, def.Fields[i].Type, records[r].values[i]);
      w.done = [this, part = std::vector<TRecord>(records.begin() + from, records.begin() + from + n)](
                   std::vector<qint64>& ids) mutable {
        if (ids.size() != part.size())
          Refuse(kDbBackendError, QStringLiteral("The new records of %1 were not all written.").arg(tableName_));
        for (size_t r = 0; r < part.size(); ++r) {
          part[r].rowid = ids[r];
          if (meta_->autoincField >= 0) part[r].values[meta_->autoincField] = ids[r];
          InsertedInTransaction(ids[r]);
        }
        Reposition(part.back());
      };
      core.Gather(std::move(w));
      continue;
    }
    int b = 0;
    for (int r = from; r < from + n; ++r)
      for (int i = 0; i < def.Fields.size(); ++i)
        if (i != meta_->autoincField) q.bindValue(b++, EncodeValue(backend, def.Fields[i].Type, records[r].values[i]));
    core.Exec(q, def.Name);
    // The row ids grow in the order of the rows; RETURNING may give them in
    // any order.
    std::vector<qint64> ids;
    while (core.Next(q, def.Name)) ids.push_back(q.value(0).toLongLong());
    q.finish();
    if (static_cast<int>(ids.size()) != n)
      Refuse(kDbBackendError, QStringLiteral("The new records of %1 were not all written.").arg(tableName_));
    std::sort(ids.begin(), ids.end());
    for (int r = 0; r < n; ++r) {
      TRecord& rec = records[from + r];
      rec.rowid = ids[r];
      if (meta_->autoincField >= 0) rec.values[meta_->autoincField] = rec.rowid;
      InsertedInTransaction(rec.rowid);
    }
  }
  Reposition(records.back());
}

void Table::PostEdit(bool commits) {
  ValidateForPost();
  if (memory_) {
    MemoryPost(false, false);
    return;
  }
  TDbCore& core = db_->Core();
  const TTableDef& def = meta_->def;
  QString mask;
  for (bool m : modified_) mask += m ? QLatin1Char('1') : QLatin1Char('0');
  // PostgreSQL, an edit on its own (no transaction, no atomic write, or a
  // local transaction that commits with this post): the update passes the
  // record's lock from the session to its own SQL transaction, which lets
  // it go once the update is committed and seen: no unlock is sent
  // afterwards, and the record is never free before the update shows.
  const bool lockEndsWithUpdate =
      lockedForEdit_ && mask.contains(QLatin1Char('1')) && core.EditLockEndsWithStatement(*meta_, edit_.rowid, this, commits);
  if (mask.contains(QLatin1Char('1')) && !lockEndsWithUpdate && !commits && core.Gathers()) {
    TGatheredWrite w;
    w.table = this;
    w.key = meta_->key + QLatin1String(":update") + mask;
    auto text = core.gatheredSql.find(w.key);
    if (text == core.gatheredSql.end()) {
      text = core.gatheredSql.insert(w.key, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? RETURNING %3 AS hb_id")
                                                .arg(meta_->sqlName, UpdateSets(*meta_, modified_), meta_->rowidCol));
    }
    w.sql = *text;
    w.values = UpdateValues(*meta_, db_->Backend(), modified_, edit_.values);
    w.values << edit_.rowid;
    w.updatedRowid = edit_.rowid;
    w.done = [this](std::vector<qint64>& ids) {
      if (ids.empty()) RefuseRecordDeleted(tableName_);
      postedChanges_ = db_->Core().changes;
    };
    core.Gather(std::move(w));
    if (core.inTransaction) {
      core.undo.push_back(TUndo{meta_, TUndoKind::Update, edit_.rowid, before_.values});
      core.HoldForTransaction(meta_->lockId, edit_.rowid);
    }
  } else if (mask.contains(QLatin1Char('1'))) {
    {
      QSqlQuery& q = Statement((lockEndsWithUpdate ? QStringLiteral("updateu") : QStringLiteral("update")) + mask, [&] {
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
            .arg(meta_->sqlName, UpdateSets(*meta_, modified_), meta_->rowidCol,
                 lockEndsWithUpdate ? core.PassLockToStatementSql(*meta_) : QString());
      });
      int b = 0;
      for (const QVariant& v : UpdateValues(*meta_, db_->Backend(), modified_, edit_.values)) q.bindValue(b++, v);
      q.bindValue(b++, edit_.rowid);
      try {
        core.Exec(q, def.Name);
      } catch (const EDBEngineError&) {
        // The record stays in edit, and locked.
        if (lockEndsWithUpdate && !core.KeepLockAfterFailedStatement(*meta_, edit_.rowid)) {
          core.ForgetEditLock(meta_->lockId, edit_.rowid, this);
          lockedForEdit_ = false;
        }
        throw;
      }
      const int affected = q.numRowsAffected();
      q.finish();
      if (affected == 0) RefuseRecordDeleted(tableName_);
      if (lockEndsWithUpdate) {
        core.ForgetEditLock(meta_->lockId, edit_.rowid, this);
        lockedForEdit_ = false;
      }
    }
    if (core.inTransaction && !commits) {
      core.undo.push_back(TUndo{meta_, TUndoKind::Update, edit_.rowid, before_.values});
      core.HoldForTransaction(meta_->lockId, edit_.rowid);
    }
  }
  if (lockedForEdit_) core.ReleaseRowLock(meta_->lockId, edit_.rowid, this);
  lockedForEdit_ = false;
  state_ = dsBrowse;
  Reposition(edit_);
  postedRowid_ = edit_.rowid;
  postedChanges_ = core.changes;
}

void Table::Cancel() {
  RequireActive();
  if (state_ == dsEdit && lockedForEdit_) db_->Core().ReleaseRowLock(meta_->lockId, edit_.rowid, this);
  lockedForEdit_ = false;
  if (state_ != dsInactive) state_ = dsBrowse;
}

void Table::Delete() {
  RequireActive();
  RequireWritable();
  if (!memory_) db_->Core().RequireFolder();
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  TDbCore& core = db_->Core();
  FlushHeldBack();
  bool lockedHere = false;
  if (state_ == dsEdit) {
    state_ = dsBrowse;
  } else {
    RequireBrowse();
    RequireCurrent();
    if (LocksRecords()) {
      core.AcquireRowLock(*meta_, Current()->rowid, this);
      lockedHere = true;
    }
  }
  const TRecord gone = *Current();
  const bool locked = lockedHere || lockedForEdit_;
  lockedForEdit_ = false;
  try {
    TRecord before;
    if (memory_) {
      if (memory_->rows.erase(gone.rowid) == 0)
        Refuse(kDbRecordDeleted, QStringLiteral("Record deleted. Table: %1.").arg(tableName_));
      ++core.changes;
    } else {
      if (core.inTransaction && !ReadRow(gone.rowid, before))
        RefuseRecordDeleted(tableName_);
      QSqlQuery& q = Statement(QStringLiteral("delete"), [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(meta_->sqlName, meta_->rowidCol);
      });
      q.bindValue(0, gone.rowid);
      core.Exec(q, meta_->def.Name);
      q.finish();
    }
    if (core.inTransaction && !memory_) {
      core.undo.push_back(TUndo{meta_, TUndoKind::Delete, gone.rowid, before.values});
      core.HoldForTransaction(meta_->lockId, gone.rowid);
    }
  } catch (...) {
    if (locked) core.ReleaseRowLock(meta_->lockId, gone.rowid, this);
    throw;
  }
  if (locked) core.ReleaseRowLock(meta_->lockId, gone.rowid, this);
  // On to the next record, or the last one when it was the last.
  window_ = {gone};
  pos_ = 0;
  const QList<QVariant> key = CurrentKeyValues();
  std::vector<TRecord> rows = Fetch(QLatin1Char('n'), static_cast<int>(key.size()), key, TCmp::After, false, kSeekChunk);
  if (!rows.empty()) {
    SetWindow(std::move(rows), 0, true, true, kSeekChunk);
    bof_ = eof_ = false;
    return;
  }
  rows = Fetch(QLatin1Char('p'), static_cast<int>(key.size()), key, TCmp::Before, true, kSeekChunk);
  if (rows.empty()) {
    ResetWindow();
    return;
  }
  const int pos = static_cast<int>(rows.size()) - 1;
  SetWindow(std::move(rows), pos, false, true, kSeekChunk);
  endKnownForward_ = true;
  bof_ = false;
  eof_ = true;
}
