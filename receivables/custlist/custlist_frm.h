#pragma once
// The list of clients' main form: the selection, the choice of order and of
// list, and Print, Preview and Export of the chosen report.

#include <functional>
#include <memory>

#include "receivables/custlist/custlist_dm.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class custlist_frm;
}

class TClientListReport;
class TReport;

class Tcustlist_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tcustlist_frm();
  ~Tcustlist_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::custlist_frm> ui;

  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export

 protected:
  QList<QWidget*> OtherFormsToTranslate() override;
  void ModuleSetup() override;

 private:
  TClientListSelection Selection() const;
  TClientListOrder Order() const;
  TClientListReport* ChosenReport() const;
  // Runs `action` on the chosen report, opened for the selection, with the
  // buttons disabled; they come back whatever the outcome.
  void RunChosenReport(const std::function<void(TReport&)>& action);
};

extern Tcustlist_frm* custlist_frm;
