/*
 * Shows a report's pages in a dialog while they are being laid out. RunCount runs the layout once,
 * and PageCounted, its sink, appends each page to a TPageStore. PageCounted shows the first page
 * at once and lets the event loop run between pages, so the user can browse or cancel. Page,
 * PageCount and Layout start the count when nothing has yet. An exception from the layout is kept
 * and rethrown by CountPages or exec, not through the event loop. Printing uses the stored pages
 * and is offered only once every page was counted.
 */
#include "runtime/report/report_preview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/lang/intl_strings.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_render.h"

namespace {

// The window's message lines (holder "PreviewStrings" of form
// "ReportPreview" in the runtime's language table), in English when no
// table has them.
enum TPreviewLine { kPageOfPages, kCounting, kCountStopped };
// Indexed by TPreviewLine, so the two must stay in the same order.
const char* const kPreviewEnglish[] = {"Page %1 of %2", "Counting the pages: %1",
                                       "Counting stopped: the preview holds the first %1 pages only"};

// While the pages are counted, the window gets its events this often, and
// the notice shows once the count has taken this long (a short report is
// counted before anyone could read it).
constexpr qint64 kAliveEveryMs = 50;
constexpr qint64 kNoticeAfterMs = 300;

}  // namespace

// ---- TReportPageView

TReportPageView::TReportPageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PageView"));
  setMinimumSize(200, 260);
}

// The view keeps the page alive while it is shown, even after the store drops it from its window.
void TReportPageView::SetPage(std::shared_ptr<const TReportPage> page) {
  page_ = std::move(page);
  update();
}

QSize TReportPageView::sizeHint() const {
  if (!page_) return QSize(816, 1056);
  return page_->size.toSize();
}

void TReportPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  if (!page_ || page_->size.isEmpty()) return;
  // Fits the whole paper and centres it. An 816 by 1056 page in a 408 by 600 view gets scale 0.5,
  // paper 408 by 528 and corner (0, 36).
  const double scale = std::min(width() / page_->size.width(), height() / page_->size.height());
  const QSizeF paper = page_->size * scale;
  const QPointF corner((width() - paper.width()) / 2, (height() - paper.height()) / 2);
  painter.fillRect(QRectF(corner, paper), Qt::white);
  PaintReportPage(painter, *page_, scale, corner);
}

// ---- TReportPreview

TReportPreview::TReportPreview(TReport& report, int printerIndex, QWidget* parent)
    : QDialog(parent), report_(report), printerIndex_(printerIndex) {
  setObjectName(QStringLiteral("ReportPreview"));

  view_ = new TReportPageView(this);
  pageLabel_ = new QLabel(this);
  pageLabel_->setTextFormat(Qt::PlainText);
  pageLabel_->setObjectName(QStringLiteral("PageLabel"));
  pageEdit_ = new QSpinBox(this);
  pageEdit_->setObjectName(QStringLiteral("PageEdit"));
  pageEdit_->setKeyboardTracking(false);  // goes to the page typed once it is entered
  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // No button becomes the dialog's default, so Enter typed into the page box only enters the
    // page.
    b->setAutoDefault(false);
    return b;
  };
  first_ = button("FirstButton", QStringLiteral("First"));
  prior_ = button("PriorButton", QStringLiteral("Previous"));
  next_ = button("NextButton", QStringLiteral("Next"));
  last_ = button("LastButton", QStringLiteral("Last"));
  print_ = button("PrintButton", QStringLiteral("Print"));
  QPushButton* close = button("CloseButton", QStringLiteral("Close"));

  notice_ = new QWidget(this);
  notice_->setObjectName(QStringLiteral("CountNotice"));
  noticeLabel_ = new QLabel(notice_);
  noticeLabel_->setObjectName(QStringLiteral("CountLabel"));
  noticeLabel_->setTextFormat(Qt::PlainText);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), notice_);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setAutoDefault(false);
  auto* noticeBar = new QHBoxLayout(notice_);
  noticeBar->setContentsMargins(0, 0, 0, 0);
  noticeBar->addWidget(noticeLabel_, 1);
  noticeBar->addWidget(cancel_);
  // KeepAlive shows it only once a count runs long, and it stays shown when the count stops early.
  notice_->hide();

  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(prior_),
                     static_cast<QWidget*>(pageLabel_), static_cast<QWidget*>(pageEdit_),
                     static_cast<QWidget*>(next_), static_cast<QWidget*>(last_)})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(print_);
  bar->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(notice_);
  layout->addWidget(view_, 1);
  resize(700, 900);

  strings_ = new TIntlStrings(this);
  strings_->setObjectName(QStringLiteral("PreviewStrings"));
  TranslateLibraryForm(this, kRuntimeLanguageCode);
  // Each message line falls back to its English text on its own when the table lacks it.
  for (int n = 0; n < static_cast<int>(std::size(kPreviewEnglish)); ++n) {
    const QString line = MessageLineOrEnglish(strings_->Strings(), n, kRuntimeLanguageCode, LinkSection.LangCode,
                                              objectName(), strings_->objectName());
    lines_.append(line.isEmpty() ? QString::fromUtf8(kPreviewEnglish[n]) : line);
  }
  setWindowTitle(report.Title().isEmpty() ? QStringLiteral("Preview") : report.Title());

  connect(first_, &QPushButton::clicked, this, [this] { ShowPage(1); });
  // Previous and Next may ask for page 0 or one past the end; ShowPage clamps.
  connect(prior_, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
  connect(last_, &QPushButton::clicked, this, [this] { ShowPage(store_.Count()); });
  connect(pageEdit_, &QSpinBox::valueChanged, this, [this](int page) { ShowPage(page); });
  connect(print_, &QPushButton::clicked, this, [this] { PrintPages(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Cancel only asks: the count stops once the page being counted has been handed over.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    stopAsked_ = true;
    cancel_->setEnabled(false);
  });
  UpdateControls();
}

TReportPreview::~TReportPreview() = default;

// An unknown index gives an empty string.
QString TReportPreview::Line(int n) const { return lines_.value(n); }

int TReportPreview::PageCount() {
  if (state_ == TCount::NotStarted) CountPages();
  return store_.Count();
}

const TReportPage& TReportPreview::Page(int number) {
  // Returned when the page cannot be read, so callers always get a reference.
  static const TReportPage kNone;
  if (state_ == TCount::NotStarted) CountPages();
  // asked_ keeps the page alive until the next call, which the returned reference relies on.
  asked_ = store_.Page(number);
  return asked_ ? *asked_ : kNone;
}

const TLayoutResult& TReportPreview::Layout() {
  if (state_ == TCount::NotStarted) CountPages();
  return layout_;
}

// Counts the store's window, plus the shown page and the last page asked for when they live
// outside it.
int TReportPreview::PagesHeld() const {
  int held = store_.Held();
  const TReportPage* shown = view_->Shown();
  if (shown && !store_.Holds(shown)) ++held;
  if (asked_ && asked_.get() != shown && !store_.Holds(asked_.get())) ++held;
  return held;
}

void TReportPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (state_ != TCount::NotStarted) return;
  // Counted from the event loop, once the window is on the screen; a
  // failure closes the window and leaves exec() to give it.
  QTimer::singleShot(0, this, [this] {
    RunCount();
    if (failure_) QDialog::done(Rejected);
  });
}

void TReportPreview::CountPages() {
  RunCount();
  // exchange clears failure_, so the exception is thrown only once.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

int TReportPreview::exec() {
  const int result = QDialog::exec();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return result;
}

void TReportPreview::done(int result) {
  stopAsked_ = true;  // a count under way ends with the page it is on
  QDialog::done(result);
}

void TReportPreview::RunCount() {
  // Runs at most once per preview; the state never returns to NotStarted.
  if (state_ != TCount::NotStarted) return;
  state_ = TCount::Running;
  clock_.start();
  lastAlive_ = 0;
  noticeLabel_->setText(Line(kCounting).arg(0));
  UpdateControls();
  try {
    layout_ = LayoutReport(report_, [this](TReportPage& page) { return PageCounted(page); });
  } catch (...) {
    failure_ = std::current_exception();
  }
  const bool whole = layout_.ok && !failure_;
  state_ = whole ? TCount::Done : TCount::Stopped;
  // Shows page 1 when no page is shown yet.
  if (store_.Count() > 0 && current_ == 0) ShowPage(1);
  noticeLabel_->setText(Line(kCountStopped).arg(store_.Count()));
  notice_->setVisible(!whole);
  UpdateControls();
  // The store's error wins over the layout's, which after a refused page only says where the run
  // stopped.
  if (whole || failure_ || stopAsked_) return;
  // Stopped by the report layer or the store, not by the user: say why.
  MessageDlg(storeError_.isEmpty() ? layout_.error : storeError_, TMsgKind::Warning, mbOK, this);
}

bool TReportPreview::PageCounted(const TReportPage& page) {
  if (!store_.Append(page, &storeError_)) return false;
  // The first page is shown at once; then the window lives between pages.
  if (store_.Count() == 1) ShowPage(1);
  // Events run after the first page, then at most every 50 ms counted from the last run.
  if (store_.Count() == 1 || clock_.elapsed() - lastAlive_ >= kAliveEveryMs) KeepAlive();
  // False ends the layout after this page once Cancel or done has set stopAsked_.
  return !stopAsked_;
}

void TReportPreview::KeepAlive() {
  if (clock_.elapsed() >= kNoticeAfterMs) notice_->show();
  noticeLabel_->setText(Line(kCounting).arg(store_.Count()));
  UpdateControls();
  // Lets the user page, cancel or close while the layout goes on. ShowPage does not recount then,
  // as the state is Running.
  QCoreApplication::processEvents();
  lastAlive_ = clock_.elapsed();
}

void TReportPreview::ShowPage(int number) {
  if (state_ == TCount::NotStarted) CountPages();
  const int count = store_.Count();
  if (count == 0) {
    current_ = 0;
    view_->SetPage(nullptr);
  } else {
    // With 5 pages, 7 shows page 5 and 0 shows page 1. A page that cannot be read leaves the
    // current page as it was.
    const int wanted = std::clamp(number, 1, count);
    QString error;
    std::shared_ptr<const TReportPage> page = store_.Page(wanted, &error);
    if (!page) {
      MessageDlg(error, TMsgKind::Warning, mbOK, this);
    } else {
      current_ = wanted;
      view_->SetPage(std::move(page));
    }
  }
  UpdateControls();
}

void TReportPreview::UpdateControls() {
  const int count = store_.Count();
  pageLabel_->setText(Line(kPageOfPages).arg(current_).arg(count));
  {
    // Blocks valueChanged, so setting the range and value does not call ShowPage again.
    const QSignalBlocker quiet(pageEdit_);
    // With no pages the range is 0 to 0, so the box can show 0.
    pageEdit_->setRange(std::min(1, count), count);
    pageEdit_->setValue(current_);
  }
  pageEdit_->setEnabled(count > 0);
  first_->setEnabled(current_ > 1);
  prior_->setEnabled(current_ > 1);
  next_->setEnabled(current_ < count);
  last_->setEnabled(current_ < count);
  // Printing waits for a whole count; a stopped count shows pages it will not print.
  print_->setEnabled(state_ == TCount::Done && count > 0);
  cancel_->setVisible(state_ == TCount::Running);
}

bool TReportPreview::PrintPages() {
  if (state_ == TCount::NotStarted) CountPages();
  if (state_ != TCount::Done) return false;
  QString error;
  if (PrintReportPages(report_, store_, printerIndex_, &error)) return true;
  MessageDlg(error, TMsgKind::Warning, mbOK, this);
  return false;
}

void PreviewReport(TReport& report, int printerIndex, QWidget* parent) {
  TReportPreview preview(report, printerIndex, parent);
  preview.exec();
}

void PrintChosenReport(const TChosenReportRun& run, bool showSetup, QWidget* parent, const QString& namedPrinter) {
  const int printer = ChooseReportPrinter(namedPrinter, LinkSection.PrinterIndex);
  QString error;
  TPrintResult result = TPrintResult::Printed;
  run([&](TReport& report) {
    // The setup dialog is made only when asked for, once for each report the run hands over.
    std::unique_ptr<TPrinterSetup> setup = showSetup ? MakePrinterSetup(parent) : nullptr;
    result = PrintReportAsAsked(report, printer, setup.get(), &error);
  });
  // Only a failed print reports its error; any other result shows nothing.
  if (result == TPrintResult::Failed) MessageDlg(error, TMsgKind::Error, mbOK, parent);
}

void PreviewChosenReport(const TChosenReportRun& run, QWidget* parent) {
  // Preview passes no named printer.
  const int printer = ChooseReportPrinter(QString(), LinkSection.PrinterIndex);
  run([&](TReport& report) { PreviewReport(report, printer, parent); });
}
