#include "outside/sheetbridge/status_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "ui_status_box.h"

TStatusBox::TStatusBox(QObject* owner)
    : QDialog(qobject_cast<QWidget*>(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TStatusBoxForm>()) {
  ui_->setupUi(this);
  TranslateLibraryForm(this, QStringLiteral("sheetbridge"));
}

TStatusBox::~TStatusBox() = default;

void TStatusBox::SetStatus(const QString& text) {
  ui_->StatusLabel->setText(text);
  if (!isVisible()) show();
  // Paint now: the export runs without returning to the event loop. User
  // input waits, so nothing else starts meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TStatusBox::Status() const { return ui_->StatusLabel->text(); }

TExportProgress TStatusBox::Progress() {
  QPointer<TStatusBox> box(this);
  return [box](const QString& text) {
    if (box) box->SetStatus(text);
  };
}
