#pragma once
// The export dialogs of the report and list modules. The caller creates a
// status box, then the dialog with (the application object, the report, the
// status box), shows it modally (exec) and frees both afterwards. The result
// is Accepted only when a file was written.

#include <QDialog>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

#include "outside/sheetbridge/report_export.h"
#include "outside/sheetbridge/status_box.h"
#include "runtime/report/report.h"

class QPushButton;

namespace Ui {
class TExportDialogForm;
}

// What every export dialog does alike: the Export and Cancel buttons, the
// texts from the language table of its package (package name + the running
// module's LangCode: captions by object name, messages by line of its
// IntlStrings1), the status box while the file is written, the failure
// shown, and exceptions of the report's own code handed on to the caller.
class TExportDialogBase : public QDialog {
  Q_OBJECT

 public:
  // Shows the dialog modally. An exception raised by the report's code while
  // exporting closes the dialog and is thrown on from here, to the caller.
  int exec() override;

  TReport* Report() const { return report_; }
  TStatusBox* StatusBox() const { return status_; }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* CancelButton() const { return cancel_; }

  // Message line n (from 0) in the running module's language.
  QString MessageLine(int n) const;
  // The texts of an export: message lines 3 to 7 of every export dialog
  // (Exporting, ExportingPage, Exported, NoFileName, CannotWrite).
  TExportTexts ExportTexts() const;

  // Exports to the chosen file: the dialog is accepted once the file is
  // written; a failure is shown in a message box and the dialog stays open.
  virtual bool Export() = 0;

 protected:
  // owner: the application object in the callers. The dialog is a top-level
  // window (a window cannot be a child of the application object); its
  // creator frees it. A widget owner becomes its parent window.
  TExportDialogBase(QObject* owner, TReport* report, TStatusBox* status);

  // Once the form is set up: its buttons ("ExportButton", "CancelButton")
  // are connected and it is translated from table `package` + LangCode.
  void SetUpDialog(const QString& package);

  // Runs write(progress, error) with the status box showing its progress,
  // and ends as Export() says.
  bool RunExport(const std::function<bool(const TExportProgress& progress, QString* error)>& write);

 private:
  TReport* report_;
  TStatusBox* status_;
  QPushButton* export_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QString package_;
  bool executing_ = false;
  std::exception_ptr pending_;
};

// The user chooses a format (PDF, CSV of the list rows, plain text) and a
// file. A name without a suffix gets the format's.
class TExportDialog : public TExportDialogBase {
  Q_OBJECT

 public:
  TExportDialog(QObject* owner, TReport* report, TStatusBox* status);
  ~TExportDialog() override;

  TExportFormat Format() const;
  void SetFormat(TExportFormat format);
  QString FileName() const;
  void SetFileName(const QString& fileName);

  bool Export() override;

 private:
  void Browse();

  std::unique_ptr<Ui::TExportDialogForm> ui_;
};

// A report module's Export button: the dialog, with its status box, over
// the application object, on the report that `run` gives it (the module's
// run, which may throw); true when a file was written.
bool ExportChosenReport(const std::function<void(const std::function<void(TReport&)>&)>& run);
