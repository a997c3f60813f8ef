#pragma once
// Lays a report out into pages, one page at a time: each finished page goes
// to a sink (a renderer paints it and lets it go; the preview keeps them).

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_page.h"
#include <unordered_map>

struct TLayoutResult {
  bool ok = false;
  int pages = 0;
  QString error;         // why the run stopped, when not ok
  QStringList warnings;  // items that could not print (bad bar codes, bad sums)
};

// Receives each finished page; returns false to stop the run (with `error`
// set by the sink through the result of LayoutReport's caller).
using TPageSink = std::function<bool(TReportPage& page)>;

// Lays the report out, page by page. A report being laid out cannot start
// another run (the result says so).
TLayoutResult LayoutReport(TReport& report, const TPageSink& sink);

// Every page at once (tests, preview).
std::vector<TReportPage> LayoutPages(TReport& report, TLayoutResult* result = nullptr);

// The layout engine: the state of one run (used through LayoutReport).
class TReportEngine {
 public:
  TReportEngine(TReport& report, const TPageSink& sink);
  TLayoutResult Run();

  int PageNumber() const { return pageNumber_; }
  double CurrentY() const { return y_; }
  void RequestNewPage() { breakPending_ = true; }

 private:
  void Prepare();
  void StartPage();
  void FinishPage();
  void NewPage();
  void CloseColumnRow();
  double ChainHeight(TReportBand* band) const;
  double PlaceFixedChain(TReportBand* band, double top);
  bool PrintBand(TReportBand* band);
  void PrintDataBand(TReportBand* band);
  void Emit(TReportBand* band, double left, double top);
  void AfterRow(TReportBand* band);

  TReport& report_;
  const TPageSink& sink_;
  TReportPage page_;
  bool pageOpen_ = false;
  int pageNumber_ = 0;
  double y_ = 0;
  double bodyBottom_ = 0;
  bool bodyOnPage_ = false;  // any band beyond page header and column header
  bool dataOnPage_ = false;  // any band beyond those and the title
  bool breakPending_ = false;
  bool stopped_ = false;
  // Columns of the detail band.
  int column_ = 0;
  double rowTop_ = 0, rowHeight_ = 0;

  TReportBand* title_ = nullptr;
  TReportBand* pageHeader_ = nullptr;
  TReportBand* columnHeader_ = nullptr;
  TReportBand* detail_ = nullptr;
  TReportBand* summary_ = nullptr;
  TReportBand* pageFooter_ = nullptr;
  std::unordered_map<const TReportBand*, std::vector<TReportItem*>> items_;
  std::unordered_map<const TReportBand*, std::vector<TReportBand*>> subDetails_;
  std::unordered_map<const TReportBand*, std::vector<TReportBand*>> groups_;
  std::unordered_map<const TReportBand*, std::vector<TReportSum*>> sumsOfRows_;
  std::unordered_map<const TReportBand*, std::vector<TReportSum*>> resetAfterPrint_;
  std::vector<TReportField*> trailingFields_;
  TLayoutResult result_;
  TPrintContext context_;
};
