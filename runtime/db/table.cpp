#include "runtime/db/table.h"

#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- Table: life

Table::Table(Database& db, const QString& tableName) : db_(&db), tableName_(tableName) { db.Core().tables.insert(this); }

Table::~Table() {
  if (!db_) return;
  try {
    Close();
  } catch (...) {
    // Closing releases locks; what cannot be released goes with the session.
  }
  db_->Core().tables.remove(this);
}

void Table::Detach() {
  try {
    Close();
  } catch (...) {
  }
  db_->Core().tables.remove(this);
  db_ = nullptr;
}

void Table::SetTableName(const QString& name) {
  if (Active()) Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before naming another.").arg(tableName_));
  tableName_ = name;
}

void Table::SetExclusive(bool exclusive) {
  if (Active()) Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing its exclusive use.").arg(tableName_));
  exclusive_ = exclusive;
}

const TTableDef& Table::Def() const {
  RequireActive();
  return meta_->def;
}

void Table::Open() {
  if (!db_) Refuse(kDbInvalidRequest, QStringLiteral("The database of table %1 is closed.").arg(tableName_));
  if (Active()) return;
  TDbCore& core = db_->Core();
  memory_ = core.MemoryTable(tableName_);
  // A list that only reads by key (a picker's) takes no locks of any kind.
  meta_ = memory_ ? memory_->meta : core.LoadMeta(tableName_, readOnly_ && keysetOnly_ && !exclusive_);
  // A cursor that only reads takes no table lock: it reads as a query does.
  tableLocked_ = false;
  if (!memory_ && (!readOnly_ || exclusive_)) {
    core.LockTable(meta_->lockId, exclusive_);
    tableLocked_ = true;
  }
  const TTableDef& def = meta_->def;
  fields_.clear();
  fieldIndex_.clear();
  spellings_.clear();
  blanks_.clear();
  for (int i = 0; i < def.Fields.size(); ++i) {
    fields_.push_back(TField(this, i));
    fieldIndex_.insert(def.Fields[i].Name.toLower(), i);
    spellings_.insert(def.Fields[i].Name, i);
    blanks_.push_back(BlankValue(def.Fields[i].Type));
  }
  indexName_.clear();
  rangeActive_ = false;
  filter_.clear();
  filterParams_.clear();
  BuildOrder();
  RangeChanged();
  state_ = dsBrowse;
  try {
    Restart();
  } catch (...) {
    Close();
    throw;
  }
}

void Table::SetKeysetOnly(bool keysetOnly) {
  if (Active()) Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing how it reads.").arg(tableName_));
  keysetOnly_ = keysetOnly;
}

void Table::SetReadOnly(bool readOnly) {
  if (Active()) Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing whether it writes.").arg(tableName_));
  readOnly_ = readOnly;
}

void Table::Restart() {
  if (keysetOnly_) ResetWindow();
  else First();
}

void Table::Close() {
  if (!Active()) return;
  TDbCore& core = db_->Core();
  // Closing never fails: what the backend cannot release now (its
  // connection may be gone) goes with the session.
  try {
    if (state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey) Cancel();
  } catch (const std::exception& e) {
    qWarning("Table %s: the record lock was not released on close: %s", qUtf8Printable(tableName_), e.what());
  }
  state_ = dsInactive;
  lockedForEdit_ = false;
  editToRecheck_ = false;
  // Writes held back still go; the cursor hears nothing of them.
  for (TGatheredWrite& w : core.gathered)
    if (w.table == this) w.table = nullptr;
  readStmts_.clear();
  ResetWindow();
  const auto meta = meta_;
  meta_.reset();
  memory_.reset();
  if (!tableLocked_) return;
  tableLocked_ = false;
  try {
    core.UnlockTable(meta->lockId, exclusive_);
  } catch (const std::exception& e) {
    qWarning("Table %s: the table lock was not released on close: %s", qUtf8Printable(tableName_), e.what());
  }
}

void Table::AfterReconnect() {
  readStmts_.clear();
  endedEdit_.clear();
  endedEditGone_ = false;
  if (!Active()) return;
  if (state_ == dsInsert) state_ = dsBrowse;
  editToRecheck_ = state_ == dsEdit && lockedForEdit_;
  if (editToRecheck_) {
    db_->Core().ForgetEditLock(meta_->lockId, edit_.rowid, this);
    lockedForEdit_ = false;
  } else if (state_ == dsEdit) {
    state_ = dsBrowse;
  }
  AfterRollback(false);
}

Table::TEditRecheck Table::RecheckEditAfterReconnect() {
  if (!editToRecheck_) return TEditRecheck::Kept;
  editToRecheck_ = false;
  if (state_ != dsEdit) return TEditRecheck::Kept;
  state_ = dsBrowse;
  TDbCore& core = db_->Core();
  // The record's lock again, then the record: unchanged since Edit read it,
  // the edit goes on.
  try {
    core.AcquireRowLock(*meta_, edit_.rowid, this);
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbRecordLocked) return TEditRecheck::Held;
    throw;
  }
  TRecord now;
  const bool found = ReadRow(edit_.rowid, now);
  if (found && now.values == before_.values) {
    lockedForEdit_ = true;
    state_ = dsEdit;
    return TEditRecheck::Kept;
  }
  core.ReleaseRowLock(meta_->lockId, edit_.rowid, this);
  // Another session changed (or deleted) it meanwhile: the edit ends, the
  // cursor shows the record as that session left it, and what this edit
  // had typed is kept for the caller to offer again.
  for (int i = 0; i < static_cast<int>(modified_.size()); ++i)
    if (modified_[static_cast<size_t>(i)]) endedEdit_.append({i, edit_.values[i]});
  endedEditGone_ = !found;
  if (found) Reposition(now);
  return TEditRecheck::Changed;
}

void Table::AfterRollback(bool cancelEdits) {
  if (!Active()) return;
  if (cancelEdits && (state_ == dsEdit || state_ == dsInsert)) {
    try {
      Cancel();
    } catch (...) {
    }
  }
  // An edit whose lock went with a rollback is cancelled.
  DropEditWithoutLock();
  // What was read ahead may be gone: keep the current record's key only.
  if (pos_ >= 0 && pos_ < static_cast<int>(window_.size())) {
    TRecord cur = window_[pos_];
    window_ = {cur};
    pos_ = 0;
  }
  endKnownForward_ = endKnownBackward_ = false;
  firstWindowTaken_ = -1;
}

void Table::DropEditWithoutLock() {
  if (state_ == dsEdit && lockedForEdit_ && !db_->Core().rowLocks.contains(TRowKey{meta_->lockId, edit_.rowid})) {
    lockedForEdit_ = false;
    state_ = dsBrowse;
  }
}

void Table::RequireActive() const {
  if (!db_ || state_ == dsInactive) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not open.").arg(tableName_));
}

void Table::RequireWritable() const {
  if (readOnly_) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is open for reading only.").arg(tableName_));
}

void Table::RequireBrowse() const {
  RequireActive();
  if (state_ != dsBrowse)
    Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is in edit, insert or key mode: post or cancel first.").arg(tableName_));
}

void Table::RequireCurrent() const {
  if (!Current()) Refuse(kDbNoCurrentRecord, QStringLiteral("No current record. Table: %1.").arg(tableName_));
}

const Table::TRecord* Table::Current() const {
  if (pos_ < 0 || pos_ >= static_cast<int>(window_.size())) return nullptr;
  return &window_[pos_];
}

void Table::ResetWindow() {
  window_.clear();
  firstWindowTaken_ = -1;
  pos_ = -1;
  bof_ = eof_ = true;
  endKnownForward_ = endKnownBackward_ = false;
}

void Table::ClearReadStatements() { readStmts_.clear(); }

void Table::BuildOrder() {
  const TIndexDef* ix = indexName_.isEmpty() ? nullptr : meta_->def.FindIndex(indexName_);
  order_ = std::make_unique<TOrder>(::BuildOrder(*meta_, ix));
  ClearReadStatements();
}

QSqlQuery& Table::Statement(const QString& key, const std::function<QString()>& sql) {
  auto it = readStmts_.find(key);
  // Prepared once per session and text (another cursor on the same
  // table, order and filter, a list opened again, a sort undone, reuses
  // it). Each use runs to its end before it returns, so cursors never
  // share an open read. Every statement of a cursor is bounded: a window
  // under its LIMIT, one record, a count or a write.
  if (it == readStmts_.end()) it = readStmts_.insert(key, db_->Core().SharedStmt(sql(), true));
  return **it;
}
