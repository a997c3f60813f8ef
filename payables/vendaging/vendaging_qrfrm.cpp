/*
 * Feeds the aging engine's results to the report bands and lays out both reports. TAgingDataSource
 * walks the engine's printed suppliers, and in per-row mode each supplier's rows, answering each
 * field name with the current supplier's or row's value. TAgingReport builds the shared header and
 * the six amount columns. Run creates an engine for one pass, attaches it to the data source for
 * the length of the action, then detaches it. The detailed report adds a group band keyed on the
 * supplier code with per-supplier sums; the summary prints one Detail line of sums per supplier.
 */
#include "payables/vendaging/vendaging_qrfrm.h"

#include <QDate>
#include <QHash>

#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

// ---- The rows

namespace {

// Col0 must stay last: the six amount columns take Col0 to Col0 + 5, and Value tells them apart
// with f >= Col0.
enum TAgingField { Code, Name, Comments, Invoice, Ref, Date, DueDate, Type, Abrev, Days, Col0 };

int AgingFieldOf(const QString& field) {
  static const QHash<QString, int> fields = [] {
    QHash<QString, int> f{{QStringLiteral("sup_code"), Code},      {QStringLiteral("sup_name"), Name},
                          {QStringLiteral("sup_comments"), Comments}, {QStringLiteral("cap_invoice"), Invoice},
                          {QStringLiteral("cap_ref"), Ref},        {QStringLiteral("cap_date"), Date},
                          {QStringLiteral("cap_du_date"), DueDate}, {QStringLiteral("cap_type"), Type},
                          {QStringLiteral("abrev"), Abrev},        {QStringLiteral("cap_days"), Days}};
    for (int k = 0; k < 6; ++k) f.insert(QStringLiteral("cap_col%1").arg(k), Col0 + k);
    return f;
  }();
  // Names are lowered first, so "Cap_invoice" and "cap_invoice" both match; an unknown name gives
  // -1, which Value answers with an empty value.
  return fields.value(field.toLower(), -1);
}

// An invalid date becomes a null variant rather than an invalid QDate.
QVariant DateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

}  // namespace

void TAgingDataSource::First() {
  supplier_ = nullptr;
  row_ = 0;
  if (!engine_) return;
  engine_->Start();
  // Start resets the engine's totals and cursors, so each pass of the report starts from the first
  // supplier.
  supplier_ = engine_->NextPrinted();
}

void TAgingDataSource::Next() {
  if (!supplier_) return;
  // A printed supplier has at least one row, so row 0 is valid whenever a supplier is reached; in
  // summary mode each supplier is one record.
  if (perRow_ && ++row_ < supplier_->Rows.size()) return;
  row_ = 0;
  supplier_ = engine_->NextPrinted();
}

bool TAgingDataSource::Eof() const { return supplier_ == nullptr; }

QVariant TAgingDataSource::Value(const QString& field) const {
  if (!supplier_) return {};
  const int f = AgingFieldOf(field);
  switch (f) {
    case Code: return supplier_->Code;
    case Name: return supplier_->Name;
    case Comments: return supplier_->Comments;
    default: break;
  }
  // Summary mode answers only the supplier's fields and its six sums, so row fields such as
  // `Cap_invoice` come back empty.
  if (!perRow_) {
    if (f >= Col0) return QVariant::fromValue(supplier_->Sums[f - Col0]);
    return {};
  }
  const TAgingRow& r = supplier_->Rows[row_];
  switch (f) {
    case Invoice: return r.Invoice;
    case Ref: return r.Ref;
    case Date: return DateValue(r.Date);
    case DueDate: return DateValue(r.DueDate);
    // `Cap_type` gives the raw type code; `abrev` gives its text.
    case Type: return r.Type;
    case Abrev: return r.Abrev;
    case Days: return r.Days;
    default: break;
  }
  // Example: `cap_col3` maps to Col0 + 3 and returns the row's amount only when the row ages into
  // column 3; otherwise it returns the column's default value.
  if (f >= Col0) return QVariant::fromValue(r.Cols[f - Col0]);
  return {};
}

// ---- Both reports

namespace {

constexpr double kHeadingTop = 66;
constexpr double kHeaderHeight = 86;
// The amount columns: the amount, then columns 1 to 5.
constexpr double kAmountLeft = 380, kAmountStep = 100, kAmountWidth = 95;
const QString kMoney = QStringLiteral("$###,###,##0.00");

// Example: k = 2 gives 380 + 2 × 100 = 580, and with fields 95 wide, 5 remain between columns.
double AmountLeft(int k) { return kAmountLeft + k * kAmountStep; }

}  // namespace

TAgingReport::TAgingReport(const QString& name, bool perRow, const QString& listing, QWidget* parent)
    : TListReportForm(name, QStringLiteral("Aging of Supplier Accounts"), kHeaderHeight, &rows_, parent),
      rows_(perRow) {
  const double width = Width();
  ListingLabel = Label(PageHeader, "ListingLabel", listing, 0, 18, width, Qt::AlignHCenter);
  ReportDateLabel = Label(PageHeader, "ReportDateLabel", QString(), 0, 18 + kLine, width, Qt::AlignHCenter);
  Label(PageHeader, "AmountTitle", QStringLiteral("Amount"), AmountLeft(0), kHeadingTop, kAmountWidth, Qt::AlignRight)
      ->SetBold(true);
  for (int k = 1; k <= 5; ++k) {
    // The labels are named ColumnTitle1 to ColumnTitle5, and SetColumnNames fills their captions
    // later.
    const QByteArray name = "ColumnTitle" + QByteArray::number(k);
    ColumnTitles[k - 1] = Label(PageHeader, name.constData(), QString(), AmountLeft(k), kHeadingTop, kAmountWidth, Qt::AlignRight);
    ColumnTitles[k - 1]->SetBold(true);
  }
}

TAgingReport::~TAgingReport() = default;

TReportField* TAgingReport::Field(TReportBand* band, const char* field, double left, double width,
                                  Qt::Alignment alignment) {
  // Every field reads from this report's own data source, at the top of its band.
  return TListReportForm::Field(band, &rows_, field, left, 0, width, alignment);
}

void TAgingReport::AmountFields(TReportBand* band) {
  for (int k = 0; k < 6; ++k) {
    // The names cap_col0 to cap_col5 are the ones AgingFieldOf maps to the six amounts.
    const QByteArray field = "cap_col" + QByteArray::number(k);
    Field(band, field.constData(), AmountLeft(k), kAmountWidth, Qt::AlignRight)->SetDesignMask(kMoney);
  }
}

void TAgingReport::AmountSums(TReportBand* band, TReportBand* rows, const char* prefix, bool reset) {
  for (int k = 0; k < 6; ++k) {
    auto* sum = new TReportSum(band, QString::fromLatin1(prefix) + QString::number(k));
    sum->SetGeometry(AmountLeft(k), 2, kAmountWidth, 0);
    sum->SetAutoSize(false);
    sum->SetAlignment(Qt::AlignRight);
    sum->SetFontSize(kFont);
    sum->SetBold(true);
    sum->SetDesignMask(kMoney);
    // Each sum adds the matching cap_col field of every record printed in `rows`.
    sum->SetSum(rows, QStringLiteral("cap_col%1").arg(k));
    // With reset on, the sum clears after it prints, giving per-supplier sums in a footer; the
    // total band keeps accumulating.
    sum->SetResetAfterPrint(reset);
  }
}

void TAgingReport::TotalBand(TReportBand* rows) {
  TReportBand* summary = QuickRep1->AddBand(TBandType::Summary, QStringLiteral("SummaryBand"), kLine + 10);
  auto* rule = new TReportShape(summary, QStringLiteral("TotalRule"));
  // The rule runs from the amount column's left edge, 380, to the fifth column's right edge, 880 +
  // 95 = 975, so it is 595 wide.
  rule->SetGeometry(AmountLeft(0), 0, AmountLeft(5) + kAmountWidth - AmountLeft(0), 1);
  Label(summary, "TotalLabel", QStringLiteral(" TOTAL "), 0, 2)->SetBold(true);
  AmountSums(summary, rows, "Total", false);
}

void TAgingReport::SetColumnNames(const QStringList& names) {
  for (int k = 0; k < 5; ++k) ColumnTitles[k]->SetCaption(names.value(k));
}

void TAgingReport::Run(Database& db, const TAgingOptions& options, bool comments,
                       const std::function<void(TReport&)>& action) {
  AgingEngine engine(db, options);
  // The engine lives only for this call, and TDetach clears the pointer on every way out, so the
  // data source never keeps pointing at a destroyed engine.
  rows_.SetEngine(&engine);
  struct TDetach {
    TAgingDataSource& rows;
    ~TDetach() { rows.SetEngine(nullptr); }
  } detach{rows_};
  Comments->SetEnabled(comments);
  ReportDateLabel->SetCaption(FormatDatePicture(options.ReportDate, FormatSettings().ShortDateFormat));
  StampRun();
  // The action must be done with the rows before it returns, because the engine is destroyed right
  // after.
  action(*QuickRep1);
}

// ---- The detailed report

namespace {

// Left edges of the detailed columns, all before the amounts at 380.
constexpr double kInvoice = 0, kDate = 74, kDue = 140, kRef = 206, kType = 280, kDays = 334;

}  // namespace

Tvendaging_qrfrm::Tvendaging_qrfrm(QWidget* parent)
    : TAgingReport(QStringLiteral("vendaging_qrfrm"), true, QStringLiteral("Detail Listing"), parent) {
  for (const auto& [name, caption, left] :
       {std::tuple{"InvoiceTitle", "Invoice #", kInvoice}, std::tuple{"DateTitle", "Date", kDate},
        std::tuple{"DueDateTitle", "Due date", kDue}, std::tuple{"ReferenceTitle", "Reference", kRef},
        std::tuple{"TypeTitle", "Type", kType}})
    Label(PageHeader, name, QString::fromLatin1(caption), left, kHeadingTop)->SetBold(true);
  Label(PageHeader, "DaysTitle", QStringLiteral("Days"), kDays, kHeadingTop, 40, Qt::AlignRight)->SetBold(true);

  Field(Detail, "Cap_invoice", kInvoice, 70);
  Field(Detail, "Cap_date", kDate, 62);
  Field(Detail, "Cap_du_date", kDue, 62);
  Field(Detail, "Cap_ref", kRef, 70);
  // The Type column shows the abbreviation, not the raw `Cap_type`.
  Field(Detail, "abrev", kType, 50);
  Field(Detail, "cap_days", kDays, 40, Qt::AlignRight);
  AmountFields(Detail);

  // Per supplier: its code and name, the comments when asked, its rows and
  // their sums.
  SupplierBand = QuickRep1->AddGroupHeader(Detail, QStringLiteral("SupplierBand"), kLine + 6);
  SupplierBand->SetKeyField(QStringLiteral("Sup_code"));
  Field(SupplierBand, "Sup_code", 0, 70)->SetBold(true);
  Field(SupplierBand, "Sup_name", 74, 300)->SetBold(true);
  Comments = QuickRep1->AddChild(SupplierBand, QStringLiteral("CommentsBand"), kLine + 2);
  Field(Comments, "Sup_comments", 74, 600);
  SupplierFooter = QuickRep1->AddGroupFooter(SupplierBand, QStringLiteral("SupplierFooter"), kLine + 8);
  // Sums the Detail rows and resets after each supplier's footer prints.
  AmountSums(SupplierFooter, Detail, "SupplierSum", true);
  // The grand total sums the same Detail rows without resetting.
  TotalBand(Detail);
}

// ---- The summary

Tvendaging_qrfrm2::Tvendaging_qrfrm2(QWidget* parent)
    : TAgingReport(QStringLiteral("vendaging_qrfrm2"), false, QStringLiteral("Summary Listing"), parent) {
  // In the summary each Detail record is one supplier, so its amount fields carry that supplier's
  // sums and the total band adds them up.
  Label(PageHeader, "SupplierTitle", QStringLiteral("Supplier"), 0, kHeadingTop)->SetBold(true);
  Label(PageHeader, "NameTitle", QStringLiteral("Name"), 74, kHeadingTop)->SetBold(true);
  Field(Detail, "Sup_code", 0, 70);
  Field(Detail, "Sup_name", 74, 300);
  AmountFields(Detail);
  // The comments band follows each supplier's line.
  Comments = QuickRep1->AddChild(Detail, QStringLiteral("CommentsBand"), kLine + 2);
  Field(Comments, "Sup_comments", 74, 600);
  TotalBand(Detail);
}
