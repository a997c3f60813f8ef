#pragma once
// The preview window: the report laid out once, page by page, into a page
// store (a temporary file) while the window shows the first page; the pages
// are read back as they are shown, a few at a time, so memory does not grow
// with the page count and goes with the window. While the pages are being
// counted a notice says how far it is, with Cancel; page navigation works on
// the pages counted so far, and Print (on the printer the preview was opened
// for) once they are all counted.

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_page.h"
#include "runtime/report/report_page_store.h"

class QLabel;
class QPushButton;
class QSpinBox;
class TIntlStrings;

// Paints one page of the model, fitted to the widget's width.
class TReportPageView : public QWidget {
  Q_OBJECT

 public:
  explicit TReportPageView(QWidget* parent = nullptr);
  void SetPage(std::shared_ptr<const TReportPage> page);
  const TReportPage* Shown() const { return page_.get(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const TReportPage> page_;
};

class TReportPreview : public QDialog {
  Q_OBJECT

 public:
  // printerIndex: the printer Print uses (-1: none). The pages are counted
  // once the window is shown, or at the first question about them.
  TReportPreview(TReport& report, int printerIndex, QWidget* parent = nullptr);
  ~TReportPreview() override;

  // The pages counted so far (all of them, counted now, before the count
  // has started).
  int PageCount();
  int CurrentPage() const { return current_; }  // 1-based; 0 without pages
  // Page `number` of those counted, valid until the next call.
  const TReportPage& Page(int number);
  const TLayoutResult& Layout();
  // Pages in memory: the store's window and the page shown.
  int PagesHeld() const;
  bool Counting() const { return state_ == TCount::Running; }
  // The count is over: every page counted, or stopped (Cancel, a failure).
  bool Counted() const { return state_ == TCount::Done || state_ == TCount::Stopped; }
  // Shows page `number` (clamped to the pages counted).
  void ShowPage(int number);
  // Prints the pages; false with a message box when printing failed.
  bool PrintPages();

  // Lays the report out into the store, showing the first page as soon as
  // it is finished and keeping the window alive; stops at Cancel or when the
  // window closes. Does nothing once the count has started. An exception of
  // the report's own code goes to the caller.
  void CountPages();
  // A dialog closed by an exception of the count gives it from here.
  int exec() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class TCount { NotStarted, Running, Done, Stopped };
  void RunCount();
  bool PageCounted(const TReportPage& page);
  void KeepAlive();
  void UpdateControls();
  QString Line(int n) const;

  TReport& report_;
  int printerIndex_;
  TPageStore store_;
  std::shared_ptr<const TReportPage> asked_;  // what Page() returned last
  TLayoutResult layout_;
  TCount state_ = TCount::NotStarted;
  bool stopAsked_ = false;
  QString storeError_;
  std::exception_ptr failure_;
  QElapsedTimer clock_;
  qint64 lastAlive_ = 0;
  int current_ = 0;
  QStringList lines_;  // the window's message lines, in the session's language
  TIntlStrings* strings_;
  TReportPageView* view_;
  QLabel* pageLabel_;
  QSpinBox* pageEdit_;
  QPushButton* first_;
  QPushButton* prior_;
  QPushButton* next_;
  QPushButton* last_;
  QPushButton* print_;
  QWidget* notice_;
  QLabel* noticeLabel_;
  QPushButton* cancel_;
};

// Opens the preview modally.
void PreviewReport(TReport& report, int printerIndex, QWidget* parent = nullptr);

// Print and Preview behind a report form's buttons. `run` lays out the
// form's chosen report and hands it to the action. Both use the session's
// printer (ChooseReportPrinter); Print takes the printer named
// `namedPrinter` instead when one of that name is installed, goes through
// the printer set-up when `showSetup`, says a failure over `parent` once
// `run` has returned, and prints nothing, without a word, when the set-up
// is cancelled.
using TChosenReportRun = std::function<void(const std::function<void(TReport&)>&)>;
void PrintChosenReport(const TChosenReportRun& run, bool showSetup, QWidget* parent,
                       const QString& namedPrinter = {});
void PreviewChosenReport(const TChosenReportRun& run, QWidget* parent);
