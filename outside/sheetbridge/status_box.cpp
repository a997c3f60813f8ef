#include "outside/sheetbridge/status_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

TStatusBox::TStatusBox(QObject* owner)
    : QDialog(qobject_cast<QWidget*>(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      label_(new QLabel(this)) {
  label_->setTextFormat(Qt::PlainText);
  setObjectName(QStringLiteral("StatusBox"));
  setWindowTitle(QStringLiteral("Export"));
  label_->setObjectName(QStringLiteral("StatusLabel"));
  label_->setMinimumWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
}

void TStatusBox::SetStatus(const QString& text) {
  label_->setText(text);
  if (!isVisible()) show();
  // Paint now: the export runs without returning to the event loop. User
  // input waits, so nothing else starts meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TStatusBox::Status() const { return label_->text(); }

TExportProgress TStatusBox::Progress() {
  QPointer<TStatusBox> box(this);
  return [box](const QString& text) {
    if (box) box->SetStatus(text);
  };
}
