#pragma once
// Posting a stock receipt without a window: the header, its lines, their
// effects on stock and cost layers, the order's progress, the quantities
// still expected, the purchase statistics, the stock history and the
// standard cost, the job-cost row of a project and, through the serial
// hook, the serial numbers, all in one atomic write. The records it changes
// are locked before the write opens (TLockedWrite); a record held by
// another station is waited for outside the write, and a failure writes
// nothing.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "runtime/db/database.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"

// One work line of the receipt (positions 2 to 13 of `cfrdet`) and the
// order line it was loaded from.
struct TReceiptLine {
  QString OrderNumber;  // empty for a line typed by the user
  QString LineCode, ItemCode, Desc, Bin;
  double QtyOrder = 0;  // still to receive when loaded
  double Qty = 0;       // received
  double Price = 0;     // unit cost in the supplier's currency
  double Discount = 0;
  Currency Total;
  bool FromOrder = false;
  int OrderLine = 0;  // the order line's `Cfdet_line` (0: none)
  int Cylinders = 0;  // cylinders received with a volume product
};

// The receipt as Accept hands it over: the header's fields in the order of
// `cfrhd` and the work lines in their order.
struct TReceiptDocument {
  QList<QVariant> Header;
  QList<TReceiptLine> Lines;
  int JobCostPeriod = 0;  // the period last accepted in the project dialog, 0 when none

  QVariant Field(const char* name) const;
  QString Slip() const;
  QString OrderNumber() const;
  QString Supplier() const;
  QDate Date() const;
  int Store() const;
  QString Project() const;
  Currency Total() const;
};

// Line total of a receipt line: price x quantity x the pricing-unit factor
// (`Ivprod_price_unit`, 1 when it is 0 or there is no product), to 1/10000.
Currency ReceiptLineTotal(double qty, double price, double priceUnit);

// Refused inside the posting, nothing written: `Line` is the module's
// message line (0: the packing slip is on file already).
class EReceiptRefused : public Exception {
 public:
  explicit EReceiptRefused(int line);
  ~EReceiptRefused() override;
  int Check;
};

// The serial numbers of received units. Accept runs Check before the
// posting (a dialog may ask the numbers); the posting runs Lock in its
// prepare step and Save inside its write for each line of a serialised
// product received with Q > 0.
class TReceiptSerialHook {
 public:
  virtual ~TReceiptSerialHook();
  // True when every serialised line has its numbers; false: cancelled,
  // nothing is posted.
  virtual bool Check() = 0;
  virtual void Lock(TLockedWrite& write, const TReceiptDocument& receipt);
  virtual void Save(TLockedWrite& write, const TReceiptDocument& receipt, const TReceiptLine& line) = 0;
};

class TReceiptPoster {
 public:
  // The company's tables on `db` (a session of the poster's own: nothing
  // else writes on it meanwhile).
  explicit TReceiptPoster(Database& db);
  ~TReceiptPoster();
  TReceiptPoster(const TReceiptPoster&) = delete;
  TReceiptPoster& operator=(const TReceiptPoster&) = delete;

  // The job-cost row's type description (the module's message line 13) and
  // the language of the history's type ("Reception", 2: "Réception").
  QString JobCostTypeText;
  int Language = 1;
  TReceiptSerialHook* Serials = nullptr;
  // Tests: runs inside the write after each line posted (its index).
  std::function<void(int line)> AfterLinePosted;

  // Posts the receipt whole (EReceiptRefused with line 0 when its packing
  // slip is on file, nothing written). The exchange rates are the
  // session's. Waits through `wait` while a record it needs is held.
  void Post(const TReceiptDocument& receipt, TRetryWait& wait);

  int Restarts() const { return restarts_; }

 private:
  struct TTables;
  std::unique_ptr<TTables> t_;
  int restarts_ = 0;
};
