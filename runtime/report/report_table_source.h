#pragma once
// A report data source over a data-layer cursor (`Table`): the report reads
// the rows as the cursor does, in windows in the order of its index, range
// and filter, never the whole table. A source linked to a master source is
// a detail set read through an index.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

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
  // The same on several fields: the rows whose leading fields of `index`,
  // as many as `masterFields`, equal the master's current values of those
  // fields (a document's lines by its reference, party, date and number).
  void SetMasterLink(const TReportDataSource* master, const QStringList& masterFields, const QString& index);

  void First() override;
  void Next() override;
  bool Eof() const override;
  // Money fields as `Currency`, the others as the cursor reads them (a
  // blank number or date as an invalid value); invalid for an unknown field.
  // A calculated field gives its function's value, whatever the row.
  QVariant Value(const QString& field) const override;

  // A field computed when it is read (its name ignores case and hides a
  // table field of that name).
  void AddCalculatedField(const QString& name, std::function<QVariant()> value);

 private:
  bool OnMasterValue() const;
  int FieldIndex(const QString& field) const;

  Table& table_;
  const TReportDataSource* master_ = nullptr;
  QStringList masterFields_;
  QList<int> linkFields_;
  QVariantList masterValues_;
  // The cursor stands on the first row of its value of the link field (or
  // at the end), so that rows equal to the next master value start here.
  bool atGroupStart_ = false;
  // Field positions by the names asked for (-1: no such field), so that a
  // report's many reads of a field cost one lookup.
  mutable QHash<QString, int> positions_;
  QHash<QString, std::function<QVariant()>> calculated_;  // by lower-case name
};

// The current record of a cursor as it stands, never moved: a control
// record, or a scratch row in insert that is never posted. First and Next
// do nothing; values as TTableDataSource gives them (blank when the table
// has no record), none while the cursor is closed.
class TRecordDataSource : public TReportDataSource {
 public:
  explicit TRecordDataSource(Table& table) : table_(table) {}
  void First() override {}
  void Next() override {}
  bool Eof() const override;
  QVariant Value(const QString& field) const override;

 private:
  Table& table_;
};
