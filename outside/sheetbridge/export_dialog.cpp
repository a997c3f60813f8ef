#include "outside/sheetbridge/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "runtime/forms/dialogs.h"

// ---- TExportDialogBase

TExportDialogBase::TExportDialogBase(QObject* owner, TReport* report, TStatusBox* status)
    : QDialog(qobject_cast<QWidget*>(owner)),
      report_(report),
      status_(status),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  buttons_->setObjectName(QStringLiteral("Buttons"));
  buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export"));
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] { Export(); });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* TExportDialogBase::ExportButton() const { return buttons_->button(QDialogButtonBox::Ok); }
QPushButton* TExportDialogBase::CancelButton() const { return buttons_->button(QDialogButtonBox::Cancel); }

int TExportDialogBase::exec() {
  executing_ = true;
  pending_ = nullptr;
  const int result = QDialog::exec();
  executing_ = false;
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  return result;
}

bool TExportDialogBase::RunExport(
    const std::function<bool(const TExportProgress& progress, QString* error)>& write) {
  if (!report_) {
    MessageDlg(QStringLiteral("There is no report to export."), TMsgKind::Error, mbOK, this);
    return false;
  }
  QString error;
  bool ok = false;
  setEnabled(false);
  try {
    ok = write(status_ ? status_->Progress() : TExportProgress(), &error);
  } catch (...) {
    setEnabled(true);
    if (status_) status_->hide();
    if (!executing_) throw;
    // Qt's frames between the event loop and this slot cannot carry it: it
    // goes on from exec().
    pending_ = std::current_exception();
    reject();
    return false;
  }
  setEnabled(true);
  if (status_) status_->hide();
  if (!ok) {
    MessageDlg(error, TMsgKind::Error, mbOK, this);
    return false;
  }
  accept();
  return true;
}

// ---- TExportDialog

TExportDialog::TExportDialog(QObject* owner, TReport* report, TStatusBox* status)
    : TExportDialogBase(owner, report, status), format_(new QComboBox(this)), file_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(QStringLiteral("Export the report"));
  format_->setObjectName(QStringLiteral("FormatBox"));
  format_->addItem(QStringLiteral("PDF document"), static_cast<int>(TExportFormat::Pdf));
  format_->addItem(QStringLiteral("CSV for spreadsheets (list rows)"), static_cast<int>(TExportFormat::Csv));
  format_->addItem(QStringLiteral("Plain text"), static_cast<int>(TExportFormat::Text));
  file_->setObjectName(QStringLiteral("FileEdit"));
  file_->setMinimumWidth(360);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  browse->setObjectName(QStringLiteral("BrowseButton"));
  connect(browse, &QPushButton::clicked, this, &TExportDialog::Browse);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Format:"), format_);
  form->addRow(QStringLiteral("File:"), fileRow);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Buttons());
}

TExportFormat TExportDialog::Format() const {
  return static_cast<TExportFormat>(format_->currentData().toInt());
}

void TExportDialog::SetFormat(TExportFormat format) {
  format_->setCurrentIndex(format_->findData(static_cast<int>(format)));
}

QString TExportDialog::FileName() const { return file_->text().trimmed(); }

void TExportDialog::SetFileName(const QString& fileName) { file_->setText(fileName); }

void TExportDialog::Browse() {
  const QString suffix = ExportFormatSuffix(Format());
  const QString start = FileName().isEmpty() ? QDir::homePath() : FileName();
  const QString chosen = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export to"), start,
      QStringLiteral("%1 (*.%2)").arg(format_->currentText(), suffix));
  if (!chosen.isEmpty()) SetFileName(chosen);
}

bool TExportDialog::Export() {
  QString fileName = FileName();
  if (fileName.isEmpty()) {
    MessageDlg(QStringLiteral("Choose the file to export to."), TMsgKind::Warning, mbOK, this);
    return false;
  }
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QLatin1Char('.') + ExportFormatSuffix(Format());
  const TExportFormat format = Format();
  return RunExport([&](const TExportProgress& progress, QString* error) {
    return ExportReport(*Report(), format, fileName, progress, error);
  });
}
