#pragma once
// For a test of a report module's Preview button: closes the preview once it
// shows and has counted its pages, keeping the texts of its first page as
// "item=text" in `texts`, from a timer owned by `owner`. Header only: the
// test links the report layer itself.

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "runtime/report/report_preview.h"

inline void ClosePreviewWhenShown(QObject* owner, QStringList* texts) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, texts] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TReportPreview*>(w); p && p->isVisible() && p->Counted()) {
        timer->stop();
        if (p->PageCount() > 0)
          for (const TPageText& t : p->Page(1).texts) *texts << t.item + QLatin1Char('=') + t.text;
        p->reject();
      }
  });
  timer->start(20);
}
