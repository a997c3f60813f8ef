#pragma once
// Waiting between the tries of a retry loop: a short pause that keeps the
// windows alive, and after a few seconds a notice that the record is in use
// by another user, with Cancel.

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "runtime/db/retry_wait.h"

namespace Ui {
class TRetryNoticeForm;
}

// The notice shown while a record stays in use: application-modal, in the
// module's language (the runtime's language table, then the module's).
// Cancel, Escape and closing it all mean Cancel.
class TRetryNoticeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TRetryNoticeForm(QWidget* parent = nullptr);
  ~TRetryNoticeForm() override;

  void reject() override;

 signals:
  void Cancelled();

 private:
  std::unique_ptr<Ui::TRetryNoticeForm> ui_;
};

// The standard wait: pauses of a few to 100 milliseconds spent in the event
// loop, during which no user input reaches any window but the notice (the
// module's buttons cannot start anything, nor can its window be closed,
// while a retry loop runs); after kNoticeAfterMs the notice shows (on a
// widget application) until the wait ends.
class TLockWait : public TRetryWait {
 public:
  static constexpr int kNoticeAfterMs = 3000;

  // `clock` gives the milliseconds since the wait began (tests pass their
  // own); `maxPauseMs` bounds each pause.
  explicit TLockWait(std::function<qint64()> clock = {}, int maxPauseMs = 100);
  ~TLockWait() override;
  TLockWait(const TLockWait&) = delete;
  TLockWait& operator=(const TLockWait&) = delete;

  bool Pause() override;
  bool NoticeShown() const { return notice_ != nullptr; }

 private:
  std::function<qint64()> clock_;
  QElapsedTimer timer_;
  int maxPauseMs_;
  int pauses_ = 0;
  bool cancelled_ = false;
  std::unique_ptr<TRetryNoticeForm> notice_;
};
