/*
 * Builds the banded report of a list of cheques in code. A page header is followed by one detail
 * band per cheque row. Under it sits a sub-detail band of that cheque's lines, whose group footer
 * sums them, and a summary band holds the grand total and the count. The sub-detail runs over a
 * forwarding source, so the whole layout exists before any table does. SetTables then creates the
 * two table sources, links lines to cheques on `Apchqh_seq` and rebinds every field; ClearTables
 * undoes this. BeforePrint fills the heading labels by name just before printing.
 */
#include "payables/common/cheque_list_report.h"

#include <tuple>

#include "runtime/db/table.h"
#include "runtime/report/report_format.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/regional.h"

namespace {

const QString kAmountMask = QStringLiteral("$###,###,##0.00");

// Each caption gets a fixed name under its band, which is how BeforePrint and the owner form's
// language table find it again.
TReportLabel* Label(TReportBand* band, const QString& name, const QString& caption, double left, double top,
                    bool bold = false) {
  auto* l = new TReportLabel(band, name, caption);
  l->SetLeft(left);
  l->SetTop(top);
  l->SetBold(bold);
  return l;
}

// The field is built with no source and the data field's name as both its item name and its field;
// Bind attaches the source later. A width of 0 keeps auto size.
TReportField* Field(TReportBand* band, const QString& field, double left, double top, double width = 0) {
  auto* f = new TReportField(band, field, nullptr, field);
  f->SetLeft(left);
  f->SetTop(top);
  if (width > 0) {
    f->SetAutoSize(false);
    f->SetWidth(width);
  }
  return f;
}

// Right-aligned in a column ending at `right`.
template <class T>
T* Amount(T* item, double right) {
  // A fixed 110-wide box ending at `right`: for kPaymentEnd (690) it spans 580 to 690, so amounts
  // of any length line up on the right edge. With ends at 470, 580 and 690, the three amount
  // columns abut exactly.
  item->SetAutoSize(false);
  item->SetLeft(right - 110);
  item->SetWidth(110);
  item->SetAlignment(Qt::AlignRight);
  item->SetDesignMask(kAmountMask);
  return item;
}

// Columns of the lines, and where each amount ends.
constexpr double kInvoice = 20, kDate = 120, kDue = 255, kAmountEnd = 470, kDiscountEnd = 580, kPaymentEnd = 690;

}  // namespace

// Forwards to the bound lines source. With none bound it acts as an empty source (Eof true, values
// invalid), so the report can be built, and even run, before SetTables.
void TChequeListReport::TForward::First() {
  if (inner) inner->First();
}
void TChequeListReport::TForward::Next() {
  if (inner) inner->Next();
}
bool TChequeListReport::TForward::Eof() const { return !inner || inner->Eof(); }
QVariant TChequeListReport::TForward::Value(const QString& field) const {
  return inner ? inner->Value(field) : QVariant();
}

TChequeListReport::TChequeListReport(QObject* owner, const TChequeListDesign& design) {
  report_ = new TReport(owner);
  report_->setObjectName(QStringLiteral("QuickRep1"));

  TReportBand* header =
      report_->AddBand(TBandType::PageHeader, QStringLiteral("PageHeaderBand1"), design.DueLine ? 100 : 74);
  Label(header, QStringLiteral("CompanyLabel"), QString(), 0, 0, true)->SetFontSize(12);
  Label(header, QStringLiteral("DateCaption"), QStringLiteral("Date :"), 540, 0);
  Label(header, QStringLiteral("DateLabel"), QString(), 600, 0);
  Label(header, QStringLiteral("PageCaption"), QStringLiteral("Page : "), 540, 18);
  auto* page = new TReportPageNumber(header, QStringLiteral("PageNumber"));
  page->SetLeft(600);
  page->SetTop(18);
  Label(header, QStringLiteral("UserLabel"), QString(), 0, 18);
  auto* title = Label(header, QStringLiteral("TitleLabel"), design.Title, 0, 44, true);
  title->SetFontSize(14);
  title->SetAutoSize(false);
  title->SetWidth(720);
  title->SetAlignment(Qt::AlignHCenter);
  if (design.DueLine)
    Label(header, QStringLiteral("DueCaption"), QStringLiteral("Transactions due up to this date: "), 0, 74);

  details_ = report_->AddBand(TBandType::Detail, QStringLiteral("DetailBand1"), 150);
  if (design.ChequeNumber) Field(details_, QStringLiteral("Apchqh_seq"), 0, 8)->SetBold(true);
  Label(details_, QStringLiteral("SupplierCaption"), design.SupplierCaption, 60, 8);
  Field(details_, QStringLiteral("Apchqh_fou"), 170, 8);
  Label(details_, QStringLiteral("DateChequeCaption"), design.ChequeDateCaption, 280, 8);
  Field(details_, QStringLiteral("Apchqh_date_imp"), 370, 8);
  Label(details_, QStringLiteral("AmountCaption"), design.ChequeAmountCaption, 480, 8);
  // The cheque amount sits in the payment column, so it lines up with the payments and the totals
  // below it.
  Amount(Field(details_, QStringLiteral("Apchqh_Montant"), 0, 8), kPaymentEnd)->SetBold(true);
  Field(details_, QStringLiteral("Apchqh_nom"), 60, 26);
  Field(details_, QStringLiteral("Apchqh_adr1"), 60, 42);
  Field(details_, QStringLiteral("Apchqh_adr2"), 60, 58);
  Field(details_, QStringLiteral("Apchqh_city"), 60, 74);
  Field(details_, QStringLiteral("Apchqh_prov"), 260, 74);
  Field(details_, QStringLiteral("Apchqh_code_postal"), 380, 74);
  Field(details_, QStringLiteral("Apchqh_country"), 60, 90);
  Field(details_, QStringLiteral("Apchqh_desc"), 60, 108, 660);
  Label(details_, QStringLiteral("InvoiceCaption"), QStringLiteral("Invoice"), kInvoice, 130, true);
  Label(details_, QStringLiteral("InvoiceDateCaption"), QStringLiteral("Date of invoice"), kDate, 130, true);
  Label(details_, QStringLiteral("DueDateCaption"), QStringLiteral("Due date "), kDue, 130, true);
  // The amount headings use the same 110-wide right-aligned boxes as Amount, but without its money
  // mask.
  for (const auto& [name, caption, end] : {std::tuple{"LineAmountCaption", "Amount", kAmountEnd},
                                           std::tuple{"DiscountCaption", "Discount", kDiscountEnd},
                                           std::tuple{"PaymentCaption", "Payment", kPaymentEnd}}) {
    auto* l = Label(details_, QString::fromLatin1(name), QString::fromLatin1(caption), 0, 130, true);
    l->SetAutoSize(false);
    l->SetLeft(end - 110);
    l->SetWidth(110);
    l->SetAlignment(Qt::AlignRight);
  }

  // The lines band is handed the forwarding member, whose address is fixed for the report's life;
  // only its inner pointer changes with SetTables and ClearTables.
  lines_ = report_->AddSubDetail(details_, &linesOfCheque_, QStringLiteral("SubDetail1"), 18);
  Field(lines_, QStringLiteral("Apchqd_invoice"), kInvoice, 0);
  Field(lines_, QStringLiteral("Apchqd_date"), kDate, 0);
  Field(lines_, QStringLiteral("Apchqd_du_date"), kDue, 0);
  Amount(Field(lines_, QStringLiteral("Apchqd_montant"), 0, 0), kAmountEnd);
  Amount(Field(lines_, QStringLiteral("Apchqd_esc"), 0, 0), kDiscountEnd);
  Amount(Field(lines_, QStringLiteral("Apchqd_payment"), 0, 0), kPaymentEnd);

  // The sums of a cheque's lines, after them, reset for the next cheque.
  TReportBand* group = report_->AddGroupHeader(lines_, QStringLiteral("LinesGroup"), 0);
  // The group header is 0 high and prints nothing; it only carries this footer. Each sum resets
  // after the footer prints, so every cheque shows the totals of its own lines.
  TReportBand* sums = report_->AddGroupFooter(group, QStringLiteral("LinesFooter"), 30);
  for (const auto& [field, end] : {std::pair{"Apchqd_montant", kAmountEnd}, std::pair{"Apchqd_esc", kDiscountEnd},
                                   std::pair{"Apchqd_payment", kPaymentEnd}}) {
    auto* sum = Amount(new TReportSum(sums, QStringLiteral("Sum_") + QString::fromLatin1(field)), end);
    sum->SetTop(4);
    sum->SetSum(lines_, QString::fromLatin1(field));
    sum->SetResetAfterPrint(true);
  }

  TReportBand* summary = report_->AddBand(TBandType::Summary, QStringLiteral("SummaryBand1"), 50);
  Label(summary, QStringLiteral("TotalCaption"), design.TotalCaption, 0, 8, true);
  auto* total = Amount(new TReportSum(summary, QStringLiteral("TotalAmount")), kPaymentEnd);
  total->SetTop(8);
  total->SetBold(true);
  // The grand total sums the cheque amounts over the detail band, not the lines; the count below
  // counts detail rows, one per cheque.
  total->SetSum(details_, QStringLiteral("Apchqh_Montant"));
  Label(summary, QStringLiteral("CountCaption"), design.CountCaption, 0, 28, true);
  auto* count = new TReportSum(summary, QStringLiteral("ChequeCount"));
  count->SetLeft(240);
  count->SetTop(28);
  count->SetCount(details_);
}

TChequeListReport::~TChequeListReport() = default;

void TChequeListReport::SetTables(Table& cheques, Table& lines) {
  auto chequeSource = std::make_unique<TTableDataSource>(cheques);
  auto lineSource = std::make_unique<TTableDataSource>(lines);
  // Each cheque's lines are found through the lines table's `BySeq` index on the cheque's
  // `Apchqh_seq`.
  lineSource->SetMasterLink(chequeSource.get(), QStringLiteral("Apchqh_seq"), QStringLiteral("BySeq"));
  // Bind sees the new sources before they replace the old ones, so no field ever points at a
  // released source. Moving a unique_ptr keeps the object's address, so the pointers Bind stored
  // stay valid.
  Bind(chequeSource.get(), lineSource.get());
  chequeSource_ = std::move(chequeSource);
  lineSource_ = std::move(lineSource);
}

void TChequeListReport::ClearTables() {
  // Unbinding must come before the resets; otherwise the report, its fields and the forwarding
  // source would keep pointers to freed sources.
  Bind(nullptr, nullptr);
  lineSource_.reset();
  chequeSource_.reset();
}

void TChequeListReport::Bind(TTableDataSource* cheques, TTableDataSource* lines) {
  report_->SetDataSource(cheques);
  // findChildren searches recursively by default, so every TReportField under the band is rebound,
  // keeping the field name it was built with. Null sources detach them all.
  for (TReportField* f : details_->findChildren<TReportField*>()) f->SetField(cheques, f->Field());
  for (TReportField* f : lines_->findChildren<TReportField*>()) f->SetField(lines, f->Field());
  linesOfCheque_.inner = lines;
}

void TChequeListReport::BeforePrint(const TChequeReportHeading& h, const QString& caption) {
  // The heading's own title wins; an empty one falls back to the owner form's translated caption.
  report_->SetTitle(h.Title.isEmpty() ? caption : h.Title);
  auto label = [&](const char* name, const QString& text) {
    // A label missing from the layout is skipped; DueCaption is absent when the design has no due
    // line.
    if (auto* l = report_->findChild<TReportLabel*>(QString::fromLatin1(name))) l->SetCaption(text);
  };
  label("UserLabel", h.UserName);
  label("CompanyLabel", h.CompanyName);
  label("DateLabel", FormatDatePicture(h.Today, FormatSettings().ShortDateFormat));
  label("DueCaption", h.DueLine + h.DueText);
  // Without a heading title, the title label keeps the design's title.
  if (!h.Title.isEmpty()) label("TitleLabel", h.Title);
  SetReportCurrency(report_, h.CurrencySlot);
}
