/*
 * Chooses the order a table browses in, by a named index or by a list of field names, and keeps
 * the range and filter that bound its reads. Every change of order goes through UseOrder, which
 * drops the range and the cached read statements, then seeks back near the record that was current
 * or calls Restart. Keys given by callers are put into the order's canonical part values by
 * CanonicalKey and KeyValue, the same form PartValue takes from a stored record, so the two
 * compare directly. SetRange, CancelRange and SetFilter each end with Restart.
 */
#include "runtime/db/table_internal.h"

// ---------------------------------------------------------------- index, range, filter

void Table::SetIndexName(const QString& name) {
  RequireBrowse();
  if (!name.isEmpty() && !meta_->def.FindIndex(name))
    Refuse(kDbNotFound, QStringLiteral("Index not found: %1.%2.").arg(tableName_, name));
  const TIndexDef* ix = name.isEmpty() ? nullptr : meta_->def.FindIndex(name);
  UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, ix)), name);
}

void Table::SetIndexFieldNames(const QStringList& fields, int options) {
  RequireBrowse();
  // Only the four ordering options are kept from `options`; other bits such as ixUnique are
  // dropped, so the match against declared indexes below compares like with like.
  TIndexDef wanted{QStringLiteral("order"), fields, options & (ixCaseInsensitive | ixNumericText | ixNumberValue | ixDescending)};
  try {
    ValidateIndexDef(meta_->def, wanted);
  } catch (const EDBEngineError&) {
    // A definition that fails validation is reported as not found, naming the fields joined by
    // commas; the engine's own error is not passed on.
    Refuse(kDbNotFound, QStringLiteral("Table %1 cannot be ordered on %2.").arg(tableName_, fields.join(QLatin1Char(','))));
  }
  // Fields match by NameKey, in the same count and order: ["Name","City"] does not match
  // ["City","Name"].
  auto sameFields = [&](const QStringList& a) {
    if (a.size() != fields.size()) return false;
    for (int i = 0; i < a.size(); ++i)
      if (NameKey(a[i]) != NameKey(fields[i])) return false;
    return true;
  };
  const TTableDef& def = meta_->def;
  // No options and exactly the primary key's fields: the table's primary order is used, with an
  // empty index name.
  if (wanted.Options == 0 && sameFields(def.PrimaryKey)) {
    UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, nullptr)), QString());
    return;
  }
  for (const TIndexDef& ix : def.Indexes)
    if (sameFields(ix.Fields) && (ix.Options & ~ixUnique) == wanted.Options) {
      UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, &ix)), ix.Name);
      return;
    }
  // No declared index fits: the order is built from the ad hoc definition named "order", and
  // IndexName reads back empty.
  UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, &wanted)), QString());
}

void Table::UseOrder(std::unique_ptr<TOrder> order, const QString& indexName) {
  const TRecord* cur = Current();
  // The current record is copied, not pointed to, because window_ is replaced below and its key is
  // then read again under the new order.
  const std::optional<TRecord> keep = cur ? std::optional<TRecord>(*cur) : std::nullopt;
  indexName_ = indexName;
  rangeActive_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  order_ = std::move(order);
  RangeChanged();
  ClearReadStatements();
  // With keysetOnly_ set, or no current record, there is no seek: Restart reads from the top.
  if (keep && !keysetOnly_) {
    window_ = {*keep};
    pos_ = 0;
    // CurrentKeyValues now takes the kept record's parts under the new order, so MoveNear lands on
    // it or on the next record after it.
    MoveNear(CurrentKeyValues());
  } else {
    Restart();
  }
}

QStringList Table::IndexFieldNames() const {
  RequireActive();
  QStringList names;
  for (int i = 0; i < order_->indexFields; ++i)
    if (!Derived(order_->parts[i])) names << meta_->def.Fields[order_->parts[i].field].Name;
  return names;
}

QVariant Table::KeyValue(int part, const QVariant& value) const {
  const TKeyPart& p = order_->parts[part];
  // A part with no field is the row id, taken as a 64-bit integer.
  if (p.field < 0) return value.toLongLong();
  return FieldPartOf(p, ToCanonical(meta_->def.Fields[p.field], value));
}

QVariant Table::PartValue(int part, const TRecord& rec) const {
  const TKeyPart& p = order_->parts[part];
  if (p.field < 0) return rec.rowid;
  return FieldPartOf(p, rec.values[p.field]);
}

QList<QVariant> Table::CanonicalKey(const QVariantList& values, int maxParts) const {
  if (maxParts == 0) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 has no key to search on.").arg(tableName_));
  if (values.isEmpty() || values.size() > maxParts)
    Refuse(kDbInvalidRequest, QStringLiteral("A search on %1 takes 1 to %2 values.").arg(tableName_).arg(maxParts));
  // Worked: parts [derived of A, A, B] with values [x, y]: part 0 reads x without advancing, part
  // 1 reads x, part 2 reads y.
  QList<QVariant> key;
  // A derived part takes its value from the field's value that follows it.
  for (int i = 0, v = 0; i < maxParts && v < values.size(); ++i)
    key << KeyValue(i, values[Derived(order_->parts[i]) ? v : v++]);
  return key;
}

QList<QVariant> Table::CurrentKeyValues() const { return KeyValuesOf(*Current()); }

QList<QVariant> Table::KeyValuesOf(const TRecord& rec) const {
  QList<QVariant> key;
  for (int i = 0; i < static_cast<int>(order_->parts.size()); ++i) key << PartValue(i, rec);
  return key;
}

void Table::SetRange(const QVariantList& start, const QVariantList& end) {
  RequireBrowse();
  // Start and end each take 1 to indexFields values; a shorter list bounds only the leading parts.
  rangeStart_ = CanonicalKey(start, order_->indexFields);
  rangeEnd_ = CanonicalKey(end, order_->indexFields);
  rangeActive_ = true;
  RangeChanged();
  Restart();
}

void Table::CancelRange() {
  RequireBrowse();
  rangeActive_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  RangeChanged();
  Restart();
}

void Table::SetFilter(const QString& condition, const QVariantList& params) {
  RequireBrowse();
  // A memory table refuses any non-blank condition; a blank one still clears the filter.
  if (memory_ && !condition.trimmed().isEmpty())
    Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is held in memory and takes no filter.").arg(tableName_));
  // Statements are dropped only when the condition text changes; new parameters alone keep them.
  if (condition.trimmed() != filter_) ClearReadStatements();
  filter_ = condition.trimmed();
  filterParams_.clear();
  for (const QVariant& p : params) filterParams_ << EncodeParam(db_->Backend(), p);
  Restart();
}
