#include "runtime/report/report_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_render.h"

// ---- TReportPageView

TReportPageView::TReportPageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PageView"));
  setMinimumSize(200, 260);
}

void TReportPageView::SetPage(const TReportPage* page) {
  page_ = page;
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
  setWindowTitle(report.Title().isEmpty() ? QStringLiteral("Preview") : report.Title());
  pages_ = LayoutPages(report, &layout_);

  view_ = new TReportPageView(this);
  pageLabel_ = new QLabel(this);
  pageLabel_->setTextFormat(Qt::PlainText);
  pageLabel_->setObjectName(QStringLiteral("PageLabel"));
  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  first_ = button("FirstButton", QStringLiteral("First"));
  prior_ = button("PriorButton", QStringLiteral("Previous"));
  next_ = button("NextButton", QStringLiteral("Next"));
  last_ = button("LastButton", QStringLiteral("Last"));
  print_ = button("PrintButton", QStringLiteral("Print"));
  QPushButton* close = button("CloseButton", QStringLiteral("Close"));

  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(prior_),
                     static_cast<QWidget*>(pageLabel_), static_cast<QWidget*>(next_),
                     static_cast<QWidget*>(last_)})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(print_);
  bar->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);
  resize(700, 900);

  connect(first_, &QPushButton::clicked, this, [this] { ShowPage(1); });
  connect(prior_, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
  connect(last_, &QPushButton::clicked, this, [this] { ShowPage(PageCount()); });
  connect(print_, &QPushButton::clicked, this, [this] { PrintPages(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  ShowPage(1);
}

void TReportPreview::ShowPage(int number) {
  if (pages_.empty()) {
    current_ = 0;
    view_->SetPage(nullptr);
  } else {
    current_ = std::clamp(number, 1, PageCount()) - 1;
    view_->SetPage(&pages_[static_cast<size_t>(current_)]);
  }
  UpdateControls();
}

void TReportPreview::UpdateControls() {
  pageLabel_->setText(QStringLiteral("Page %1 of %2").arg(pages_.empty() ? 0 : CurrentPage())
                          .arg(PageCount()));
  first_->setEnabled(current_ > 0);
  prior_->setEnabled(current_ > 0);
  next_->setEnabled(current_ + 1 < PageCount());
  last_->setEnabled(current_ + 1 < PageCount());
  print_->setEnabled(!pages_.empty());
}

bool TReportPreview::PrintPages() {
  QString error;
  if (PrintReportPages(report_, pages_, printerIndex_, &error)) return true;
  MessageDlg(error, TMsgKind::Warning, mbOK, this);
  return false;
}

void PreviewReport(TReport& report, int printerIndex, QWidget* parent) {
  TReportPreview preview(report, printerIndex, parent);
  preview.exec();
}

void PrintChosenReport(const TChosenReportRun& run, bool showSetup, QWidget* parent) {
  const int printer = ChooseReportPrinter(QString(), LinkSection.PrinterIndex);
  QString error;
  TPrintResult result = TPrintResult::Printed;
  run([&](TReport& report) {
    std::unique_ptr<TPrinterSetup> setup = showSetup ? MakePrinterSetup(parent) : nullptr;
    result = PrintReportAsAsked(report, printer, setup.get(), &error);
  });
  if (result == TPrintResult::Failed) MessageDlg(error, TMsgKind::Error, mbOK, parent);
}

void PreviewChosenReport(const TChosenReportRun& run, QWidget* parent) {
  const int printer = ChooseReportPrinter(QString(), LinkSection.PrinterIndex);
  run([&](TReport& report) { PreviewReport(report, printer, parent); });
}
