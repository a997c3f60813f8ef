#include "outside/sheetbridge1/export_dialog1.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include "outside/sheetbridge1/document_export.h"
#include "runtime/forms/dialogs.h"

TExportDialog1::TExportDialog1(QObject* owner, TReport* report, TStatusBox* status)
    : TExportDialogBase(owner, report, status), target_(new QLabel(this)) {
  setObjectName(QStringLiteral("ExportDialog1"));
  setWindowTitle(QStringLiteral("Export the document"));
  target_->setObjectName(QStringLiteral("TargetLabel"));
  target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  target_->setTextFormat(Qt::PlainText);  // a file name, never markup
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("The document is written to:"), this));
  layout->addWidget(target_);
  layout->addWidget(Buttons());
  SetFileName(QString());
}

void TExportDialog1::SetFileName(const QString& fileName) {
  fileName_ = fileName.trimmed();
  target_->setText(fileName_.isEmpty() ? QStringLiteral("(no file name)")
                                       : QDir::toNativeSeparators(DocumentFileName()));
}

QString TExportDialog1::DocumentFileName() const {
  return fileName_.isEmpty() ? QString() : fileName_ + QStringLiteral(".doc");
}

bool TExportDialog1::Export() {
  if (fileName_.isEmpty()) {
    MessageDlg(QStringLiteral("No file name was given for the document: nothing was exported."),
               TMsgKind::Error, mbOK, this);
    return false;
  }
  const QString fileName = DocumentFileName();
  return RunExport([&](const TExportProgress& progress, QString* error) {
    return ExportReportDocument(*Report(), fileName, progress, error);
  });
}
