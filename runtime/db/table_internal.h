#pragma once
// Helpers shared by the sources of class Table (table*.cpp, tfield.cpp); not
// part of the data layer's interface.

#include "runtime/db/table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "runtime/db/db_internal.h"

constexpr int kFirstChunk = 64;
constexpr int kSeekChunk = 16;
constexpr int kRangeChunk = 256;
constexpr int kMaxChunk = 1024;
// Spellings of field names remembered per open table beyond the declared ones.
constexpr qsizetype kSpellingsKept = 512;

// Read for every field read: the held value is looked at, not copied.
inline bool IsBlank(const QVariant& v) {
  if (IsNullValue(v)) return true;
  if (v.typeId() == QMetaType::QString) return static_cast<const QString*>(v.constData())->isEmpty();
  if (v.typeId() == QMetaType::QByteArray) return static_cast<const QByteArray*>(v.constData())->isEmpty();
  return false;
}

template <class T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Two key values of one part as the backends order them: blank first,
// text in the byte order of its UTF-8.
inline int ComparePart(const TKeyPart& p, const QVariant& a, const QVariant& b) {
  const bool na = IsNullValue(a), nb = IsNullValue(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  if (p.field < 0 || p.length) return Cmp(a.toLongLong(), b.toLongLong());
  switch (p.type) {
    case TFieldType::Number:
      return Cmp(a.toDouble(), b.toDouble());
    case TFieldType::Money:
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
      return Cmp(a.toLongLong(), b.toLongLong());
    case TFieldType::Logical:
      return Cmp(a.toBool(), b.toBool());
    case TFieldType::Date:
      return Cmp(a.toDate().toJulianDay(), b.toDate().toJulianDay());
    case TFieldType::Time:
      return Cmp(a.toTime().msecsSinceStartOfDay(), b.toTime().msecsSinceStartOfDay());
    case TFieldType::Timestamp:
      return Cmp(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    case TFieldType::Bytes:
      return Cmp(a.toByteArray(), b.toByteArray());
    default:
      return Cmp(a.toString().toUtf8(), b.toString().toUtf8());
  }
}

// The value of one part of an order for the value `v` of its field, as
// the part's SQL expression computes it.
inline QVariant FieldPartOf(const TKeyPart& p, const QVariant& v) {
  if (p.zeros && IsNullValue(v)) return v;  // blank first, as the backends sort NULL
  if (p.zeros) {
    const QString digits = WithoutLeadingZeros(v.toString());
    return p.length ? QVariant(static_cast<qint64>(digits.size())) : QVariant(digits);
  }
  if (p.length) return static_cast<qint64>(v.toString().size());
  return p.ci ? QVariant(AsciiLower(v.toString())) : v;
}

// A record's value of one part of an order.
inline QVariant PartOf(const TKeyPart& p, qint64 rowid, const QList<QVariant>& values) {
  if (p.field < 0) return rowid;
  return FieldPartOf(p, values[p.field]);
}

// Two records on the first `parts` parts of an order, in its direction.
inline int CompareOn(const TOrder& order, int parts, qint64 rowidA, const QList<QVariant>& a, qint64 rowidB,
              const QList<QVariant>& b) {
  for (int i = 0; i < parts; ++i) {
    const TKeyPart& p = order.parts[i];
    if (const int c = ComparePart(p, PartOf(p, rowidA, a), PartOf(p, rowidB, b))) return order.descending ? -c : c;
  }
  return 0;
}

// Whether a read of the fields `only` marks selects field f's column: the
// autoincrement field is the row id column, selected first, and not again.
inline bool SelectsColumn(const TTableMeta& meta, const QString& only, int f) {
  return only[f] == QLatin1Char('1') && f != meta.autoincField;
}

// The columns a read selects: the row id, then every field, or those that
// `only` marks ('1' per field).
inline QString SelectList(const TTableMeta& meta, const QString& only) {
  if (only.isEmpty()) return meta.selectList;
  QStringList cols{meta.rowidCol};
  for (int f = 0; f < meta.cols.size(); ++f)
    if (SelectsColumn(meta, only, f)) cols << meta.cols[f];
  return cols.join(QLatin1Char(','));
}

// The records a read of SelectList(meta, only) returned, the fields it left
// out invalid (they read blank); `count`, when given, from the column after
// them.
template <class TRec>
std::vector<TRec> ReadRecords(const TDbCore& core, QSqlQuery& q, const TTableMeta& meta, const QString& only, int* count) {
  const TDbBackend backend = core.config.Backend;
  const TTableDef& def = meta.def;
  const int n = static_cast<int>(def.Fields.size());
  int countColumn = 1 + n;
  if (!only.isEmpty()) {
    countColumn = 1;
    for (int f = 0; f < n; ++f) countColumn += SelectsColumn(meta, only, f) ? 1 : 0;
  }
  const bool autoincRead = !only.isEmpty() && meta.autoincField >= 0 && only[meta.autoincField] == QLatin1Char('1');
  std::vector<TRec> rows;
  while (core.Next(q, def.Name)) {
    TRec r;
    r.rowid = q.value(0).toLongLong();
    if (only.isEmpty()) {
      r.values = DecodeRecord(q, meta, backend);
    } else {
      r.values.resize(n);
      for (int f = 0, col = 1; f < n; ++f)
        if (SelectsColumn(meta, only, f)) r.values[f] = DecodeValue(backend, def.Fields[f].Type, q.value(col++));
      if (autoincRead) r.values[meta.autoincField] = r.rowid;
    }
    if (count) *count = q.value(countColumn).toInt();
    rows.push_back(std::move(r));
  }
  q.finish();
  return rows;
}

// An update of the fields `modified` marks: its SET list, and its values
// in that order, encoded for the backend.
inline QString UpdateSets(const TTableMeta& meta, const std::vector<bool>& modified) {
  QStringList sets;
  for (size_t i = 0; i < modified.size(); ++i)
    if (modified[i]) sets << meta.cols[static_cast<int>(i)] + QLatin1String(" = ?");
  return sets.join(QLatin1Char(','));
}

inline QVariantList UpdateValues(const TTableMeta& meta, TDbBackend backend, const std::vector<bool>& modified,
                          const QList<QVariant>& values) {
  QVariantList out;
  for (size_t i = 0; i < modified.size(); ++i)
    if (modified[i]) out << EncodeValue(backend, meta.def.Fields[static_cast<int>(i)].Type, values[static_cast<int>(i)]);
  return out;
}

inline QString NullMask(const QList<QVariant>& values, int parts) {
  QString mask;
  for (int i = 0; i < parts; ++i) mask += IsNullValue(values[i]) ? QLatin1Char('n') : QLatin1Char('v');
  return mask;
}
