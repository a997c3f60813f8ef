#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- SQL of reads

void Table::AppendCondition(QString* sql, QVariantList& binds, int parts, const QList<QVariant>& values, TCmp cmp) const {
  const TDbBackend backend = db_->Backend();
  auto bind = [&](int i) {
    const TKeyPart& p = order_->parts[i];
    binds << (p.field < 0 ? values[i] : EncodeValue(backend, p.type, values[i]));
  };
  auto add = [&](const QString& s) {
    if (!sql) return;
    if (!sql->isEmpty()) *sql += QLatin1String(" AND ");
    *sql += s;
  };
  auto expr = [&](int i) -> const QString& { return order_->parts[i].expr; };
  auto isNull = [&](int i) { return IsNullValue(values[i]); };
  if (cmp == TCmp::Equal) {
    for (int i = 0; i < parts; ++i) {
      if (isNull(i)) {
        add(expr(i) + QLatin1String(" IS NULL"));
      } else {
        add(expr(i) + QLatin1String(" = ?"));
        bind(i);
      }
    }
    return;
  }
  const bool after = cmp == TCmp::After || cmp == TCmp::AtOrAfter;
  const bool greater = after != order_->descending;
  const bool orEqual = cmp == TCmp::AtOrAfter || cmp == TCmp::AtOrBefore;
  const QString op = QLatin1String(greater ? (orEqual ? ">=" : ">") : (orEqual ? "<=" : "<"));
  if (RowValueCondition(parts, values, cmp)) {
    // Row values: both backends seek the index on them.
    if (parts == 1) {
      add(expr(0) + QLatin1Char(' ') + op + QLatin1String(" ?"));
    } else if (sql) {
      QStringList exprs, marks;
      for (int i = 0; i < parts; ++i) {
        exprs << expr(i);
        marks << QStringLiteral("?");
      }
      add(QStringLiteral("(%1) %2 (%3)").arg(exprs.join(QLatin1Char(',')), op, marks.join(QLatin1Char(','))));
    }
    for (int i = 0; i < parts; ++i) bind(i);
    return;
  }
  // Blank values and blank-able fields: a null sorts before every value.
  QStringList terms;
  auto strict = [&](int i) -> QString {
    const TKeyPart& p = order_->parts[i];
    if (greater) {
      if (isNull(i)) return p.nullable ? p.expr + QLatin1String(" IS NOT NULL") : QStringLiteral("1=1");
      bind(i);
      return p.expr + QLatin1String(" > ?");
    }
    if (isNull(i)) return QStringLiteral("0=1");
    bind(i);
    return p.nullable ? QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(p.expr) : p.expr + QLatin1String(" < ?");
  };
  auto equal = [&](int i) -> QString {
    if (isNull(i)) return expr(i) + QLatin1String(" IS NULL");
    bind(i);
    return expr(i) + QLatin1String(" = ?");
  };
  if (!isNull(0)) {
    const TKeyPart& p = order_->parts[0];
    bind(0);
    if (greater) add(p.expr + QLatin1String(" >= ?"));
    else add(p.nullable ? QStringLiteral("(%1 <= ? OR %1 IS NULL)").arg(p.expr) : p.expr + QLatin1String(" <= ?"));
  }
  for (int i = 0; i < parts; ++i) {
    QStringList conj;
    for (int j = 0; j < i; ++j) conj << equal(j);
    conj << strict(i);
    terms << conj.join(QLatin1String(" AND "));
  }
  if (orEqual) {
    QStringList conj;
    for (int j = 0; j < parts; ++j) conj << equal(j);
    terms << conj.join(QLatin1String(" AND "));
  }
  add(QLatin1String("((") + terms.join(QLatin1String(") OR (")) + QLatin1String("))"));
}

bool Table::RowValueCondition(int parts, const QList<QVariant>& values, TCmp cmp) const {
  if (cmp == TCmp::Equal) return false;
  const bool greater = (cmp == TCmp::After || cmp == TCmp::AtOrAfter) != order_->descending;
  for (int i = 0; i < parts; ++i)
    if (IsNullValue(values[i]) || (!greater && order_->parts[i].nullable)) return false;
  return true;
}

// SQLite seeks an index on a row value of plain columns only: over an
// order with a computed part (the length of a number kept as text, the
// lower-case text of a case-insensitive index) the row value of a window
// read past a key scans the index from its start, the deeper the key the
// longer. The read is then made of arms, each a seek: one per computed
// part and one per run of columns between them, each arm's parts past the
// key's and the parts before it equal to the key's. The arms hold
// disjoint, consecutive runs of the order: they are read nearest first,
// each for what the window still lacks, and the read stops once the
// window is full (mostly within the first arm: one statement).
std::vector<std::pair<int, int>> Table::SeekArms(int parts, const QList<QVariant>& values, TCmp cmp) const {
  std::vector<std::pair<int, int>> arms;
  if (parts < 2 || db_->Dialect().SeeksRowValueOverExpressions() || !RowValueCondition(parts, values, cmp)) return arms;
  auto computed = [&](int i) { return Computed(order_->parts[i]); };
  bool any = false;
  for (int i = 0; i < parts; ++i) any = any || computed(i);
  if (!any) return arms;
  for (int i = 0; i < parts;) {
    int end = i + 1;
    if (!computed(i))
      while (end < parts && !computed(end)) ++end;
    arms.emplace_back(i, end);
    i = end;
  }
  return arms;
}

void Table::ArmSelect(QString* sql, QVariantList& binds, const QString& select, std::pair<int, int> arm, int parts,
                      const QList<QVariant>& values, TCmp cmp, bool reverse) const {
  const auto [first, end] = arm;
  const bool greater = (cmp == TCmp::After || cmp == TCmp::AtOrAfter) != order_->descending;
  // Only the last arm holds the key's own record.
  const bool withKey = (cmp == TCmp::AtOrAfter || cmp == TCmp::AtOrBefore) && end == parts;
  const QString op = QLatin1String(greater ? (withKey ? ">=" : ">") : (withKey ? "<=" : "<"));
  QString where;
  BaseConditions(sql ? &where : nullptr, binds);
  if (first > 0) AppendCondition(sql ? &where : nullptr, binds, first, values, TCmp::Equal);
  QStringList exprs, marks;
  for (int i = first; i < end; ++i) {
    const TKeyPart& p = order_->parts[i];
    exprs << p.expr;
    marks << QStringLiteral("?");
    binds << (p.field < 0 ? values[i] : EncodeValue(db_->Backend(), p.type, values[i]));
  }
  if (!sql) return;
  if (!where.isEmpty()) where += QLatin1String(" AND ");
  where += end - first == 1 ? exprs.front() + QLatin1Char(' ') + op + QLatin1String(" ?")
                            : QStringLiteral("(%1) %2 (%3)").arg(exprs.join(QLatin1Char(',')), op, marks.join(QLatin1Char(',')));
  // The parts the arm holds equal are left out of its order (SQLite would
  // sort the arm's rows for a computed one).
  TOrder rest = *order_;
  rest.parts.erase(rest.parts.begin(), rest.parts.begin() + first);
  *sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT ?")
             .arg(select, meta_->sqlName, where, OrderBySql(db_->Backend(), rest, reverse));
}

void Table::BaseConditions(QString* sql, QVariantList& binds) const {
  if (rangeActive_) {
    if (rangeStart_ == rangeEnd_) {
      AppendCondition(sql, binds, static_cast<int>(rangeStart_.size()), rangeStart_, TCmp::Equal);
    } else {
      AppendCondition(sql, binds, static_cast<int>(rangeStart_.size()), rangeStart_, TCmp::AtOrAfter);
      AppendCondition(sql, binds, static_cast<int>(rangeEnd_.size()), rangeEnd_, TCmp::AtOrBefore);
    }
  }
  if (!filter_.isEmpty()) {
    if (sql) {
      if (!sql->isEmpty()) *sql += QLatin1String(" AND ");
      *sql += QLatin1Char('(') + filter_ + QLatin1Char(')');
    }
    binds << filterParams_;
  }
}

void Table::RangeChanged() {
  rangeSig_.clear();
  rangeFixed_.clear();
  if (!rangeActive_) return;
  if (rangeStart_ != rangeEnd_) {
    rangeSig_ = QLatin1Char('|') + NullMask(rangeStart_, static_cast<int>(rangeStart_.size())) + QLatin1Char('|') +
                NullMask(rangeEnd_, static_cast<int>(rangeEnd_.size()));
    return;
  }
  rangeSig_ = QLatin1String("|=") + NullMask(rangeStart_, static_cast<int>(rangeStart_.size()));
  // A text field the range holds to one value (compared as stored: not
  // without case, not by length) reads as that value in every record of
  // the range: the reads take it from the range instead of selecting it.
  for (int i = 0; i < static_cast<int>(rangeStart_.size()); ++i) {
    const TKeyPart& p = order_->parts[static_cast<size_t>(i)];
    if (p.field >= 0 && !Computed(p) && p.type == TFieldType::Text && !IsNullValue(rangeStart_[i]))
      rangeFixed_.emplace_back(p.field, rangeStart_[i]);
  }
}

std::vector<Table::TRecord> Table::Fetch(QChar tag, int parts, const QList<QVariant>& values, TCmp cmp, bool reverse,
                                         int limit, const QString& only, int* count) {
  if (memory_) return MemoryFetch(parts, values, cmp, reverse, limit, count);
  TDbCore& core = db_->Core();
  // The fields the range fixes are not selected (RangeChanged).
  QString read = only;
  if (!rangeFixed_.empty()) {
    if (read.isEmpty()) read.fill(QLatin1Char('1'), meta_->cols.size());
    for (const auto& fixed : rangeFixed_) read[fixed.first] = QLatin1Char('0');
  }
  QString key = QString(tag) + (reverse ? QLatin1Char('R') : QLatin1Char('F')) + QChar(static_cast<int>(cmp) + '0') +
                NullMask(values, parts);
  key += rangeSig_ + read + (count ? QLatin1String("#") : QLatin1String(""));
  auto selectList = [&] { return SelectList(*meta_, read); };
  std::vector<TRecord> rows;
  const TDbBackend backend = db_->Backend();
  auto run = [&](QSqlQuery& q, const QVariantList& binds) {
    int i = 0;
    for (const QVariant& b : binds) q.bindValue(i++, b);
    core.Exec(q, meta_->def.Name);
    for (TRecord& r : ReadRecords<TRecord>(core, q, *meta_, read, count)) {
      for (const auto& fixed : rangeFixed_) r.values[fixed.first] = fixed.second;
      rows.push_back(std::move(r));
    }
  };
  const std::vector<std::pair<int, int>> arms = SeekArms(parts, values, cmp);
  for (int a = static_cast<int>(arms.size()) - 1; a >= 0 && static_cast<int>(rows.size()) < limit; --a) {
    const QString armKey = key + QLatin1Char('~') + QString::number(a);
    const bool cached = readStmts_.contains(armKey);
    QVariantList binds;
    QString sql;
    ArmSelect(cached ? nullptr : &sql, binds, cached ? QString() : selectList(), arms[static_cast<size_t>(a)], parts, values,
              cmp, reverse);
    binds << limit - static_cast<int>(rows.size());
    run(Statement(armKey, [&] { return sql; }), binds);
  }
  if (arms.empty()) {
    QVariantList binds;
    // One record (a unique key's search): its LIMIT is in the text, a value
    // less to bind.
    const bool one = limit == 1;
    if (one) key += QLatin1String("#1");
    const bool cached = readStmts_.contains(key);
    // The count (of the range and filter, whatever the key), a subquery of
    // the select list, binds its conditions first.
    QString counted;
    if (count) BaseConditions(cached ? nullptr : &counted, binds);
    QString where;
    BaseConditions(cached ? nullptr : &where, binds);
    if (parts > 0) AppendCondition(cached ? nullptr : &where, binds, parts, values, cmp);
    if (!one) binds << limit;
    const auto whereSql = [](const QString& w) { return w.isEmpty() ? QString() : QLatin1String(" WHERE ") + w; };
    QSqlQuery& q = Statement(key, [&] {
      QString select = selectList();
      if (count) select += QStringLiteral(",(SELECT COUNT(*) FROM %1%2)").arg(meta_->sqlName, whereSql(counted));
      return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5")
          .arg(select, meta_->sqlName, whereSql(where), OrderBySql(backend, *order_, reverse),
               one ? QStringLiteral("1") : QStringLiteral("?"));
    });
    if (count) *count = 0;  // no row: none in the range and filter
    run(q, binds);
    // No row past the key tells nothing of the rows before it.
    if (count && rows.empty() && parts > 0) *count = RecordCount();
  } else if (count) {
    *count = RecordCount();
  }
  if (reverse) std::reverse(rows.begin(), rows.end());
  return rows;
}

bool Table::ReadRow(qint64 rowid, TRecord& rec) {
  if (memory_) {
    const auto it = memory_->rows.find(rowid);
    if (it == memory_->rows.end()) return false;
    rec.rowid = rowid;
    rec.values = it->second;
    return true;
  }
  QSqlQuery& q = Statement(QStringLiteral("row"), [&] {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(meta_->selectList, meta_->sqlName, meta_->rowidCol);
  });
  q.bindValue(0, rowid);
  db_->Core().Exec(q, meta_->def.Name);
  const bool found = db_->Core().Next(q, meta_->def.Name);
  if (found) {
    rec.rowid = q.value(0).toLongLong();
    rec.values = DecodeRecord(q, *meta_, db_->Backend());
  }
  q.finish();
  return found;
}

void Table::ReadRows(const QList<qint64>& rowids, QHash<qint64, QList<QVariant>>& found) {
  constexpr int kChunk = 100;
  for (qsizetype from = 0; from < rowids.size(); from += kChunk) {
    const int n = static_cast<int>(std::min<qsizetype>(kChunk, rowids.size() - from));
    if (memory_ || n == 1) {  // no statement, or the one-row read's
      for (int i = 0; i < n; ++i) {
        TRecord rec;
        if (ReadRow(rowids[from + i], rec)) found.insert(rec.rowid, rec.values);
      }
      continue;
    }
    QSqlQuery& q = Statement(QStringLiteral("rows#%1").arg(n), [&] {
      return QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
          .arg(meta_->selectList, meta_->sqlName, meta_->rowidCol,
               QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')));
    });
    for (int i = 0; i < n; ++i) q.bindValue(i, rowids[from + i]);
    db_->Core().Exec(q, meta_->def.Name);
    for (TRecord& r : ReadRecords<TRecord>(db_->Core(), q, *meta_, QString(), nullptr))
      found.insert(r.rowid, std::move(r.values));
  }
}
