/*
 * Selects the purchase order lines still expected from suppliers and turns each into a printed
 * line with its group breaks and running sums. Start builds read-only keyset cursors filtered by
 * LineCondition and OrderCondition. By product, one cursor walks the lines and tests each line's
 * order in the filter. Otherwise the order cursor drives, and the lines of a window of up to
 * kAhead orders are read together into a batch. Next takes a raw line through NextRaw, and
 * Complete adds the supplier, product, currency, group and sum values; a reversed range makes Next
 * give nothing.
 */
#include "purchasing/openpolist/openpolist_dm.h"

#include <QByteArray>
#include <QSet>

#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/number_text.h"
#include "runtime/settings/exception.h"

namespace {

// Lines (by product) or orders whose values are read together: a window.
constexpr int kAhead = 256;

// From after To for codes: byte order, an empty To before any non-empty From.
bool CodesReversed(const QString& from, const QString& to) { return !from.isEmpty() && to.toUtf8() < from.toUtf8(); }

// Order numbers are compared by CompareNumberText rather than by bytes; an empty From never counts
// as reversed.
bool NumbersReversed(const QString& from, const QString& to) {
  return !from.isEmpty() && CompareNumberText(from, to) > 0;
}

// The order must match TLineField: Start fills the cursor's field pointers in this order, and
// ReadLine and HeldValues index them by that enum.
const QStringList kLineFields = {
    QStringLiteral("Cfdet_doc"),          QStringLiteral("Cfdet_order_number"), QStringLiteral("Cfdet_line_code"),
    QStringLiteral("Cfdet_item_code"),    QStringLiteral("Cfdet_desc"),         QStringLiteral("Cfdet_qty_order"),
    QStringLiteral("Cfdet_qty_received"), QStringLiteral("Cfdet_price"),        QStringLiteral("Cfdet_total"),
    QStringLiteral("Cfdet_ant_del_date")};
enum TLineField { LDoc, LOrder, LLine, LItem, LDesc, LOrdered, LReceived, LPrice, LTotal, LAnticipated };

// What an order gives its lines, kept by (`Cfhdr_doc`, `Cfhdr_order_number`).
const QStringList kOrderValues = {QStringLiteral("Cfhdr_supplier"), QStringLiteral("Cfhdr_date"),
                                  QStringLiteral("Cfhdr_store")};
// NextOrderLine reads the fields by position (0 doc, 1 number, 2 supplier, 3 date, 4 store), and
// so does ReadOrderLines for the first three; kOrderValues likewise gives supplier, date and store
// at positions 0 to 2 of a found record.
const QStringList kOrderFields = {QStringLiteral("Cfhdr_doc"), QStringLiteral("Cfhdr_order_number"),
                                  QStringLiteral("Cfhdr_supplier"), QStringLiteral("Cfhdr_date"),
                                  QStringLiteral("Cfhdr_store")};

// The texts of a range's bounds as bound conditions.
void CodeRange(const QString& column, const QString& from, const QString& to, QStringList& conditions,
               QVariantList& params) {
  // A bound is added only when it is not empty, so with both empty the column is not tested; e.g.
  // From "A" and To "" give only "col >= ?" with the parameter "A".
  if (!from.isEmpty()) {
    conditions << column + QStringLiteral(" >= ?");
    params << from;
  }
  if (!to.isEmpty()) {
    conditions << column + QStringLiteral(" <= ?");
    params << to;
  }
}

// "1 = 1" keeps an empty list a valid condition, both as a filter and inside the "%1 AND EXISTS"
// text of the by-product filter.
QString Joined(const QStringList& conditions) {
  return conditions.isEmpty() ? QStringLiteral("1 = 1") : conditions.join(QLatin1String(" AND "));
}

// The value is computed inside the try, so an Exception from computing or adding marks the sum
// invalid; once invalid, it is never evaluated or added to again.
void AddTo(TOpenOrderSums& s, int k, const std::function<Currency()>& value) {
  if (!s.Valid[k]) return;
  try {
    s.Sums[k] += value();
  } catch (const Exception&) {
    s.Valid[k] = false;
  }
}

// A line without Total (converting without a supplier) adds nothing to kSumTotal and leaves it
// valid.
void AddLine(TOpenOrderSums& s, const TOpenOrderLine& l) {
  AddTo(s, kSumReceived, [&] { return Currency::FromDouble(l.Received); });
  AddTo(s, kSumOrdered, [&] { return Currency::FromDouble(l.Ordered); });
  if (l.Total) AddTo(s, kSumTotal, [&] { return *l.Total; });
  AddTo(s, kSumTotalReceived, [&] { return l.TotalReceived; });
  AddTo(s, kSumToReceive, [&] { return Currency::FromDouble(l.ToReceive); });
}

}  // namespace

// The first reversed range is returned, in the order supplier, line, item, order number.
TOpenOrderRange ReversedRange(const TOpenOrderOptions& o) {
  if (CodesReversed(o.FromSupplier, o.ToSupplier)) return TOpenOrderRange::Supplier;
  if (CodesReversed(o.FromLine, o.ToLine)) return TOpenOrderRange::LineCode;
  if (CodesReversed(o.FromItem, o.ToItem)) return TOpenOrderRange::ItemCode;
  if (NumbersReversed(o.FromOrder, o.ToOrder)) return TOpenOrderRange::OrderNumber;
  return TOpenOrderRange::None;
}

// An index outside 0..kSumCount-1 also gives an empty QVariant.
QVariant TOpenOrderSums::Value(int sum) const {
  if (sum < 0 || sum >= kSumCount || !Valid[sum]) return {};
  return QVariant::fromValue(Sums[sum]);
}

bool TOpenOrderSums::AllValid() const {
  for (bool v : Valid)
    if (!v) return false;
  return true;
}

// ---- The selection

struct TOpenOrderSelection::TRaw {
  // Doc and Order together key the line's order; Supplier, Date and Store come from that order,
  // not from the line.
  QString Doc, Order, Line, Item, Desc;
  double Ordered = 0, Received = 0, Price = 0;
  Currency Total;
  QDate Anticipated;
  QString Supplier;  // of the order
  QDate Date;
  int Store = 0;
};

struct TOpenOrderSelection::TCursors {
  // Each Start builds a new TCursors, so every run begins with empty caches, an empty batch and
  // moved false.
  explicit TCursors(Database& db)
      : lines(db, QStringLiteral("cfdet")),
        orders(db, QStringLiteral("cfhdr")),
        orderValues(db, QStringLiteral("cfhdr"), kOrderValues),
        suppliers(db, QStringLiteral("sup"), {QStringLiteral("Sup_name"), QStringLiteral("Sup_currency")}),
        products(db, QStringLiteral("ivprod"), {QStringLiteral("Ivprod_desc_1")}) {}
  Table lines, orders;
  TKeyedRecords orderValues, suppliers, products;
  // Start fills these after opening, in field-list order.
  std::vector<TField*> l, o;  // the fields of kLineFields, kOrderFields
  // Decides between First (first call) and Next on the driving cursor.
  bool moved = false;         // the main cursor has left its start
  // By supplier and by order: the remaining lines of a window of orders.
  QHash<QString, std::vector<TRaw>> batch;
  // The lines of the order under the cursor; next is the index of the one to give, and the order
  // is left once it reaches the size.
  std::vector<TRaw> current;
  size_t next = 0;
};

// The line's values from the line cursor's fields (kLineFields).
void TOpenOrderSelection::ReadLine(const std::vector<TField*>& l, TRaw& raw) {
  raw.Doc = l[LDoc]->AsString();
  raw.Order = l[LOrder]->AsString();
  raw.Line = l[LLine]->AsString();
  raw.Item = l[LItem]->AsString();
  raw.Desc = l[LDesc]->AsString();
  raw.Ordered = l[LOrdered]->AsFloat();
  raw.Received = l[LReceived]->AsFloat();
  raw.Price = l[LPrice]->AsFloat();
  raw.Total = l[LTotal]->AsCurrency();
  raw.Anticipated = l[LAnticipated]->AsDate();
}

// Nothing is opened here; Next returns null until Start has created the cursors.
TOpenOrderSelection::TOpenOrderSelection(Database& db, TOpenOrderOptions options)
    : db_(db), options_(std::move(options)) {}
TOpenOrderSelection::~TOpenOrderSelection() = default;

// By product: not fully received and not a blank line (no line code, nothing ordered). By
// supplier: not fully received, something ordered and, with a From bound, a code. By order: every
// line except a fully received one with a nonzero quantity, e.g. ordered 5 received 5 is dropped,
// ordered 0 received 0 is kept as a text line.
QString TOpenOrderSelection::LineCondition(QVariantList& params) const {
  QStringList c;
  // COALESCE counts a null quantity as 0.
  const QString ordered = QStringLiteral("COALESCE(cfdet_qty_order, 0)");
  const QString received = QStringLiteral("COALESCE(cfdet_qty_received, 0)");
  const QString blank = QStringLiteral("(cfdet_line_code = '' AND %1 = 0)").arg(ordered);
  switch (options_.Arrangement) {
    case TOpenOrderArrangement::ByProduct:
      c << QStringLiteral("%1 < %2").arg(received, ordered) << QStringLiteral("NOT ") + blank;
      break;
    case TOpenOrderArrangement::BySupplier:
      c << QStringLiteral("%1 < %2").arg(received, ordered) << QStringLiteral("%1 <> 0").arg(ordered);
      if (!options_.FromLine.isEmpty()) c << QStringLiteral("cfdet_line_code <> ''");
      if (!options_.FromItem.isEmpty()) c << QStringLiteral("cfdet_item_code <> ''");
      break;
    case TOpenOrderArrangement::ByOrder:
      c << QStringLiteral("NOT (%1 >= %2 AND %2 <> 0)").arg(received, ordered);
      break;
  }
  CodeRange(QStringLiteral("cfdet_line_code"), options_.FromLine, options_.ToLine, c, params);
  CodeRange(QStringLiteral("cfdet_item_code"), options_.FromItem, options_.ToItem, c, params);
  return Joined(c);
}

// With an alias every column is prefixed with it; by product the order's totals are not tested, so
// only the line tests decide whether it is still expected.
QString TOpenOrderSelection::OrderCondition(const QString& alias, QVariantList& params) const {
  const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QStringList c;
  if (options_.Arrangement != TOpenOrderArrangement::ByProduct)
    c << QStringLiteral("COALESCE(%1cfhdr_total_received, 0) < COALESCE(%1cfhdr_total, 0)").arg(a);
  // Orders whose supplier's currency differs from PrintCurrency are left out.
  if (options_.PrintCurrency >= 0) {
    // A supplier that is not on file passes.
    c << QStringLiteral("NOT EXISTS (SELECT 1 FROM sup s WHERE s.sup_code = %1cfhdr_supplier"
                        " AND COALESCE(s.sup_currency, 0) <> ?)")
             .arg(a);
    params << options_.PrintCurrency;
  }
  CodeRange(a + QStringLiteral("cfhdr_supplier"), options_.FromSupplier, options_.ToSupplier, c, params);
  const QString number = a + QStringLiteral("cfhdr_order_number");
  // Order-number bounds are built by NumberTextBoundSql for the backend, true for From and false
  // for To.
  if (!options_.FromOrder.isEmpty()) c << NumberTextBoundSql(db_.Backend(), number, options_.FromOrder, true, params);
  if (!options_.ToOrder.isEmpty()) c << NumberTextBoundSql(db_.Backend(), number, options_.ToOrder, false, params);
  // The form sets -1 for a store text that is not a number, so no order matches.
  if (options_.Store) {
    c << QStringLiteral("COALESCE(%1cfhdr_store, 0) = ?").arg(a);
    params << *options_.Store;
  }
  return Joined(c);
}

void TOpenOrderSelection::Start() {
  // Sums and group breaks are reset before anything is read, so a restart gives the list again
  // from 0.
  totals_ = {};
  group_.clear();
  order_.clear();
  started_ = false;
  cursors_ = std::make_unique<TCursors>(db_);
  // With a reversed range the cursors are created but left closed; Next returns null.
  reversed_ = ReversedRange(options_) != TOpenOrderRange::None;
  if (reversed_) return;
  TCursors& c = *cursors_;
  // Opened, ordered and filtered without a read: the first read is the
  // list's first window.
  c.lines.SetReadOnly(true);
  // Only the listed fields are read, through a keyset, so opening does not fetch the rows.
  c.lines.SetKeysetOnly(true);
  c.lines.SetFieldsRead(kLineFields);
  c.lines.Open();
  for (const QString& f : kLineFields) c.l.push_back(&c.lines.FieldByName(f));
  QVariantList lineParams;
  const QString lines = LineCondition(lineParams);
  if (options_.Arrangement == TOpenOrderArrangement::ByProduct) {
    // One cursor on the lines in product order, each with its order's tests.
    QVariantList orderParams;
    const QString orders = OrderCondition(QStringLiteral("h"), orderParams);
    c.lines.SetIndexName(QStringLiteral("product"));
    // The EXISTS test correlates each line with its order under the alias h; lineParams come
    // before orderParams because their placeholders come first in the text.
    c.lines.SetFilter(QStringLiteral("%1 AND EXISTS (SELECT 1 FROM cfhdr h WHERE h.cfhdr_doc = cfdet_doc"
                                     " AND h.cfhdr_order_number = cfdet_order_number AND %2)")
                          .arg(lines, orders),
                      lineParams + orderParams);
    return;
  }
  // The orders in their order, the lines of a window of them read together.
  c.lines.SetIndexName(QStringLiteral("ByOrder"));
  // Here the lines carry only their own tests; the order tests go on the orders cursor, and
  // VisitKeys fetches the lines of a window by order key.
  c.lines.SetFilter(lines, lineParams);
  c.orders.SetReadOnly(true);
  c.orders.SetKeysetOnly(true);
  c.orders.SetFieldsRead(kOrderFields);
  c.orders.Open();
  for (const QString& f : kOrderFields) c.o.push_back(&c.orders.FieldByName(f));
  // By supplier the orders are walked on "BySupplier"; by purchase order the cursor keeps the
  // order it was opened with.
  if (options_.Arrangement == TOpenOrderArrangement::BySupplier) c.orders.SetIndexName(QStringLiteral("BySupplier"));
  QVariantList orderParams;
  c.orders.SetFilter(OrderCondition(QString(), orderParams), orderParams);
}

bool TOpenOrderSelection::NextRaw(TRaw& raw) {
  return options_.Arrangement == TOpenOrderArrangement::ByProduct ? NextProductLine(raw) : NextOrderLine(raw);
}

bool TOpenOrderSelection::NextProductLine(TRaw& raw) {
  TCursors& c = *cursors_;
  Table& t = c.lines;
  if (!c.moved) {
    t.First();
    c.moved = true;
  } else {
    t.Next();
  }
  if (t.Eof()) return false;
  ReadLine(c.l, raw);
  const QVariantList key{raw.Doc, raw.Order};
  // A miss on either the order or the product reads all three sets for the next kAhead held lines,
  // so most lines of the window then find their values cached.
  if (!c.orderValues.Holds(key) || !c.products.Holds({raw.Line, raw.Item})) {
    // The orders, suppliers and products of the lines from here that the
    // cursor holds, each set in one statement (those not read yet).
    const QVariantList docs = t.HeldValues(kLineFields[LDoc], kAhead);
    const QVariantList numbers = t.HeldValues(kLineFields[LOrder], kAhead);
    QList<QVariantList> orderKeys;
    // Keys are paired by position, up to the shorter list.
    for (qsizetype i = 0; i < docs.size() && i < numbers.size(); ++i) orderKeys << QVariantList{docs[i], numbers[i]};
    c.orderValues.Read(orderKeys);
    QList<QVariantList> supplierKeys;
    for (const QVariantList& k : std::as_const(orderKeys))
      if (const QVariantList* o = c.orderValues.Find(k)) supplierKeys << QVariantList{o->at(0)};
    c.suppliers.Read(supplierKeys);
    const QVariantList codes = t.HeldValues(kLineFields[LLine], kAhead);
    const QVariantList items = t.HeldValues(kLineFields[LItem], kAhead);
    QList<QVariantList> productKeys;
    for (qsizetype i = 0; i < codes.size() && i < items.size(); ++i) productKeys << QVariantList{codes[i], items[i]};
    c.products.Read(productKeys);
  }
  // An order not found leaves the supplier empty, the date null and the store 0.
  if (const QVariantList* o = c.orderValues.Find(key)) {
    raw.Supplier = o->at(0).toString();
    raw.Date = o->at(1).toDate();
    raw.Store = o->at(2).toInt();
  }
  return true;
}

void TOpenOrderSelection::ReadOrderLines() {
  TCursors& c = *cursors_;
  Table& h = c.orders;
  // The window is up to kAhead orders from the cursor's current one.
  const QVariantList docs = h.HeldValues(kOrderFields[0], kAhead);
  const QVariantList numbers = h.HeldValues(kOrderFields[1], kAhead);
  const QVariantList suppliers = h.HeldValues(kOrderFields[2], kAhead);
  QList<QVariantList> keys, supplierKeys;
  c.batch.clear();
  for (qsizetype i = 0; i < docs.size() && i < numbers.size(); ++i) {
    keys << QVariantList{docs[i], numbers[i]};
    // Each order of the window gets an empty entry first, so an order without remaining lines is
    // still found in the batch and does not read the window again.
    c.batch.insert(docs[i].toString() + QChar(0x1f) + numbers[i].toString(), {});
  }
  for (const QVariant& s : suppliers) supplierKeys << QVariantList{s};
  c.suppliers.Read(supplierKeys);
  c.lines.VisitKeys(keys, [&] {
    TRaw raw;
    ReadLine(c.l, raw);
    c.batch[raw.Doc + QChar(0x1f) + raw.Order].push_back(std::move(raw));
  });
  // By supplier no description is printed, so products are not read.
  if (options_.Arrangement != TOpenOrderArrangement::ByOrder) return;
  // By purchase order the lines of stocked products print their description.
  QList<QVariantList> productKeys;
  for (const std::vector<TRaw>& lines : std::as_const(c.batch))
    for (const TRaw& r : lines)
      if (!r.Line.isEmpty() && !r.Item.isEmpty()) productKeys << QVariantList{r.Line, r.Item};
  c.products.Read(productKeys);
}

bool TOpenOrderSelection::NextOrderLine(TRaw& raw) {
  TCursors& c = *cursors_;
  Table& h = c.orders;
  // The loop moves past orders whose lines are all filtered out and returns false at the end of
  // the orders.
  while (c.next >= c.current.size()) {
    if (!c.moved) {
      h.First();
      c.moved = true;
    } else {
      h.Next();
    }
    if (h.Eof()) return false;
    const QString key = c.o[0]->AsString() + QChar(0x1f) + c.o[1]->AsString();
    // take removes each order once given, so the key is missing only for an order past the current
    // window, which reads the next one.
    if (!c.batch.contains(key)) ReadOrderLines();
    c.current = c.batch.take(key);
    c.next = 0;
    for (TRaw& r : c.current) {
      r.Supplier = c.o[2]->AsString();
      r.Date = c.o[3]->AsDate();
      r.Store = c.o[4]->AsInteger();
    }
  }
  raw = c.current[c.next++];
  return true;
}

void TOpenOrderSelection::Complete(const TRaw& raw) {
  TCursors& c = *cursors_;
  TOpenOrderLine l;
  l.OrderNumber = raw.Order;
  l.Supplier = raw.Supplier;
  l.Date = raw.Date;
  l.Store = raw.Store;
  l.Anticipated = raw.Anticipated;
  l.Ordered = raw.Ordered;
  l.Received = raw.Received;
  l.ToReceive = raw.Ordered - raw.Received;
  // Without a supplier record the name stays empty and the currency is 0.
  const QVariantList* supplier = c.suppliers.Find({raw.Supplier});
  int currency = 0;
  if (supplier) {
    l.SupplierName = supplier->at(0).toString();
    currency = supplier->at(1).toInt();
  }
  auto productDesc = [&] {
    const QVariantList* p = c.products.Find({raw.Line, raw.Item});
    return p ? p->at(0).toString() : QString();
  };
  // A line code that is empty or "N" is non-stock, but only a positive quantity gets the non-stock
  // treatment below.
  const bool nonStockCode = raw.Line.isEmpty() || raw.Line == QLatin1String("N");
  const bool positive = raw.Ordered > 0;
  switch (options_.Arrangement) {
    case TOpenOrderArrangement::ByProduct:
      // Non-stock lines print as "n"/"ns" with NonStockText and share one group; e.g. line "" item
      // "X12" ordered 3 goes to the group "n", separator, "ns".
      if (nonStockCode && positive) {
        l.LineCode = QStringLiteral("n");
        l.ItemCode = QStringLiteral("ns");
        l.Description = options_.NonStockText;
      } else {
        l.LineCode = raw.Line;
        l.ItemCode = raw.Item;
        l.Description = productDesc();
      }
      l.Group = l.LineCode + QChar(0x1f) + l.ItemCode;
      break;
    case TOpenOrderArrangement::BySupplier:
      l.LineCode = nonStockCode && positive ? QStringLiteral("n") : raw.Line;
      l.ItemCode = nonStockCode && positive ? QStringLiteral("ns") : raw.Item;
      l.Group = raw.Supplier;
      break;
    case TOpenOrderArrangement::ByOrder:
      // By order a non-stock line keeps its own codes and description, a stocked line with both
      // codes gets the product's description, and any other line (quantity 0 or less, or a missing
      // code) prints only its description.
      if (nonStockCode && positive) {
        l.LineCode = raw.Line;
        l.ItemCode = raw.Item;
        l.Description = raw.Desc;
      } else if (!raw.Line.isEmpty() && !raw.Item.isEmpty() && positive) {
        l.LineCode = raw.Line;
        l.ItemCode = raw.Item;
        l.Description = productDesc();
      } else {
        l.Description = raw.Desc;
      }
      l.Figures = positive;
      l.Group = raw.Doc + QChar(0x1f) + raw.Order;
      break;
  }
  try {
    // An overflow gives a zero total received rather than stopping the list.
    l.TotalReceived = Currency::FromDouble(raw.Price * raw.Received);
  } catch (const Exception&) {
    l.TotalReceived = Currency();
  }
  // ConvertTarget 0 keeps the line's own values; converting needs the supplier's currency, so
  // without a supplier Price and Total stay empty.
  if (options_.ConvertTarget == 0) {
    l.Price = Currency::FromDouble(raw.Price);
    l.Total = raw.Total;
  } else if (supplier) {
    l.Price = ConvertAmount(options_.ConvertTarget, currency, Currency::FromDouble(raw.Price));
    l.Total = ConvertAmount(options_.ConvertTarget, currency, raw.Total);
  }
  const QString order = raw.Doc + QChar(0x1f) + raw.Order;
  // e.g. by product, two lines of one product from orders A and B: the second has NewGroup false
  // and NewOrder true.
  l.NewGroup = !started_ || l.Group != group_;
  l.NewOrder = l.NewGroup || order != order_;
  started_ = true;
  group_ = l.Group;
  order_ = order;
  // A new group starts its sums at zero; otherwise the previous line's group sums carry on, also
  // through lines without figures.
  TOpenOrderSums groupSums = l.NewGroup ? TOpenOrderSums{} : line_.GroupSums;
  if (l.Figures) {
    AddLine(groupSums, l);
    AddLine(totals_, l);
  }
  l.GroupSums = groupSums;
  l.Totals = totals_;
  // Next returns a pointer to line_, so it stays valid only until the following Next or Start.
  line_ = std::move(l);
}

const TOpenOrderLine* TOpenOrderSelection::Next() {
  if (!cursors_ || reversed_) return nullptr;
  TRaw raw;
  if (!NextRaw(raw)) return nullptr;
  Complete(raw);
  return &line_;
}

// ---- The data module

Topenpolist_dm::Topenpolist_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("openpolist_dm")); }
Topenpolist_dm::~Topenpolist_dm() = default;

void Topenpolist_dm::CreateTables() {
  // The form's ModuleSetup reads the first control record and the first store from these two
  // tables.
  Table1 = AddTable(QStringLiteral("ctrl"));
  Table2 = AddTable(QStringLiteral("ivmag"));
}
