#pragma once
// SQL with bound parameters only, the same text on both backends (see
// TSqlDialect for what differs). Open reads the whole result at once, so no
// read stays open while the session writes. Writes commit at once unless an
// atomic write is open; they take no record locks.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "runtime/db/database.h"

class QSqlQuery;

class Query {
 public:
  explicit Query(Database& db, const QString& sql = QString());
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Database& Db() { return *db_; }
  // Setting the text closes the query and clears the parameters.
  void SetSql(const QString& sql);
  const QString& Sql() const { return sql_; }
  // A value for the placeholder ":name" of the text. Text is normalised
  // (NFC); dates, times and logicals are bound as the tables store them.
  void SetParam(const QString& name, const QVariant& value);

  // Runs a statement that returns rows and stands on the first one.
  void Open();
  // Runs a statement that returns no rows.
  void ExecSql();
  void Close();
  bool Active() const { return active_; }
  int RowsAffected() const { return rowsAffected_; }

  bool Eof() const { return !active_ || row_ >= rows_.size(); }
  void First() { row_ = 0; }
  void Next();
  int RecordCount() const { return static_cast<int>(rows_.size()); }

  int FieldCount() const { return static_cast<int>(names_.size()); }
  QString FieldName(int index) const { return names_.value(index); }
  // Columns by name (ignoring case) or position; kDbNotFound otherwise.
  QVariant Value(const QString& name) const;
  QVariant Value(int index) const;
  bool IsNull(const QString& name) const;
  QString AsString(const QString& name) const;
  qint64 AsInteger(const QString& name) const;
  double AsFloat(const QString& name) const;
  bool AsBoolean(const QString& name) const;
  QDate AsDate(const QString& name) const;
  QDateTime AsDateTime(const QString& name) const;
  // A column computed with TSqlDialect::MoneyCount.
  qint64 AsMoneyCount(const QString& name) const;

 private:
  friend class Database;
  void Detach();
  void Run(bool rows);
  int Column(const QString& name) const;

  Database* db_;
  QString sql_;
  QHash<QString, QVariant> params_;
  bool active_ = false;
  int rowsAffected_ = 0;
  QStringList names_;
  QHash<QString, int> columns_;
  QList<QList<QVariant>> rows_;
  qsizetype row_ = 0;
};

// Set-based copy between two tables, in one statement: the rows of `from`
// that `condition` selects (SQL over `from`'s fields, with the bound
// `params`; empty: every row) are inserted into `to`, field by field by
// name: every field of `to` that `from` also has, except an autoincrement
// field of `to`, which the table numbers, in the order the rows of `from`
// were written. Text longer than a field of `to` is cut to its width; an
// autoincrement or integer field goes into an integer or number field, a
// timestamp into a date field (its date); any other pair of different kinds
// is refused
// (kDbInvalidRequest) before anything is written. Returns the rows copied.
// Like every write of a Query it takes no record locks.
int CopyRowsByName(Database& db, const QString& from, const QString& to, const QString& condition,
                   const QHash<QString, QVariant>& params = {});

// The row ids of the rows of `table` that `condition` selects (SQL over the
// table's fields, with the bound `params`), taken by one statement and kept
// in a temporary table of the session's connection, so that the set-based
// statements that follow act on exactly those rows without choosing them
// again (Condition()). Taking it writes nothing to the database: the
// temporary table lives outside it (on SQLite it needs no write lock), so a
// plan can be read before an atomic write opens. Dropped when it goes.
class TRowIdSet {
 public:
  TRowIdSet(Database& db, const QString& table, const QString& condition, const QHash<QString, QVariant>& params = {});
  ~TRowIdSet();
  TRowIdSet(const TRowIdSet&) = delete;
  TRowIdSet& operator=(const TRowIdSet&) = delete;

  int Count() const { return count_; }
  // A condition on the table: its record is one of the set.
  const QString& Condition() const { return condition_; }

 private:
  Database& db_;
  QString name_;
  QString condition_;
  int count_ = 0;
};

