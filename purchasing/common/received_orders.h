#pragma once
// The list of orders received without windows: the stock receipts made
// against purchase orders (`cfrhd` joined to the order's header `cfhdr`
// and its supplier `sup`), each with its lines (`cfrdet`) and, per line,
// the quantities and costs ordered and received, with the sums per order
// and of the list. The list of orders received prints it for a selection;
// the supplier inquiry prints it for one order.

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

#include "runtime/db/database.h"
#include "runtime/settings/currency.h"

// What the user asks for. A bound applies only when it is given.
struct TReceivedOrderOptions {
  QString FromOrder, ToOrder;  // order numbers (digits only compare as numbers)
  QDate FromDate, ToDate;      // of `Cfrhd_date`, both inclusive; null: no bound
  std::optional<int> Store;    // the receipts of that store only
  int PrintCurrency = -1;      // the suppliers' currency kept (`Sup_currency`); -1: all
  int ConvertTarget = 0;       // ConvertAmount's target: the currency number + 1; 0: no conversion
};

// The options of the one-order list: that order's receipts of every date
// and store, in their own currencies.
TReceivedOrderOptions OneOrderOptions(const QString& orderNumber);

// The first range whose From comes after its To: order numbers as
// CompareNumberText orders them (an empty bound never reverses), then the
// dates (both given). None when both hold.
enum class TReceivedRange { None, OrderNumber, Date };
TReceivedRange ReversedReceiptRange(const TReceivedOrderOptions& options);

// One received line's values, as the list shows them: `OrderTotal` is the
// order line's `Cfdet_total` (none: the line is not on the order),
// converted from `SupplierCurrency` to `ConvertTarget` (0: not converted)
// on each value rounded to 1/10000.
struct TReceivedLineInput {
  double Price = 0, Discount = 0, Received = 0;
  std::optional<Currency> OrderTotal;
  int SupplierCurrency = 0;
  int ConvertTarget = 0;
};
struct TReceivedLineValues {
  Currency CostOrdered;   // the order line's total; 0 without one
  Currency CostReceived;  // price x quantity received
  Currency Price;         // the unit cost before the discount: the price
                          // without order line or with a discount of 100
};
TReceivedLineValues ReceivedLineValues(const TReceivedLineInput& in);

// One row of the list: a received line, or a receipt without a line to
// print (`HasLine` false), so that every receipt shows.
struct TReceivedRow {
  // The receipt.
  QString OrderNumber, PackingSlip;
  QString Supplier, SupplierName;  // the order's supplier
  int SupplierCurrency = 0;
  QDate Date;          // `Cfrhd_date`
  QDate DateReceived;  // `Cfhrd_date_received`
  int Store = 0;
  // The line.
  bool HasLine = false;
  QString LineCode, ItemCode, Description;
  double Discount = 0, Ordered = 0, Received = 0;
  TReceivedLineValues Values;
  // The sums through this row: of its order and of the list.
  Currency OrderCostOrdered, OrderCostReceived;
  Currency TotalCostOrdered, TotalCostReceived;
};

// The selection. Start reads nothing yet; Next gives the rows in order
// number order (digits as numbers: "9" before "10"), then packing slip,
// then line. The orders are read through a cursor on their number order in
// windows; the receipts, their lines, the order lines and the suppliers of
// a window are read together, a statement per table, never one per line;
// memory holds a window, never the whole list. A receipt is listed when it
// has an order number, its order (`cfhdr`, a purchase order) is on file
// with a supplier on file, and it passes the options.
class TReceivedOrderSelection {
 public:
  TReceivedOrderSelection(Database& db, TReceivedOrderOptions options);
  ~TReceivedOrderSelection();
  TReceivedOrderSelection(const TReceivedOrderSelection&) = delete;
  TReceivedOrderSelection& operator=(const TReceivedOrderSelection&) = delete;

  const TReceivedOrderOptions& Options() const { return options_; }

  // (Re)starts before the first row; the sums are 0. A reversed range
  // lists nothing.
  void Start();
  // The next row; null after the last one.
  const TReceivedRow* Next();

  // The bound SQL conditions of the selection (for the benchmark's and the
  // tests' comparisons): on `cfhdr` as `alias` (the orders listed), and on
  // `cfrhd` as `alias` (the receipts listed of those orders).
  QString OrderCondition(const QString& alias, QVariantList& params) const;
  QString ReceiptCondition(const QString& alias, QVariantList& params) const;

 private:
  struct TCursors;
  bool NextRow();
  void ReadWindow();

  Database& db_;
  TReceivedOrderOptions options_;
  std::unique_ptr<TCursors> cursors_;
  TReceivedRow row_;
  Currency orderOrdered_, orderReceived_, totalOrdered_, totalReceived_;
  QString order_;
  bool reversed_ = false;
};
