#include "runtime/db/table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "runtime/db/db_internal.h"

namespace {

[[noreturn]] void Refuse(int code, const QString& message) { throw EDBEngineError(code, message); }

constexpr int kFirstChunk = 64;
constexpr int kSeekChunk = 16;
constexpr int kRangeChunk = 256;
constexpr int kMaxChunk = 1024;
// Spellings of field names remembered per open table beyond the declared ones.
constexpr qsizetype kSpellingsKept = 512;

// Read for every field read: the held value is looked at, not copied.
bool IsBlank(const QVariant& v) {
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
int ComparePart(const TKeyPart& p, const QVariant& a, const QVariant& b) {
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

// A record's value of one part of an order.
QVariant PartOf(const TKeyPart& p, qint64 rowid, const QList<QVariant>& values) {
  if (p.field < 0) return rowid;
  const QVariant& v = values[p.field];
  if (p.length) return static_cast<qint64>(v.toString().size());
  return p.ci ? QVariant(AsciiLower(v.toString())) : v;
}

// Two records on the first `parts` parts of an order, in its direction.
int CompareOn(const TOrder& order, int parts, qint64 rowidA, const QList<QVariant>& a, qint64 rowidB,
              const QList<QVariant>& b) {
  for (int i = 0; i < parts; ++i) {
    const TKeyPart& p = order.parts[i];
    if (const int c = ComparePart(p, PartOf(p, rowidA, a), PartOf(p, rowidB, b))) return order.descending ? -c : c;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- TField

const QVariant& TField::Raw() const { return table_->Buffer(index_); }
const QString& TField::FieldName() const { return table_->Def().Fields[index_].Name; }
TFieldType TField::DataType() const { return table_->Def().Fields[index_].Type; }
int TField::Size() const { return table_->Def().Fields[index_].Size; }
bool TField::IsNull() const { return IsBlank(Raw()); }
QVariant TField::Value() const { return Raw(); }

QString TField::AsString() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return QStringLiteral("");
  switch (DataType()) {
    case TFieldType::Number:
      return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::Money: {
      QString s = FormatMoney(v.toLongLong());
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(QLatin1Char('.'))) s.chop(1);
      return s;
    }
    case TFieldType::Date:
      return v.toDate().toString(Qt::ISODate);
    case TFieldType::Time:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TFieldType::Timestamp:
      return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case TFieldType::Logical:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Bytes:
      return QString::fromLatin1(v.toByteArray().toHex());
    default:
      return v.toString();
  }
}

qint64 TField::AsLargeInt() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return 0;
  switch (DataType()) {
    case TFieldType::Number:
      return static_cast<qint64>(std::llround(v.toDouble()));
    case TFieldType::Money:
      return static_cast<qint64>(std::llround(static_cast<double>(v.toLongLong()) / 10000.0));
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
      return v.toLongLong();
    case TFieldType::Logical:
      return v.toBool() ? 1 : 0;
    case TFieldType::Text:
    case TFieldType::Memo:
      return v.toString().trimmed().toLongLong();
    default:
      return 0;
  }
}

int TField::AsInteger() const { return static_cast<int>(AsLargeInt()); }

double TField::AsFloat() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return 0;
  switch (DataType()) {
    case TFieldType::Money:
      return static_cast<double>(v.toLongLong()) / 10000.0;
    case TFieldType::Number:
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
    case TFieldType::Text:
    case TFieldType::Memo:
      return v.toDouble();
    case TFieldType::Logical:
      return v.toBool() ? 1 : 0;
    default:
      return 0;
  }
}

bool TField::AsBoolean() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return false;
  if (DataType() == TFieldType::Text || DataType() == TFieldType::Memo) {
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1");
  }
  if (DataType() == TFieldType::Logical) return v.toBool();
  return AsFloat() != 0;
}

QDate TField::AsDate() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Date) return v.toDate();
  if (DataType() == TFieldType::Timestamp) return v.toDateTime().date();
  return QDate();
}

QTime TField::AsTime() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Time) return v.toTime();
  if (DataType() == TFieldType::Timestamp) return v.toDateTime().time();
  return QTime();
}

QDateTime TField::AsDateTime() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Timestamp) return v.toDateTime();
  if (DataType() == TFieldType::Date && v.toDate().isValid()) return QDateTime(v.toDate(), QTime(0, 0));
  return QDateTime();
}

qint64 TField::AsMoneyCount() const {
  const QVariant& v = Raw();
  if (IsBlank(v)) return 0;
  switch (DataType()) {
    case TFieldType::Money:
      return v.toLongLong();
    case TFieldType::Number:
      return static_cast<qint64>(std::llround(v.toDouble() * 10000.0));
    case TFieldType::Short:
    case TFieldType::Long:
    case TFieldType::Autoinc:
      return v.toLongLong() * 10000;
    default:
      return 0;
  }
}

QByteArray TField::AsBytes() const {
  const QVariant& v = Raw();
  if (DataType() == TFieldType::Bytes) return v.toByteArray();
  return AsString().toUtf8();
}

void TField::SetValue(const QVariant& value) { table_->SetBuffer(index_, value); }

void TField::SetAsInteger(qint64 value) {
  if (DataType() != TFieldType::Money) {
    SetValue(value);
    return;
  }
  qint64 count = 0;
  if (__builtin_mul_overflow(value, Currency::kScale, &count))
    Refuse(kDbInvalidRequest, QStringLiteral("%1 is out of the range of field %2.").arg(value).arg(FieldName()));
  SetMoneyCount(count);
}

void TField::SetMoneyCount(qint64 count) {
  if (DataType() == TFieldType::Number) SetValue(static_cast<double>(count) / 10000.0);
  else if (DataType() == TFieldType::Money) SetValue(QVariant(count));
  else Refuse(kDbInvalidRequest, QStringLiteral("Field %1 does not hold an amount.").arg(FieldName()));
}

void TField::Clear() { SetValue(QVariant()); }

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
  TIndexDef wanted{QStringLiteral("order"), fields, options & (ixCaseInsensitive | ixNumericText | ixDescending)};
  try {
    ValidateIndexDef(meta_->def, wanted);
  } catch (const EDBEngineError&) {
    Refuse(kDbNotFound, QStringLiteral("Table %1 cannot be ordered on %2.").arg(tableName_, fields.join(QLatin1Char(','))));
  }
  auto sameFields = [&](const QStringList& a) {
    if (a.size() != fields.size()) return false;
    for (int i = 0; i < a.size(); ++i)
      if (NameKey(a[i]) != NameKey(fields[i])) return false;
    return true;
  };
  const TTableDef& def = meta_->def;
  if (wanted.Options == 0 && sameFields(def.PrimaryKey)) {
    UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, nullptr)), QString());
    return;
  }
  for (const TIndexDef& ix : def.Indexes)
    if (sameFields(ix.Fields) && (ix.Options & ~ixUnique) == wanted.Options) {
      UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, &ix)), ix.Name);
      return;
    }
  UseOrder(std::make_unique<TOrder>(::BuildOrder(*meta_, &wanted)), QString());
}

void Table::UseOrder(std::unique_ptr<TOrder> order, const QString& indexName) {
  const TRecord* cur = Current();
  const std::optional<TRecord> keep = cur ? std::optional<TRecord>(*cur) : std::nullopt;
  indexName_ = indexName;
  rangeActive_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  order_ = std::move(order);
  RangeChanged();
  ClearReadStatements();
  if (keep && !keysetOnly_) {
    window_ = {*keep};
    pos_ = 0;
    MoveNear(CurrentKeyValues());
  } else {
    Restart();
  }
}

QStringList Table::IndexFieldNames() const {
  RequireActive();
  QStringList names;
  for (int i = 0; i < order_->indexFields; ++i)
    if (!order_->parts[i].length) names << meta_->def.Fields[order_->parts[i].field].Name;
  return names;
}

QVariant Table::KeyValue(int part, const QVariant& value) const {
  const TKeyPart& p = order_->parts[part];
  if (p.field < 0) return value.toLongLong();
  if (p.length) return static_cast<qint64>(ToCanonical(meta_->def.Fields[p.field], value).toString().size());
  const QVariant c = ToCanonical(meta_->def.Fields[p.field], value);
  return p.ci ? QVariant(AsciiLower(c.toString())) : c;
}

QVariant Table::PartValue(int part, const TRecord& rec) const {
  const TKeyPart& p = order_->parts[part];
  if (p.field < 0) return rec.rowid;
  const QVariant& v = rec.values[p.field];
  if (p.length) return static_cast<qint64>(v.toString().size());
  return p.ci ? QVariant(AsciiLower(v.toString())) : v;
}

QList<QVariant> Table::CanonicalKey(const QVariantList& values, int maxParts) const {
  if (maxParts == 0) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 has no key to search on.").arg(tableName_));
  if (values.isEmpty() || values.size() > maxParts)
    Refuse(kDbInvalidRequest, QStringLiteral("A search on %1 takes 1 to %2 values.").arg(tableName_).arg(maxParts));
  QList<QVariant> key;
  // A length part takes its value from the field's value that follows it.
  for (int i = 0, v = 0; i < maxParts && v < values.size(); ++i)
    key << KeyValue(i, values[order_->parts[i].length ? v : v++]);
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
  if (memory_ && !condition.trimmed().isEmpty())
    Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is held in memory and takes no filter.").arg(tableName_));
  if (condition.trimmed() != filter_) ClearReadStatements();
  filter_ = condition.trimmed();
  filterParams_.clear();
  for (const QVariant& p : params) filterParams_ << EncodeParam(db_->Backend(), p);
  Restart();
}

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
  auto computed = [&](int i) { return order_->parts[i].length || order_->parts[i].ci; };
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

namespace {

// Whether a read of the fields `only` marks selects field f's column: the
// autoincrement field is the row id column, selected first, and not again.
bool SelectsColumn(const TTableMeta& meta, const QString& only, int f) {
  return only[f] == QLatin1Char('1') && f != meta.autoincField;
}

// The columns a read selects: the row id, then every field, or those that
// `only` marks ('1' per field).
QString SelectList(const TTableMeta& meta, const QString& only) {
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
QString UpdateSets(const TTableMeta& meta, const std::vector<bool>& modified) {
  QStringList sets;
  for (size_t i = 0; i < modified.size(); ++i)
    if (modified[i]) sets << meta.cols[static_cast<int>(i)] + QLatin1String(" = ?");
  return sets.join(QLatin1Char(','));
}

QVariantList UpdateValues(const TTableMeta& meta, TDbBackend backend, const std::vector<bool>& modified,
                          const QList<QVariant>& values) {
  QVariantList out;
  for (size_t i = 0; i < modified.size(); ++i)
    if (modified[i]) out << EncodeValue(backend, meta.def.Fields[static_cast<int>(i)].Type, values[static_cast<int>(i)]);
  return out;
}

QString NullMask(const QList<QVariant>& values, int parts) {
  QString mask;
  for (int i = 0; i < parts; ++i) mask += IsNullValue(values[i]) ? QLatin1Char('n') : QLatin1Char('v');
  return mask;
}

}  // namespace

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
    if (p.field >= 0 && !p.ci && !p.length && p.type == TFieldType::Text && !IsNullValue(rangeStart_[i]))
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

// ---------------------------------------------------------------- moves

void Table::SetWindow(std::vector<TRecord> rows, int pos, bool forward, bool mayKnowEnd, int limit) {
  const bool end = mayKnowEnd && static_cast<int>(rows.size()) < limit;
  window_ = std::move(rows);
  firstWindowTaken_ = -1;
  pos_ = pos;
  endKnownForward_ = forward && end;
  endKnownBackward_ = !forward && end;
}

void Table::First() { MoveToEnd(true); }

int Table::FirstAndCount() {
  int count = 0;
  MoveToEnd(true, &count);
  return count;
}

void Table::Last() { MoveToEnd(false); }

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
  const int limit = rangeActive_ || filteredList ? kRangeChunk : kFirstChunk;
  std::vector<TRecord> rows = Fetch(QLatin1Char('a'), 0, {}, TCmp::Equal, !first, limit, OnlyFields(fieldsRead_), count);
  firstWindowCount_ = count ? *count : -1;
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
  firstWindowTaken_ = first ? 0 : -1;
  firstWindowChanges_ = db_->Core().changes;
}

void Table::Next() { Step(true); }

void Table::Prior() { Step(false); }

void Table::Step(bool forward) {
  RequireBrowse();
  bool& edge = forward ? eof_ : bof_;
  if (!Current()) {
    edge = true;
    return;
  }
  const int next = pos_ + (forward ? 1 : -1);
  if (next >= 0 && next < static_cast<int>(window_.size())) {
    pos_ = next;
    bof_ = eof_ = false;
    return;
  }
  bool& endKnown = forward ? endKnownForward_ : endKnownBackward_;
  if (endKnown) {
    edge = true;
    return;
  }
  int& chunk = forward ? nextChunk_ : priorChunk_;
  const int limit = chunk;
  std::vector<TRecord> rows = Fetch(forward ? QLatin1Char('n') : QLatin1Char('p'), static_cast<int>(order_->parts.size()),
                                    CurrentKeyValues(), forward ? TCmp::After : TCmp::Before, !forward, limit,
                                    OnlyFields(fieldsRead_));
  if (rows.empty()) {
    endKnown = true;
    edge = true;
    return;
  }
  const int pos = forward ? 0 : static_cast<int>(rows.size()) - 1;
  SetWindow(std::move(rows), pos, forward, true, limit);
  bof_ = eof_ = false;
  chunk = std::min(chunk * 4, kMaxChunk);
}

QList<QVariant> Table::OrderKey() const {
  RequireActive();
  return Current() ? CurrentKeyValues() : QList<QVariant>();
}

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
  if (from == TRowsFrom::First ? firstWindowTaken_ != 0
                               : from != TRowsFrom::After || start == 0 || count ||
                                     KeyValuesOf(window_[static_cast<size_t>(start - 1)]) != orderKey)
    return false;
  const int held = static_cast<int>(window_.size()) - start;
  if (held < limit && !endKnownForward_) return false;
  // The records hold the fields asked for (a cursor that reads some
  // fields only holds those).
  const QString heldFields = OnlyFields(fieldsRead_);
  if (!heldFields.isEmpty()) {
    if (only.isEmpty()) return false;
    for (qsizetype f = 0; f < only.size(); ++f)
      if (only[f] == QLatin1Char('1') && heldFields[f] != QLatin1Char('1')) return false;
  }
  const int taken = std::min(held, limit);
  rows.assign(window_.begin() + start, window_.begin() + start + taken);
  firstWindowTaken_ = start + taken;
  if (count) *count = endKnownForward_ ? held : firstWindowCount_ >= 0 ? firstWindowCount_ : RecordCount();
  return true;
}

int Table::VisitRows(TRowsFrom from, const QList<QVariant>& orderKey, int limit, const std::function<void()>& visit,
                     const QStringList& fields, int* count) {
  RequireBrowse();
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
        rows = Fetch(QLatin1Char('a'), 0, {}, TCmp::Equal, from == TRowsFrom::Last, limit, only, count);
        break;
      case TRowsFrom::After:
      case TRowsFrom::Before:
      case TRowsFrom::AtOrAfter:
      case TRowsFrom::AtOrBefore: {
        const bool leading = from == TRowsFrom::AtOrAfter || from == TRowsFrom::AtOrBefore;
        if (orderKey.size() != parts && !(leading && !orderKey.isEmpty() && orderKey.size() < parts))
          Refuse(kDbInvalidRequest, QStringLiteral("An order key of %1 takes %2 values.").arg(tableName_).arg(parts));
        const bool before = from == TRowsFrom::Before || from == TRowsFrom::AtOrBefore;
        TCmp cmp = TCmp::AtOrAfter;
        QChar tag = QLatin1Char('m');
        if (from == TRowsFrom::After) cmp = TCmp::After, tag = QLatin1Char('n');
        if (from == TRowsFrom::Before) cmp = TCmp::Before, tag = QLatin1Char('p');
        if (from == TRowsFrom::AtOrBefore) cmp = TCmp::AtOrBefore, tag = QLatin1Char('q');
        rows = Fetch(tag, static_cast<int>(orderKey.size()), orderKey, cmp, before, limit, only, count);
        break;
      }
    }
  }
  return VisitRecords(std::move(rows), visit);
}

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
  if (keys.isEmpty()) return 0;
  QList<QList<QVariant>> canonical;
  QString key = QStringLiteral("keys") + rangeSig_;
  for (const QVariantList& k : keys) {
    const QList<QVariant> c = CanonicalKey(k, order_->indexFields);
    if (c.isEmpty()) Refuse(kDbInvalidRequest, QStringLiteral("A key of %1 takes at least one value.").arg(tableName_));
    key += QLatin1Char('|') + NullMask(c, static_cast<int>(c.size()));
    canonical << c;
  }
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
  const bool cached = readStmts_.contains(key);
  QVariantList binds;
  QString where;
  BaseConditions(cached ? nullptr : &where, binds);
  QStringList terms;
  for (const QList<QVariant>& c : canonical) {
    QString term;
    AppendCondition(cached ? nullptr : &term, binds, static_cast<int>(c.size()), c, TCmp::Equal);
    terms << term;
  }
  if (!cached) {
    if (!where.isEmpty()) where += QLatin1String(" AND ");
    where += QLatin1String("((") + terms.join(QLatin1String(") OR (")) + QLatin1String("))");
  }
  const QString only = OnlyFields(fieldsRead_);
  QSqlQuery& q = Statement(key + only, [&] {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
        .arg(SelectList(*meta_, only), meta_->sqlName, where, OrderBySql(db_->Backend(), *order_, false));
  });
  int i = 0;
  for (const QVariant& b : binds) q.bindValue(i++, b);
  db_->Core().Exec(q, meta_->def.Name);
  return VisitRecords(ReadRecords<TRecord>(db_->Core(), q, *meta_, only, nullptr), visit);
}

int Table::VisitRecords(std::vector<TRecord> rows, const std::function<void()>& visit) {
  const int read = static_cast<int>(rows.size());
  if (read == 0) return 0;
  // The cursor's own window comes back whatever `visit` does.
  struct TSaved {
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
  for (pos_ = 0; pos_ < read; ++pos_) visit();
  return read;
}

// ---------------------------------------------------------------- memory tables

int Table::CompareWithKey(const TRecord& rec, const QList<QVariant>& values, int parts) const {
  for (int i = 0; i < parts; ++i)
    if (const int c = ComparePart(order_->parts[i], PartValue(i, rec), values[i])) return order_->descending ? -c : c;
  return 0;
}

bool Table::MemoryInRange(const TRecord& rec) const {
  if (!rangeActive_) return true;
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
    if (count) ++counted;  // the range's records, whatever the key
    if (parts > 0) {
      const int c = CompareWithKey(r, values, parts);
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
  std::sort(rows.begin(), rows.end(), [&](const TRecord& a, const TRecord& b) {
    return CompareOn(*order_, n, a.rowid, a.values, b.rowid, b.values) < 0;
  });
  if (count) *count = counted;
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
    if (meta.autoincField >= 0) edit_.values[meta.autoincField] = edit_.rowid;
  }
  // The primary key and the unique indexes hold as the backends' would (a
  // blank value in a unique index clashes with nothing).
  std::vector<TOrder> keys;
  if (!meta.def.PrimaryKey.isEmpty()) keys.push_back(::BuildOrder(meta, nullptr));
  for (const TIndexDef& ix : meta.def.Indexes)
    if (ix.Unique()) keys.push_back(::BuildOrder(meta, &ix));
  for (const TOrder& key : keys) {
    bool blank = false;
    for (int i = 0; i < key.indexFields; ++i)
      blank = blank || (key.parts[i].field >= 0 && IsNullValue(edit_.values[key.parts[i].field]));
    if (blank && !key.unique) continue;
    for (const auto& [rowid, fields] : memory_->rows) {
      if (rowid == edit_.rowid || CompareOn(key, key.indexFields, rowid, fields, edit_.rowid, edit_.values) != 0) continue;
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
  Reposition(edit_);
  postedRowid_ = edit_.rowid;
  postedChanges_ = core.changes;
  return true;
}

bool Table::IsEmpty() {
  RequireActive();
  if (Current()) return false;
  if (state_ == dsBrowse) First();
  return Current() == nullptr;
}

void Table::MoveNear(const QList<QVariant>& keyValues) {
  std::vector<TRecord> rows =
      Fetch(QLatin1Char('m'), static_cast<int>(keyValues.size()), keyValues, TCmp::AtOrAfter, false, kSeekChunk,
            OnlyFields(fieldsRead_));
  if (rows.empty()) {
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
    if (&t->db_->Core() != &core)
      Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not on the session of the others.").arg(t->tableName_));
    const QList<QVariant> key = t->CanonicalKey(values, t->order_->indexFields);
    QString where;
    t->BaseConditions(&where, binds);
    t->AppendCondition(&where, binds, static_cast<int>(key.size()), key, TCmp::Equal);
    exists << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(t->meta_->sqlName, where);
  }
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
  keyBuffer_ = QList<QVariant>(blanks_.begin(), blanks_.end());
  keySet_.assign(blanks_.size(), false);
  state_ = dsSetKey;
}

namespace {
QVariantList KeyFromBuffer(const TOrder& order, const QList<QVariant>& buffer, const std::vector<bool>& set) {
  QVariantList values;
  for (int i = 0; i < order.indexFields; ++i) {
    if (order.parts[i].length) continue;
    const int f = order.parts[i].field;
    if (f < 0 || !set[f]) break;
    values << buffer[f];
  }
  return values;
}
}  // namespace

bool Table::GotoKey() {
  RequireActive();
  if (state_ != dsSetKey) Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in key mode.").arg(tableName_));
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
  const int count = db_->Core().Next(q, meta_->def.Name) ? q.value(0).toInt() : 0;
  q.finish();
  return count;
}

// ---------------------------------------------------------------- fields

int Table::FieldCount() const {
  RequireActive();
  return static_cast<int>(fields_.size());
}

TField& Table::Fields(int index) {
  RequireActive();
  if (index < 0 || index >= static_cast<int>(fields_.size()))
    Refuse(kDbNotFound, QStringLiteral("Table %1 has no field number %2.").arg(tableName_).arg(index));
  return fields_[index];
}

TField* Table::FindField(const QString& name) {
  RequireActive();
  // Callers name a field the same way each time (mostly as declared):
  // found by that spelling, the name is not lower-cased (an allocation on
  // every field read of a list).
  if (auto it = spellings_.constFind(name); it != spellings_.constEnd()) return &fields_[*it];
  auto it = fieldIndex_.constFind(name.toLower());
  if (it == fieldIndex_.constEnd()) return nullptr;
  if (spellings_.size() < kSpellingsKept) spellings_.insert(DetachedString(name), *it);  // a plug-in's literal, maybe
  return &fields_[*it];
}

TField& Table::FieldByName(const QString& name) {
  TField* f = FindField(name);
  if (!f) Refuse(kDbNotFound, QStringLiteral("Field not found: %1.%2.").arg(tableName_, name));
  return *f;
}

const QVariant& Table::Buffer(int field) const {
  RequireActive();
  switch (state_) {
    case dsEdit:
    case dsInsert:
      return edit_.values[field];
    case dsSetKey:
      return keyBuffer_[field];
    default:
      break;
  }
  const TRecord* cur = Current();
  if (!cur) return blanks_[field];
  // Invalid: a field a keyset read left out (or blank where blank is null).
  const QVariant& v = cur->values[field];
  return v.isValid() ? v : blanks_[field];
}

void Table::SetBuffer(int field, const QVariant& value) {
  RequireActive();
  const TFieldDef& def = meta_->def.Fields[field];
  if (state_ == dsSetKey) {
    keyBuffer_[field] = ToCanonical(def, value);
    keySet_[field] = true;
    return;
  }
  if (state_ != dsEdit && state_ != dsInsert)
    Refuse(kDbInvalidRequest, QStringLiteral("Table %1 is not in edit or insert mode.").arg(tableName_));
  if (def.Type == TFieldType::Autoinc)
    Refuse(kDbInvalidRequest, QStringLiteral("Field %1.%2 is given by the table and cannot be changed.").arg(tableName_, def.Name));
  edit_.values[field] = ToCanonical(def, value);
  modified_[field] = true;
}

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
