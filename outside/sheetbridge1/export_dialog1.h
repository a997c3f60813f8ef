#pragma once
// The export dialog of the mailing modules: the caller gives it an output
// file name without extension (a path in the company folder) before showing
// it; on Export it writes that name + ".doc" as a word-processing document
// (ExportReportDocument), and the result is Accepted only when the file was
// written. Created like TExportDialog: (the application object, the report,
// a TStatusBox of sheetbridge).

#include <QObject>
#include <QString>
#include <memory>

#include "outside/sheetbridge/export_dialog.h"

namespace Ui {
class TExportDialog1Form;
}

class TExportDialog1 : public TExportDialogBase {
  Q_OBJECT

 public:
  TExportDialog1(QObject* owner, TReport* report, TStatusBox* status);
  ~TExportDialog1() override;

  // The output file name without extension.
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& fileName);
  // The file written: the name + ".doc".
  QString DocumentFileName() const;

  bool Export() override;

 private:
  QString fileName_;
  std::unique_ptr<Ui::TExportDialog1Form> ui_;
};
