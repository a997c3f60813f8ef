#pragma once
// The end of the receivables month, without a window: every fully paid
// invoice up to a date leaves `car` (copied into `carh` when the company
// keeps history), the clients' and representatives' sales of the month go
// to 0 and the receivables period moves one step. It is the one run over
// every client, so it holds the batch locks of `cli`, `ctrl` and `slsm`
// (every writer of `car` locks its client first, so no client's rows move
// meanwhile), reads its purge plan, then writes everything in one atomic
// write: all or nothing.
//
// The purge, per client, over its rows dated on or before the date (every
// row when the date is null; a row without a date counts as before it),
// grouped by invoice in the client's invoice order: an invoice whose rows
// sum to less than 0.01 in absolute value goes, except the client's last
// invoice, which goes only when its sum is exactly 0. Rows dated after the
// date are neither counted nor removed.

#include <QDate>
#include <functional>

#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"

struct TMonthCloseResult {
  int PurgedInvoices = 0;
  int PurgedRows = 0;
  bool History = false;  // the purged rows were copied into carh
  int PeriodBefore = 0;
  int PeriodAfter = 0;
  qint64 WriteMs = 0;  // how long the atomic write was open
};

class Table;

// The receivables period before and after a run, from the control record
// `ctrl` (on its row): one step forward, staying at the last period.
struct TMonthClosePeriods {
  int Before = 0;
  int After = 0;
};
TMonthClosePeriods MonthClosePeriods(Table& ctrl);

class TMonthClose {
 public:
  // The steps of a run, for a progress bar: locks taken, plan read, history
  // copied, rows purged, sales and period written, committed.
  static constexpr int kSteps = 5;
  using TProgress = std::function<void(int step)>;

  explicit TMonthClose(Database& db) : db_(db) {}

  // Runs the procedure; waits through `wait` while another station holds a
  // client, the control record or a representative (Cancel abandons with
  // EAbandon, nothing changed). Any failure leaves the database as it was.
  TMonthCloseResult Run(const QDate& endOfMonth, TRetryWait& wait, const TProgress& progress = {});

  // Tests: called once the batch locks are held, before the plan is read;
  // and inside the write after each of its steps (1: history copied, 2: rows
  // purged, 3: sales and period written).
  void SetLockedHook(std::function<void()> hook) { lockedHook_ = std::move(hook); }
  void SetWriteHook(std::function<void(int step)> hook) { writeHook_ = std::move(hook); }

 private:
  Database& db_;
  std::function<void()> lockedHook_;
  std::function<void(int)> writeHook_;
};
