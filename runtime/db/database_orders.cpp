/*
 * Turns a table's primary key or one of its indexes into a sort order (TOrder), then renders that
 * order as an ORDER BY list or as a CREATE INDEX statement. BuildOrder adds tie-breaking parts
 * whenever the key alone may repeat, so rows always come back in one fixed order. PhysicalKey
 * decides which parts the backend index actually stores. IsDuplicateIndex compares those stored
 * keys so that no index is built twice.
 */
#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- orders

TOrder BuildOrder(const TTableMeta& meta, const TIndexDef* index) {
  TOrder order;
  const TTableDef& def = meta.def;
  // Case folding applies to text fields only; a part may hold NULL exactly when its column is not
  // marked not-null.
  auto fieldPart = [&](int field, bool ci) {
    TKeyPart p;
    p.field = field;
    p.type = def.Fields[field].Type;
    p.ci = ci && p.type == TFieldType::Text;
    p.expr = p.ci ? QStringLiteral("lower(%1)").arg(meta.cols[field]) : meta.cols[field];
    p.nullable = !meta.notNull[field];
    if (p.ci) p.type = TFieldType::Text;
    return p;
  };
  // Makes the order total: appends the primary key fields not already present as plain parts, or
  // the row id when the table has no primary key.
  auto addTies = [&]() {
    if (def.PrimaryKey.isEmpty()) {
      TKeyPart p;
      p.expr = meta.rowidCol;
      order.parts.push_back(p);
      return;
    }
    for (const QString& f : def.PrimaryKey) {
      const int i = def.FieldIndex(f);
      bool present = false;
      // A computed part such as lower(name) does not settle ties on name itself, so it does not
      // count as present.
      for (const TKeyPart& p : order.parts) present = present || (p.field == i && !Computed(p));
      if (!present) order.parts.push_back(fieldPart(i, false));
    }
  };
  if (!index) {
    if (def.PrimaryKey.isEmpty()) {
      addTies();
      order.unique = true;
      return order;
    }
    for (const QString& f : def.PrimaryKey) order.parts.push_back(fieldPart(def.FieldIndex(f), false));
    order.indexFields = static_cast<int>(order.parts.size());
    order.unique = true;
    return order;
  }
  for (const QString& f : index->Fields) {
    const int field = def.FieldIndex(f);
    // Example: "007" strips to "7" (length 1) and "10" keeps length 2, so 7 sorts before 10; "07"
    // and "7" tie on both parts and are told apart by the whole text.
    if (index->NumberValue() && def.Fields[field].Type == TFieldType::Text) {
      // By value: the length of the text without its leading zeros, that
      // text, then the whole text for equal values.
      const QString stripped = QStringLiteral("ltrim(%1, '0')").arg(meta.cols[field]);
      TKeyPart len;
      len.field = field;
      len.length = true;
      len.zeros = true;
      len.nullable = !meta.notNull[field];
      len.type = TFieldType::Long;
      len.expr = QStringLiteral("length(%1)").arg(stripped);
      order.parts.push_back(len);
      TKeyPart digits = fieldPart(field, false);
      digits.zeros = true;
      digits.expr = stripped;
      order.parts.push_back(digits);
    } else if (index->NumericText() && def.Fields[field].Type == TFieldType::Text) {
      TKeyPart len;
      len.field = field;
      len.length = true;
      len.type = TFieldType::Long;
      len.expr = QStringLiteral("length(%1)").arg(meta.cols[field]);
      order.parts.push_back(len);
    }
    order.parts.push_back(fieldPart(field, index->CaseInsensitive()));
  }
  // Counts only the index's own parts, before any ties are added.
  order.indexFields = static_cast<int>(order.parts.size());
  order.descending = index->Descending();
  bool anyNullable = false;
  for (const TKeyPart& p : order.parts) anyNullable = anyNullable || p.nullable;
  // NULL may repeat even in a unique index, so any nullable part makes the order need ties.
  order.unique = index->Unique() && !anyNullable;
  if (!order.unique) addTies();
  return order;
}

namespace {

QString PartSql(TDbBackend backend, const TKeyPart& p, bool desc, bool inIndexDdl) {
  // CREATE INDEX takes an expression only inside parentheses.
  QString s = (inIndexDdl && Computed(p)) ? QLatin1Char('(') + p.expr + QLatin1Char(')') : p.expr;
  s += desc ? QLatin1String(" DESC") : QLatin1String(" ASC");
  // NULLS FIRST when ascending matches SQLite, which sorts NULL lowest.
  if (backend == TDbBackend::PostgreSQL && p.nullable) s += desc ? QLatin1String(" NULLS LAST") : QLatin1String(" NULLS FIRST");
  return s;
}

}  // namespace

QString OrderBySql(TDbBackend backend, const TOrder& order, bool reverse) {
  QStringList parts;
  // The direction flips when the index's own direction and the requested reversal differ.
  for (const TKeyPart& p : order.parts) parts << PartSql(backend, p, order.descending != reverse, false);
  return parts.join(QLatin1Char(','));
}

namespace {

// What an index stores: its key parts as the backend's index is built on
// them (a unique index on its own fields, any other with the ties), and
// whether it is unique.
struct TPhysicalKey {
  QStringList parts;
  bool unique = false;
};

TPhysicalKey PhysicalKey(TDbBackend backend, const TTableMeta& meta, const TIndexDef* index) {
  const TOrder order = BuildOrder(meta, index);
  TPhysicalKey key;
  // Unlike order.unique, nullability is ignored here: a unique index is stored on its own parts
  // only.
  key.unique = !index || index->Unique();
  const int count = key.unique ? order.indexFields : static_cast<int>(order.parts.size());
  for (int i = 0; i < count; ++i) key.parts << PartSql(backend, order.parts[i], order.descending, true);
  return key;
}

}  // namespace

QString IndexDdl(TDbBackend backend, const TTableMeta& meta, const TIndexDef* index) {
  const TPhysicalKey key = PhysicalKey(backend, meta, index);
  return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
      .arg(key.unique ? QStringLiteral("UNIQUE ") : QString(), IndexPhysicalName(meta, index), meta.sqlName,
           key.parts.join(QLatin1Char(',')));
}

bool IsDuplicateIndex(TDbBackend backend, const TTableMeta& meta, const TIndexDef& index) {
  const TPhysicalKey key = PhysicalKey(backend, meta, &index);
  auto stores = [&](const TIndexDef* other) {
    const TPhysicalKey o = PhysicalKey(backend, meta, other);
    // Another index covers this one if it stores the same parts and is unique, or if this one is
    // not unique either.
    return o.parts == key.parts && (o.unique || !key.unique);
  };
  if (!meta.def.PrimaryKey.isEmpty() && stores(nullptr)) return true;
  for (const TIndexDef& earlier : meta.def.Indexes) {
    if (NameKey(earlier.Name) == NameKey(index.Name)) break;
    // Earlier duplicates are skipped, so of several identical indexes only the first is built.
    if (!IsDuplicateIndex(backend, meta, earlier) && stores(&earlier)) return true;
  }
  return false;
}
