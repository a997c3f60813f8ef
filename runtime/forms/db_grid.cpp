#include "runtime/forms/db_grid.h"

#include <QApplication>
#include <algorithm>
#include <QHeaderView>
#include <QMouseEvent>

#include "runtime/db/db_error.h"
#include "runtime/link/application.h"

TDBGridModel::TDBGridModel(QObject* parent) : TKeysetModel(parent) {}
TDBGridModel::~TDBGridModel() = default;

void TDBGridModel::SetDataSource(TDataSource* source) {
  disconnect(connection_);
  source_ = source;
  if (source_)
    connection_ = connect(source_, &TDataSource::dataChanged, this, [this](TDataChange c) { OnDataChanged(c); });
  Load();
}

void TDBGridModel::SetColumns(const QStringList& fieldNames) {
  beginResetModel();
  columns_ = fieldNames;
  titles_ = fieldNames;
  endResetModel();
  Load();
}

int TDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_.size(); }

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const QList<QVariant>* cells = ViewCells(index.row());
  return cells ? cells->value(index.column()) : QVariant();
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
  emit headerDataChanged(orientation, section, section);
  return true;
}

Table* TDBGridModel::KeysetTable() const { return source_ ? source_->DataSet() : nullptr; }

QList<QVariant> TDBGridModel::ReadCells() {
  if (bindings_.size() != static_cast<size_t>(columns_.size()) ||
      std::any_of(bindings_.begin(), bindings_.end(), [](const QPointer<TFieldBinding>& b) { return b.isNull(); })) {
    bindings_.clear();
    for (const QString& c : columns_) bindings_.emplace_back(source_->Binding(c));
  }
  QList<QVariant> texts;
  for (const QPointer<TFieldBinding>& b : bindings_) texts << (b->Available() ? b->DisplayText() : QString());
  return texts;
}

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
  if (current_ >= row) current_ += delta;
}

void TDBGridModel::Load() {
  bindings_.clear();  // a data module may have added its own since
  if (!source_ || source_->State() != dsBrowse || source_->DataSet()->IsEmpty()) {
    Clear();
    SetCurrent(-1);
    return;
  }
  Reload();
  FollowCursor();
}

void TDBGridModel::Refresh() {
  if (!source_ || source_->State() != dsBrowse || source_->DataSet()->IsEmpty()) {
    Load();
    return;
  }
  bindings_.clear();
  SetCurrent(Reload(source_->DataSet()->OrderKey(), std::max(current_, 0)));
}

void TDBGridModel::FollowCursor() {
  const QList<QVariant> key = source_->DataSet()->OrderKey();
  if (key.isEmpty()) {
    SetCurrent(-1);
    return;
  }
  const int held = HeldRowOf(key);
  SetCurrent(held >= 0 ? held : GoToKey(key));
}

void TDBGridModel::SetCurrent(int row) {
  current_ = row;
  emit currentRowChanged(row);
}

void TDBGridModel::OnDataChanged(TDataChange change) {
  if (moving_ || !source_) return;
  if (!source_->Active()) {
    Load();  // closed: what was read is freed
    return;
  }
  if (source_->State() != dsBrowse) return;  // the edit shows once posted or cancelled
  switch (change) {
    case TDataChange::Scroll:
      if (source_->DataSet()->IsEmpty())
        Load();
      else
        FollowCursor();
      return;
    case TDataChange::Record: {
      const QList<QVariant> key = source_->DataSet()->OrderKey();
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
  if (!source_ || !source_->Active() || row < 0 || row == current_) return;
  if (source_->State() == dsEdit || source_->State() == dsInsert) source_->Post();
  const QList<QVariant>* held = OrderKeyOf(row);
  if (!held) return;
  const QList<QVariant> key = *held;
  source_->DataSet()->GotoOrderKey(key);
  current_ = row;
  moving_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{moving_};
  source_->DataChanged(TDataChange::Scroll);
  emit currentRowChanged(row);
}

bool TDBGridModel::MoveToNearest(const QString& text) {
  if (!source_ || !source_->Active()) return false;
  Table* t = source_->DataSet();
  if (source_->State() == dsEdit || source_->State() == dsInsert) source_->Post();
  if (t->IndexFieldNames().isEmpty()) return false;
  try {
    t->FindNearest({text});
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbInvalidRequest) return false;  // not a value of the field (letters for a number)
    throw;
  }
  source_->DataChanged(TDataChange::Scroll);
  return current_ >= 0;
}

// ---- View

THollenbyDBGrid::THollenbyDBGrid(QWidget* parent) : QTableView(parent), model_(new TDBGridModel(this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(model_, &TDBGridModel::currentRowChanged, this, &THollenbyDBGrid::SelectRow);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (selecting_ || !current.isValid()) return;
    // Errors of the move (a post refused) are the module's, not Qt's.
    try {
      model_->MoveTo(current.row());
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  });
}

THollenbyDBGrid::~THollenbyDBGrid() = default;

void THollenbyDBGrid::SelectRow(int row) {
  selecting_ = true;
  if (row < 0)
    selectionModel()->clearCurrentIndex();
  else
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selecting_ = false;
}

void THollenbyDBGrid::keyboardSearch(const QString& search) {
  if (search.isEmpty()) return;
  if (typedAt_.isValid() && typedAt_.elapsed() < QApplication::keyboardInputInterval())
    typed_ += search;
  else
    typed_ = search;
  typedAt_.start();
  try {
    model_->MoveToNearest(typed_);
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

void THollenbyDBGrid::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}
