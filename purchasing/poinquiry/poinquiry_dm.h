#pragma once
// The purchase order inquiry's data: the order list (`cfhdr`, the highest
// order number first, narrowed by the inquiry search), the lines of the
// current order (`cfdet`), the supplier of the current order (`sup`) and
// the currency signs of the control record (`ctrl`). Read only; no widgets.
//
// The list is a cursor read a window at a time as the grid scrolls, never
// loaded whole. What the pages show beside the tables' fields are values
// computed for the current record (TCalculatedField): the supplier's name,
// address, contact and telephone on the orders; on the lines the
// anticipated date, quantities and costs, blank for a comment line.
// Amounts show with the currency sign chosen for the page (ShowPage).

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "runtime/forms/module_data.h"

class Query;
#include "runtime/settings/currency.h"

// The supplier of an order, as the pages show it; every value empty and no
// currency when the supplier is not on file.
struct TOrderSupplier {
  bool Found = false;
  QString Name, Addr1, Addr2, City, Province, Country, Contact, Tel, Email;
  int CurrencyNo = -1;  // Sup_currency (0 home, 1..4), -1 when not on file
};

// What a line of an order shows beside its own fields. A comment line (no
// line code, nothing ordered or received) shows only its description.
struct TOrderLineView {
  bool Comment = false;
  QDate Date;              // anticipated delivery
  Currency TotalCost;      // Cfdet_total
  double Ordered = 0;      // Cfdet_qty_order
  double Received = 0;     // Cfdet_qty_received
  double Cost = 0;         // Cfdet_price
  Currency ReceivedValue;  // price x received, rounded to 1/10000
};

TOrderLineView OrderLineView(const QString& lineCode, double ordered, double received, double price, Currency total,
                             const QDate& anticipated);

// The pages of the inquiry.
enum class TPoinquiryPage { Orders = 0, Information = 1, Detail = 2 };

class Tpoinquiry_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tpoinquiry_dm(QObject* owner);
  ~Tpoinquiry_dm() override;

  // The fields the search's field list names, by position: the document
  // kind (the empty item), then "Order number" .. "Comments".
  static const QStringList& SearchFields();

  TDataSource* Orders = nullptr;  // cfhdr
  TDataSource* Lines = nullptr;   // cfdet of the current order
  Table* Cfhdr = nullptr;
  Table* Cfdet = nullptr;
  Table* Sup = nullptr;
  Table* Ctrl = nullptr;

  // Once the tables are open: every order, the highest number first; the
  // lines of the first; the company's currency signs; amounts without a
  // sign (the list's). Grids shown on the sources after it take the first
  // window and lines it read.
  void Setup();

  struct TSearchOutcome {
    bool InvalidDate = false;  // the value was no date: 30 December 1899 was searched for
    bool Opened = true;        // false: not a valid statement; the list is empty
  };
  // The orders where the field at `column` of the search list compares
  // with `op` (position in "=", ">", "<", "<>", "CONTAINING") to `value`;
  // a blank value lists every order. Always the highest number first.
  TSearchOutcome Search(int column, int op, const QString& value);

  // The supplier of the current order.
  TOrderSupplier CurrentSupplier();
  // The line view of the current line.
  TOrderLineView CurrentLine() const;
  // Amounts without a sign on the list, with the current order's
  // supplier's sign on its pages; the pages' data read again.
  void ShowPage(TPoinquiryPage page);

 protected:
  void CreateTables() override;

 private:
  void AddCalculatedFields();
  void OrderNewestFirst();
  // The lines follow the current order (none while the list is empty).
  void FollowOrder();
  TOrderSupplier SupplierOf(const QString& code);
  // The name of the current order's supplier (the list's column), empty
  // when the supplier is not on file.
  QString CurrentSupplierName();
  void ReadNamesFrom(const QString& code);
  void ForgetSuppliers();

  // Suppliers read since the list was last read (a window of the grid
  // often shows one supplier on several orders).
  QHash<QString, TOrderSupplier> suppliers_;
  QHash<QString, QString> names_;  // the same for the list's column: names only
  std::unique_ptr<Query> namesQuery_;
  QString linesOf_;  // the order whose lines are in range
  bool linesSet_ = false;
  // The view of the line last asked for (CurrentLine), by its number.
  mutable TOrderLineView line_;
  mutable qint64 lineId_ = 0;
  mutable bool lineKnown_ = false;
  // The positions of the line's fields CurrentLine reads (empty: not found yet).
  mutable std::vector<int> lineFields_;
};
