#pragma once
// The list of orders to receive without windows: the options of the form,
// the range check, the selection of the order lines still expected from
// suppliers in one of three arrangements (by product, by supplier, by
// purchase order) with their group breaks and sums, and the module's data
// module (the control record and the stores).

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/keyed_records.h"
#include "runtime/db/table.h"
#include "runtime/forms/module_data.h"
#include "runtime/settings/currency.h"

enum class TOpenOrderArrangement { ByProduct = 0, BySupplier = 1, ByOrder = 2 };

// What the user asks for. A range bound applies only when it is not empty.
struct TOpenOrderOptions {
  TOpenOrderArrangement Arrangement = TOpenOrderArrangement::ByProduct;
  QString FromSupplier, ToSupplier;
  QString FromLine, ToLine;
  QString FromItem, ToItem;
  QString FromOrder, ToOrder;
  std::optional<int> Store;  // the orders of that store only
  int PrintCurrency = -1;    // the suppliers' currency kept (`Sup_currency`); -1: all
  int ConvertTarget = 0;     // ConvertAmount's target: the currency number + 1; 0: no conversion
  QString NonStockText = QStringLiteral("Non-Stock");  // the description of a non-stock line by product
};

// The ranges in the order they are checked.
enum class TOpenOrderRange { None, Supplier, LineCode, ItemCode, OrderNumber };

// The first range whose From comes after its To: supplier, line and item
// codes in byte order, order numbers as CompareNumberText orders them (as
// numbers when both are digits); an empty To comes before any non-empty
// From. None when every range holds.
TOpenOrderRange ReversedRange(const TOpenOrderOptions& options);

// The five sums of a group or of the whole list, in 1/10000. A sum that
// could not be evaluated (out of range) has no value.
enum TOpenOrderSum { kSumReceived, kSumOrdered, kSumTotal, kSumTotalReceived, kSumToReceive, kSumCount };
struct TOpenOrderSums {
  std::array<Currency, kSumCount> Sums{};
  std::array<bool, kSumCount> Valid{true, true, true, true, true};
  // The sum as a Currency, or an invalid QVariant when it has no value.
  QVariant Value(int sum) const;
  bool AllValid() const;
};

// One printed line.
struct TOpenOrderLine {
  QString OrderNumber;
  QString Supplier, SupplierName;  // of the order; the name empty when not on file
  QDate Date;                      // of the order
  int Store = 0;                   // of the order
  QString LineCode, ItemCode;      // as printed ("n" / "ns" for a non-stock line)
  QString Description;             // by product and by purchase order
  QDate Anticipated;
  double Ordered = 0, Received = 0, ToReceive = 0;
  std::optional<Currency> Price, Total;  // converted when asked; none when converting without a supplier
  Currency TotalReceived;                // price x received, never converted
  // By purchase order, a line of quantity 0 or less prints as text: no
  // date, quantities, cost or totals, and it adds nothing to the sums.
  bool Figures = true;
  QString Group;          // the group: the product printed, the supplier or the order
  bool NewGroup = false;  // the first line of its group
  bool NewOrder = false;  // the first line of its order
  TOpenOrderSums GroupSums;  // of its group, through this line
  TOpenOrderSums Totals;     // of the list, through this line
};

// The selection. Start reads nothing yet; Next gives the lines in the
// arrangement's order, read through cursors in windows of that order, with
// the order, supplier and product values of a window's lines read
// together; memory holds a window's values, never the whole list.
//  - by product: the lines (`cfdet` on "product") whose order passes the
//    order's tests, grouped by the product printed;
//  - by supplier: the orders (`cfhdr` on "BySupplier") that are not fully
//    received, each with its remaining lines, grouped by supplier;
//  - by purchase order: the same orders in the text order of their numbers
//    ("10" before "9"), grouped by order.
class TOpenOrderSelection {
 public:
  TOpenOrderSelection(Database& db, TOpenOrderOptions options);
  ~TOpenOrderSelection();
  TOpenOrderSelection(const TOpenOrderSelection&) = delete;
  TOpenOrderSelection& operator=(const TOpenOrderSelection&) = delete;

  const TOpenOrderOptions& Options() const { return options_; }

  // (Re)starts before the first line; the sums are 0.
  void Start();
  // The next line; null after the last one.
  const TOpenOrderLine* Next();
  // The sums of the lines given so far.
  const TOpenOrderSums& Totals() const { return totals_; }

  // The bound SQL conditions of the selection (for the benchmark's and the
  // tests' comparisons): on `cfdet`, and on `cfhdr` as `alias`.
  QString LineCondition(QVariantList& params) const;
  QString OrderCondition(const QString& alias, QVariantList& params) const;

 private:
  struct TRaw;
  static void ReadLine(const std::vector<TField*>& lineFields, TRaw& raw);
  struct TCursors;
  bool NextRaw(TRaw& raw);
  bool NextProductLine(TRaw& raw);
  bool NextOrderLine(TRaw& raw);
  void ReadOrderLines();
  void Complete(const TRaw& raw);

  Database& db_;
  TOpenOrderOptions options_;
  std::unique_ptr<TCursors> cursors_;
  TOpenOrderLine line_;
  TOpenOrderSums totals_;
  QString group_, order_;
  bool started_ = false;
  bool reversed_ = false;
};

class Topenpolist_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Topenpolist_dm(QObject* owner);
  ~Topenpolist_dm() override;

  Table* Table1 = nullptr;  // `ctrl`
  Table* Table2 = nullptr;  // `ivmag`

 protected:
  void CreateTables() override;
};
