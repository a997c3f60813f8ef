/*
 * TLockWait paces a retry loop. Each Pause runs the event loop for a short, growing time while
 * TInputBlock keeps user input away from the other windows. Once kNoticeAfterMs have passed, it
 * shows a TRetryNoticeForm whose Cancel ends the wait. The Cancelled signal links the two: it sets
 * the wait's cancelled flag and quits the pause that is running.
 */
#include "runtime/forms/retry_notice.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"

#include "ui_retry_notice.h"

TRetryNoticeForm::TRetryNoticeForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TRetryNoticeForm>()) {
  ui_->setupUi(this);
  // The flags ask for a title bar with no other window buttons and keep the notice above the other
  // windows.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::ApplicationModal);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TRetryNoticeForm::reject);
  TranslateLibraryForm(this, kRuntimeLanguageCode);
}

TRetryNoticeForm::~TRetryNoticeForm() = default;

void TRetryNoticeForm::reject() {
  // The signal is emitted before the dialog closes, so a pause in progress quits at once and the
  // next Pause returns false.
  emit Cancelled();
  QDialog::reject();
}

namespace {

// Keeps user input away from every window but the notice while a retry
// loop waits: the windows stay painted, nothing they would start runs.
class TInputBlock : public QObject {
 public:
  explicit TInputBlock(const QWidget* notice) : notice_(notice) { qApp->installEventFilter(this); }
  ~TInputBlock() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event)) return false;
    // Events of the notice pass through, whether they reach its QWindow or one of its widgets.
    if (notice_ && (watched == notice_->windowHandle() || IsInNotice(watched))) return false;
    // Input to objects that are neither widgets nor windows is let through.
    if (!watched->isWidgetType() && !watched->isWindowType()) return false;
    event->ignore();  // a window closed by the user stays open
    return true;
  }

 private:
  bool IsInNotice(const QObject* o) const {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && w->window() == notice_;
  }

  static bool IsUserInput(const QEvent* e) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      case QEvent::Close:
        return e->spontaneous();  // closed by the user, not by the program
      default:
        return false;
    }
  }

  QPointer<const QWidget> notice_;
};

}  // namespace

TLockWait::TLockWait(std::function<qint64()> clock, int maxPauseMs) : clock_(std::move(clock)), maxPauseMs_(maxPauseMs) {
  timer_.start();
}

TLockWait::~TLockWait() = default;

bool TLockWait::Pause() {
  if (cancelled_) return false;
  const qint64 elapsed = clock_ ? clock_() : timer_.elapsed();
  const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  // The notice is created once, and only on a QApplication. Its parent is the active modal widget,
  // so it shows over that widget.
  if (!notice_ && elapsed >= kNoticeAfterMs && widgets) {
    notice_ = std::make_unique<TRetryNoticeForm>(QApplication::activeModalWidget());
    QObject::connect(notice_.get(), &TRetryNoticeForm::Cancelled, notice_.get(), [this] { cancelled_ = true; });
    notice_->show();
    notice_->raise();
    notice_->activateWindow();
  }
  // A short pause that grows, spent in the event loop so that the windows
  // stay alive and Cancel can be pressed; nothing spins.
  const int pause = std::min(maxPauseMs_, 5 << std::min(pauses_++, 5));
  if (QCoreApplication::instance()) {
    std::optional<TInputBlock> block;
    // The input block lives only while this pause runs.
    if (widgets) block.emplace(notice_.get());
    QEventLoop loop;
    QTimer::singleShot(pause, &loop, &QEventLoop::quit);
    // The loop ends when the timer fires, or at once on Cancel.
    if (notice_) QObject::connect(notice_.get(), &TRetryNoticeForm::Cancelled, &loop, &QEventLoop::quit);
    loop.exec();
  } else if (pause > 0) {
    QThread::msleep(static_cast<unsigned long>(pause));
  }
  return !cancelled_;
}
