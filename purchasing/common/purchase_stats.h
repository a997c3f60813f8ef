#pragma once
// The purchase statistics of receipts: each posted receipt line adds its
// value and quantity to the month of the receipt in four tables, by
// supplier (`sastats`), by product (`sastatp`), by supplier and product
// (`sastatsp`) and by store and product (`sastatmp`).

#include <QDate>
#include <QString>

#include "runtime/db/database.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"

enum class TPurchaseStatsTable { Sastats, Sastatp, Sastatsp, Sastatmp };

// Position of `Cost`m (month 1 to 12) in the table; `Qty`m is 12 further.
int PurchaseStatsCostPosition(TPurchaseStatsTable table, int month);

// One receipt line as the statistics see it. Amounts are in the supplier's
// currency (`Sup_currency`), converted to home currency (ConvertAmount with
// the session's exchange rates) for the product tables.
struct TReceiptStatsLine {
  QString Supplier;
  int SupplierCurrency = 0;
  int Store = 0;
  QString LineCode;  // empty or "N" (either case): a non-stock line
  QString ItemCode;
  QDate Date;            // the receipt's date: its calendar month is the column
  double Qty = 0;        // received quantity
  Currency LineTotal;    // the line's value
  Currency Price;        // the unit price
  Currency ReceiptTotal; // the receipt's running total
  QString OrderNumber;   // empty for a receipt without an order
};

// The product key the statistics count a line under: "ns " / "non-stock"
// for a non-stock line, else its own.
QString StatsLineCode(const TReceiptStatsLine& line);
QString StatsItemCode(const TReceiptStatsLine& line);

// The four tables, open on one database, for the receipt posting's
// TLockedWrite: Lock in its prepare step (the rows that exist are locked
// before the write opens), Post in its write step.
class TPurchaseStats {
 public:
  explicit TPurchaseStats(Database& db);

  void Lock(TLockedWrite& write, const TReceiptStatsLine& line);

  // Adds the line, in the order `sastatsp`, `sastats`, `sastatp`,
  // `sastatmp`: each row is found by its key, or inserted (every number 0;
  // in `sastatmp` only the fields written here, the months left empty);
  // `Cost`m += the value and `Qty`m += the quantity (the supplier tables
  // take the line total, the product tables its conversion); `Date` := the
  // receipt date; `PO` := the order number as an integer when there is
  // one; `Cost` := the unit price (converted in the product tables);
  // `Total` := the receipt total (likewise). A row that another station
  // inserts at the same moment is found and added to. An order number that
  // is not a number, a date that is not valid, raise an Exception before
  // anything is written.
  void Post(TLockedWrite& write, const TReceiptStatsLine& line);

 private:
  Table& Of(TPurchaseStatsTable t);
  QVariantList Key(TPurchaseStatsTable t, const TReceiptStatsLine& line) const;
  void PostTo(TLockedWrite& write, TPurchaseStatsTable t, const TReceiptStatsLine& line, int po);

  Table sastats_, sastatp_, sastatsp_, sastatmp_;
};
