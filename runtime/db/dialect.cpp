/*
 * Produces backend-specific SQL fragments and bound values, choosing PostgreSQL or SQLite text by
 * backend_. Upsert, Like, CaseInsensitiveEquals and the date, byte-order and money helpers return
 * text that the caller splices into a statement. BoundRows and BoundRowsValue form a pair. The
 * first gives the FROM term that unpacks a JSON array parameter, and the second builds that JSON
 * text from rows. Both must get the same columns in the same order.
 */
#include "runtime/db/dialect.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "runtime/db/db_internal.h"

// Lower-cases the name and doubles any embedded quotes: My"Col becomes "my""col".
QString TSqlDialect::QuoteName(const QString& name) {
  QString n = name.toLower();
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// With keys [Code] and fields [Code, Qty], this gives INSERT INTO ... ("code","qty") VALUES
// (:code,:qty) ON CONFLICT ("code") DO UPDATE SET "qty" = excluded."qty". When every field is a
// key there is nothing to update, so the statement ends in DO NOTHING.
QString TSqlDialect::Upsert(const QString& table, const QStringList& keyFields, const QStringList& fields) const {
  QStringList cols, params, keys, updates;
  for (const QString& f : fields) {
    cols << QuoteName(f);
    params << QLatin1Char(':') + f.toLower();
    if (!keyFields.contains(f, Qt::CaseInsensitive))
      updates << QuoteName(f) + QLatin1String(" = excluded.") + QuoteName(f);
  }
  for (const QString& k : keyFields) keys << QuoteName(k);
  QString sql = QLatin1String("INSERT INTO ") + QuoteName(TableKey(table)) + QLatin1String(" (") + cols.join(QLatin1Char(',')) +
                QLatin1String(") VALUES (") + params.join(QLatin1Char(',')) + QLatin1String(") ON CONFLICT (") +
                keys.join(QLatin1Char(',')) + QLatin1Char(')');
  sql += updates.isEmpty() ? QLatin1String(" DO NOTHING") : QLatin1String(" DO UPDATE SET ") + updates.join(QLatin1Char(','));
  return sql;
}

QString TSqlDialect::CaseInsensitiveEquals(const QString& expr, const QString& param) const {
  return QStringLiteral("lower(%1) = lower(%2)").arg(expr, param);
}

QString TSqlDialect::Like(const QString& expr, const QString& param, bool caseInsensitive) const {
  // Both sides go through lower(), so the pattern's own letters fold too. The ESCAPE clause
  // matches the backslash that EscapeLike inserts.
  if (caseInsensitive) return QStringLiteral("lower(%1) LIKE lower(%2) ESCAPE '\\'").arg(expr, param);
  return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(expr, param);
}

// Puts a backslash before each backslash, % and _: 5%_a becomes 5\%\_a.
QString TSqlDialect::EscapeLike(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

QString TSqlDialect::DatePart(TDatePart part, const QString& expr) const {
  if (backend_ == TDbBackend::PostgreSQL) {
    const char* name = part == TDatePart::Year ? "YEAR" : part == TDatePart::Month ? "MONTH" : "DAY";
    // EXTRACT yields a numeric on PostgreSQL, hence the cast. SQLite's strftime gives text such as
    // 03 for a month, and the cast turns that into 3.
    return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(QLatin1String(name), expr);
  }
  const char* format = part == TDatePart::Year ? "%Y" : part == TDatePart::Month ? "%m" : "%d";
  return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QLatin1String(format), expr);
}

QString TSqlDialect::ByteOrder(const QString& expr) const {
  return backend_ == TDbBackend::PostgreSQL ? expr + QStringLiteral(" COLLATE \"C\"") : expr;
}

QString TSqlDialect::MoneyCount(const QString& expr) const {
  // Scales by 10000 and rounds, so a numeric 12.3456 becomes 123456. On SQLite the expression is
  // used as it stands, only wrapped in parentheses.
  if (backend_ == TDbBackend::PostgreSQL) return QStringLiteral("CAST(ROUND((%1) * 10000) AS BIGINT)").arg(expr);
  return QStringLiteral("(%1)").arg(expr);
}

QVariant TSqlDialect::MoneyValue(qint64 count) const { return EncodeMoney(backend_, count); }

// A JSON array of one array per row, read in the array's order: on
// PostgreSQL by json_array_elements, each value cast to its column's type
// (an amount from its decimal text, exactly), on SQLite by json_each.
QString TSqlDialect::BoundRows(const QString& param, const QList<TBoundColumn>& columns, const QString& alias) const {
  QStringList cols;
  if (backend_ == TDbBackend::PostgreSQL) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
      const TFieldType t = columns[i].Type;
      // Each column reads element i of the row's array as text with ->> and then casts it. Money
      // is cast to numeric, so the decimal text is read exactly. Column names are inserted
      // unquoted.
      cols << QStringLiteral("(r.v->>%1)::%2 AS %3")
                  .arg(i)
                  .arg(t == TFieldType::Money  ? QStringLiteral("numeric")
                       : t == TFieldType::Text ? QStringLiteral("text")
                                               : QStringLiteral("bigint"))
                  .arg(columns[i].Name);
    }
    return QStringLiteral("(SELECT %1 FROM json_array_elements(CAST(%2 AS json)) WITH ORDINALITY AS r(v, n) ORDER BY r.n) %3")
        .arg(cols.join(QStringLiteral(", ")), param, alias);
  }
  // json_each over an array yields one row per element, with key as the element's index, so ORDER
  // BY r.key keeps the array's order.
  for (qsizetype i = 0; i < columns.size(); ++i) cols << QStringLiteral("r.value->>%1 AS %2").arg(i).arg(columns[i].Name);
  return QStringLiteral("(SELECT %1 FROM json_each(%2) AS r ORDER BY r.key) %3").arg(cols.join(QStringLiteral(", ")), param, alias);
}

QVariant TSqlDialect::BoundRowsValue(const QList<TBoundColumn>& columns, const QList<QList<QVariant>>& rows) const {
  QJsonArray all;
  for (const QList<QVariant>& row : rows) {
    // Every row must give exactly one value per column; otherwise kDbInvalidRequest is thrown and
    // no text is returned.
    if (row.size() != columns.size())
      throw EDBEngineError(kDbInvalidRequest, QStringLiteral("A bound row needs a value per column."));
    QJsonArray values;
    for (qsizetype i = 0; i < row.size(); ++i) {
      switch (columns[i].Type) {
        case TFieldType::Money:
          // PostgreSQL: the decimal text, read exactly as numeric.
          values.append(backend_ == TDbBackend::PostgreSQL ? QJsonValue(FormatMoney(row[i].toLongLong()))
                                                           : QJsonValue(row[i].toLongLong()));
          break;
        case TFieldType::Text:
          values.append(row[i].toString());
          break;
        default:
          values.append(row[i].toLongLong());
      }
    }
    all.append(values);
  }
  // With columns [Code Text, Qty Long] and one row (A, 3), this gives [["A",3]] on either backend.
  return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}
