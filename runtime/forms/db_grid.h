#pragma once
// The data grid: a table model over a data source's cursor and the view
// that shows it. The model is a long list (runtime/forms/keyset_model.h):
// it reads windows by key around what is shown, holds a bounded number of
// rows (each the record's order key and its shown texts) and reaches the
// first row, the last row or the row of a key in one step. Its columns are
// fields with titles that setHeaderData changes (the translation sets them
// so), and the current record follows the selection both ways.
//
// Editing: a cell of a column that is not read-only is edited through its
// field binding (the field's validation and change events run there; a
// refused value leaves the field as it was); the row is posted through the
// data source when the grid leaves it or Enter is pressed, and stays in
// edit with what was typed when its post is refused. Insert starts a new
// record and Ctrl+Delete deletes the current one, through the data source
// (its events may refuse). A record being inserted shows as a last row of
// its own until it is posted or cancelled. A column may carry an ellipsis
// button in its cell editor (EditButtonClick), and a key hook sees every
// key first, also inside a cell editor.

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QVariantList>
#include <functional>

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

  // Columns (by field name) that take no edit; every column of a read-only
  // model.
  void SetReadOnlyColumns(const QStringList& fieldNames);
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return readOnly_; }
  bool ColumnReadOnly(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A cell's text typed: the data source's record of that row is put into
  // edit and the text goes through the column's field binding. A refusal
  // (the binding's exception) returns false with the field unchanged; an
  // exception other than EAbandon goes to the application's handler.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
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
  // Edits, posts, inserts and deletes through the data source; a refusal
  // raises the data source's exception (EAbandon when it was said).
  void PostRow();
  void InsertRow();
  void DeleteRow();
  // The row of a record being inserted (the last row), -1 when none.
  int InsertRowIndex() const { return inserting_ ? TKeysetModel::rowCount() : -1; }

 signals:
  void currentRowChanged(int row);

 protected:
  Table* KeysetTable() const override;
  QList<QVariant> ReadCells() override;
  QStringList CellFields() const override;
  void RowsShifted(int row, int delta) override;

 private:
  void OnDataChanged(TDataChange change);
  // The row of a record being inserted comes and goes with the insert.
  void FollowInsert();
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
  bool readOnly_ = false;
  QSet<QString> readOnlyColumns_;  // lower-case field names
  bool inserting_ = false;
  QList<QVariant> insertCells_;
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

  // Whether the cells take edits (a column may still be read-only).
  void SetReadOnly(bool readOnly);
  void SetReadOnlyColumns(const QStringList& fieldNames) { model_->SetReadOnlyColumns(fieldNames); }
  // The columns (by field name) whose cell editor has an ellipsis button.
  void SetEllipsisColumns(const QStringList& fieldNames);
  bool HasEllipsis(int column) const;
  // The code columns (by field name), whose cell editor holds its text in
  // upper case (SetUpperCaseCode).
  void SetUpperCaseColumns(const QStringList& fieldNames);
  bool IsUpperCase(int column) const;
  // Sees every key pressed in the grid or in a cell editor before the grid;
  // true: the key is consumed.
  using TKeyHook = std::function<bool(QKeyEvent*)>;
  void SetKeyHook(TKeyHook hook) { keyHook_ = std::move(hook); }
  bool RunKeyHook(QKeyEvent* event);
  // The current cell's column (-1 when none).
  int CurrentColumn() const;
  // Enter was pressed in a cell editor: the row is posted once the editor
  // has written its text.
  void PostWhenEditorCloses() { postOnClose_ = true; }

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
  // The ellipsis button of a cell editor was clicked.
  void EditButtonClick(int row, int column);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

 private:
  // A record posted while its cell editor is open (a field's change that
  // posts the row) takes the row away under the editor. The editor with the
  // focus is closed first, so the focus stays in the grid; the move its own
  // closing asks for (Tab: the next cell) is made afterwards.
  void CloseFocusedEditor(int firstRow, int lastRow);
  // Whether column `column` shows one of `fieldNames` (lower case).
  bool ColumnIn(const QSet<QString>& fieldNames, int column) const;
  void MoveAfterClosedEditor(QAbstractItemDelegate::EndEditHint hint);
  // Closes the cell editor open on the current cell, writing its text to the
  // row first when `commit`, before a key of the grid acts on the rows.
  void CloseOpenEditor(bool commit);
  void SelectRow(int row);
  // Runs a data-source operation of the grid: a refusal that was said
  // (EAbandon) ends there, anything else goes to the application's handler.
  void Run(const std::function<void()>& action);
  QSet<QString> ellipsis_;
  QSet<QString> upperCase_;
  TKeyHook keyHook_;
  bool postOnClose_ = false;
  QPointer<QWidget> closedEditor_;
  int closedColumn_ = -1;
  TDBGridModel* model_;
  bool selecting_ = false;
  QString typed_;
  QElapsedTimer typedAt_;
};
