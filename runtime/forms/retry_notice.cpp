#include "runtime/forms/retry_notice.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "ui_retry_notice.h"

TRetryNoticeForm::TRetryNoticeForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TRetryNoticeForm>()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TRetryNoticeForm::Cancelled);
}

TRetryNoticeForm::~TRetryNoticeForm() = default;

TLockWait::TLockWait(std::function<qint64()> clock, int maxPauseMs) : clock_(std::move(clock)), maxPauseMs_(maxPauseMs) {
  timer_.start();
}

TLockWait::~TLockWait() = default;

bool TLockWait::Pause() {
  if (cancelled_) return false;
  const qint64 elapsed = clock_ ? clock_() : timer_.elapsed();
  if (!notice_ && elapsed >= kNoticeAfterMs && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    notice_ = std::make_unique<TRetryNoticeForm>();
    QObject::connect(notice_.get(), &TRetryNoticeForm::Cancelled, notice_.get(), [this] { cancelled_ = true; });
    notice_->show();
  }
  // A short pause that grows, spent in the event loop so that the windows
  // stay alive and Cancel can be pressed; nothing spins.
  const int pause = std::min(maxPauseMs_, 5 << std::min(pauses_++, 5));
  if (QCoreApplication::instance()) {
    QEventLoop loop;
    QTimer::singleShot(pause, &loop, &QEventLoop::quit);
    loop.exec();
  } else if (pause > 0) {
    QThread::msleep(static_cast<unsigned long>(pause));
  }
  return !cancelled_;
}
