/*
 * Moves a Table cursor over a window of records that is read in chunks. First, Last and Step fill
 * window_ through Fetch, with pos_ as the current record and endKnownForward_/endKnownBackward_
 * telling whether the window reaches the end in each direction. Each read in the same direction
 * asks for four times as many records as the one before, up to kMaxChunk. VisitRows and VisitKeys
 * read records for a list and hand each to a callback as the current record, through VisitRecords,
 * which swaps the cursor's own window out and back. TakeFirstWindow lets a list reuse the window
 * that First or FirstAndCount just read, as long as the session's change counter has not moved
 * since.
 */
#include "runtime/db/table_internal.h"

#include <algorithm>

// ---------------------------------------------------------------- moves

void Table::SetWindow(std::vector<TRecord> rows, int pos, bool forward, bool mayKnowEnd, int limit) {
  // The end is known only when the read could see it and came back short. For example, with limit
  // 50 a read of 12 rows means nothing lies further in that direction, while a read of 50 rows
  // leaves it open.
  const bool end = mayKnowEnd && static_cast<int>(rows.size()) < limit;
  window_ = std::move(rows);
  // A fresh window is not one a list may take as First's. MoveToEnd sets firstWindowTaken_ again
  // after this call.
  firstWindowTaken_ = -1;
  pos_ = pos;
  // Only the direction just read learns its end. The other end of a window read past a key stays
  // unknown, so a step back out of it reads again.
  endKnownForward_ = forward && end;
  endKnownBackward_ = !forward && end;
}

void Table::First() { MoveToEnd(true); }

// The count comes from Fetch's COUNT subquery, or from its fallbacks, alongside the first window.
// With no records it stays at what Fetch left, which is 0 on the SQL path.
int Table::FirstAndCount() {
  int count = 0;
  MoveToEnd(true, &count);
  return count;
}

void Table::Last() { MoveToEnd(false); }

// Builds a mask with one '0' or '1' per column for Fetch and SelectList, where an empty result
// means every field. Each order part that is a field is always marked, so held records keep the
// values CurrentKeyValues and KeyValuesOf compare on. Example: with 4 columns, fields {"b"} at
// index 1 and an order on column 3, the mask is "0101".
QString Table::OnlyFields(const QStringList& fields) {
  QString only;
  if (fields.isEmpty()) return only;
  only.fill(QLatin1Char('0'), meta_->cols.size());
  for (const QString& name : fields) only[FieldByName(name).Index()] = QLatin1Char('1');
  for (const TKeyPart& p : order_->parts)
    if (p.field >= 0) only[p.field] = QLatin1Char('1');
  return only;
}

void Table::MoveToEnd(bool first, int* count) {
  RequireBrowse();
  // A range is usually read whole (the lines of a document): one read.
  // So is the start of a filtered list (counted) on PostgreSQL: a filter's
  // read scans the table however few records it keeps, so the list's next
  // windows are taken from this one (VisitRows) rather than read by another
  // scan and round trip. (On SQLite a read costs no round trip, and
  // decoding whole records the list does not show costs more.)
  const bool filteredList = count && Filtered() && db_->Backend() == TDbBackend::PostgreSQL;
  // A range, or a counted filtered list on PostgreSQL, reads kRangeChunk records at once, and
  // anything else reads kFirstChunk.
  const int limit = rangeActive_ || filteredList ? kRangeChunk : kFirstChunk;
  // Tag 'a' with no key parts reads from one end of the order, and reverse=!first reads from the
  // end for Last. Fetch turns reversed rows back into order, so the last record sits at the
  // window's end.
  std::vector<TRecord> rows = Fetch(QLatin1Char('a'), 0, {}, TCmp::Equal, !first, limit, OnlyFields(fieldsRead_), count);
  // Remembers the count for TakeFirstWindow, or -1 when none was asked for.
  firstWindowCount_ = count ? *count : -1;
  // With no records in range and filter, the cursor is left with an empty window.
  if (rows.empty()) {
    ResetWindow();
    return;
  }
  const int pos = first ? 0 : static_cast<int>(rows.size()) - 1;
  SetWindow(std::move(rows), pos, first, true, limit);
  (first ? endKnownBackward_ : endKnownForward_) = true;
  bof_ = first;
  eof_ = !first;
  (first ? nextChunk_ : priorChunk_) = limit * 4;
  (first ? priorChunk_ : nextChunk_) = kSeekChunk;
  // Only a First window may be handed to a list from its start. The value 0 marks "not yet taken".
  firstWindowTaken_ = first ? 0 : -1;
  // TakeFirstWindow refuses the window once this counter has moved, meaning the session changed
  // something after the read.
  firstWindowChanges_ = db_->Core().changes;
}

void Table::Next() { Step(true); }

void Table::Prior() { Step(false); }

void Table::Step(bool forward) {
  RequireBrowse();
  bool& edge = forward ? eof_ : bof_;
  // With no current record there is no key to read past, so the move only sets the edge flag.
  if (!Current()) {
    edge = true;
    return;
  }
  const int next = pos_ + (forward ? 1 : -1);
  // A step inside the window moves pos_ without any read.
  if (next >= 0 && next < static_cast<int>(window_.size())) {
    pos_ = next;
    bof_ = eof_ = false;
    return;
  }
  bool& endKnown = forward ? endKnownForward_ : endKnownBackward_;
  // The window already ends where the table, range or filter does, so the step sets the edge flag
  // and does not read.
  if (endKnown) {
    edge = true;
    return;
  }
  int& chunk = forward ? nextChunk_ : priorChunk_;
  const int limit = chunk;
  // Reads the records strictly past the current record's full order key, in the direction of the
  // step. A backward read runs reversed and is turned back into order by Fetch, which puts the
  // nearest record last.
  std::vector<TRecord> rows = Fetch(forward ? QLatin1Char('n') : QLatin1Char('p'), static_cast<int>(order_->parts.size()),
                                    CurrentKeyValues(), forward ? TCmp::After : TCmp::Before, !forward, limit,
                                    OnlyFields(fieldsRead_));
  if (rows.empty()) {
    // Nothing lies past the key. Marking the end stops a repeated Next or Prior at the edge from
    // reading again.
    endKnown = true;
    edge = true;
    return;
  }
  const int pos = forward ? 0 : static_cast<int>(rows.size()) - 1;
  SetWindow(std::move(rows), pos, forward, true, limit);
  bof_ = eof_ = false;
  // The chunk grows fourfold per read, capped at kMaxChunk. For example, after First with limit L,
  // the reads onward take 4L, then 16L, and so on up to the cap.
  chunk = std::min(chunk * 4, kMaxChunk);
}

QList<QVariant> Table::OrderKey() const {
  RequireActive();
  return Current() ? CurrentKeyValues() : QList<QVariant>();
}

// Positions the cursor at or near the key through MoveNear. It returns true only if the record it
// lands on has exactly this key. A key whose size differs from the order's part count is refused
// before any move.
bool Table::GotoOrderKey(const QList<QVariant>& orderKey) {
  RequireBrowse();
  if (orderKey.size() != static_cast<int>(order_->parts.size()))
    Refuse(kDbInvalidRequest, QStringLiteral("An order key of %1 takes %2 values.").arg(tableName_).arg(order_->parts.size()));
  MoveNear(orderKey);
  return Current() && CurrentKeyValues() == orderKey;
}

bool Table::TakeFirstWindow(TRowsFrom from, const QList<QVariant>& orderKey, int limit, const QString& only, int* count,
                            std::vector<TRecord>& rows) {
  // Not after a change the session made since (another cursor's post, a
  // query's write, a transaction's end).
  if (firstWindowTaken_ < 0 || window_.empty() || firstWindowChanges_ != db_->Core().changes) return false;
  // From the first record, once; or on from the last record a list took.
  const int start = from == TRowsFrom::After ? firstWindowTaken_ : 0;
  // From First, the window counts only while nothing of it has been handed out yet. From After, it
  // must continue exactly where the list left off: some records are already taken, no count is
  // asked for, and the key equals the key of the last record handed out.
  if (from == TRowsFrom::First ? firstWindowTaken_ != 0
                               : from != TRowsFrom::After || start == 0 || count ||
                                     KeyValuesOf(window_[static_cast<size_t>(start - 1)]) != orderKey)
    return false;
  // `held` is the number of records in the window past those a list already took.
  const int held = static_cast<int>(window_.size()) - start;
  // Too few held records without a known end would give the list a short read that looks like the
  // end, so the window is not used.
  if (held < limit && !endKnownForward_) return false;
  // The records hold the fields asked for (a cursor that reads some
  // fields only holds those).
  const QString heldFields = OnlyFields(fieldsRead_);
  // An empty held mask means the window holds every field, so any request can be served from it.
  // Otherwise every field asked for must be among those held, and an empty `only` (all fields)
  // cannot be served.
  if (!heldFields.isEmpty()) {
    if (only.isEmpty()) return false;
    for (qsizetype f = 0; f < only.size(); ++f)
      if (only[f] == QLatin1Char('1') && heldFields[f] != QLatin1Char('1')) return false;
  }
  // Example: a window of 30 records with a known end, served in reads of limit 20. First hands out
  // records 0 to 19 and leaves firstWindowTaken_ at 20. An After with record 19's key then gets
  // the remaining 10, because the end is known.
  const int taken = std::min(held, limit);
  rows.assign(window_.begin() + start, window_.begin() + start + taken);
  firstWindowTaken_ = start + taken;
  // With a known end the window is the whole table, range or filter, so `held` is the count. This
  // is only reached from First, where start is 0.
  if (count) *count = endKnownForward_ ? held : firstWindowCount_ >= 0 ? firstWindowCount_ : RecordCount();
  return true;
}

int Table::VisitRows(TRowsFrom from, const QList<QVariant>& orderKey, int limit, const std::function<void()>& visit,
                     const QStringList& fields, int* count) {
  RequireBrowse();
  // A non-positive limit visits nothing and reads nothing.
  if (limit <= 0) return 0;
  const int parts = static_cast<int>(order_->parts.size());
  const QString only = OnlyFields(fields);
  std::vector<TRecord> rows;
  if (!TakeFirstWindow(from, orderKey, limit, only, count, rows)) {
    // A list reading elsewhere is done with the records First() read.
    if (firstWindowTaken_ > 0) firstWindowTaken_ = -1;
    switch (from) {
      case TRowsFrom::First:
      case TRowsFrom::Last:
        // Reads from either end of the order. Fetch returns the rows in order even for Last.
        rows = Fetch(QLatin1Char('a'), 0, {}, TCmp::Equal, from == TRowsFrom::Last, limit, only, count);
        break;
      case TRowsFrom::After:
      case TRowsFrom::Before:
      case TRowsFrom::AtOrAfter:
      case TRowsFrom::AtOrBefore: {
        const bool leading = from == TRowsFrom::AtOrAfter || from == TRowsFrom::AtOrBefore;
        // After and Before need a full order key. AtOrAfter and AtOrBefore also take a non-empty
        // leading part of it; for example, with 3 order parts a 2-value key is accepted for
        // AtOrAfter and refused for After.
        if (orderKey.size() != parts && !(leading && !orderKey.isEmpty() && orderKey.size() < parts))
          Refuse(kDbInvalidRequest, QStringLiteral("An order key of %1 takes %2 values.").arg(tableName_).arg(parts));
        const bool before = from == TRowsFrom::Before || from == TRowsFrom::AtOrBefore;
        TCmp cmp = TCmp::AtOrAfter;
        QChar tag = QLatin1Char('m');
        if (from == TRowsFrom::After) cmp = TCmp::After, tag = QLatin1Char('n');
        if (from == TRowsFrom::Before) cmp = TCmp::Before, tag = QLatin1Char('p');
        if (from == TRowsFrom::AtOrBefore) cmp = TCmp::AtOrBefore, tag = QLatin1Char('q');
        // The tag is part of Fetch's statement-cache key and keeps the four comparisons'
        // statements apart.
        rows = Fetch(tag, static_cast<int>(orderKey.size()), orderKey, cmp, before, limit, only, count);
        break;
      }
    }
  }
  return VisitRecords(std::move(rows), visit);
}

// Reads one field from the current record onward, within the window already held and without any
// read, so it can return fewer than `limit` values. Unset values read as the field's entry in
// blanks_.
QVariantList Table::HeldValues(const QString& field, int limit) {
  const int f = FieldByName(field).Index();
  QVariantList values;
  if (!Current()) return values;
  for (int i = pos_; i < static_cast<int>(window_.size()) && values.size() < limit; ++i) {
    const QVariant& v = window_[static_cast<size_t>(i)].values[f];
    values << (v.isValid() ? v : blanks_[static_cast<size_t>(f)]);
  }
  return values;
}

int Table::VisitKeys(const QList<QVariantList>& keys, const std::function<void()>& visit) {
  RequireBrowse();
  // An empty key list visits nothing and reads nothing.
  if (keys.isEmpty()) return 0;
  QList<QList<QVariant>> canonical;
  for (const QVariantList& k : keys) {
    // Each key is brought to the order's canonical values. A key that canonicalizes to nothing is
    // refused.
    const QList<QVariant> c = CanonicalKey(k, order_->indexFields);
    if (c.isEmpty()) Refuse(kDbInvalidRequest, QStringLiteral("A key of %1 takes at least one value.").arg(tableName_));
    canonical << c;
  }
  // Keys that differ only in their last part share one term: the leading
  // parts' equalities and the last part IN the list of its values, which
  // PostgreSQL searches as one index scan where it plans a term per key
  // slowly. A key whose last part is blank keeps a term of its own.
  struct TKeyGroup {
    QList<QVariant> lead;
    QList<QVariant> lasts;  // empty: the single key `lead`
  };
  std::vector<TKeyGroup> groups;
  for (const QList<QVariant>& c : std::as_const(canonical)) {
    // A blank last part cannot go into an IN list, so that key keeps a term of its own with an
    // empty `lasts`.
    if (IsNullValue(c.back())) {
      groups.push_back({c, {}});
      continue;
    }
    // Example: keys (1,'a'), (1,'b') and (2,'a') make two groups, lead (1) with lasts ['a','b']
    // and lead (2) with lasts ['a'].
    const QList<QVariant> lead = c.mid(0, c.size() - 1);
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const TKeyGroup& x) { return !x.lasts.isEmpty() && x.lead == lead; });
    if (g == groups.end()) groups.push_back({lead, {c.back()}});
    else g->lasts << c.back();
  }
  // The SQL text depends on the range, on each group's blank parts and on the number of IN values.
  // The cache key is built from exactly those, so different keys of the same shape reuse one
  // statement.
  QString key = QStringLiteral("keys") + rangeSig_;
  for (const TKeyGroup& g : groups)
    key += QLatin1Char('|') + NullMask(g.lead, static_cast<int>(g.lead.size())) +
           (g.lasts.isEmpty() ? QString() : QStringLiteral("#%1").arg(g.lasts.size()));
  // A table held in memory is scanned whole. A record is kept if it matches any key, compared on
  // as many parts as that key has, and each record is kept once.
  if (memory_) {
    std::vector<TRecord> rows;
    for (TRecord& r : MemoryFetch(0, {}, TCmp::Equal, false, std::numeric_limits<int>::max()))
      for (const QList<QVariant>& c : canonical)
        if (CompareWithKey(r, c, static_cast<int>(c.size())) == 0) {
          rows.push_back(std::move(r));
          break;
        }
    return VisitRecords(std::move(rows), visit);
  }
  // With a cached statement the conditions are still run, but with a null text, so only the bound
  // values are collected. Those values must come in the same order as the statement's
  // placeholders.
  const bool cached = readStmts_.contains(key);
  QVariantList binds;
  QString where;
  BaseConditions(cached ? nullptr : &where, binds);
  QStringList terms;
  for (const TKeyGroup& g : groups) {
    QString term;
    AppendCondition(cached ? nullptr : &term, binds, static_cast<int>(g.lead.size()), g.lead, TCmp::Equal);
    if (!g.lasts.isEmpty()) {
      // The IN list applies to the order part right after the group's leading parts.
      const TKeyPart& last = order_->parts[g.lead.size()];
      QStringList marks;
      for (const QVariant& v : g.lasts) {
        // Values are encoded as AppendCondition encodes them, which skips encoding for parts that
        // are not fields.
        binds << (last.field < 0 ? v : EncodeValue(db_->Backend(), last.type, v));
        marks << QStringLiteral("?");
      }
      if (!cached) {
        if (!term.isEmpty()) term += QLatin1String(" AND ");
        term += QStringLiteral("%1 IN (%2)").arg(last.expr, marks.join(QLatin1Char(',')));
      }
    }
    terms << term;
  }
  if (!cached) {
    if (!where.isEmpty()) where += QLatin1String(" AND ");
    where += QLatin1String("((") + terms.join(QLatin1String(") OR (")) + QLatin1String("))");
  }
  const QString only = OnlyFields(fieldsRead_);
  // The field mask is part of the statement key, because it changes the select list.
  QSqlQuery& q = Statement(key + only, [&] {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
        .arg(SelectList(*meta_, only), meta_->sqlName, where, OrderBySql(db_->Backend(), *order_, false));
  });
  int i = 0;
  // Values are bound by position, in the order they were collected: range, filter, then each
  // group's leading parts and IN values.
  for (const QVariant& b : binds) q.bindValue(i++, b);
  db_->Core().Exec(q, meta_->def.Name);
  return VisitRecords(ReadRecords<TRecord>(db_->Core(), q, *meta_, only, nullptr), visit);
}

// Makes each record in `rows` the cursor's current record in turn and calls `visit` with it,
// returning how many were visited.
int Table::VisitRecords(std::vector<TRecord> rows, const std::function<void()>& visit) {
  const int read = static_cast<int>(rows.size());
  if (read == 0) return 0;
  // The cursor's own window comes back whatever `visit` does.
  struct TSaved {
    // Restores the cursor's window, position and edge flags when VisitRecords returns, or when
    // `visit` throws. firstWindowTaken_ is not part of what is restored.
    Table* t;
    std::vector<TRecord> window;
    int pos;
    bool bof, eof, endF, endB;
    ~TSaved() {
      t->window_ = std::move(window);
      t->pos_ = pos;
      t->bof_ = bof;
      t->eof_ = eof;
      t->endKnownForward_ = endF;
      t->endKnownBackward_ = endB;
    }
  } saved{this, std::move(window_), pos_, bof_, eof_, endKnownForward_, endKnownBackward_};
  window_ = std::move(rows);
  bof_ = eof_ = false;
  // `visit` sees each record through the cursor's usual accessors, because pos_ points at it.
  for (pos_ = 0; pos_ < read; ++pos_) visit();
  return read;
}
