#pragma once
// For a test of a report module's Export button: answers the export dialog
// once it shows (a file of `format` named `fileName`), from a timer owned
// by `owner`. Header only: the test links the dialog's library
// (sheetbridge) itself.

#include <QApplication>
#include <QString>
#include <QTimer>

#include "outside/sheetbridge/export_dialog.h"

inline void AnswerExportDialog(QObject* owner, TExportFormat format, const QString& fileName) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, format, fileName] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TExportDialog*>(w); d && d->isVisible()) {
        timer->stop();
        d->SetFormat(format);
        d->SetFileName(fileName);
        d->ExportButton()->click();
      }
  });
  timer->start(20);
}
