#pragma once
// The preview window: the report's pages laid out once and kept, shown one at
// a time with page navigation, and a Print button that prints them on the
// printer the preview was opened for.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_page.h"

class QLabel;
class QPushButton;
class QScrollArea;

// Paints one page of the model, fitted to the widget's width.
class TReportPageView : public QWidget {
  Q_OBJECT

 public:
  explicit TReportPageView(QWidget* parent = nullptr);
  void SetPage(const TReportPage* page);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TReportPage* page_ = nullptr;
};

class TReportPreview : public QDialog {
  Q_OBJECT

 public:
  // Lays the report out. printerIndex: the printer Print uses (-1: none).
  TReportPreview(TReport& report, int printerIndex, QWidget* parent = nullptr);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  int CurrentPage() const { return current_ + 1; }  // 1-based
  const TReportPage& Page(int number) const { return pages_.at(static_cast<size_t>(number - 1)); }
  const TLayoutResult& Layout() const { return layout_; }
  // Shows page `number` (clamped to the pages there are).
  void ShowPage(int number);
  // Prints the pages; false with a message box when printing failed.
  bool PrintPages();

 private:
  void UpdateControls();

  TReport& report_;
  int printerIndex_;
  std::vector<TReportPage> pages_;
  TLayoutResult layout_;
  int current_ = 0;
  TReportPageView* view_;
  QLabel* pageLabel_;
  QPushButton* first_;
  QPushButton* prior_;
  QPushButton* next_;
  QPushButton* last_;
  QPushButton* print_;
};

// Opens the preview modally.
void PreviewReport(TReport& report, int printerIndex, QWidget* parent = nullptr);

// Print and Preview behind a report form's buttons. `run` lays out the
// form's chosen report and hands it to the action. Both use the session's
// printer (ChooseReportPrinter); Print goes through the printer set-up when
// `showSetup`, says a failure over `parent` once `run` has returned, and
// prints nothing, without a word, when the set-up is cancelled.
using TChosenReportRun = std::function<void(const std::function<void(TReport&)>&)>;
void PrintChosenReport(const TChosenReportRun& run, bool showSetup, QWidget* parent);
void PreviewChosenReport(const TChosenReportRun& run, QWidget* parent);
