#pragma once
// The receipt labels' main form: the kind and range of documents, the
// label format's thirteen edits (read from `Cflabs` at the first
// activation, saved on Exit when "Save the label format" is checked), and
// Print, Preview, Export and Print Screen. The labels are the engine's
// (purchasing/common/receipt_labels.h): the form holds `cftmp` for the
// whole run, builds the labels and hands their report to the action.

#include <memory>

#include "ledger/labels.h"
#include "purchasing/common/receipt_labels.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_preview.h"

namespace Ui {
class rcvlabels_frm;
}

class QLineEdit;

class Trcvlabels_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  // Message lines: the range captions of each kind, the number's caption,
  // and the labels held by another session.
  enum TLine {
    kFromOrderLine = 0,
    kToOrderLine = 1,
    kFromSlipLine = 2,
    kToSlipLine = 3,
    kOrderNumberLine = 4,
    kSlipNumberLine = 5,
    kHeldLine = 6,
  };

  Trcvlabels_frm();
  ~Trcvlabels_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::rcvlabels_frm> ui;

  // The format's edits by code, as typed, and the run the form asks for.
  TLabelBoxes Boxes() const;
  TReceiptLabelRun Run() const;

  void RadioGroup1Click();
  void Button1Click();       // Print
  void Button2Click();       // Preview
  void ExportButtonClick();  // Export
  void ExitClick();     // Exit: the format saved first when asked

 protected:
  void ModuleSetup() override;

 private:
  QLineEdit* BoxOfCode(int code) const;
  // `cftmp` held for a run; none, with the message shown, when another
  // session holds it.
  std::unique_ptr<TReceiptLabelHold> HoldLabels();
  // The range for Print and Export: From after To puts the focus on From;
  // false.
  bool RangeHolds();
  // Builds the labels and runs `action` on their report with the buttons
  // disabled; they come back whatever the outcome.
  void RunLabels(const std::function<void(TReport&)>& action);
};

extern Trcvlabels_frm* rcvlabels_frm;
