/*
 * Turns a report's bands into pages and hands each finished page to the sink. Run prepares the
 * bands, then walks the detail band's rows, printing group headers and footers, sub-details and
 * child bands. PrintBand is the one place a body band is placed: it moves y_ down the page, opens
 * a new page when a band would cross bodyBottom_, and sets detail bands side by side when the
 * report has several columns. StartPage and FinishPage place the page header, title, column header
 * and page footer. Once the sink refuses a page, stopped_ is set and later print calls return
 * early.
 */
#include "runtime/report/report_layout.h"

#include <algorithm>
#include <set>

namespace {

// Slack for rounding in the overflow test, so that a band ending exactly on bodyBottom_ after
// summed heights still fits.
constexpr double kEpsilon = 1e-6;

bool IsDataBand(const TReportBand* band) {
  return band->Type() == TBandType::Detail || band->Type() == TBandType::SubDetail;
}

// The band a child band hangs from, through any number of children.
const TReportBand* RootBand(const TReportBand* band) {
  while (band->Type() == TBandType::Child && band->Master()) band = band->Master();
  return band;
}

// Marks the report as running for the time of a run, also when a band event
// throws.
class TRunGuard {
 public:
  // Takes the slot by reference and clears it in the destructor, so the report is free for a new
  // run however Run is left.
  TRunGuard(TReportEngine*& slot, TReportEngine* engine) : slot_(slot) { slot_ = engine; }
  ~TRunGuard() { slot_ = nullptr; }
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;

 private:
  TReportEngine*& slot_;
};

}  // namespace

TReportEngine::TReportEngine(TReport& report, const TPageSink& sink)
    : report_(report), sink_(sink) {
  context_.warnings = &result_.warnings;
}

void TReportEngine::Prepare() {
  // The sources that data bands read: a trailing band shows their row last
  // printed. A field of any other source (a fixed record, totals kept by
  // the report's events) reads it as it stands when the band prints.
  std::set<const TReportDataSource*> rowSources;
  for (const TReportBand* band : report_.Bands())
    if (IsDataBand(band) && band->DataSource()) rowSources.insert(band->DataSource());
  for (TReportBand* band : report_.Bands()) {
    switch (band->Type()) {
      case TBandType::Title: title_ = band; break;
      case TBandType::PageHeader: pageHeader_ = band; break;
      case TBandType::ColumnHeader: columnHeader_ = band; break;
      case TBandType::Detail: detail_ = band; break;
      case TBandType::Summary: summary_ = band; break;
      case TBandType::PageFooter: pageFooter_ = band; break;
      // Sub-detail and group header bands are filed under their master band in the report's band
      // order; PrintDataBand treats index 0 as the outermost group.
      case TBandType::SubDetail: subDetails_[band->Master()].push_back(band); break;
      case TBandType::GroupHeader: groups_[band->Master()].push_back(band); break;
      case TBandType::GroupFooter:
      case TBandType::Child: break;
    }
    std::vector<TReportItem*>& items = items_[band];
    items = band->Items();
    // A child band is trailing when the band it hangs from is. Fields under a group footer, page
    // footer or summary, directly or through children, are trailing.
    const TBandType root = RootBand(band)->Type();
    const bool trailing = root == TBandType::GroupFooter || root == TBandType::PageFooter ||
                          root == TBandType::Summary;
    for (TReportItem* item : items) {
      item->Prepare(report_);
      if (auto* sum = qobject_cast<TReportSum*>(item)) {
        sum->Reset();
        // Sums tied to a data band add up once per row in AfterRow. Sums marked ResetAfterPrint
        // start again after each print of their band in Emit.
        if (sum->Rows()) sumsOfRows_[sum->Rows()].push_back(sum);
        if (sum->ResetAfterPrint()) resetAfterPrint_[band].push_back(sum);
      } else if (auto* field = qobject_cast<TReportField*>(item)) {
        field->trailing_ = trailing && rowSources.count(field->Source()) > 0;
        field->last_ = QVariant();
        if (trailing) trailingFields_.push_back(field);
      }
    }
  }
}

TLayoutResult TReportEngine::Run() {
  if (report_.engine_) {
    result_.error = QStringLiteral("The report is already being laid out");
    return result_;
  }
  TRunGuard guard(report_.engine_, this);
  Prepare();
  StartPage();
  if (detail_) PrintDataBand(detail_);
  CloseColumnRow();
  if (summary_) PrintBand(summary_);
  breakPending_ = false;  // a break asked for after the last band starts no empty page
  FinishPage();
  result_.pages = pageNumber_;
  result_.ok = !stopped_;
  if (stopped_ && result_.error.isEmpty())
    result_.error = QStringLiteral("The report was stopped on page %1").arg(pageNumber_);
  return result_;
}

double TReportEngine::ChainHeight(TReportBand* band) const {
  double height = 0;
  // Stops at the first disabled band, so a disabled child also hides the children after it.
  for (; band && band->Enabled(); band = band->ChildBand()) height += band->Height();
  return height;
}

double TReportEngine::PlaceFixedChain(TReportBand* band, double top) {
  double offset = 0;
  for (; band && band->Enabled(); band = band->ChildBand()) {
    bool print = true;
    // A band refused by its OnBeforePrint ends the chain and skips its children. For the page
    // footer, the space ChainHeight reserved stays empty.
    if (band->OnBeforePrint) band->OnBeforePrint(*band, print);
    if (!print) break;
    Emit(band, report_.LeftMargin(), top + offset);
    offset += band->Height();
    if (band->OnAfterPrint) band->OnAfterPrint(*band);
  }
  return offset;
}

void TReportEngine::StartPage() {
  ++pageNumber_;
  page_ = TReportPage();
  page_.number = pageNumber_;
  page_.size = report_.PageSize();
  context_.pageNumber = pageNumber_;
  pageOpen_ = true;
  bodyOnPage_ = dataOnPage_ = false;
  column_ = 0;
  rowHeight_ = 0;
  y_ = report_.TopMargin();
  // The page footer's chain is kept free at the bottom. For example, page height 1056, bottom
  // margin 48 and footer 40 leave bands room down to 968.
  bodyBottom_ = page_.size.height() - report_.BottomMargin() - ChainHeight(pageFooter_);
  if (pageHeader_) y_ += PlaceFixedChain(pageHeader_, y_);
  // The title goes through PrintBand, so it can break the page and counts as body but not as data.
  if (pageNumber_ == 1 && title_) PrintBand(title_);
  if (columnHeader_) y_ += PlaceFixedChain(columnHeader_, y_);
}

void TReportEngine::FinishPage() {
  if (!pageOpen_) return;
  CloseColumnRow();
  if (pageFooter_)
    PlaceFixedChain(pageFooter_,
                    page_.size.height() - report_.BottomMargin() - ChainHeight(pageFooter_));
  pageOpen_ = false;
  // A page is sent at most once; after a refusal no later page is sent or started.
  if (!stopped_ && !sink_(page_)) stopped_ = true;
}

void TReportEngine::NewPage() {
  FinishPage();
  breakPending_ = false;
  if (!stopped_) StartPage();
}

void TReportEngine::CloseColumnRow() {
  column_ = 0;
  rowHeight_ = 0;
}

void TReportEngine::Emit(TReportBand* band, double left, double top) {
  const QPointF origin(left, top);
  for (TReportItem* item : items_[band])
    if (item->Enabled()) item->Print(context_, origin, page_);
  const auto reset = resetAfterPrint_.find(band);
  if (reset != resetAfterPrint_.end())
    for (TReportSum* sum : reset->second) sum->Reset();
}

void TReportEngine::AfterRow(TReportBand* band) {
  const TReportDataSource* source = band->DataSource();
  // Runs just before a data band prints, so sums and trailing fields already hold the row being
  // printed. At end of data nothing is read.
  if (!source || source->Eof()) return;
  const auto sums = sumsOfRows_.find(band);
  if (sums != sumsOfRows_.end())
    for (TReportSum* sum : sums->second) sum->Accumulate();
  for (TReportField* field : trailingFields_)
    if (field->source_ == source) field->last_ = source->Value(field->field_);
}

bool TReportEngine::PrintBand(TReportBand* band) {
  if (stopped_ || !band || !band->Enabled()) return false;
  bool print = true;
  if (band->OnBeforePrint) band->OnBeforePrint(*band, print);
  if (!print || stopped_) return false;
  // ForceNewPage breaks only once data is on the page, so a forced band at the top of a page
  // leaves no empty page before it.
  if (band->ForceNewPage() && dataOnPage_) breakPending_ = true;
  if (breakPending_) NewPage();
  if (stopped_) return false;

  const double height = band->Height();
  const bool columnar = band->Type() == TBandType::Detail && report_.Columns() > 1;
  double left = report_.LeftMargin();
  double top = y_;
  // Later columns of a row reuse the row's top. With column width 200 and space 10, column 2
  // starts 420 units right of the left margin.
  if (columnar && column_ > 0) {
    left += column_ * (report_.ColumnWidth() + report_.ColumnSpace());
    top = rowTop_;
  } else {
    CloseColumnRow();
    // For example, y_ 960, height 50 and bodyBottom_ 1000 start a new page. On a page with no body
    // yet the band prints even when too tall, so one oversized band cannot make endless pages. A
    // KeepOnPage band stays where it is.
    if (y_ + height > bodyBottom_ + kEpsilon && bodyOnPage_ && !band->KeepOnPage()) {
      NewPage();
      if (stopped_) return false;
    }
    top = rowTop_ = y_;
  }
  if (IsDataBand(band)) AfterRow(band);
  Emit(band, left, top);
  if (columnar) {
    // The row is as tall as its tallest column. After the last column the row closes, and the next
    // detail starts a row below it.
    rowHeight_ = std::max(rowHeight_, height);
    y_ = rowTop_ + rowHeight_;
    if (++column_ == report_.Columns()) CloseColumnRow();
  } else {
    y_ = top + height;
  }
  bodyOnPage_ = true;
  if (band->Type() != TBandType::Title) dataOnPage_ = true;
  if (band->OnAfterPrint) band->OnAfterPrint(*band);
  PrintBand(band->ChildBand());
  return true;
}

void TReportEngine::PrintDataBand(TReportBand* band) {
  TReportDataSource* source = band->DataSource();
  const std::vector<TReportBand*>& subDetails = subDetails_[band];
  if (!source) {
    // A detail band without data prints once (a single-sheet document).
    if (band->Type() == TBandType::Detail && PrintBand(band))
      for (TReportBand* sub : subDetails) PrintDataBand(sub);
    return;
  }
  source->First();
  // An empty source prints no group headers or footers; only a sub-detail marked PrintIfEmpty
  // shows once.
  if (source->Eof()) {
    if (band->Type() == TBandType::SubDetail && band->PrintIfEmpty()) PrintBand(band);
    return;
  }
  const std::vector<TReportBand*>& groups = groups_[band];
  std::vector<QVariant> keys(groups.size());
  bool first = true;
  while (!source->Eof() && !stopped_) {
    std::vector<QVariant> newKeys(groups.size());
    // changed ends as the index of the outermost group whose key differs, or the group count when
    // none differ. On the first row it is 0, so every header prints.
    size_t changed = first ? 0 : groups.size();
    for (size_t i = 0; i < groups.size(); ++i) {
      newKeys[i] = groups[i]->KeyValue();
      if (i < changed && newKeys[i] != keys[i]) changed = i;
    }
    // Footers close inner groups first, then headers open outer groups first. For keys (N, A) then
    // (N, B), changed is 1: the second group's footer and header print. For (N, B) then (S, B),
    // changed is 0: both footers print innermost first, then both headers outermost first.
    if (!first)
      for (size_t i = groups.size(); i-- > changed;) PrintBand(groups[i]->GroupFooter());
    for (size_t i = changed; i < groups.size(); ++i) PrintBand(groups[i]);
    keys = std::move(newKeys);
    PrintBand(band);
    // Each sub-detail restarts its source from First for every row of this band.
    for (TReportBand* sub : subDetails) PrintDataBand(sub);
    source->Next();
    first = false;
  }
  // After the last row every group is closed, innermost first.
  for (size_t i = groups.size(); i-- > 0;) PrintBand(groups[i]->GroupFooter());
}

TLayoutResult LayoutReport(TReport& report, const TPageSink& sink) {
  TReportEngine engine(report, sink);
  return engine.Run();
}

std::vector<TReportPage> LayoutPages(TReport& report, TLayoutResult* result) {
  std::vector<TReportPage> pages;
  // The sink moves each page into the list and never stops the run.
  const TLayoutResult r = LayoutReport(report, [&pages](TReportPage& page) {
    pages.push_back(std::move(page));
    return true;
  });
  if (result) *result = r;
  return pages;
}
