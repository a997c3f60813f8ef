#include "runtime/forms/keyset_model.h"

#include <QDate>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "runtime/forms/connection_lost.h"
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

// Texts after `skip` bytes as numbers in [0, 1): each byte a digit in the
// base of the bytes the texts use there (digits: base 10), a missing byte
// the lowest. Used both ways, for interpolation.
struct TTextScale {
  int skip = 0;
  int lo = 0;
  double base = 256;
  static constexpr int kDigits = 6;

  TTextScale(std::initializer_list<const QByteArray*> texts, int skip_) : skip(skip_) {
    int low = 255, high = 0;
    for (const QByteArray* t : texts)
      for (int i = skip; i < skip + kDigits && i < t->size(); ++i) {
        low = std::min(low, static_cast<int>(static_cast<unsigned char>((*t)[i])));
        high = std::max(high, static_cast<int>(static_cast<unsigned char>((*t)[i])));
      }
    lo = low > high ? 0 : low;
    base = low > high ? 256 : high - low + 1;
  }
  double Value(const QByteArray& t) const {
    double v = 0, scale = 1;
    for (int i = skip; i < skip + kDigits; ++i) {
      scale /= base;
      if (i < t.size()) v += scale * (static_cast<unsigned char>(t[i]) - lo);
    }
    return v;
  }
  // The text of a value: the first `skip` bytes of `prefix`, then
  // `digits` bytes (the nearest value that many bytes can tell); a byte
  // that would not be plain ASCII ends it, so the text stays UTF-8.
  QByteArray Text(const QByteArray& prefix, double v, int digits) const {
    digits = std::clamp(digits, 1, kDigits);
    const double top = std::pow(base, digits);
    double n = std::clamp(std::round(v * top), 0.0, top - 1);
    QByteArray tail(digits, '\0');
    for (int i = digits; i-- > 0;) {
      const double digit = std::fmod(n, base);
      n = std::floor(n / base);
      tail[i] = static_cast<char>(lo + static_cast<int>(digit));
    }
    QByteArray t = prefix.left(skip);
    for (char c : tail) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 1 || byte > 0x7f) break;
      t += c;
    }
    return t;
  }
};

int CommonPrefix(const QByteArray& a, const QByteArray& b) {
  int common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  return common;
}

// A part of an order as a number for interpolation, by its type; false when
// it has none (text is scaled apart).
bool Number(const QVariant& v, double* x) {
  switch (v.typeId()) {
    case QMetaType::QDate:
      if (!v.toDate().isValid()) return false;
      *x = static_cast<double>(v.toDate().toJulianDay());
      return true;
    case QMetaType::QDateTime:
      if (!v.toDateTime().isValid()) return false;
      *x = static_cast<double>(v.toDateTime().toMSecsSinceEpoch());
      return true;
    case QMetaType::QTime:
      if (!v.toTime().isValid()) return false;
      *x = v.toTime().msecsSinceStartOfDay();
      return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Bool:
      *x = v.toDouble();
      return true;
    default:
      return false;
  }
}

// Where `v` lies between `a` and `b` (0 to 1), for the values of one part
// of an order; 0.5 when it cannot be told.
double Fraction(const QVariant& v, const QVariant& a, const QVariant& b) {
  double x = 0, lo = 0, hi = 0;
  if (v.typeId() == QMetaType::QString) {
    const QByteArray bv = v.toString().toUtf8(), ba = a.toString().toUtf8(), bb = b.toString().toUtf8();
    const TTextScale scale({&bv, &ba, &bb}, CommonPrefix(ba, bb));
    x = scale.Value(bv), lo = scale.Value(ba), hi = scale.Value(bb);
  } else if (!Number(v, &x) || !Number(a, &lo) || !Number(b, &hi)) {
    return 0.5;
  }
  if (hi == lo) return 0.5;
  return std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
}

// The value `f` (0 to 1) of the way from `a` to `b`, for one part of an
// order: the inverse of Fraction. A blank end or a type without a scale
// gives the nearer end.
QVariant Between(double f, const QVariant& a, const QVariant& b) {
  const int type = a.isNull() ? b.typeId() : a.typeId();
  if (type == QMetaType::QString) {
    const QByteArray ba = a.toString().toUtf8(), bb = b.toString().toUtf8();
    const TTextScale scale({&ba, &bb}, CommonPrefix(ba, bb));
    const double lo = scale.Value(ba), hi = scale.Value(bb);
    const int digits = static_cast<int>(std::max(ba.size(), bb.size())) - scale.skip;
    return QString::fromUtf8(scale.Text(ba, lo + f * (hi - lo), digits));
  }
  double lo = 0, hi = 0;
  if (a.isNull() || b.isNull() || !Number(a, &lo) || !Number(b, &hi)) return f < 0.5 ? a : b;
  const double x = lo + f * (hi - lo);
  switch (type) {
    case QMetaType::QDate:
      return QDate::fromJulianDay(std::llround(x));
    case QMetaType::QDateTime:
      return QDateTime::fromMSecsSinceEpoch(std::llround(x), a.toDateTime().timeSpec());
    case QMetaType::QTime:
      return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround(x)));
    case QMetaType::Double:
      return x;
    default: {
      QVariant whole(static_cast<qlonglong>(std::llround(x)));
      whole.convert(a.metaType());
      return whole;
    }
  }
}

}  // namespace

TKeysetModel::TKeysetModel(QObject* parent) : QAbstractTableModel(parent) {}
TKeysetModel::~TKeysetModel() = default;

int TKeysetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

bool TKeysetModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && countPending_; }

void TKeysetModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid()) TakeCount();
}

void TKeysetModel::TakeCount() {
  if (!countPending_) return;
  if (painting_) {
    PostCount();  // a view must not change while it paints
    return;
  }
  if (!Readable()) return;  // taken when the record is browsed again
  // The rows read so far run from the first record: the count only adds
  // rows after them (none when their end is known).
  const int end = start_ + static_cast<int>(run_.size());
  const int total = endKnown_ ? end : std::max(end, KeysetTable()->RecordCount());
  countPending_ = false;
  counted_ = true;
  if (total > count_) {
    beginInsertRows(QModelIndex(), count_, total - 1);
    count_ = total;
    endInsertRows();
  }
}

void TKeysetModel::PostCount() {
  if (countPosted_) return;
  countPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        countPosted_ = false;
        try {
          TakeCount();
        } catch (...) {
          HandleApplicationException(std::current_exception());
        }
      },
      Qt::QueuedConnection);
}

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
    HandleLater(self, std::current_exception());
  }
  self->painting_ = false;
  // The rows are shown: the count follows on the next turn.
  if (countPending_) self->PostCount();
  return cells;
}

const QList<QVariant>* TKeysetModel::OrderKeyOf(int row) {
  if (!Ensure(row)) return nullptr;
  return &run_[static_cast<size_t>(row - start_)].key;
}

bool TKeysetModel::TakeDeferred() {
  const bool deferred = deferred_;
  deferred_ = false;
  return deferred;
}

bool TKeysetModel::Readable() const {
  const Table* t = KeysetTable();
  return t && t->State() == dsBrowse;
}

std::vector<TKeysetModel::TRow> TKeysetModel::Read(TRowsFrom from, const QList<QVariant>& key, int limit, int* count) {
  std::vector<TRow> rows;
  Table* t = KeysetTable();
  if (!t || t->State() != dsBrowse) return rows;  // no reads while the record is edited
  ++reads_;
  t->VisitRows(
      reversed_ ? Mirrored(from) : from, key, limit, [&] { rows.push_back({t->OrderKey(), ReadCells()}); }, CellFields(),
      count);
  if (reversed_) std::reverse(rows.begin(), rows.end());
  return rows;
}

void TKeysetModel::ReadEnds() {
  if (endsRead_) return;
  const std::vector<TRow> first = Read(TRowsFrom::First, {}, 1);
  const std::vector<TRow> last = Read(TRowsFrom::Last, {}, 1);
  firstKey_ = first.empty() ? QList<QVariant>() : first.front().key;
  lastKey_ = last.empty() ? QList<QVariant>() : last.front().key;
  endsRead_ = true;
}

QList<QVariant> TKeysetModel::KeyNear(int row) {
  ReadEnds();
  if (firstKey_.isEmpty() || lastKey_.isEmpty() || count_ < 2) return firstKey_;
  // The parts the ends share, then the first part where they differ taken
  // at the row's share of the way: the leading part of an order key.
  const double f = std::clamp(static_cast<double>(row) / (count_ - 1), 0.0, 1.0);
  QList<QVariant> key;
  for (int i = 0; i < firstKey_.size() && i < lastKey_.size(); ++i) {
    if (firstKey_[i] == lastKey_[i]) {
      key << firstKey_[i];
      continue;
    }
    key << Between(f, firstKey_[i], lastKey_[i]);
    break;
  }
  return key;
}

bool TKeysetModel::Ensure(int row) {
  if (row < 0 || row >= count_) return false;
  if (!Readable()) {
    // No reads while the record is edited: a row not held is not known
    // yet (never taken for the end of the list) and is read afterwards.
    deferred_ = deferred_ || HeldCells(row) == nullptr;
    return HeldCells(row) != nullptr;
  }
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
  TakeCount();  // a row far from those held is placed by the count
  std::vector<TRow> rows;
  if (row < kWindow) {
    rows = Read(TRowsFrom::First, {}, kWindow);
    const bool end = static_cast<int>(rows.size()) < kWindow;
    NewRun(std::move(rows), 0, true, end);
  } else {
    // A row far from those held (the scroll bar's thumb): the records from
    // the key that lies that far between the first and the last, the row
    // number an estimate.
    if (row < count_ - kWindow) rows = Read(TRowsFrom::AtOrAfter, KeyNear(row), kWindow);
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
  ReadEnds();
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
  TakeCount();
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

void TKeysetModel::ForgetRows() {
  run_ = {};
  start_ = 0;
  startKnown_ = endKnown_ = false;
  endsRead_ = false;
  firstKey_.clear();
  lastKey_.clear();
}

void TKeysetModel::Clear() {
  beginResetModel();
  ForgetRows();
  count_ = 0;
  counted_ = false;
  countPending_ = false;
  endResetModel();
}

void TKeysetModel::Reorder() {
  if (!counted_ || count_ == 0) {
    Reload();
    return;
  }
  beginResetModel();
  ForgetRows();
  reads_ = 0;
  endResetModel();
  Jump(0);
}

int TKeysetModel::Reload(const QList<QVariant>& orderKey, int row) {
  Table* t = KeysetTable();
  if (orderKey.isEmpty() && t && t->Active() && t->State() == dsBrowse) {
    // From the top: the count and the first window in one read, or the
    // window alone when the count is deferred (exact all the same when the
    // window holds every record).
    int count = 0;
    std::vector<TRow> rows = Read(TRowsFrom::First, {}, kWindow, countDeferred_ ? nullptr : &count);
    const bool whole = static_cast<int>(rows.size()) < kWindow;
    if (countDeferred_) count = static_cast<int>(rows.size());
    beginResetModel();
    ForgetRows();
    reads_ = 1;
    count_ = count;
    counted_ = !countDeferred_ || whole;
    countPending_ = !counted_;
    endResetModel();
    if (rows.empty()) return -1;
    const bool end = static_cast<int>(rows.size()) < kWindow;
    NewRun(std::move(rows), 0, true, end);
    Reconcile();
    return 0;
  }
  // By key: the count with the window from the key, in one read.
  const bool byKey = !orderKey.isEmpty() && t && t->Active() && t->State() == dsBrowse;
  int count = 0;
  std::vector<TRow> rows;
  if (byKey) rows = Read(TRowsFrom::AtOrAfter, orderKey, kWindow, &count);
  beginResetModel();
  ForgetRows();
  reads_ = byKey ? 1 : 0;
  count_ = byKey ? count : (t && t->Active()) ? t->RecordCount() : 0;
  counted_ = true;
  countPending_ = false;
  endResetModel();
  if (count_ == 0) return -1;
  if (orderKey.isEmpty()) {
    Jump(0);
    return run_.empty() ? -1 : 0;
  }
  if (!byKey) rows = Read(TRowsFrom::AtOrAfter, orderKey, kWindow);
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
  if (endKnown && start_ > 0 && count_ <= kWindow) {
    // A short list is held whole: a record edited next (a line entered
    // after a post) allows no reads, and the rows before it would show blank.
    const int held = static_cast<int>(run_.size());
    ExtendBefore(start_);
    return start_ + static_cast<int>(run_.size()) - held;
  }
  Reconcile();
  return start_;
}
