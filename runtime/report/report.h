#pragma once
// A report: a page set-up and bands of printed items, read from data sources.
// Bands and items are QObjects: bands are children of the report, items
// children of their band, so report->findChildren<TReportText*>() reaches
// every text item (and its masks). Sizes and positions are report units
// (1/96 inch; see Inches()).

#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

#include "runtime/report/report_data.h"

class TReport;
class TReportItem;
class TReportEngine;

// The report layer's own messages, line n of runtime.lang's
// [ReportPrint/PrinterStrings] in the session's language; the English line
// when no language table is loaded.
enum class TReportMessage {
  NoPrinter = 0,            // no printer installed
  PrinterNotInstalled = 1,  // %1 the printer's number
  PrinterUnusable = 2,      // %1 the printer's name
  NothingChosen = 3,        // nothing chosen at the printer set-up
  PrinterError = 4,         // %1 the printer's name
  PrinterDidNotStart = 5,   // %1 the printer's name
  OutputNotOpened = 6,      // the output could not be painted on
  OutputNotFinished = 7,
  FileNotWritten = 8,       // %1 the file, %2 the system's reason
  PageNotStarted = 9,       // %1 the page number
  PictureNotRead = 10,      // %1 the file, %2 the reason
  BarCodeLibrary = 11,      // the bar code library could not start
  BarCodeLength = 12,       // %1 the text
  BarCodeDigits = 13,       // %1 the text
  BarCodeRefused = 14,      // %1 the text, %2 the library's reason
  SumInvalid = 15,          // %1 the sum's name
  PageNotRead = 16,         // %1 the page number, kept by the preview
};
QString ReportMessage(TReportMessage m);

enum class TBandType {
  Title,         // once, on the first page, under the page header
  PageHeader,    // top of every page
  ColumnHeader,  // under the page header (and title) on every page
  Detail,        // once per row of the report's data source
  SubDetail,     // once per row of its own source, after each row of its master band
  GroupHeader,   // before the rows of a group (a run of equal keys) of its data band
  GroupFooter,   // after the rows of that group
  Child,         // after its parent band, each time the parent prints
  Summary,       // once, after the last row
  PageFooter,    // bottom of every page
};

class TReportBand : public QObject {
  Q_OBJECT

 public:
  TBandType Type() const { return type_; }
  TReport* Report() const;

  double Height() const { return height_; }
  void SetHeight(double height) { height_ = height < 0 ? 0 : height; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Starts a new page before the band unless nothing but the page header,
  // title and column header is on the page yet.
  bool ForceNewPage() const { return forceNewPage_; }
  void SetForceNewPage(bool force) { forceNewPage_ = force; }
  // Prints on the current page even where it passes the page's bottom (what
  // passes the paper's edge is cut off), instead of starting a new page:
  // for documents whose page is one sheet of stationery.
  bool KeepOnPage() const { return keepOnPage_; }
  void SetKeepOnPage(bool keep) { keepOnPage_ = keep; }

  // Detail: the report's source; sub-detail: its own.
  TReportDataSource* DataSource() const;
  // Sub-detail: the data band it follows; group header and footer: their
  // data band; child: its parent band.
  TReportBand* Master() const { return master_; }
  TReportBand* ChildBand() const { return child_; }

  // Sub-detail: print the band once (fields empty) when its source has no
  // row for the master row.
  bool PrintIfEmpty() const { return printIfEmpty_; }
  void SetPrintIfEmpty(bool print) { printIfEmpty_ = print; }

  // Group header: the key whose change starts a new group; a field of the
  // data band's source, or a function. Without a key, the group holds every
  // row (the header prints before the first row, the footer after the last).
  void SetKeyField(const QString& field);
  void SetKey(std::function<QVariant()> key) { key_ = std::move(key); }
  QVariant KeyValue() const;
  TReportBand* GroupFooter() const { return footer_; }
  TReportBand* GroupHeader() const { return header_; }

  // Items of the band, in the order they were created.
  std::vector<TReportItem*> Items() const;

  // Called before the band is placed: may change the height, the items or
  // the report's state, and set print to false to skip the band (its child
  // bands too).
  std::function<void(TReportBand& band, bool& print)> OnBeforePrint;
  // Called after the band is placed.
  std::function<void(TReportBand& band)> OnAfterPrint;

 private:
  friend class TReport;
  TReportBand(TReport* report, TBandType type, const QString& name, double height);

  TBandType type_;
  double height_ = 0;
  bool enabled_ = true;
  bool forceNewPage_ = false;
  bool keepOnPage_ = false;
  bool printIfEmpty_ = false;
  TReportDataSource* source_ = nullptr;
  TReportBand* master_ = nullptr;
  TReportBand* child_ = nullptr;
  TReportBand* footer_ = nullptr;  // group header -> footer
  TReportBand* header_ = nullptr;  // group footer -> header
  std::function<QVariant()> key_;
};

class TReport : public QObject {
  Q_OBJECT

 public:
  explicit TReport(QObject* parent = nullptr);
  ~TReport() override;

  // Paper: a named size (Letter by default), a paper name such as "Letter",
  // "Legal" or "A4" (false, and nothing changed, for an unknown name), or a
  // custom size in inches (false for a size that is not positive).
  void SetPaper(QPageSize::PageSizeId id);
  bool SetPaperName(const QString& name);
  bool SetPaperSizeInches(double width, double height);
  QPageSize Paper() const { return paper_; }
  void SetOrientation(QPageLayout::Orientation orientation) { orientation_ = orientation; }
  QPageLayout::Orientation Orientation() const { return orientation_; }
  // Margins in report units (half an inch each by default); all 0 prints the
  // full page. Negative margins are refused.
  bool SetMargins(double left, double top, double right, double bottom);
  double LeftMargin() const { return margins_[0]; }
  double TopMargin() const { return margins_[1]; }
  double RightMargin() const { return margins_[2]; }
  double BottomMargin() const { return margins_[3]; }
  // The page as laid out (orientation applied), in report units.
  QSizeF PageSize() const;
  // The paper for the printer and the PDF writer: size, orientation and no
  // margins (the layout places everything from the paper's corner).
  QPageLayout PageLayout() const;

  // Detail bands in columns (labels): count and the gap between columns.
  // Rows fill across, then down. False for fewer than one column or a
  // negative gap.
  bool SetColumns(int columns, double space);
  int Columns() const { return columns_; }
  double ColumnSpace() const { return columnSpace_; }
  double ColumnWidth() const;

  // Every text item uses this family (default "Arial"); sizes and styles are
  // the items' own. A text item starts at the report's size (10 points by
  // default) when it is created.
  void SetFontFamily(const QString& family) { fontFamily_ = family; }
  QString FontFamily() const { return fontFamily_; }
  void SetFontSize(double points) { fontSize_ = points > 0 ? points : fontSize_; }
  double FontSize() const { return fontSize_; }
  // Document title (PDF title, print job name).
  void SetTitle(const QString& title) { title_ = title; }
  QString Title() const { return title_; }

  void SetDataSource(TReportDataSource* source) { source_ = source; }
  TReportDataSource* DataSource() const { return source_; }

  // Bands. One title, page header, column header, detail, summary and page
  // footer each: adding a second one throws Exception.
  TReportBand* AddBand(TBandType type, const QString& name, double height);
  TReportBand* AddSubDetail(TReportBand* master, TReportDataSource* source, const QString& name,
                            double height);
  TReportBand* AddChild(TReportBand* parent, const QString& name, double height);
  // A group of the data band `band`; groups added first are the outer ones.
  TReportBand* AddGroupHeader(TReportBand* band, const QString& name, double height);
  TReportBand* AddGroupFooter(TReportBand* header, const QString& name, double height);

  TReportBand* Band(TBandType type) const;  // the first band of that type
  std::vector<TReportBand*> Bands() const;  // in creation order

  // While the report is laid out (from band events): the page number, the
  // vertical position in report units, and a request to start a new page
  // before the next band.
  int PageNumber() const;
  double CurrentY() const;
  void NewPage();
  bool Running() const { return engine_ != nullptr; }

 private:
  friend class TReportEngine;
  TReportBand* Make(TBandType type, const QString& name, double height);

  QPageSize paper_{QPageSize::Letter};
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  double margins_[4] = {48, 48, 48, 48};
  int columns_ = 1;
  double columnSpace_ = 0;
  QString fontFamily_ = QStringLiteral("Arial");
  double fontSize_ = 10;
  QString title_;
  TReportDataSource* source_ = nullptr;
  TReportEngine* engine_ = nullptr;
};
