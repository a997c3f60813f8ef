#pragma once
// A report data source over a data-layer cursor (`Table`): the report reads
// the rows as the cursor does, in windows in the order of its index, range
// and filter, never the whole table. A source linked to a master source is
// a detail set read through an index.

#include <QHash>
#include <QString>
#include <QVariant>

#include "runtime/report/report_data.h"

class Table;

class TTableDataSource : public TReportDataSource {
 public:
  // `table` is open; its index, range and filter are the caller's (a
  // master's order is its index). The source does not own it.
  explicit TTableDataSource(Table& table);

  // A detail set: from First(), the rows whose `detailField` equals the
  // master's current value of `masterField`, in the order of `index`, a
  // declared index of the table whose first field is `detailField`
  // (compared exactly, not ignoring case). The rows of a master value are
  // found by a key search on that index, except when the cursor stands on
  // them already, as it does when the master is read in the order of that
  // field: a master read in order costs the detail no search beyond the
  // first. A master row without a value gets no rows. A null master
  // removes the link (the table is then read whole, on its current index).
  void SetMasterLink(const TReportDataSource* master, const QString& masterField, const QString& index);

  void First() override;
  void Next() override;
  bool Eof() const override;
  // Money fields as `Currency`, the others as the cursor reads them (a
  // blank number or date as an invalid value); invalid for an unknown field.
  QVariant Value(const QString& field) const override;

 private:
  bool OnMasterValue() const;
  int FieldIndex(const QString& field) const;

  Table& table_;
  const TReportDataSource* master_ = nullptr;
  QString masterField_;
  int linkField_ = -1;
  QVariant masterValue_;
  // The cursor stands on the first row of its value of the link field (or
  // at the end), so that rows equal to the next master value start here.
  bool atGroupStart_ = false;
  // Field positions by the names asked for (-1: no such field), so that a
  // report's many reads of a field cost one lookup.
  mutable QHash<QString, int> positions_;
};
