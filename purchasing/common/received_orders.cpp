/*
 * Lists the stock receipts made against purchase orders, reading them in windows of orders. A
 * filtered cursor over the order headers, in number order, drives the whole walk. When it reaches
 * an order not yet loaded, ReadWindow loads the receipts of the orders it holds (at most kAhead),
 * their lines, the totals of the order lines they name, and the suppliers, with one keyed visit
 * per table. NextRow then turns the current order's receipts and lines from memory into
 * TReceivedRow values, and Next adds the running sums per order and for the list. Start must come
 * before Next.
 */
#include "purchasing/common/received_orders.h"

#include <QHash>
#include <QList>
#include <vector>

#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/number_text.h"
#include "runtime/db/keyed_records.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"

namespace {

// Orders whose receipts, lines and order lines are read together: a window.
constexpr int kAhead = 128;

// The names are listed in the order of TOrderField, because FieldsOf keeps that order and the
// fields are then read as c.o[ONumber] and so on. A list and its enum must change together.
const QStringList kOrderFields = {QStringLiteral("Cfhdr_doc"), QStringLiteral("Cfhdr_order_number"),
                                  QStringLiteral("Cfhdr_supplier")};
enum TOrderField { ODoc, ONumber, OSupplier };

// Indexed by TReceiptField through c.r, so this list keeps the enum's order.
const QStringList kReceiptFields = {QStringLiteral("Cfrhd_packing_slip"), QStringLiteral("Cfrhd_order_number"),
                                    QStringLiteral("Cfrhd_date"), QStringLiteral("Cfhrd_date_received"),
                                    QStringLiteral("Cfrhd_store")};
enum TReceiptField { RSlip, ROrder, RDate, RReceived, RStore };

// Indexed by TLineField through c.l, so this list keeps the enum's order.
const QStringList kLineFields = {QStringLiteral("Cfrdet_paking_slip"),  QStringLiteral("Cfrdet_order_number"),
                                 QStringLiteral("Cfrdet_line_code"),    QStringLiteral("Cfrdet_item_code"),
                                 QStringLiteral("Cfrdet_desc"),         QStringLiteral("Cfrdet_qty_order"),
                                 QStringLiteral("Cfrdet_qty_received"), QStringLiteral("Cfrdet_price"),
                                 QStringLiteral("Cfrdet_discount")};
enum TLineField { LSlip, LOrder, LLine, LItem, LDesc, LOrdered, LReceived, LPrice, LDiscount };

// Indexed by TOrderLineField through c.d, so this list keeps the enum's order.
const QStringList kOrderLineFields = {QStringLiteral("Cfdet_doc"),       QStringLiteral("Cfdet_order_number"),
                                      QStringLiteral("Cfdet_line_code"), QStringLiteral("Cfdet_item_code"),
                                      QStringLiteral("Cfdet_desc"),      QStringLiteral("Cfdet_total")};
enum TOrderLineField { DDoc, DOrder, DLine, DItem, DDesc, DTotal };

// An order line is found by order number, line code, item code and
// description, ignoring case.
QString MatchKey(const QString& order, const QString& line, const QString& item, const QString& desc) {
  // The separator keeps the parts apart. Order "12" with line "3" and order "1" with line "23"
  // give different keys, where plain joining would give "123" for both.
  const QChar sep(0x1f);
  return (order + sep + line + sep + item + sep + desc).toLower();
}

// Returns the fields in the order of `names`. The pointers point into `t`, so they are kept in
// TCursors next to the cursor they belong to.
std::vector<TField*> FieldsOf(Table& t, const QStringList& names) {
  std::vector<TField*> fields;
  for (const QString& n : names) fields.push_back(&t.FieldByName(n));
  return fields;
}

// A cursor that only reads the fields it is given, by key, in windows.
void OpenReader(Table& t, const QStringList& fields, const QString& index) {
  // Only the listed fields are fetched, so any field read later through this cursor must be in
  // `fields`.
  t.SetReadOnly(true);
  t.SetKeysetOnly(true);
  t.SetFieldsRead(fields);
  t.Open();
  t.SetIndexName(index);
}

}  // namespace

// From equal to To sends OrderCondition down its single-key path. Everything else stays at its
// default: no dates, every store, every currency (-1) and no conversion (0).
TReceivedOrderOptions OneOrderOptions(const QString& orderNumber) {
  TReceivedOrderOptions o;
  o.FromOrder = orderNumber;
  o.ToOrder = orderNumber;
  return o;
}

// Order numbers are checked first, so when both ranges are reversed the result is OrderNumber.
// From "9" to "10" holds, because CompareNumberText compares the digits as numbers.
TReceivedRange ReversedReceiptRange(const TReceivedOrderOptions& o) {
  if (!o.FromOrder.isEmpty() && !o.ToOrder.isEmpty() && CompareNumberText(o.FromOrder, o.ToOrder) > 0)
    return TReceivedRange::OrderNumber;
  // Equal dates hold. A date range is checked only when both dates are valid.
  if (o.FromDate.isValid() && o.ToDate.isValid() && o.ToDate < o.FromDate) return TReceivedRange::Date;
  return TReceivedRange::None;
}

TReceivedLineValues ReceivedLineValues(const TReceivedLineInput& in) {
  // With ConvertTarget 0 every amount passes through untouched. Otherwise each value is converted
  // on its own from the supplier's currency.
  auto conv = [&](Currency x) { return in.ConvertTarget == 0 ? x : ConvertAmount(in.ConvertTarget, in.SupplierCurrency, x); };
  auto convDouble = [&](double x) { return conv(Currency::FromDouble(x)); };
  TReceivedLineValues v;
  // The product is formed in double and only then made a Currency, so the cost received is rounded
  // once, not per unit.
  v.CostReceived = convDouble(in.Price * in.Received);
  // When no order line matched, CostOrdered stays at its default and the unit cost is the
  // discounted price as received.
  if (!in.OrderTotal) {
    v.Price = convDouble(in.Price);
    return v;
  }
  v.CostOrdered = conv(*in.OrderTotal);
  // A discount of 100 leaves no price before it: the unit cost is the price.
  const double rest = 1 - in.Discount * 0.01;
  // Takes the discount back out of the price. A price of 9 with a discount of 10 gives rest 0.9
  // and a unit cost of 10. A discount of 100 gives rest 0, and the unit cost is 9.
  v.Price = convDouble(rest == 0 ? in.Price : in.Price / rest);
  return v;
}

// ---- The selection

namespace {

// A copy of a receipt line, kept so that the line cursor can move on while the window is still
// being listed.
struct TLineRaw {
  QString Order, Line, Item, Desc;
  double Ordered = 0, Received = 0, Price = 0, Discount = 0;
};

// A receipt of the window, with the lines found for its packing slip.
struct TReceiptRaw {
  QString Slip, Order;
  QDate Date, DateReceived;
  int Store = 0;
  std::vector<TLineRaw> Lines;
};

}  // namespace

// Built anew by each Start, so a restart drops any earlier window, positions and sums state.
struct TReceivedOrderSelection::TCursors {
  explicit TCursors(Database& db)
      : orders(db, QStringLiteral("cfhdr")),
        receipts(db, QStringLiteral("cfrhd")),
        lines(db, QStringLiteral("cfrdet")),
        orderLines(db, QStringLiteral("cfdet")),
        suppliers(db, QStringLiteral("sup"), {QStringLiteral("Sup_name"), QStringLiteral("Sup_currency")}) {}
  Table orders, receipts, lines, orderLines;
  // Reads `Sup_name` and `Sup_currency` in that order, so NextRow takes the name at 0 and the
  // currency at 1.
  TKeyedRecords suppliers;
  std::vector<TField*> o, r, l, d;  // the fields read of each cursor
  // While false, NextRow calls First rather than Next, so the first read is the filtered list's
  // first window.
  bool moved = false;               // the orders' cursor has left its start
  // The receipts of a window's orders, by order number, and the totals of
  // their order lines, by MatchKey.
  QHash<QString, std::vector<TReceiptRaw>> batch;
  // Holds the first order-line total per MatchKey; later lines with the same key are ignored.
  QHash<QString, Currency> orderTotals;
  // The order being listed: its receipts, the receipt and line reached.
  std::vector<TReceiptRaw> current;
  // Indexes into `current`: the receipt being listed and its next line.
  size_t receipt = 0, line = 0;
  bool receiptShown = false;  // a receipt without lines has given its row
  QString supplier, supplierName;
  int currency = 0;
};

// Reads nothing and creates no cursors. Until Start runs, Next returns null.
TReceivedOrderSelection::TReceivedOrderSelection(Database& db, TReceivedOrderOptions options)
    : db_(db), options_(std::move(options)) {}
TReceivedOrderSelection::~TReceivedOrderSelection() = default;

// Each `?` is appended to `params` in the same order as its condition. With an empty alias the
// columns are bare; otherwise they are qualified by the alias.
QString TReceivedOrderSelection::ReceiptCondition(const QString& alias, QVariantList& params) const {
  const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QStringList c;
  // COALESCE makes a null order number count as empty, so receipts without an order are never
  // listed.
  c << QStringLiteral("COALESCE(%1cfrhd_order_number, '') <> ''").arg(a);
  if (options_.Store) {
    // A receipt with no store counts as store 0.
    c << QStringLiteral("COALESCE(%1cfrhd_store, 0) = ?").arg(a);
    params << *options_.Store;
  }
  // Both date bounds are inclusive, and each applies only when its date is valid.
  if (options_.FromDate.isValid()) {
    c << QStringLiteral("%1cfrhd_date >= ?").arg(a);
    params << options_.FromDate;
  }
  if (options_.ToDate.isValid()) {
    c << QStringLiteral("%1cfrhd_date <= ?").arg(a);
    params << options_.ToDate;
  }
  return c.join(QLatin1String(" AND "));
}

// Parameters are appended in placeholder order. The receipt subquery's parameters come last
// because its text comes last.
QString TReceivedOrderSelection::OrderCondition(const QString& alias, QVariantList& params) const {
  const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QStringList c;
  c << QStringLiteral("%1cfhdr_doc = ?").arg(a);
  params << QString::fromLatin1(kPurchaseOrderDoc);
  const QString number = a + QStringLiteral("cfhdr_order_number");
  if (!options_.FromOrder.isEmpty() && options_.FromOrder == options_.ToOrder) {
    // One order (only the same text compares equal): found by its key.
    c << number + QStringLiteral(" = ?");
    params << options_.FromOrder;
  } else {
    // The last argument is true for the From bound and false for the To bound. Each bound is added
    // only when it is given.
    if (!options_.FromOrder.isEmpty())
      c << NumberTextBoundSql(db_.Backend(), number, options_.FromOrder, true, params);
    if (!options_.ToOrder.isEmpty()) c << NumberTextBoundSql(db_.Backend(), number, options_.ToOrder, false, params);
  }
  // The supplier is on file (and of the currency asked for).
  QString supplier = QStringLiteral("EXISTS (SELECT 1 FROM sup s WHERE s.sup_code = %1cfhdr_supplier").arg(a);
  // A PrintCurrency of -1 keeps every supplier. A supplier with no currency counts as 0.
  if (options_.PrintCurrency >= 0) {
    supplier += QStringLiteral(" AND COALESCE(s.sup_currency, 0) = ?");
    params << options_.PrintCurrency;
  }
  c << supplier + QLatin1Char(')');
  // At least one receipt passes.
  c << QStringLiteral("EXISTS (SELECT 1 FROM cfrhd r WHERE r.cfrhd_order_number = %1 AND %2)")
           .arg(number, ReceiptCondition(QStringLiteral("r"), params));
  return c.join(QLatin1String(" AND "));
}

// Resets the sums and clears `order_`, so the first row starts its order's sums from 0.
void TReceivedOrderSelection::Start() {
  orderOrdered_ = orderReceived_ = totalOrdered_ = totalReceived_ = Currency();
  order_.clear();
  cursors_ = std::make_unique<TCursors>(db_);
  reversed_ = ReversedReceiptRange(options_) != TReceivedRange::None;
  // A reversed range returns with cursors built but never opened. Next checks `reversed_` before
  // it touches them.
  if (reversed_) return;
  TCursors& c = *cursors_;
  // Opened, ordered and filtered without a read: the first read is the
  // list's first window.
  OpenReader(c.orders, kOrderFields, QStringLiteral("ByNumber"));
  c.o = FieldsOf(c.orders, kOrderFields);
  QVariantList orderParams;
  c.orders.SetFilter(OrderCondition(QString(), orderParams), orderParams);
  OpenReader(c.receipts, kReceiptFields, QStringLiteral("ByOrder"));
  c.r = FieldsOf(c.receipts, kReceiptFields);
  QVariantList receiptParams;
  // The receipt cursor repeats the receipt condition because the order filter's EXISTS only
  // chooses the orders. The receipts actually visited must pass the same options.
  c.receipts.SetFilter(ReceiptCondition(QString(), receiptParams), receiptParams);
  OpenReader(c.lines, kLineFields, QStringLiteral("BySlip"));
  c.l = FieldsOf(c.lines, kLineFields);
  // Lines without an order number are skipped.
  c.lines.SetFilter(QStringLiteral("COALESCE(cfrdet_order_number, '') <> ''"));
  // Not filtered: ReadWindow visits it by (document, order number) keys only.
  OpenReader(c.orderLines, kOrderLineFields, QStringLiteral("ByOrder"));
  c.d = FieldsOf(c.orderLines, kOrderLineFields);
}

// Called when the order just reached is not in `batch`, which happens at the first order and after
// each window is used up.
void TReceivedOrderSelection::ReadWindow() {
  TCursors& c = *cursors_;
  const QVariantList numbers = c.orders.HeldValues(kOrderFields[ONumber], kAhead);
  const QVariantList suppliers = c.orders.HeldValues(kOrderFields[OSupplier], kAhead);
  c.batch.clear();
  c.orderTotals.clear();
  QList<QVariantList> orderKeys, supplierKeys;
  for (const QVariant& n : numbers) {
    orderKeys << QVariantList{n};
    // Every order of the window gets an entry, even one whose receipts turn out empty. NextRow
    // then finds the entry and does not read the window again.
    c.batch.insert(n.toString(), {});
  }
  for (const QVariant& s : suppliers) supplierKeys << QVariantList{s};
  c.suppliers.Read(supplierKeys);
  // The receipts of the window's orders, by order then slip.
  QHash<QString, TReceiptRaw*> bySlip;
  QList<QVariantList> slipKeys;
  c.receipts.VisitKeys(orderKeys, [&] {
    TReceiptRaw r;
    r.Slip = c.r[RSlip]->AsString();
    r.Order = c.r[ROrder]->AsString();
    r.Date = c.r[RDate]->AsDate();
    r.DateReceived = c.r[RReceived]->AsDate();
    r.Store = c.r[RStore]->AsInteger();
    slipKeys << QVariantList{r.Slip};
    c.batch[r.Order].push_back(std::move(r));
  });
  // The receipt pointers are taken only after every receipt has been pushed, because push_back can
  // move a vector's elements. If one packing slip is on two receipts, the last one visited keeps
  // the lines.
  for (std::vector<TReceiptRaw>& receipts : c.batch)
    for (TReceiptRaw& r : receipts) bySlip.insert(r.Slip, &r);
  // Their lines, and the order lines they name.
  QList<QVariantList> lineOrderKeys;
  QHash<QString, bool> lineOrders;
  if (!slipKeys.isEmpty())
    c.lines.VisitKeys(slipKeys, [&] {
      // Skips any line whose slip is not a receipt of this window.
      TReceiptRaw* receipt = bySlip.value(c.l[LSlip]->AsString());
      if (!receipt) return;
      TLineRaw l;
      l.Order = c.l[LOrder]->AsString();
      l.Line = c.l[LLine]->AsString();
      l.Item = c.l[LItem]->AsString();
      l.Desc = c.l[LDesc]->AsString();
      l.Ordered = c.l[LOrdered]->AsFloat();
      l.Received = c.l[LReceived]->AsFloat();
      l.Price = c.l[LPrice]->AsFloat();
      l.Discount = c.l[LDiscount]->AsFloat();
      // Adds one key per order number named by the lines, to match the (document, order) keys of
      // `cfdet`'s ByOrder index. Each line is keyed by its own order number.
      if (!lineOrders.contains(l.Order)) {
        lineOrders.insert(l.Order, true);
        lineOrderKeys << QVariantList{QString::fromLatin1(kPurchaseOrderDoc), l.Order};
      }
      receipt->Lines.push_back(std::move(l));
    });
  if (!lineOrderKeys.isEmpty())
    c.orderLines.VisitKeys(lineOrderKeys, [&] {
      const QString key = MatchKey(c.d[DOrder]->AsString(), c.d[DLine]->AsString(), c.d[DItem]->AsString(),
                                   c.d[DDesc]->AsString());
      // The first order line of the key (in line order) is the one found.
      if (!c.orderTotals.contains(key)) c.orderTotals.insert(key, c.d[DTotal]->AsCurrency());
    });
}

// Each pass of the loop does one of three things: it gives a row from `current`, steps to the next
// receipt, or moves the order cursor and loads that order. An order with no receipts left gives an
// empty `current`, so the loop moves straight on.
bool TReceivedOrderSelection::NextRow() {
  TCursors& c = *cursors_;
  for (;;) {
    if (c.receipt < c.current.size()) {
      const TReceiptRaw& r = c.current[c.receipt];
      const bool lineRow = c.line < r.Lines.size();
      // A receipt with lines gives one row per line. A receipt without lines gives one row, and
      // only once.
      if (lineRow || (r.Lines.empty() && !c.receiptShown)) {
        TReceivedRow row;
        row.OrderNumber = r.Order;
        row.PackingSlip = r.Slip;
        row.Supplier = c.supplier;
        row.SupplierName = c.supplierName;
        row.SupplierCurrency = c.currency;
        row.Date = r.Date;
        row.DateReceived = r.DateReceived;
        row.Store = r.Store;
        if (lineRow) {
          const TLineRaw& l = r.Lines[c.line++];
          row.HasLine = true;
          row.LineCode = l.Line;
          row.ItemCode = l.Item;
          row.Description = l.Desc;
          row.Discount = l.Discount;
          row.Ordered = l.Ordered;
          row.Received = l.Received;
          TReceivedLineInput in;
          in.Price = l.Price;
          in.Discount = l.Discount;
          in.Received = l.Received;
          // If no order line matches, OrderTotal stays empty, so CostOrdered is 0 and the unit
          // cost is the price.
          const auto total = c.orderTotals.constFind(MatchKey(l.Order, l.Line, l.Item, l.Desc));
          if (total != c.orderTotals.constEnd()) in.OrderTotal = *total;
          in.SupplierCurrency = c.currency;
          in.ConvertTarget = options_.ConvertTarget;
          row.Values = ReceivedLineValues(in);
        } else {
          c.receiptShown = true;
        }
        row_ = std::move(row);
        return true;
      }
      // The receipt is done; the next receipt starts at its first line and has not yet shown its
      // row.
      ++c.receipt;
      c.line = 0;
      c.receiptShown = false;
      continue;
    }
    Table& h = c.orders;
    if (!c.moved) {
      h.First();
      c.moved = true;
    } else {
      h.Next();
    }
    if (h.Eof()) return false;
    const QString number = c.o[ONumber]->AsString();
    if (!c.batch.contains(number)) ReadWindow();
    // `take` removes the order from `batch`, so memory holds only the orders of the window not yet
    // listed.
    c.current = c.batch.take(number);
    c.receipt = c.line = 0;
    c.receiptShown = false;
    c.supplier = c.o[OSupplier]->AsString();
    // A supplier not found gives an empty name and currency 0.
    const QVariantList* s = c.suppliers.Find({c.supplier});
    c.supplierName = s ? s->at(0).toString() : QString();
    c.currency = s ? s->at(1).toInt() : 0;
  }
}

// Returns null before Start or for a reversed range. Rows without a line add nothing to the sums,
// but they still carry them.
const TReceivedRow* TReceivedOrderSelection::Next() {
  if (!cursors_ || reversed_) return nullptr;
  if (!NextRow()) return nullptr;
  // The order sums restart when the order number changes. For example, lines costing 5 and 7 on
  // order A carry 5 and then 12, and the first row of order B carries only its own cost.
  if (row_.OrderNumber != order_) {
    orderOrdered_ = orderReceived_ = Currency();
    order_ = row_.OrderNumber;
  }
  if (row_.HasLine) {
    orderOrdered_ += row_.Values.CostOrdered;
    orderReceived_ += row_.Values.CostReceived;
    totalOrdered_ += row_.Values.CostOrdered;
    totalReceived_ += row_.Values.CostReceived;
  }
  row_.OrderCostOrdered = orderOrdered_;
  row_.OrderCostReceived = orderReceived_;
  row_.TotalCostOrdered = totalOrdered_;
  row_.TotalCostReceived = totalReceived_;
  return &row_;
}
