#pragma once
// The data grid: a table model over a data source's cursor and the view
// that shows it. The model reads the records in windows as the view scrolls
// (never the whole table at once), its columns are fields with titles that
// setHeaderData changes (the translation sets them so), and the current
// record follows the selection both ways.

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <QVariantList>
#include <vector>

#include "runtime/forms/data_source.h"

class TDBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Records read per window.
  static constexpr int kWindow = 64;

  explicit TDBGridModel(QObject* parent = nullptr);
  ~TDBGridModel() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // The fields shown, in order; their titles start as the field names.
  void SetColumns(const QStringList& fieldNames);
  QStringList Columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // The row of the current record (-1 when the table is closed or empty).
  int CurrentRow() const { return current_; }
  // Moves the table's cursor to the record of `row` and tells the source's
  // other controls; reads further windows when the row is not read yet.
  void MoveTo(int row);
  // Records read so far.
  int RowsRead() const { return static_cast<int>(rows_.size()); }

 signals:
  void currentRowChanged(int row);

 private:
  struct TRow {
    QVariantList values;  // every field of the record, for finding it again
    QStringList texts;    // the shown columns
  };
  void OnDataChanged(TDataChange change);
  void Reload();
  TRow ReadCurrent() const;
  // Reads the next window after the last record read; the cursor is put
  // back on the current record afterwards.
  bool ReadWindow();
  // Puts the cursor on the record of a row read before.
  void Locate(int row);
  int FindRow(const QVariantList& values) const;
  void SetCurrent(int row);

  QPointer<TDataSource> source_;
  QMetaObject::Connection connection_;
  QStringList columns_;
  QStringList titles_;
  std::vector<TRow> rows_;
  bool atEnd_ = true;
  int current_ = -1;
  bool moving_ = false;
};

// The grid view: its model over the data source, and a mouse-down signal
// after the view's own handling of a press.
class THollenbyDBGrid : public QTableView {
  Q_OBJECT
  Q_PROPERTY(QStringList Columns READ Columns WRITE SetColumns)

 public:
  explicit THollenbyDBGrid(QWidget* parent = nullptr);
  ~THollenbyDBGrid() override;

  void SetDataSource(TDataSource* source) { model_->SetDataSource(source); }
  TDBGridModel* GridModel() const { return model_; }
  QStringList Columns() const { return model_->Columns(); }
  void SetColumns(const QStringList& fieldNames) { model_->SetColumns(fieldNames); }

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SelectRow(int row);
  TDBGridModel* model_;
  bool selecting_ = false;
};
