/*
 * Implements the row cursors that reports read. The in-memory source keeps rows as value lists,
 * finds fields by lower-cased name and, when linked to a master, shows only the rows whose link
 * field equals the value the master held when First() was called. The filtered source wraps
 * another cursor and advances past rows its predicate refuses. Both expect First() before rows are
 * read.
 */
#include "runtime/report/report_data.h"

TReportDataSource::~TReportDataSource() = default;

TMemoryDataSource::TMemoryDataSource(const QStringList& fields) { SetFields(fields); }

void TMemoryDataSource::SetFields(const QStringList& fields) {
  fields_ = fields;
  index_.clear();
  // Names are stored in lower case for case-blind lookup; with a duplicate name, the later
  // position replaces the earlier one.
  for (int i = 0; i < fields.size(); ++i) index_.insert(fields[i].toLower(), i);
  rows_.clear();
  current_ = 0;
}

bool TMemoryDataSource::AppendRow(const QVariantList& values) {
  if (values.size() > fields_.size()) return false;
  QVariantList row = values;
  while (row.size() < fields_.size()) row.append(QVariant());
  rows_.push_back(std::move(row));
  return true;
}

void TMemoryDataSource::Clear() {
  rows_.clear();
  current_ = 0;
}

void TMemoryDataSource::SetMasterLink(const TReportDataSource* master, const QString& masterField,
                                      const QString& detailField) {
  master_ = master;
  masterField_ = masterField;
  // The link field is resolved now; an unknown name gives -1, which matches no row.
  detailField_ = master ? FieldIndex(detailField) : -1;
}

int TMemoryDataSource::FieldIndex(const QString& field) const {
  return index_.value(field.toLower(), -1);
}

bool TMemoryDataSource::RowMatchesMaster(int row) const {
  if (!master_) return true;
  if (detailField_ < 0) return false;
  return rows_[static_cast<size_t>(row)][detailField_] == masterValue_;
}

void TMemoryDataSource::SkipToMatch() {
  while (current_ < RowCount() && !RowMatchesMaster(current_)) ++current_;
}

void TMemoryDataSource::First() {
  current_ = 0;
  // The master's value is taken only here, so moving the master later has no effect until First()
  // is called again. A master at its end, or a null value, leaves this source empty.
  if (master_) masterValue_ = master_->Eof() ? QVariant() : master_->Value(masterField_);
  if (master_ && !masterValue_.isValid()) {
    current_ = RowCount();
    return;
  }
  SkipToMatch();
}

void TMemoryDataSource::Next() {
  // At the end, Next does nothing, so Eof stays true.
  if (current_ >= RowCount()) return;
  ++current_;
  SkipToMatch();
}

bool TMemoryDataSource::Eof() const { return current_ >= RowCount(); }

QVariant TMemoryDataSource::Value(const QString& field) const {
  if (Eof()) return {};
  const int i = FieldIndex(field);
  if (i < 0) return {};
  return rows_[static_cast<size_t>(current_)][i];
}

// ---- TFilteredDataSource

void TFilteredDataSource::SkipRefused() {
  // Without a filter every row is kept and the wrapped cursor moves unchanged.
  if (!keep_) return;
  while (!source_->Eof() && !keep_(*source_)) source_->Next();
}

void TFilteredDataSource::First() {
  if (!source_) return;
  source_->First();
  SkipRefused();
}

void TFilteredDataSource::Next() {
  // Past the end the wrapped source is not advanced again.
  if (Eof()) return;
  source_->Next();
  SkipRefused();
}

bool TFilteredDataSource::Eof() const { return !source_ || source_->Eof(); }

QVariant TFilteredDataSource::Value(const QString& field) const {
  return source_ ? source_->Value(field) : QVariant();
}
