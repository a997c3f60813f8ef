#pragma once
// The data grid: a table model over a data source's cursor and the view
// that shows it. The model is a long list (runtime/forms/keyset_model.h):
// it reads windows by key around what is shown, holds a bounded number of
// rows (each the record's order key and its shown texts) and reaches the
// first row, the last row or the row of a key in one step. Its columns are
// fields with titles that setHeaderData changes (the translation sets them
// so), and the current record follows the selection both ways.

#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <QVariantList>

#include "runtime/forms/data_source.h"
#include "runtime/forms/keyset_model.h"

class TDBGridModel : public TKeysetModel {
  Q_OBJECT
 public:
  explicit TDBGridModel(QObject* parent = nullptr);
  ~TDBGridModel() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // The fields shown, in order; their titles start as the field names.
  void SetColumns(const QStringList& fieldNames);
  QStringList Columns() const { return columns_; }

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

  // The row of the current record (-1 when the table is closed or empty).
  int CurrentRow() const { return current_; }
  // Moves the table's cursor to the record of `row` and tells the source's
  // other controls; the row's window is read when it is not held.
  void MoveTo(int row);
  // Moves to the first record whose first index field is at or after
  // `text` (a key search on the table); false when the text is no value
  // of that field or no record follows it.
  bool MoveToNearest(const QString& text);
  // Reads the window around the current record again (the row count too),
  // keeping its row.
  void Refresh();

 signals:
  void currentRowChanged(int row);

 protected:
  Table* KeysetTable() const override;
  QList<QVariant> ReadCells() override;
  QStringList CellFields() const override;
  void RowsShifted(int row, int delta) override;

 private:
  void OnDataChanged(TDataChange change);
  void Load();
  // Makes the table's current record the current row.
  void FollowCursor();
  void SetCurrent(int row);

  QPointer<TDataSource> source_;
  QMetaObject::Connection connection_;
  QStringList columns_;
  QStringList titles_;
  std::vector<QPointer<TFieldBinding>> bindings_;  // of the columns, found once per load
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
  // Typed text searches the table on its index (see MoveToNearest); keys
  // typed in quick succession make one text.
  void keyboardSearch(const QString& search) override;

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SelectRow(int row);
  TDBGridModel* model_;
  bool selecting_ = false;
  QString typed_;
  QElapsedTimer typedAt_;
};
