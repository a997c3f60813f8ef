/*
 * Shows where the document will go and writes it on Export. SetFileName stores the trimmed base
 * name and shows name + ".doc", or a no-name line when the name is empty. Export runs
 * ExportReportDocument through the base class's RunExport, with the texts of this dialog's
 * language table.
 */
#include "outside/sheetbridge1/export_dialog1.h"

#include <QDir>
#include <QLabel>

#include "outside/sheetbridge1/document_export.h"
#include "runtime/forms/dialogs.h"
#include "ui_export_dialog1.h"

namespace {

// Message lines of its table besides those of every export dialog.
enum : int {
  kNoDocumentName = 1,
  kNoNameShown = 2,
};

}  // namespace

TExportDialog1::TExportDialog1(QObject* owner, TReport* report, TStatusBox* status)
    : TExportDialogBase(owner, report, status), ui_(std::make_unique<Ui::TExportDialog1Form>()) {
  ui_->setupUi(this);
  SetUpDialog(QStringLiteral("sheetbridge1"));
  // Called with an empty name so the label shows the no-name line until the caller sets one.
  SetFileName(QString());
}

TExportDialog1::~TExportDialog1() = default;

void TExportDialog1::SetFileName(const QString& fileName) {
  // A name of only blanks trims to empty, so it counts as no name and gives an empty
  // DocumentFileName.
  fileName_ = fileName.trimmed();
  ui_->TargetLabel->setText(fileName_.isEmpty() ? MessageLine(kNoNameShown)
                                                : QDir::toNativeSeparators(DocumentFileName()));
}

QString TExportDialog1::DocumentFileName() const {
  return fileName_.isEmpty() ? QString() : fileName_ + QStringLiteral(".doc");
}

bool TExportDialog1::Export() {
  if (fileName_.isEmpty()) {
    MessageDlg(MessageLine(kNoDocumentName), TMsgKind::Error, mbOK, this);
    return false;
  }
  const QString fileName = DocumentFileName();
  const TExportTexts texts = ExportTexts();
  return RunExport([&](const TExportProgress& progress, QString* error) {
    return ExportReportDocument(*Report(), fileName, progress, error, texts);
  });
}
