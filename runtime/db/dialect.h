#pragma once
// What differs between the two backends in the SQL text of a Query, so that
// a statement is written once and runs on both. Tables and fields are stored
// under their lower-case names, so unquoted names work on both; QuoteName
// serves names that are SQL keywords ("Date", "User").

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "runtime/db/db_config.h"
#include "runtime/db/table_def.h"

enum class TDatePart { Year, Month, Day };

class TSqlDialect {
 public:
  explicit TSqlDialect(TDbBackend backend = TDbBackend::SQLite) : backend_(backend) {}

  TDbBackend Backend() const { return backend_; }

  // A table or field name as an SQL identifier.
  static QString QuoteName(const QString& name);

  // INSERT of `fields` (bound as :field, lower case) into `table` that updates
  // the other fields of the row whose `keyFields` (a primary key or unique
  // index without options) match.
  QString Upsert(const QString& table, const QStringList& keyFields, const QStringList& fields) const;

  // `expr` equals the bound text `param`, ASCII letters compared without case
  // (the same folding as case-insensitive indexes).
  QString CaseInsensitiveEquals(const QString& expr, const QString& param) const;

  // `expr` LIKE the bound pattern `param` (escape character "\"); LIKE is
  // case-sensitive on both backends unless caseInsensitive.
  QString Like(const QString& expr, const QString& param, bool caseInsensitive = false) const;

  // Text with the LIKE wildcards and the escape character escaped.
  static QString EscapeLike(const QString& text);

  // A text expression as an ORDER BY term in the engine's order of text
  // keys: byte order (COLLATE "C" on PostgreSQL).
  QString ByteOrder(const QString& expr) const;

  // Whether the backend seeks an index on a row value comparison whose
  // terms are expressions ("(length(a), a, b) > (?, ?, ?)" on an index of
  // those terms); SQLite seeks one of plain columns only.
  bool SeeksRowValueOverExpressions() const { return backend_ == TDbBackend::PostgreSQL; }

  // Year, month or day of a date or timestamp expression, as an integer.
  QString DatePart(TDatePart part, const QString& expr) const;

  // A money expression (a column, a SUM) as its integer count of 1/10000,
  // and a count as a value bound against money columns.
  QString MoneyCount(const QString& expr) const;
  QVariant MoneyValue(qint64 count) const;

  // Rows of values given in one bound text, for a statement that writes
  // many rows from values computed by the program (and from joined
  // tables) as one set, whatever their number. BoundRows is a FROM term,
  // the rows under `alias` with `columns` (Long, Text or Money); the
  // value of `param` is BoundRowsValue of the rows, in that order, each a
  // value per column (Money as its count of 1/10000).
  struct TBoundColumn {
    QString Name;
    TFieldType Type;
  };
  QString BoundRows(const QString& param, const QList<TBoundColumn>& columns, const QString& alias) const;
  QVariant BoundRowsValue(const QList<TBoundColumn>& columns, const QList<QList<QVariant>>& rows) const;

 private:
  TDbBackend backend_;
};
