#pragma once
// The rows a report reads: a small cursor interface, so that the report layer
// does not depend on where the rows come from, and an in-memory source for
// callers that build their rows themselves.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

// A forward cursor over rows whose fields are reached by name.
class TReportDataSource {
 public:
  virtual ~TReportDataSource();

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  // The value of a field of the current row; an invalid QVariant when the
  // cursor is past the end or the source has no such field.
  virtual QVariant Value(const QString& field) const = 0;
};

// Rows held in memory. Field names ignore case. A source linked to a master
// source yields, from First(), only the rows whose link field equals the
// master's current value of its own field (a detail set).
class TMemoryDataSource : public TReportDataSource {
 public:
  TMemoryDataSource() = default;
  explicit TMemoryDataSource(const QStringList& fields);

  // Sets the field names (and drops the rows).
  void SetFields(const QStringList& fields);
  const QStringList& Fields() const { return fields_; }

  // Appends a row; values follow the field order, missing ones are null.
  // Returns false (and adds nothing) when the row has more values than fields.
  bool AppendRow(const QVariantList& values);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void Clear();

  // Links this source to a master: detailField of this source = masterField
  // of the master's current row. A null master removes the link.
  void SetMasterLink(const TReportDataSource* master, const QString& masterField,
                     const QString& detailField);

  void First() override;
  void Next() override;
  bool Eof() const override;
  QVariant Value(const QString& field) const override;

 private:
  int FieldIndex(const QString& field) const;
  bool RowMatchesMaster(int row) const;
  void SkipToMatch();

  QStringList fields_;
  QHash<QString, int> index_;  // lower-case name -> position
  std::vector<QVariantList> rows_;
  int current_ = 0;
  const TReportDataSource* master_ = nullptr;
  QString masterField_;
  int detailField_ = -1;
  QVariant masterValue_;
};

// The rows of another source that a record filter keeps: the filter reads
// the source's current row and says whether the report prints it; rows it
// refuses are skipped, as if the source did not have them. The source can
// change between runs while the report's fields stay bound to this one.
class TFilteredDataSource : public TReportDataSource {
 public:
  using TRecordFilter = std::function<bool(const TReportDataSource& row)>;

  // The caller's source, which outlives its use here (null: no rows).
  void SetSource(TReportDataSource* source) { source_ = source; }
  TReportDataSource* Source() const { return source_; }
  // Empty: every row is kept.
  void SetFilter(TRecordFilter keep) { keep_ = std::move(keep); }

  void First() override;
  void Next() override;
  bool Eof() const override;
  QVariant Value(const QString& field) const override;

 private:
  void SkipRefused();

  TReportDataSource* source_ = nullptr;
  TRecordFilter keep_;
};
