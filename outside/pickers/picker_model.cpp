#include "outside/pickers/picker_model.h"

#include "runtime/db/db_error.h"
#include "runtime/db/query.h"

namespace {

QString Name(const QString& field) { return TSqlDialect::QuoteName(NameKey(field)); }

}  // namespace

TPickerModel::TPickerModel(Database& db, const TPickerDef& def, const QString& parameter, int language,
                           QObject* parent)
    : QAbstractTableModel(parent), db_(db), def_(def), parameter_(parameter), language_(language) {
  if (!db_.TableExists(def_.Table))
    throw EDBEngineError(kDbNotFound, QStringLiteral("Table %1 does not exist.").arg(def_.Table));
  const TTableDef tableDef = db_.TableDef(def_.Table);
  QStringList needed;
  for (const TPickerColumn& c : def_.Columns) needed << c.Field;
  if (!def_.ParameterField.isEmpty()) needed << def_.ParameterField;
  for (const QString& f : needed)
    if (tableDef.FieldIndex(f) < 0)
      throw EDBEngineError(kDbNotFound, QStringLiteral("Table %1 has no field %2.").arg(def_.Table, f));
  keyFields_ = tableDef.PrimaryKey;
  Reload();
}

int TPickerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int TPickerModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(def_.Columns.size());
}

QVariant TPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columnCount()) return {};
  const QVariant& v = rows_[index.row()][index.column()];
  const TPickerColumn& c = def_.Columns[static_cast<size_t>(index.column())];
  if (role == Qt::DisplayRole) return v.isNull() ? (c.Kind == TPickerColumnKind::Integer ? QVariant(0) : QVariant(QString())) : v;
  if (role == Qt::TextAlignmentRole && c.Kind == TPickerColumnKind::Integer)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TPickerModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  const TPickerColumn& c = def_.Columns[static_cast<size_t>(section)];
  return language_ == 2 ? c.French : c.English;
}

bool TPickerModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void TPickerModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || atEnd_) return;
  Query q(db_, SelectSql());
  if (!def_.ParameterField.isEmpty()) q.SetParam(QStringLiteral("parameter"), parameter_);
  if (!search_.isEmpty()) {
    const QString pattern = QLatin1Char('%') + TSqlDialect::EscapeLike(search_) + QLatin1Char('%');
    for (size_t i = 0; i < def_.Columns.size(); ++i) q.SetParam(QStringLiteral("s%1").arg(i), pattern);
  }
  q.SetParam(QStringLiteral("window"), kWindowRows + 1);
  q.SetParam(QStringLiteral("skip"), static_cast<int>(rows_.size()));
  q.Open();
  QList<QList<QVariant>> fetched;
  for (; !q.Eof() && fetched.size() < kWindowRows; q.Next()) {
    QList<QVariant> row;
    for (int i = 0; i < columnCount(); ++i) row << q.Value(i);
    fetched << row;
  }
  atEnd_ = q.RecordCount() <= kWindowRows;
  if (fetched.isEmpty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(fetched.size()) - 1);
  rows_ << fetched;
  endInsertRows();
}

void TPickerModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  sortColumn_ = column;
  sortOrder_ = order;
  Reload();
}

void TPickerModel::SetSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  Reload();
}

QVariant TPickerModel::ResultValue(int row) const {
  if (row < 0 || row >= rows_.size()) return {};
  const QList<QVariant>& r = rows_[row];
  switch (def_.Result) {
    case TPickerResult::Integer:
      return r[0].toInt();
    case TPickerResult::ProductKey:
      return r[0].toString().leftJustified(3, QLatin1Char(' '), true) + r[1].toString();
    case TPickerResult::Text:
      break;
  }
  return r[0].toString();
}

void TPickerModel::Reload() {
  beginResetModel();
  rows_.clear();
  atEnd_ = false;
  endResetModel();
  fetchMore({});
}

QString TPickerModel::OrderBy() const {
  const QString dir = sortOrder_ == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
  // Blank numbers read as 0: they come first going up, last going down.
  const QString nulls = sortOrder_ == Qt::AscendingOrder ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
  const TPickerColumn& c = def_.Columns[static_cast<size_t>(sortColumn_)];
  const QString col = Name(c.Field);
  QStringList terms;
  switch (c.Kind) {
    case TPickerColumnKind::NumericText:
      // Numbers without leading zeros: the shorter is the smaller.
      terms << QStringLiteral("length(%1)").arg(col) + dir << col + dir;
      break;
    case TPickerColumnKind::Integer:
      terms << col + dir + nulls;
      break;
    case TPickerColumnKind::Text:
      terms << col + dir;
      break;
  }
  for (const QString& k : keyFields_) terms << Name(k) + dir;
  return terms.join(QStringLiteral(", "));
}

QString TPickerModel::SelectSql() const {
  QStringList cols;
  for (const TPickerColumn& c : def_.Columns) cols << Name(c.Field);
  QStringList where;
  if (!def_.ParameterField.isEmpty()) where << Name(def_.ParameterField) + QStringLiteral(" = :parameter");
  if (!search_.isEmpty()) {
    const TSqlDialect& d = db_.Dialect();
    QStringList any;
    for (size_t i = 0; i < def_.Columns.size(); ++i) {
      const TPickerColumn& c = def_.Columns[i];
      const QString expr = c.Kind == TPickerColumnKind::Integer ? QStringLiteral("CAST(%1 AS TEXT)").arg(Name(c.Field))
                                                                 : Name(c.Field);
      any << d.Like(expr, QStringLiteral(":s%1").arg(i), true);
    }
    where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  }
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), TSqlDialect::QuoteName(TableKey(def_.Table)));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  return sql + QStringLiteral(" ORDER BY ") + OrderBy() + QStringLiteral(" LIMIT :window OFFSET :skip");
}
