#include "runtime/forms/keyset_model.h"

#include <QDate>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "runtime/link/application.h"

namespace {

TRowsFrom Mirrored(TRowsFrom from) {
  switch (from) {
    case TRowsFrom::First:
      return TRowsFrom::Last;
    case TRowsFrom::Last:
      return TRowsFrom::First;
    case TRowsFrom::After:
      return TRowsFrom::Before;
    case TRowsFrom::Before:
      return TRowsFrom::After;
    case TRowsFrom::AtOrAfter:
      return TRowsFrom::AtOrBefore;
    case TRowsFrom::AtOrBefore:
      return TRowsFrom::AtOrAfter;
  }
  return from;
}

// Texts as numbers in [0, 1) from their bytes after `skip`, in the base of
// the bytes they use there (digits: base 10), for interpolation.
void TextValues(const QByteArray* texts[3], int skip, double out[3]) {
  int lo = 255, hi = 0;
  for (int t = 0; t < 3; ++t)
    for (int i = skip; i < skip + 6 && i < texts[t]->size(); ++i) {
      lo = std::min(lo, static_cast<int>(static_cast<unsigned char>((*texts[t])[i])));
      hi = std::max(hi, static_cast<int>(static_cast<unsigned char>((*texts[t])[i])));
    }
  const double base = lo > hi ? 256 : hi - lo + 1;  // a missing byte counts as the lowest
  for (int t = 0; t < 3; ++t) {
    double v = 0, scale = 1;
    for (int i = skip; i < skip + 6; ++i) {
      scale /= base;
      if (i < texts[t]->size()) v += scale * (static_cast<unsigned char>((*texts[t])[i]) - lo);
    }
    out[t] = v;
  }
}

// Where `v` lies between `a` and `b` (0 to 1), for the values of one part
// of an order; 0.5 when it cannot be told.
double Fraction(const QVariant& v, const QVariant& a, const QVariant& b) {
  double x = 0, lo = 0, hi = 0;
  switch (v.typeId()) {
    case QMetaType::QString: {
      const QByteArray bv = v.toString().toUtf8(), ba = a.toString().toUtf8(), bb = b.toString().toUtf8();
      int common = 0;
      while (common < ba.size() && common < bb.size() && ba[common] == bb[common]) ++common;
      const QByteArray* texts[3] = {&bv, &ba, &bb};
      double values[3];
      TextValues(texts, common, values);
      x = values[0], lo = values[1], hi = values[2];
      break;
    }
    case QMetaType::QDate:
      x = static_cast<double>(v.toDate().toJulianDay()), lo = static_cast<double>(a.toDate().toJulianDay()),
      hi = static_cast<double>(b.toDate().toJulianDay());
      break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
      x = v.toDouble(), lo = a.toDouble(), hi = b.toDouble();
      break;
    default:
      return 0.5;
  }
  if (hi == lo) return 0.5;
  return std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
}

}  // namespace

TKeysetModel::TKeysetModel(QObject* parent) : QAbstractTableModel(parent) {}
TKeysetModel::~TKeysetModel() = default;

int TKeysetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

void TKeysetModel::RowsShifted(int, int) {}

const QList<QVariant>* TKeysetModel::HeldCells(int row) const {
  const int i = row - start_;
  if (i < 0 || i >= static_cast<int>(run_.size())) return nullptr;
  return &run_[static_cast<size_t>(i)].cells;
}

void TKeysetModel::SetHeldCells(int row, const QList<QVariant>& cells) {
  const int i = row - start_;
  if (i >= 0 && i < static_cast<int>(run_.size())) run_[static_cast<size_t>(i)].cells = cells;
}

int TKeysetModel::HeldRowOf(const QList<QVariant>& orderKey) const {
  for (size_t i = 0; i < run_.size(); ++i)
    if (run_[i].key == orderKey) return start_ + static_cast<int>(i);
  return -1;
}

const QList<QVariant>* TKeysetModel::Cells(int row) {
  if (!Ensure(row)) return nullptr;
  return HeldCells(row);
}

const QList<QVariant>* TKeysetModel::ViewCells(int row) const {
  auto* self = const_cast<TKeysetModel*>(this);
  self->painting_ = true;
  const QList<QVariant>* cells = nullptr;
  try {
    cells = self->Cells(row);
  } catch (...) {
    QMetaObject::invokeMethod(
        self, [e = std::current_exception()] { HandleApplicationException(e); }, Qt::QueuedConnection);
  }
  self->painting_ = false;
  return cells;
}

const QList<QVariant>* TKeysetModel::OrderKeyOf(int row) {
  if (!Ensure(row)) return nullptr;
  return &run_[static_cast<size_t>(row - start_)].key;
}

std::vector<TKeysetModel::TRow> TKeysetModel::Read(TRowsFrom from, const QList<QVariant>& key, int limit) {
  std::vector<TRow> rows;
  Table* t = KeysetTable();
  if (!t || t->State() != dsBrowse) return rows;  // no reads while the record is edited
  ++reads_;
  t->VisitRows(
      reversed_ ? Mirrored(from) : from, key, limit, [&] { rows.push_back({t->OrderKey(), ReadCells()}); }, CellFields());
  if (reversed_) std::reverse(rows.begin(), rows.end());
  return rows;
}

QList<QVariant> TKeysetModel::KeyAt(int skip, bool fromEnd) {
  Table* t = KeysetTable();
  if (!t || t->State() != dsBrowse) return {};
  ++reads_;
  return t->OrderKeyAt(skip, fromEnd != reversed_);
}

bool TKeysetModel::Ensure(int row) {
  if (row < 0 || row >= count_) return false;
  const int end = start_ + static_cast<int>(run_.size());
  if (!run_.empty()) {
    if ((row < start_ && startKnown_) || (row >= end && endKnown_)) return false;  // waits for Reconcile
    if (row >= start_ && row < end) {
      // At an end of the rows, the list may go on.
      if (row == 0 && start_ == 0 && !startKnown_)
        ExtendBefore(kWindow);
      else if (row == count_ - 1 && end == count_ && !endKnown_)
        ExtendAfter(kWindow);
      return HeldCells(row) != nullptr;
    }
    if (row >= end && row < end + kWindow) {
      ExtendAfter(row - end + 1);
      return HeldCells(row) != nullptr;
    }
    if (row < start_ && row >= start_ - kWindow) {
      ExtendBefore(start_ - row);
      return HeldCells(row) != nullptr;
    }
  }
  Jump(row);
  return HeldCells(row) != nullptr;
}

void TKeysetModel::Jump(int row) {
  std::vector<TRow> rows;
  if (row < kWindow) {
    rows = Read(TRowsFrom::First, {}, kWindow);
    const bool end = static_cast<int>(rows.size()) < kWindow;
    NewRun(std::move(rows), 0, true, end);
  } else {
    QList<QVariant> key;
    if (row < count_ - kWindow) {
      // The one read by position: the key of the row, from the nearer end.
      const bool fromEnd = row > count_ / 2;
      key = KeyAt(fromEnd ? count_ - 1 - row : row, fromEnd);
    }
    if (!key.isEmpty()) rows = Read(TRowsFrom::AtOrAfter, key, kWindow);
    if (rows.empty()) {
      rows = Read(TRowsFrom::Last, {}, kWindow);
      const int size = static_cast<int>(rows.size());
      NewRun(std::move(rows), count_ - size, size < kWindow, true);
    } else {
      const bool end = static_cast<int>(rows.size()) < kWindow;
      NewRun(std::move(rows), row, false, end);
    }
  }
  Reconcile();
}

void TKeysetModel::ExtendAfter(int rows) {
  const int limit = std::max(rows, kWindow);
  std::vector<TRow> read = Read(TRowsFrom::After, run_.back().key, limit);
  if (static_cast<int>(read.size()) < limit) endKnown_ = true;
  for (TRow& r : read) run_.push_back(std::move(r));
  Trim(false);
  Reconcile();
}

void TKeysetModel::ExtendBefore(int rows) {
  const int limit = std::max(rows, kWindow);
  std::vector<TRow> read = Read(TRowsFrom::Before, run_.front().key, limit);
  if (static_cast<int>(read.size()) < limit) startKnown_ = true;
  start_ -= static_cast<int>(read.size());
  for (auto it = read.rbegin(); it != read.rend(); ++it) run_.push_front(std::move(*it));
  Trim(true);
  Reconcile();
}

void TKeysetModel::NewRun(std::vector<TRow> rows, int start, bool startKnown, bool endKnown) {
  run_.clear();
  for (TRow& r : rows) run_.push_back(std::move(r));
  start_ = std::max(0, start);
  startKnown_ = startKnown;
  endKnown_ = endKnown;
  if (run_.empty()) start_ = 0, startKnown_ = endKnown_ = true;  // nothing there: the list is empty
  if (startKnown_) start_ = 0;
}

void TKeysetModel::Trim(bool keepFront) {
  while (static_cast<int>(run_.size()) > kMaxRows) {
    if (keepFront) {
      run_.pop_back();
      endKnown_ = false;
    } else {
      run_.pop_front();
      ++start_;
      startKnown_ = false;
    }
  }
}

bool TKeysetModel::NeedsReconcile() const {
  const int end = start_ + static_cast<int>(run_.size());
  return start_ < 0 || (startKnown_ && start_ > 0) || end > count_ || (endKnown_ && end < count_);
}

void TKeysetModel::Reconcile() {
  if (!NeedsReconcile()) return;
  if (painting_) {
    if (!reconcilePosted_) {
      reconcilePosted_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            reconcilePosted_ = false;
            Reconcile();
          },
          Qt::QueuedConnection);
    }
    return;
  }
  if (start_ < 0) {  // records before the first row
    const int add = -start_;
    beginInsertRows(QModelIndex(), 0, add - 1);
    start_ = 0;
    count_ += add;
    endInsertRows();
    RowsShifted(0, add);
  }
  if (startKnown_ && start_ > 0) {  // the first record is above where it was thought
    const int drop = start_;
    beginRemoveRows(QModelIndex(), 0, drop - 1);
    start_ = 0;
    count_ -= drop;
    endRemoveRows();
    RowsShifted(0, -drop);
  }
  const int end = start_ + static_cast<int>(run_.size());
  if (end > count_) {
    beginInsertRows(QModelIndex(), count_, end - 1);
    count_ = end;
    endInsertRows();
  } else if (endKnown_ && end < count_) {
    beginRemoveRows(QModelIndex(), end, count_ - 1);
    count_ = end;
    endRemoveRows();
  }
}

int TKeysetModel::Estimate(const QList<QVariant>& key) {
  if (!endsRead_) {
    firstKey_ = KeyAt(0, false);
    lastKey_ = KeyAt(0, true);
    endsRead_ = true;
  }
  if (key == firstKey_) return 0;
  if (key == lastKey_) return count_ - 1;
  if (count_ < 3 || firstKey_.isEmpty() || lastKey_.isEmpty()) return count_ / 2;
  // The first part of the order that differs between the ends tells.
  for (int i = 0; i < key.size() && i < firstKey_.size() && i < lastKey_.size(); ++i) {
    if (firstKey_[i] == lastKey_[i]) {
      if (key[i] != firstKey_[i]) break;
      continue;
    }
    const double f = Fraction(key[i], firstKey_[i], lastKey_[i]);
    return std::clamp(static_cast<int>(std::lround(f * (count_ - 1))), 1, count_ - 2);
  }
  return count_ / 2;
}

int TKeysetModel::GoToKey(const QList<QVariant>& orderKey) {
  std::vector<TRow> rows = Read(TRowsFrom::AtOrAfter, orderKey, kWindow);
  const int size = static_cast<int>(rows.size());
  if (rows.empty()) {
    rows = Read(TRowsFrom::Last, {}, kWindow);
    const int n = static_cast<int>(rows.size());
    NewRun(std::move(rows), count_ - n, n < kWindow, true);
  } else {
    const bool endKnown = size < kWindow;
    int start = endKnown ? count_ - size : Estimate(rows.front().key);
    if (!endKnown) start = std::clamp(start, 0, std::max(0, count_ - size));
    const bool first = endsRead_ && rows.front().key == firstKey_;
    NewRun(std::move(rows), first ? 0 : start, first, endKnown);
  }
  Reconcile();
  if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, std::max(0, columnCount() - 1)));
  if (run_.empty()) return -1;
  return size > 0 ? start_ : start_ + static_cast<int>(run_.size()) - 1;
}

void TKeysetModel::Clear() {
  beginResetModel();
  run_ = {};
  count_ = start_ = 0;
  startKnown_ = endKnown_ = false;
  endsRead_ = false;
  firstKey_.clear();
  lastKey_.clear();
  endResetModel();
}

int TKeysetModel::Reload(const QList<QVariant>& orderKey, int row) {
  beginResetModel();
  run_ = {};
  start_ = 0;
  startKnown_ = endKnown_ = false;
  endsRead_ = false;
  firstKey_.clear();
  lastKey_.clear();
  reads_ = 0;
  Table* t = KeysetTable();
  count_ = (t && t->Active()) ? t->RecordCount() : 0;
  endResetModel();
  if (count_ == 0) return -1;
  if (orderKey.isEmpty()) {
    Jump(0);
    return run_.empty() ? -1 : 0;
  }
  std::vector<TRow> rows = Read(TRowsFrom::AtOrAfter, orderKey, kWindow);
  if (rows.empty()) {
    Jump(count_ - 1);
    return run_.empty() ? -1 : start_ + static_cast<int>(run_.size()) - 1;
  }
  const int size = static_cast<int>(rows.size());
  const bool endKnown = size < kWindow;
  // The current row keeps its number unless the list ends before it.
  int start = std::clamp(row, 0, std::max(0, count_ - 1));
  if (endKnown || start + size > count_) start = std::max(0, count_ - size);
  NewRun(std::move(rows), start, false, endKnown);
  Reconcile();
  return start_;
}
