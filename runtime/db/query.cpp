/*
 * Runs a session's SQL through its cached prepared statements and keeps each result wholly in
 * memory, with a cursor over the copied rows. It also provides two set-based helpers built on
 * Query. A Query registers itself with the session core on construction so that the database can
 * detach it; after that, Run refuses it. Run binds the parameters, executes, copies every column
 * name and row, then finishes the statement so the next query of the same text can use it.
 * CopyRowsByName and TRowIdSet compose SQL from table metadata and run it as Query writes with the
 * caller's parameters.
 */
#include "runtime/db/query.h"

#include <QSqlRecord>

#include "runtime/db/db_internal.h"

Query::Query(Database& db, const QString& sql) : db_(&db), sql_(sql) { db.Core().queries.insert(this); }

Query::~Query() {
  if (db_) db_->Core().queries.remove(this);
}

void Query::Detach() {
  Close();
  db_->Core().queries.remove(this);
  // Nulling db_ makes Run refuse, and it keeps the destructor from touching the session's set a
  // second time.
  db_ = nullptr;
}

void Query::SetSql(const QString& sql) {
  Close();
  sql_ = sql;
  // Parameters belong to a text, so a new text starts with none.
  params_.clear();
}

void Query::SetParam(const QString& name, const QVariant& value) {
  // The names go with the statement's text into the session's cache, which
  // may outlive a plug-in's literals.
  QString n = name.startsWith(QLatin1Char(':')) ? DetachedString(name) : QLatin1Char(':') + name;
  // A name given with or without its colon ends up under the same key: "id" and ":id" both become
  // ":id". A second value for that name replaces the first.
  params_.insert(n, value);
}

void Query::Close() {
  active_ = false;
  rows_.clear();
  names_.clear();
  columns_.clear();
  row_ = 0;
}

void Query::Run(bool wantRows) {
  if (!db_) Refuse(kDbInvalidRequest, QStringLiteral("The database of the query is closed."));
  if (sql_.trimmed().isEmpty()) Refuse(kDbInvalidRequest, QStringLiteral("The query has no SQL text."));
  // Closing first discards the previous result even when this run then fails.
  Close();
  TDbCore& core = db_->Core();
  // The session prepares a text once and keeps it (on PostgreSQL a prepare
  // and its release are round trips of their own); every query of that
  // text runs it with its own values, a placeholder it leaves unset as null.
  QSqlQuery& stmt = core.Stmt(sql_);
  // The statement is shared by every query of the same text and keeps its bindings between runs.
  // Names the last run bound but this one leaves out are therefore reset to null. For example, a
  // run with :a and :b followed by one with only :a sends :b as null.
  auto known = core.stmtParams.find(sql_);
  if (known == core.stmtParams.end()) known = core.stmtParams.insert(DetachedString(sql_), {});
  QStringList& last = *known;
  for (const QString& name : std::as_const(last))
    if (!params_.contains(name)) stmt.bindValue(name, QVariant());
  last = params_.keys();
  for (auto it = params_.cbegin(); it != params_.cend(); ++it)
    stmt.bindValue(it.key(), EncodeParam(core.config.Backend, it.value(), it.key()));
  core.Exec(stmt);
  rowsAffected_ = stmt.numRowsAffected();
  if (wantRows) {
    const QSqlRecord rec = stmt.record();
    for (int i = 0; i < rec.count(); ++i) {
      names_ << rec.fieldName(i);
      // Lower-cased keys let Column ignore case. With two columns of the same name, the later
      // one's index wins.
      columns_.insert(rec.fieldName(i).toLower(), i);
    }
    try {
      while (core.Next(stmt)) {
        QList<QVariant> row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) row.append(stmt.value(i));
        rows_.append(std::move(row));
      }
    } catch (...) {
      // The rows read before the failure are not the result.
      stmt.finish();
      Close();
      throw;
    }
    // Only a fully read result makes the query active, so Eof stays true after ExecSql.
    active_ = true;
  }
  // Finishing releases the result so another query of the same text can run the shared statement
  // again.
  stmt.finish();
}

void Query::Open() { Run(true); }

void Query::ExecSql() { Run(false); }

void Query::Next() {
  // Stops one past the last row, where Eof holds.
  if (row_ < rows_.size()) ++row_;
}

int Query::Column(const QString& name) const {
  auto it = columns_.constFind(name.toLower());
  if (it == columns_.constEnd()) Refuse(kDbNotFound, QStringLiteral("The query has no column %1.").arg(name));
  return *it;
}

QVariant Query::Value(int index) const {
  // Checked first, so an inactive or exhausted query refuses with kDbNoCurrentRecord even when the
  // index is also out of range.
  if (Eof()) Refuse(kDbNoCurrentRecord, QStringLiteral("The query is not on a row."));
  if (index < 0 || index >= names_.size()) Refuse(kDbNotFound, QStringLiteral("The query has no column number %1.").arg(index));
  return rows_[row_][index];
}

QVariant Query::Value(const QString& name) const { return Value(Column(name)); }

bool Query::IsNull(const QString& name) const { return IsNullValue(Value(name)); }

QString Query::AsString(const QString& name) const {
  const QVariant v = Value(name);
  // A null column reads as an empty string.
  return IsNullValue(v) ? QStringLiteral("") : v.toString();
}

qint64 Query::AsInteger(const QString& name) const {
  const QVariant v = Value(name);
  // Text goes through a double and is truncated toward zero: "12.7" gives 12, and text that is not
  // a number gives 0.
  if (v.typeId() == QMetaType::QString) return static_cast<qint64>(v.toString().toDouble());
  return v.toLongLong();
}

double Query::AsFloat(const QString& name) const { return Value(name).toDouble(); }

bool Query::AsBoolean(const QString& name) const {
  const QVariant v = Value(name);
  if (v.typeId() == QMetaType::QString) {
    const QString t = v.toString().trimmed().toLower();
    // Any other text, including an empty one, is false.
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t");
  }
  return v.toLongLong() != 0;
}

QDate Query::AsDate(const QString& name) const {
  const QVariant v = Value(name);
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  // Anything else is read from its first ten characters as an ISO date, so text such as
  // "yyyy-MM-dd hh:mm" gives its day; other text gives an invalid date.
  return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QDateTime Query::AsDateTime(const QString& name) const {
  return DecodeValue(db_->Backend(), TFieldType::Timestamp, Value(name)).toDateTime();
}

qint64 Query::AsMoneyCount(const QString& name) const {
  const QVariant v = Value(name);
  if (v.typeId() == QMetaType::QString) {
    qint64 c = 0;
    // Text that ParseMoney rejects counts as 0.
    return ParseMoney(v.toString(), &c) ? c : 0;
  }
  return v.toLongLong();
}

namespace {

bool IsWhole(TFieldType t) { return t == TFieldType::Short || t == TFieldType::Long || t == TFieldType::Autoinc; }

bool IsText(TFieldType t) { return t == TFieldType::Text || t == TFieldType::Memo; }

}  // namespace

int CopyRowsByName(Database& db, const QString& from, const QString& to, const QString& condition,
                   const QHash<QString, QVariant>& params) {
  TDbCore& core = db.Core();
  const auto source = core.LoadMeta(from);
  const auto target = core.LoadMeta(to);
  QStringList targets, values;
  for (int i = 0; i < target->def.Fields.size(); ++i) {
    const TFieldDef& field = target->def.Fields[i];
    const int j = source->def.FieldIndex(field.Name);
    // The target numbers its autoincrement fields itself, and target fields the source lacks are
    // left out of the insert.
    if (field.Type == TFieldType::Autoinc || j < 0) continue;
    const TFieldDef& given = source->def.Fields[j];
    QString value = source->cols[j];
    if (IsText(field.Type) && IsText(given.Type)) {
      // Only a cut into a narrower text field is needed; a memo target, or a text field at least
      // as wide, takes the value as it is. For example, a source text of 40 going into a text of
      // 20 becomes substr(col, 1, 20).
      if (field.Type == TFieldType::Text && (given.Type == TFieldType::Memo || given.Size > field.Size))
        value = QStringLiteral("substr(%1, 1, %2)").arg(value).arg(field.Size);
    } else if (field.Type == TFieldType::Date && given.Type == TFieldType::Timestamp) {
      // The date of the moment: the leading "yyyy-MM-dd" of SQLite's text.
      value = core.IsPg() ? QStringLiteral("CAST(%1 AS date)").arg(value) : QStringLiteral("substr(%1, 1, 10)").arg(value);
    } else if (field.Type != given.Type &&
               !(IsWhole(given.Type) && (IsWhole(field.Type) || field.Type == TFieldType::Number))) {
      Refuse(kDbInvalidRequest, QStringLiteral("Field %1 of %2 (%3) cannot be copied into %4 of %5 (%6).")
                                    .arg(given.Name, source->def.Name, FieldTypeName(given.Type), field.Name,
                                         target->def.Name, FieldTypeName(field.Type)));
    }
    targets << target->cols[i];
    values << value;
  }
  if (targets.isEmpty())
    Refuse(kDbInvalidRequest, QStringLiteral("Tables %1 and %2 have no field in common.").arg(source->def.Name, target->def.Name));
  // In the order the source's rows were written, so that a target that
  // numbers its rows numbers them in that order.
  Query q(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4%5 ORDER BY %6")
                  .arg(target->sqlName, targets.join(QLatin1Char(',')), values.join(QLatin1Char(',')), source->sqlName,
                       condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition, source->rowidCol));
  for (auto it = params.cbegin(); it != params.cend(); ++it) q.SetParam(it.key(), it.value());
  q.ExecSql();
  return q.RowsAffected();
}

TRowIdSet::TRowIdSet(Database& db, const QString& table, const QString& condition, const QHash<QString, QVariant>& params)
    : db_(db) {
  // Counts the temporary tables of every session in the process, so each set gets its own name;
  // the first is hb_ids_1.
  static int sets = 0;
  TDbCore& core = db.Core();
  const auto meta = core.LoadMeta(table);
  name_ = QStringLiteral("hb_ids_%1").arg(++sets);
  // Not prepared (a kept statement of DDL cannot be on PostgreSQL).
  core.ExecDirect(QStringLiteral("CREATE TEMPORARY TABLE %1 (id bigint PRIMARY KEY)").arg(name_));
  try {
    Query fill(db, QStringLiteral("INSERT INTO %1 (id) SELECT %2 FROM %3%4")
                       .arg(name_, meta->rowidCol, meta->sqlName,
                            condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
    for (auto it = params.cbegin(); it != params.cend(); ++it) fill.SetParam(it.key(), it.value());
    fill.ExecSql();
    count_ = fill.RowsAffected();
  } catch (...) {
    // The temporary table is dropped before the failure goes on; a failure of the drop itself is
    // ignored.
    QSqlQuery(core.db).exec(QStringLiteral("DROP TABLE %1").arg(name_));
    throw;
  }
  // Later statements embed this text, so they act on the ids the fill stored instead of choosing
  // rows again.
  condition_ = QStringLiteral("%1 IN (SELECT id FROM %2)").arg(meta->rowidCol, name_);
}

TRowIdSet::~TRowIdSet() {
  TDbCore& core = db_.Core();
  // A failed drop only warns; as the message says, the temporary table ends with the connection.
  if (!QSqlQuery(core.db).exec(QStringLiteral("DROP TABLE %1").arg(name_)))
    qWarning("The temporary table %s was not dropped; it goes with the connection.", qPrintable(name_));
}

