/*
 * Supplies a picker table's rows to the dialog through TKeysetModel, which pages rows by key from
 * a read-only Table. The constructor opens the table and checks every listed field and the
 * parameter field. It then records each listed column's field number and sets up the filter and
 * the first sort. ReadCells gives the base class one row's cells in column order. The parameter
 * and the search text become one SQL WHERE with bound values, rebuilt and reloaded on each change
 * of text, and ResultValue turns a row into the value the picker returns.
 */
#include "outside/pickers/picker_model.h"

#include "runtime/books/number_text.h"
#include "runtime/db/db_error.h"
#include "runtime/db/table.h"

namespace {

// Field names go into the SQL quoted, in their NameKey form.
QString Name(const QString& field) { return TSqlDialect::QuoteName(NameKey(field)); }

}  // namespace

TPickerModel::TPickerModel(Database& db, const TPickerDef& def, const QString& parameter, int language,
                           QObject* parent)
    : TKeysetModel(parent), def_(def), parameter_(parameter), language_(language) {
  // The list keeps its own rows: the cursor reads only by key.
  table_ = std::make_unique<Table>(db, def_.Table);
  table_->SetKeysetOnly(true);
  table_->SetReadOnly(true);  // a list to choose from: no table lock
  table_->Open();  // kDbNotFound for a missing table
  QStringList needed;
  for (const TPickerColumn& c : def_.Columns) needed << c.Field;
  if (!def_.ParameterField.isEmpty()) needed << def_.ParameterField;
  // Every name is checked before any index is taken, so FindField in the next loop cannot return
  // null.
  for (const QString& f : needed)
    if (!table_->FindField(f))
      throw EDBEngineError(kDbNotFound, QStringLiteral("Table %1 has no field %2.").arg(def_.Table, f));
  // cellFields_ follows the order of def_.Columns, which ReadCells and data both rely on.
  for (const TPickerColumn& c : def_.Columns) cellFields_ << table_->FindField(c.Field)->Index();
  // The first window shows without waiting for the rows to be counted.
  SetCountDeferred(true);
  SetFilter();
  // This first sort sets sorted_, so the view's later request for column 0 ascending returns at
  // once.
  sort(0, Qt::AscendingOrder);
}

TPickerModel::~TPickerModel() = default;

int TPickerModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(def_.Columns.size());
}

QList<QVariant> TPickerModel::ReadCells() {
  QList<QVariant> cells;
  cells.reserve(cellFields_.size());
  for (int f : cellFields_) cells << table_->Fields(f).Value();
  return cells;
}

QStringList TPickerModel::CellFields() const {
  QStringList fields;
  for (const TPickerColumn& c : def_.Columns) fields << c.Field;
  return fields;
}

QVariant TPickerModel::data(const QModelIndex& index, int role) const {
  // Columns past the definition and invalid indexes give nothing.
  if (!index.isValid() || index.column() >= columnCount()) return {};
  const TPickerColumn& c = def_.Columns[static_cast<size_t>(index.column())];
  // Integer columns are right-aligned.
  if (role == Qt::TextAlignmentRole && c.Kind == TPickerColumnKind::Integer)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const QList<QVariant>* cells = ViewCells(index.row());
  if (!cells) return {};
  // value() gives an empty QVariant if the row has fewer cells than the column number.
  const QVariant& v = cells->value(index.column());
  // Null cells show as 0 in Integer columns and as empty text in the others, never as a blank
  // invalid value.
  if (v.isNull()) return c.Kind == TPickerColumnKind::Integer ? QVariant(0) : QVariant(QString());
  return v;
}

QVariant TPickerModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  const TPickerColumn& c = def_.Columns[static_cast<size_t>(section)];
  return language_ == 2 ? c.French : c.English;
}

void TPickerModel::sort(int column, Qt::SortOrder order) {
  // A column outside the definition leaves the order unchanged.
  if (column < 0 || column >= columnCount()) return;
  if (sorted_ && column == sortColumn_ && order == sortOrder_) return;  // the view's first sort: already so
  sorted_ = true;
  sortColumn_ = column;
  sortOrder_ = order;
  const TPickerColumn& c = def_.Columns[static_cast<size_t>(column)];
  // Numbers kept as text sort as numbers (the order of CompareNumberText).
  // Ties follow the primary key, both going down when the column does.
  table_->SetIndexFieldNames({c.Field}, c.Kind == TPickerColumnKind::NumericText ? kNumberTextOrder : 0);
  // Descending uses the same index order, read in reverse, rather than a second order.
  SetReversed(order == Qt::DescendingOrder);
  Reorder();
}

void TPickerModel::SetFilter() {
  QStringList where;
  QVariantList params;
  if (!def_.ParameterField.isEmpty()) {
    where << Name(def_.ParameterField) + QStringLiteral(" = ?");
    params << parameter_;
  }
  if (!search_.isEmpty()) {
    const TSqlDialect& d = table_->Db().Dialect();
    // The search text, with LIKE wildcards escaped, is wrapped in % so that it matches anywhere in
    // the value.
    const QString pattern = QLatin1Char('%') + TSqlDialect::EscapeLike(search_) + QLatin1Char('%');
    QStringList any;
    for (const TPickerColumn& c : def_.Columns) {
      // Integer columns are cast to text so that typed digits match inside numbers; for example,
      // 12 matches the account 41205.
      const QString expr = c.Kind == TPickerColumnKind::Integer ? QStringLiteral("CAST(%1 AS TEXT)").arg(Name(c.Field))
                                                                 : Name(c.Field);
      any << d.Like(expr, QStringLiteral("?"), true);
      // The bound values follow the order of the ? marks: the parameter first, then one pattern
      // for each listed column.
      params << pattern;
    }
    where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  }
  // With no parameter field and no search text, the filter string is empty.
  table_->SetFilter(where.join(QStringLiteral(" AND ")), params);
}

void TPickerModel::SetSearch(const QString& text) {
  // The same text again does not rebuild the filter or reload.
  if (text == search_) return;
  search_ = text;
  SetFilter();
  Reload();
}

QVariant TPickerModel::ResultValue(int row) {
  // A row outside 0 to rowCount()-1 gives an invalid value, which the dialog treats as nothing
  // chosen.
  const QList<QVariant>* cells = row >= 0 && row < rowCount() ? Cells(row) : nullptr;
  if (!cells) return {};
  const QList<QVariant>& r = *cells;
  switch (def_.Result) {
    case TPickerResult::Integer:
      // Text that is not a number becomes 0.
      return r[0].toInt();
    case TPickerResult::ProductKey:
      // The line code is padded or cut to three characters. For example, line AB and item 1002
      // give "AB 1002", and line ABCD gives "ABC" followed by the item.
      return r[0].toString().leftJustified(3, QLatin1Char(' '), true) + r[1].toString();
    case TPickerResult::Text:
      break;
  }
  return r[0].toString();
}
