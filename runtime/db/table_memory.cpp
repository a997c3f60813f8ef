/*
 * Serves tables held in memory and the key searches of every table. Memory rows are scanned in
 * full: MemoryFetch keeps those inside the range and on the wanted side of a key, sorts them by
 * the current order and trims them to a limit, while MemoryPost checks the primary and unique keys
 * against all rows before storing the edit buffer. Seeks build a canonical key, fetch a chunk and
 * hand it to SetWindow, resetting bof_, eof_ and the chunk sizes. SetKey switches to dsSetKey so
 * SetBuffer fills keyBuffer_, and GotoKey or GotoNearest read it back as a search key.
 */
#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- memory tables

int Table::CompareWithKey(const TRecord& rec, const QList<QVariant>& values, int parts) const {
  // The sign is flipped for a descending order, so "after" always follows the browse direction.
  for (int i = 0; i < parts; ++i)
    if (const int c = ComparePart(order_->parts[i], PartValue(i, rec), values[i])) return order_->descending ? -c : c;
  return 0;
}

bool Table::MemoryInRange(const TRecord& rec) const {
  if (!rangeActive_) return true;
  // Both ends are inclusive and compare only as many parts as they hold: with start ["B"] in an
  // ascending order, every record whose first part is "B" or above passes the start.
  return CompareWithKey(rec, rangeStart_, static_cast<int>(rangeStart_.size())) >= 0 &&
         CompareWithKey(rec, rangeEnd_, static_cast<int>(rangeEnd_.size())) <= 0;
}

std::vector<Table::TRecord> Table::MemoryFetch(int parts, const QList<QVariant>& values, TCmp cmp, bool reverse, int limit,
                                               int* count) const {
  std::vector<TRecord> rows;
  int counted = 0;
  for (const auto& [rowid, fields] : memory_->rows) {
    TRecord r{rowid, fields};
    if (!MemoryInRange(r)) continue;
    // Counted before the key test, so with parts 0 the count is the whole range.
    if (count) ++counted;  // the range's records, whatever the key
    if (parts > 0) {
      const int c = CompareWithKey(r, values, parts);
      // Any cmp other than the four named values means at or before the key.
      const bool take = cmp == TCmp::Equal        ? c == 0
                        : cmp == TCmp::After      ? c > 0
                        : cmp == TCmp::AtOrAfter  ? c >= 0
                        : cmp == TCmp::Before     ? c < 0
                                                  : c <= 0;
      if (!take) continue;
    }
    rows.push_back(std::move(r));
  }
  const int n = static_cast<int>(order_->parts.size());
  // Sorted on every part of the order, not only the parts the key compared.
  std::sort(rows.begin(), rows.end(), [&](const TRecord& a, const TRecord& b) {
    return CompareOn(*order_, n, a.rowid, a.values, b.rowid, b.values) < 0;
  });
  if (count) *count = counted;
  // Worked: 10 rows, limit 3: a forward read keeps the first 3, a reverse read the last 3, those
  // nearest the key going backward. RecordCount passes limit 0 and gets only the count.
  if (static_cast<int>(rows.size()) > limit) {
    if (reverse) rows.erase(rows.begin(), rows.end() - limit);
    else rows.resize(static_cast<size_t>(std::max(limit, 0)));
  }
  return rows;
}

bool Table::MemoryPost(bool insert, bool unlessKeyExists) {
  TDbCore& core = db_->Core();
  const TTableMeta& meta = *meta_;
  if (insert) {
    edit_.rowid = memory_->lastRowid + 1;
    // The autoincrement field mirrors the row id, as it is the row id column in the backends.
    if (meta.autoincField >= 0) edit_.values[meta.autoincField] = edit_.rowid;
  }
  // The primary key and the unique indexes hold as the backends' would (a
  // blank value in a unique index clashes with nothing).
  std::vector<TOrder> keys;
  if (!meta.def.PrimaryKey.isEmpty()) keys.push_back(::BuildOrder(meta, nullptr));
  for (const TIndexDef& ix : meta.def.Indexes)
    if (ix.Unique()) keys.push_back(::BuildOrder(meta, &ix));
  for (const TOrder& key : keys) {
    // A key counts as blank when any of its field parts is null; a row id part never does.
    bool blank = false;
    for (int i = 0; i < key.indexFields; ++i)
      blank = blank || (key.parts[i].field >= 0 && IsNullValue(edit_.values[key.parts[i].field]));
    if (blank && !key.unique) continue;
    for (const auto& [rowid, fields] : memory_->rows) {
      // The record being posted is skipped by its row id, so an edit never clashes with itself.
      if (rowid == edit_.rowid || CompareOn(key, key.indexFields, rowid, fields, edit_.rowid, edit_.values) != 0) continue;
      // With unlessKeyExists a clash returns false with nothing stored and the state left
      // unchanged.
      if (unlessKeyExists) return false;
      Refuse(kDbKeyViolation, QStringLiteral("Key violation. Table: %1.").arg(tableName_));
    }
  }
  if (insert) {
    memory_->lastRowid = edit_.rowid;
  } else if (!memory_->rows.count(edit_.rowid)) {
    Refuse(kDbRecordDeleted, QStringLiteral("Record deleted. Table: %1.").arg(tableName_));
  }
  memory_->rows[edit_.rowid] = edit_.values;
  ++core.changes;
  state_ = dsBrowse;
  // The window becomes just the posted record with both ends unknown, so the next move reads
  // around it.
  Reposition(edit_);
  postedRowid_ = edit_.rowid;
  postedChanges_ = core.changes;
  return true;
}

bool Table::IsEmpty() {
  RequireActive();
  if (Current()) return false;
  // Only browse state fetches; in edit, insert or key mode with no current record the answer is
  // empty without a read.
  if (state_ == dsBrowse) First();
  return Current() == nullptr;
}

void Table::MoveNear(const QList<QVariant>& keyValues) {
  std::vector<TRecord> rows =
      Fetch(QLatin1Char('m'), static_cast<int>(keyValues.size()), keyValues, TCmp::AtOrAfter, false, kSeekChunk,
            OnlyFields(fieldsRead_));
  if (rows.empty()) {
    // No record at or after the key: the cursor goes to the last record instead.
    Last();
    return;
  }
  SetWindow(std::move(rows), 0, true, true, kSeekChunk);
  bof_ = eof_ = false;
  nextChunk_ = priorChunk_ = kSeekChunk;
}

void Table::Refresh() {
  RequireBrowse();
  if (!Current()) {
    First();
    return;
  }
  MoveNear(CurrentKeyValues());
}

void Table::RefreshCurrent() {
  RequireBrowse();
  const TRecord* current = Current();
  if (!current) {
    First();
    return;
  }
  const QList<QVariant> key = CurrentKeyValues();
  TRecord rec;
  // The re-read row is kept only if its key parts are unchanged; otherwise it has moved in the
  // order or is gone, and MoveNear seeks the old key.
  if (ReadRow(current->rowid, rec) && KeyValuesOf(rec) == key)
    window_[static_cast<size_t>(pos_)] = std::move(rec);
  else
    MoveNear(key);
}

void Table::Reposition(const TRecord& rec) {
  window_ = {rec};
  firstWindowTaken_ = -1;
  pos_ = 0;
  endKnownForward_ = endKnownBackward_ = false;
  bof_ = eof_ = false;
  nextChunk_ = priorChunk_ = kSeekChunk;
}

bool Table::FindKey(const QVariantList& values) {
  RequireBrowse();
  const QList<QVariant> key = CanonicalKey(values, order_->indexFields);
  // A unique order searched on all its fields matches at most one record, so one row is fetched;
  // otherwise a seek chunk.
  const int limit = (order_->unique && key.size() == order_->indexFields) ? 1 : kSeekChunk;
  std::vector<TRecord> rows =
      Fetch(QLatin1Char('k'), static_cast<int>(key.size()), key, TCmp::Equal, false, limit, OnlyFields(fieldsRead_));
  if (rows.empty()) return false;
  SetWindow(std::move(rows), 0, true, false, limit);
  bof_ = eof_ = false;
  nextChunk_ = priorChunk_ = kSeekChunk;
  return true;
}

bool Table::AnyHasKey(const std::vector<Table*>& tables, const QVariantList& values) {
  if (tables.empty()) return false;
  TDbCore& core = tables.front()->db_->Core();
  QStringList exists;
  QVariantList binds;
  for (Table* t : tables) {
    t->RequireActive();
    if (t->memory_)
      Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is held in memory: look for its keys with FindKey.").arg(t->tableName_));
    // One statement tests every table, so all must share one core.
    if (&t->db_->Core() != &core)
      Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not on the session of the others.").arg(t->tableName_));
    const QList<QVariant> key = t->CanonicalKey(values, t->order_->indexFields);
    QString where;
    // Each table's conditions append to the one binds list in statement order, so a single loop
    // binds them all.
    t->BaseConditions(&where, binds);
    t->AppendCondition(&where, binds, static_cast<int>(key.size()), key, TCmp::Equal);
    exists << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(t->meta_->sqlName, where);
  }
  // Worked: two tables give SELECT EXISTS (...) OR EXISTS (...), one row that is true when either
  // has a match.
  QSqlQuery& q = core.Stmt(QLatin1String("SELECT ") + exists.join(QLatin1String(" OR ")));
  int i = 0;
  for (const QVariant& b : binds) q.bindValue(i++, b);
  core.Exec(q, tables.front()->meta_->def.Name);
  const bool found = core.Next(q) && q.value(0).toBool();
  q.finish();
  return found;
}

void Table::FindNearest(const QVariantList& values) {
  RequireBrowse();
  MoveNear(CanonicalKey(values, order_->indexFields));
}

void Table::SetKey() {
  RequireBrowse();
  // The key buffer starts from blanks with no field marked set.
  keyBuffer_ = QList<QVariant>(blanks_.begin(), blanks_.end());
  keySet_.assign(blanks_.size(), false);
  state_ = dsSetKey;
}

namespace {
QVariantList KeyFromBuffer(const TOrder& order, const QList<QVariant>& buffer, const std::vector<bool>& set) {
  QVariantList values;
  for (int i = 0; i < order.indexFields; ++i) {
    if (Derived(order.parts[i])) continue;
    const int f = order.parts[i].field;
    // Values stop at the first unset field or row id part: setting A and C of order (A,B,C)
    // searches on A alone.
    if (f < 0 || !set[f]) break;
    values << buffer[f];
  }
  return values;
}
}  // namespace

bool Table::GotoKey() {
  RequireActive();
  if (state_ != dsSetKey) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in key mode.").arg(tableName_));
  // Browse state is restored before the search so FindKey's RequireBrowse passes.
  state_ = dsBrowse;
  return FindKey(KeyFromBuffer(*order_, keyBuffer_, keySet_));
}

void Table::GotoNearest() {
  RequireActive();
  if (state_ != dsSetKey) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in key mode.").arg(tableName_));
  state_ = dsBrowse;
  FindNearest(KeyFromBuffer(*order_, keyBuffer_, keySet_));
}

int Table::RecordCount() {
  RequireActive();
  if (memory_) {
    int count = 0;
    MemoryFetch(0, {}, TCmp::Equal, false, 0, &count);
    return count;
  }
  QVariantList binds;
  // The statement is cached per range signature; when cached, BaseConditions is given no text to
  // write and only the bind values are gathered.
  const QString key = QStringLiteral("count") + rangeSig_;
  const bool cached = readStmts_.contains(key);
  QString where;
  BaseConditions(cached ? nullptr : &where, binds);
  QSqlQuery& q = Statement(key, [&] {
    return QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(meta_->sqlName, where.isEmpty() ? QString() : QLatin1String(" WHERE ") + where);
  });
  int i = 0;
  for (const QVariant& b : binds) q.bindValue(i++, b);
  db_->Core().Exec(q, meta_->def.Name);
  // No row read gives a count of 0.
  const int count = db_->Core().Next(q, meta_->def.Name) ? q.value(0).toInt() : 0;
  q.finish();
  return count;
}
