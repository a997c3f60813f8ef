#pragma once
// A long list as a Qt table model over a cursor's order (index, range and
// filter): one row per record, read a window at a time by key ("rows after
// this key", "rows before this key") and never by position, so that no
// read grows with the position in the list. The model holds one run of
// consecutive rows around what is shown, at most kMaxRows of them (each
// row is the record's order key and its shown cells); reading on past
// either end of the run drops rows at the other end.
//
// The row count is the cursor's record count, read when the list is
// (re)loaded. A list may take it later (SetCountDeferred, a picker's): a
// load from the top then reads the first window alone and reports the rows
// it holds, with more to fetch (canFetchMore); the count is taken once a
// view has shown those rows (on the next turn of the event loop), or at
// once when a step needs it (fetchMore, TakeCount: the last row, the
// scroll bar's end, a jump). A row's number is its position in the list: exact when the
// run was read from the first or the last record, an estimate after a jump
// of the scroll bar or to a key (the key and the row interpolated between
// the first and last keys) or a refresh (the current row keeps its number).
// An estimate is corrected when the run reaches an end of the list: rows
// are then added or removed at that end, so every record can be reached
// and none shows twice.
//
// The grid model and the pickers are built on it; subclasses give the
// cursor and the cells of the current record.

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <deque>

#include "runtime/db/table.h"

class TKeysetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Records read per window.
  static constexpr int kWindow = 64;
  // Most rows held.
  static constexpr int kMaxRows = 8 * kWindow;

  explicit TKeysetModel(QObject* parent = nullptr);
  ~TKeysetModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // While the count is deferred: true, and fetchMore takes it.
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Takes the deferred count now, if it is still to be taken; the rows
  // beyond those held are then inserted.
  void TakeCount();
  bool CountPending() const { return countPending_; }

  // Reads the row when it is not held (with its window); null when there
  // is no such row.
  const QList<QVariant>* Cells(int row);
  const QList<QVariant>* OrderKeyOf(int row);
  // The row of the first record at or after the order key (a jump: the
  // window from it is read); -1 when the list is empty.
  int GoToKey(const QList<QVariant>& orderKey);

  // Rows held, and window reads since the list was loaded (tests and
  // benchmarks count them).
  int RowsHeld() const { return static_cast<int>(run_.size()); }
  int WindowReads() const { return reads_; }

 protected:
  // The cursor; null or closed: an empty list.
  virtual Table* KeysetTable() const = 0;
  // The cells of the cursor's current record, and the fields they read.
  virtual QList<QVariant> ReadCells() = 0;
  virtual QStringList CellFields() const = 0;
  // Rows were added (delta > 0) or removed (delta < 0) before `row`.
  virtual void RowsShifted(int row, int delta);

  // Reads the count again and the window from the record of the order key
  // (or the nearest after it; the first when empty), which keeps the row
  // number `row` as far as the list allows. Returns its row, -1 when the
  // list is empty.
  int Reload(const QList<QVariant>& orderKey = {}, int row = 0);
  // The same records in another order (the cursor's order changed): the
  // count stays when one was read, and the first window is read.
  void Reorder();
  // Empties the list (a closed cursor); what was read is freed.
  void Clear();
  // A load from the top leaves the count for later (see above).
  void SetCountDeferred(bool deferred) { countDeferred_ = deferred; }
  // The list runs from the last record to the first (a descending sort).
  void SetReversed(bool reversed) { reversed_ = reversed; }
  bool Reversed() const { return reversed_; }
  // For data(): the row's cells, read when not held; a change of the row
  // count waits until the view has painted, and a failed read leaves the
  // row blank and goes to the application's handler afterwards (Qt's
  // painting cannot take an exception).
  const QList<QVariant>* ViewCells(int row) const;
  // The held row, or null (no read).
  const QList<QVariant>* HeldCells(int row) const;
  // Whether a row was asked for while the record was edited (and is to be
  // shown again now); cleared by the call.
  bool TakeDeferred();
  // Replaces the cells of a held row.
  void SetHeldCells(int row, const QList<QVariant>& cells);
  // The held row of an order key, or -1.
  int HeldRowOf(const QList<QVariant>& orderKey) const;

 private:
  struct TRow {
    QList<QVariant> key;
    QList<QVariant> cells;
  };
  // Whether rows can be read now (none while the record is edited).
  bool Readable() const;
  // Takes the deferred count on the next turn of the event loop.
  void PostCount();
  bool deferred_ = false;  // a row was asked for while no read could be made
  std::vector<TRow> Read(TRowsFrom from, const QList<QVariant>& key, int limit, int* count = nullptr);
  // The keys of the first and the last record, read once per load.
  void ReadEnds();
  // The leading part of the order key that lies `row` rows of the way
  // between the first and the last record (interpolated).
  QList<QVariant> KeyNear(int row);
  bool Ensure(int row);
  void Jump(int row);
  void ExtendAfter(int rows);
  void ExtendBefore(int rows);
  void NewRun(std::vector<TRow> rows, int start, bool startKnown, bool endKnown);
  // Drops the rows and what was known of the ends, inside a model reset.
  void ForgetRows();
  void Trim(bool keepFront);
  int Estimate(const QList<QVariant>& key);
  // Makes the row numbers agree with what the run found at the ends of
  // the list; from data(), later (a view must not change while it paints).
  void Reconcile();
  bool NeedsReconcile() const;

  std::deque<TRow> run_;
  int start_ = 0;  // row of run_.front()
  int count_ = 0;
  bool counted_ = false;  // count_ was read since the list was emptied
  bool countDeferred_ = false;
  bool countPending_ = false;  // count_ is the rows read so far, more may follow
  bool countPosted_ = false;   // the count is to be taken on the next turn
  bool startKnown_ = false;  // no record before the run
  bool endKnown_ = false;    // no record after the run
  bool reversed_ = false;
  bool reconcilePosted_ = false;
  QList<QVariant> firstKey_, lastKey_;  // read once per load, for estimates
  bool endsRead_ = false;
  int reads_ = 0;
  bool painting_ = false;  // ViewCells sets it: structural changes wait
};
