/*
 * Implements the export dialogs. A base class wires Export and Cancel, reads message lines from a
 * translated memo and runs one export with the status box. TExportDialog adds the choice of format
 * and file and calls ExportReport. RunExport disables the dialog while writing, then accepts it on
 * success, or shows the error and stays open. An exception thrown inside the write is stored and
 * the dialog rejected; exec rethrows it once the event loop has ended, so it reaches the caller of
 * exec rather than passing through Qt's frames.
 */
#include "outside/sheetbridge/export_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "runtime/forms/dialogs.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/link/linku.h"
#include "ui_export_dialog.h"

namespace {

// Message lines of the export dialogs' tables.
enum : int {
  // Each value is a line number, from 0, of the IntlStrings1 memo that MessageLine reads.
  kNoReport = 0,
  kChooseFile = 1,  // TExportDialog; TExportDialog1: no file name for the document
  kExportTo = 2,    // TExportDialog: the file dialog's title; TExportDialog1: no file name shown
  kExporting = 3,
  kExportingPage = 4,
  kExported = 5,
  kNoFileName = 6,
  kCannotWrite = 7,
  kNoListRows = 8,  // TExportDialog only
};

}  // namespace

// ---- TExportDialogBase

TExportDialogBase::TExportDialogBase(QObject* owner, TReport* report, TStatusBox* status)
    : QDialog(qobject_cast<QWidget*>(owner)), report_(report), status_(status) {}

// Runs after setupUi: the form must already hold buttons named ExportButton and CancelButton,
// because they are used without a check.
void TExportDialogBase::SetUpDialog(const QString& package) {
  package_ = package;
  export_ = findChild<QPushButton*>(QStringLiteral("ExportButton"));
  cancel_ = findChild<QPushButton*>(QStringLiteral("CancelButton"));
  // Auto-default is off on both buttons, so Enter presses only Export, the explicit default.
  for (QPushButton* b : {export_, cancel_}) b->setAutoDefault(false);
  export_->setDefault(true);
  connect(export_, &QPushButton::clicked, this, [this] { Export(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  TranslateLibraryForm(this, package_);
}

QString TExportDialogBase::MessageLine(int n) const {
  const QString holder = QStringLiteral("IntlStrings1");
  const auto* memo = findChild<QPlainTextEdit*>(holder);
  // Without the memo the line list is empty, and MessageLineOrEnglish is left to supply the text.
  const QStringList lines = memo ? memo->toPlainText().split(QLatin1Char('\n')) : QStringList();
  return MessageLineOrEnglish(lines, n, package_, LinkSection.LangCode, objectName(), holder);
}

TExportTexts TExportDialogBase::ExportTexts() const {
  TExportTexts texts;
  texts.Exporting = MessageLine(kExporting);
  texts.ExportingPage = MessageLine(kExportingPage);
  texts.Exported = MessageLine(kExported);
  texts.NoFileName = MessageLine(kNoFileName);
  texts.CannotWrite = MessageLine(kCannotWrite);
  return texts;
}

int TExportDialogBase::exec() {
  executing_ = true;
  // Cleared at the start so that an exception from an earlier run cannot come out of this one.
  pending_ = nullptr;
  const int result = QDialog::exec();
  executing_ = false;
  // exchange empties pending_ before the rethrow, so the next exec starts clean.
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  return result;
}

bool TExportDialogBase::RunExport(
    const std::function<bool(const TExportProgress& progress, QString* error)>& write) {
  if (!report_) {
    MessageDlg(MessageLine(kNoReport), TMsgKind::Error, mbOK, this);
    return false;
  }
  QString error;
  bool ok = false;
  // Disabled during the write so that a second click cannot start another export.
  setEnabled(false);
  try {
    // Without a status box the progress callback is empty, and Tell ignores empty callbacks.
    ok = write(status_ ? status_->Progress() : TExportProgress(), &error);
  } catch (...) {
    setEnabled(true);
    if (status_) status_->hide();
    // When Export is called outside exec, no event loop lies in between, so the exception goes
    // straight up.
    if (!executing_) throw;
    // Qt's frames between the event loop and this slot cannot carry it: it
    // goes on from exec().
    pending_ = std::current_exception();
    // reject ends the loop of exec, which then rethrows the stored exception.
    reject();
    return false;
  }
  setEnabled(true);
  if (status_) status_->hide();
  if (!ok) {
    MessageDlg(error, TMsgKind::Error, mbOK, this);
    return false;
  }
  // Accepting ends exec with Accepted, the only result that means a file was written.
  accept();
  return true;
}

// ---- TExportDialog

TExportDialog::TExportDialog(QObject* owner, TReport* report, TStatusBox* status)
    : TExportDialogBase(owner, report, status), ui_(std::make_unique<Ui::TExportDialogForm>()) {
  // The form must exist before Browse is connected and before SetUpDialog looks up its buttons.
  ui_->setupUi(this);
  connect(ui_->BrowseButton, &QPushButton::clicked, this, &TExportDialog::Browse);
  SetUpDialog(QStringLiteral("sheetbridge"));
}

TExportDialog::~TExportDialog() = default;

// The formats in the order of the format box's items.
TExportFormat TExportDialog::Format() const {
  // Any other index, including -1 for an empty box, gives Pdf.
  switch (ui_->FormatBox->currentIndex()) {
    case 1: return TExportFormat::Csv;
    case 2: return TExportFormat::Text;
    default: return TExportFormat::Pdf;
  }
}

void TExportDialog::SetFormat(TExportFormat format) {
  switch (format) {
    case TExportFormat::Pdf: return ui_->FormatBox->setCurrentIndex(0);
    case TExportFormat::Csv: return ui_->FormatBox->setCurrentIndex(1);
    case TExportFormat::Text: return ui_->FormatBox->setCurrentIndex(2);
  }
}

QString TExportDialog::FileName() const { return ui_->FileEdit->text().trimmed(); }

void TExportDialog::SetFileName(const QString& fileName) { ui_->FileEdit->setText(fileName); }

void TExportDialog::Browse() {
  const QString suffix = ExportFormatSuffix(Format());
  // With no file name yet, the file dialog starts in the home folder.
  const QString start = FileName().isEmpty() ? QDir::homePath() : FileName();
  const QString chosen = QFileDialog::getSaveFileName(
      this, MessageLine(kExportTo), start, QStringLiteral("%1 (*.%2)").arg(ui_->FormatBox->currentText(), suffix));
  if (!chosen.isEmpty()) SetFileName(chosen);
}

bool TExportDialog::Export() {
  QString fileName = FileName();
  if (fileName.isEmpty()) {
    MessageDlg(MessageLine(kChooseFile), TMsgKind::Warning, mbOK, this);
    return false;
  }
  // A suffix is added only when there is none: "report" becomes "report.csv", but "report.old"
  // keeps ".old".
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QLatin1Char('.') + ExportFormatSuffix(Format());
  const TExportFormat format = Format();
  TExportTexts texts = ExportTexts();
  // The NoListRows text is needed only here, where CSV can be chosen.
  texts.NoListRows = MessageLine(kNoListRows);
  // The lambda captures by reference; RunExport calls it before returning, while the locals still
  // exist.
  return RunExport([&](const TExportProgress& progress, QString* error) {
    return ExportReport(*Report(), format, fileName, progress, error, texts);
  });
}

bool ExportChosenReport(const std::function<void(const std::function<void(TReport&)>&)>& run) {
  // Starts as Rejected so that the result is false when run never calls back. An exception from
  // run or from exec goes on to the caller.
  int result = QDialog::Rejected;
  run([&](TReport& report) {
    // The status box and the dialog exist only inside the callback, for the one report that run
    // hands over.
    TStatusBox status(qApp);
    TExportDialog dialog(qApp, &report, &status);
    result = dialog.exec();
  });
  return result == QDialog::Accepted;
}
