#pragma once
// For the benchmarks of a preview: notes when its page view first paints a
// page, in seconds of `clock`.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include "runtime/report/report_preview.h"

class TFirstPaint : public QObject {
 public:
  TFirstPaint(TReportPageView* view, const QElapsedTimer& clock) : view_(view), clock_(clock) {
    view->installEventFilter(this);
  }
  double Seconds() const { return seconds_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (seconds_ < 0 && watched == view_ && event->type() == QEvent::Paint && view_->Shown())
      seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    return false;
  }

 private:
  TReportPageView* view_;
  const QElapsedTimer& clock_;
  double seconds_ = -1;
};
