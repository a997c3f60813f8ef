/*
 * Renders the open-order selection in three report layouts. TOpenOrderDataSource walks a
 * TOpenOrderSelection one line at a time and maps each field name to a value of the current
 * TOpenOrderLine, including its group and list sums. TOpenOrderReport builds the page header,
 * detail fields, group header, group footer and summary bands on that source. Run attaches a
 * selection only for the length of one print, preview or export. The three subclasses choose the
 * arrangement and place headings and fields at their own column positions.
 */
#include "purchasing/openpolist/openpolist_qrfrm.h"

#include <QByteArray>
#include <QHash>

// ---- The rows

namespace {

// The order here is relied on: VGroupSum and VListSum each start a run of kSumCount consecutive
// values, one per sum, so Value tests the ranges and subtracts the base to get the sum index. With
// five sums, VGroupSum is 17 and VListSum is 22.
enum TLineValue {
  VGroup, VOrder, VSupplier, VName, VOrderDate, VDate, VStore, VLine, VItem, VDesc, VAnticipated,
  VOrdered, VReceived, VToReceive, VPrice, VTotal, VTotalReceived, VGroupSum, VListSum = VGroupSum + kSumCount
};

// These names follow the sum indices. Groups passes its columns in this same order (received,
// ordered, total, total_received, to_receive), and SumFields picks the money columns by index, so
// a reorder here must be matched there.
const char* const kSumNames[kSumCount] = {"received", "ordered", "total", "total_received", "to_receive"};

// The table is built once, on the first call. Lookup lowercases the name, so field names are
// case-insensitive. An unknown name gives -1, which matches no case in Value and so yields an
// empty QVariant.
int ValueOf(const QString& field) {
  static const QHash<QString, int> fields = [] {
    QHash<QString, int> f{{QStringLiteral("group"), VGroup},       {QStringLiteral("order"), VOrder},
                          {QStringLiteral("supplier"), VSupplier}, {QStringLiteral("name"), VName},
                          {QStringLiteral("date"), VDate},         {QStringLiteral("order_date"), VOrderDate},         {QStringLiteral("store"), VStore},
                          {QStringLiteral("line"), VLine},         {QStringLiteral("item"), VItem},
                          {QStringLiteral("desc"), VDesc},         {QStringLiteral("anticipated"), VAnticipated},
                          {QStringLiteral("ordered"), VOrdered},   {QStringLiteral("received"), VReceived},
                          {QStringLiteral("to_receive"), VToReceive}, {QStringLiteral("price"), VPrice},
                          {QStringLiteral("total"), VTotal},       {QStringLiteral("total_received"), VTotalReceived}};
    // Each sum gets two names. For example, k = 2 adds "g_total" as VGroupSum + 2 and "t_total" as
    // VListSum + 2.
    for (int k = 0; k < kSumCount; ++k) {
      f.insert(QStringLiteral("g_") + QLatin1String(kSumNames[k]), VGroupSum + k);
      f.insert(QStringLiteral("t_") + QLatin1String(kSumNames[k]), VListSum + k);
    }
    return f;
  }();
  return fields.value(field.toLower(), -1);
}

// An invalid (null) date becomes an empty QVariant, so the field prints blank.
QVariant DateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// A line without a price or total gives an empty QVariant, so the field prints blank.
QVariant MoneyValue(const std::optional<Currency>& c) { return c ? QVariant::fromValue(*c) : QVariant(); }

}  // namespace

// With no selection attached, line_ stays null, Eof is true at once and the report prints no rows.
void TOpenOrderDataSource::First() {
  line_ = nullptr;
  if (!selection_) return;
  selection_->Start();
  line_ = selection_->Next();
}

// Once the selection has returned null, further calls do nothing and the selection is not asked
// again.
void TOpenOrderDataSource::Next() {
  if (line_) line_ = selection_->Next();
}

bool TOpenOrderDataSource::Eof() const { return line_ == nullptr; }

// Sums are resolved first, by range. Then come the fields shown on every line, and only then the
// figures, which depend on l.Figures.
QVariant TOpenOrderDataSource::Value(const QString& field) const {
  if (!line_) return {};
  const TOpenOrderLine& l = *line_;
  const int v = ValueOf(field);
  // The list range is tested first because it lies above the group range. For example, "t_ordered"
  // gives 23, which is at least 22, so this returns Totals.Value(1).
  if (v >= VListSum) return l.Totals.Value(v - VListSum);
  if (v >= VGroupSum) return l.GroupSums.Value(v - VGroupSum);
  switch (v) {
    case VGroup: return l.Group;
    case VOrder: return l.OrderNumber;
    case VSupplier: return l.Supplier;
    case VName: return l.SupplierName;
    // This reads the same l.Date as VDate but sits before the Figures test. The by-order group
    // header uses it so the date shows even when the group's line is a text line.
    case VOrderDate: return DateValue(l.Date);
    case VStore: return l.Store;
    case VLine: return l.LineCode;
    case VItem: return l.ItemCode;
    case VDesc: return l.Description;
    case VAnticipated: return DateValue(l.Anticipated);
    default: break;
  }
  // A line printed as text shows no date, quantities, cost or totals.
  if (!l.Figures) return {};
  switch (v) {
    case VDate: return DateValue(l.Date);
    case VOrdered: return l.Ordered;
    case VReceived: return l.Received;
    case VToReceive: return l.ToReceive;
    case VPrice: return MoneyValue(l.Price);
    case VTotal: return MoneyValue(l.Total);
    // TotalReceived is not optional, so every line with figures gives it a value.
    case VTotalReceived: return QVariant::fromValue(l.TotalReceived);
    default: return {};
  }
}

// ---- The three reports

const QString TOpenOrderReport::kMoney = QStringLiteral("$###,###,##0.00");
// Unit costs keep three decimals, while money amounts keep two.
const QString TOpenOrderReport::kPrice = QStringLiteral("$###,##0.000");
const QString TOpenOrderReport::kQuantity = QStringLiteral("###,##0.00");

namespace {
// The height of the page header: the listing label at top 18 and the headings at kHeadingTop (66)
// are placed within it.
constexpr double kHeaderHeight = 86;
}  // namespace

// The listing caption is centred across the full report width and names the arrangement.
TOpenOrderReport::TOpenOrderReport(const QString& name, TOpenOrderArrangement arrangement, const QString& listing,
                                   QWidget* parent)
    : TListReportForm(name, QStringLiteral("List of orders to receive"), kHeaderHeight, &rows_, parent),
      arrangement_(arrangement) {
  ListingLabel = Label(PageHeader, "ListingLabel", listing, 0, 18, Width(), Qt::AlignHCenter);
}

TOpenOrderReport::~TOpenOrderReport() = default;

// The field reads from rows_ and sits at top 0 of its band. An empty mask leaves the base's
// default formatting.
TReportField* TOpenOrderReport::Field(TReportBand* band, const char* field, double left, double width,
                                      Qt::Alignment alignment, const QString& mask) {
  TReportField* f = TListReportForm::Field(band, &rows_, field, left, 0, width, alignment);
  if (!mask.isEmpty()) f->SetDesignMask(mask);
  return f;
}

void TOpenOrderReport::Heading(const char* name, const QString& caption, double left, double width,
                               Qt::Alignment alignment) {
  Label(PageHeader, name, caption, left, kHeadingTop, width, alignment)->SetBold(true);
}

// Each heading and its detail field share the same left edge and width, so a column lines up. By
// supplier and by purchase order use this; by product places its own columns.
void TOpenOrderReport::CostColumns(const TCostColumnsAt& at) {
  Heading("OrderedTitle", QStringLiteral("Ordered"), at.Ordered, kQuantityWidth, Qt::AlignRight);
  Heading("ReceivedTitle", QStringLiteral("Received"), at.Received, kQuantityWidth, Qt::AlignRight);
  Heading("ToReceiveTitle", QStringLiteral("To receive"), at.ToReceive, kQuantityWidth, Qt::AlignRight);
  Heading("PriceTitle", QStringLiteral("Cost/unit"), at.Price, kPriceWidth, Qt::AlignRight);
  Heading("TotalTitle", QStringLiteral("Total"), at.Total, kAmountWidth, Qt::AlignRight);
  Heading("TotalReceivedTitle", QStringLiteral("Total received"), at.TotalReceived, kAmountWidth, Qt::AlignRight);
  Heading("AnticipatedTitle", QStringLiteral("Anticipated"), at.Anticipated, 60);
  Heading("StoreTitle", QStringLiteral("Store"), at.Store, 40, Qt::AlignRight);
  Field(Detail, "ordered", at.Ordered, kQuantityWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "received", at.Received, kQuantityWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "to_receive", at.ToReceive, kQuantityWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "price", at.Price, kPriceWidth, Qt::AlignRight, kPrice);
  Field(Detail, "total", at.Total, kAmountWidth, Qt::AlignRight, kMoney);
  Field(Detail, "total_received", at.TotalReceived, kAmountWidth, Qt::AlignRight, kMoney);
  Field(Detail, "anticipated", at.Anticipated, 60);
  Field(Detail, "store", at.Store, 40, Qt::AlignRight);
}

// Each field name is the prefix plus a sum name; for example, "g_" and k = 2 give "g_total".
// Indices 2 and 3 (total, total_received) get the amount width and money mask, and the others get
// quantity ones. Top 2 puts them level with the labels that Groups places at top 2.
void TOpenOrderReport::SumFields(TReportBand* band, const char* prefix, const TSumColumns& columns, bool bold) {
  for (int k = 0; k < kSumCount; ++k) {
    const QByteArray field = QByteArray(prefix) + kSumNames[k];
    const bool money = k == kSumTotal || k == kSumTotalReceived;
    TReportField* f = Field(band, field.constData(), columns[static_cast<size_t>(k)],
                            money ? kAmountWidth : kQuantityWidth, Qt::AlignRight, money ? kMoney : kQuantity);
    f->SetTop(2);
    f->SetBold(bold);
  }
}

// A new group starts when the `group` value changes between lines. The footer shows the g_ sums
// and the summary the t_ sums; both read the sums through the line they print with. The bands are
// kLine plus 6 or 10 high to leave room for items placed at top 2.
void TOpenOrderReport::Groups(const char* footerLabel, const QString& footerCaption, const char* totalLabel,
                              const QString& totalCaption, double labelLeft, const TSumColumns& columns) {
  GroupHeader = QuickRep1->AddGroupHeader(Detail, QStringLiteral("GroupBand"), kLine + 6);
  GroupHeader->SetKeyField(QStringLiteral("group"));
  GroupFooter = QuickRep1->AddGroupFooter(GroupHeader, QStringLiteral("GroupFooter"), kLine + 10);
  Label(GroupFooter, footerLabel, footerCaption, labelLeft, 2)->SetBold(true);
  SumFields(GroupFooter, "g_", columns, true);
  Summary = QuickRep1->AddBand(TBandType::Summary, QStringLiteral("SummaryBand"), kLine + 10);
  // A 1-unit-high rule across the full width separates the grand total from the last group footer.
  auto* rule = new TReportShape(Summary, QStringLiteral("TotalRule"));
  rule->SetGeometry(0, 0, Width(), 1);
  Label(Summary, totalLabel, totalCaption, labelLeft, 2)->SetBold(true);
  SumFields(Summary, "t_", columns, true);
}

// Only TReportField items are checked; labels and shapes fail the qobject_cast and are skipped. A
// single blank field cancels the whole footer.
void TOpenOrderReport::SkipFooterWithoutSums() {
  GroupFooter->OnBeforePrint = [](TReportBand& band, bool& print) {
    for (TReportItem* item : band.Items())
      if (auto* f = qobject_cast<TReportField*>(item); f && !f->Value().isValid()) print = false;
  };
}

// The report's own arrangement overrides the one in `options`. The selection is local, so the
// TDetach destructor clears rows_' pointer when Run leaves, whether `action` returns or throws.
// The rows are attached before StampRun and `action`, so everything printed reads this selection.
void TOpenOrderReport::Run(Database& db, TOpenOrderOptions options, const std::function<void(TReport&)>& action) {
  options.Arrangement = arrangement_;
  TOpenOrderSelection selection(db, std::move(options));
  rows_.SetSelection(&selection);
  struct TDetach {
    TOpenOrderDataSource& rows;
    ~TDetach() { rows.SetSelection(nullptr); }
  } detach{rows_};
  StampRun();
  action(*QuickRep1);
}

// ---- By product

namespace {
// Column lefts for by product, in report units. The to_receive heading is 25 wider, while its
// field sits 25 further right, so both right edges meet: 634 + 55 + 25 = 714 and 659 + 55 = 714.
constexpr double kPOrdered = 0, kPReceived = 60, kPPrice = 120, kPDate = 196, kPSupplier = 256, kPName = 326,
                 kPOrder = 490, kPTotalReceived = 550, kPToReceive = 634, kPTotal = 718, kPAnticipated = 804,
                 kPStore = 868;
}  // namespace

Topenpolist_qrfrm::Topenpolist_qrfrm(QWidget* parent)
    : TOpenOrderReport(QStringLiteral("openpolist_qrfrm"), TOpenOrderArrangement::ByProduct, QStringLiteral("By product"),
                       parent) {
  Heading("OrderedTitle", QStringLiteral("Ordered"), kPOrdered, kQuantityWidth, Qt::AlignRight);
  Heading("ReceivedTitle", QStringLiteral("Received"), kPReceived, kQuantityWidth, Qt::AlignRight);
  Heading("PriceTitle", QStringLiteral("Cost/unit"), kPPrice, kPriceWidth, Qt::AlignRight);
  Heading("DateTitle", QStringLiteral("Date"), kPDate, 56);
  Heading("SupplierTitle", QStringLiteral("Supplier"), kPSupplier, 66);
  Heading("NameTitle", QStringLiteral("Name"), kPName, 160);
  Heading("OrderTitle", QStringLiteral("P.O. #"), kPOrder, 56);
  Heading("TotalReceivedTitle", QStringLiteral("Total received"), kPTotalReceived, kAmountWidth, Qt::AlignRight);
  Heading("ToReceiveTitle", QStringLiteral("To receive"), kPToReceive, kQuantityWidth + 25, Qt::AlignRight);
  Heading("TotalTitle", QStringLiteral("Total"), kPTotal, kAmountWidth, Qt::AlignRight);
  Heading("AnticipatedTitle", QStringLiteral("Anticipated"), kPAnticipated, 60);
  Heading("StoreTitle", QStringLiteral("Store"), kPStore, 40, Qt::AlignRight);

  Field(Detail, "ordered", kPOrdered, kQuantityWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "received", kPReceived, kQuantityWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "price", kPPrice, kPriceWidth, Qt::AlignRight, kPrice);
  Field(Detail, "date", kPDate, 56);
  Field(Detail, "supplier", kPSupplier, 66);
  Field(Detail, "name", kPName, 160);
  Field(Detail, "order", kPOrder, 56);
  Field(Detail, "total_received", kPTotalReceived, kAmountWidth, Qt::AlignRight, kMoney);
  Field(Detail, "to_receive", kPToReceive + 25, kQuantityWidth, Qt::AlignRight, kQuantity);
  Field(Detail, "total", kPTotal, kAmountWidth, Qt::AlignRight, kMoney);
  Field(Detail, "anticipated", kPAnticipated, 60);
  Field(Detail, "store", kPStore, 40, Qt::AlignRight);

  // This is the only arrangement that does not call SkipFooterWithoutSums, so a product footer
  // prints even when a sum is blank. The labels stand at kPDate, and the fifth sum column follows
  // the shifted to_receive field.
  Groups("ProductTotalLabel", QStringLiteral("Product total    :"), "TotalLabel", QStringLiteral("TOTAL:"), kPDate,
         {kPReceived, kPOrdered, kPTotal, kPTotalReceived, kPToReceive + 25});
  // The group header names the product by line code, item code and description.
  Field(GroupHeader, "line", 0, 30)->SetBold(true);
  Field(GroupHeader, "item", 34, 150)->SetBold(true);
  Field(GroupHeader, "desc", 190, 300);
  // The footer prints the product's codes before its sums.
  Field(GroupFooter, "line", 0, 30)->SetTop(2);
  Field(GroupFooter, "item", 34, 150)->SetTop(2);
}

// ---- By supplier

namespace {
// Column lefts for by supplier. The cost columns start after the order date, at 268.
constexpr double kSLine = 0, kSItem = 34, kSOrder = 148, kSDate = 208, kSOrdered = 268, kSReceived = 327,
                 kSToReceive = 386, kSPrice = 445, kSTotal = 519, kSTotalReceived = 603, kSAnticipated = 689,
                 kSStore = 753;
}  // namespace

Topenpolist_qrfrm2::Topenpolist_qrfrm2(QWidget* parent)
    : TOpenOrderReport(QStringLiteral("openpolist_qrfrm2"), TOpenOrderArrangement::BySupplier,
                       QStringLiteral("By supplier"), parent) {
  Heading("LineTitle", QStringLiteral("Line"), kSLine, 30);
  Heading("ItemTitle", QStringLiteral("Item"), kSItem, 110);
  Heading("OrderTitle", QStringLiteral("P.O. #"), kSOrder, 56);
  Heading("DateTitle", QStringLiteral("Date"), kSDate, 56);

  Field(Detail, "line", kSLine, 30);
  Field(Detail, "item", kSItem, 110);
  Field(Detail, "order", kSOrder, 56);
  Field(Detail, "date", kSDate, 56);
  // Aggregate initialization follows TCostColumnsAt's member order: Ordered, Received, ToReceive,
  // Price, Total, TotalReceived, Anticipated, Store.
  CostColumns({kSOrdered, kSReceived, kSToReceive, kSPrice, kSTotal, kSTotalReceived, kSAnticipated, kSStore});

  Groups("SupplierTotalLabel", QStringLiteral("Supplier total"), "GrandTotalLabel", QStringLiteral("GRAND TOTAL : "),
         kSLine, {kSReceived, kSOrdered, kSTotal, kSTotalReceived, kSToReceive});
  // Each supplier group opens with its code and name in bold.
  Field(GroupHeader, "supplier", 0, 70)->SetBold(true);
  Field(GroupHeader, "name", 74, 300)->SetBold(true);
  SkipFooterWithoutSums();
}

// ---- By purchase order

namespace {
// Column lefts for by purchase order. The description fills 138 to 338, before the date.
constexpr double kOLine = 0, kOItem = 34, kODesc = 138, kODate = 342, kOOrdered = 402, kOReceived = 461,
                 kOToReceive = 520, kOPrice = 579, kOTotal = 653, kOTotalReceived = 737, kOAnticipated = 823,
                 kOStore = 887;
}  // namespace

Topenpolist_qrfrm3::Topenpolist_qrfrm3(QWidget* parent)
    : TOpenOrderReport(QStringLiteral("openpolist_qrfrm3"), TOpenOrderArrangement::ByOrder,
                       QStringLiteral("By purchase order"), parent) {
  Heading("LineTitle", QStringLiteral("Line"), kOLine, 30);
  Heading("ItemTitle", QStringLiteral("Item"), kOItem, 100);
  Heading("DescTitle", QStringLiteral("Description"), kODesc, 200);
  Heading("DateTitle", QStringLiteral("Date"), kODate, 56);

  Field(Detail, "line", kOLine, 30);
  Field(Detail, "item", kOItem, 100);
  Field(Detail, "desc", kODesc, 200);
  Field(Detail, "date", kODate, 56);
  CostColumns({kOOrdered, kOReceived, kOToReceive, kOPrice, kOTotal, kOTotalReceived, kOAnticipated, kOStore});

  // The footer and summary labels stand in the description column, left of the sums.
  Groups("OrderTotalLabel", QStringLiteral("P.O. total:"), "GrandTotalLabel", QStringLiteral("GRAND TOTAL : "), kODesc,
         {kOReceived, kOOrdered, kOTotal, kOTotalReceived, kOToReceive});
  // The order: its number, date, supplier and name, and store.
  Label(GroupHeader, "OrderLabel", QStringLiteral("P.O. #"), 0, 0)->SetBold(true);
  // The group header may come from a text line, so it uses order_date: `date` would be blank there
  // while order_date still gives the date.
  Field(GroupHeader, "order", 40, 60)->SetBold(true);
  Field(GroupHeader, "order_date", 104, 56);
  Field(GroupHeader, "supplier", 164, 70);
  Field(GroupHeader, "name", 238, 250);
  Label(GroupHeader, "StoreLabel", QStringLiteral("Store"), 492, 0);
  Field(GroupHeader, "store", 550, 40);
  SkipFooterWithoutSums();
}
