/*
 * Prints the received-orders list. TReceivedOrderDataSource feeds the report engine from a
 * TReceivedOrderSelection: First restarts the selection, Next advances it, and Value maps a field
 * name to the current row. Trcvdlist_qrfrm lays out a page header, a group per order (key
 * "order"), a group per receipt (key "receipt"), a detail band per line, and the order's and the
 * report's sums. Run attaches a selection for the length of one action and detaches it afterwards.
 */
#include "purchasing/common/received_orders_report.h"

#include <QHash>

// ---- The rows

namespace {

// These values only label the entries of ValueOf's table; they just need to be distinct.
enum TRowValue {
  VOrder, VSlip, VReceipt, VSupplier, VName, VDate, VDateReceived, VStore, VHasLine, VDesc, VPrice, VDiscount,
  VOrdered, VReceived, VCostOrdered, VCostReceived, VLine, VItem, VOrderOrdered, VOrderReceived, VTotalOrdered,
  VTotalReceived
};

// Field names are matched ignoring case. An unknown name gives -1, which reaches the default cases
// of Value and yields an empty value.
int ValueOf(const QString& field) {
  static const QHash<QString, int> fields{
      {QStringLiteral("order"), VOrder},
      {QStringLiteral("slip"), VSlip},
      {QStringLiteral("receipt"), VReceipt},
      {QStringLiteral("supplier"), VSupplier},
      {QStringLiteral("name"), VName},
      {QStringLiteral("date"), VDate},
      {QStringLiteral("date_received"), VDateReceived},
      {QStringLiteral("store"), VStore},
      {QStringLiteral("has_line"), VHasLine},
      {QStringLiteral("desc"), VDesc},
      {QStringLiteral("price"), VPrice},
      {QStringLiteral("discount"), VDiscount},
      {QStringLiteral("ordered"), VOrdered},
      {QStringLiteral("received"), VReceived},
      {QStringLiteral("cost_ordered"), VCostOrdered},
      {QStringLiteral("cost_received"), VCostReceived},
      {QStringLiteral("line"), VLine},
      {QStringLiteral("item"), VItem},
      {QStringLiteral("o_cost_ordered"), VOrderOrdered},
      {QStringLiteral("o_cost_received"), VOrderReceived},
      {QStringLiteral("t_cost_ordered"), VTotalOrdered},
      {QStringLiteral("t_cost_received"), VTotalReceived}};
  return fields.value(field.toLower(), -1);
}

// An invalid date becomes a null value, so the report gets nothing to print for a missing date.
QVariant DateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

}  // namespace

// Without a selection the source stays at Eof. Start also resets the sums, so each pass of the
// report reads the list from the beginning.
void TReceivedOrderDataSource::First() {
  row_ = nullptr;
  if (!selection_) return;
  selection_->Start();
  row_ = selection_->Next();
}

// Once the row is null, Next stays at the end and does not call the selection again.
void TReceivedOrderDataSource::Next() {
  if (row_) row_ = selection_->Next();
}

bool TReceivedOrderDataSource::Eof() const { return row_ == nullptr; }

// The order, receipt and sum fields come from every row. The line fields come only from rows with
// a line, so a receipt without lines gives empty values for them.
QVariant TReceivedOrderDataSource::Value(const QString& field) const {
  if (!row_) return {};
  const TReceivedRow& r = *row_;
  switch (ValueOf(field)) {
    case VOrder: return r.OrderNumber;
    case VSlip: return r.PackingSlip;
    // The receipt group key joins the order and the slip, so the group breaks when either changes.
    // Slip "100" on orders A and B still prints two receipt headers.
    case VReceipt: return r.OrderNumber + QChar(0x1f) + r.PackingSlip;
    case VSupplier: return r.Supplier;
    case VName: return r.SupplierName;
    case VDate: return DateValue(r.Date);
    case VDateReceived: return DateValue(r.DateReceived);
    case VStore: return r.Store;
    case VHasLine: return r.HasLine;
    case VOrderOrdered: return QVariant::fromValue(r.OrderCostOrdered);
    case VOrderReceived: return QVariant::fromValue(r.OrderCostReceived);
    case VTotalOrdered: return QVariant::fromValue(r.TotalCostOrdered);
    case VTotalReceived: return QVariant::fromValue(r.TotalCostReceived);
    default: break;
  }
  if (!r.HasLine) return {};
  switch (ValueOf(field)) {
    case VDesc: return r.Description;
    case VPrice: return QVariant::fromValue(r.Values.Price);
    case VDiscount: return r.Discount;
    case VOrdered: return r.Ordered;
    case VReceived: return r.Received;
    case VCostOrdered: return QVariant::fromValue(r.Values.CostOrdered);
    case VCostReceived: return QVariant::fromValue(r.Values.CostReceived);
    case VLine: return r.LineCode;
    case VItem: return r.ItemCode;
    default: return {};
  }
}

// ---- The report

namespace {

// Display masks for the money, unit-price, quantity and discount fields.
const QString kMoney = QStringLiteral("$###,###,##0.00");
const QString kPrice = QStringLiteral("###,##0.000");
const QString kQuantity = QStringLiteral("###,###,##0.00");
const QString kDiscount = QStringLiteral("##0.00");

// The page header is 76 high, and the column titles sit at 58 inside it.
constexpr double kHeaderHeight = 76, kHeadingTop = 58;
// The columns: the order's and the receipt's at the left, the line's after.
constexpr double kOrder = 0, kDate = 70, kSupplier = 150, kName = 240;
// Positions shared by the order header's titles, the receipt band and the detail band, so the
// headings line up with the values under them.
constexpr double kSlip = 0, kReceived = 70, kStoreLabel = 150, kStore = 200;
// The detail columns. The cost columns at 666 and 878 are also used by the order footer and the
// summary, so the sums print under their columns.
constexpr double kDesc = 150, kDescWidth = 170, kPriceAt = 324, kDiscountAt = 398, kPercent = 440,
                 kQtyOrdered = 458, kQtyReceived = 562, kCostOrdered = 666, kLineAt = 750, kItemAt = 784,
                 kCostReceived = 878;
constexpr double kQtyWidth = 100, kAmountWidth = 80, kPriceWidth = 70;

}  // namespace

// `rows_` is handed to the base class as the report's data source.
Trcvdlist_qrfrm::Trcvdlist_qrfrm(QWidget* parent)
    : TListReportForm(QStringLiteral("rcvdlist_qrfrm"), QStringLiteral("List of orders received"), kHeaderHeight,
                      &rows_, parent) {
  // The range of order numbers under the title.
  Label(PageHeader, "FromNumberLabel", QStringLiteral("From number"), 300, 2 * kLine + 4);
  // Empty until Run sets the captions from the options.
  FromNumber = Label(PageHeader, "FromNumber", QString(), 370, 2 * kLine + 4);
  Label(PageHeader, "ToNumberLabel", QStringLiteral("To number"), 450, 2 * kLine + 4);
  ToNumber = Label(PageHeader, "ToNumber", QString(), 520, 2 * kLine + 4);
  for (auto [name, caption, left] : {std::tuple{"POTitle", QStringLiteral("P.O."), kOrder},
                                     std::tuple{"DateTitle", QStringLiteral("Date"), kDate},
                                     std::tuple{"SupplierTitle", QStringLiteral("Supplier"), kSupplier},
                                     std::tuple{"NameTitle", QStringLiteral("Name"), kName}})
    Label(PageHeader, name, caption, left, kHeadingTop)->SetBold(true);

  // Per order: the order, then the line headings.
  OrderHeader = QuickRep1->AddGroupHeader(Detail, QStringLiteral("OrderBand"), 2 * kLine + 8);
  // The group breaks when the order number changes. Rows come in order-number order, so each order
  // forms one group.
  OrderHeader->SetKeyField(QStringLiteral("order"));
  Field(OrderHeader, "order", kOrder, 4, 66)->SetBold(true);
  Field(OrderHeader, "date", kDate, 4, 76);
  Field(OrderHeader, "supplier", kSupplier, 4, 86);
  Field(OrderHeader, "name", kName, 4, 300);
  // The line headings sit one line below the order's fields in the same band.
  const double headings = 4 + kLine;
  for (auto [name, caption, left, width, right] :
       {std::tuple{"SlipTitle", QStringLiteral("Packing slip"), kSlip, 68.0, false},
        std::tuple{"ReceivedTitle", QStringLiteral("Date received"), kReceived, 78.0, false},
        std::tuple{"DescTitle", QStringLiteral("Description"), kDesc, kDescWidth, false},
        std::tuple{"PriceTitle", QStringLiteral("Unit cost"), kPriceAt, kPriceWidth, true},
        std::tuple{"DiscountTitle", QStringLiteral("Discount"), kDiscountAt, 50.0, true},
        std::tuple{"OrderedTitle", QStringLiteral("Quantity ordered"), kQtyOrdered, kQtyWidth, true},
        std::tuple{"QtyReceivedTitle", QStringLiteral("Quantity received"), kQtyReceived, kQtyWidth, true},
        std::tuple{"CostTitle", QStringLiteral("Total cost"), kCostOrdered, kAmountWidth, true},
        std::tuple{"CostReceivedTitle", QStringLiteral("Total received"), kCostReceived, kAmountWidth, true}})
    Label(OrderHeader, name, caption, left, headings, width, right ? Qt::AlignRight : Qt::AlignLeft)->SetBold(true);

  // Per receipt: the packing slip, the date received and the store.
  ReceiptHeader = QuickRep1->AddGroupHeader(Detail, QStringLiteral("ReceiptBand"), kLine + 2);
  // Keyed on the order-and-slip value, so the same slip under another order still starts a new
  // receipt.
  ReceiptHeader->SetKeyField(QStringLiteral("receipt"));
  Field(ReceiptHeader, "slip", kSlip, 0, 68);
  Field(ReceiptHeader, "date_received", kReceived, 0, 78);
  Label(ReceiptHeader, "StoreLabel", QStringLiteral("Store:"), kStoreLabel, 0);
  Field(ReceiptHeader, "store", kStore, 0, 40);

  // Per line; a receipt without lines prints none (its row is placed
  // with no height, so that the order's sums after it are its own).
  Field(Detail, "desc", kDesc, 0, kDescWidth);
  Field(Detail, "price", kPriceAt, 0, kPriceWidth, Qt::AlignRight, kPrice);
  Field(Detail, "discount", kDiscountAt, 0, 40, Qt::AlignRight, kDiscount);
  Label(Detail, "PercentLabel", QStringLiteral("%"), kPercent, 0);
  Field(Detail, "ordered", kQtyOrdered, 0, kQtyWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "received", kQtyReceived, 0, kQtyWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "cost_ordered", kCostOrdered, 0, kAmountWidth, Qt::AlignRight, kMoney);
  Field(Detail, "line", kLineAt, 0, 30);
  Field(Detail, "item", kItemAt, 0, 110);
  Field(Detail, "cost_received", kCostReceived, 0, kAmountWidth, Qt::AlignRight, kMoney);
  // `has_line` is read from the row current at print time.
  Detail->OnBeforePrint = [this](TReportBand& band, bool&) {
    band.SetHeight(rows_.Value(QStringLiteral("has_line")).toBool() ? kLine + 2 : 0);
  };

  // The order's sums, and the report's.
  OrderFooter = QuickRep1->AddGroupFooter(OrderHeader, QStringLiteral("OrderFooter"), kLine + 10);
  // The rule runs from the cost-ordered column to the right edge of the cost-received field: 666
  // to 878 + 80, a width of 292.
  auto* orderRule = new TReportShape(OrderFooter, QStringLiteral("OrderRule"));
  orderRule->SetGeometry(kCostOrdered, 0, kCostReceived + kAmountWidth - kCostOrdered, 1);
  // These fields hold the sums through the current row, so when printed after an order's last row
  // they are that order's totals.
  Field(OrderFooter, "o_cost_ordered", kCostOrdered, 2, kAmountWidth, Qt::AlignRight, kMoney)->SetBold(true);
  Field(OrderFooter, "o_cost_received", kCostReceived, 2, kAmountWidth, Qt::AlignRight, kMoney)->SetBold(true);
  Summary = QuickRep1->AddBand(TBandType::Summary, QStringLiteral("SummaryBand"), kLine + 10);
  auto* rule = new TReportShape(Summary, QStringLiteral("TotalRule"));
  // The summary rule spans the full report width.
  rule->SetGeometry(0, 0, Width(), 1);
  Label(Summary, "TotalLabel", QStringLiteral("TOTAL FOR REPORT"), kDesc, 2)->SetBold(true);
  // The list's running totals, which are complete after the last row.
  Field(Summary, "t_cost_ordered", kCostOrdered, 2, kAmountWidth, Qt::AlignRight, kMoney)->SetBold(true);
  Field(Summary, "t_cost_received", kCostReceived, 2, kAmountWidth, Qt::AlignRight, kMoney)->SetBold(true);
}

Trcvdlist_qrfrm::~Trcvdlist_qrfrm() = default;

// Binds the field to `rows_`. A mask is set only when one is given; an empty mask leaves the
// field's default format.
TReportField* Trcvdlist_qrfrm::Field(TReportBand* band, const char* field, double left, double top, double width,
                                     Qt::Alignment alignment, const QString& mask) {
  TReportField* f = TListReportForm::Field(band, &rows_, field, left, top, width, alignment);
  if (!mask.isEmpty()) f->SetDesignMask(mask);
  return f;
}

// The selection lives on the stack. TDetach clears `rows_`'s pointer on every way out, including
// an exception from `action`, so the source never refers to a destroyed selection.
void Trcvdlist_qrfrm::Run(Database& db, const TReceivedOrderOptions& options,
                          const std::function<void(TReport&)>& action) {
  TReceivedOrderSelection selection(db, options);
  rows_.SetSelection(&selection);
  struct TDetach {
    TReceivedOrderDataSource& rows;
    ~TDetach() { rows.SetSelection(nullptr); }
  } detach{rows_};
  // The captions are set before `action` runs, so the page header shows the range asked for, blank
  // where a bound is open.
  FromNumber->SetCaption(options.FromOrder);
  ToNumber->SetCaption(options.ToOrder);
  StampRun();
  action(*QuickRep1);
}

// The one order becomes a From and To of the same number, so the header shows that number in both
// places.
void Trcvdlist_qrfrm::RunOneOrder(Database& db, const QString& orderNumber,
                                  const std::function<void(TReport&)>& action) {
  Run(db, OneOrderOptions(orderNumber), action);
}
