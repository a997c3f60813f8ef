#include "runtime/forms/db_grid.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "runtime/link/application.h"

TDBGridModel::TDBGridModel(QObject* parent) : QAbstractTableModel(parent) {}
TDBGridModel::~TDBGridModel() = default;

void TDBGridModel::SetDataSource(TDataSource* source) {
  disconnect(connection_);
  source_ = source;
  if (source_)
    connection_ = connect(source_, &TDataSource::dataChanged, this, [this](TDataChange c) { OnDataChanged(c); });
  Reload();
}

void TDBGridModel::SetColumns(const QStringList& fieldNames) {
  beginResetModel();
  columns_ = fieldNames;
  titles_ = fieldNames;
  endResetModel();
  Reload();
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_.size(); }

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  return rows_[index.row()].texts.value(index.column());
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

bool TDBGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !atEnd_ && source_ && source_->State() == dsBrowse;
}

void TDBGridModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) ReadWindow();
}

TDBGridModel::TRow TDBGridModel::ReadCurrent() const {
  TRow row;
  Table* t = source_->DataSet();
  for (int i = 0; i < t->FieldCount(); ++i) row.values << t->Fields(i).Value();
  for (const QString& c : columns_) {
    TFieldBinding* b = source_->Binding(c);
    row.texts << (b->Field() ? b->DisplayText() : QString());
  }
  return row;
}

int TDBGridModel::FindRow(const QVariantList& values) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].values == values) return static_cast<int>(i);
  return -1;
}

void TDBGridModel::Locate(int row) {
  Table* t = source_->DataSet();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  const QVariantList& target = rows_[row].values;
  int steps = 0;
  const QStringList keys = t->IndexFieldNames();
  if (!keys.isEmpty()) {
    QVariantList key;
    for (const QString& k : keys) key << target.value(t->FieldByName(k).Index());
    t->FindKey(key);
  } else {
    t->First();
    steps = row;
    for (int i = 0; i < steps && !t->Eof(); ++i) t->Next();
  }
  // Ties of a secondary index: on to the very record.
  while (!t->Eof() && ReadCurrent().values != target) t->Next();
}

bool TDBGridModel::ReadWindow() {
  Table* t = source_->DataSet();
  std::vector<TRow> read;
  if (rows_.empty()) {
    t->First();
  } else {
    Locate(static_cast<int>(rows_.size()) - 1);
    t->Next();
  }
  while (!t->Eof() && static_cast<int>(read.size()) < kWindow) {
    read.push_back(ReadCurrent());
    t->Next();
  }
  atEnd_ = t->Eof();
  if (current_ >= 0)
    Locate(current_);
  else
    t->First();
  if (read.empty()) return false;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(read.size()) - 1);
  for (TRow& r : read) rows_.push_back(std::move(r));
  endInsertRows();
  return true;
}

void TDBGridModel::Reload() {
  beginResetModel();
  rows_.clear();
  atEnd_ = true;
  current_ = -1;
  endResetModel();
  if (!source_ || source_->State() != dsBrowse || source_->DataSet()->IsEmpty()) {
    SetCurrent(-1);
    return;
  }
  const QVariantList here = ReadCurrent().values;
  atEnd_ = false;
  int found = -1;
  while (found < 0 && ReadWindow()) found = FindRow(here);
  if (found >= 0) Locate(found);
  SetCurrent(found);
}

void TDBGridModel::SetCurrent(int row) {
  current_ = row;
  emit currentRowChanged(row);
}

void TDBGridModel::OnDataChanged(TDataChange change) {
  if (moving_ || !source_) return;
  if (source_->State() != dsBrowse) return;  // the edit shows once posted or cancelled
  switch (change) {
    case TDataChange::Scroll: {
      const QVariantList here = ReadCurrent().values;
      int found = FindRow(here);
      while (found < 0 && !atEnd_ && ReadWindow()) found = FindRow(here);
      if (found < 0) {
        Reload();
      } else {
        Locate(found);
        SetCurrent(found);
      }
      return;
    }
    case TDataChange::Record:
      if (current_ >= 0) {
        rows_[current_] = ReadCurrent();
        emit dataChanged(index(current_, 0), index(current_, std::max(0, static_cast<int>(columns_.size()) - 1)));
        return;
      }
      Reload();
      return;
    case TDataChange::Reset:
      Reload();
      return;
  }
}

void TDBGridModel::MoveTo(int row) {
  if (!source_ || !source_->Active() || row < 0 || row == current_) return;
  if (source_->State() == dsEdit || source_->State() == dsInsert) source_->Post();
  while (row >= static_cast<int>(rows_.size()) && !atEnd_ && ReadWindow()) {
  }
  if (row >= static_cast<int>(rows_.size())) return;
  Locate(row);
  current_ = row;
  moving_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{moving_};
  source_->DataChanged(TDataChange::Scroll);
  emit currentRowChanged(row);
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

void THollenbyDBGrid::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}
