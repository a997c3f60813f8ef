/*
 * Holds the report's page set-up, its band tree and the report layer's messages. Top-level bands
 * come from AddBand; sub-detail, child and group bands hang off an existing band through master_,
 * child_, header_ and footer_. Each check throws Exception before a band is made, so a refused
 * call adds nothing. Setters that validate return false and leave the state unchanged. PageNumber,
 * CurrentY and NewPage pass through to the engine only while engine_ is set during a run, and give
 * neutral results otherwise.
 */
#include "runtime/report/report.h"

#include <iterator>

#include "runtime/lang/language_db.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_page.h"
#include "runtime/settings/exception.h"

QString ReportMessage(TReportMessage m) {
  static const char* const kEnglish[] = {
      "No printer is installed: nothing was printed",
      "Printer %1 is not installed: nothing was printed",
      "Printer \"%1\" cannot be used: nothing was printed",
      "No printer or file is chosen: nothing was printed",
      "Printer \"%1\" reported an error",
      "Printer \"%1\" could not start: nothing was printed",
      "The output could not be opened for painting",
      "The output could not be finished",
      "\"%1\" cannot be written: %2",
      "Page %1 could not be started",
      "Picture \"%1\" could not be read: %2",
      "The bar code library could not start",
      "An EAN-13 bar code needs 12 or 13 digits, not \"%1\"",
      "An EAN-13 bar code holds digits only, not \"%1\"",
      "Bar code \"%1\" refused: %2",
      "Sum \"%1\": a value is not a number or the total is out of range",
      "Page %1 of the preview could not be read back"};
  // The enum's value indexes both the language table and the English fallback. The static_assert
  // keeps the fallback table one entry per enum value, up to PageNotRead.
  const int n = static_cast<int>(m);
  static_assert(std::size(kEnglish) == static_cast<int>(TReportMessage::PageNotRead) + 1);
  const QString line = RuntimeMessageLine(QStringLiteral("ReportPrint"), QStringLiteral("PrinterStrings"), n);
  // An empty language line, or none at all, falls back to the English text.
  return line.isEmpty() ? QString::fromUtf8(kEnglish[n]) : line;
}

TReportBand::TReportBand(TReport* report, TBandType type, const QString& name, double height)
    : QObject(report), type_(type) {
  setObjectName(name);
  SetHeight(height);
}

// The constructor makes the report the band's QObject parent, so the cast holds for every band
// that Make creates.
TReport* TReportBand::Report() const { return static_cast<TReport*>(parent()); }

TReportDataSource* TReportBand::DataSource() const {
  // A detail band always follows the report's current source; only sub-detail bands set source_,
  // so other band types return null.
  if (type_ == TBandType::Detail) return Report()->DataSource();
  return source_;
}

void TReportBand::SetKeyField(const QString& field) {
  // The master band's source is read each time the key is asked for, so the key follows that
  // cursor's current row. It is invalid when there is no master or no source.
  key_ = [this, field]() -> QVariant {
    const TReportDataSource* source = master_ ? master_->DataSource() : nullptr;
    return source ? source->Value(field) : QVariant();
  };
}

QVariant TReportBand::KeyValue() const { return key_ ? key_() : QVariant(); }

std::vector<TReportItem*> TReportBand::Items() const {
  std::vector<TReportItem*> items;
  // QObject children keep insertion order; qobject_cast skips any child that is not a report item.
  for (QObject* child : children())
    if (auto* item = qobject_cast<TReportItem*>(child)) items.push_back(item);
  return items;
}

TReport::TReport(QObject* parent) : QObject(parent) {}

TReport::~TReport() = default;

void TReport::SetPaper(QPageSize::PageSizeId id) { paper_ = QPageSize(id); }

bool TReport::SetPaperName(const QString& name) {
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return false;
  // Every predefined size except Custom is tried, against both its key and its display name,
  // ignoring case; the first match wins.
  for (int i = 0; i <= static_cast<int>(QPageSize::LastPageSize); ++i) {
    const auto id = static_cast<QPageSize::PageSizeId>(i);
    if (id == QPageSize::Custom) continue;
    if (QPageSize::key(id).compare(wanted, Qt::CaseInsensitive) == 0 ||
        QPageSize::name(id).compare(wanted, Qt::CaseInsensitive) == 0) {
      paper_ = QPageSize(id);
      return true;
    }
  }
  return false;
}

bool TReport::SetPaperSizeInches(double width, double height) {
  // Written as negations so that NaN is refused as well as zero and negatives.
  if (!(width > 0) || !(height > 0)) return false;
  paper_ = QPageSize(QSizeF(width, height), QPageSize::Inch, QString(), QPageSize::ExactMatch);
  return paper_.isValid();
}

bool TReport::SetMargins(double left, double top, double right, double bottom) {
  // All four values are checked before any is stored, so one negative margin leaves every margin
  // as it was.
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return false;
  margins_[0] = left;
  margins_[1] = top;
  margins_[2] = right;
  margins_[3] = bottom;
  return true;
}

QPageLayout TReport::PageLayout() const {
  // Margins stay zero here because the layout places bands itself, measuring from the paper's
  // corner.
  return QPageLayout(paper_, orientation_, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
}

QSizeF TReport::PageSize() const {
  const QRectF full = PageLayout().fullRect(QPageLayout::Inch);
  return QSizeF(Inches(full.width()), Inches(full.height()));
}

bool TReport::SetColumns(int columns, double space) {
  if (columns < 1 || space < 0) return false;
  columns_ = columns;
  columnSpace_ = space;
  return true;
}

double TReport::ColumnWidth() const {
  const double printable = PageSize().width() - LeftMargin() - RightMargin();
  // Example: width 1056, margins 48 each, 3 columns with a gap of 12 give (960 − 2 × 12) / 3 = 312
  // per column.
  return (printable - columnSpace_ * (columns_ - 1)) / columns_;
}

TReportBand* TReport::Make(TBandType type, const QString& name, double height) {
  return new TReportBand(this, type, name, height);
}

TReportBand* TReport::AddBand(TBandType type, const QString& name, double height) {
  switch (type) {
    case TBandType::SubDetail:
    case TBandType::GroupHeader:
    case TBandType::GroupFooter:
    case TBandType::Child:
      throw Exception(QStringLiteral("Band \"%1\": sub-detail, group and child bands are added "
                                     "to the band they belong to")
                          .arg(name));
    default:
      break;
  }
  // Band returns the first band of that type, so any earlier band of the same kind makes this call
  // throw.
  if (Band(type))
    throw Exception(QStringLiteral("Band \"%1\": the report already has a band of that kind")
                        .arg(name));
  return Make(type, name, height);
}

namespace {

bool IsDataBand(const TReportBand* band) {
  return band && (band->Type() == TBandType::Detail || band->Type() == TBandType::SubDetail);
}

}  // namespace

TReportBand* TReport::AddSubDetail(TReportBand* master, TReportDataSource* source,
                                   const QString& name, double height) {
  if (!IsDataBand(master) || master->Report() != this)
    throw Exception(QStringLiteral("Band \"%1\": a sub-detail follows a detail or sub-detail "
                                   "band of its report")
                        .arg(name));
  // The master decides when this band prints; source_ is the band's own cursor, which DataSource()
  // returns for sub-details.
  TReportBand* band = Make(TBandType::SubDetail, name, height);
  band->master_ = master;
  band->source_ = source;
  return band;
}

TReportBand* TReport::AddChild(TReportBand* parent, const QString& name, double height) {
  if (!parent || parent->Report() != this)
    throw Exception(QStringLiteral("Band \"%1\": a child band needs a parent band of its report")
                        .arg(name));
  // A parent takes one child; a chain of children is built by adding a child to the child.
  if (parent->child_)
    throw Exception(QStringLiteral("Band \"%1\": band \"%2\" already has a child band")
                        .arg(name, parent->objectName()));
  TReportBand* band = Make(TBandType::Child, name, height);
  band->master_ = parent;
  parent->child_ = band;
  return band;
}

TReportBand* TReport::AddGroupHeader(TReportBand* band, const QString& name, double height) {
  if (!IsDataBand(band) || band->Report() != this)
    throw Exception(QStringLiteral("Band \"%1\": a group belongs to a detail or sub-detail band "
                                   "of its report")
                        .arg(name));
  // A data band may take several headers; the ones added first are the outer groups.
  TReportBand* header = Make(TBandType::GroupHeader, name, height);
  header->master_ = band;
  return header;
}

TReportBand* TReport::AddGroupFooter(TReportBand* header, const QString& name, double height) {
  if (!header || header->Type() != TBandType::GroupHeader || header->Report() != this)
    throw Exception(QStringLiteral("Band \"%1\": a group footer closes a group header of its "
                                   "report")
                        .arg(name));
  if (header->footer_)
    throw Exception(QStringLiteral("Band \"%1\": group \"%2\" already has a footer")
                        .arg(name, header->objectName()));
  TReportBand* footer = Make(TBandType::GroupFooter, name, height);
  // The footer shares its header's data band, and the two point at each other so the engine can
  // find either one from the other.
  footer->master_ = header->master_;
  footer->header_ = header;
  header->footer_ = footer;
  return footer;
}

TReportBand* TReport::Band(TBandType type) const {
  for (TReportBand* band : Bands())
    if (band->Type() == type) return band;
  return nullptr;
}

std::vector<TReportBand*> TReport::Bands() const {
  std::vector<TReportBand*> bands;
  for (QObject* child : children())
    if (auto* band = qobject_cast<TReportBand*>(child)) bands.push_back(band);
  return bands;
}

// Outside a run the page number and position read as 0, and NewPage does nothing.
int TReport::PageNumber() const { return engine_ ? engine_->PageNumber() : 0; }

double TReport::CurrentY() const { return engine_ ? engine_->CurrentY() : 0; }

void TReport::NewPage() {
  if (engine_) engine_->RequestNewPage();
}
