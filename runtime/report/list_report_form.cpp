/*
 * Builds the shared layout of a landscape listing over a caller's data source. The constructor
 * sets the paper and margins, then fills a page header band with a company line, a centred title,
 * a user line, date, time and page-number slots on the right and a rule, and adds an empty detail
 * band. Subclasses place their own columns with Label and Field, measured against Width(). Callers
 * fill the names with SetHeader and call StampRun just before each run, so the date, time and
 * document title match that run.
 */
#include "runtime/report/list_report_form.h"

#include <QDate>
#include <QTime>

#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

namespace {

// Report units are 1/96 inch, so 38 is just under 0.4 inch on every side.
constexpr double kMargin = 38;

}  // namespace

TListReportForm::TListReportForm(const QString& name, const QString& title, double headerHeight,
                                 TReportDataSource* rows, QWidget* parent)
    : TReportForm(name, parent) {
  TReport& r = *QuickRep1;
  r.SetOrientation(QPageLayout::Landscape);
  r.SetMargins(kMargin, kMargin, kMargin, kMargin);
  r.SetDataSource(rows);
  // Read only after the orientation and margins are set, since Width() depends on both; on Letter,
  // 11 × 96 − 2 × 38 = 980.
  const double width = Width();

  PageHeader = r.AddBand(TBandType::PageHeader, QStringLiteral("PageHeaderBand"), headerHeight);
  CompanyLabel = Label(PageHeader, "CompanyLabel", QString(), 0, 0);
  CompanyLabel->SetFontSize(11);
  CompanyLabel->SetBold(true);
  // Fixed to the full width so that centring uses the whole line between the margins.
  TitleLabel = Label(PageHeader, "TitleLabel", title, 0, 0, width, Qt::AlignHCenter);
  TitleLabel->SetFontSize(12);
  TitleLabel->SetBold(true);
  UserLabel = Label(PageHeader, "UserLabel", QString(), 0, 18);
  // The right-hand block starts 120 units before the right margin and its values 45 units after
  // that; at width 980 that is 860 and 905.
  const double right = width - 120;
  Label(PageHeader, "DateLabel", QStringLiteral("Date :"), right, 0);
  dateValue_ = Label(PageHeader, "DateValue", QString(), right + 45, 0);
  Label(PageHeader, "TimeLabel", QStringLiteral("Time :"), right, kLine);
  timeValue_ = Label(PageHeader, "TimeValue", QString(), right + 45, kLine);
  Label(PageHeader, "PageLabel", QStringLiteral("Page :"), right, 2 * kLine);
  auto* page = new TReportPageNumber(PageHeader, QStringLiteral("PageNumber"));
  page->SetGeometry(right + 45, 2 * kLine, 0, 0);
  page->SetFontSize(kFont);
  auto* rule = new TReportShape(PageHeader, QStringLiteral("HeaderRule"));
  // The rule is 1 unit high and sits 4 units above the header's bottom, under the column headings.
  rule->SetGeometry(0, headerHeight - 4, width, 1);

  // One printed line plus 2 units of spacing: 15 units per row.
  Detail = r.AddBand(TBandType::Detail, QStringLiteral("DetailBand"), kLine + 2);
}

TListReportForm::~TListReportForm() = default;

double TListReportForm::Width() const { return QuickRep1->PageSize().width() - 2 * kMargin; }

TReportLabel* TListReportForm::Label(TReportBand* band, const char* name, const QString& caption, double left,
                                     double top, double width, Qt::Alignment alignment) {
  auto* label = new TReportLabel(band, QString::fromLatin1(name), caption);
  label->SetGeometry(left, top, 0, 0);
  label->SetFontSize(kFont);
  // Zero or a negative width keeps the label as wide as its text, and `alignment` is then ignored.
  if (width > 0) {
    label->SetAutoSize(false);
    label->SetWidth(width);
    label->SetAlignment(alignment);
  }
  return label;
}

TReportField* TListReportForm::Field(TReportBand* band, TReportDataSource* rows, const char* field, double left,
                                     double top, double width, Qt::Alignment alignment) {
  // The field's name serves both as the item's object name and as the column read from `rows`.
  auto* item = new TReportField(band, QString::fromLatin1(field), rows, QString::fromLatin1(field));
  item->SetGeometry(left, top, width, 0);
  item->SetAutoSize(false);
  item->SetAlignment(alignment);
  item->SetFontSize(kFont);
  return item;
}

void TListReportForm::SetHeader(const QString& companyName, const QString& userName) {
  CompanyLabel->SetCaption(companyName);
  UserLabel->SetCaption(userName);
}

// The date uses the regional short-date picture and the time a 24-hour clock. The title is copied
// from TitleLabel at this point, so a caption changed after construction still becomes the
// document's title.
void TListReportForm::StampRun() {
  dateValue_->SetCaption(FormatDatePicture(QDate::currentDate(), FormatSettings().ShortDateFormat));
  timeValue_->SetCaption(QTime::currentTime().toString(QStringLiteral("HH:mm")));
  QuickRep1->SetTitle(TitleLabel->Caption());
}
