/*
 * Mirrors a data source's table in a grid. TDBGridModel holds the table's rows through the keyset
 * base, read by order key; while a record is inserted, it adds one row after the held rows, and it
 * keeps current_ on the table's cursor. Changes of the source arrive in OnDataChanged, which
 * updates the insert row or the edited row, or follows the cursor by the source's state. Row moves
 * from the view go back through MoveTo, which posts, moves the cursor by order key and sends
 * Scroll with moving_ set so that the model skips its own notice. THollenbyDBGrid owns the model
 * and delegate, turns Insert, Ctrl+Delete and Enter into insert, delete and post, and keeps its
 * selection on the model's current row. Every path from Qt into module code runs inside Guard.
 */
#include "runtime/forms/db_grid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>

#include "runtime/db/db_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/link/application.h"

namespace {

// A refusal that was said (EAbandon) ends here; a text or a rule that a
// field refused is shown; anything else goes to the application's handler.
// Qt's frames between the view and the model take no exception.
bool Guard(const std::function<void()>& action) {
  // Returns true only when the action finished; each catch falls through to false, so a caller can
  // undo what the view did, as the row-change handler does by reselecting.
  try {
    action();
    return true;
  } catch (const EAbandon&) {
  } catch (const EDBEngineError&) {
    // Listed before the Exception branch because the first matching catch wins, so engine errors
    // reach the application handler rather than a message box.
    HandleApplicationException(std::current_exception());
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgKind::Error);
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
  return false;
}

}  // namespace

TDBGridModel::TDBGridModel(QObject* parent) : TKeysetModel(parent) {}
TDBGridModel::~TDBGridModel() = default;

void TDBGridModel::SetDataSource(TDataSource* source) {
  // The old source's connection is dropped first, so a previous source no longer drives this
  // model; Load then rebuilds the rows, or clears them for a null source.
  disconnect(connection_);
  source_ = source;
  if (source_)
    connection_ = connect(source_, &TDataSource::dataChanged, this, [this](TDataChange c) { OnDataChanged(c); });
  Load();
}

void TDBGridModel::SetColumns(const QStringList& fieldNames) {
  // The titles are reset to the field names, so titles set earlier through setHeaderData are lost.
  beginResetModel();
  columns_ = fieldNames;
  titles_ = fieldNames;
  endResetModel();
  Load();
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  // The new record's row comes after the held rows: with 10 held rows it is row 10 and the count
  // is 11.
  return parent.isValid() ? 0 : TKeysetModel::rowCount() + (inserting_ ? 1 : 0);
}

int TDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_.size(); }

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Only the current row's bindings reflect the cursor's record, so other rows, and columns
  // without a binding, fall back to their display text.
  if (role == Qt::EditRole) {
    // The editor starts from the field's edit text of the current record.
    if (index.row() != current_ || index.column() >= static_cast<int>(bindings_.size()) || !bindings_[index.column()])
      return data(index, Qt::DisplayRole);
    const TFieldBinding* b = bindings_[index.column()];
    return b->Field() ? b->EditText() : QString();
  }
  if (role != Qt::DisplayRole) return {};
  // The insert row's texts come from insertCells_, not from the keyset.
  if (inserting_ && index.row() == InsertRowIndex()) return insertCells_.value(index.column());
  const QList<QVariant>* cells = ViewCells(index.row());
  return cells ? cells->value(index.column()) : QVariant();
}

void TDBGridModel::SetReadOnlyColumns(const QStringList& fieldNames) {
  // The list is replaced, and names are lowercased so that matching ignores case.
  readOnlyColumns_.clear();
  for (const QString& f : fieldNames) readOnlyColumns_.insert(f.toLower());
}

void TDBGridModel::SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

bool TDBGridModel::ColumnReadOnly(int column) const {
  // Out-of-range columns count as read-only, so flags and setData refuse them.
  return readOnly_ || column < 0 || column >= columns_.size() || readOnlyColumns_.contains(columns_.at(column).toLower());
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Cells are editable only while the source is open.
  if (index.isValid() && !ColumnReadOnly(index.column()) && source_ && source_->Active()) f |= Qt::ItemIsEditable;
  return f;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || ColumnReadOnly(index.column()) || !source_ || !source_->Active())
    return false;
  return Guard([&] {
    // A binding writes to the cursor's record, so editing another row first moves the cursor
    // there, which posts the row being left.
    if (index.row() != current_ && index.row() != InsertRowIndex()) MoveTo(index.row());
    // EAbandon ends silently in Guard, and setData returns false.
    if (!source_->BeginChange()) throw EAbandon();
    // A text the field refuses throws, and Guard shows its message.
    source_->Binding(columns_.at(index.column()))->Assign(value.toString());
    // The Record notice comes back through OnDataChanged and puts the typed values into the row's
    // cells.
    source_->DataChanged(TDataChange::Record);
  });
}

void TDBGridModel::PostRow() {
  if (source_ && source_->Active()) source_->Post();
}

void TDBGridModel::InsertRow() {
  if (!source_ || !source_->Active()) return;
  // A pending edit or insert is posted before the new record starts.
  if (source_->State() == dsEdit || source_->State() == dsInsert) source_->Post();
  source_->Insert();
}

void TDBGridModel::DeleteRow() {
  if (!source_ || !source_->Active()) return;
  // While inserting, "delete" only discards the new record; an edit is cancelled before the record
  // is deleted, and an empty table deletes nothing.
  if (source_->State() == dsInsert) {
    source_->Cancel();
    return;
  }
  if (source_->State() == dsEdit) source_->Cancel();
  if (!source_->DataSet()->IsEmpty()) source_->Delete();
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0 &&
      section < titles_.size())
    return titles_.at(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool TDBGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
      section >= titles_.size())
    return false;
  titles_[section] = value.toString();
  // The view answers this signal by fitting the column widths again.
  emit headerDataChanged(orientation, section, section);
  return true;
}

// The table the keyset base reads; null without a source.
Table* TDBGridModel::KeysetTable() const { return source_ ? source_->DataSet() : nullptr; }

QList<QVariant> TDBGridModel::ReadCells() {
  // The bindings are rebuilt when their count differs from the columns or when any binding was
  // destroyed, as after Load cleared them.
  if (bindings_.size() != static_cast<size_t>(columns_.size()) ||
      std::any_of(bindings_.begin(), bindings_.end(), [](const QPointer<TFieldBinding>& b) { return b.isNull(); })) {
    bindings_.clear();
    for (const QString& c : columns_) bindings_.emplace_back(source_->Binding(c));
  }
  QList<QVariant> texts;
  // The texts are those of the cursor's record; an unavailable binding gives an empty text.
  for (const QPointer<TFieldBinding>& b : bindings_) texts << (b->Available() ? b->DisplayText() : QString());
  return texts;
}

// The table fields that the columns' bindings read, each taken once regardless of case, skipping
// names the table lacks: "Name" and "name" give one entry.
QStringList TDBGridModel::CellFields() const {
  QStringList fields;
  Table* t = KeysetTable();
  if (!t || !source_) return fields;
  for (const QString& c : columns_)
    for (const QString& f : source_->Binding(c)->ReadFields())
      if (t->FindField(f) && !fields.contains(f, Qt::CaseInsensitive)) fields << f;
  return fields;
}

void TDBGridModel::RowsShifted(int row, int delta) {
  // Keeps current_ on its record when rows shift at or above it: a shift of 3 from row 5 moves
  // current row 7 to 10.
  if (current_ >= row) current_ += delta;
}

void TDBGridModel::Load() {
  bindings_.clear();  // a data module may have added its own since
  // A closed, empty or non-browsing source shows no rows and no current row.
  if (!source_ || source_->State() != dsBrowse || source_->DataSet()->IsEmpty()) {
    Clear();
    SetCurrent(-1);
    return;
  }
  Reload();
  FollowCursor();
}

void TDBGridModel::Refresh() {
  // Unlike Load, passes the cursor's key and the current row (0 when none) to Reload, so the grid
  // re-reads around where it stood.
  if (!source_ || source_->State() != dsBrowse || source_->DataSet()->IsEmpty()) {
    Load();
    return;
  }
  bindings_.clear();
  Table* t = source_->DataSet();
  const QList<QVariant> key = t->OrderKey();
  // On the first record (a new list): the list from its top, the count
  // read with the first window; by key when a record came before it since.
  if (t->Bof() && !Reversed() && Reload() == 0 && HeldRowOf(key) == 0) {
    SetCurrent(0);
    return;
  }
  SetCurrent(Reload(key, std::max(current_, 0)));
}

void TDBGridModel::FollowCursor() {
  const QList<QVariant> key = source_->DataSet()->OrderKey();
  // No order key means no current record, so there is no current row.
  if (key.isEmpty()) {
    SetCurrent(-1);
    return;
  }
  const int held = HeldRowOf(key);
  // A held row is used as it is; otherwise GoToKey finds the key's row.
  SetCurrent(held >= 0 ? held : GoToKey(key));
}

void TDBGridModel::SetCurrent(int row) {
  current_ = row;
  // Each change is signalled; the view's SelectRow follows it.
  emit currentRowChanged(row);
}

void TDBGridModel::FollowInsert() {
  const bool inserting = source_ && source_->State() == dsInsert;
  // Runs on every notice but acts only when the insert state flips.
  if (inserting == inserting_) return;
  const int row = TKeysetModel::rowCount();
  if (inserting) {
    beginInsertRows(QModelIndex(), row, row);
    inserting_ = true;
    insertCells_ = ReadCells();
    endInsertRows();
    SetCurrent(row);
  } else {
    // The view moves its current row off the row removed, and the cursor
    // with it: the cursor goes back to the record just posted.
    Table* t = source_ ? source_->DataSet() : nullptr;
    // The posted key is taken before the removal, because the view's reaction to losing its
    // current row can move the cursor through MoveTo.
    const QList<QVariant> posted = t && t->Active() ? t->OrderKey() : QList<QVariant>();
    beginRemoveRows(QModelIndex(), row, row);
    inserting_ = false;
    insertCells_.clear();
    endRemoveRows();
    // Only when the cursor moved off the posted record is it put back, and a Scroll notice is
    // sent.
    if (!posted.isEmpty() && t->OrderKey() != posted) {
      t->GotoOrderKey(posted);
      source_->DataChanged(TDataChange::Scroll);
    }
  }
}

void TDBGridModel::OnDataChanged(TDataChange change) {
  // moving_ is set while MoveTo sends its own Scroll, so that the notice is not handled twice.
  if (moving_ || !source_) return;
  // Runs first, so that the insert row already exists, or is gone, before the state branches below
  // use InsertRowIndex.
  FollowInsert();
  if (!source_->Active()) {
    Load();  // closed: what was read is freed
    return;
  }
  if (source_->State() == dsInsert) {
    // The new record's cells as typed.
    insertCells_ = ReadCells();
    emit dataChanged(index(InsertRowIndex(), 0), index(InsertRowIndex(), std::max(0, static_cast<int>(columns_.size()) - 1)));
    return;
  }
  if (source_->State() == dsEdit) {
    // The record being edited shows what was typed.
    if (current_ >= 0 && HeldCells(current_)) {
      SetHeldCells(current_, ReadCells());
      emit dataChanged(index(current_, 0), index(current_, std::max(0, static_cast<int>(columns_.size()) - 1)));
    }
    return;
  }
  if (source_->State() != dsBrowse) return;
  // Rows the view asked for while the record was edited are read now.
  if (TakeDeferred() && rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(0, static_cast<int>(columns_.size()) - 1)));
  switch (change) {
    case TDataChange::Scroll:
      if (source_->DataSet()->IsEmpty())
        Load();
      else
        FollowCursor();
      return;
    case TDataChange::Record: {
      const QList<QVariant> key = source_->DataSet()->OrderKey();
      // The same record on the same row is updated in place; otherwise the row set is read again.
      if (current_ >= 0 && !key.isEmpty() && HeldRowOf(key) == current_) {
        SetHeldCells(current_, ReadCells());
        emit dataChanged(index(current_, 0), index(current_, std::max(0, static_cast<int>(columns_.size()) - 1)));
        return;
      }
      Refresh();  // a new record, or one whose key changed
      return;
    }
    case TDataChange::Reset:
      Refresh();
      return;
  }
}

void TDBGridModel::MoveTo(int row) {
  // Negative rows, the current row and the insert row are ignored.
  if (!source_ || !source_->Active() || row < 0 || row == current_) return;
  if (row == InsertRowIndex()) return;  // the new record is the current one already
  // Leaving a row posts it; a refused post keeps the grid on it.
  if (source_->State() == dsEdit || source_->State() == dsInsert) source_->Post();
  const QList<QVariant>* held = OrderKeyOf(row);
  if (!held) return;
  const QList<QVariant> key = *held;
  source_->DataSet()->GotoOrderKey(key);
  // Set directly rather than through SetCurrent; currentRowChanged is emitted only after the
  // Scroll notice.
  current_ = row;
  moving_ = true;
  // The destructor clears moving_ even when DataChanged throws, so a failed notice does not leave
  // the model ignoring later changes.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{moving_};
  source_->DataChanged(TDataChange::Scroll);
  emit currentRowChanged(row);
}

// An incremental search on the table's index fields; it fails without an index and returns whether
// the grid has a current row afterwards.
bool TDBGridModel::MoveToNearest(const QString& text) {
  if (!source_ || !source_->Active()) return false;
  Table* t = source_->DataSet();
  if (source_->State() == dsEdit || source_->State() == dsInsert) source_->Post();
  if (t->IndexFieldNames().isEmpty()) return false;
  try {
    t->FindNearest({text});
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbInvalidRequest) return false;  // not a value of the field (letters for a number)
    // Other engine errors go to the caller's Guard.
    throw;
  }
  source_->DataChanged(TDataChange::Scroll);
  return current_ >= 0;
}

// ---- View

namespace {

// The cell editors of the grid: the grid's key hook sees their keys first,
// and a column with an ellipsis gets its button at the editor's end.
// Field names as the grid compares them.
QSet<QString> LowerCaseSet(const QStringList& fieldNames) {
  QSet<QString> set;
  // Names differing only in case become one entry.
  for (const QString& f : fieldNames) set.insert(f.toLower());
  return set;
}

class TDBGridDelegate : public QStyledItemDelegate {
 public:
  explicit TDBGridDelegate(THollenbyDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit && grid_->IsUpperCase(index.column())) SetUpperCaseCode(edit);
    if (edit && grid_->HasEllipsis(index.column())) {
      // An action at the editor's end serves as the ellipsis button.
      QAction* button = edit->addAction(EllipsisIcon(edit), QLineEdit::TrailingPosition);
      button->setObjectName(QStringLiteral("EllipsisButton"));
      button->setText(QStringLiteral("..."));
      // Row and column are captured when the editor is created, so EditButtonClick reports the
      // cell the editor was opened on.
      const int row = index.row(), column = index.column();
      QPointer<THollenbyDBGrid> grid = grid_;
      connect(button, &QAction::triggered, grid_, [grid, row, column] {
        if (grid) emit grid->EditButtonClick(row, column);
      });
    }
    return editor;
  }

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The key hook sees editor keys before the editor does; a consumed key stops here.
      if (grid_->RunKeyHook(key)) return true;
      // Enter marks the row to be posted once the editor closes, which is done in closeEditor.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) grid_->PostWhenEditorCloses();
    }
    return QStyledItemDelegate::eventFilter(editor, event);
  }

 private:
  static QIcon EllipsisIcon(const QWidget* w) {
    // A square as high as the font, with the dots drawn in the text colour.
    const int side = w->fontMetrics().height();
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(w->palette().color(QPalette::Text));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("..."));
    return QIcon(pixmap);
  }

  THollenbyDBGrid* grid_;
};

}  // namespace

namespace {
// Pixel cap for the fitted width of any column.
constexpr int kMaxFittedColumn = 360;
}  // namespace

THollenbyDBGrid::THollenbyDBGrid(QWidget* parent) : QTableView(parent), model_(new TDBGridModel(this)) {
  setModel(model_);
  setItemDelegate(new TDBGridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid starts read-only, without edit triggers.
  SetReadOnly(true);
  connect(model_, &TDBGridModel::currentRowChanged, this, &THollenbyDBGrid::SelectRow);
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { CloseFocusedEditor(0, std::numeric_limits<int>::max()); });
  // Columns as wide as their titles and the rows in view, up to a limit, so
  // that neither titles nor codes, names or amounts are cut.
  horizontalHeader()->setMaximumSectionSize(kMaxFittedColumn);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { resizeColumnsToContents(); });
  connect(model_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) resizeColumnsToContents();
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    // selecting_ is set while the model moves the selection, so those moves do not feed back into
    // MoveTo.
    if (selecting_ || !current.isValid()) return;
    // Errors of the move are the module's, not Qt's; a refused post keeps
    // the grid on its row.
    if (!Guard([&] { model_->MoveTo(current.row()); })) SelectRow(model_->CurrentRow());
  });
}

void THollenbyDBGrid::SetReadOnly(bool readOnly) {
  model_->SetReadOnly(readOnly);
  // Read-only marks the model and also removes every edit trigger.
  setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                           : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                 QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
}

void THollenbyDBGrid::SetEllipsisColumns(const QStringList& fieldNames) { ellipsis_ = LowerCaseSet(fieldNames); }

bool THollenbyDBGrid::HasEllipsis(int column) const { return ColumnIn(ellipsis_, column); }

bool THollenbyDBGrid::ColumnIn(const QSet<QString>& fieldNames, int column) const {
  const QStringList columns = model_->Columns();
  // Column names are lowercased to match the sets built by LowerCaseSet.
  return column >= 0 && column < columns.size() && fieldNames.contains(columns.at(column).toLower());
}

void THollenbyDBGrid::SetUpperCaseColumns(const QStringList& fieldNames) { upperCase_ = LowerCaseSet(fieldNames); }

bool THollenbyDBGrid::IsUpperCase(int column) const { return ColumnIn(upperCase_, column); }

int THollenbyDBGrid::CurrentColumn() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

bool THollenbyDBGrid::RunKeyHook(QKeyEvent* event) {
  if (!keyHook_) return false;
  bool consumed = false;
  // If the hook throws, the assignment never happens, so consumed stays false and the key goes on
  // to the normal handling.
  Guard([&] { consumed = keyHook_(event); });
  return consumed;
}

void THollenbyDBGrid::Run(const std::function<void()>& action) { Guard(action); }

void THollenbyDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // An editor already closed by CloseFocusedEditor is not closed again; the current cell is
  // restored instead.
  if (editor && editor == closedEditor_) {
    closedEditor_ = nullptr;
    MoveAfterClosedEditor(hint);
  } else {
    QTableView::closeEditor(editor, hint);
  }
  if (!postOnClose_) return;
  // Cleared before the post runs, so an editor closing during the post does not post again.
  postOnClose_ = false;
  Run([this] { model_->PostRow(); });
}

void THollenbyDBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // A focused editor on rows being removed is closed before the base drops them.
  CloseFocusedEditor(start, end);
  QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void THollenbyDBGrid::CloseFocusedEditor(int firstRow, int lastRow) {
  if (state() != EditingState) return;
  const QModelIndex cell = currentIndex();
  if (!cell.isValid() || cell.row() < firstRow || cell.row() > lastRow) return;
  QWidget* editor = indexWidget(cell);
  QWidget* focus = QApplication::focusWidget();
  // Acts only when the focus is in the editor or inside it.
  if (!editor || !focus || (focus != editor && !editor->isAncestorOf(focus))) return;
  // Marks the editor so that a later closeEditor call for it moves the current cell instead of
  // closing it again.
  closedEditor_ = editor;
  closedColumn_ = cell.column();
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void THollenbyDBGrid::CloseOpenEditor(bool commit) {
  if (state() != EditingState) return;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return;
  if (commit) commitData(editor);
  // The commit may have posted the row and closed the editor already.
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void THollenbyDBGrid::MoveAfterClosedEditor(QAbstractItemDelegate::EndEditHint hint) {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || closedColumn_ < 0 || closedColumn_ >= model_->columnCount()) return;
  // The row the record is on now, in the column that was edited.
  setCurrentIndex(model_->index(current.row(), closedColumn_));
  // Tab and Backtab go on to the next or previous cell and open its editor when that cell is
  // editable.
  if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) return;
  const QModelIndex next =
      moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
  if (!next.isValid()) return;
  setCurrentIndex(next);
  if (next.flags() & Qt::ItemIsEditable) edit(next);
}

void THollenbyDBGrid::keyPressEvent(QKeyEvent* event) {
  // The key hook sees every key first.
  if (RunKeyHook(event)) return;
  const bool editable = !model_->ReadOnly();
  if (editable && event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
    // From a cell editor: what it holds is written to the row first.
    CloseOpenEditor(true);
    Run([this] { model_->InsertRow(); });
    return;
  }
  if (editable && event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
    CloseOpenEditor(false);
    Run([this] { model_->DeleteRow(); });
    return;
  }
  // Enter outside an editor posts the row; inside an editor the delegate marks the row to be
  // posted when the editor closes.
  if (editable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
    Run([this] { model_->PostRow(); });
    return;
  }
  QTableView::keyPressEvent(event);
}

THollenbyDBGrid::~THollenbyDBGrid() = default;

void THollenbyDBGrid::SelectRow(int row) {
  selecting_ = true;
  if (row < 0)
    selectionModel()->clearCurrentIndex();
  else
    // The row follows the cursor; the cell keeps its column.
    selectionModel()->setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selecting_ = false;
}

void THollenbyDBGrid::keyboardSearch(const QString& search) {
  if (search.isEmpty()) return;
  // Keys typed within the input interval extend the search text: "S" then a quick "m" searches
  // "Sm"; after a pause, "m" starts over.
  if (typedAt_.isValid() && typedAt_.elapsed() < QApplication::keyboardInputInterval())
    typed_ += search;
  else
    typed_ = search;
  typedAt_.start();
  Guard([this] { model_->MoveToNearest(typed_); });
}

void THollenbyDBGrid::mousePressEvent(QMouseEvent* event) {
  // The base runs first, so the selection and cursor move happen before the MouseDown handlers
  // run.
  QTableView::mousePressEvent(event);
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}
